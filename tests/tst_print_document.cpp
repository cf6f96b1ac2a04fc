// Register and list documents, built from the store without any window.

#include "jobfiles.h"
#include "printsetup.h"
#include "registerdocument.h"
#include "registerstore.h"
#include "testsupport.h"
#include "userdatafolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

// One entry of a document: its row class and the text of the cells of its
// two rows.
struct Entry
{
    // Empty for a current entry and "update" for a pair of former values.
    QString rowClass;
    QStringList first;
    QStringList second;
};

// Counts the separator rows. endsWithSeparator reflects only the last row read, so it tells
// whether the table ends on one.
struct SourceTable
{
    QList<Entry> entries;
    int separators = 0;
    bool endsWithSeparator = false;
};

QString cellText(QString html)
{
    // Tags go first, then entities. &nbsp; becomes nothing so a blank cell reads as empty, and
    // &amp; is decoded last so "&amp;lt;" gives "&lt;" and not "<".
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return html.replace(QStringLiteral("&nbsp;"), QString())
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

// Reads the hidden source table back: pairs of rows, separators between them.
SourceTable sourceTable(const QString& html)
{
    const QString open = QStringLiteral("<table id='datasource'>");
    const int start = html.indexOf(open) + open.size();
    // The body runs from the datasource table's opening tag to the first closing table tag after
    // it.
    const QString body = html.mid(start, html.indexOf(QStringLiteral("</table>"), start) - start);
    // The lazy match ends each row at its own closing tag; group 1 is the optional class and group
    // 2 the row's inner markup.
    static const QRegularExpression row(QStringLiteral("<tr(?: class='([^']*)')?>(.*?)</tr>"));
    static const QRegularExpression cell(QStringLiteral("<td[^>]*>(.*?)</td>"));
    SourceTable table;
    // Points into table.entries only between an append and the next row, and no append happens
    // while it is set, so it never outlives a reallocation.
    Entry* pending = nullptr;
    auto rows = row.globalMatch(body);
    while (rows.hasNext()) {
        const auto match = rows.next();
        // A separator row neither opens nor closes an entry. For rows A1, A2, separator, B1, B2
        // the result is two entries, one separator and endsWithSeparator false.
        table.endsWithSeparator = match.captured(2).contains(QStringLiteral("class='separator'"));
        if (table.endsWithSeparator) {
            ++table.separators;
            continue;
        }
        QStringList cells;
        auto cellMatches = cell.globalMatch(match.captured(2));
        while (cellMatches.hasNext())
            cells << cellText(cellMatches.next().captured(1));
        // Rows other than separators alternate: the first opens an entry with its class and the
        // next fills its second row.
        if (pending) {
            pending->second = cells;
            pending = nullptr;
        } else {
            table.entries.append({match.captured(1), cells, {}});
            pending = &table.entries.last();
        }
    }
    return table;
}

// Cell 1 of an entry's first row is the name, after the number or date in cell 0; a former pair
// whose name did not change gives an empty string.
QStringList names(const SourceTable& table)
{
    QStringList list;
    for (const Entry& entry : table.entries)
        list << entry.first.value(1);
    return list;
}

// Yields an empty string when the document has no period line, as for a company without entries.
QString periodLine(const QString& html)
{
    static const QRegularExpression line(QStringLiteral("<br /><span style='font-size: 14px;'>(.*?)</span>"));
    return line.match(html).captured(1);
}

// Another program that changes an entry's job the moment the store starts
// reading the history of the entries, through its own connection and
// without waiting for any lock.
class OtherWriterDuringHistoryRead
{
public:
    // The second connection opens the same data file with the test key and a busy timeout of 0, so
    // its write fails at once instead of waiting. The trace is set on the store's own connection
    // and fires as the store starts each statement.
    OtherWriterDuringHistoryRead(const QString& file, int personne)
        : m_personne(personne)
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), connectionName);
        other.setDatabaseName(file);
        other.setPassword(TestSupport::testDataFileKey());
        other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        const QVariant handle = QSqlDatabase::database().driver()->handle();
        // The driver handle wraps the store's sqlite3 pointer; an invalid handle leaves no
        // connection to trace.
        m_store = handle.isValid() ? *static_cast<sqlite3* const*>(handle.constData()) : nullptr;
        if (other.open() && m_store)
            sqlite3_trace_v2(m_store, SQLITE_TRACE_STMT, &OtherWriterDuringHistoryRead::onStatement, this);
        // Ready only when the other connection is open and the trace is in place; the test refuses
        // to go on otherwise.
        m_ready = other.isOpen() && m_store;
    }
    ~OtherWriterDuringHistoryRead()
    {
        // The trace is removed before the object goes, since the callback receives this object as
        // its context.
        if (m_store)
            sqlite3_trace_v2(m_store, 0, nullptr, nullptr);
        // Passing false gets the connection without opening it again, so it can be closed and then
        // removed.
        QSqlDatabase::database(connectionName, false).close();
        QSqlDatabase::removeDatabase(connectionName);
    }
    bool isReady() const { return m_ready; }
    bool tried() const { return m_tried; }
    bool wrote() const { return m_wrote; }

