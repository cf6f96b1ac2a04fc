// The baseline of bench_startup: a bare Qt window, shown, then its first
// events handled. Prints "ready <resident KiB>" and ends.

#include "processprobe.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(800, 600);
    window.show();
    QTimer::singleShot(0, &app, [] {
        std::printf("ready %lld\n", static_cast<long long>(ProcessProbe::residentKiB()));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return app.exec();
}
