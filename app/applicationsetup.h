#pragma once

class QCoreApplication;

// What the process and the application object need before the first window opens.
namespace ApplicationSetup {

// Before the application object: chooses where messages go and installs the
// handler, puts the program's folder (from `argv0`) first among the plug-in
// paths, and asks for the shared OpenGL contexts the web engine needs once it
// starts. The web engine itself is not started here: the statistics page and
// the print views start it when they are first used.
void prepareProcess(const char* argv0);

// The type of every window, the same on every machine: Liberation Sans 9 pt
// (Arial where it is missing), the size the forms are laid out for.
void applyFont();

// For a program with windows, applies that type. Loads the toolkit's French
// texts (file dialogs, text field menus, standard buttons). Returns false when
// those texts are not installed.
bool apply(QCoreApplication* app);

} // namespace ApplicationSetup
