// From DSN codes and blocks to register entries: the table of contract
// types, working time, executive status, sex and social-security key, and
// every person of the monthly declaration written from the norm.

#include "dsnmapping.h"

#include <QtTest>

namespace {

QString fixture(const QString& name)
{
    return QStringLiteral(LEDGORA_TEST_DATA "/dsn/") + name;
}

ImportEntries monthlyEntries()
{
    Dsn::File file;
    Dsn::Error error;
    if (!Dsn::readFile(fixture(QStringLiteral("mensuelle.dsn")), &file, &error))
        qFatal("fixture not read: %s", qPrintable(error.reason));
    return DsnMapping::entries(file, QStringLiteral("mensuelle.dsn"));
}

} // namespace

class TestDsnMapping : public QObject
{
    Q_OBJECT

private slots:
    void contractType_data()
    {
        QTest::addColumn<QString>("nature");
        QTest::addColumn<QString>("dispositif");
        QTest::addColumn<QString>("motif");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("unmapped");
        QTest::newRow("CDI") << "01"
                             << "99"
                             << ""
                             << "C.D.I"
                             << "";
        QTest::newRow("CDI intermittent") << "07"
                                          << "99"
                                          << ""
                                          << "C.D.I"
                                          << "";
        QTest::newRow("CDI intérimaire") << "08"
                                         << "99"
                                         << ""
                                         << "C.D.I"
                                         << "";
        QTest::newRow("CDI public law") << "09"
                                        << "99"
                                        << ""
                                        << "C.D.I"
                                        << "";
        QTest::newRow("CDI de chantier") << "82"
                                         << "99"
                                         << ""
                                         << "C.D.I"
                                         << "";
        QTest::newRow("maritime CDI") << "91"
                                      << "99"
                                      << ""
                                      << "C.D.I"
                                      << "";
        QTest::newRow("CDD") << "02"
                             << "99"
                             << "02"
                             << "C.D.D"
                             << "";
        QTest::newRow("CDD public law") << "10"
                                        << "99"
                                        << ""
                                        << "C.D.D"
                                        << "";
        QTest::newRow("maritime CDD") << "92"
                                      << "99"
                                      << ""
                                      << "C.D.D"
                                      << "";
        QTest::newRow("apprenticeship, small company") << "02"
                                                       << "64"
                                                       << ""
                                                       << "APPRENTI"
                                                       << "";
        QTest::newRow("apprenticeship, open-ended") << "01"
                                                    << "65"
                                                    << ""
                                                    << "APPRENTI"
                                                    << "";
        QTest::newRow("apprenticeship, public sector") << "10"
                                                       << "81"
                                                       << ""
                                                       << "APPRENTI"
                                                       << "";
        QTest::newRow("professionalisation") << "02"
                                             << "61"
                                             << ""
                                             << "CONTRAT PRO."
                                             << "";
        QTest::newRow("internship agreement") << "29"
                                              << "99"
                                              << ""
                                              << "STAGIAIRE"
                                              << "";
        QTest::newRow("agency mission") << "03"
                                        << "99"
                                        << "02"
                                        << "TEMPORAIRE (EXTRA / VACATAIRE)"
                                        << "";
        QTest::newRow("seasonal work") << "02"
                                       << "99"
                                       << "03"
                                       << "CONTRAT SAISONNIER"
                                       << "";
        QTest::newRow("grape harvest") << "02"
                                       << "99"
                                       << "04"
                                       << "CONTRAT SAISONNIER"
                                       << "";
        QTest::newRow("CUI - CAE") << "02"
                                   << "41"
                                   << ""
                                   << "CONTRAT D'INSERTION"
                                   << "";
        QTest::newRow("CUI - CIE") << "01"
                                   << "21"
                                   << ""
                                   << "CONTRAT D'INSERTION"
                                   << "";
        QTest::newRow("CDD d'insertion") << "02"
                                         << "71"
                                         << ""
                                         << "CONTRAT D'INSERTION"
                                         << "";
        QTest::newRow("emploi d'avenir") << "02"
                                         << "50"
                                         << ""
                                         << "CONTRAT D'INSERTION"
                                         << "";
        QTest::newRow("mandat social") << "80"
                                       << "99"
                                       << ""
                                       << ""
                                       << "nature 80 : mandat social";
        QTest::newRow("service civique") << "89"
                                         << "99"
                                         << ""
                                         << ""
                                         << "nature 89 : volontariat de service civique";
        QTest::newRow("unknown nature") << "55"
                                        << "99"
                                        << ""
                                        << ""
                                        << "nature 55 inconnue";
        QTest::newRow("no nature") << ""
                                   << ""
                                   << ""
                                   << ""
                                   << "nature du contrat absente";
    }

