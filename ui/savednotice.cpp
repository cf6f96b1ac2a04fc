#include "savednotice.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QStatusBar>

namespace {

QMainWindow* mainWindowOf(QWidget* origin)
{
    for (QWidget* widget = origin; widget; widget = widget->parentWidget()) {
        if (auto* window = qobject_cast<QMainWindow*>(widget))
            return window;
    }
    // A dialog opened without a parent still reports to the program's window.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<QMainWindow*>(widget))
            return window;
    }
    return nullptr;
}

} // namespace

namespace SavedNotice {

QString text(const QString& path)
{
    return QStringLiteral("Fichier enregistré : %1").arg(QDir::toNativeSeparators(path));
}

void show(QWidget* origin, const QString& path)
{
    if (QMainWindow* window = mainWindowOf(origin))
        window->statusBar()->showMessage(text(path));
}

} // namespace SavedNotice
