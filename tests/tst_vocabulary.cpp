// The register's words: the heading of each field at each place, the fields
// named being real columns, the import headings leading to one field each.

#include "csvimport.h"
#include "registerstore.h"
#include "testsupport.h"
#include "textfold.h"
#include "vocabulary.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QtTest>

using Vocabulary::Place;

class TestVocabulary : public QObject
{
    Q_OBJECT

private slots:
    void labelAtEachPlace_data()
    {
        using namespace Vocabulary::Field;
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("label");
        const auto row = [](const char* name, const char* field, Place place, const char* label) {
            QTest::newRow(name) << QByteArray(field) << int(place) << QString::fromUtf8(label);
        };
        row("job in the lists", poste, Place::List, "Emploi");
        row("job imported", poste, Place::Import, "Emploi");
        row("contract on screen", typeContrat, Place::List, "Contrat");
        // D1221-23 5°: the qualification has its own column, apart from the contract.
        row("qualification on screen", qualification, Place::List, "Qualification");
        row("qualification, register", qualification, Place::Register, "Qualification");
        row("qualification imported", qualification, Place::Import, "Qualification");
        row("planned end, interns' export", dateFinPrevue, Place::RegisterCsv, "Fin prévue");
        row("contract imported", typeContrat, Place::Import, "Type de contrat");
        row("social security, list", numeroSs, Place::List, "N° SS");
        row("social security, register", numeroSs, Place::Register, "N° de S.S.");
        row("social security, import", numeroSs, Place::Import, "N° de sécurité sociale");
        row("hire authorisation, list", autorisationDebut, Place::List, "DPAE");
        row("hire authorisation, export", autorisationDebut, Place::RegisterCsv, "Date d'embauche (autorisation)");
        row("tutor, printed list", stageNomTuteur, Place::ListPrint, "Nom tuteur");
        row("tutor, interns' export", stageNomTuteur, Place::RegisterCsv, "Stage : tuteur");
        row("partner, register", Vocabulary::partner, Place::Register,
            "Noms et adresses des entrepreneurs de travail temporaire ou groupements d'employeurs");
        row("partner, printed list", Vocabulary::partner, Place::ListPrint, "Noms et adresses de l'établissement");
        row("partner is never imported", Vocabulary::partner, Place::Import, "");
        row("service is not printed", service, Place::Register, "");
        row("comment only imported", commentaire, Place::List, "");
        row("no heading for the draft flag", brouillon, Place::List, "");
        row("unknown field", "salaire", Place::Import, "");
    }

    void labelAtEachPlace()
    {
        QFETCH(QByteArray, field);
        QFETCH(int, place);
        QFETCH(QString, label);
        QCOMPARE(Vocabulary::label(field.constData(), Place(place)), label);
    }

    // A heading naming a column that does not exist would show an empty
    // column and import into nothing.
    void everyLabelledFieldIsAColumn()
    {
        TestSupport::TestRegisters registers;
        QVERIFY(registers.openNew());
        const QSqlRecord columns = QSqlDatabase::database().record(QStringLiteral("personnes"));
        // The mentions older copies do not know are kept beside the table.
        const QSqlRecord mentions = QSqlDatabase::database().record(QStringLiteral("personne_mentions"));
        QVERIFY(!columns.isEmpty());
        QVERIFY(!mentions.isEmpty());
        const QStringList fields = Vocabulary::labelledFields();
        QVERIFY(fields.contains(QStringLiteral("poste")));
        QVERIFY(fields.contains(QStringLiteral("qualification")));
        QVERIFY(!fields.contains(QLatin1String(Vocabulary::partner)));
        for (const QString& field : fields)
            QVERIFY2(columns.contains(field) || mentions.contains(field), qPrintable(field));
    }

    // Once folded as the import compares them, a heading or an alias leads to
    // one field only, and every imported column keeps its heading.
    void importHeadingsLeadToOneField()
    {
        QHash<QString, QString> fieldOf;
        for (const CsvImport::Column& column : CsvImport::columns()) {
            QCOMPARE(column.header, Vocabulary::label(column.field.toLatin1().constData(), Place::Import));
            QVERIFY2(!column.header.isEmpty(), qPrintable(column.field));
            for (const QString& heading : QStringList(column.header) + column.aliases) {
                const QString key = TextFold::key(heading);
                QVERIFY2(fieldOf.value(key, column.field) == column.field,
                         qPrintable(heading + QStringLiteral(" names ") + fieldOf.value(key) + QStringLiteral(" and ")
                                    + column.field));
                fieldOf.insert(key, column.field);
            }
        }
        QCOMPARE(fieldOf.value(TextFold::key(QStringLiteral("nir"))), QStringLiteral("numero_ss"));
        QCOMPARE(Vocabulary::importAliases(Vocabulary::Field::poste),
                 (QStringList{QStringLiteral("Poste"), QStringLiteral("Intitulé du poste")}));
    }

    // The stored codes never change: data files written before hold them.
    void contractTypesAsStored()
    {
        QCOMPARE(Vocabulary::contractTypes(),
                 (QStringList{"APPRENTI", "CONTRAT PRO.", "CONTRAT D'ADAPTATION", "CONTRAT D'INSERTION", "C.D.D",
                              "C.D.I", "CONTRAT SAISONNIER", "TEMPORAIRE (EXTRA / VACATAIRE)", "GROUPEMENT D'EMPLOYEUR",
                              "STAGIAIRE", "VOLONTAIRE SERVICE CIVIQUE"}));
    }
};

QTEST_GUILESS_MAIN(TestVocabulary)
#include "tst_vocabulary.moc"
