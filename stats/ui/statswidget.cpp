#include "statswidget.h"
#include "busydialog.h"
#include "documentstyle.h"
#include "outputfile.h"
#include "savednotice.h"
#include "startfolders.h"
#include "statscharts.h"
#include "ui_statswidget.h"
#include "userprompt.h"
#include "webpages.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

// The page's libraries and script are compiled into this static library.
static void initStatsResources()
{
    Q_INIT_RESOURCE(stats);
}

namespace {

StatsWidget::PrintDialogRunner& printDialogRunner()
{
    static StatsWidget::PrintDialogRunner runner;
    return runner;
}

bool runPrintDialog(QPrinter* printer, QWidget* parent)
{
    if (printDialogRunner())
        return printDialogRunner()(printer, parent);
    QPrintDialog dialog(printer, parent);
    dialog.setWindowTitle(QStringLiteral("Imprimer"));
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    return dialog.exec() == QDialog::Accepted;
}

// Portrait A4 without margins, 300 dpi.
void preparePrinter(QPrinter* printer)
{
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setResolution(300);
    printer->setFullPage(true);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// "lundi 14 décembre 2026" as "Lundi 14 Décembre 2026".
QString capitalizeWords(const QString& text)
{
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& word : words) {
        if (!word.isEmpty())
            word[0] = word.at(0).toUpper();
    }
    return words.join(QLatin1Char(' '));
}

} // namespace

StatsWidget::StatsWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::StatsWidget)
    , db(RegisterStore::getInstance())
{
    initStatsResources();
    ui->setupUi(this);
}

StatsWidget::~StatsWidget()
{
    delete ui;
}

void StatsWidget::setPrintDialogRunner(const PrintDialogRunner& runner)
{
    printDialogRunner() = runner;
}

// The page, and with it the web engine, comes when the page is first shown or
// asked for a chart: the program starts and logs in without it.
void StatsWidget::ensurePage()
{
    if (page || unavailable)
        return;
    QString error;
    page = WebPages::create(this, &error);
    if (!page) {
        // Nothing can be drawn: said once, and the page keeps saying why.
        UserPrompt::error(this, error);
        unavailable = new QLabel(error, this);
        unavailable->setObjectName(QStringLiteral("statsUnavailable"));
        unavailable->setWordWrap(true);
        unavailable->setTextFormat(Qt::PlainText);
        ui->statsLayout->addWidget(unavailable);
        unavailable->show();
        return;
    }
    page->view()->setObjectName(QStringLiteral("statsWebView"));
    ui->statsLayout->addWidget(page->view());
    page->view()->show();
    page->whenLoaded(this, [this](bool ok) { webviewFinishLoaded(ok); });
    buildPage();
}

void StatsWidget::showEvent(QShowEvent* event)
{
    ensurePage();
    QWidget::showEvent(event);
}

