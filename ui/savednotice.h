#pragma once

#include <QString>

class QWidget;

// Names a file the program has just written in the main window's status bar,
// so that the user knows where it went even when no viewer opens it.
namespace SavedNotice {

// `origin` is the window or dialog that wrote the file.
void show(QWidget* origin, const QString& path);
// The status bar text for `path`.
QString text(const QString& path);

} // namespace SavedNotice
