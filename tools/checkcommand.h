#pragma once

#include <QStringList>

// ledgora-admin check: the entries that lack mentions the law requires, one
// line each ("N° 12 DUPONT jean : Date de naissance, Sexe", or "Brouillon 7
// ..." for a draft). Exit 0 when nothing is missing, 6 otherwise.
namespace CheckCommand {

// Runs the whole command with the arguments after "check"; returns the exit
// code.
int run(const QStringList& args);

} // namespace CheckCommand
