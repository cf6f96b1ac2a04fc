// From DSN codes and blocks to register entries: the table of contract
// types, working time, executive status, sex and social-security key, and
// every person of the monthly declaration written from the norm.

#include "dsnenvoi.h"
#include "dsnmapping.h"

#include <QtTest>

namespace {

// Path of a file in the DSN fixture directory fixed at build time.
QString fixture(const QString& name)
{
    return QStringLiteral(LEDGORA_TEST_DATA "/dsn/") + name;
}

// Reads the monthly fixture and maps it to entries; qFatal stops the whole test run when the
// fixture cannot be read, rather than failing one row.
ImportEntries monthlyEntries()
{
    Dsn::File file;
    Dsn::Error error;
    if (!Dsn::readFile(fixture(QStringLiteral("mensuelle.dsn")), &file, &error))
        qFatal("fixture not read: %s", qPrintable(error.reason));
    // The name given here is what each entry quotes as its source.
    return DsnMapping::entries(file, QStringLiteral("mensuelle.dsn"));
}

} // namespace

// Checks the mapping rule by rule, then the nine people of a monthly fixture, then the cancelling
// of a contract end.
class TestDsnMapping : public QObject
{
    Q_OBJECT

private slots:
    // Every nature of the norm's list (cahier technique CT2025.1), then the
    // schemes and reasons for recourse that decide over the nature.
    void contractType_data()
    {
        QTest::addColumn<QString>("nature");
        QTest::addColumn<QString>("dispositif");
        QTest::addColumn<QString>("motif");
        QTest::addColumn<QString>("type");
        // Text expected in the why out-parameter when contractType cannot type the nature by
        // itself; empty means why must stay empty.
        QTest::addColumn<QString>("unmapped");
        QTest::addColumn<QString>("outside"); // why not on the register
        const QString cdi = QStringLiteral("C.D.I");
        const QString cdd = QStringLiteral("C.D.D");
        struct Row
        {
            const char* name;
            const char* nature;
            const char* dispositif;
            const char* motif;
            QString type;
            const char* unmapped;
            const char* outside;
        };
        // Rows with dispositif 99 let the nature alone decide; other dispositif values turn a
        // nature into apprenticeship, professionalisation or insertion. Motif 03 or 04 turns
        // nature 02 into seasonal work, while nature 03 with motif 03 stays C.D.D. A nature
        // outside the register gives an empty type and an outside reason even under a scheme, as
        // nature 80 with dispositif 64 shows.
        const Row rows[] = {
            {"01 CDI", "01", "99", "", cdi, "", ""},
            {"02 CDD", "02", "99", "02", cdd, "", ""},
            {"03 agency's own temporary worker", "03", "99", "03", cdd, "", ""},
            {"07 CDI intermittent", "07", "99", "", cdi, "", ""},
            {"08 CDI intérimaire", "08", "99", "", cdi, "", ""},
            {"09 CDI public law", "09", "99", "", cdi, "", ""},
            {"10 CDD public law", "10", "99", "", cdd, "", ""},
            {"20 secondment with pension", "20", "99", "", cdd, "", ""},
            {"21 secondment without pension", "21", "99", "", cdd, "", ""},
            {"29 internship agreement", "29", "99", "", QStringLiteral("STAGIAIRE"), "", ""},
            {"32 CAPE", "32", "99", "", QString(), "", "n'est pas salarié"},
            {"50 appointment", "50", "99", "", QString(), "", "agent public nommé"},
            {"51", "51", "99", "", QString(), "", "agent public nommé"},
            {"52", "52", "99", "", QString(), "", "agent public nommé"},
            {"53", "53", "99", "", QString(), "", "agent public nommé"},
            {"54", "54", "99", "", QString(), "", "agent public nommé"},
            {"60 contrat d'engagement éducatif", "60", "99", "", cdd, "", ""},
            {"70 ESAT", "70", "99", "", QString(), "", "ESAT"},
            {"80 mandat social", "80", "99", "", QString(), "", "nature 80 : mandataire social"},
            {"81 mandat d'élu", "81", "99", "", QString(), "", "nature 81 : élu"},
            {"82 CDI de chantier", "82", "99", "", cdi, "", ""},
            {"89 service civique", "89", "99", "", QStringLiteral("VOLONTAIRE SERVICE CIVIQUE"), "", ""},
            {"90 other nature", "90", "99", "", QString(), "nature 90 : autre nature de contrat", ""},
            {"91 maritime CDI", "91", "99", "", cdi, "", ""},
            {"92 maritime CDD", "92", "99", "", cdd, "", ""},
            {"93 ligne de service", "93", "99", "", QString(), "", "ligne de service"},
            {"apprenticeship, small company", "02", "64", "", QStringLiteral("APPRENTI"), "", ""},
            {"apprenticeship, open-ended", "01", "65", "", QStringLiteral("APPRENTI"), "", ""},
            {"apprenticeship, public sector", "10", "81", "", QStringLiteral("APPRENTI"), "", ""},
            {"professionalisation", "02", "61", "", QStringLiteral("CONTRAT PRO."), "", ""},
            {"seasonal work", "02", "99", "03", QStringLiteral("CONTRAT SAISONNIER"), "", ""},
            {"grape harvest", "02", "99", "04", QStringLiteral("CONTRAT SAISONNIER"), "", ""},
            {"CUI - CAE", "02", "41", "", QStringLiteral("CONTRAT D'INSERTION"), "", ""},
            {"CUI - CIE", "01", "21", "", QStringLiteral("CONTRAT D'INSERTION"), "", ""},
            {"CUI - DOM", "02", "42", "", QStringLiteral("CONTRAT D'INSERTION"), "", ""},
            {"CDD d'insertion", "02", "71", "", QStringLiteral("CONTRAT D'INSERTION"), "", ""},
            {"emploi d'avenir", "02", "50", "", QStringLiteral("CONTRAT D'INSERTION"), "", ""},
            {"emploi d'avenir, public", "02", "51", "", QStringLiteral("CONTRAT D'INSERTION"), "", ""},
            {"mandate under a scheme is still a mandate", "80", "64", "", QString(), "", "mandataire social"},
            {"unknown nature", "55", "99", "", QString(), "nature 55 inconnue", ""},
            {"no nature", "", "", "", QString(), "nature du contrat absente", ""},
        };
        // The texts are read as UTF-8, so the accented reasons reach the columns intact.
        for (const Row& row : rows)
            QTest::newRow(row.name) << row.nature << row.dispositif << row.motif << row.type
                                    << QString::fromUtf8(row.unmapped) << QString::fromUtf8(row.outside);
    }

