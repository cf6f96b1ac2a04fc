// A register on a PostgreSQL server: its address, the reasons a server does
// not let the program in, and a data file's register copied to a server.

#include "pgcluster.h"
#include "registerstore.h"
#include "serveraddress.h"
#include "testsupport.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {

FieldMap employee(const QString& nom)
{
    return {{"type_contrat", "C.D.I"},     {"nom", nom},      {"prenom", "Anne"},
            {"date_entree", "2024-03-01"}, {"sexe", "Femme"}, {"cadre", "0"}};
}

// Every row of `table` as text, in id order: what the register holds, read
// the same way whatever the engine.
QStringList rowsOf(const QString& table)
{
    QStringList rows;
    QSqlQuery query;
    if (!query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(table)))
        return {QStringLiteral("erreur : ") + query.lastError().text()};
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i)
            values << query.record().fieldName(i) + QLatin1Char('=') + query.value(i).toString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// info's lines without the first, which names the register's location.
QString countsOf(const QString& info)
{
    return info.section(QLatin1Char('\n'), 1);
}

} // namespace

class TestServer : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters registers;
    RegisterStore* db = RegisterStore::getInstance();
    QString m_adminUrl;
    QString m_workstationUrl;

    QString ini() const { return registers.filePath(QStringLiteral("ledgora.ini")); }

