#pragma once

#include <QString>

// Names and headers typed in different ways compare equal once folded:
// "Lefèvre", "LEFEVRE" and " lefevre " give one key.
namespace TextFold {

// Upper case, accents and ligatures taken apart, every run of characters
// other than letters and digits one space, no blank at either end.
QString key(const QString& text);

} // namespace TextFold
