#include "keepingcommands.h"

#include "admincommand.h"
#include "attachmentfolder.h"
#include "backupcatalog.h"
#include "olderbackups.h"
#include "outputfile.h"
#include "recoverysheetpdf.h"
#include "registerstore.h"
#include "restore.h"
#include "retention.h"
#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace KeepingCommands {

using namespace Admin;

int backups(const QStringList& args)
{
    if (args.size() != 1)
        return fail(Usage, u8("backups attend un seul fichier"));
    // Listing opens only the copies: the register itself is left as it is.
    const QString file = args.first();
    if (const int refused = refuseOnServer(file, u8("pas de sauvegardes sur ce poste")); refused != Ok)
        return refused;
    const QList<BackupCatalog::Copy> copies = BackupCatalog::copiesOf(file);
    for (const BackupCatalog::Copy& copy : copies) {
        const BackupCatalog::Check check = BackupCatalog::inspect(copy.path, false);
        out() << copy.made.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) << u8("  ")
              << BackupCatalog::sizeText(copy.size) << u8("  ")
              << (check.usable ? QString::number(check.entries) + u8(" fiches") : u8("illisible")) << u8("  ")
              << (copy.secondPlace ? u8("second dossier") : u8("ce poste")) << u8("  ")
              << QDir::toNativeSeparators(copy.path) << u8("\n");
    }
    out() << copies.size() << u8(" sauvegarde(s) de ") << file << u8("\n");
    out().flush();
    // The copies of a register that is gone are listed (one may replace
    // it), but a script learns that the register is not there.
    if (!QFileInfo(file).isFile())
        return fail(Missing, u8("fichier introuvable : ") + file);
    return Ok;
}

namespace {

int restoreCopy(const QStringList& args, const Restore::Options& options)
{
    if (const int refused = refuseOnServer(args.at(0), u8("restauration impossible")); refused != Ok)
        return refused;
    if (!QFileInfo(args.at(1)).isFile())
        return fail(Missing, u8("sauvegarde introuvable : ") + args.at(1));
    if (const int opened = openRegister(args.at(0)); opened != Ok)
        return opened;
    const Restore::Outcome outcome = Restore::fromCopy(args.at(1), options);
    if (!outcome.restored)
        return fail(outcome.badCopy ? Unreadable : OutputFailed, outcome.reason);
    out() << u8("Registre restauré depuis ") << args.at(1) << u8("\n")
          << u8("Registre d'avant la restauration gardé dans ") << outcome.safetyCopy << u8("\n");
    out().flush();
    // Restored, but not as a whole act: said, and not reported as success.
    if (!outcome.warning.isEmpty())
        return fail(OutputFailed, outcome.warning);
    return Ok;
}

} // namespace

int restore(const QStringList& args)
{
    Restore::Options options;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--force"))
            options.force = true;
        else if (args.at(i) == QLatin1String("--reason") && i + 1 < args.size())
            options.reason = args.at(++i);
        else
            files << args.at(i);
    }
    if (files.size() != 2 || (options.force && options.reason.trimmed().isEmpty()))
        return fail(Usage, u8("restore attend FICHIER SAUVEGARDE [--force --reason \"RAISON\"]"));
    return restoreCopy(files, options);
}

int recoverySheet(const QStringList& args)
{
    QString file = Settings::value(Settings::filePath).toString();
    QString pdf;
    const QString account = accountName();
    const QString usage = u8("recovery-sheet attend [FICHIER] --account NOM --pdf SORTIE.pdf");
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--pdf") && i + 1 < args.size())
            pdf = args.at(++i);
        else if (!args.at(i).startsWith(QLatin1String("--")) && i == 0)
            file = args.at(i);
        else
            return fail(Usage, usage);
    }
    if (pdf.isEmpty() || account.isEmpty())
        return fail(Usage, usage);
    // Never over the register's own files: refused as such. Then a place
    // that cannot take the sheet.
    if (const QString clash = OutputFile::clash(pdf, file, OutputFile::Kind::Pdf); !clash.isEmpty())
        return fail(Refused, u8("sortie refusée : ") + pdf + u8(" : ") + clash);
    // The sheet carries the installation key: an administrator of the
    // register asks for it, logged in by openRegister() with the password
    // read from standard input.
    if (const int opened = openRegister(file); opened != Ok)
        return opened;
    RegisterStore* db = RegisterStore::getInstance();
    if (db->accounts().currentRole() != Roles::Role::Administrateur)
        return fail(Refused,
                    u8("la fiche de secours porte la clé de l'installation : seul un compte administrateur"
                       " l'écrit ; ")
                        + account + u8(" ne l'est pas"));
    QString error;
    if (!RecoverySheet::writePdf(pdf, file, &error))
        return fail(OutputFailed, error);
    out() << u8("Fiche de secours écrite : ") << pdf << u8("\n");
    return Ok;
}