private:
    // With SQLITE_TRACE_STMT the last argument is the statement's SQL text. The first statement
    // that reads personnes_updates triggers one write; m_tried keeps it from running again.
    static int onStatement(unsigned, void* context, void*, void* sql)
    {
        auto* self = static_cast<OtherWriterDuringHistoryRead*>(context);
        if (!self->m_tried && QString::fromUtf8(static_cast<const char*>(sql)).contains("FROM personnes_updates"))
            self->write();
        return 0;
    }

    void write()
    {
        m_tried = true;
        QSqlDatabase other = QSqlDatabase::database(connectionName);
        QSqlQuery query(other);
        const QString id = QString::number(m_personne);
        // The four steps are chained so the first failure stops the rest; m_wrote is true only
        // when COMMIT succeeds. The update and its history row together mimic a change of job from
        // Caissière to Responsable.
        m_wrote = query.exec(QStringLiteral("BEGIN IMMEDIATE"))
            && query.exec(QStringLiteral("UPDATE personnes SET poste = 'Responsable' WHERE id = ") + id)
            && query.exec(QStringLiteral("INSERT INTO personnes_updates (personne_id, field_name, field_value, date)"
                                         " VALUES (%1, 'poste', 'Caissière', datetime('now', 'localtime'))")
                              .arg(id))
            && query.exec(QStringLiteral("COMMIT"));
        // A failed step may leave the transaction open on the other connection, so it is rolled
        // back.
        if (!m_wrote)
            query.exec(QStringLiteral("ROLLBACK"));
    }

    static constexpr const char* connectionName = "other-writer";
    int m_personne;
    sqlite3* m_store = nullptr;
    bool m_ready = false;
    bool m_tried = false;
    bool m_wrote = false;
};

} // namespace

