#pragma once

#include <QStringList>

// ledgora-admin recover: an administrator who lost their password is given a
// new one with the recovery code of the recovery sheet.
namespace RecoverCommand {

// `recover FICHIER --account NOM`: the code, then the new password, each on
// a line of standard input.
int run(const QStringList& args);

} // namespace RecoverCommand
