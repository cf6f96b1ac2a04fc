/*
 * Lists the backup copies of a data file found in the backup folder and in the second backup
 * folder, and answers small questions about any one copy. A file counts as a copy only when its
 * name is the data file's backup stem followed by a 14-digit stamp and ".save.ldg". The two folder
 * lists are joined and sorted newest first by the time read from that stamp. madeAt reads the same
 * stamp from any path and falls back to the file's modification time, while inspect hands the
 * check to RegisterCopies.
 */
#include "backupcatalog.h"

#include "registerstore.h"
#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace {

// "yyyyMMddhhmmss.save.ldg", the end of every backup's name.
const QString stampedEnd = QStringLiteral("\\.(\\d{14})\\.save\\.ldg$");

// Digits that do not form a real time, such as a month of 13, give an invalid QDateTime; madeAt
// relies on this to choose its fallback.
QDateTime stampTime(const QString& stamp)
{
    return QDateTime::fromString(stamp, QStringLiteral("yyyyMMddhhmmss"));
}

QList<BackupCatalog::Copy> copiesIn(const QString& folder, const QString& dataFile, bool secondPlace)
{
    QList<BackupCatalog::Copy> copies;
    // With no second folder configured, the setting is empty and yields no copies instead of
    // listing the current directory.
    if (folder.isEmpty())
        return copies;
    // The stem is escaped so that its dots match only dots, and the pattern is anchored at both
    // ends: another data file whose stem merely ends the same way is not listed.
    const QRegularExpression pattern(QLatin1Char('^') + QRegularExpression::escape(RegisterStore::backupStem(dataFile))
                                     + stampedEnd);
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.save.ldg")}, QDir::Files);
    for (const QFileInfo& file : files) {
        const QRegularExpressionMatch match = pattern.match(file.fileName());
        // Symbolic links are skipped even when their name matches.
        if (!match.hasMatch() || file.isSymLink())
            continue;
        BackupCatalog::Copy copy;
        copy.path = file.absoluteFilePath();
        copy.made = stampTime(match.captured(1));
        copy.size = file.size();
        copy.secondPlace = secondPlace;
        copies << copy;
    }
    return copies;
}

} // namespace

namespace BackupCatalog {

QList<Copy> copiesOf(const QString& dataFile)
{
    QList<Copy> copies = copiesIn(RegisterStore::backupFolderPath(), dataFile, false);
    copies += copiesIn(Settings::value(Settings::secondBackupDirPath).toString(), dataFile, true);
    // stable_sort keeps the backup folder's copies ahead of the second folder's when two copies
    // carry the same time.
    std::stable_sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) { return a.made > b.made; });
    return copies;
}

QDateTime madeAt(const QString& copyPath)
{
    const QFileInfo file(copyPath);
    const QRegularExpressionMatch match = QRegularExpression(stampedEnd).match(file.fileName());
    const QDateTime stamped = match.hasMatch() ? stampTime(match.captured(1)) : QDateTime();
    return stamped.isValid() ? stamped : file.lastModified();
}

Check inspect(const QString& copyPath, bool integrity)
{
    return RegisterCopies::inspect(copyPath, integrity);
}

QString sizeText(qint64 bytes)
{
    const QLocale french(QLocale::French, QLocale::France);
    // Below 1 MiB the size is shown in Ko, e.g. 512000 bytes gives "500,0 Ko"; above it, 13002342
    // bytes gives "12,4 Mo", with the French decimal comma.
    if (bytes < 1024 * 1024)
        return french.toString(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" Ko");
    return french.toString(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" Mo");
}

} // namespace BackupCatalog
