#include "applicationsetup.h"
#include "mainwindow.h"
#include "messagehandler.h"
#include "mydatabase.h"
#include "openedcopies.h"
#include "programfolder.h"
#include "userdatafolder.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QWebEngineProfile>

int main(int argc, char* argv[])
{
    MessageHandler::chooseDestinationFromEnvironment();
    MessageHandler::install();

    // Plug-ins shipped beside the program (the SQL driver) come first.
    const QString qtPlugins = QLibraryInfo::location(QLibraryInfo::PluginsPath);
    QCoreApplication::removeLibraryPath(qtPlugins);
    QCoreApplication::addLibraryPath(qtPlugins);
    QCoreApplication::addLibraryPath(programFolder(argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString()));

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ApplicationSetup::apply(&app);
    QWebEngineProfile::defaultProfile()->setPersistentStoragePath(userDataFolder());
    // Clear copies of attachments left by runs that are over.
    OpenedCopies::removeLeftovers();
    // People log into this program: what it offers before login that only an
    // administrator may do (a restore) waits for one.
    myDatabase::getInstance()->setLoginRequired(true);

    auto* window = new MainWindow(nullptr);
    window->show();
    const int code = app.exec();
    delete window; // ends this program's session row
    OpenedCopies::removeOwnCopies();
    return code;
}
