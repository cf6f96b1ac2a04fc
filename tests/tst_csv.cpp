// CSV as French spreadsheets write and read it: formula-safe cells, quoting,
// the detection of separator and encoding on files saved by Excel and
// LibreOffice, the staff spreadsheet's columns and rows, and the register
// written as CSV and read back.

#include "csvformat.h"
#include "csvimport.h"
#include "registercsv.h"

#include <QFile>
#include <QtTest>

namespace {

QString fixture(const QString& name)
{
    return QStringLiteral(LEDGORA_TEST_DATA "/csv/") + name;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

CsvImport::Context context()
{
    CsvImport::Context c;
    c.nationalites
        = QStringList{QStringLiteral("Française"), QStringLiteral("Espagnole"), QStringLiteral("Vietnamienne")};
    c.permitFree = QStringList{QStringLiteral("Française"), QStringLiteral("Espagnole")};
    c.interims = FieldMapList{{{"id", "7"}, {"nom", "Intérim Plus"}, {"adresse", "1 rue Neuve"}, {"telephone", "04"}}};
    return c;
}

} // namespace

class TestCsv : public QObject
{
    Q_OBJECT

private slots:
    void formulaCells_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("written");
        QTest::newRow("formula") << "=1+1"
                                 << "'=1+1";
        QTest::newRow("plus") << "+33 4 78 00 00 00"
                              << "'+33 4 78 00 00 00";
        QTest::newRow("minus") << "-2+3"
                               << "'-2+3";
        QTest::newRow("at") << "@SOMME(A1)"
                            << "'@SOMME(A1)";
        QTest::newRow("tab") << "\t=1"
                             << "'\t=1";
        QTest::newRow("carriage return") << "\r=1"
                                         << "'\r=1";
        QTest::newRow("apostrophe then formula") << "'=1"
                                                 << "''=1";
        QTest::newRow("apostrophe in a name") << "l'Hôtel"
                                              << "l'Hôtel";
        QTest::newRow("leading apostrophe only") << "'s-Hertogenbosch"
                                                 << "'s-Hertogenbosch";
        QTest::newRow("formula sign later") << "Jean-Marie"
                                            << "Jean-Marie";
        QTest::newRow("empty") << ""
                               << "";
    }

    // A spreadsheet never runs a cell as a formula; the program reads back
    // exactly what it wrote.
    void formulaCells()
    {
        QFETCH(QString, cell);
        QFETCH(QString, written);
        QCOMPARE(Csv::protectCell(cell), written);
        QCOMPARE(Csv::unprotectCell(Csv::protectCell(cell)), cell);
    }

    void writesFrenchSpreadsheetCsv()
    {
        const QByteArray bytes = Csv::write(
            {{"Nom", "Emploi"}, {"Dupont \"Jojo\"", "Vendeur; caisse"}, {"Lefèvre", "Ligne 1\nLigne 2"}, {"=1+1", ""}});
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(bytes.mid(3),
                 QStringLiteral("Nom;Emploi\r\n\"Dupont \"\"Jojo\"\"\";\"Vendeur; caisse\"\r\n"
                                "Lefèvre;\"Ligne 1\nLigne 2\"\r\n'=1+1;\r\n")
                     .toUtf8());
        Csv::Table table;
        Csv::Error error;
        QVERIFY(Csv::read(bytes, &table, &error));
        QCOMPARE(table.rows.size(), 4);
        QCOMPARE(table.rows.at(1), QStringList({"Dupont \"Jojo\"", "Vendeur; caisse"}));
        QCOMPARE(table.rows.at(2), QStringList({"Lefèvre", "Ligne 1\nLigne 2"}));
        QCOMPARE(table.lines, QList<int>({1, 2, 3, 5}));
        QCOMPARE(Csv::unprotectCell(table.rows.at(3).first()), QStringLiteral("=1+1"));
    }

