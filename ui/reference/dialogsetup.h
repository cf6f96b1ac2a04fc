#pragma once

#include <QDialog>
#include <QSizePolicy>
#include <QString>

// What every opener does before running a dialog modally: its title, no
// context-help button, a fixed size. Dialogs that must be finished (the first
// company of a new register) also lose their close button.
inline void prepareModalDialog(QDialog* dialog, const QString& title, bool withCloseButton = true)
{
    dialog->setWindowTitle(title);
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (withCloseButton)
        flags |= Qt::WindowCloseButtonHint;
    dialog->setWindowFlags(flags);
    dialog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    dialog->setFixedSize(dialog->size());
}
