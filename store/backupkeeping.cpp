/*
 * Decides which timestamped backups in a folder stay, and removes the rest. parseName() splits
 * each name into a stem and a time, thinned() picks the indexes to drop, and thinFolder() deletes
 * those files. The file also clears unfinished ".partiel" copies, reads a backup's size and first
 * bytes so copies can be compared, and supplies a clock that tests can replace. A folder path that
 * is empty, is not a directory or is a link is treated as holding no files.
 */
#include "backupkeeping.h"

#include "jobfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace BackupKeeping {

namespace {

// Each copy stays for 31 days, the newest of each month up to a year.
constexpr int dailyDays = 31;
// Copies aged from dailyDays up to keptDays minus one are kept one per month; from keptDays on,
// every copy goes.
constexpr int keptDays = 366;

std::function<QDateTime()>& clockFunction()
{
    // Stays empty until setClock() gives it a function; until then, now() uses the system clock.
    static std::function<QDateTime()> clock;
    return clock;
}

QFileInfoList entries(const QString& folder, const QString& pattern)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || info.isSymLink())
        return {};
    return QDir(folder).entryInfoList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

bool parseName(const QString& fileName, Stamped* stamped)
{
    // The greedy stem takes everything before the last 14-digit stamp, so a stem may itself
    // contain dots.
    static const QRegularExpression pattern(QStringLiteral("^(.+)\\.(\\d{14})\\.save\\.ldg$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return false;
    const QDateTime made = QDateTime::fromString(match.captured(2), QStringLiteral("yyyyMMddhhmmss"));
    // Fourteen digits that form no real time, such as a thirteenth month, fail here and the file
    // is left out.
    if (!made.isValid())
        return false;
    stamped->stem = match.captured(1);
    stamped->made = made;
    return true;
}

QList<int> thinned(const QList<Stamped>& backups, const QDate& today)
{
    // For each data file and each day (or month), the newest copy there.
    QHash<QString, int> newestOfPeriod;
    QList<int> removed;
    for (int i = 0; i < backups.size(); ++i) {
        const Stamped& backup = backups.at(i);
        const qint64 age = backup.made.date().daysTo(today);
        // A copy dated after today is skipped, so it is never removed.
        if (age < 0)
            continue;
        if (age >= keptDays) {
            removed << i;
            continue;
        }
        // Copies younger than dailyDays are grouped by their ISO day, older ones by year and
        // month. For example, copies of the same stem made 40 and 45 days ago in the same month
        // compete for one slot.
        const QString period = age < dailyDays ? backup.made.date().toString(Qt::ISODate)
                                               : backup.made.date().toString(QStringLiteral("yyyy-MM"));
        const QString key = backup.stem + QLatin1Char('\n') + period;
        const auto kept = newestOfPeriod.find(key);
        if (kept == newestOfPeriod.end()) {
            newestOfPeriod.insert(key, i);
        } else if (backups.at(*kept).made < backup.made) {
            removed << *kept;
            *kept = i;
        } else {
            removed << i;
        }
    }
    // A kept copy can be displaced later in the loop, so indexes arrive out of order; sorting
    // returns them ascending.
    std::sort(removed.begin(), removed.end());
    return removed;
}

int thinFolder(const QString& folder, const QDate& today)
{
    QList<Stamped> backups;
    QStringList paths;
    for (const QFileInfo& file : entries(folder, QStringLiteral("*.save.ldg"))) {
        Stamped stamped;
        if (file.isSymLink() || !file.isFile() || !parseName(file.fileName(), &stamped))
            continue;
        backups << stamped;
        // paths is filled in step with backups, so an index from thinned() names the same file in
        // both lists.
        paths << file.absoluteFilePath();
    }
    int count = 0;
    for (const int index : thinned(backups, today)) {
        // Only files actually removed are counted.
        if (QFile::remove(paths.at(index)))
            ++count;
    }
    return count;
}

int removeLeftoverCopies(const QString& folder)
{
    static const QRegularExpression name(QStringLiteral("\\.save\\.ldg(\\.[A-Za-z0-9]+)?\\.partiel$"));
    int removed = 0;
    for (const QFileInfo& file : entries(folder, QStringLiteral("*.partiel"))) {
        if (file.isSymLink() || !file.isFile() || !name.match(file.fileName()).hasMatch())
            continue;
        if (JobFiles::removeIfUnused(file.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

Fingerprint fingerprintOf(const QString& path)
{
    QFile file(path);
    Fingerprint fingerprint;
    if (QFileInfo(path).isSymLink() || !file.open(QIODevice::ReadOnly))
        return fingerprint;
    const QByteArray head = file.read(fingerprintBytes);
    // A short read, with fewer bytes than the file holds up to fingerprintBytes, leaves the
    // fingerprint invalid.
    if (head.size() != std::min<qint64>(file.size(), fingerprintBytes))
        return fingerprint;
    fingerprint.size = file.size();
    fingerprint.head = head;
    return fingerprint;
}

QDateTime now()
{
    return clockFunction() ? clockFunction()() : QDateTime::currentDateTime();
}

void setClock(std::function<QDateTime()> clock)
{
    clockFunction() = std::move(clock);
}

} // namespace BackupKeeping