void StatsWidget::buildPage()
{
    const QString date = capitalizeWords(
        QLocale(QLocale::French, QLocale::France).toString(QDate::currentDate(), QStringLiteral("dddd dd MMMM yyyy")));
    const QStringList lines{
        QStringLiteral("<!doctype html>"),
        QStringLiteral("<html>"),
        QStringLiteral("  <head>"),
        QStringLiteral("    <title>Stats</title>"),
        QStringLiteral("    <script src='qrc:/jquery.min.js'></script>"),
        QStringLiteral("    <script src='qrc:/bootstrap.min.js'></script>"),
        QStringLiteral("    <script src='qrc:/Chart.bundle.min.js'></script>"),
        QStringLiteral("    <script src='qrc:/utils.js'></script>"),
        QStringLiteral("    <link rel='stylesheet' href='qrc:/bootstrap.min.css'>"),
        QStringLiteral("    <style>"),
        QStringLiteral("      *{ margin: 0; padding: 0;}"),
        QStringLiteral("      ") + documentFontRule(),
        QStringLiteral("      body{font-size: 10px; padding-left: 20px;padding-right: 20px;}"),
        QStringLiteral("      canvas { -moz-user-select: none;-webkit-user-select: none; -ms-user-select: none;}"),
        QStringLiteral("      hr{margin-top: 20px; margin-bottom: 20px; border: 0px;}"),
        QStringLiteral("      #pheader{border-bottom: 1px solid #ccc; margin-top: 20px; margin-bottom: 20px; "
                       "height: 50px;}"),
        QStringLiteral("      #pfooter{display: none; position: fixed; bottom: 10px; left: 20px; right: 20px; "
                       "padding: 5px; font-size: 8px;}"),
        QStringLiteral("      #content{max-width: 1000px;}"),
        QStringLiteral("      .ligne{page-break-inside: avoid; margin-bottom: 40px; }"),
        QStringLiteral("      .left,.right{width: 50%; float: left;}"),
        QStringLiteral("      @media print {"),
        QStringLiteral("        #pheader{position: fixed; top: 0px; left: 20px; right: 20px; padding: 5px;}"),
        QStringLiteral("        #pfooter{display: block;}"),
        QStringLiteral("        .ligne{padding-top: 90px;}"),
        QStringLiteral("      }"),
        QStringLiteral("    </style>"),
        QStringLiteral("  </head>"),
        QStringLiteral("  <body>"),
        QStringLiteral("      <div id='pheader'><div style='float: left;'><span id='ptitle' style='font-size: 16px;'>"
                       "</span><br />Nombre total de salariés : <b class='nbSalarie'></b></div>"
                       "<div style='float:right; font-size: 12px; text-align: right;'>")
            + date.toHtmlEscaped() + QStringLiteral("</div><div style='clear: both;'></div></div>"),
        QStringLiteral("      <div id='content'></div>"),
        QStringLiteral("  </body>"),
        QStringLiteral("</html>"),
    };
    page->setHtml(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void StatsWidget::webviewFinishLoaded(bool ok)
{
    if (!ok || pageLoaded)
        return;
    pageLoaded = true;
    // The chart asked for while the page was loading.
    if (pendingRequest.isEmpty())
        return;
    const QStringList request = pendingRequest;
    pendingRequest.clear();
    updateChart(request.at(0), request.at(1), request.at(2), request.at(3), request.at(4), request.at(5));
}

QDate StatsWidget::referenceDay() const
{
    return today.isValid() ? today : QDate::currentDate();
}

void StatsWidget::run(const QList<ScriptCall>& calls)
{
    // Queued in order; the page runs them one after the other.
    for (const ScriptCall& call : calls)
        page->runJavaScript(call.script());
}

void StatsWidget::updateChart(QString typeStat, QString filtreStatBySexe, QString filtreStatByContrat,
                              QString filtreStatByCadre, QString filtreStatByService, QString periodeStat)
{
    if (!pageLoaded) {
        // The last request made while the page loads is drawn once it has.
        pendingRequest = QStringList{typeStat,          filtreStatBySexe,    filtreStatByContrat,
                                     filtreStatByCadre, filtreStatByService, periodeStat};
        ensurePage();
        return;
    }
    currentStat = typeStat;
    StatsFilter filter;
    filter.sexe = filtreStatBySexe;
    filter.contrat = filtreStatByContrat;
    filter.cadre = filtreStatByCadre;
    filter.service = filtreStatByService;
    filter.period = periodeStat;
    filter.today = referenceDay();

    // Every figure of one chart set comes from one snapshot of the register.
    QList<ScriptCall> calls;
    StatsQueries::clearFailure();
    const bool read = db->readSnapshot([&] {
        calls = chartCalls(typeStat, filter);
        return !StatsQueries::anyFailure();
    });
    chartWhole = read;
    if (!read) {
        chartFailure = StatsQueries::anyFailure() ? StatsQueries::failureReason() : db->lastError();
        // No chart of a failed read stays on show, nor goes to paper.
        run({ScriptCall{QStringLiteral("reset"), {}}});
        UserPrompt::error(this, QStringLiteral("Les statistiques n'ont pas pu être lues.\n\n") + chartFailure);
        return;
    }
    run(calls);
}

QList<ScriptCall> StatsWidget::chartCalls(const QString& typeStat, const StatsFilter& filter)
{
    if (typeStat == QLatin1String("age"))
        return StatsCharts::drawAge(filter);
    if (typeStat == QLatin1String("sexe"))
        return StatsCharts::drawSexe(filter);
    if (typeStat == QLatin1String("contrat"))
        return StatsCharts::drawContrat(filter);
    if (typeStat == QLatin1String("service"))
        return StatsCharts::drawService(filter);
    if (typeStat == QLatin1String("embauches"))
        return StatsCharts::drawEmbauches(filter);
    if (typeStat == QLatin1String("anciennete"))
        return StatsCharts::drawAnciennete(filter);
    return {};
}

QString StatsWidget::exportFileName() const
{
    QString name = db->session().companyName() + QLatin1Char('-') + currentStat + QLatin1Char('-')
        + referenceDay().toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".pdf");
    // The company name must not lead out of the proposed folder.
    static const QRegularExpression notInFileNames(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]"));
    name.replace(notInFileNames, QStringLiteral("_"));
    if (name.startsWith(QLatin1Char('.')))
        name[0] = QLatin1Char('_');
    return name;
}

// The charts on show are those of a whole read; otherwise says why not.
bool StatsWidget::chartReadWhole()
{
    if (chartWhole)
        return true;
    UserPrompt::error(this,
                      QStringLiteral("Les statistiques affichées n'ont pas pu être lues : elles ne sont ni"
                                     " imprimées ni exportées.\n\n")
                          + chartFailure);
    return false;
}

void StatsWidget::openBusyWindow(const QString& label)
{
    closeBusyWindow();
    busyWindow = openBusyDialog(window(), label);
}

void StatsWidget::closeBusyWindow()
{
    if (busyWindow) {
        busyWindow->close();
        busyWindow->deleteLater();
    }
}

void StatsWidget::printCurrentStat()
{
    // The page prints one job at a time, and the printer must outlive it.
    if (printing)
        return;
    ensurePage();
    if (!page || !chartReadWhole())
        return;
    printer.reset(new QPrinter(QPrinter::ScreenResolution));
    preparePrinter(printer.data());
    if (!runPrintDialog(printer.data(), this))
        return;
    printing = true;
    openBusyWindow(QStringLiteral("Impression en cours..."));
    page->print(printer.data(), [this](bool ok) {
        printing = false;
        closeBusyWindow();
        emit printFinished(ok);
    });
}

void StatsWidget::exportPDFCurrentStat()
{
    if (printing)
        return;
    ensurePage();
    if (!page || !chartReadWhole())
        return;
    const QString path = UserPrompt::saveFileName(this, QStringLiteral("Exporter les statistiques"),
                                                  QDir(StartFolders::desktop()).filePath(exportFileName()),
                                                  QStringLiteral("Fichier PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    // Only over an earlier PDF of the program, and once the user agreed.
    const QString problem = OutputFile::problem(path, db->dataFilePath(), OutputFile::Kind::Pdf);
    if (!problem.isEmpty()) {
        pdfFinished(path, false, problem);
        return;
    }
    if (!UserPrompt::confirmReplace(this, path))
        return;
    printing = true;
    openBusyWindow(QStringLiteral("Génération du PDF en cours..."));
    // The PDF is written whole and owner-only, or not at all.
    page->pdfData(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()), [this, path](const QByteArray& pdf) {
            QString error = QStringLiteral("le moteur web n'a pas pu produire le PDF");
            pdfFinished(path, !pdf.isEmpty() && OutputFile::writeWhole(path, pdf, OutputFile::Kind::Pdf, &error),
                        error);
        });
}

void StatsWidget::pdfFinished(const QString& path, bool ok, const QString& error)
{
    printing = false;
    closeBusyWindow();
    if (ok) {
        SavedNotice::show(this, path);
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    } else
        UserPrompt::inform(this, QMessageBox::Warning, QStringLiteral("Erreur"),
                           QStringLiteral("Le fichier PDF n'a pas pu être écrit :\n") + path + QStringLiteral("\n\n")
                               + error);
    emit pdfExported(path, ok);
}