    // Checks the type, the why text, and notOnRegister for each row.
    void contractType()
    {
        QFETCH(QString, nature);
        QFETCH(QString, dispositif);
        QFETCH(QString, motif);
        QFETCH(QString, type);
        QFETCH(QString, unmapped);
        QFETCH(QString, outside);
        QString why;
        // why is filled only when no type can be chosen: nature 90 names itself, 55 is called
        // unknown, an empty nature is called absent.
        QCOMPARE(DsnMapping::contractType(nature, dispositif, motif, &why), type);
        if (unmapped.isEmpty())
            QVERIFY2(why.isEmpty(), qPrintable(why));
        else
            QVERIFY2(why.contains(unmapped), qPrintable(why));
        // notOnRegister depends on the nature alone, so a scheme never brings an outside nature
        // onto the register.
        const QString reason = DsnMapping::notOnRegister(nature);
        if (outside.isEmpty())
            QVERIFY2(reason.isEmpty(), qPrintable(reason));
        else
            QVERIFY2(reason.contains(outside), qPrintable(reason));
    }

    // The table above covers the norm's whole list of natures.
    void everyNatureOfTheNorm()
    {
        // The norm's natures, in the order natureCodes must return them.
        const QStringList norm{"01", "02", "03", "07", "08", "09", "10", "20", "21", "29", "32", "50", "51",
                               "52", "53", "54", "60", "70", "80", "81", "82", "89", "90", "91", "92", "93"};
        QCOMPARE(DsnMapping::natureCodes(), norm);
        for (const QString& code : norm) {
            QString why;
            const QString type = DsnMapping::contractType(code, QStringLiteral("99"), QString(), &why);
            // Each nature of the list is known: typed, outside the register, or to choose by name.
            QVERIFY2(!why.contains(QStringLiteral("inconnue")), qPrintable(code));
            // A nature passes if it gets a type, is outside the register, or is 90, the one left
            // to choose by name.
            QVERIFY2(!type.isEmpty() || !DsnMapping::notOnRegister(code).isEmpty() || code == QLatin1String("90"),
                     qPrintable(code));
        }
    }

