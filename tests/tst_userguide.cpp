// Where "Aide" finds the user guide, and what it says when there is none.

#include "urlcatcher.h"
#include "userguide.h"
#include "userprompt.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

bool writeGuide(const QString& folder)
{
    QFile file(folder + QStringLiteral("/guide.html"));
    return QDir().mkpath(folder) && file.open(QIODevice::WriteOnly) && file.write("<html></html>") > 0;
}

} // namespace

class TestUserGuide : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { UserPrompt::setTestMode(true); }
    void init() { UserPrompt::reset(); }

    void searchFolders_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("package") << "/usr/lib/ledgora"
                                 << QStringList{"/usr/lib/ledgora/guide", "/usr/share/doc/ledgora/guide"};
        QTest::newRow("build") << "/home/marie/ledgora/build/bin"
                               << QStringList{"/home/marie/ledgora/build/bin/guide",
                                              "/home/marie/ledgora/share/doc/ledgora/guide",
                                              "/usr/share/doc/ledgora/guide"};
        QTest::newRow("other prefix") << "/opt/ledgora/lib/ledgora"
                                      << QStringList{"/opt/ledgora/lib/ledgora/guide",
                                                     "/opt/ledgora/share/doc/ledgora/guide",
                                                     "/usr/share/doc/ledgora/guide"};
    }

    void searchFolders()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, folders);
        QCOMPARE(UserGuide::searchFolders(program), folders);
    }

    // The folders "beside" (the program's) and "installed" (the package's),
    // each holding a guide, a link to one, a folder named like it, or nothing.
    void locateAndOpen_data()
    {
        QTest::addColumn<QString>("beside");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("found"); // "beside", "installed" or "" (the "Erreur" box)
        QTest::newRow("beside the program") << "guide"
                                            << ""
                                            << "beside";
        QTest::newRow("installed") << ""
                                   << "guide"
                                   << "installed";
        QTest::newRow("both: the program's first") << "guide"
                                                   << "guide"
                                                   << "beside";
        QTest::newRow("missing") << ""
                                 << ""
                                 << "";
        QTest::newRow("a link beside is not followed") << "link"
                                                       << "guide"
                                                       << "installed";
        QTest::newRow("a folder named guide.html") << "folder"
                                                   << ""
                                                   << "";
    }

    void locateAndOpen()
    {
        QFETCH(QString, beside);
        QFETCH(QString, installed);
        QFETCH(QString, found);
        QTemporaryDir root;
        const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
        QVERIFY(writeGuide(elsewhere));
        const QStringList folders{root.filePath(QStringLiteral("bin/guide")),
                                  root.filePath(QStringLiteral("share/doc/ledgora/guide"))};
        const QStringList kinds{beside, installed};
        for (int i = 0; i < folders.size(); ++i) {
            if (kinds.at(i) == QLatin1String("guide"))
                QVERIFY(writeGuide(folders.at(i)));
            else if (kinds.at(i) == QLatin1String("link"))
                QVERIFY(QDir().mkpath(folders.at(i))
                        && QFile::link(elsewhere + QStringLiteral("/guide.html"),
                                       folders.at(i) + QStringLiteral("/guide.html")));
            else if (kinds.at(i) == QLatin1String("folder"))
                QVERIFY(QDir().mkpath(folders.at(i) + QStringLiteral("/guide.html")));
        }
        const QString expected = found.isEmpty()
            ? QString()
            : folders.at(found == QLatin1String("beside") ? 0 : 1) + QStringLiteral("/guide.html");
        QCOMPARE(UserGuide::locate(folders), expected);

        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "openUrl");
        const bool opened = UserGuide::open(nullptr, folders);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(opened, !found.isEmpty());
        if (found.isEmpty()) {
            QVERIFY(catcher.urls.isEmpty());
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().title, QStringLiteral("Erreur"));
            QCOMPARE(shown.first().text,
                     QStringLiteral("Le guide de l'utilisateur n'est pas installé.\n\nIl a été cherché dans :\n")
                         + folders.join(QLatin1Char('\n')));
        } else {
            QVERIFY(shown.isEmpty());
            QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(expected)});
        }
    }
};

QTEST_MAIN(TestUserGuide)
#include "tst_userguide.moc"
