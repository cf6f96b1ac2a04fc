#pragma once

#include <functional>

class QWidget;

// Runs `work` from the event loop once `widget` has been painted: what the
// user waits for is on the screen before what takes time starts. A widget
// that goes before it is painted takes the work with it.
namespace AfterFirstPaint {

void run(QWidget* widget, std::function<void()> work);

} // namespace AfterFirstPaint