    // Every reason for an end of the norm's list is named; others say so.
    void endReasons_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        // Code and label of each end reason; the label must appear inside the text shown for the
        // code.
        const char* const rows[][2] = {
            {"011", "licenciement (liquidation ou redressement judiciaire)"},
            {"012", "licenciement (fermeture définitive de l'établissement)"},
            {"014", "licenciement pour motif économique"},
            {"015", "licenciement pour fin de chantier"},
            {"020", "licenciement pour autre motif"},
            {"025", "autre fin de contrat pour motif économique"},
            {"026", "contrat de sécurisation professionnelle"},
            {"031", "fin de CDD"},
            {"032", "fin de mission"},
            {"034", "fin de période d'essai à l'initiative de l'employeur"},
            {"035", "fin de période d'essai à l'initiative du salarié"},
            {"036", "rupture anticipée du contrat à l'initiative de l'employeur"},
            {"037", "rupture anticipée du contrat à l'initiative du salarié"},
            {"038", "mise à la retraite"},
            {"039", "départ à la retraite"},
            {"043", "rupture conventionnelle"},
            {"058", "prise d'acte"},
            {"059", "démission"},
            {"066", "décès du salarié"},
            {"081", "fin de contrat d'apprentissage"},
            {"082", "résiliation judiciaire"},
            {"083", "force majeure"},
            {"084", "commun accord"},
            {"085", "fin de mandat"},
            {"086", "CATS"},
            {"087", "faute grave"},
            {"088", "faute lourde"},
            {"089", "licenciement pour force majeure"},
            {"091", "inaptitude d'origine non professionnelle"},
            {"092", "inaptitude d'origine professionnelle"},
            {"093", "autorité administrative"},
            {"094", "arrêt de tournage"},
            {"095", "rupture anticipée pour faute grave"},
            {"096", "rupture anticipée pour faute lourde"},
            {"097", "fermeture de l'établissement"},
            {"098", "retrait d'enfant"},
            {"099", "annulation"},
            {"100", "transfert"},
            {"999", "hors contrat de travail"},
        };
        QStringList codes;
        for (const auto& row : rows) {
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromUtf8(row[1]);
            codes << QString::fromLatin1(row[0]);
        }
        // A code not in the list still gets a text that says it is unknown and keeps the code.
        QTest::newRow("not in the list") << "077"
                                         << "motif inconnu de la norme (077)";
        // Runs once while the rows are built: endReasonCodes must list exactly these codes in this
        // order, with 077 not among them.
        QCOMPARE(DsnMapping::endReasonCodes(), codes);
    }

    // Checks the label and that the code closes the text.
    void endReasons()
    {
        QFETCH(QString, code);
        QFETCH(QString, label);
        const QString shown = DsnMapping::endReasonLabel(code);
        QVERIFY2(shown.contains(label), qPrintable(shown));
        // Every text ends with its code in parentheses, e.g. "démission (059)".
        QVERIFY2(shown.endsWith(QStringLiteral("(") + code + QLatin1Char(')')), qPrintable(shown));
    }

    void partTime_data()
    {
        QTest::addColumn<QString>("modalite");
        QTest::addColumn<QString>("quotite");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("partTime");
        // Modalité decides first: 10 gives "0" even with 104 hours against 151.67.
        QTest::newRow("full time") << "10"
                                   << "104.00"
                                   << "151.67"
                                   << "0";
        // 20 gives "1" even when the hours equal the reference.
        QTest::newRow("part time") << "20"
                                   << "151.67"
                                   << "151.67"
                                   << "1";
        // 21 is part time without any hours given.
        QTest::newRow("therapeutic part time") << "21"
                                               << ""
                                               << ""
                                               << "1";
        // With 40 the hours decide: 86.67 below 151.67 gives "1", and a comma must be accepted as
        // the decimal separator.
        QTest::newRow("other arrangement, fewer hours") << "40"
                                                        << "86,67"
                                                        << "151,67"
                                                        << "1";
        // Hours equal to the reference give "0".
        QTest::newRow("other arrangement, whole hours") << "40"
                                                        << "151.67"
                                                        << "151.67"
                                                        << "0";
        // With 40 and no hours the result is empty, unknown rather than full time.
        QTest::newRow("nothing to tell") << "40"
                                         << ""
                                         << "151.67"
                                         << "";
    }

    // partTime returns "1", "0" or an empty string, as text for the register column.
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
        // Only statut 01 makes cadre "1"; any other status gives "0", and no status gives "". With
        // no sex code the NIR's first digit gives the sex. Key: 10^12 mod 97 is 50, so 97 − 50 =
        // 47.
        QTest::newRow("executive, man by NIR") << "01"
                                               << "1"
                                               << ""
                                               << "1000000000000"
                                               << "Homme"
                                               << "47";
        // 2000000000097 is 2·10^12 + 97, which leaves 100 mod 97 = 3, so the key is 94.
        QTest::newRow("assimilated executive is not 01") << "02"
                                                         << "0"
                                                         << ""
                                                         << "2000000000097"
                                                         << "Femme"
                                                         << "94";
        // For the key, 2A counts as 19: 1980719004012 mod 97 is 50, so the key is 47.
        QTest::newRow("non-executive, Corsica 2A") << "04"
                                                   << "0"
                                                   << ""
                                                   << "198072A004012"
                                                   << "Homme"
                                                   << "47";
        // 2B counts as 18: 1000718000000 mod 97 is 36, so the key is 61.
        QTest::newRow("Corsica 2B") << "04"
                                    << "0"
                                    << ""
                                    << "100072B000000"
                                    << "Homme"
                                    << "61";
        // A given sex code overrides the NIR's first digit.
        QTest::newRow("sex code wins over NIR") << "04"
                                                << "0"
                                                << "02"
                                                << "1850369123045"
                                                << "Femme"
                                                << "32";
        // Without a NIR the key is empty and the sex code alone gives the sex.
        QTest::newRow("no NIR, sex code") << ""
                                          << ""
                                          << "01"
                                          << ""
                                          << "Homme"
                                          << "";
        // A number beginning with 8 is read as Femme and still gets a key.
        QTest::newRow("provisional number") << "99"
                                            << "0"
                                            << ""
                                            << "8901299000001"
                                            << "Femme"
                                            << "80";
        // With nothing given, every result is empty.
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "";
    }

    // The three functions are independent; each row checks all three at once.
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

    // The qualification: the position in the collective agreement with the
    // status, else the status, else the PCS-ESE code, else the job label.
    void qualification_data()
    {
        QTest::addColumn<QString>("status"); // .002
        QTest::addColumn<QString>("pcs"); // .004
        QTest::addColumn<QString>("label"); // .006
        QTest::addColumn<QString>("position"); // .041
        QTest::addColumn<QString>("qualification");
        // Status 02 gives "Cadre", joined to the position by an em dash.
        QTest::newRow("position and status") << "02"
                                             << "372a"
                                             << "Acheteuse"
                                             << "Niveau VII, échelon 2"
                                             << "Cadre — Niveau VII, échelon 2";
        // A position without a status is shown alone.
        QTest::newRow("position alone") << ""
                                        << ""
                                        << ""
                                        << "Coefficient 210"
                                        << "Coefficient 210";
        // Without a position, the status wins over the PCS-ESE code and the job label: 05 gives
        // "Ouvrier".
        QTest::newRow("status alone") << "05"
                                      << "684a"
                                      << "Plongeur"
                                      << ""
                                      << "Ouvrier";
        // Without a status, the PCS-ESE code is shown after its prefix.
        QTest::newRow("PCS-ESE when no status") << ""
                                                << "372a"
                                                << "Acheteuse"
                                                << ""
                                                << "PCS-ESE 372a";
        QTest::newRow("job label last") << ""
                                        << ""
                                        << "Stagiaire marketing"
                                        << ""
                                        << "Stagiaire marketing";
        // An unknown status is passed over like an empty one, reaching the job label here because
        // no PCS-ESE code is given.
        QTest::newRow("unknown status falls through") << "42"
                                                      << ""
                                                      << "Vendeur"
                                                      << ""
                                                      << "Vendeur";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "";
    }

    void qualification()
    {
        QFETCH(QString, status);
        QFETCH(QString, pcs);
        QFETCH(QString, label);
        QFETCH(QString, position);
        QFETCH(QString, qualification);
        // A work-contract block built by hand from the row's values.
        Dsn::Block work;
        work.id = QStringLiteral("S21.G00.40");
        const QList<QPair<const char*, QString>> fields{
            {"002", status}, {"004", pcs}, {"006", label}, {"041", position}};
        // Empty values stay out of the block, so qualification meets an absent field rather than
        // an empty one.
        for (const auto& [rubrique, value] : fields) {
            if (!value.isEmpty())
                work.fields.insert(QLatin1String(rubrique), Dsn::Field{value, 1});
        }
        QCOMPARE(DsnMapping::qualification(work), qualification);
    }

    // Every person of the fixture, as the register gets it.
    void monthlyDeclaration_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected"); // field=value pairs
        QTest::addColumn<QStringList>("missing");
        // An empty value after '=' requires the field to be present and empty.
        QTest::newRow("CDI, executive") << 0
                                        << "nom=LEFÈVRE|nom_naissance=LEFÈVRE|prenom=Bénédicte|sexe=Femme|"
                                           "date_naissance=14/03/1985|numero_ss=285036912304579|nationalite=Française|"
                                           "type_contrat=C.D.I|poste=Responsable des achats|cadre=1|temps_partiel=0|"
                                           "date_entree=01/09/2015|date_sortie=|qualification=Cadre|date_fin_prevue="
                                        << QStringList();
        // nom holds the name in use and nom_naissance the birth name; the ended CDD's exit date
        // equals its planned end.
        QTest::newRow("CDD ended, used name, part time")
            << 1
            << "nom=MOREAU|nom_naissance=DURAND|prenom=Hélène|sexe=Femme|numero_ss=292013845607824|"
               "type_contrat=C.D.D|poste=Vendeuse|cadre=0|temps_partiel=1|date_entree=02/01/2024|"
               "date_sortie=31/01/2024|qualification=Employé|date_fin_prevue=31/01/2024"
            << QStringList();
        QTest::newRow("apprenticeship") << 2 << "nom=PETIT|sexe=Homme|type_contrat=APPRENTI|numero_ss=105076912310180"
                                        << QStringList();
        // missing holds fragments of the texts the entry names as missing; an empty list means
        // nothing may be missing.
        QTest::newRow("professionalisation, EU national")
            << 3 << "nom=GARCIA|type_contrat=CONTRAT PRO.|nationalite=" << QStringList{"Nationalité (Union européenne"};
        QTest::newRow("intern") << 4
                                << "nom=ROUX|type_contrat=STAGIAIRE|cadre=0|qualification=Stagiaire marketing|"
                                   "stage_date_debut=02/04/2024|date_fin_prevue=28/06/2024"
                                << QStringList{"Tuteur", "Lieu du stage", "Établissement scolaire"};
        // The agency's own temporary worker: no agency to name.
        QTest::newRow("agency mission, outside the EEA")
            << 5 << "nom=DIOP|type_contrat=C.D.D|nationalite="
            << QStringList{"Nationalité (hors Union européenne)", "Titre de travail"};
        // The 15-character NIR keeps 2A and ends with the key 47 traced above.
        QTest::newRow("seasonal, Corsica")
            << 6 << "nom=FAURE|type_contrat=CONTRAT SAISONNIER|numero_ss=198072A00401247" << QStringList();
        QTest::newRow("insertion, part time by hours")
            << 7 << "nom=BLANC|type_contrat=CONTRAT D'INSERTION|temps_partiel=1|poste=Agent d'entretien"
            << QStringList();
        // Without a NIR, numero_ss stays empty and is named missing.
        QTest::newRow("without NIR") << 8 << "nom=NGUYEN|prenom=Van An|sexe=Homme|numero_ss=|type_contrat=C.D.I"
                                     << QStringList{"N° de sécurité sociale", "Titre de travail"};
    }

    void monthlyDeclaration()
    {
        QFETCH(int, index);
        QFETCH(QString, expected);
        QFETCH(QStringList, missing);
        // The fixture is read again and mapped for each row.
        const ImportEntries entries = monthlyEntries();
        QCOMPARE(entries.size(), 9);
        const ImportEntry& entry = entries.at(index);
        // section from part 1 to the end keeps any '=' inside a value.
        for (const QString& pair : expected.split(QLatin1Char('|'))) {
            const QString field = pair.section(QLatin1Char('='), 0, 0);
            QVERIFY2(entry.values.contains(field), qPrintable(field));
            QCOMPARE(entry.values.value(field), pair.section(QLatin1Char('='), 1));
        }
        // Every writable column is there, none NULL: the store binds them as text.
        for (const QString& field : PersonEntries::personneFields())
            QVERIFY2(entry.values.contains(field) && !entry.values.value(field).isNull(), qPrintable(field));
        const QString named = entry.missing.join(QStringLiteral(" | "));
        for (const QString& mention : missing)
            QVERIFY2(named.contains(mention), qPrintable(named));
        if (missing.isEmpty())
            QVERIFY2(entry.missing.isEmpty(), qPrintable(named));
        // The source names the file and the line of the person's record.
        QVERIFY(entry.source.startsWith(QStringLiteral("mensuelle.dsn, ligne ")));
        // The contract keeps its own number, the declaration its identity.
        QCOMPARE(entry.contractNumber, QStringLiteral("C00%1").arg(index + 1));
        QCOMPARE(entry.declaration.month, QStringLiteral("01062024"));
        QCOMPARE(entry.declaration.fraction, QStringLiteral("11"));
        // The first five people belong to one establishment and the last four to another.
        QCOMPARE(entry.siret, index < 5 ? QStringLiteral("12345678900012") : QStringLiteral("12345678900038"));
    }

    // A later end block whose reason is a cancellation (099) cancels the end.
    void cancelledEnd()
    {
        // One contract with two end blocks (S21.G00.62) on the same date, the first with reason
        // 059 and the later one with 099.
        const QByteArray bytes = dsnEnvoi("S20.G00.05.001,'01'\nS21.G00.06.001,'123456789'\nS21.G00.11.001,'00012'\n"
                                          "S21.G00.30.002,'A'\nS21.G00.40.001,'01012024'\nS21.G00.40.007,'02'\n"
                                          "S21.G00.62.001,'31012024'\nS21.G00.62.002,'059'\n"
                                          "S21.G00.62.001,'31012024'\nS21.G00.62.002,'099'\n");
        Dsn::File file;
        Dsn::Error error;
        QVERIFY2(Dsn::read(bytes, &file, &error), qPrintable(error.reason));
        ImportEntries entries = DsnMapping::entries(file, QStringLiteral("x.dsn"));
        QCOMPARE(entries.size(), 1);
        // The later 099 block cancels the end, so no exit date remains.
        QCOMPARE(entries.first().values.value(QStringLiteral("date_sortie")), QString());
        QVERIFY(DsnMapping::endReasonLabel(QStringLiteral("059")).contains(QStringLiteral("démission")));

        // QByteArray(bytes) copies before replacing, so bytes keeps 099; with both blocks at 059
        // the end stands.
        QVERIFY(Dsn::read(QByteArray(bytes).replace("'099'", "'059'"), &file, &error));
        entries = DsnMapping::entries(file, QStringLiteral("x.dsn"));
        QCOMPARE(entries.first().values.value(QStringLiteral("date_sortie")), QStringLiteral("31/01/2024"));
        // The exit reason is stored as the shown label with its code.
        QCOMPARE(entries.first().exitReason, QStringLiteral("démission (059)"));
    }
};

QTEST_GUILESS_MAIN(TestDsnMapping)
#include "tst_dsn_mapping.moc"
