#pragma once

#include <QStringList>

// The commands of ledgora-admin that keep a register through the years:
//   backups FILE                      lists the copies of the register
//   restore FILE BACKUP               writes a copy back into the register
//   recovery-sheet [FILE] --pdf OUT   writes the sheet holding the key
//   retention FILE [--company ID] [--anonymise]
//                                     lists (and anonymises) the exits more
//                                     than five years old
namespace KeepingCommands {

int backups(const QStringList& args);
int restore(const QStringList& args);
int recoverySheet(const QStringList& args);
int retention(const QStringList& args);

} // namespace KeepingCommands
