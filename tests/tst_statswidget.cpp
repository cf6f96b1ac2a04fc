// Statistics page in the real web engine: the charts of each statistic, the
// texts handed to the page, printing and the PDF export.

#include "registerstore.h"
#include "startfolders.h"
#include "statswidget.h"
#include "testsupport.h"
#include "urlcatcher.h"
#include "userprompt.h"
#include "webpage.h"

#include <QApplication>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What the page shows: the header, and per chart block the canvas id, the
// title of the chart drawn on it, the table's head and its first and last rows.
const char* pageState = R"JS(
(function () {
    function cells(row) {
        return row.children().map(function () { return $(this).text(); }).get().join('|');
    }
    var blocks = $('#content .ligne').map(function () {
        var canvas = $(this).find('canvas')[0];
        var title = '';
        for (var key in Chart.instances) {
            if (Chart.instances[key].canvas === canvas)
                title = Chart.instances[key].options.title.text;
        }
        var rows = $(this).find('tbody tr');
        return [[canvas.id, title, cells($(this).find('thead tr')), cells(rows.first()), cells(rows.last())]];
    }).get();
    return JSON.stringify({title: $('#ptitle').text(), nb: $('.nbSalarie').text(), content: $('#content').text(),
                           images: $('img').length, blocks: blocks, alerted: window.alerted === true});
})()
)JS";

} // namespace

// Test fixture for one StatsWidget shared by all slots. QtTest runs initTestCase once, then init
// before each test and each data row, then cleanupTestCase. So each test starts with an empty
// person table, company "Dupont" and the date 15 March 2018.
class TestStatsWidget : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters registers;
    // The tests add persons and set the session company through this store before each draw.
    RegisterStore* db = RegisterStore::getInstance();
    // Made in initTestCase and destroyed in cleanupTestCase, while the QApplication made in main
    // still exists.
    QScopedPointer<StatsWidget> widget;
    // Id of the company inserted in initTestCase; init makes it the session's company again before
    // every test.
    int societe = 0;

    // Inserts one person named Martin Léa with the given fields and validates them. Dates are
    // day/month/year, as the test data shows.
    void add(const QString& sexe, const QString& naissance, const QString& type, const QString& service,
             const QString& entree)
    {
        const int id = db->persons().insertPersonne({{"nom", "Martin"},
                                                     {"prenom", "Léa"},
                                                     {"sexe", sexe},
                                                     {"date_naissance", naissance},
                                                     {"type_contrat", type},
                                                     {"service", service},
                                                     {"date_entree", entree},
                                                     {"cadre", "0"}});
        // QVERIFY returns only from this helper: a failure is recorded, but the calling test goes
        // on.
        QVERIFY(db->persons().validatePersonne(id));
    }

    // Runs `script` after every call queued before it; its result.
    QVariant evaluate(const QString& script)
    {
        QVariant result;
        bool done = false;
        // The callback sets both locals; qWaitFor keeps the event loop running until it has done
        // so.
        widget->webPage()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        // On timeout only a warning is printed, and the result stays an invalid QVariant, so the
        // caller's comparisons fail on empty values.
        if (!QTest::qWaitFor([&] { return done; }, 20000))
            qWarning("the page did not answer");
        return result;
    }

    // If the page did not answer, fromJson gets an empty string and object() is empty, so every
    // value lookup gives an empty string or an empty array.
    QJsonObject state() { return QJsonDocument::fromJson(evaluate(pageState).toString().toUtf8()).object(); }

    void draw(const QString& type, const QString& period = QStringLiteral("now"))
    {
        // Filters the four other criteria with "Tous" and draws the chart set of `type` for
        // `period`.
        widget->updateChart(type, "Tous", "Tous", "Tous", "Tous", period);
    }

