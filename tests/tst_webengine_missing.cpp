// Without the web engine plug-in (a build without Qt WebEngine, a file
// removed), the statistics page and the print job say so in French instead
// of drawing or printing nothing. This program does not make the built
// plug-ins loadable, so that the web engine plug-in cannot be found.

#include "printjob.h"
#include "registerstore.h"
#include "statswidget.h"
#include "testsupport.h"
#include "userdatafolder.h"
#include "userprompt.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

class TestWebEngineMissing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        UserPrompt::setTestMode(true);
    }

    void init() { UserPrompt::reset(); }

    void statisticsPageSaysWhy()
    {
        StatsWidget stats;
        stats.show();
        QVERIFY(!stats.webPage());
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Erreur"));
        QVERIFY2(shown.first().text.contains(QStringLiteral("ledgora_webengine")), qPrintable(shown.first().text));
        auto* said = stats.findChild<QLabel*>(QStringLiteral("statsUnavailable"));
        QVERIFY(said && said->isVisible());
        QCOMPARE(said->text(), shown.first().text);

        // Asked for charts, printed or exported: nothing more is tried nor said.
        stats.updateChart("age", "Tous", "Tous", "Tous", "Tous", "now");
        stats.printCurrentStat();
        stats.exportPDFCurrentStat();
        QVERIFY(UserPrompt::takeShown().isEmpty());
    }

    void printJobSaysWhy()
    {
        QWidget window;
        PrintJob job(&window);
        QSignalSpy finished(&job, &PrintJob::finished);
        const QString pdf = QDir(userDataFolder()).filePath(QStringLiteral("absent.pdf"));
        job.exportPdf(pdf, [](QString* html, QString*) {
            *html = QStringLiteral("<p>Registre</p>");
            return true;
        });
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(!job.isRunning());
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Erreur"));
        QVERIFY2(shown.first().text.startsWith(QStringLiteral("Le document ne peut pas être mis en page : ")),
                 qPrintable(shown.first().text));
        QVERIFY(!QFile::exists(pdf));
        // The document written for the engine does not stay behind.
        QCOMPARE(QDir(userDataFolder()).entryList({QStringLiteral("impression-*")}, QDir::Files), QStringList());
    }
};

QTEST_MAIN(TestWebEngineMissing)
#include "tst_webengine_missing.moc"
