// ledgora-admin: creates a register or reports on one, for administrators
// and scripts. Passwords are read from standard input, never from the
// command line, and never printed.

#include "admincommand.h"
#include "attachmentscommand.h"
#include "auditcommands.h"
#include "auditregister.h"
#include "checkcommand.h"
#include "demoregister.h"
#include "exportcommand.h"
#include "importcommand.h"
#include "installation.h"
#include "keepingcommands.h"
#include "ledgoraversion.h"
#include "password.h"
#include "printsetup.h"
#include "recovercommand.h"
#include "registerinventory.h"
#include "registerstore.h"
#include "serverroles.h"
#include "sqldialect.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>

#include <memory>

using namespace Admin;

namespace {

int create(const QStringList& args)
{
    if (args.size() != 1)
        return fail(Usage, u8("create attend un seul fichier"));
    const QString path = args.first();
    if (!RegisterStore::isServerLocation(path) && QFileInfo::exists(path))
        return fail(Refused, u8("un fichier existe déjà à cet emplacement : ") + path);
    QTextStream in(stdin);
    const QString password = in.readLine();
    if (password.isEmpty())
        return fail(Refused, u8("aucun mot de passe administrateur lu sur l'entrée standard."));
    if (const QString refusal = Password::administratorRefusal(password); !refusal.isEmpty())
        return fail(Refused, refusal);
    if (!RegisterStore::getInstance()->createDataFile(path, password, accountName()))
        return fail(Unreadable,
                    u8("impossible de créer le registre ") + path + u8(" : ")
                        + RegisterStore::getInstance()->lastError());
    out() << u8("Registre créé : ") << path << u8(" (compte administrateur \"") << accountName() << u8("\")\n");
    return Ok;
}

int info(const QStringList& args)
{
    if (args.size() != 1)
        return fail(Usage, u8("info attend un seul fichier"));
    const QString path = args.first();
    if (const int opened = openRegister(path); opened != Ok)
        return opened;
    RegisterStore* db = RegisterStore::getInstance();
    out() << (SqlDialect::onServer() ? u8("Serveur : ") : u8("Fichier : ")) << db->registerLocation() << u8("\n");
    out() << u8("Version du schéma : ") << db->schemaVersion() << u8("\n");
    for (const auto& [table, rows] : RegisterInventory::tableRowCounts())
        out() << table << u8(" : ") << (rows >= 0 ? QString::number(rows) : QStringLiteral("?")) << u8("\n");
    return Ok;
}

// A register file copied whole into an empty database of a server.
int migrate(const QStringList& args)
{
    if (args.size() != 2 || !RegisterStore::isServerLocation(args.at(1)))
        return fail(Usage, u8("migrate attend FICHIER.ldg postgresql://compte@serveur:port/base?sslmode=..."));
    if (RegisterStore::isServerLocation(args.at(0)))
        return fail(Usage, u8("migrate copie un fichier de registre, pas un registre déjà sur un serveur"));
    if (const int opened = openRegister(args.at(0)); opened != Ok)
        return opened;
    RegisterStore* db = RegisterStore::getInstance();
    QStringList copied;
    if (!db->copyToServer(args.at(1), &copied))
        return fail(Refused,
                    u8("copie vers ") + args.at(1) + u8(" impossible, rien n'a été écrit : ") + db->lastError());
    out() << u8("Registre copié de ") << args.at(0) << u8(" vers ") << args.at(1) << u8("\n");
    for (const QString& line : qAsConst(copied))
        out() << u8("  ") << line << u8("\n");
    return Ok;
}

// The workstation role of a register on a server, with least privilege.
int serverSetup(const QStringList& args)
{
    if (args.size() != 2 || !RegisterStore::isServerLocation(args.at(0)))
        return fail(Usage, u8("server-setup attend postgresql://proprietaire@serveur:port/base?sslmode=... ROLE"));
    // The new role's password, when it is to be created; an empty line for none.
    QTextStream in(stdin);
    const QString password = in.readLine();
    QString reason;
    if (!ServerRoles::setUp(args.at(0), args.at(1), password, &reason))
        return fail(Refused, u8("droits du rôle des postes non donnés, rien n'a été changé : ") + reason);
    out() << u8("Rôle des postes ") << args.at(1) << u8(" prêt sur ") << args.at(0)
          << u8(" : il ajoute au journal et au sceau sans pouvoir les changer, et ne touche pas aux comptes.\n");
    return Ok;
}

int demo(const QStringList& args)
{
    if (args.size() != 3 || args.at(1) != QLatin1String("--entries"))
        return fail(Usage, u8("demo attend FICHIER --entries N"));
    return DemoRegister::command(args.at(0), args.at(2), out(), err());
}

const Command commands[] = {
    {"create",
     "create FICHIER --account NOM\n"
     "    crée un registre vide dont NOM est le premier administrateur ; son mot de passe est lu sur\n"
     "    l'entrée standard.",
     false, create, "", nullptr},
    {"info",
     "info FICHIER\n"
     "    affiche la version du registre et le nombre de lignes de ses tables, sans rien y écrire.",
     false, info, "", ""},
    {"migrate",
     "migrate FICHIER.ldg postgresql://compte@serveur:5432/base?sslmode=verify-full --account NOM\n"
     "    copie exactement le registre du fichier (fiches, numéros, historique, comptes, journal et\n"
     "    sceau) dans une base vide du serveur, en une seule transaction ; refuse une base qui n'est\n"
     "    pas vide. Le mot de passe du compte est lu dans ~/.pgpass ou PGPASSWORD.",
     false, migrate, "", nullptr},
    {"server-setup",
     "server-setup postgresql://proprietaire@serveur:5432/base?sslmode=verify-full ROLE\n"
     "    connecté en propriétaire du registre (celui qui l'a créé ou copié), crée le rôle des postes\n"
     "    ROLE s'il manque (son mot de passe est lu sur l'entrée standard, ligne vide : aucun) et lui\n"
     "    donne juste ses droits : lire le registre, écrire les fiches, ajouter au journal et au\n"
     "    sceau sans pouvoir les modifier ni les effacer, ne pas toucher aux comptes ni aux rôles.",
     false, serverSetup, "", nullptr},
    {"demo",
     "demo FICHIER --entries N --account NOM\n"
     "    crée un registre rempli de N personnes fictives, pour essayer le programme, dont NOM est\n"
     "    le premier administrateur ; son mot de passe est lu sur l'entrée standard.",
     false, demo, "--entries=", nullptr},
    {"journal",
     "journal FICHIER [--since AAAA-MM-JJ]\n"
     "    affiche le journal du registre (qui a fait quoi, quand, depuis quel poste), depuis une\n"
     "    date locale si elle est donnée.",
     false, AuditCommands::journal, "--since=", ""},
    {"verify",
     "verify FICHIER [--fingerprint EMPREINTE]\n"
     "    vérifie le sceau du registre et nomme la première fiche, ligne d'historique ou ligne du\n"
     "    journal modifiée, supprimée ou ajoutée hors du programme (code 8) ; avec une empreinte\n"
     "    imprimée en pied de page, dit si elle est celle d'un état de ce registre. Le registre doit\n"
     "    porter la clé et les têtes signées que ce poste lui a vues, ou une restauration signée qui\n"
     "    les remplace (sinon code 8) ; des maillons sans signature après le dernier acte signé\n"
     "    donnent le code 9, listés.",
     false, AuditCommands::verify, "--fingerprint=", ""},
    {"seal",
     "seal FICHIER --account NOM\n"
     "    scelle, au nom d'un compte administrateur (mot de passe lu sur l'entrée standard), ce que\n"
     "    verify signale comme non scellé (code 9), ou un registre d'une version antérieure en entier ;\n"
     "    refusé (code 8) pour un registre modifié hors du programme. L'acte est inscrit au journal.",
     false, AuditCommands::seal, "", nullptr},
    {"export",
     "export FICHIER --company ID --register employees|interns [--month AAAA-MM | --year AAAA]\n"
     "       (--pdf SORTIE.pdf | --html SORTIE.html | --csv SORTIE.csv | --xlsx SORTIE.xlsx,\n"
     "        un ou plusieurs)\n"
     "    écrit le registre d'une société comme le programme l'imprime, ou en tableau CSV ou\n"
     "    classeur .xlsx (une ligne par fiche et par jour de modifications).",
     true, ExportCommand::run, "--company= --register= --month= --year= --pdf= --html= --csv= --xlsx=", ""},
    {"attachments",
     "attachments FICHIER [--folder DOSSIER] [--encrypt --account NOM]\n"
     "    liste les pièces jointes du registre (chiffrée, en clair, introuvable ou refusée) dans le\n"
     "    dossier des pièces jointes (celui de la configuration par défaut) ; avec --encrypt,\n"
     "    chiffre en place celles qu'une version antérieure a laissées en clair.",
     false, AttachmentsCommand::run, "--folder= --encrypt", "--encrypt"},
    {"backups",
     "backups FICHIER\n"
     "    liste les sauvegardes du registre (sur ce poste et dans le second dossier de sauvegarde) :\n"
     "    date, taille, nombre de fiches.",
     false, KeepingCommands::backups, "", ""},
    {"restore",
     "restore FICHIER SAUVEGARDE --account NOM [--force --reason \"RAISON\"]\n"
     "    vérifie la sauvegarde (clé, contrôle d'intégrité, copie de ce registre, sceau intact, actes\n"
     "    signés), garde une copie du registre actuel, puis écrit la sauvegarde dans le registre, même\n"
     "    ouvert par d'autres postes ; code 3 pour une sauvegarde illisible, endommagée, d'un autre\n"
     "    registre, modifiée ou non signée (rien n'est changé). Un administrateur la restaure quand\n"
     "    même avec --force et la raison, que le journal garde. L'acte de restauration est signé.",
     false, KeepingCommands::restore, "--force --reason=", nullptr},
    {"recovery-sheet",
     "recovery-sheet [FICHIER] --account NOM --pdf SORTIE.pdf\n"
     "    écrit la fiche de secours (clé de l'installation, comment refaire ledgora.ini, et un nouveau\n"
     "    code de secours des administrateurs, inscrit au journal) à imprimer et ranger sous clé ;\n"
     "    pour un compte administrateur du registre, dont le mot de passe est lu sur l'entrée standard.",
     true, KeepingCommands::recoverySheet, "--pdf=", nullptr},
    {"recover",
     "recover FICHIER --account NOM\n"
     "    donne un nouveau mot de passe au compte administrateur NOM qui a perdu le sien : lit le code\n"
     "    de secours de la fiche de secours, puis le nouveau mot de passe, une ligne chacun sur\n"
     "    l'entrée standard. Code 4 pour un code refusé (rien n'est changé).",
     false, RecoverCommand::run, "", nullptr},
    {"retention",
     "retention FICHIER [--company ID] [--anonymise [--remove-older-backups] --account NOM]\n"
     "    liste les fiches sorties depuis plus de cinq ans ; avec --anonymise, efface leurs données\n"
     "    personnelles et pièces jointes après avoir lu « oui » sur l'entrée standard (sur la ligne\n"
     "    qui suit le mot de passe du compte). Les sauvegardes faites avant gardent ces données :\n"
     "    --remove-older-backups les remplace par une copie du registre anonymisé (sans lui, code 4\n"
     "    et rien n'est changé quand il y en a).",
     false, KeepingCommands::retention, "--company= --anonymise --remove-older-backups", "--anonymise"},
    {"import-dsn",
     "import-dsn FICHIER --company ID [--apply --account NOM] DSN...\n"
     "    lit des DSN (mensuelles ou signalements de fin de contrat) et affiche ce qu'elles\n"
     "    ajouteraient ou changeraient dans le registre de la société ; --apply l'enregistre\n"
     "    (nouvelles fiches en brouillon). Code 7 : fichier mal formé, rien n'est écrit.",
     false, ImportCommand::runDsn, "--company= --apply", "--apply"},
    {"import-csv",
     "import-csv FICHIER --company ID [--apply --account NOM] CSV|XLSX\n"
     "    lit un tableau du personnel (CSV ou classeur .xlsx d'Excel ou de LibreOffice) et\n"
     "    affiche ce qu'il ajouterait ou changerait ; --apply l'enregistre.",
     false, ImportCommand::runCsv, "--company= --apply", "--apply"},
    {"check",
     "check FICHIER [--company ID]\n"
     "    liste les fiches auxquelles il manque une mention obligatoire du registre, une ligne\n"
     "    par fiche (\"N° 12 NOM prénom : mentions\" ou \"Brouillon ID ...\") ; code 6 s'il en manque.",
     false, CheckCommand::run, "--company=", ""},
};

const Command* findCommand(const char* name)
{
    for (const Command& command : commands)
        if (qstrcmp(command.name, name) == 0)
            return &command;
    return nullptr;
}

const char* const header = "Usage : ledgora-admin [--installation FICHIER.ini] COMMANDE ...\n"
                           "        ledgora-admin [COMMANDE] --help\n"
                           "        ledgora-admin --version\n"
                           "FICHIER est un fichier de registre (.ldg) ou l'adresse d'un registre sur un serveur\n"
                           "PostgreSQL : postgresql://compte@serveur:5432/base?sslmode=verify-full (mot de passe lu\n"
                           "dans ~/.pgpass ou PGPASSWORD, jamais sur la ligne de commande).\n"
                           "Une commande qui écrit dans le registre agit sous un compte du registre, nommé par\n"
                           "--account NOM, dont le rôle doit le permettre ; le mot de passe de ce compte est lu sur\n"
                           "la première ligne de l'entrée standard, et le journal nomme ce compte. Sans compte, ou\n"
                           "avec un mot de passe refusé, la commande ne change rien (code 4).\n";

const char* const exitCodes
    = "Codes de sortie : 0 fait ; 1 commande mal écrite ou sortie refusée ; 2 fichier introuvable ;\n"
      "  3 registre ou fichier illisible ; 4 refusé (compte absent ou refusé, mot de passe trop court,\n"
      "  fichier existant, société inconnue...) ; 5 sortie non écrite (disque plein...) ;\n"
      "  6 registre incomplet (check) ; 7 fichier à importer mal formé ; 8 registre modifié hors du\n"
      "  programme, ou autre que ce que ce poste en a vu (verify) ; 9 écritures non scellées ou non\n"
      "  signées, ou registre jamais scellé (verify).\n"
      "Le mot de passe du premier administrateur (create, demo) compte au moins 12 caractères.\n";

QString indented(const char* usage)
{
    return u8("  ") + u8(usage).replace(QLatin1Char('\n'), QStringLiteral("\n  ")) + u8("\n");
}

void writeUsage(QTextStream& stream)
{
    stream << u8(header);
    for (const Command& command : commands)
        stream << indented(command.usage);
    stream << u8(exitCodes);
    stream.flush();
}

// Asked for: on standard output, and nothing is opened or created.
int help(const Command* command)
{
    if (command)
        out() << u8("Usage : ledgora-admin [--installation FICHIER.ini] ") << u8(command->usage) << u8("\n")
              << u8(exitCodes);
    else
        writeUsage(out());
    out().flush();
    return Ok;
}

// A command line that names no command it knows.
int usage()
{
    writeUsage(err());
    return Usage;
}

// Commands that read the register and record no act.
bool onlyReads(const Command& command)
{
    for (const char* name : {"info", "journal", "verify", "check"}) {
        if (qstrcmp(command.name, name) == 0)
            return true;
    }
    return false;
}

bool isHelp(const char* arg)
{
    return qstrcmp(arg, "--help") == 0 || qstrcmp(arg, "-h") == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    const bool withInstallation = argc > 2 && qstrcmp(argv[1], "--installation") == 0;
    const int commandIndex = withInstallation ? 3 : 1;
    if (argc == commandIndex + 1 && qstrcmp(argv[commandIndex], "--version") == 0) {
        out() << "ledgora-admin " LEDGORA_VERSION "\n";
        return Ok;
    }
    if (argc == commandIndex + 1 && isHelp(argv[commandIndex]))
        return help(nullptr);
    const Command* command = argc > commandIndex ? findCommand(argv[commandIndex]) : nullptr;
    // Help is answered before anything is read, opened or created.
    for (int i = commandIndex + 1; command && i < argc; ++i) {
        if (isHelp(argv[i]))
            return help(command);
    }
    std::unique_ptr<QCoreApplication> app;
    if (command && command->rendersPages) {
        // Rendered without a display, whatever the session offers.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    if (!command)
        return usage();
    const QStringList args = QCoreApplication::arguments();
    if (withInstallation && args.at(2).startsWith(QLatin1Char('-')))
        return fail(Usage, u8("fichier d'installation attendu après --installation, pas une option : ") + args.at(2));
    QStringList commandArgs = args.mid(commandIndex + 1);
    QString account;
    if (QString problem; !takeAccount(&commandArgs, &account, &problem))
        return fail(Usage, problem);
    if (const QString misplaced = misplacedOption(*command, commandArgs); !misplaced.isEmpty()) {
        fail(Usage, misplaced);
        err() << u8("Usage : ledgora-admin ") << u8(command->usage) << u8("\n");
        err().flush();
        return Usage;
    }
    if (withInstallation)
        Installation::setFilePath(args.at(2));
    // Print files of an earlier run that was killed hold personal data.
    removeLeftoverPrintFiles();
    if (const QString problem = Installation::problem(); !problem.isEmpty())
        return fail(Unreadable, problem);
    // A command that only reads the register adds no backup of it.
    const bool writes = writesRegister(*command, commandArgs);
    if (writes && account.isEmpty() && createsRegister(*command))
        return fail(Refused,
                    u8("cette commande crée un registre : nommez son premier administrateur avec --account NOM"
                       " (son mot de passe est lu sur l'entrée standard). Rien n'a été écrit."));
    // recover reads the recovery code where a password would be.
    if (!account.isEmpty() && !createsRegister(*command) && qstrcmp(command->name, "recover") != 0) {
        const QString password = readStdinLine();
        if (password.isEmpty())
            return fail(Refused,
                        u8("aucun mot de passe du compte « ") + account
                            + u8(" » lu sur l'entrée standard. Rien n'a été écrit."));
        setAccount(account, password, writes);
    } else {
        setAccount(account, QString(), writes);
    }
    RegisterStore::setBackupAtOpening(writes);
    // Reports and verifications leave the register byte for byte as it was.
    RegisterStore::setReadOnlyOpening(onlyReads(*command));
    // A register never sealed is sealed by an administrator's explicit act
    // (seal), never as a side effect of another command.
    AuditRegister::setSealingOlderFileAtOpening(false);
    // The account logged in by openRegister(); the store writes nothing without one.
    Session session;
    RegisterStore::getInstance()->useSession(&session);
    const int code = command->run(commandArgs);
    RegisterStore::getInstance()->useSession(nullptr);
    out().flush();
    err().flush();
    return code;
}
