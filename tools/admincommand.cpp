#include "admincommand.h"

#include "mydatabase.h"
#include "settings.h"

#include <QFileInfo>
#include <QTextStream>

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

int openRegister(const QString& path)
{
    if (!myDatabase::isRegisterLocation(path))
        return fail(Missing, u8("fichier introuvable : ") + path);
    myDatabase* db = myDatabase::getInstance();
    myDatabase::setSecondBackupFolder(Settings::value(Settings::secondBackupDirPath).toString());
    // The store's reason: wrong key, not a register, read-only, locked...
    if (!db->openDataFile(path))
        return fail(Unreadable, u8("impossible d'ouvrir ") + path + u8(" : ") + db->lastError());
    if (!myDatabase::secondBackupProblem().isEmpty())
        err() << u8("Avertissement : ") << myDatabase::secondBackupProblem() << u8("\n");
    return Ok;
}

int refuseOnServer(const QString& path, const QString& what)
{
    if (!myDatabase::isServerLocation(path))
        return Ok;
    return fail(Refused,
                what + u8(" : le registre ") + path
                    + u8(" est sur un serveur PostgreSQL, dont les sauvegardes sont celles du serveur (pg_dump),"
                         " faites par son administrateur."));
}

} // namespace Admin
