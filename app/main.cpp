#include "applicationsetup.h"
#include "mainwindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    ApplicationSetup::prepareProcess(argc > 0 ? argv[0] : nullptr);
    QApplication app(argc, argv);
    ApplicationSetup::apply(&app);

    auto* window = new MainWindow(nullptr);
    window->show();
    const int code = app.exec();
    delete window; // ends this program's session row
    return code;
}
