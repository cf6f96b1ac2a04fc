#pragma once

class QCoreApplication;

// What the application object needs before the first window opens.
namespace ApplicationSetup {

// Names the program "Ledgora" in windows that have no title of their own, and
// loads the toolkit's French texts (file dialogs, text field menus, standard
// buttons). Returns false when those texts are not installed.
bool apply(QCoreApplication* app);

} // namespace ApplicationSetup
