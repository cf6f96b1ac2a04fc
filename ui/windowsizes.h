#pragma once

#include <QRect>
#include <QString>

class QWidget;

// Windows the user may resize open again at the size they had when last
// closed, one size per window name in the user's settings.
namespace WindowSizes {

// Gives `window` its remembered size (within its minimum and maximum), and
// remembers its size each time it is hidden or closed.
void remember(QWidget* window, const QString& name);

// The same for the main window, with its place: the first time it takes
// `share` of the screen's available room (never less than the size its form
// was laid out at), centred; later the size and place it was closed at,
// centred again when that place is off every screen.
void rememberPlaced(QWidget* window, const QString& name, double share);

// The first size and place of a window laid out at `designed` on a screen
// whose available room is `available`: `share` of the room, never smaller
// than `designed`, centred; a window larger than the room starts at its top
// left corner, so that its title bar is on the screen.
QRect firstPlace(const QRect& available, const QSize& designed, double share);

} // namespace WindowSizes