int retention(const QStringList& args)
{
    QString file;
    int societeId = 0;
    bool anonymise = false;
    bool removeOlderBackups = false;
    const QString usage = u8("retention attend FICHIER [--company ID] [--anonymise [--remove-older-backups]]");
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--anonymise")) {
            anonymise = true;
        } else if (args.at(i) == QLatin1String("--remove-older-backups")) {
            removeOlderBackups = true;
        } else if (args.at(i) == QLatin1String("--company") && i + 1 < args.size()) {
            bool ok = false;
            societeId = args.at(++i).toInt(&ok);
            if (!ok || societeId <= 0)
                return fail(Usage, u8("identifiant de société invalide : ") + args.at(i));
        } else if (file.isEmpty() && !args.at(i).startsWith(QLatin1String("--"))) {
            file = args.at(i);
        } else {
            return fail(Usage, usage);
        }
    }
    if (file.isEmpty())
        return fail(Usage, usage);
    if (const int opened = openRegister(file); opened != Ok)
        return opened;
    RegisterStore* db = RegisterStore::getInstance();
    if (societeId > 0 && db->references().getSociete(societeId).isEmpty())
        return fail(UnknownSociete, u8("société inconnue : ") + QString::number(societeId));

    const QDate today = QDate::currentDate();
    bool read = false;
    const FieldMapList entries = Retention::dueEntries(societeId, today, &read);
    if (!read)
        return fail(Unreadable, u8("lecture des départs impossible : ") + db->lastError());
    for (const FieldMap& entry : entries)
        out() << Retention::describe(entry) << u8(" - ") << entry.value(QStringLiteral("societe")) << u8("\n");
    out() << entries.size() << u8(" fiche(s) sortie(s) avant le ")
          << Retention::limit(today).toString(QStringLiteral("dd/MM/yyyy")) << u8("\n");
    out().flush();
    if (!anonymise || entries.isEmpty())
        return Ok;
    // The copies made before keep what the anonymisation erases: removed
    // only when the administrator says so.
    const int olderBackups = Retention::backupsBefore(file).size();
    if (olderBackups > 0 && !removeOlderBackups)
        return fail(Refused,
                    Retention::olderBackupsNotice(olderBackups)
                        + u8(" Ajoutez --remove-older-backups pour l'accepter ; rien n'a été changé."));

    err() << u8("Anonymiser ces ") << entries.size()
          << u8(" fiche(s) ? Leurs données personnelles et pièces jointes seront effacées. Tapez « oui » pour"
                " confirmer : ");
    err().flush();
    QTextStream in(stdin);
    in.setCodec("UTF-8");
    if (in.readLine().trimmed() != QLatin1String("oui"))
        return fail(Refused, u8("anonymisation annulée, rien n'a été changé."));
    const AttachmentFolder attachments = AttachmentFolder::fromSettings();
    int failures = 0;
    for (const FieldMap& entry : entries) {
        QString reason;
        const bool done = Retention::anonymise(entry.value(QStringLiteral("id")).toInt(), today, attachments, &reason);
        if (done) {
            out() << u8("N° ") << entry.value(QStringLiteral("num_ordre")) << u8(" anonymisée\n");
        } else {
            ++failures;
            err() << u8("Erreur : N° ") << entry.value(QStringLiteral("num_ordre")) << u8(" : ") << reason << u8("\n");
        }
    }
    int removed = 0;
    QString reason;
    if (failures < entries.size() && !Retention::replaceOlderBackups(file, &removed, &reason)) {
        err() << u8("Erreur : ") << reason << u8("\n");
        ++failures;
    }
    if (removed > 0)
        out() << removed << u8(" sauvegarde(s) faite(s) avant l'anonymisation supprimée(s)\n");
    return failures == 0 ? Ok : OutputFailed;
}

} // namespace KeepingCommands
