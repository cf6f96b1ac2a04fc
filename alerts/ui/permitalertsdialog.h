#pragma once

#include "personopener.h"
#include "registerstore.h"

#include <QColor>
#include <QDialog>
#include <QMap>
#include <QModelIndex>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QProgressDialog;
class WebPage;

namespace Ui {
class PermitAlertsDialog;
}

// The foreign workers whose permit must be checked soon, per company or for
// every company the account may open, and their printed report.
class PermitAlertsDialog : public QDialog
{
    Q_OBJECT

public:
    // A double-click on an entry opens it with `openPerson` (none: nothing opens).
    explicit PermitAlertsDialog(QWidget* parent = nullptr, PersonOpener openPerson = {});
    ~PermitAlertsDialog() override;

    // Runs the dialog modally over `parent` (the main window), resizable.
    static void execOver(QWidget* parent, const PersonOpener& openPerson);

    // The background of a worker's "Délais" and end date.
    static QColor expiredColour();
    static QColor withinHorizonColour();

    // Test seam for the print dialog: instead of asking, `answer` gets the
    // printer set up for the report and returns whether to print.
    using PrintDialogAnswer = std::function<bool(QPrinter*)>;
    static void setPrintDialogAnswer(PrintDialogAnswer answer);

signals:
    // To the opener, which stores the change; its answer comes back (false:
    // refused, the user has been told why).
    bool updatePersonneIntoDb2(int id, QMap<QString, QString> data);
    // The web engine has finished printing the report (success or not).
    void reportPrinted(bool success);

public slots:
    // A save from the person editor: forwarded, then the list is reloaded.
    // False when the opener refused it, so that the editor stays open.
    bool updatePersonneIntoDb(int id, QMap<QString, QString> data);

private slots:
    void on_cSocieteList_currentIndexChanged(int index);
    void on_listUserWidget_doubleClicked(const QModelIndex& index);
    void on_printButton_clicked();
    void printWebViewFinishLoading(bool ok);

private:
    void fillSocieteCombo();
    void loadList();
    QList<QStringList> displayedRows() const;
    void printDone(bool success, const QString& reason = QString());

    Ui::PermitAlertsDialog* ui;
    RegisterStore* db;
    PersonOpener openPerson;
    WebPage* reportPage = nullptr; // made for the first report
    std::unique_ptr<QPrinter> printer;
    bool printing = false;
    // Whether the list was read whole: a report of a failed read would show
    // fewer workers than there are.
    bool listWhole = true;
    QPointer<QProgressDialog> busyWindow;
};
