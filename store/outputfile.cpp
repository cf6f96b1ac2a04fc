#include "outputfile.h"

#include "failurereason.h"
#include "installation.h"
#include "registerstore.h"
#include "settings.h"
#include "userdatafolder.h"
#include "wholefile.h"
#include "ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <cerrno>

namespace {

// The files SQLite keeps beside a data file while it writes.
const char* const journalSuffixes[] = {"-journal", "-wal", "-shm"};

// A backup of `dataFile` in the program's backup folder or in the second
// backup folder.
bool isBackupOf(const QString& resolved, const QString& dataFile)
{
    const QFileInfo target(resolved);
    if (!target.fileName().startsWith(RegisterStore::backupStem(dataFile) + QLatin1Char('.')))
        return false;
    QStringList folders{userDataFolder() + QStringLiteral("save")};
    if (!RegisterStore::secondBackupFolder().isEmpty())
        folders << RegisterStore::secondBackupFolder();
    for (const QString& folder : folders) {
        if (target.absolutePath() == OutputFile::resolvedPath(QDir::cleanPath(folder)))
            return true;
    }
    return false;
}

// The mark this program writes after a PDF (a comment after its end) and
// after an HTML page (a comment after the document).
const QByteArray pdfMark = QByteArrayLiteral("\n%Ledgora\n");
const QByteArray htmlMark = QByteArrayLiteral("\n<!-- Ledgora -->\n");
const QByteArray byteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// Enough of a file's start to know what it is.
constexpr qint64 headLength = 64 * 1024;

QByteArray head(QFile& file)
{
    return file.read(headLength);
}

QByteArray tail(QFile& file, qint64 length)
{
    const qint64 size = file.size();
    if (size < length || !file.seek(size - length))
        return {};
    return file.read(length);
}

// A CSV table as Csv::write makes them: the byte-order mark, a header row
// ending in CR-LF (one column has no ";"), text in UTF-8 without NUL.
bool looksLikeOwnCsv(const QByteArray& start)
{
    if (!start.startsWith(byteOrderMark) || start.contains('\0'))
        return false;
    const int lineEnd = start.indexOf("\r\n");
    if (lineEnd <= byteOrderMark.size())
        return false;
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(start.constData(), start.size(), &state);
    // The read may cut the last character in two; nothing else is invalid.
    return state.invalidChars == 0;
}

// A workbook whose custom properties name this program.
bool isOwnWorkbook(const QString& path)
{
    ZipArchive workbook;
    QByteArray properties;
    return workbook.openFile(path)
        && workbook.read(QStringLiteral("docProps/custom.xml"), headLength, &properties) == ZipArchive::Read::Ok
        && properties.contains(QByteArrayLiteral("name=\"") + OutputFile::xlsxMark + '"');
}

bool isSqlite(const QByteArray& start)
{
    return start.startsWith(QByteArrayLiteral("SQLite format 3\0"));
}

bool isInstallationText(const QByteArray& start)
{
    return start.contains("dataFileKey");
}

// The program's own folders, with what they hold.
QList<QPair<QString, QString>> ownFolders()
{
    QList<QPair<QString, QString>> folders{{userDataFolder(), QStringLiteral("sauvegardes et fichiers de travail")}};
    const QString second = RegisterStore::secondBackupFolder().isEmpty()
        ? Settings::value(Settings::secondBackupDirPath).toString()
        : RegisterStore::secondBackupFolder();
    if (!second.isEmpty())
        folders.append({second, QStringLiteral("second dossier de sauvegarde")});
    const QString attachments = Settings::value(Settings::attachmentDirPath).toString();
    folders.append(
        {attachments.isEmpty() ? defaultAttachmentsFolder() : attachments, QStringLiteral("pièces jointes")});
    const QString settings = Settings::location();
    if (QDir::isAbsolutePath(settings))
        folders.append({QFileInfo(settings).absolutePath(), QStringLiteral("réglages")});
    return folders;
}

// What the program's own folder holding `resolved` keeps, or empty.
QString ownFolderHolding(const QString& resolved)
{
    for (const auto& [folder, what] : ownFolders()) {
        const QString root = OutputFile::resolvedPath(QDir::cleanPath(folder));
        if (resolved == root || resolved.startsWith(root + QLatin1Char('/')))
            return what;
    }
    return {};
}

bool isInstallationPath(const QString& resolved)
{
    QStringList paths = Installation::searchedPaths();
    paths << Installation::filePath();
    for (const QString& path : qAsConst(paths)) {
        if (!path.isEmpty() && OutputFile::resolvedPath(path) == resolved)
            return true;
    }
    return false;
}

QString kindName(OutputFile::Kind kind)
{
    switch (kind) {
    case OutputFile::Kind::Pdf:
        return QStringLiteral("un PDF écrit par Ledgora");
    case OutputFile::Kind::Html:
        return QStringLiteral("une page HTML écrite par Ledgora");
    case OutputFile::Kind::Csv:
        return QStringLiteral("un tableau CSV écrit par Ledgora");
    case OutputFile::Kind::Xlsx:
        return QStringLiteral("un classeur .xlsx écrit par Ledgora");
    case OutputFile::Kind::Copy:
        break;
    }
    return {};
}

// Why the file already at `resolved` must stay, or empty when it is an
// earlier output of `kind` (or nothing is there).
QString existingFileClash(const QString& resolved, OutputFile::Kind kind)
{
    const QFileInfo info(resolved);
    if (!info.exists())
        return {};
    if (info.isDir())
        return QStringLiteral("c'est un dossier");
    if (!info.isFile())
        return QStringLiteral("ce n'est pas un fichier ordinaire (périphérique, tube) : il n'est pas remplacé");
    QFile file(resolved);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("un fichier illisible porte ce nom : il n'est pas remplacé");
    const QByteArray start = head(file);
    if (isSqlite(start))
        return QStringLiteral("c'est un registre ou une sauvegarde (fichier SQLite) : il n'est pas remplacé");
    file.close();
    if (OutputFile::isEarlierOutput(resolved, kind))
        return {};
    if (isInstallationText(start))
        return QStringLiteral("c'est un fichier d'installation (ledgora.ini, la clé des registres) : il n'est pas"
                              " remplacé");
    if (kind == OutputFile::Kind::Copy)
        return QStringLiteral("un fichier de ce nom existe déjà : choisissez un autre nom");
    return QStringLiteral("ce fichier n'est pas %1 : il n'est pas remplacé").arg(kindName(kind));
}

} // namespace

