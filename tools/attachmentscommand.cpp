#include "attachmentscommand.h"

#include "admincommand.h"
#include "attachmentcipher.h"
#include "attachmentfolder.h"
#include "registerinventory.h"
#include "registerstore.h"
#include "sqlrows.h"

#include <QFileInfo>
#include <QTextStream>

namespace AttachmentsCommand {

using namespace Admin;

int run(const QStringList& args)
{
    QString file;
    QString folderPath;
    bool encrypt = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--encrypt"))
            encrypt = true;
        else if (args.at(i) == QLatin1String("--folder") && i + 1 < args.size())
            folderPath = args.at(++i);
        else if (file.isEmpty() && !args.at(i).startsWith(QLatin1String("--")))
            file = args.at(i);
        else
            return fail(Usage, u8("attachments attend FICHIER [--folder DOSSIER] [--encrypt]"));
    }
    if (file.isEmpty())
        return fail(Usage, u8("attachments attend FICHIER [--folder DOSSIER] [--encrypt]"));
    // The register opens with the installation key: the files are then
    // encrypted under the key of that register's installation.
    if (const int opened = openRegister(file); opened != Ok)
        return opened;
    const AttachmentFolder folder
        = folderPath.isEmpty() ? AttachmentFolder::fromSettings() : AttachmentFolder(folderPath);
    if (!QFileInfo(folder.root()).isDir())
        return fail(Missing, u8("dossier des pièces jointes introuvable : ") + folder.root());

    bool readAll = false;
    const FieldMapList records = RegisterInventory::attachmentFiles(&readAll);
    if (!readAll)
        return fail(Unreadable,
                    u8("lecture des pièces jointes impossible : ") + RegisterStore::failureReason(statementFailure()));
    bool ok = true;
    bool writeFailed = false;
    int encrypted = 0;
    for (const FieldMap& record : records) {
        const int personneId = record.value(QStringLiteral("personne_id")).toInt();
        const QString name = record.value(QStringLiteral("filepath"));
        const QString shown = QString::number(personneId) + QLatin1Char('/') + name;
        QString error;
        const QString path = folder.existingFile(personneId, name, &error);
        QString state;
        if (path.isEmpty()) {
            state = error;
            // A link or a path leading elsewhere is refused; a missing file is only reported.
            const bool refused = !AttachmentFolder::isConfinedFileName(name) || folder.contains(personneId, name);
            if (encrypt && refused)
                ok = false;
        } else if (!encrypt) {
            state = AttachmentCipher::isEncrypted(path) ? u8("chiffré") : u8("en clair");
        } else {
            bool changed = false;
            if (!folder.encryptInPlace(personneId, name, &changed, &error)) {
                // The file was found: what failed is its encrypted copy.
                state = u8("non chiffré, le fichier d'origine est resté tel qu'il était : ") + error;
                ok = false;
                writeFailed = true;
            } else {
                state = changed ? u8("chiffré maintenant") : u8("déjà chiffré");
                encrypted += changed ? 1 : 0;
            }
        }
        out() << shown << u8(" : ") << state << u8("\n");
    }
    if (encrypt)
        out() << encrypted << u8(" fichier(s) chiffré(s) sur ") << records.size() << u8("\n");
    if (writeFailed)
        return fail(OutputFailed,
                    u8("des pièces jointes n'ont pas pu être chiffrées (voir ci-dessus) ; leurs"
                       " fichiers d'origine sont restés tels quels."));
    return ok ? Ok : Refused;
}

} // namespace AttachmentsCommand
