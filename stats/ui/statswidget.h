#pragma once

#include "statsqueries.h"

#include <QDate>
#include <QPointer>
#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QPrinter;
class QProgressDialog;
class WebPage;
struct ScriptCall;

namespace Ui {
class StatsWidget;
}

// The statistics tab's page: a web page whose script draws the charts the
// main window asks for, printed or exported as PDF. The page, and with it the
// web engine, is made when the widget is first shown or asked for a chart.
class StatsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit StatsWidget(QWidget* parent = nullptr);
    ~StatsWidget() override;

    // Shows the print dialog for `printer`; true when accepted. Tests replace
    // it so that no dialog ever waits for a person.
    using PrintDialogRunner = std::function<bool(QPrinter* printer, QWidget* parent)>;
    static void setPrintDialogRunner(const PrintDialogRunner& runner); // empty: the real dialog

    // Null until the widget is first shown or asked for a chart.
    WebPage* webPage() const { return page; }
    bool isPageLoaded() const { return pageLoaded; }
    // The day the charts are computed for; an invalid date means today.
    void setToday(const QDate& day) { today = day; }
    // Desktop file name proposed for the export of the current statistic.
    QString exportFileName() const;

signals:
    void printFinished(bool ok);
    void pdfExported(const QString& path, bool ok);

public slots:
    void updateChart(QString typeStat, QString filtreStatBySexe, QString filtreStatByContrat, QString filtreStatByCadre,
                     QString filtreStatByService, QString periodeStat);
    void printCurrentStat();
    void exportPDFCurrentStat();
    void webviewFinishLoaded(bool ok);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ensurePage();
    void buildPage();
    QDate referenceDay() const;
    QList<ScriptCall> chartCalls(const QString& typeStat, const StatsFilter& filter);
    void run(const QList<ScriptCall>& calls);
    bool chartReadWhole();
    void openBusyWindow(const QString& label);
    void closeBusyWindow();
    void pdfFinished(const QString& path, bool ok, const QString& error);

    Ui::StatsWidget* ui;
    WebPage* page = nullptr; // a child, through its view
    QLabel* unavailable = nullptr; // why there is no page
    RegisterStore* db = nullptr;
    bool pageLoaded = false;
    QStringList pendingRequest; // updateChart's arguments, while the page loads
    bool printing = false; // a print or an export is under way
    QString currentStat;
    QDate today;
    QScopedPointer<QPrinter> printer;
    // Whether the charts shown were read whole; none are printed otherwise.
    bool chartWhole = true;
    QString chartFailure;
    QPointer<QProgressDialog> busyWindow;
};
