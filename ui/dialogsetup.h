#pragma once

#include <QDialog>
#include <QSizePolicy>
#include <QString>

// Which title-bar buttons a dialog keeps when it is opened.
enum class TitleButtons {
    Unchanged, // the system's usual buttons
    NoHelp, // no context-help button
    NoHelpNoClose // a step that must be finished: neither help nor close button
};

// What every opener does before running a dialog modally: its title, its
// title-bar buttons and a fixed size policy.
inline void prepareModalDialog(QDialog* dialog, const QString& title, TitleButtons buttons = TitleButtons::NoHelp)
{
    dialog->setWindowTitle(title);
    switch (buttons) {
    case TitleButtons::Unchanged:
        break;
    case TitleButtons::NoHelp:
        dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        break;
    case TitleButtons::NoHelpNoClose:
        dialog->setWindowFlags((dialog->windowFlags() | Qt::CustomizeWindowHint)
                               & ~(Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint));
        break;
    }
    dialog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