    // The same staff table saved in each encoding with each separator.
    void readsEachEncodingAndSeparator_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("separator");
        QTest::newRow("Excel, CSV UTF-8") << "personnel-utf8-bom-pointvirgule.csv"
                                          << "UTF-8"
                                          << ";";
        QTest::newRow("LibreOffice, UTF-8, comma") << "personnel-utf8-virgule.csv"
                                                   << "UTF-8"
                                                   << ",";
        QTest::newRow("Excel, CSV (point-virgule)") << "personnel-windows1252-pointvirgule.csv"
                                                    << "Windows-1252"
                                                    << ";";
        QTest::newRow("Windows-1252, comma") << "personnel-windows1252-virgule.csv"
                                             << "Windows-1252"
                                             << ",";
    }

    void readsEachEncodingAndSeparator()
    {
        QFETCH(QString, file);
        QFETCH(QString, encoding);
        QFETCH(QString, separator);
        Csv::Table table;
        Csv::Error error;
        QVERIFY2(Csv::read(bytesOf(fixture(file)), &table, &error), qPrintable(error.reason));
        QCOMPARE(table.encoding, encoding);
        QCOMPARE(QString(table.separator), separator);
        Csv::Table reference;
        QVERIFY(Csv::read(bytesOf(fixture(QStringLiteral("personnel-utf8-bom-pointvirgule.csv"))), &reference, &error));
        QCOMPARE(table.rows, reference.rows);
        QCOMPARE(table.lines, reference.lines);
        QCOMPARE(table.rows.size(), 10);
        QCOMPARE(table.rows.at(1).at(0), QStringLiteral("Lefèvre"));
        QCOMPARE(table.rows.at(2).at(6), QStringLiteral("Vendeuse, caisse; rayon"));
        QCOMPARE(table.rows.at(2).at(14), QStringLiteral("Remplacement\nde congé"));
        QCOMPARE(table.rows.at(4).at(0), QStringLiteral("Dupont \"Jojo\""));
    }

    // Rows of the spreadsheet as entries; bad rows named with their line.
    void staffSpreadsheet()
    {
        CsvImport::Result result;
        Csv::Error error;
        QVERIFY2(CsvImport::readFile(fixture(QStringLiteral("personnel-windows1252-virgule.csv")), context(), &result,
                                     &error),
                 qPrintable(error.reason));
        QCOMPARE(result.ignoredColumns, QStringList{QStringLiteral("Couleur préférée")});
        QCOMPARE(result.badRows.size(), 2);
        // Lines count the line break inside the comment of the second person.
        QCOMPARE(result.badRows.at(0).line, 7);
        QVERIFY2(result.badRows.at(0).reason.contains(QStringLiteral("« 31/02/1999 » n'est pas une date")),
                 qPrintable(result.badRows.at(0).reason));
        QCOMPARE(result.badRows.at(1).line, 11);
        QVERIFY(result.badRows.at(1).reason.contains(QStringLiteral("« Contrat aidé » inconnu")));
        QCOMPARE(result.entries.size(), 6);

        const FieldMap lefevre = result.entries.at(0).values;
        QCOMPARE(lefevre.value("nom"), QStringLiteral("Lefèvre"));
        QCOMPARE(lefevre.value("sexe"), QStringLiteral("Femme"));
        QCOMPARE(lefevre.value("numero_ss"), QStringLiteral("285036912304579"));
        QCOMPARE(lefevre.value("type_contrat"), QStringLiteral("C.D.I"));
        QCOMPARE(lefevre.value("cadre"), QStringLiteral("1"));
        QCOMPARE(lefevre.value("temps_partiel"), QStringLiteral("0"));
        QCOMPARE(lefevre.value("service"), QStringLiteral("ACHATS"));
        QCOMPARE(lefevre.value("date_entree"), QStringLiteral("01/09/2015"));
        QVERIFY2(result.entries.at(0).missing.isEmpty(), qPrintable(result.entries.at(0).missing.join(", ")));
        QCOMPARE(result.entries.at(0).source, QStringLiteral("personnel-windows1252-virgule.csv, ligne 2"));

        const FieldMap moreau = result.entries.at(1).values;
        QCOMPARE(moreau.value("nationalite"), QStringLiteral("Française"));
        QCOMPARE(moreau.value("poste"), QStringLiteral("Vendeuse, caisse; rayon"));
        QCOMPARE(moreau.value("date_sortie"), QStringLiteral("31/01/2024"));
        QCOMPARE(moreau.value("temps_partiel"), QStringLiteral("1"));
        QCOMPARE(moreau.value("commentaire"), QStringLiteral("Remplacement\nde congé"));

        const ImportEntry nguyen = result.entries.at(2);
        QCOMPARE(nguyen.values.value("type_contrat"), QStringLiteral("C.D.I"));
        QVERIFY(nguyen.missing.contains(QStringLiteral("Titre de travail (type, numéro, validité)")));
        const ImportEntry dupont = result.entries.at(3);
        QCOMPARE(dupont.values.value("date_naissance"), QStringLiteral("01/02/1980"));
        QCOMPARE(dupont.values.value("type_contrat"), QStringLiteral("TEMPORAIRE (EXTRA / VACATAIRE)"));
        QVERIFY(dupont.missing.contains(QStringLiteral("Entreprise de travail temporaire")));
        QCOMPARE(result.entries.at(4).values.value("type_contrat"), QStringLiteral("APPRENTI"));
        QCOMPARE(result.entries.at(5).values.value("type_contrat"), QStringLiteral("STAGIAIRE"));
    }

    // A partner named in a cell is the one of the register's list.
    void partnerByName()
    {
        const QByteArray bytes = "Nom;Prénom;Type de contrat;Date d'entrée;Entreprise de travail temporaire\r\n"
                                 "Dupont;Jean;Temporaire;03/03/2024;INTERIM PLUS\r\n"
                                 "Durand;Paul;Temporaire;03/03/2024;Agence inconnue\r\n";
        CsvImport::Result result;
        Csv::Error error;
        QVERIFY(CsvImport::read(bytes, QStringLiteral("t.csv"), context(), &result, &error));
        QCOMPARE(result.entries.size(), 2);
        QCOMPARE(result.entries.at(0).values.value("interim_societe_id"), QStringLiteral("7"));
        QCOMPARE(result.entries.at(0).values.value("interim_societe_text"),
                 QStringLiteral("Intérim Plus\n1 rue Neuve\n04"));
        QCOMPARE(result.entries.at(1).values.value("interim_societe_id"), QString());
        QCOMPARE(result.entries.at(1).values.value("interim_societe_text"), QStringLiteral("Agence inconnue"));
        QVERIFY(result.entries.at(1).missing.join(QLatin1Char(' ')).contains(QStringLiteral("« Agence inconnue »")));
    }

    // A blank cell says no; a column the table does not have says nothing,
    // so that the import proposes no change of it.
    void flagsOnlyFromColumnsPresent()
    {
        const QByteArray bytes = "Nom;Prénom;Type de contrat;Date d'entrée;Temps partiel\r\n"
                                 "Dupont;Jean;CDI;03/03/2024;\r\n";
        CsvImport::Result result;
        Csv::Error error;
        QVERIFY(CsvImport::read(bytes, QStringLiteral("t.csv"), context(), &result, &error));
        QCOMPARE(result.entries.size(), 1);
        QCOMPARE(result.entries.first().values.value("temps_partiel"), QStringLiteral("0"));
        QCOMPARE(result.entries.first().values.value("cadre"), QString());
    }

    void refusesFilesThatAreNotStaffTables_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QByteArray() << 1 << "fichier vide";
        QTest::newRow("binary") << QByteArray("Nom;Prénom\r\nA\0B;C\r\n", 18) << 2 << "fichier binaire";
        QTest::newRow("unclosed quote") << QByteArray("Nom;Prénom;Type de contrat;Date d'entrée\r\n\"A;B;C;D\r\n") << 2
                                        << "guillemet ouvert";
        QTest::newRow("required columns missing")
            << QByteArray("Nom;Emploi\r\nA;B\r\n") << 1 << "Prénom, Type de contrat, Date d'entrée";
    }

    void refusesFilesThatAreNotStaffTables()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, line);
        QFETCH(QString, reason);
        CsvImport::Result result;
        Csv::Error error;
        QVERIFY(!CsvImport::read(bytes, QStringLiteral("t.csv"), context(), &result, &error));
        QCOMPARE(error.line, line);
        QVERIFY2(error.reason.contains(reason), qPrintable(error.reason));
        QVERIFY(result.entries.isEmpty());
    }

    // The model file has every column, and its example row reads back whole.
    void modelFile()
    {
        const QByteArray model = CsvImport::modelFile();
        Csv::Table table;
        Csv::Error error;
        QVERIFY(Csv::read(model, &table, &error));
        QCOMPARE(table.rows.size(), 2);
        QCOMPARE(table.rows.first().size(), CsvImport::columns().size());
        CsvImport::Result result;
        QVERIFY(CsvImport::read(model, CsvImport::modelFileName(), context(), &result, &error));
        QVERIFY(result.ignoredColumns.isEmpty());
        QVERIFY(result.badRows.isEmpty());
        QCOMPARE(result.entries.size(), 1);
        const FieldMap example = result.entries.first().values;
        QCOMPARE(example.value("prenom"), QStringLiteral("Hélène"));
        QCOMPARE(example.value("nom_naissance"), QStringLiteral("Martin"));
        QCOMPARE(example.value("type_contrat"), QStringLiteral("C.D.I"));
        QCOMPARE(example.value("numero_ss").size(), 15);
        QVERIFY2(result.entries.first().missing.isEmpty(), qPrintable(result.entries.first().missing.join(", ")));
        // Every register column the model writes is one the import reads.
        QSet<QString> fields;
        for (const CsvImport::Column& column : CsvImport::columns())
            fields.insert(column.field);
        QCOMPARE(fields.size(), CsvImport::columns().size());
    }

    // The register as CSV, read back by the program's own reader: every row,
    // accents, history rows with their date, and formulas kept as text.
    void registerCsvReadsBack()
    {
        const FieldMapList rows{
            {{"num_ordre", "1"},
             {"nom", "Lefèvre"},
             {"prenom", "Bénédicte"},
             {"sexe", "Femme"},
             {"date_naissance", "1985-03-14"},
             {"poste", "=1+1"},
             {"type_contrat", "C.D.I"},
             {"temps_partiel", "0"},
             {"date_entree", "2015-09-01"},
             {"numero_ss", "285036912304579"},
             {"nationalite", "Française"},
             {"ge_societe_text", "GE des Alpes\n3 rue Haute"}},
            {{"type", "update"}, {"sDate", "02-01-2024"}, {"poste", "Acheteuse"}},
            {{"num_ordre", "2"}, {"nom", "Moreau"}, {"prenom", "Hélène"}, {"poste", "-Vendeuse"}},
        };
        const QByteArray bytes = Csv::write(RegisterCsv::table(RegisterCsv::Kind::Employees, rows));
        QVERIFY(bytes.contains(QStringLiteral(";'=1+1;").toUtf8()));
        QVERIFY(!bytes.contains(QStringLiteral(";=1+1;").toUtf8()));
        Csv::Table table;
        Csv::Error error;
        QVERIFY(Csv::read(bytes, &table, &error));
        QCOMPARE(table.rows.size(), 4);
        const QStringList header = table.rows.first();
        const auto cell = [&](int row, const QString& column) {
            return Csv::unprotectCell(table.rows.at(row).value(header.indexOf(column)));
        };
        QCOMPARE(cell(1, "Ligne"), QStringLiteral("Fiche"));
        QCOMPARE(cell(1, "Nom"), QStringLiteral("Lefèvre"));
        QCOMPARE(cell(1, "Prénoms"), QStringLiteral("Bénédicte"));
        QCOMPARE(cell(1, "Emploi"), QStringLiteral("=1+1"));
        QCOMPARE(cell(1, "Date de naissance"), QStringLiteral("14/03/1985"));
        QCOMPARE(cell(1, "Temps partiel"), QStringLiteral("Non"));
        QCOMPARE(cell(1, "Noms et adresses des entrepreneurs de travail temporaire ou groupements d'employeurs"),
                 QStringLiteral("GE des Alpes\n3 rue Haute"));
        QCOMPARE(cell(2, "Ligne"), QStringLiteral("Valeurs antérieures"));
        QCOMPARE(cell(2, "Modifiée le"), QStringLiteral("02/01/2024"));
        QCOMPARE(cell(2, "N°"), QStringLiteral("1"));
        QCOMPARE(cell(2, "Emploi"), QStringLiteral("Acheteuse"));
        QCOMPARE(cell(2, "Nom"), QString());
        QCOMPARE(cell(3, "Prénoms"), QStringLiteral("Hélène"));
        QCOMPARE(cell(3, "Emploi"), QStringLiteral("-Vendeuse"));

        const QList<QStringList> interns = RegisterCsv::table(RegisterCsv::Kind::Interns, {});
        QCOMPARE(interns.size(), 1);
        QVERIFY(interns.first().contains(QStringLiteral("Stage : tuteur")));
    }
};

QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
