#pragma once

#include <functional>

class QWidget;

// Opens the stored entry `id` in the person editor over `parent`, whose
// updatePersonneIntoDb slot receives the save; false (and nothing opened)
// when there is none. The main window gives it to the windows that list
// entries, so that they need not know the editor.
using PersonOpener = std::function<bool(QWidget* parent, int id)>;
