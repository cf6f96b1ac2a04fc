#include "admincommand.h"

#include "registerstore.h"
#include "settings.h"

#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace Admin {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

int fail(int code, const QString& message)
{
    err() << u8("Erreur : ") << message << u8("\n");
    err().flush();
    return code;
}

namespace {

struct Account
{
    QString name;
    QString password;
    bool needed = false; // the command writes
};

Account& account()
{
    static Account given;
    return given;
}

QStringList words(const char* list)
{
    return QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

QString misplacedOption(const Command& command, const QStringList& args)
{
    const QStringList known = words(command.options);
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (!arg.startsWith(QLatin1Char('-')))
            continue;
        if (known.contains(arg))
            continue;
        if (!known.contains(arg + QLatin1Char('=')))
            return u8("option inconnue ou mal placée : ") + arg
                + u8(" (un fichier ou une valeur est attendu ici ; un fichier dont le nom commence par « - »"
                     " s'écrit ./")
                + arg + u8(")");
        // A valued option's value may not be another option.
        if (i + 1 >= args.size() || args.at(i + 1).startsWith(QLatin1Char('-')))
            return u8("valeur attendue après ") + arg;
        ++i;
    }
    return {};
}

bool writesRegister(const Command& command, const QStringList& args)
{
    if (!command.writingOptions)
        return true;
    const QStringList writing = words(command.writingOptions);
    for (const QString& arg : args) {
        if (writing.contains(arg))
            return true;
    }
    return false;
}

bool takeAccount(QStringList* args, QString* name, QString* problem)
{
    const int at = args->indexOf(QStringLiteral("--account"));
    if (at < 0)
        return true;
    if (at + 1 >= args->size() || args->at(at + 1).isEmpty() || args->at(at + 1).startsWith(QLatin1Char('-'))) {
        *problem = u8("nom de compte attendu après --account");
        return false;
    }
    *name = args->at(at + 1);
    args->removeAt(at);
    args->removeAt(at);
    if (args->contains(QStringLiteral("--account"))) {
        *problem = u8("un seul compte peut être nommé avec --account");
        return false;
    }
    return true;
}

bool createsRegister(const Command& command)
{
    return qstrcmp(command.name, "create") == 0 || qstrcmp(command.name, "demo") == 0;
}

void setAccount(const QString& name, const QString& password, bool needed)
{
    account() = {name, password, needed};
}

QString accountName()
{
    return account().name;
}

QString readStdinLine()
{
    // Through stdio, whose buffer a QTextStream on stdin opened later reads on from.
    QByteArray line;
    char chunk[1024];
    while (std::fgets(chunk, sizeof chunk, stdin)) {
        line += chunk;
        if (line.endsWith('\n'))
            break;
    }
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

int openRegister(const QString& path)
{
    if (!RegisterStore::isRegisterLocation(path))
        return fail(Missing, u8("fichier introuvable : ") + path);
    RegisterStore* db = RegisterStore::getInstance();
    RegisterStore::setSecondBackupFolder(Settings::value(Settings::secondBackupDirPath).toString());
    // The store's reason: wrong key, not a register, read-only, locked...
    if (account().needed && account().name.isEmpty())
        return fail(Refused,
                    u8("cette commande écrit dans le registre : nommez le compte qui en répond avec --account"
                       " NOM (son mot de passe est lu sur la première ligne de l'entrée standard). Rien"
                       " n'a été écrit."));
    if (!db->openDataFile(path))
        return fail(Unreadable, u8("impossible d'ouvrir ") + path + u8(" : ") + db->lastError());
    if (!RegisterStore::secondBackupProblem().isEmpty())
        err() << u8("Avertissement : ") << RegisterStore::secondBackupProblem() << u8("\n");
    if (!account().name.isEmpty() && db->accounts().login(account().name, account().password).isEmpty())
        return fail(Refused,
                    u8("compte « ") + account().name
                        + u8(" » inconnu, inactif ou mot de passe refusé : rien n'a été écrit."));
    return Ok;
}

int refuseOnServer(const QString& path, const QString& what)
{
    if (!RegisterStore::isServerLocation(path))
        return Ok;
    return fail(Refused,
                what + u8(" : le registre ") + path
                    + u8(" est sur un serveur PostgreSQL, dont les sauvegardes sont celles du serveur (pg_dump),"
                         " faites par son administrateur."));
}

} // namespace Admin
