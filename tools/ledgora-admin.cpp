// ledgora-admin: creates a register or reports on one, for administrators
// and scripts. Passwords are read from standard input, never from the
// command line, and never printed.

#include "demoregister.h"
#include "installation.h"
#include "mydatabase.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>

namespace {

enum Exit { Ok = 0, Usage = 1, Missing = 2, Unreadable = 3, Refused = 4 };

// Literals of this file are UTF-8; QTextStream would read them as Latin-1.
QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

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

int usage()
{
    err() << u8("Usage : ledgora-admin [--installation FICHIER.ini] create FICHIER\n"
                "        ledgora-admin [--installation FICHIER.ini] info FICHIER\n"
                "        ledgora-admin [--installation FICHIER.ini] demo FICHIER --entries N\n"
                "create : crée un registre vide ; le mot de passe du compte \"admin\" est lu sur l'entrée standard.\n"
                "info   : ouvre le registre comme le programme (sauvegarde, mise à jour du schéma) et affiche\n"
                "         sa version et le nombre de lignes de ses tables.\n"
                "demo   : crée un registre rempli de N personnes fictives, pour essayer le programme ; le mot de\n"
                "         passe du compte \"admin\" est lu sur l'entrée standard.\n");
    err().flush();
    return Usage;
}

int create(const QString& path)
{
    if (QFileInfo::exists(path)) {
        err() << u8("Erreur : un fichier existe déjà à cet emplacement : ") << path << u8("\n");
        return Refused;
    }
    QTextStream in(stdin);
    const QString password = in.readLine();
    if (password.isEmpty()) {
        err() << u8("Erreur : aucun mot de passe administrateur lu sur l'entrée standard.\n");
        return Refused;
    }
    if (!myDatabase::getInstance()->createDataFile(path, password)) {
        err() << u8("Erreur : impossible de créer le registre ") << path << u8(" : ")
              << myDatabase::getInstance()->lastError() << u8("\n");
        return Unreadable;
    }
    out() << u8("Registre créé : ") << path << u8(" (compte \"admin\")\n");
    return Ok;
}

int info(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        err() << u8("Erreur : fichier introuvable : ") << path << u8("\n");
        return Missing;
    }
    myDatabase* db = myDatabase::getInstance();
    if (!db->openDataFile(path)) {
        err() << u8("Erreur : impossible d'ouvrir ") << path
              << u8(" : clé d'installation incorrecte ou fichier qui n'est pas un registre Ledgora (")
              << db->lastError() << u8(")\n");
        return Unreadable;
    }
    out() << u8("Fichier : ") << path << u8("\n");
    out() << u8("Version du schéma : ") << db->schemaVersion() << u8("\n");
    for (const char* table : {"societe", "personnes", "personnes_updates", "acces", "sessions", "attachement",
                              "interim", "group_employeur", "ecoles"}) {
        QSqlQuery count;
        // Table names are the constants above.
        const bool ok = count.exec(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))) && count.next();
        out() << table << u8(" : ") << (ok ? count.value(0).toString() : QStringLiteral("?")) << u8("\n");
    }
    return Ok;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args.first() == QLatin1String("--installation")) {
        Installation::setFilePath(args.at(1));
        args = args.mid(2);
    }
    const bool demo
        = args.size() == 4 && args.at(0) == QLatin1String("demo") && args.at(2) == QLatin1String("--entries");
    if (args.size() != 2 && !demo)
        return usage();
    if (Installation::dataFileKey().isEmpty()) {
        err() << u8("Erreur : clé du fichier de données introuvable dans ") << Installation::filePath() << u8("\n");
        return Unreadable;
    }
    const QString command = args.at(0);
    const QString path = args.at(1);
    int code = Usage;
    if (command == QLatin1String("create"))
        code = create(path);
    else if (command == QLatin1String("info"))
        code = info(path);
    else if (demo)
        code = DemoRegister::command(path, args.at(3), out(), err());
    else
        code = usage();
    out().flush();
    err().flush();
    return code;
}
