#pragma once

#include <QString>

// Where the file dialogs start: the user's usual folders, taken only when
// they exist (a session without a desktop folder has none to show).
namespace StartFolders {

// The documents folder, or the home folder when there is none.
QString documents();
// The desktop folder, or the documents folder when there is none.
QString desktop();

} // namespace StartFolders
