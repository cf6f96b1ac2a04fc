#pragma once

#include <QString>

class QWidget;

// Names a file the program has just written in the main window's status bar,
// so that the user knows where it went even when no viewer opens it. The
// notice goes after a while (shownForMs), or at the user's next step in the
// window (clear); a message shown since stays.
namespace SavedNotice {

inline constexpr int shownForMs = 15000;

// `origin` is the window or dialog that wrote the file.
void show(QWidget* origin, const QString& path);
// Takes the notice away from `window`'s status bar, if it still shows one.
void clear(QWidget* window);
// The status bar text for `path`.
QString text(const QString& path);

} // namespace SavedNotice
