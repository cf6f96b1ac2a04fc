#pragma once

#include <QString>

// The program's folder from the first command-line argument: everything
// before its last path separator, or the whole argument when it has none.
QString programFolder(const QString& firstArgument);
