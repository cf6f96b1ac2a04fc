// Ledgora as bench_startup measures it: started as app/main.cpp starts it,
// on the register given, until the login page is painted ("login" mode; the
// register opens behind it), until the login is offered, the register open
// ("open" mode), or
// until the lists of the largest company are shown after logging in as
// "admin" ("lists" mode). Prints "ready <resident KiB>" and ends; any message
// box the program would have shown makes it print "failed <title>".
//
//   bench_startup_program login|open|lists INSTALLATION.ini REGISTER.ldg [PASSWORD]

#include "afterfirstpaint.h"
#include "applicationsetup.h"
#include "installation.h"
#include "mainwindow.h"
#include "openedcopies.h"
#include "processprobe.h"
#include "settings.h"
#include "userprompt.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTimer>

#include <cstdio>

namespace {

void report(const char* word, const QString& detail)
{
    std::printf("%s %s\n", word, qPrintable(detail));
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

// The company with the most entries: the heaviest lists.
int largestSociete()
{
    QSqlQuery query;
    if (!query.exec(QStringLiteral("SELECT societe_id FROM personnes GROUP BY societe_id ORDER BY count(*) DESC"))
        || !query.next())
        return -1;
    const int id = query.value(0).toInt();
    query.finish();
    return id;
}

void logIn(MainWindow* window, const QString& password)
{
    auto* societes = window->findChild<QComboBox*>(QStringLiteral("cSocieteList"));
    societes->setCurrentIndex(societes->findData(largestSociete()));
    window->findChild<QLineEdit*>(QStringLiteral("tPseudo"))->setText(QStringLiteral("admin"));
    window->findChild<QLineEdit*>(QStringLiteral("tPassword"))->setText(password);
    window->findChild<QPushButton*>(QStringLiteral("bConnexion"))->click();
}

} // namespace

int main(int argc, char* argv[])
{
    ApplicationSetup::prepareProcess(argc > 0 ? argv[0] : nullptr);
    QCoreApplication::addLibraryPath(QStringLiteral(LEDGORA_BIN_DIR)); // the SQL driver built beside the program
    QApplication app(argc, argv);
    ApplicationSetup::apply(&app);
    OpenedCopies::removeLeftovers();

    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: %s login|open|lists INSTALLATION.ini REGISTER.ldg [PASSWORD]\n", argv[0]);
        return 1;
    }
    const bool lists = args.at(1) == QLatin1String("lists");
    const bool opened = args.at(1) == QLatin1String("open");
    UserPrompt::setTestMode(true);
    Installation::setFilePath(args.at(2));
    Settings::setValue(Settings::filePath, args.at(3));

    MainWindow window;
    const auto ready = [] { report("ready", QString::number(ProcessProbe::residentKiB())); };
    auto* pages = window.findChild<QStackedWidget*>(QStringLiteral("mainStackedWidget"));
    auto* connexion = window.findChild<QPushButton*>(QStringLiteral("bConnexion"));
    QTimer waitForLogin;
    if (lists || opened) {
        // The login is offered once the register is open behind the page.
        QObject::connect(pages, &QStackedWidget::currentChanged, &window, [&](int page) {
            if (page == 2)
                QTimer::singleShot(0, &window, ready);
        });
        QObject::connect(&waitForLogin, &QTimer::timeout, &window, [&] {
            if (!connexion->isEnabled())
                return;
            waitForLogin.stop();
            if (opened)
                ready();
            else
                logIn(&window, args.value(4));
        });
        waitForLogin.start(5);
    } else {
        // The login page painted: what the user sees first.
        AfterFirstPaint::run(window.findChild<QWidget*>(QStringLiteral("loginPage")), ready);
    }
    // A message box ends the run: the program could not reach its page.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [] {
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        if (!shown.isEmpty())
            report("failed", shown.first().title + QStringLiteral(": ") + shown.first().text);
    });
    poll.start(50);
    window.show();
    return app.exec();
}
