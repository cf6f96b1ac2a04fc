#include "applicationsetup.h"
#include "mainwindow.h"
#include "userdatafolder.h"

#include <QApplication>
#include <QWebEngineProfile>

int main(int argc, char* argv[])
{
    ApplicationSetup::prepareProcess(argc > 0 ? argv[0] : nullptr);
    QApplication app(argc, argv);
    ApplicationSetup::apply(&app);
    QWebEngineProfile::defaultProfile()->setPersistentStoragePath(userDataFolder());

    auto* window = new MainWindow(nullptr);
    window->show();
    const int code = app.exec();
    delete window; // ends this program's session row
    return code;
}
