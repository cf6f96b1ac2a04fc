#include "openedcopies.h"

#include "attachmentcipher.h"
#include "failurereason.h"
#include "nofollowfile.h"
#include "privatefiles.h"
#include "userdatafolder.h"
#include "wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>

namespace {

const QString lockName = QStringLiteral(".en-cours");

QString baseFolder()
{
    return userDataFolder() + QStringLiteral("pieces-ouvertes");
}

struct Run
{
    QString folder;
    std::unique_ptr<QLockFile> lock;
    int opened = 0;
};

Run& run()
{
    static Run current;
    return current;
}

// Removes a folder of copies without ever going through a link.
void removeTree(const QString& folder)
{
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            removeTree(entry.absoluteFilePath());
        else
            QFile::remove(entry.absoluteFilePath());
    }
    QDir().rmdir(folder);
}

} // namespace

namespace OpenedCopies {

QString runFolder()
{
    Run& current = run();
    if (!current.folder.isEmpty())
        return current.folder;
    const QString base = baseFolder();
    if (!QDir().mkpath(base) || !PrivateFiles::restrictFolder(base))
        return {};
    QTemporaryDir folder(base + QStringLiteral("/run-XXXXXX")); // created 0700
    if (!folder.isValid())
        return {};
    folder.setAutoRemove(false);
    // The lock tells later runs that this folder is still in use.
    auto lock = std::make_unique<QLockFile>(folder.path() + QLatin1Char('/') + lockName);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return {};
    current.folder = folder.path();
    current.lock = std::move(lock);
    return current.folder;
}

QString open(const QString& encryptedPath, const QString& fileName, QString* error)
{
    const QString folder = runFolder();
    // One sub-folder per opening: two persons may both have a "contrat.pdf".
    const QString sub = folder + QLatin1Char('/') + QString::number(++run().opened);
    if (folder.isEmpty() || !QDir().mkdir(sub) || !PrivateFiles::restrictFolder(sub)) {
        *error = QStringLiteral("Le dossier temporaire privé des pièces ouvertes ne peut pas être créé sous %1.")
                     .arg(QDir::toNativeSeparators(baseFolder()));
        return {};
    }
    errno = 0;
    NoFollowFile in(encryptedPath);
    if (!in.open()) {
        *error = QStringLiteral("Le fichier %1 ne peut pas être lu.").arg(QDir::toNativeSeparators(encryptedPath));
        return {};
    }
    const QString target = sub + QLatin1Char('/') + fileName;
    // Whole or not at all: a viewer never gets a copy cut short.
    WholeFile out(target);
    if (!out.open()) {
        *error = QStringLiteral("Le fichier temporaire %1 ne peut pas être écrit : %2")
                     .arg(QDir::toNativeSeparators(target), out.failure());
        return {};
    }
    bool copied = true;
    if (in.file().peek(AttachmentCipher::magic().size()) == AttachmentCipher::magic()) {
        copied = AttachmentCipher::decrypt(in.file(), out, error);
    } else {
        // Attached in clear by an older version.
        while (copied && !in.file().atEnd()) {
            const QByteArray chunk = in.file().read(1 << 20);
            copied = !chunk.isEmpty() && out.write(chunk) == chunk.size();
        }
        if (!copied)
            *error = QStringLiteral("La copie du fichier a échoué : %1")
                         .arg(out.failed() ? out.failure() : FailureReason::ofFile(in.file()));
    }
    if (copied && !out.commit()) {
        copied = false;
        *error = QStringLiteral("La copie du fichier a échoué : %1").arg(out.failure());
    }
    if (!copied)
        return {};
    return target;
}

void removeLeftovers()
{
    const QString own = run().folder;
    const QFileInfoList runs
        = QDir(baseFolder()).entryInfoList({QStringLiteral("run-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : runs) {
        if (entry.absoluteFilePath() == own)
            continue;
        if (entry.isSymLink() || !entry.isDir()) {
            QFile::remove(entry.absoluteFilePath());
            continue;
        }
        // A run still going holds its lock; one that ended (or crashed) does not.
        QLockFile lock(entry.absoluteFilePath() + QLatin1Char('/') + lockName);
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue;
        lock.unlock();
        removeTree(entry.absoluteFilePath());
    }
}

void removeOwnCopies()
{
    Run& current = run();
    if (current.folder.isEmpty())
        return;
    current.lock.reset();
    removeTree(current.folder);
    current.folder.clear();
}

} // namespace OpenedCopies