    void contractType()
    {
        QFETCH(QString, nature);
        QFETCH(QString, dispositif);
        QFETCH(QString, motif);
        QFETCH(QString, type);
        QFETCH(QString, unmapped);
        QString why;
        QCOMPARE(DsnMapping::contractType(nature, dispositif, motif, &why), type);
        if (unmapped.isEmpty())
            QVERIFY2(why.isEmpty(), qPrintable(why));
        else
            QVERIFY2(why.contains(unmapped), qPrintable(why));
    }

    void partTime_data()
    {
        QTest::addColumn<QString>("modalite");
        QTest::addColumn<QString>("quotite");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("partTime");
        QTest::newRow("full time") << "10"
                                   << "104.00"
                                   << "151.67"
                                   << "0";
        QTest::newRow("part time") << "20"
                                   << "151.67"
                                   << "151.67"
                                   << "1";
        QTest::newRow("therapeutic part time") << "21"
                                               << ""
                                               << ""
                                               << "1";
        QTest::newRow("other arrangement, fewer hours") << "40"
                                                        << "86,67"
                                                        << "151,67"
                                                        << "1";
        QTest::newRow("other arrangement, whole hours") << "40"
                                                        << "151.67"
                                                        << "151.67"
                                                        << "0";
        QTest::newRow("nothing to tell") << "40"
                                         << ""
                                         << "151.67"
                                         << "";
    }

    void partTime()
    {
        QFETCH(QString, modalite);
        QFETCH(QString, quotite);
        QFETCH(QString, reference);
        QFETCH(QString, partTime);
        QCOMPARE(DsnMapping::partTime(modalite, quotite, reference), partTime);
    }

    void cadreSexAndKey_data()
    {
        QTest::addColumn<QString>("statut");
        QTest::addColumn<QString>("cadre");
        QTest::addColumn<QString>("sexCode");
        QTest::addColumn<QString>("nir");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("key");
        QTest::newRow("executive, man by NIR") << "01"
                                               << "1"
                                               << ""
                                               << "1000000000000"
                                               << "Homme"
                                               << "47";
        QTest::newRow("assimilated executive is not 01") << "02"
                                                         << "0"
                                                         << ""
                                                         << "2000000000097"
                                                         << "Femme"
                                                         << "94";
        QTest::newRow("non-executive, Corsica 2A") << "04"
                                                   << "0"
                                                   << ""
                                                   << "198072A004012"
                                                   << "Homme"
                                                   << "47";
        QTest::newRow("Corsica 2B") << "04"
                                    << "0"
                                    << ""
                                    << "100072B000000"
                                    << "Homme"
                                    << "61";
        QTest::newRow("sex code wins over NIR") << "04"
                                                << "0"
                                                << "02"
                                                << "1850369123045"
                                                << "Femme"
                                                << "32";
        QTest::newRow("no NIR, sex code") << ""
                                          << ""
                                          << "01"
                                          << ""
                                          << "Homme"
                                          << "";
        QTest::newRow("provisional number") << "99"
                                            << "0"
                                            << ""
                                            << "8901299000001"
                                            << "Femme"
                                            << "80";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "";
    }

    void cadreSexAndKey()
    {
        QFETCH(QString, statut);
        QFETCH(QString, cadre);
        QFETCH(QString, sexCode);
        QFETCH(QString, nir);
        QFETCH(QString, sex);
        QFETCH(QString, key);
        QCOMPARE(DsnMapping::cadre(statut), cadre);
        QCOMPARE(DsnMapping::sex(sexCode, nir), sex);
        QCOMPARE(DsnMapping::nirKey(nir), key);
    }

