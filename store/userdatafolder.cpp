#include "userdatafolder.h"

#include <QDir>
#include <QStandardPaths>

QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/MIRZOL/Ledgora/");
}

QString defaultAttachmentsFolder()
{
    return QDir::homePath() + QStringLiteral("/Documents/Ledgora/pieces-jointes");
}
