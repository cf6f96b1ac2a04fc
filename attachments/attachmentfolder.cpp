#include "attachmentfolder.h"

#include "attachmentcipher.h"
#include "failurereason.h"
#include "nofollowfile.h"
#include "outputfile.h"
#include "privatefiles.h"
#include "registerstore.h"
#include "settings.h"
#include "userdatafolder.h"
#include "wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

bool refuse(QString* error, const QString& reason)
{
    *error = reason;
    return false;
}

QString linkRefused(const QString& path)
{
    return QStringLiteral("%1 est un lien symbolique : il est refusé, rien n'y est lu, écrit ni supprimé.")
        .arg(QDir::toNativeSeparators(path));
}

QString outsideRefused(const QString& path)
{
    return QStringLiteral("%1 mène hors du dossier des pièces jointes : il est refusé.")
        .arg(QDir::toNativeSeparators(path));
}

// Writes `target` whole or not at all, owner-only (WholeFile): `write` fills
// it (and gives its own reason when it fails), `check` reads the finished
// file back, then it replaces the target at once. `done` names that last
// step in its failure: "enregistré", "remplacé". Whatever fails, the target
// is left as it was.
template <typename Write>
bool saveWhole(const QString& target, Write write, const WholeFile::Check& check, const char* done, QString* error)
{
    WholeFile out(target);
    if (!out.open())
        return refuse(error,
                      QStringLiteral("Le fichier %1 ne peut pas être écrit : %2")
                          .arg(QDir::toNativeSeparators(target), out.failure()));
    if (!write(out))
        return false;
    if (!out.commit(check))
        return refuse(error,
                      QStringLiteral("Le fichier %1 n'a pas pu être %2 : %3")
                          .arg(QDir::toNativeSeparators(target), QLatin1String(done), out.failure()));
    return true;
}

// Copies the clear content of an attachment file: decrypted when it carries
// the header, as it is when an older version attached it in clear.
bool copyClear(QFile& in, QIODevice& out, QString* error)
{
    if (in.peek(AttachmentCipher::magic().size()) == AttachmentCipher::magic())
        return AttachmentCipher::decrypt(in, out, error);
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            return refuse(error,
                          QStringLiteral("La copie du fichier a échoué : %1")
                              .arg(chunk.isEmpty() ? FailureReason::ofFile(in) : out.errorString()));
    }
    return true;
}