class TestPrintDocument : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters m_registers;
    // Taken in initTestCase; each case then opens a new register through m_registers.
    RegisterStore* db = nullptr;
    // The company every helper files entries under and prints for; emptyCompany moves it to a
    // second company.
    int m_societe = 0;

    // A validated entry of the current company; `entree` as typed, dd/MM/yyyy.
    int addPersonne(const QString& nom, const QString& type = QStringLiteral("C.D.I"),
                    const QString& entree = QStringLiteral("01/02/2020"), const FieldMap& extra = {})
    {
        // Every entry gets first name Jeanne and sex Femme, which is why the expected cells show
        // "Jeanne" and "F"; extra can override both. qFatal stops the whole run, because a helper
        // that returns an id cannot use QVERIFY.
        FieldMap personne{{QStringLiteral("nom"), nom},
                          {QStringLiteral("prenom"), QStringLiteral("Jeanne")},
                          {QStringLiteral("sexe"), QStringLiteral("Femme")},
                          {QStringLiteral("type_contrat"), type},
                          {QStringLiteral("date_entree"), entree}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            personne.insert(it.key(), it.value());
        const int id = db->persons().insertPersonne(personne);
        if (!db->persons().validatePersonne(id))
            qFatal("validation failed");
        return id;
    }

    void change(int id, const FieldMap& values)
    {
        // The whole stored entry is read and only the given fields are overlaid, so the update
        // changes nothing else.
        FieldMap data = db->persons().getPersonne(id);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            data.insert(it.key(), it.value());
        QVERIFY(db->persons().updatePersonne(id, data));
    }

    QString registerHtml(RegisterKind kind, const PrintPeriod& period = PrintPeriod::all(),
                         const QString& societeName = QStringLiteral("Atelier"))
    {
        PrintHeader header;
        header.societeName = societeName;
        header.period = period;
        // The first hire is read for the company and kind whatever the period, while the rows
        // follow the period; the "all" row of period shows that first hire in its period line.
        header.premiereEmbauche = premiereEmbauche(db, m_societe, kind);
        return buildRegisterHtml(kind, header, registerRows(db, m_societe, kind, period));
    }

private slots:
    void initTestCase() { db = RegisterStore::getInstance(); }

    void init()
    {
        // Each case starts from a new register with one company, Atelier, made the session
        // company, so addPersonne files entries there.
        QVERIFY(m_registers.openNew());
        m_societe = db->references().insertSociete({{QStringLiteral("nom"), QStringLiteral("Atelier")}});
        db->session().setCompanyId(m_societe);
    }

    void nameChangedOnce()
    {
        // One rename gives two entries: the current one, then a grey pair holding the former
        // value, with one separator between them and none after.
        const int id = addPersonne(QStringLiteral("Dupont"));
        change(id, {{QStringLiteral("nom"), QStringLiteral("Durand")}});
        const SourceTable table = sourceTable(registerHtml(RegisterKind::Salaries));
        QCOMPARE(table.entries.size(), 2);
        const Entry current = table.entries.at(0);
        QCOMPARE(current.rowClass, QString());
        // The first four cells are the register number 1, the current name, the sex letter and the
        // empty job.
        QCOMPARE(current.first.mid(0, 4), (QStringList{"1", "Durand", "F", ""}));
        QCOMPARE(current.second.value(0), QStringLiteral("Jeanne"));
        const Entry former = table.entries.at(1);
        QCOMPARE(former.rowClass, QStringLiteral("update"));
        // No register number: the day of the change, as the person list shows it.
        QSqlQuery day(QStringLiteral("SELECT strftime('%d/%m/%Y', date) FROM personnes_updates"));
        QVERIFY(day.next());
        QCOMPARE(former.first.value(0), day.value(0).toString());
        QCOMPARE(former.first.value(1), QStringLiteral("Dupont"));
        // Only the former name is printed: every other cell of the pair is blank.
        QCOMPARE((former.first.mid(2) + former.second).join(QString()), QString());
        QCOMPARE(table.separators, 1);
        QVERIFY(!table.endsWithSeparator);
        // Neither the day nor the blank first name of the grey pair is struck through.
        const QString html = registerHtml(RegisterKind::Salaries);
        QVERIFY(html.contains(QStringLiteral("<tr class='update'>   <td style='text-decoration: none;'>&nbsp;</td>")));
        QVERIFY(html.contains(QStringLiteral("<tr class='update'>   <td rowspan='2' style='text-decoration: none;")
                              + QStringLiteral(" white-space: nowrap;'>") + day.value(0).toString()));
    }

    void changeWithoutHistoryPair_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        // Three changes that print no pair: the former job was empty, service is not a printed
        // column, and commentaire is a comment.
        QTest::newRow("former value empty") << "poste"
                                            << "Boulanger";
        QTest::newRow("column not printed") << "service"
                                            << "Fournil";
        QTest::newRow("comment") << "commentaire"
                                 << "Rien";
    }

    void changeWithoutHistoryPair()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        const int id = addPersonne(QStringLiteral("Dupont"), QStringLiteral("C.D.I"), QStringLiteral("01/02/2020"),
                                   {{QStringLiteral("service"), QStringLiteral("Vente")}});
        change(id, {{field, value}});
        const SourceTable table = sourceTable(registerHtml(RegisterKind::Salaries));
        // One entry and no separator: the change left no grey pair.
        QCOMPARE(table.entries.size(), 1);
        QCOMPARE(table.separators, 0);
    }

    void twoChangesOnOneDay()
    {
        const int id = addPersonne(QStringLiteral("Dupont"), QStringLiteral("C.D.I"), QStringLiteral("01/02/2020"),
                                   {{QStringLiteral("poste"), QStringLiteral("Vendeuse")}});
        // Two changes on the same day fold into one pair that shows Vendeuse, the value before
        // that day, not Caissière in between.
        change(id, {{QStringLiteral("poste"), QStringLiteral("Caissière")}});
        change(id, {{QStringLiteral("poste"), QStringLiteral("Responsable")}});
        const SourceTable table = sourceTable(registerHtml(RegisterKind::Salaries));
        QCOMPARE(table.entries.size(), 2);
        QCOMPARE(table.entries.at(0).first.value(3), QStringLiteral("Responsable"));
        // Struck through: the job that stood on the register before that day.
        QCOMPARE(table.entries.at(1).first.value(3), QStringLiteral("Vendeuse"));
    }

    void changesOnTwoDays()
    {
        const int id = addPersonne(QStringLiteral("Dupont"), QStringLiteral("C.D.I"), QStringLiteral("01/02/2020"),
                                   {{QStringLiteral("poste"), QStringLiteral("Vendeuse")}});
        change(id, {{QStringLiteral("poste"), QStringLiteral("Caissière")}});
        // Moving the only history row to 2021-05-04 puts the two changes on separate days.
        QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE personnes_updates SET date = '2021-05-04 10:00:00'")));
        change(id, {{QStringLiteral("poste"), QStringLiteral("Responsable")}});
        const SourceTable table = sourceTable(registerHtml(RegisterKind::Salaries));
        // Each day gives its own pair, newest first: Caissière stood before today's change and
        // Vendeuse before the 2021 one, with two separators.
        QCOMPARE(table.entries.size(), 3);
        QCOMPARE(table.entries.at(1).first.value(3), QStringLiteral("Caissière"));
        QCOMPARE(table.entries.at(2).first.value(3), QStringLiteral("Vendeuse"));
        QCOMPARE(table.separators, 2);
    }

    void period_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("line");
        // A month includes its first and last days: 01/03 and 31/03 are in, and 28/02 and 01/04
        // are out.
        QTest::newRow("March 2018") << int(PrintPeriod::Month) << 2018 << 3 << QStringList{"Mars1", "Mars31"}
                                    << "Création durant le mois de Mars 2018";
        QTest::newRow("December 2018") << int(PrintPeriod::Month) << 2018 << 12 << QStringList{"Decembre31"}
                                       << "Création durant le mois de Décembre 2018";
        // The expected lists follow the order of insertion, not the entry dates: Mars1 comes
        // before Fevrier28.
        QTest::newRow("2018") << int(PrintPeriod::Year) << 2018 << 1
                              << QStringList{"Mars1", "Fevrier28", "Mars31", "Avril1", "Decembre31"}
                              << "Création durant l'année 2018";
        // With no bound, the 2019 entry comes too, and the period line shows the first hire, the
        // earliest date among the six.
        QTest::newRow("all") << int(PrintPeriod::All) << 0 << 1
                             << QStringList{"Mars1", "Fevrier28", "Mars31", "Avril1", "Decembre31", "Janvier2019"}
                             << "Première embauche le 28/02/2018";
    }

    void period()
    {
        QFETCH(int, mode);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QStringList, expected);
        QFETCH(QString, line);
        addPersonne(QStringLiteral("Mars1"), QStringLiteral("C.D.I"), QStringLiteral("01/03/2018"));
        addPersonne(QStringLiteral("Fevrier28"), QStringLiteral("C.D.I"), QStringLiteral("28/02/2018"));
        addPersonne(QStringLiteral("Mars31"), QStringLiteral("C.D.D"), QStringLiteral("31/03/2018"));
        addPersonne(QStringLiteral("Avril1"), QStringLiteral("C.D.I"), QStringLiteral("01/04/2018"));
        addPersonne(QStringLiteral("Decembre31"), QStringLiteral("C.D.I"), QStringLiteral("31/12/2018"));
        addPersonne(QStringLiteral("Janvier2019"), QStringLiteral("C.D.I"), QStringLiteral("01/01/2019"));
        // The data rows carry the mode as an int, so it is cast back here.
        const PrintPeriod period{PrintPeriod::Mode(mode), year, month};
        const QString html = registerHtml(RegisterKind::Salaries, period);
        QCOMPARE(names(sourceTable(html)), expected);
        QCOMPARE(periodLine(html), line);
    }

    void internWhoBecameEmployee()
    {
        addPersonne(QStringLiteral("Salarie"));
        const int id = addPersonne(QStringLiteral("Stagiaire"), QStringLiteral("STAGIAIRE"));
        // Changing the intern to C.D.I leaves a former pair with the STAGIAIRE contract.
        change(id, {{QStringLiteral("type_contrat"), QStringLiteral("C.D.I")}});
        addPersonne(QStringLiteral("Autre"), QStringLiteral("STAGIAIRE"));

        const SourceTable employees = sourceTable(registerHtml(RegisterKind::Salaries));
        // In the employees register the changed intern is followed by its pair, whose name cell is
        // empty because the name did not change, while cell 4 holds the former contract.
        QCOMPARE(names(employees), (QStringList{"Salarie", "Stagiaire", ""}));
        QCOMPARE(employees.entries.at(2).first.value(4), QStringLiteral("STAGIAIRE")); // the contract's cell

        const SourceTable interns = sourceTable(registerHtml(RegisterKind::Stagiaires));
        // The changed intern stays in the interns register with its current C.D.I in the second
        // row; Autre is still an intern and Salarie never was.
        QCOMPARE(names(interns), (QStringList{"Stagiaire", "", "Autre"}));
        QCOMPARE(interns.entries.at(0).second.value(2), QStringLiteral("C.D.I"));
        QCOMPARE(interns.entries.at(1).rowClass, QStringLiteral("update"));
        QCOMPARE(interns.entries.at(1).second.value(2), QStringLiteral("STAGIAIRE"));
    }

    void emptyCompany_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("employees") << int(RegisterKind::Salaries);
        QTest::newRow("interns") << int(RegisterKind::Stagiaires);
    }

    void emptyCompany()
    {
        QFETCH(int, kind);
        // Filed under Atelier; the switch below leaves it in another company's register.
        addPersonne(QStringLiteral("Draft")); // another company's entry
        // The assignment inside the call also moves m_societe, so registerHtml prints the new,
        // empty company.
        db->session().setCompanyId(m_societe
                                   = db->references().insertSociete({{QStringLiteral("nom"), QStringLiteral("Vide")}}));
        const QString html = registerHtml(RegisterKind(kind));
        QCOMPARE(sourceTable(html).entries.size(), 0);
        QCOMPARE(periodLine(html), QString());
        // An empty register still carries its page numbering, an empty body row spanning 13
        // columns and the print script. The clearing block appears only for employees.
        QVERIFY(html.contains(QStringLiteral("page  {curPage} / {totalPage}")));
        QVERIFY(html.contains(QStringLiteral("</tr></thead><tbody><tr><td colspan='13' style='border:0;")));
        QVERIFY(html.contains(QStringLiteral("<div id='root'></div><script src='qrc:/print.js'></script>")));
        QCOMPARE(html.contains(QStringLiteral("<div style='clear: both;'></div>")),
                 RegisterKind(kind) == RegisterKind::Salaries);
    }

    void valuesPrintedAsTyped_data()
    {
        QTest::addColumn<QString>("societe");
        QTest::addColumn<QString>("nom");
        // Markup characters, letters outside Latin-1 and the page placeholders must reach the
        // document as typed.
        QTest::newRow("markup characters") << "Dupont & Fils <SARL> \"Le Four\""
                                           << "O'Brien & <Cie>";
        QTest::newRow("outside Latin-1") << "Łódź Café"
                                         << "Łukasz Nguyễn";
        QTest::newRow("placeholder text") << "{curPage} & co"
                                          << "{totalPage}";
    }

    void valuesPrintedAsTyped()
    {
        QFETCH(QString, societe);
        QFETCH(QString, nom);
        addPersonne(nom, QStringLiteral("C.D.I"), QStringLiteral("01/02/2020"),
                    {{QStringLiteral("poste"), QStringLiteral("<b>Chef</b>")}});
        const QString html = registerHtml(RegisterKind::Salaries, PrintPeriod::all(), societe);
        QVERIFY(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
        // The company name appears escaped in the header.
        QVERIFY(html.contains(QStringLiteral("Société : <b>") + societe.toHtmlEscaped() + QStringLiteral("</b>")));
        // The job typed as markup never appears as markup; it comes back as typed only once
        // cellText decodes the entities.
        QVERIFY(!html.contains(QStringLiteral("<b>Chef</b>")));
        const Entry entry = sourceTable(html).entries.value(0);
        QCOMPARE(entry.first.value(1), nom);
        QCOMPARE(entry.first.value(3), QStringLiteral("<b>Chef</b>"));
    }

    void employeeCells()
    {
        addPersonne(QStringLiteral("Dupont"), QStringLiteral("GROUPEMENT D'EMPLOYEUR"), QStringLiteral("01/02/2020"),
                    {{QStringLiteral("poste"), QStringLiteral("Boulanger")},
                     {QStringLiteral("sexe"), QStringLiteral("Homme")},
                     {QStringLiteral("temps_partiel"), QStringLiteral("0")},
                     {QStringLiteral("date_sortie"), QStringLiteral("03/04/2021")},
                     {QStringLiteral("numero_ss"), QStringLiteral("1 80 01")},
                     {QStringLiteral("etr_type_doc"), QStringLiteral("Titre de séjour")},
                     {QStringLiteral("etr_num_doc"), QStringLiteral("AB12")},
                     {QStringLiteral("etr_date_fin"), QStringLiteral("05/06/2022")},
                     {QStringLiteral("ge_societe_text"), QStringLiteral("GE Ouest")},
                     {QStringLiteral("interim_societe_text"), QStringLiteral("Interim Nord")},
                     {QStringLiteral("stage_nom_tuteur"), QStringLiteral("M. Tuteur")},
                     {QStringLiteral("date_naissance"), QStringLiteral("07/08/1990")},
                     {QStringLiteral("autorisation_debut"), QStringLiteral("01/02/2020")},
                     {QStringLiteral("nationalite"), QStringLiteral("Marocaine")},
                     {QStringLiteral("qualification"), QStringLiteral("Ouvrier, coefficient 185")}});
        const Entry entry = sourceTable(registerHtml(RegisterKind::Salaries)).entries.value(0);
        // Thirteen cells in the first row. GE Ouest does not appear, while Interim Nord fills cell
        // 11, and the contract cell adds the explanation for a groupement d'employeurs.
        QCOMPARE(entry.first,
                 (QStringList{"1", "Dupont", "H", "Boulanger",
                              "GROUPEMENT D'EMPLOYEUR — salarié mis à disposition par un groupement d'employeurs",
                              "01/02/2020", "03/04/2021", "1 80 01", "Titre de séjour", "AB12", "05/06/2022",
                              "Interim Nord", "M. Tuteur"}));
        // Six cells in the second row: first name, birth date, qualification, authorisation start,
        // an empty cell and nationality.
        QCOMPARE(entry.second,
                 (QStringList{"Jeanne", "07/08/1990", "Ouvrier, coefficient 185", "01/02/2020", "", "Marocaine"}));
    }

    // The contract's cell: the stored code, then the words of D1221-23.
    void contractInTheLawsWords_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("partTime");
        QTest::addColumn<QString>("agency");
        QTest::addColumn<QString>("cell");
        // Each row gives contract type, part-time flag and agency id, then the expected cell. Only
        // the directly hired extra and the full-time C.D.I keep the bare code.
        QTest::newRow("fixed term, 9°") << "C.D.D"
                                        << "0"
                                        << ""
                                        << "C.D.D — contrat à durée déterminée";
        QTest::newRow("seasonal is fixed term") << "CONTRAT SAISONNIER"
                                                << "0"
                                                << ""
                                                << "CONTRAT SAISONNIER — contrat à durée déterminée";
        QTest::newRow("part time, 12°") << "C.D.I"
                                        << "1"
                                        << ""
                                        << "C.D.I — salarié à temps partiel";
        QTest::newRow("apprentice part time, 13° and 12°") << "APPRENTI"
                                                           << "1"
                                                           << ""
                                                           << "APPRENTI — apprenti, salarié à temps partiel";
        QTest::newRow("professionalisation, 13°") << "CONTRAT PRO."
                                                  << "0"
                                                  << ""
                                                  << "CONTRAT PRO. — contrat de professionnalisation";
        // An agency id is what turns the extra into an agency worker; the next row, without one,
        // keeps the bare code.
        QTest::newRow("agency worker, 10°") << "TEMPORAIRE (EXTRA / VACATAIRE)"
                                            << "0"
                                            << "4"
                                            << "TEMPORAIRE (EXTRA / VACATAIRE) — salarié temporaire";
        QTest::newRow("extra hired directly") << "TEMPORAIRE (EXTRA / VACATAIRE)"
                                              << "0"
                                              << ""
                                              << "TEMPORAIRE (EXTRA / VACATAIRE)";
        QTest::newRow("open-ended full time") << "C.D.I"
                                              << "0"
                                              << ""
                                              << "C.D.I";
    }

    void contractInTheLawsWords()
    {
        QFETCH(QString, type);
        QFETCH(QString, partTime);
        QFETCH(QString, agency);
        QFETCH(QString, cell);
        addPersonne(QStringLiteral("Dupont"), type, QStringLiteral("01/02/2020"),
                    {{QStringLiteral("temps_partiel"), partTime}, {QStringLiteral("interim_societe_id"), agency}});
        const Entry entry = sourceTable(registerHtml(RegisterKind::Salaries)).entries.value(0);
        QCOMPARE(entry.first.value(4), cell);
    }

    void internCells()
    {
        addPersonne(QStringLiteral("Petit"), QStringLiteral("STAGIAIRE"), QStringLiteral("01/02/2020"),
                    {{QStringLiteral("stage_date_conv"), QStringLiteral("15/01/2020")},
                     {QStringLiteral("stage_num_conv"), QStringLiteral("C-42")},
                     {QStringLiteral("stage_remuneration"), QStringLiteral("1")},
                     {QStringLiteral("stage_mission"), QStringLiteral("Vente")},
                     {QStringLiteral("lieu"), QStringLiteral("Nantes")},
                     {QStringLiteral("stage_nom_tuteur"), QStringLiteral("M. Tuteur")},
                     {QStringLiteral("stage_ecole_text"), QStringLiteral("Lycée & Co")}});
        const Entry entry = sourceTable(registerHtml(RegisterKind::Stagiaires)).entries.value(0);
        // stage_remuneration "1" prints as "Oui", and cell 4 holds the entry date.
        QCOMPARE(entry.first,
                 (QStringList{"1", "Petit", "F", "", "01/02/2020", "", "15/01/2020", "C-42", "Oui", "Vente", "Nantes",
                              "M. Tuteur", "Lycée & Co"}));
        QCOMPARE(entry.second, (QStringList{"Jeanne", "", "STAGIAIRE", "", ""}));
    }

    // L1221-13: the register names its establishment, by SIRET and address.
    void establishmentInTheHeader()
    {
        addPersonne(QStringLiteral("Dupont"));
        RegisterContent content;
        QString error;
        QVERIFY(readRegister(db, m_societe, RegisterKind::Salaries, PrintPeriod::all(), &content, &error));
        // Nothing has been remembered for this company yet, so the establishment stays empty.
        QCOMPARE(content.establishment, QString()); // nothing known: nothing invented
        const int other = db->references().insertSociete({{QStringLiteral("nom"), QStringLiteral("Autre")}});
        // An establishment is remembered for another company as well, so the header must pick this
        // company's SIRET only.
        QVERIFY(db->references().rememberEtablissementDsn(QStringLiteral("98765432100017"), other));
        QVERIFY(db->references().rememberEtablissementDsn(QStringLiteral("12345678900012"), m_societe));
        FieldMap societe = db->references().getSociete(m_societe);
        societe.insert(QStringLiteral("adresse"), QStringLiteral("3 rue du Port\n69002 Lyon"));
        QVERIFY(db->references().updateSociete(m_societe, societe));
        QVERIFY(readRegister(db, m_societe, RegisterKind::Salaries, PrintPeriod::all(), &content, &error));
        // The address's line break becomes a space: "3 rue du Port\n69002 Lyon" gives "3 rue du
        // Port 69002 Lyon" after the SIRET.
        QCOMPARE(content.establishment, QStringLiteral("SIRET 12345678900012 — 3 rue du Port 69002 Lyon"));
        PrintHeader header;
        header.societeName = QStringLiteral("Atelier");
        header.establishment = content.establishment;
        // The header takes the establishment read above, and the document prints it after
        // "Établissement : ".
        const QString html = buildRegisterHtml(RegisterKind::Salaries, header, content.rows);
        QVERIFY(html.contains(QStringLiteral("Établissement : SIRET 12345678900012 — 3 rue du Port 69002 Lyon")));
    }

    // An internship's own dates; a civic-service volunteer is in the same part.
    void internPlannedDates()
    {
        addPersonne(QStringLiteral("Petit"), QStringLiteral("VOLONTAIRE SERVICE CIVIQUE"), QStringLiteral("01/02/2020"),
                    {{QStringLiteral("stage_date_debut"), QStringLiteral("03/02/2020")},
                     {QStringLiteral("date_fin_prevue"), QStringLiteral("31/07/2020")}});
        const Entry entry = sourceTable(registerHtml(RegisterKind::Stagiaires)).entries.value(0);
        // Cell 4 shows the internship's start (03/02/2020) instead of the entry date (01/02/2020),
        // and the planned end fills the second row's cell 3.
        QCOMPARE(entry.first.value(4), QStringLiteral("03/02/2020"));
        QCOMPARE(entry.second, (QStringList{"Jeanne", "", "VOLONTAIRE SERVICE CIVIQUE", "31/07/2020", ""}));
        // The volunteer is never in the employees register.
        QVERIFY(sourceTable(registerHtml(RegisterKind::Salaries)).entries.isEmpty());
    }

    void listPrintout_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("registered") << int(ListKind::Registered);
        QTest::newRow("pending") << int(ListKind::Pending);
    }

    void listPrintout()
    {
        QFETCH(int, kind);
        const bool registered = ListKind(kind) == ListKind::Registered;
        // Built by hand and passed straight to buildListHtml with no store. It holds one entry
        // with two changes, the second of a column not printed, and a leaver with a birth date
        // that is not a date.
        const FieldMapList rows{
            {{"id", "1"},
             {"nom", "Dupont & Fils"},
             {"prenom", "Marc"},
             {"sexe", "Homme"},
             {"poste", "Livreur"},
             {"type_contrat", "GROUPEMENT D'EMPLOYEUR"},
             {"date_entree", "2020-02-01"},
             {"ge_societe_text", "GE Ouest"},
             {"stage_remuneration", "0"},
             {"stage_num_conv", "N1"}},
            {{"type", "update"}, {"id", "1"}, {"sDate", "04-05-2021"}, {"nom", "Dupond"}},
            {{"type", "update"}, {"id", "1"}, {"sDate", "03-05-2021"}, {"service", "Atelier"}},
            {{"id", "2"}, {"nom", "Martin"}, {"date_sortie", "2021-01-31"}, {"date_naissance", "pas une date"}}};
        PrintHeader header;
        header.societeName = QStringLiteral("Atelier");
        const QString html = buildListHtml(ListKind(kind), header, rows);
        const SourceTable table = sourceTable(html);
        QCOMPARE(table.entries.size(), 3); // the change of an unprinted column gives no pair
        QCOMPARE(table.separators, 2);
        // Stored dates print as dd/MM/yyyy and the "0" remuneration as "Non".
        QStringList first{"Dupont & Fils", "H", "Livreur", "01/02/2020", "", "", "", "", "", "GE Ouest", "", "Non"};
        QStringList second{"Marc", "", "G.E", "", "", "N1", ""};
        // Only the registered list has a leading status cell: PRÉSENT, the date of a change or
        // SORTIE.
        if (registered)
            first.prepend(QStringLiteral("PRÉSENT"));
        QCOMPARE(table.entries.at(0).first, first);
        QCOMPARE(table.entries.at(0).second, second);
        QCOMPARE(table.entries.at(1).rowClass, QStringLiteral("update"));
        // The registered list's extra cell shifts the former name from cell 0 to cell 1.
        QCOMPARE(table.entries.at(1).first.value(registered ? 1 : 0), QStringLiteral("Dupond"));
        if (registered) {
            // The change's sDate prints as given, without reformatting.
            QCOMPARE(table.entries.at(1).first.value(0), QStringLiteral("04-05-2021"));
            QCOMPARE(table.entries.at(2).first.value(0), QStringLiteral("SORTIE"));
        }
        QCOMPARE(table.entries.at(2).first.value(registered ? 5 : 4), QStringLiteral("31/01/2021"));
        // A birth date that is not a date prints as an empty cell.
        QCOMPARE(table.entries.at(2).second.value(1), QString());
        // Only the pending list carries the title of persons awaiting validation, and neither list
        // carries a page rule.
        QCOMPARE(html.contains(QStringLiteral("Personnes en attente de validation")), !registered);
        QVERIFY(!html.contains(QStringLiteral("@page")));
    }

    // The reads of a document fail as a whole: never an empty register for
    // one that could not be read. A company without entries still gives its
    // empty register.
    void failedReadMakesNoDocument_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("lock taken after the opening") << "lock"
                                                      << "occupé par un autre poste";
        QTest::newRow("damaged page of the entries") << "damage"
                                                     << "endommagé";
        QTest::newRow("no entry at all") << "none" << QString();
    }

    void failedReadMakesNoDocument()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        if (fault != QLatin1String("none")) {
            // Thirty validated entries fill the table; the "none" row leaves it empty.
            for (int i = 0; i < 30; ++i)
                addPersonne(QStringLiteral("Nom%1").arg(i));
        }
        const QString file = db->dataFilePath();
        if (fault == QLatin1String("damage")) {
            QSqlQuery root(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'personnes'"));
            QVERIFY(root.next());
            const qint64 page = root.value(0).toLongLong();
            QSqlQuery size(QStringLiteral("PRAGMA page_size"));
            QVERIFY(size.next());
            const qint64 pageSize = size.value(0).toLongLong();
            // Both statements are finished so none of the store's reads is still running when the
            // file is rewritten underneath.
            root.finish();
            size.finish();
            QFile raw(file);
            QVERIFY(raw.open(QIODevice::ReadWrite));
            // Pages are numbered from 1, so page p starts at (p - 1) * pageSize; with page 2 and
            // 4096-byte pages the write lands at 4096 + 2048 = 6144.
            QVERIFY(raw.seek((page - 1) * pageSize + pageSize / 2));
            QCOMPARE(raw.write(QByteArray(64, '\x5a')), qint64(64));
            raw.close();
            // Opened again, as another program would find the file.
            QVERIFY(db->openDataFile(file));
        }
        QScopedPointer<TestSupport::ExclusiveLock> lock;
        if (fault == QLatin1String("lock")) {
            // The store waits at most 100 ms for the lock, then reports it as taken.
            QVERIFY(QSqlQuery(QStringLiteral("PRAGMA busy_timeout = 100")).isActive());
            lock.reset(new TestSupport::ExclusiveLock(file));
            QVERIFY(lock->isLocked());
        }
        RegisterContent content;
        // Prefilled with one row: a failed read must leave it as it is, and a successful one must
        // replace it.
        content.rows << FieldMap{{QStringLiteral("nom"), QStringLiteral("avant")}};
        QString error;
        const bool read = readRegister(db, m_societe, RegisterKind::Salaries, PrintPeriod::all(), &content, &error);
        // The lock is released before the checks so the lock taken at the end can succeed.
        lock.reset();
        QCOMPARE(read, reason.isEmpty());
        if (read) {
            QVERIFY(content.rows.isEmpty());
            QVERIFY(content.premiereEmbauche.isEmpty());
        } else {
            QVERIFY2(error.contains(reason), qPrintable(error));
            QCOMPARE(content.rows.size(), 1); // left as it was
        }
        // No lock is left behind: another program may write at once.
        TestSupport::ExclusiveLock after(file);
        QVERIFY(after.isLocked());
    }

    // Entries and their history come from one instant: a change another
    // program makes between the two reads never shows the current value as
    // a former one too.
    void oneSnapshot()
    {
        const int id = addPersonne(QStringLiteral("Dupont"), QStringLiteral("C.D.I"), QStringLiteral("01/02/2020"),
                                   {{QStringLiteral("poste"), QStringLiteral("Vendeuse")}});
        // The register now shows Caissière with one former value, Vendeuse.
        change(id, {{QStringLiteral("poste"), QStringLiteral("Caissière")}});

        // The writer fires when the read reaches personnes_updates; a write getting in at that
        // point would add Caissière as a former value while it is still current.
        OtherWriterDuringHistoryRead writer(db->dataFilePath(), id);
        QVERIFY(writer.isReady());
        RegisterContent content;
        QString error;
        QVERIFY2(readRegister(db, m_societe, RegisterKind::Salaries, PrintPeriod::all(), &content, &error),
                 qPrintable(error));
        QVERIFY(writer.tried());
        // The other program waits for the snapshot to end.
        QVERIFY(!writer.wrote());
        QCOMPARE(content.rows.size(), 2);
        QCOMPARE(content.rows.at(0).value(QStringLiteral("poste")), QStringLiteral("Caissière"));
        QCOMPARE(content.rows.at(1).value(QStringLiteral("poste")), QStringLiteral("Vendeuse"));
    }

    // Print files that killed jobs of older versions left go; those of jobs
    // still running in such a version (holding their mark) stay, and a link
    // of that name is never followed.
    void leftoverPrintFiles()
    {
        // Three print files are made: one left over, one held open and marked in use, and one that
        // is a link to a file outside the folder.
        QVERIFY(QDir().mkpath(userDataFolder()));
        const QDir folder(userDataFolder());
        const QString leftover = folder.filePath(QStringLiteral("impression-Zz99zz.html"));
        const QString running = folder.filePath(QStringLiteral("impression-Rr11rr.html"));
        const QString link = folder.filePath(QStringLiteral("impression-Ll22ll.html"));
        QTemporaryDir outside;
        const QString linked = QDir(outside.path()).filePath(QStringLiteral("kept.html"));
        for (const QString& path : {leftover, running, linked}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<html>Dupont 1 80 01</html>");
        }
        QVERIFY(QFile::link(linked, link));
        QFile runningJob(running);
        QVERIFY(runningJob.open(QIODevice::ReadOnly));
        QVERIFY(JobFiles::markInUse(runningJob));

        // The first pass removes only the leftover; the marked file, the link and the link's
        // target all remain.
        QCOMPARE(removeLeftoverPrintFiles(), 1);
        QVERIFY(!QFile::exists(leftover));
        QVERIFY(QFile::exists(running));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(QFile::exists(linked));
        runningJob.close();
        // Once the handle is closed, the mark no longer holds and the second pass removes the
        // formerly running file; the link is still left, and the test removes it.
        QCOMPARE(removeLeftoverPrintFiles(), 1);
        QVERIFY(!QFile::exists(running));
        QVERIFY(QFile::remove(link));
    }

    void premiereAnneeEntree()
    {
        // 1980 is returned while the company has no dated, validated entry.
        QCOMPARE(db->persons().getPremiereAnneeEntree(m_societe), 1980);
        addPersonne(QStringLiteral("SansDate"), QStringLiteral("C.D.I"), QString());
        QCOMPARE(db->persons().getPremiereAnneeEntree(m_societe), 1980);
        addPersonne(QStringLiteral("A"), QStringLiteral("C.D.I"), QStringLiteral("01/02/2015"));
        addPersonne(QStringLiteral("B"), QStringLiteral("STAGIAIRE"), QStringLiteral("31/12/2009"));
        // A draft dated 2001 does not count, so the earliest year comes from the validated
        // intern's 2009, ahead of the employee's 2015.
        db->persons().insertPersonne({{QStringLiteral("nom"), QStringLiteral("Brouillon")},
                                      {QStringLiteral("date_entree"), QStringLiteral("01/01/2001")}});
        QCOMPARE(db->persons().getPremiereAnneeEntree(m_societe), 2009);
        // An id no company has gives 1980 as well.
        QCOMPARE(db->persons().getPremiereAnneeEntree(m_societe + 1), 1980);
    }
};

// Runs without a GUI application; the moc include is needed because the Q_OBJECT class is declared
// in this file.
QTEST_GUILESS_MAIN(TestPrintDocument)
#include "tst_print_document.moc"