private slots:
    void initTestCase()
    {
        registers.setEngine(TestSupport::serverEngine);
        QVERIFY(registers.cluster());
    }

    void addressParsing_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("sslMode");
        QTest::addColumn<QString>("reason");

        QTest::newRow("distant, vérifié")
            << "postgresql://rh@srv.example.fr:5433/registre?sslmode=verify-full" << true << "verify-full"
            << "";
        QTest::newRow("mode par défaut") << "postgresql://rh@srv.example.fr/registre" << true << "verify-full"
                                         << "";
        QTest::newRow("local sans TLS") << "postgresql://rh@127.0.0.1:5432/registre?sslmode=disable" << true
                                        << "disable"
                                        << "";
        QTest::newRow("distant sans TLS") << "postgresql://rh@srv.example.fr/registre?sslmode=require" << false << ""
                                          << "verify-full";
        QTest::newRow("mot de passe") << "postgresql://rh:secret@srv.example.fr/registre" << false << ""
                                      << "mot de passe";
        QTest::newRow("sans base") << "postgresql://rh@srv.example.fr/" << false << ""
                                   << "la base";
        QTest::newRow("sans compte") << "postgresql://srv.example.fr/registre" << false << ""
                                     << "le compte";
        QTest::newRow("mode inconnu") << "postgresql://rh@localhost/registre?sslmode=peut-etre" << false << ""
                                      << "Mode TLS inconnu";
        QTest::newRow("paramètre inconnu") << "postgresql://rh@localhost/registre?password=x" << false << ""
                                           << "Paramètre inconnu";
        QTest::newRow("fichier") << "/srv/registre.ldg" << false << ""
                                 << "Adresse de serveur invalide";
    }

    void addressParsing()
    {
        QFETCH(QString, url);
        QFETCH(bool, valid);
        QFETCH(QString, sslMode);
        QFETCH(QString, reason);
        ServerAddress address;
        QString why;
        QCOMPARE(ServerAddress::parse(url, &address, &why), valid);
        if (valid) {
            QCOMPARE(address.sslMode, sslMode);
            // The URL written back names the same server, never a password.
            ServerAddress again;
            QVERIFY(ServerAddress::parse(address.url(), &again, &why));
            QCOMPARE(again.url(), address.url());
            QCOMPARE(again.shown(), address.shown());
        } else {
            QVERIFY2(why.contains(reason), qPrintable(why));
        }
    }

    // The store says in French why it could not get in, and whether asking
    // for the password may help.
    void refusedConnectionsGiveTheReason_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("passwordWanted");
        QTest::newRow("serveur muet") << "port"
                                      << "ne répond pas" << false;
        QTest::newRow("mauvais mot de passe") << "password"
                                              << "mot de passe incorrect" << true;
        QTest::newRow("compte inconnu") << "account"
                                        << "a refusé le compte" << true;
        // The password is right (from the password file): the database is
        // what is missing.
        QTest::newRow("base inexistante") << "database"
                                          << "La base « absente » n'existe pas" << false;
        QTest::newRow("base sans registre") << "empty"
                                            << "ne contient pas de registre" << false;
    }

    void refusedConnectionsGiveTheReason()
    {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        QFETCH(bool, passwordWanted);
        PgCluster* server = registers.cluster();
        QVERIFY(server);
        QString url = server->url(server->newDatabase());
        if (what == QLatin1String("port"))
            url = QStringLiteral("postgresql://registre@127.0.0.1:1/registre?sslmode=disable");
        if (what == QLatin1String("account"))
            url = server->url(QStringLiteral("registre_1"), QStringLiteral("inconnu"));
        if (what == QLatin1String("database"))
            url = server->url(QStringLiteral("absente"));
        const QByteArray passFile = qgetenv("PGPASSFILE");
        if (what == QLatin1String("password") || what == QLatin1String("account")) {
            qunsetenv("PGPASSFILE");
            db->setServerPassword(QStringLiteral("pas-le-bon"));
        }
        const bool opened = db->openDataFile(url);
        qputenv("PGPASSFILE", passFile);
        db->setServerPassword(QString());
        QVERIFY(!opened);
        QVERIFY2(db->lastError().contains(reason), qPrintable(db->lastError()));
        QCOMPARE(db->serverPasswordWanted(), passwordWanted);
        QVERIFY(!db->isOpen());
    }

    // ledgora-admin takes the URL wherever it takes a file; what only a
    // data file has (its backups, their restore) is refused with the reason.
    void adminCommandsTakeTheUrl_data()
    {
        QTest::addColumn<QStringList>("args"); // "URL" stands for the register's address
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("said");
        QTest::newRow("info") << QStringList{"info", "URL"} << 0 << "Serveur : ";
        QTest::newRow("journal") << QStringList{"journal", "URL"} << 0 << "Registre créé";
        QTest::newRow("verify") << QStringList{"verify", "URL"} << 0 << "Registre intact.";
        QTest::newRow("retention") << QStringList{"retention", "URL"} << 0 << "";
        QTest::newRow("backups") << QStringList{"backups", "URL"} << 4 << "serveur PostgreSQL";
        QTest::newRow("restore") << QStringList{"restore", "URL", "/tmp/copie.ldg", "--account", "admin"} << 4
                                 << "serveur PostgreSQL";
    }

    void adminCommandsTakeTheUrl()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, said);
        if (m_adminUrl.isEmpty()) {
            m_adminUrl = registers.newLocation();
            QVERIFY(TestSupport::createAndOpenRegister(m_adminUrl));
            db->closeDataFile();
        }
        args.replaceInStrings(QStringLiteral("URL"), m_adminUrl);
        const TestSupport::ProgramResult result = TestSupport::runAdmin(ini(), args, TestSupport::adminAccountInput());
        QVERIFY2(result.code == code, qPrintable(result.err));
        QVERIFY2((code == 0 ? result.out : result.err).contains(said), qPrintable(result.out + result.err));
        QVERIFY(!result.out.contains(registers.cluster()->password()));
    }

    // The workstation role server-setup makes works the register through the
    // program, but its own connection can neither change nor delete a row of
    // the journal or the seal, nor change the accounts or their roles.
    void workstationRoleCannotRewriteHistory_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("journal changé") << "UPDATE journal SET acte = 'rien'";
        QTest::newRow("journal effacé") << "DELETE FROM journal";
        QTest::newRow("sceau changé") << "UPDATE sceau SET evenement = 'rien'";
        QTest::newRow("sceau effacé") << "DELETE FROM sceau";
        QTest::newRow("validations effacées") << "DELETE FROM sceau_validations";
        QTest::newRow("compte changé") << "UPDATE acces SET administrator = 1";
        QTest::newRow("compte effacé") << "DELETE FROM acces";
        QTest::newRow("compte ajouté") << "INSERT INTO acces (pseudo, password, actif, administrator)"
                                          " VALUES ('intrus', 'x', 1, 1)";
        QTest::newRow("rôle donné") << "INSERT INTO roles (acces_id, role) VALUES (1, 'Administrateur')";
        QTest::newRow("rôles effacés") << "DELETE FROM roles";
        QTest::newRow("table supprimée") << "DROP TABLE journal";
    }

    void workstationRoleCannotRewriteHistory()
    {
        QFETCH(QString, sql);
        PgCluster* server = registers.cluster();
        QVERIFY(server);
        if (m_workstationUrl.isEmpty()) {
            // The owner creates the register, then gives the workstations their role.
            const QString database = server->newDatabase();
            QVERIFY(TestSupport::createAndOpenRegister(server->url(database)));
            db->closeDataFile();
            QVERIFY(server->superuser(QStringLiteral("ALTER ROLE registre CREATEROLE")));
            const TestSupport::ProgramResult setUp = TestSupport::runAdmin(
                ini(), {QStringLiteral("server-setup"), server->url(database), QStringLiteral("poste")},
                server->password().toUtf8() + '\n');
            QVERIFY2(setUp.code == 0, qPrintable(setUp.err));
            m_workstationUrl = server->url(database, QStringLiteral("poste"));
        }
        // The program works as the workstation: drafts, validation, change.
        db->setServerPassword(server->password());
        QVERIFY2(db->openDataFile(m_workstationUrl), qPrintable(db->lastError()));
        QVERIFY(!db->accounts().login(QStringLiteral("admin"), TestSupport::testAdminPassword()).isEmpty());
        db->session().setCompanyId(db->references().insertSociete({{"nom", "Poste"}}));
        const int id = db->persons().insertPersonne(employee(QStringLiteral("Martin")));
        QVERIFY2(id > 0, qPrintable(db->lastError()));
        QVERIFY2(db->persons().validatePersonne(id), qPrintable(db->lastError()));
        QVERIFY2(db->persons().updatePersonne(id, employee(QStringLiteral("Martin-Blanc"))),
                 qPrintable(db->lastError()));

        // Its own statements on the journal, the seal and the accounts are refused.
        QSqlQuery query;
        QVERIFY(!query.exec(sql));
        QCOMPARE(query.lastError().nativeErrorCode(), QStringLiteral("42501"));
        db->closeDataFile();
        db->setServerPassword(QString());
    }

    // A register file copied to the server reads the same there: the
    // counts, every entry with its number and its history; ids continue
    // after the highest copied, and a database holding a register is not
    // written over.
    void migrateThenInfoGivesTheSameRegister()
    {
        const QString file = registers.filePath(QStringLiteral("a-copier.ldg"));
        QVERIFY(TestSupport::createAndOpenRegister(file));
        db->session().setCompanyId(db->references().insertSociete({{"nom", "Alpha"}}));
        db->references().insertSociete({{"nom", "Beta"}});
        QList<int> ids;
        for (const char* nom : {"Martin", "Durand", "Petit", "Leroy"})
            ids << db->persons().insertPersonne(employee(QLatin1String(nom)));
        for (int id : ids.mid(0, 3))
            QVERIFY(db->persons().validatePersonne(id));
        QVERIFY(db->persons().updatePersonne(ids.at(0), employee(QStringLiteral("Martin-Blanc"))));
        QVERIFY(db->persons().updatePersonne(ids.at(1), employee(QStringLiteral("Durand-Roux"))));
        const QStringList filePersonnes = rowsOf(QStringLiteral("personnes"));
        const QStringList fileHistory = rowsOf(QStringLiteral("personnes_updates"));
        QCOMPARE(fileHistory.size(), 2);
        db->closeDataFile();

        const TestSupport::ProgramResult fileInfo = TestSupport::runAdmin(ini(), {QStringLiteral("info"), file});
        QCOMPARE(fileInfo.code, 0);

        PgCluster* server = registers.cluster();
        QVERIFY(server);
        const QString url = server->url(server->newDatabase());
        const TestSupport::ProgramResult migrated
            = TestSupport::runAdminAsAdmin(ini(), {QStringLiteral("migrate"), file, url});
        QVERIFY2(migrated.code == 0, qPrintable(migrated.err));
        QVERIFY(migrated.out.contains(QStringLiteral("personnes_updates : 2")));

        const TestSupport::ProgramResult serverInfo = TestSupport::runAdmin(ini(), {QStringLiteral("info"), url});
        QVERIFY2(serverInfo.code == 0, qPrintable(serverInfo.err));
        QVERIFY(serverInfo.out.startsWith(QStringLiteral("Serveur : ")));
        // The file's info was read after the migration opened it too.
        const TestSupport::ProgramResult fileInfoAgain = TestSupport::runAdmin(ini(), {QStringLiteral("info"), file});
        QCOMPARE(countsOf(serverInfo.out), countsOf(fileInfoAgain.out));
        QVERIFY(countsOf(serverInfo.out).contains(QStringLiteral("personnes : 4")));

        QVERIFY2(db->openDataFile(url), qPrintable(db->lastError()));
        QCOMPARE(rowsOf(QStringLiteral("personnes")), filePersonnes);
        QCOMPARE(rowsOf(QStringLiteral("personnes_updates")), fileHistory);
        db->session().setCompanyId(1);
        const int next = db->persons().insertPersonne(employee(QStringLiteral("Nouveau")));
        QVERIFY(next > ids.last());
        QVERIFY2(db->persons().validatePersonne(ids.at(3)), qPrintable(db->lastError()));
        QCOMPARE(db->persons().getPersonne(ids.at(3)).value("num_ordre"), QStringLiteral("4"));
        db->closeDataFile();

        // Into a database that is not empty: refused, nothing written.
        const TestSupport::ProgramResult again
            = TestSupport::runAdminAsAdmin(ini(), {QStringLiteral("migrate"), file, url});
        QVERIFY(again.code != 0);
        QVERIFY2(again.err.contains(QStringLiteral("n'est pas vide")), qPrintable(again.err));
        QCOMPARE(registers.valueIn(url, QStringLiteral("SELECT count(*) FROM personnes")), QStringLiteral("5"));
    }
};

QTEST_MAIN(TestServer)
#include "tst_server.moc"