private slots:
    void initTestCase()
    {
        // In test mode, UserPrompt records each prompt for takeShown and answers from queueAnswer
        // instead of waiting for a user.
        UserPrompt::setTestMode(true);
        QVERIFY(registers.openNew());
        societe = db->references().insertSociete({{"nom", "Dupont"}});
        widget.reset(new StatsWidget);
        widget->resize(954, 540);
        widget->show();
        // Showing the widget starts the page; the first web engine start can be slow, hence 30
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(widget->isPageLoaded(), 30000);
        // A script of the data calling alert() would set this flag.
        evaluate("window.alert = function () { window.alerted = true; }");
    }

    void init()
    {
        // Each test builds its own register from nothing; withoutService relies on this table
        // being empty.
        QVERIFY(QSqlQuery().exec("DELETE FROM personnes"));
        db->session().setCompanyId(societe);
        db->session().setCompanyName(QStringLiteral("Dupont"));
        // ageCounts sets the first count to 1 to stand for a filtered list; it is restored to 2
        // here.
        db->session().setHeadcount(2, db->session().totalCount());
        // A fixed date keeps ages and the twelve-month charts stable. From 15 March 2018, the
        // months run from avril 17 to mars 18, and a person born on 1 March 1988 is 30.
        widget->setToday(QDate(2018, 3, 15));
        // Drops answers and recorded prompts left by the previous test, so takeShown counts only
        // this test's prompts.
        UserPrompt::reset();
    }

    void cleanupTestCase()
    {
        // The print dialog runner is static and outlives the widget, so the default is restored
        // here.
        StatsWidget::setPrintDialogRunner({});
        widget.reset();
    }

    // Each statistic draws its charts in order, with their tables.
    void chartSets_data()
    {
        // All contract types, in the order the register gives them, form the header of the
        // contract column chart.
        const QString contrats = db->persons().getTypesContrat().join('|');
        // One "|0" per contract type: with two types, "|0|0", an empty age band in each column.
        const QString zeros = QStringLiteral("|0").repeated(db->persons().getTypesContrat().size());
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        // Joined by ';' as chartSets rebuilds them. A head starts with '|' because its first cell
        // is empty. Age2 lists its bands from the oldest down, so its first row is 85 - 89.
        QTest::addColumn<QStringList>("blocks"); // id, chart title, head, first row, last row
        QTest::newRow("age") << "age"
                             << "Dupont - Âge"
                             << QStringList{"BarV1;Âge;|Effectifs;15 - 19|0;85 - 89|0",
                                            "Age2;par Sexe;|Hommes|Femmes;85 - 89|0|0;15 - 19|0|0",
                                            "BarV3;par Contrat;|" + contrats + ";15 - 19" + zeros + ";85 - 89" + zeros,
                                            "BarV4;par Services;|Atelier|Bureau;15 - 19|0|0;85 - 89|0|0"};
        // Both persons were present in March 2018 and neither in April 2017, so Lines5 goes from
        // 0|0 to 1|1.
        QTest::newRow("sexe") << "sexe"
                              << "Dupont - Sexe"
                              << QStringList{
                                     "BarV1;Sexe;|Effectifs;Homme|1;Femme|1",
                                     "Age2;par âge;|Hommes|Femmes;85 - 89|0|0;15 - 19|0|0",
                                     "BarH3;Par contrat;|Homme|Femme;APPRENTI|0|1;C.D.I|1|0",
                                     "BarH4;Par service;|Homme|Femme;Atelier|1|0;Bureau|0|1",
                                     "Lines5;Évolution - 12 derniers mois;|Homme|Femme;avril 17|0|0;mars 18|1|1"};
        QTest::newRow("contrat") << "contrat"
                                 << "Dupont - Contrats"
                                 << QStringList{"Pie1;Contrats;|Effectif;APPRENTI|1;C.D.I|1",
                                                "BarV2;par âge;|" + contrats + ";15 - 19" + zeros + ";85 - 89" + zeros,
                                                "BarH3;Par sexe;|Homme|Femme;APPRENTI|0|1;C.D.I|1|0",
                                                "BarH4;Par service;|APPRENTI|C.D.I;Atelier|0|1;Bureau|1|0",
                                                "Lines5;Évolution - 12 derniers mois;|APPRENTI|C.D.I;avril 17|0|0;"
                                                "mars 18|1|1"};
        QTest::newRow("service") << "service"
                                 << "Dupont - Services"
                                 << QStringList{"Pie1;Services;|Effectif;Atelier|1;Bureau|1",
                                                "BarV2;par âge;|Atelier|Bureau;15 - 19|0|0;85 - 89|0|0",
                                                "BarH3;Par sexe;|Homme|Femme;Atelier|1|0;Bureau|0|1",
                                                "BarV4;Par contrat;|Atelier|Bureau;APPRENTI|0|1;C.D.I|1|0",
                                                "Lines5;Évolution - 12 derniers mois;|Atelier|Bureau;avril 17|0|0;"
                                                "mars 18|1|1"};
        // Only the woman was hired in March, on 10/03/2018; the man was hired on 01/02/2018. So
        // the last month has one hire, female and apprentice.
        QTest::newRow("embauches") << "embauches"
                                   << "Dupont - Embauches"
                                   << QStringList{
                                          "BarV1;Évolution des embauches - 12 derniers mois;|Effectifs;avril 17|0;"
                                          "mars 18|1",
                                          "BarV2;Par sexe - 12 derniers mois;|Homme|Femme;avril 17|0|0;"
                                          "mars 18|0|1",
                                          "BarV3;Par service - 12 derniers mois;|Atelier|Bureau;avril 17|0|0;"
                                          "mars 18|0|1",
                                          "BarV4;Par contrat - 12 derniers mois;|APPRENTI|C.D.I;avril 17|0|0;"
                                          "mars 18|1|0"};
        // Both were hired in 2018, so both have under five years of seniority and fall in 0 - 4.
        QTest::newRow("anciennete") << "anciennete"
                                    << "Dupont - Ancienneté"
                                    << QStringList{"BarH1;Ancienneté;|Effectifs;0 - 4|2;45 - 49|0",
                                                   "BarV2;Par sexe;|Homme|Femme;0 - 4|1|1;45 - 49|0|0"};
    }

    void chartSets()
    {
        QFETCH(QString, type);
        QFETCH(QString, title);
        QFETCH(QStringList, blocks);
        // The man is 30, on a C.D.I in Atelier. The woman, born 01/06/1990, is 27 and an
        // apprentice in Bureau.
        add("Homme", "01/03/1988", "C.D.I", "Atelier", "01/02/2018");
        add("Femme", "01/06/1990", "APPRENTI", "Bureau", "10/03/2018");

        draw(type);
        // evaluate runs after the scripts queued by updateChart, so state reads the page as drawn.
        const QJsonObject shown = state();
        QCOMPARE(shown.value("title").toString(), title);
        QStringList drawn;
        // Each block array of the page becomes one ';'-joined string, in the same form as the test
        // data.
        for (const QJsonValue& block : shown.value("blocks").toArray()) {
            QStringList parts;
            for (const QJsonValue& part : block.toArray())
                parts << part.toString();
            drawn << parts.join(';');
        }
        QCOMPARE(drawn, blocks);
        QVERIFY(!shown.value("alerted").toBool());

        // Waits until Chart.js has no animation running, so the screenshot shows the final bars.
        QTRY_VERIFY_WITH_TIMEOUT(evaluate("Chart.animationService.animations.length === 0").toBool(), 20000);
        TestSupport::saveScreenshot(widget.data(), "stats-" + type);
    }

    // The totals of the age chart; the present count is the register's,
    // whatever the person list last showed.
    void ageCounts()
    {
        // On 15 March 2018 this man is 30; the next woman is 32, since her birthday falls on the
        // 20th. Both are in 30 - 34.
        add("Homme", "01/03/1988", "C.D.I", "Atelier", "01/02/2010");
        add("Femme", "20/03/1985", "C.D.I", "Atelier", "01/02/2010");
        add("Homme", "01/01/1926", "C.D.I", "Atelier", "01/02/2010"); // 92: in no band
        add("Homme", "01/01/2004", "C.D.I", "Atelier", "01/02/2010"); // 14: in no band
        // The first count is set to 1 as a list filtered to one person would be; the chart must
        // not use it.
        db->session().setHeadcount(1, db->session().totalCount()); // a filtered list's count
        draw("age");
        // All four persons are counted, though only two fall in an age band.
        QCOMPARE(state().value("nb").toString(), QStringLiteral("4"));
        // Rows of both tables, each with cells joined by '|' and rows by ';': BarV1's rows first,
        // then Age2's.
        const QString rows = evaluate("$('#tBarV1 tbody tr, #tAge2 tbody tr').map(function () {"
                                      " return $(this).children().map(function () { return $(this).text(); })"
                                      ".get().join('|'); }).get().join(';')")
                                 .toString();
        // In BarV1, band 25 - 29 is empty and band 30 - 34 holds both persons, aged 30 and 32.
        QVERIFY2(rows.contains("25 - 29|0;30 - 34|2"), qPrintable(rows));
        QVERIFY2(rows.contains("30 - 34|1|1"), qPrintable(rows));
        int total = 0;
        // The first 15 rows are BarV1's bands, 15 - 19 up to 85 - 89. Their counts add up to 2, so
        // the persons aged 92 and 14 are in no band.
        for (const QString& row : rows.split(';').mid(0, 15))
            total += row.section('|', 1).toInt();
        QCOMPARE(total, 2);
    }

    void withoutService()
    {
        // The register is empty after init, so there is no service to chart.
        draw("service");
        const QJsonObject shown = state();
        // The page shows only the message, with no chart block, yet still has its title.
        QCOMPARE(shown.value("content").toString(), QStringLiteral("Il n'y a pas de service pour le moment..."));
        QVERIFY(shown.value("blocks").toArray().isEmpty());
        QCOMPARE(shown.value("title").toString(), QStringLiteral("Dupont - Services"));
    }

    // Names typed by users reach the page as text: shown as typed, never run.
    void hostileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("apostrophe") << "L'Atelier";
        QTest::newRow("script end tag") << "</script><script>alert(1)</script>";
        QTest::newRow("string end") << "\"); alert(1); (\"";
        QTest::newRow("single quote end") << "'); alert(1); ('";
        QTest::newRow("markup") << "<img src=x onerror=alert(1)>";
        // U+2028 ends a line inside older JavaScript string literals. It is followed by a
        // backslash and an 'n' as two plain characters.
        QTest::newRow("line separator") << QString("A") + QChar(0x2028) + "B\\n";
    }

    void hostileNames()
    {
        QFETCH(QString, name);
        // The same name is used both as company name, in the title, and as a service, in the chart
        // rows and heads.
        db->session().setCompanyName(name);
        add("Homme", "01/03/1988", "C.D.I", name, "01/02/2018");
        // Clears the flag in the page, which keeps it from one data row to the next.
        evaluate("window.alerted = false");

        draw("service");
        QJsonObject shown = state();
        QCOMPARE(shown.value("title").toString(), name + " - Services");
        const QJsonArray blocks = shown.value("blocks").toArray();
        QCOMPARE(blocks.size(), 5);
        // First block, fourth part: the first row of the service pie, the name with its count of
        // 1.
        QCOMPARE(blocks.at(0).toArray().at(3).toString(), name + "|1");
        QCOMPARE(blocks.at(1).toArray().at(2).toString(), "|" + name);
        // The markup row would make an img element if the name were inserted as HTML.
        QCOMPARE(shown.value("images").toInt(), 0);

        draw("age");
        shown = state();
        QCOMPARE(shown.value("title").toString(), name + " - Âge");
        // The fourth block of the age set is the per-service chart, whose head holds the service
        // name.
        QCOMPARE(shown.value("blocks").toArray().at(3).toArray().at(2).toString(), "|" + name);
        QCOMPARE(evaluate("window.alerted === true").toBool(), false);
        QCOMPARE(shown.value("images").toInt(), 0);
    }

    // A widget never shown makes its page (and starts the web engine) on the
    // first request. What is asked while the page loads is drawn once it has
    // loaded: the last request only.
    void requestBeforeLoad()
    {
        StatsWidget early;
        // The page does not exist until the first request.
        QVERIFY(!early.webPage());
        early.updateChart("sexe", "Tous", "Tous", "Tous", "Tous", "now");
        QVERIFY(early.webPage());
        // This second request arrives while the page is still loading and must replace the first.
        early.updateChart("age", "Tous", "Tous", "Tous", "Tous", "now");
        // Before anything is drawn, the type part of the name is empty, between the company and
        // the date.
        QVERIFY(early.exportFileName().startsWith("Dupont--")); // nothing drawn yet
        QTRY_VERIFY_WITH_TIMEOUT(early.isPageLoaded(), 30000);
        QVERIFY(early.exportFileName().startsWith("Dupont-age-"));
        QString title;
        bool answered = false;
        // Queried directly, since evaluate works on the shared widget rather than on this one.
        early.webPage()->runJavaScript("$('#ptitle').text()", [&](const QVariant& value) {
            title = value.toString();
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
        QCOMPARE(title, QStringLiteral("Dupont - Âge"));
    }

    void exportName_data()
    {
        QTest::addColumn<QString>("societe");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("start");
        QTest::newRow("Dupont") << "Dupont"
                                << "age"
                                << "Dupont-age-";
        QTest::newRow("apostrophe") << "L'Atelier"
                                    << "anciennete"
                                    << "L'Atelier-anciennete-";
        // The leading dot and both slashes become underscores, so the file name holds no folder
        // part.
        QTest::newRow("folders in the name") << "../A/B"
                                             << "sexe"
                                             << "_._A_B-sexe-";
    }

    void exportName()
    {
        QFETCH(QString, societe);
        QFETCH(QString, type);
        QFETCH(QString, start);
        // A null date makes the widget use the real current date, which the expected name also
        // uses.
        widget->setToday(QDate());
        db->session().setCompanyName(societe);
        draw(type);
        // ddMMyyyy gives, for 15 March 2018, 15032018.
        const QString expected = start + QDate::currentDate().toString("ddMMyyyy") + ".pdf";
        QCOMPARE(widget->exportFileName(), expected);

        // Cancelled: nothing is written.
        QSignalSpy exported(widget.data(), &StatsWidget::pdfExported);
        // No answer is queued, so the save prompt is answered as cancelled.
        widget->exportPDFCurrentStat();
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().kind, QStringLiteral("save"));
        QCOMPARE(shown.first().title, QStringLiteral("Exporter les statistiques"));
        // The proposed file is the export name inside the desktop folder.
        QCOMPARE(shown.first().text, QDir(StartFolders::desktop()).filePath(expected));
        // Lets pending events run, so a queued pdfExported signal would be counted.
        QTest::qWait(0);
        QCOMPARE(exported.count(), 0);
    }

    void pdfExport()
    {
        add("Homme", "01/03/1988", "C.D.I", "Atelier", "01/02/2018");
        draw("age");
        QTemporaryDir dir;
        const QString path = dir.filePath("stats.pdf");
        UrlCatcher catcher;
        // Opening the exported file is routed to the catcher instead of a viewer.
        QDesktopServices::setUrlHandler("file", &catcher, "openUrl");
        // The path answers the save prompt that the export shows.
        UserPrompt::queueAnswer(path);
        QSignalSpy exported(widget.data(), &StatsWidget::pdfExported);

        widget->exportPDFCurrentStat();
        QVERIFY(exported.wait(60000));
        QDesktopServices::unsetUrlHandler("file");
        // The signal carries the path written and true for success.
        QCOMPARE(exported.first(), QVariantList({path, true}));
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
        // The text of the PDF must hold the title and the table head of the drawn page.
        const QString text = TestSupport::pdfText(path, true);
        QVERIFY2(text.contains("Dupont - Âge"), qPrintable(text));
        QVERIFY2(text.contains("Effectifs"), qPrintable(text));
        // The canvases are back once printing is over.
        QTRY_COMPARE(state().value("images").toInt(), 0);
    }

    void pdfExportFailure()
    {
        draw("age");
        // The folder does not exist, so the file cannot be written.
        UserPrompt::queueAnswer("/nonexistent-folder/stats.pdf");
        QSignalSpy exported(widget.data(), &StatsWidget::pdfExported);
        widget->exportPDFCurrentStat();
        // Refused at once: the folder is not there.
        QVERIFY(!exported.isEmpty() || exported.wait(60000));
        QCOMPARE(exported.first().at(1).toBool(), false);
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        // The save prompt first, then the error.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(1).title, QStringLiteral("Erreur"));
    }

    // Figures of a read that failed are neither shown nor printed: the
    // user is told why.
    void unreadableRegisterGivesNoStatistics()
    {
        add("Homme", "01/03/1988", "C.D.I", "Atelier", "01/02/2018");
        draw("sexe");
        // Waits until the sex chart is shown before the register is locked.
        QTRY_VERIFY(!state().value("content").toString().isEmpty());
        // The constructor runs the statement at once; 100 ms lets the locked read fail quickly.
        QVERIFY(QSqlQuery(QStringLiteral("PRAGMA busy_timeout = 100")).isActive());
        {
            // The lock is held only in this block, so only the age draw meets it.
            TestSupport::ExclusiveLock other(db->dataFilePath());
            QVERIFY(other.isLocked());
            draw("age");
        }
        QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Erreur"));
        QVERIFY2(shown.first().text.contains(QStringLiteral("occupé par un autre poste")),
                 qPrintable(shown.first().text));
        // The figures drawn before the failed read are cleared.
        QTRY_COMPARE(state().value("blocks").toArray().size(), 0);

        int asked = 0;
        // The runner counts calls and returns false, as a cancelled dialog would.
        StatsWidget::setPrintDialogRunner([&asked](QPrinter*, QWidget*) { return ++asked, false; });
        QSignalSpy exported(widget.data(), &StatsWidget::pdfExported);
        widget->exportPDFCurrentStat();
        widget->printCurrentStat();
        StatsWidget::setPrintDialogRunner({});
        shown = UserPrompt::takeShown();
        // One refusal for the export and one for printing; no save prompt is shown.
        QCOMPARE(shown.size(), 2); // two refusals, no file dialog
        for (const UserPrompt::Shown& refusal : shown)
            QCOMPARE(refusal.title, QStringLiteral("Erreur"));
        QCOMPARE(asked, 0);
        QVERIFY(exported.isEmpty());

        // Read whole again: shown and exportable again.
        draw("age");
        QVERIFY(UserPrompt::takeShown().isEmpty());
        // After a good read, the blocks are drawn again and no prompt is shown.
        QTRY_VERIFY(state().value("blocks").toArray().size() > 0);
    }

    void print_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("printed") << true;
        QTest::newRow("dialog cancelled") << false;
    }

    void print()
    {
        QFETCH(bool, accepted);
        draw("sexe");
        QTemporaryDir dir;
        const QString path = dir.filePath("printed.pdf");
        int dialogs = 0;
        // The runner stands in for the print dialog. It checks the printer setup and writes to a
        // PDF file, so no printer is needed, then accepts or cancels.
        StatsWidget::setPrintDialogRunner([&](QPrinter* printer, QWidget* parent) {
            ++dialogs;
            // QCOMPARE and QVERIFY return from the function they are in. This lambda lets them
            // fail without skipping the output setup and the runner's return value.
            [&] {
                QCOMPARE(parent, widget.data());
                QCOMPARE(printer->pageLayout().pageSize().id(), QPageSize::A4);
                QCOMPARE(printer->pageLayout().orientation(), QPageLayout::Portrait);
                QCOMPARE(printer->resolution(), 300);
                QVERIFY(printer->fullPage());
            }();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(path);
            return accepted;
        });
        QSignalSpy printed(widget.data(), &StatsWidget::printFinished);

        widget->printCurrentStat();
        // The dialog is run once, and before printCurrentStat returns.
        QCOMPARE(dialogs, 1);
        if (accepted) {
            QVERIFY(printed.wait(60000));
            QCOMPARE(printed.first().first().toBool(), true);
            QVERIFY(QFileInfo(path).size() > 0);
        } else {
            // Lets pending events run, so a printFinished signal would be counted if one were
            // queued.
            QTest::qWait(0);
            QCOMPARE(printed.count(), 0);
            QVERIFY(!QFileInfo::exists(path));
        }
        // Restores the default runner, which is static and would otherwise reach later tests.
        StatsWidget::setPrintDialogRunner({});
    }
};

// A main of its own, so that the attribute is set before the QApplication is made.
int main(int argc, char** argv)
{
    // The web engine shares its OpenGL contexts with the application's.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestStatsWidget test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_statswidget.moc"
