#include "applicationsetup.h"
#include "mainwindow.h"
#include "openedcopies.h"
#include "registerstore.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    ApplicationSetup::prepareProcess(argc > 0 ? argv[0] : nullptr);
    QApplication app(argc, argv);
    ApplicationSetup::apply(&app);
    // Clear copies of attachments left by runs that are over.
    OpenedCopies::removeLeftovers();
    // What the user is doing: the account logged in, the company shown. The
    // store reads it for every write; nothing is written before a login.
    Session session;
    RegisterStore::getInstance()->useSession(&session);

    auto* window = new MainWindow(nullptr);
    window->show();
    const int code = app.exec();
    delete window; // ends this program's session row
    RegisterStore::getInstance()->useSession(nullptr);
    OpenedCopies::removeOwnCopies();
    return code;
}
