#pragma once

#include <QString>

class QWidget;

// Windows the user may resize open again at the size they had when last
// closed, one size per window name in the user's settings.
namespace WindowSizes {

// Gives `window` its remembered size (within its minimum and maximum), and
// remembers its size each time it is hidden or closed.
void remember(QWidget* window, const QString& name);

} // namespace WindowSizes
