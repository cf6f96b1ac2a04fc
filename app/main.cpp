#include "applicationsetup.h"
#include "mainwindow.h"
#include "mydatabase.h"
#include "openedcopies.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    ApplicationSetup::prepareProcess(argc > 0 ? argv[0] : nullptr);
    QApplication app(argc, argv);
    ApplicationSetup::apply(&app);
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