namespace OutputFile {

QString resolvedPath(const QString& path)
{
    QFileInfo file(QDir::current().absoluteFilePath(path));
    // The file itself: a symlink, even a dangling one, is followed.
    for (int depth = 0; depth < 40 && file.isSymLink(); ++depth)
        file.setFile(file.symLinkTarget());
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return QDir::cleanPath(file.absoluteFilePath());
    return QDir(folder).filePath(file.fileName());
}

bool isEarlierOutput(const QString& path, Kind kind)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    switch (kind) {
    case Kind::Pdf:
        return file.read(5) == "%PDF-" && tail(file, pdfMark.size()) == pdfMark;
    case Kind::Html:
        return tail(file, htmlMark.size()) == htmlMark;
    case Kind::Csv:
        return looksLikeOwnCsv(head(file));
    case Kind::Xlsx:
        return file.read(4) == "PK\x03\x04" && isOwnWorkbook(path);
    case Kind::Copy:
        break;
    }
    return false;
}

QString clash(const QString& path, const QString& dataFile, Kind kind, const QStringList& taken)
{
    const QString target = resolvedPath(path);
    if (!dataFile.isEmpty()) {
        const QString data = resolvedPath(dataFile);
        if (target == data)
            return QStringLiteral("c'est le fichier du registre lui-même");
        for (const char* suffix : journalSuffixes) {
            if (target == data + QLatin1String(suffix))
                return QStringLiteral("c'est le journal du fichier du registre");
        }
        if (isBackupOf(target, data))
            return QStringLiteral("c'est une sauvegarde du registre");
    }
    for (const QString& other : taken) {
        if (!other.isEmpty() && resolvedPath(other) == target)
            return QStringLiteral("une autre sortie de la même commande va déjà dans ce fichier");
    }
    // Written through, a link would replace whatever file it points to.
    if (QFileInfo(QDir::current().absoluteFilePath(path)).isSymLink())
        return QStringLiteral("c'est un lien symbolique : choisissez un fichier ordinaire");
    if (isInstallationPath(target))
        return QStringLiteral("c'est le fichier d'installation (ledgora.ini, la clé des registres)");
    if (const QString what = ownFolderHolding(target); !what.isEmpty())
        return QStringLiteral("c'est un dossier du programme (%1)").arg(what);
    return existingFileClash(target, kind);
}

QString problem(const QString& path, const QString& dataFile, Kind kind, const QStringList& taken)
{
    if (path.isEmpty())
        return QStringLiteral("aucun fichier indiqué");
    if (const QString refused = clash(path, dataFile, kind, taken); !refused.isEmpty())
        return refused;
    const QFileInfo info(resolvedPath(path));
    if (!QFileInfo(info.absolutePath()).isDir())
        return QStringLiteral("dossier introuvable");
    return QString();
}

bool writeWhole(const QString& path, const QByteArray& bytes, Kind kind, QString* error)
{
    QByteArray marked = bytes;
    if (kind == Kind::Pdf)
        marked += pdfMark;
    else if (kind == Kind::Html)
        marked += htmlMark;
    return writeWholeFile(resolvedPath(path), marked, error);
}

} // namespace OutputFile
