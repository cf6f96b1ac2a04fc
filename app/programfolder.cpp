#include "programfolder.h"

QString programFolder(const QString& firstArgument)
{
    const int cut = qMax(firstArgument.lastIndexOf(QLatin1Char('\\')), firstArgument.lastIndexOf(QLatin1Char('/')));
    return cut < 0 ? firstArgument : firstArgument.left(cut);
}