    // Every person of the fixture, as the register gets it.
    void monthlyDeclaration_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected"); // field=value pairs
        QTest::addColumn<QStringList>("missing");
        QTest::newRow("CDI, executive") << 0
                                        << "nom=LEFÈVRE|nom_naissance=LEFÈVRE|prenom=Bénédicte|sexe=Femme|"
                                           "date_naissance=14/03/1985|numero_ss=285036912304579|nationalite=Française|"
                                           "type_contrat=C.D.I|poste=Responsable des achats|cadre=1|temps_partiel=0|"
                                           "date_entree=01/09/2015|date_sortie="
                                        << QStringList();
        QTest::newRow("CDD ended, used name, part time")
            << 1
            << "nom=MOREAU|nom_naissance=DURAND|prenom=Hélène|sexe=Femme|numero_ss=292013845607824|"
               "type_contrat=C.D.D|poste=Vendeuse|cadre=0|temps_partiel=1|date_entree=02/01/2024|"
               "date_sortie=31/01/2024"
            << QStringList();
        QTest::newRow("apprenticeship") << 2 << "nom=PETIT|sexe=Homme|type_contrat=APPRENTI|numero_ss=105076912310180"
                                        << QStringList();
        QTest::newRow("professionalisation, EU national")
            << 3 << "nom=GARCIA|type_contrat=CONTRAT PRO.|nationalite=" << QStringList{"Nationalité (Union européenne"};
        QTest::newRow("intern") << 4 << "nom=ROUX|type_contrat=STAGIAIRE|cadre=0"
                                << QStringList{"Tuteur", "Lieu du stage", "Établissement scolaire"};
        QTest::newRow("agency mission, outside the EEA")
            << 5 << "nom=DIOP|type_contrat=TEMPORAIRE (EXTRA / VACATAIRE)|nationalite="
            << QStringList{"Nationalité (hors Union européenne)", "Titre de travail",
                           "Entreprise de travail temporaire"};
        QTest::newRow("seasonal, Corsica")
            << 6 << "nom=FAURE|type_contrat=CONTRAT SAISONNIER|numero_ss=198072A00401247" << QStringList();
        QTest::newRow("insertion, part time by hours")
            << 7 << "nom=BLANC|type_contrat=CONTRAT D'INSERTION|temps_partiel=1|poste=Agent d'entretien"
            << QStringList();
        QTest::newRow("without NIR") << 8 << "nom=NGUYEN|prenom=Van An|sexe=Homme|numero_ss=|type_contrat=C.D.I"
                                     << QStringList{"N° de sécurité sociale", "Titre de travail"};
    }

    void monthlyDeclaration()
    {
        QFETCH(int, index);
        QFETCH(QString, expected);
        QFETCH(QStringList, missing);
        const ImportEntries entries = monthlyEntries();
        QCOMPARE(entries.size(), 9);
        const ImportEntry& entry = entries.at(index);
        for (const QString& pair : expected.split(QLatin1Char('|'))) {
            const QString field = pair.section(QLatin1Char('='), 0, 0);
            QVERIFY2(entry.values.contains(field), qPrintable(field));
            QCOMPARE(entry.values.value(field), pair.section(QLatin1Char('='), 1));
        }
        // Every writable column is there, none NULL: the store binds them as text.
        for (const QString& field : myDatabase::personneFields())
            QVERIFY2(entry.values.contains(field) && !entry.values.value(field).isNull(), qPrintable(field));
        const QString named = entry.missing.join(QStringLiteral(" | "));
        for (const QString& mention : missing)
            QVERIFY2(named.contains(mention), qPrintable(named));
        if (missing.isEmpty())
            QVERIFY2(entry.missing.isEmpty(), qPrintable(named));
        QVERIFY(entry.source.startsWith(QStringLiteral("mensuelle.dsn, ligne ")));
        QCOMPARE(entry.siret, index < 5 ? QStringLiteral("12345678900012") : QStringLiteral("12345678900038"));
    }

    // A later end block whose reason is a cancellation (099) cancels the end.
    void cancelledEnd()
    {
        const QByteArray bytes = "S20.G00.05.001,'01'\nS21.G00.06.001,'123456789'\nS21.G00.11.001,'00012'\n"
                                 "S21.G00.30.002,'A'\nS21.G00.40.001,'01012024'\nS21.G00.40.007,'02'\n"
                                 "S21.G00.62.001,'31012024'\nS21.G00.62.002,'059'\n"
                                 "S21.G00.62.001,'31012024'\nS21.G00.62.002,'099'\n";
        Dsn::File file;
        Dsn::Error error;
        QVERIFY2(Dsn::read(bytes, &file, &error), qPrintable(error.reason));
        ImportEntries entries = DsnMapping::entries(file, QStringLiteral("x.dsn"));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().values.value(QStringLiteral("date_sortie")), QString());
        QVERIFY(DsnMapping::endReasonLabel(QStringLiteral("059")).contains(QStringLiteral("démission")));

        QVERIFY(Dsn::read(QByteArray(bytes).replace("'099'", "'059'"), &file, &error));
        entries = DsnMapping::entries(file, QStringLiteral("x.dsn"));
        QCOMPARE(entries.first().values.value(QStringLiteral("date_sortie")), QStringLiteral("31/01/2024"));
        QCOMPARE(entries.first().exitReason, QStringLiteral("démission (059)"));
    }
};

QTEST_GUILESS_MAIN(TestDsnMapping)
#include "tst_dsn_mapping.moc"
