#pragma once

#include <QString>

class QWidget;

// How windows open the person editor: modally, with the main window's titles,
// no context-help button and a fixed size policy. The editor's saves go to
// `parent`'s insertPersonneIntoDb / updatePersonneIntoDb slots.
namespace PersonEditor {

inline const QString titleNew = QStringLiteral("Ledgora - Ajouter un(e) salarié(e)");
inline const QString titleEdit = QStringLiteral("Ledgora - Éditer un(e) salarié(e)");

// A new entry, starting on the search page.
void openNew(QWidget* parent);

// The stored entry `id`; false (and nothing opened) when there is none.
bool openPersonne(QWidget* parent, int id, const QString& title = titleEdit);

} // namespace PersonEditor