// A sink that compares what is written to it with the bytes of `original`.
class SameBytes : public QIODevice
{
public:
    explicit SameBytes(QIODevice& original)
        : m_original(original)
    {
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    // Every byte written matched, and the original holds no more.
    bool matched() const { return m_same && m_original.atEnd(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        const QByteArray theirs = m_original.read(size);
        m_same = m_same && theirs.size() == size && memcmp(theirs.constData(), data, size_t(size)) == 0;
        return size;
    }

private:
    QIODevice& m_original;
    bool m_same = true;
};

// Whether the attachment file `stored` (encrypted, or in clear from an older
// version) reads back as exactly the bytes of `clear`.
bool readsBackAs(const QString& stored, const QString& clear, QString* error)
{
    NoFollowFile storedFile(stored);
    QFile clearFile(clear);
    if (!storedFile.open() || !clearFile.open(QIODevice::ReadOnly))
        return refuse(error, QStringLiteral("La relecture du fichier écrit a échoué : il est abandonné."));
    SameBytes compared(clearFile);
    QString reason;
    bool read = false;
    if (storedFile.file().peek(AttachmentCipher::magic().size()) == AttachmentCipher::magic()) {
        read = AttachmentCipher::decrypt(storedFile.file(), compared, &reason);
    } else {
        read = true;
        while (read && !storedFile.file().atEnd()) {
            const QByteArray chunk = storedFile.file().read(1 << 20);
            read = !chunk.isEmpty() && compared.write(chunk) == chunk.size();
        }
    }
    if (read && compared.matched())
        return true;
    return refuse(error, QStringLiteral("Le fichier écrit ne se relit pas à l'identique : il est abandonné."));
}

} // namespace

AttachmentFolder::AttachmentFolder(const QString& root)
    : m_root(QDir::cleanPath(root))
{
}

AttachmentFolder AttachmentFolder::fromSettings()
{
    const QString folder = Settings::value(Settings::attachmentDirPath).toString();
    return AttachmentFolder(folder.isEmpty() ? defaultRoot() : folder);
}

QString AttachmentFolder::defaultRoot()
{
    return defaultAttachmentsFolder();
}

QString AttachmentFolder::personFolder(int personneId) const
{
    return m_root + QLatin1Char('/') + QString::number(personneId);
}

QString AttachmentFolder::filePath(int personneId, const QString& fileName) const
{
    return personFolder(personneId) + QLatin1Char('/') + fileName;
}

bool AttachmentFolder::isConfinedFileName(const QString& fileName)
{
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName.contains(QLatin1Char('/'))
        || fileName.contains(QLatin1Char('\\')) || fileName.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : fileName) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString AttachmentFolder::baseName(const QString& fileName)
{
    return fileName.section(QLatin1Char('.'), 0, 0);
}

bool AttachmentFolder::contains(int personneId, const QString& fileName) const
{
    const QFileInfo info(filePath(personneId, fileName));
    return info.exists() || info.isSymLink();
}

QString AttachmentFolder::checkedPersonFolder(int personneId, bool create, QString* error) const
{
    if (personneId <= 0) {
        refuse(error, QStringLiteral("Les pièces jointes n'appartiennent qu'à une fiche enregistrée."));
        return {};
    }
    const QFileInfo rootInfo(m_root);
    if (!rootInfo.isDir()) {
        // No attachments folder at all: nothing was ever attached here. One
        // that is a link to nothing (a share not mounted) is unreachable.
        if (!create && !rootInfo.exists() && !rootInfo.isSymLink())
            return m_root + QLatin1Char('/') + QString::number(personneId);
        if (!create || !QDir().mkpath(m_root)) {
            refuse(error,
                   QStringLiteral("Le dossier des pièces jointes %1 est introuvable ou ne peut pas être créé.")
                       .arg(QDir::toNativeSeparators(m_root)));
            return {};
        }
        PrivateFiles::restrictFolder(m_root);
    }
    // The attachments folder itself may be a link the user chose (a share):
    // what lies under it is compared with where it really is.
    const QString root = QFileInfo(m_root).canonicalFilePath();
    const QString path = root + QLatin1Char('/') + QString::number(personneId);
    QFileInfo info(path);
    if (info.isSymLink()) {
        refuse(error, linkRefused(path));
        return {};
    }
    if (!info.exists()) {
        if (!create)
            return path; // nothing attached yet
        if (!QDir().mkdir(path) || !PrivateFiles::restrictFolder(path)) {
            refuse(error, QStringLiteral("Le dossier %1 ne peut pas être créé.").arg(QDir::toNativeSeparators(path)));
            return {};
        }
        info.refresh();
    }
    if (info.isSymLink()) {
        refuse(error, linkRefused(path));
        return {};
    }
    if (!info.isDir() || info.canonicalFilePath() != path) {
        refuse(error, outsideRefused(path));
        return {};
    }
    return path;
}

QString AttachmentFolder::existingFile(int personneId, const QString& fileName, QString* error) const
{
    if (!isConfinedFileName(fileName)) {
        refuse(error, QStringLiteral("Le nom du fichier « %1 » n'est pas valide.").arg(fileName));
        return {};
    }
    const QString folder = checkedPersonFolder(personneId, false, error);
    if (folder.isEmpty())
        return {};
    const QString path = folder + QLatin1Char('/') + fileName;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        refuse(error, linkRefused(path));
        return {};
    }
    if (!info.exists()) {
        refuse(error, QStringLiteral("Le fichier %1 est introuvable.").arg(QDir::toNativeSeparators(path)));
        return {};
    }
    if (!info.isFile() || info.canonicalPath() != folder) {
        refuse(error, outsideRefused(path));
        return {};
    }
    return path;
}

bool AttachmentFolder::add(const QString& source, int personneId, const QString& fileName, QString* error) const
{
    if (!isConfinedFileName(fileName))
        return refuse(error, QStringLiteral("Le nom du fichier « %1 » ne peut pas être utilisé.").arg(fileName));
    errno = 0;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return refuse(error,
                      QStringLiteral("Le fichier %1 ne peut pas être lu : %2")
                          .arg(QDir::toNativeSeparators(source), FailureReason::ofFile(in)));
    const QString folder = checkedPersonFolder(personneId, true, error);
    if (folder.isEmpty())
        return false;
    const QString target = folder + QLatin1Char('/') + fileName;
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
        return refuse(error,
                      QStringLiteral("Un fichier ayant le même nom est déjà présent dans le dossier de cette"
                                     " personne..."));
    // Written under a temporary name and renamed: a link planted at the
    // target's name is replaced, never followed.
    return saveWhole(
        target, [&](QIODevice& out) { return AttachmentCipher::encrypt(in, out, error); },
        [&](const QString& written) { return readsBackAs(written, source, error); }, "enregistré", error);
}

bool AttachmentFolder::saveClearCopy(int personneId, const QString& fileName, const QString& target,
                                     QString* error) const
{
    // Never over the register's own files; and a clear copy has no place
    // among the encrypted files of the attachments.
    QString why = OutputFile::problem(target, RegisterStore::getInstance()->dataFilePath(), OutputFile::Kind::Copy);
    if (why.isEmpty() && holds(target))
        why = QStringLiteral("c'est le dossier des pièces jointes, où chaque fichier est gardé chiffré");
    if (!why.isEmpty())
        return refuse(error,
                      QStringLiteral("La copie ne peut pas être enregistrée dans %1 : %2.")
                          .arg(QDir::toNativeSeparators(target), why));
    const QString path = existingFile(personneId, fileName, error);
    if (path.isEmpty())
        return false;
    errno = 0;
    NoFollowFile in(path);
    if (!in.open())
        return refuse(error, QStringLiteral("Le fichier %1 ne peut pas être lu.").arg(QDir::toNativeSeparators(path)));
    return saveWhole(
        target, [&](QIODevice& out) { return copyClear(in.file(), out, error); },
        [&](const QString& written) { return readsBackAs(path, written, error); }, "enregistré", error);
}

bool AttachmentFolder::holds(const QString& path) const
{
    const QString root = QFileInfo(m_root).canonicalFilePath();
    const QString target = OutputFile::resolvedPath(path);
    return !root.isEmpty() && (target == root || target.startsWith(root + QLatin1Char('/')));
}

bool AttachmentFolder::remove(int personneId, const QString& fileName, QString* error) const
{
    if (!isConfinedFileName(fileName))
        return refuse(error, QStringLiteral("Le nom du fichier « %1 » n'est pas valide.").arg(fileName));
    const QString folder = checkedPersonFolder(personneId, false, error);
    if (folder.isEmpty())
        return false;
    const QString path = folder + QLatin1Char('/') + fileName;
    const QFileInfo info(path);
    if (info.isSymLink())
        return refuse(error, linkRefused(path));
    if (!info.exists())
        return true; // already gone
    errno = 0;
    QFile file(path);
    if (!info.isFile() || !file.remove())
        return refuse(
            error,
            QStringLiteral("Le fichier %1 n'a pas pu être supprimé : %2")
                .arg(fileName,
                     info.isFile() ? FailureReason::ofFile(file) : QStringLiteral("ce n'est pas un fichier")));
    return true;
}

bool AttachmentFolder::removePersonFolder(int personneId, QString* error) const
{
    const QString folder = checkedPersonFolder(personneId, false, error);
    if (folder.isEmpty())
        return false;
    if (!QFileInfo::exists(folder))
        return true;
    // One entry at a time, never into a link: a link is removed as a link,
    // whatever it points at; a folder inside is not ours and stays.
    QStringList kept;
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const bool removable = entry.isSymLink() || !entry.isDir();
        if (!removable || !QFile::remove(entry.absoluteFilePath()))
            kept << entry.fileName();
    }
    if (!kept.isEmpty() || !QDir().rmdir(folder))
        return refuse(error,
                      QStringLiteral("Le dossier %1 n'a pas pu être vidé (%2).")
                          .arg(QDir::toNativeSeparators(folder), kept.join(QStringLiteral(", "))));
    return true;
}

bool AttachmentFolder::encryptInPlace(int personneId, const QString& fileName, bool* changed, QString* error) const
{
    *changed = false;
    const QString path = existingFile(personneId, fileName, error);
    if (path.isEmpty())
        return false;
    PrivateFiles::restrictFolder(QFileInfo(path).path());
    if (AttachmentCipher::isEncrypted(path))
        return PrivateFiles::restrictFile(path) || refuse(error, QStringLiteral("Droits non modifiables"));
    errno = 0;
    NoFollowFile in(path);
    if (!in.open())
        return refuse(error, QStringLiteral("Le fichier %1 ne peut pas être lu.").arg(QDir::toNativeSeparators(path)));
    // The clear file stays until its encrypted form is on the disk and reads
    // back as the same bytes.
    if (!saveWhole(
            path, [&](QIODevice& out) { return AttachmentCipher::encrypt(in.file(), out, error); },
            [&](const QString& written) { return readsBackAs(written, path, error); }, "remplacé", error))
        return false;
    *changed = true;
    return true;
}
