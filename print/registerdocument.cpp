#include "registerdocument.h"

#include "documentstyle.h"
#include "lawwords.h"
#include "ledgoraversion.h"
#include "personqueries.h"
#include "vocabulary.h"
#include "workstationmemory.h"

#include <QLocale>

#include <functional>

namespace {

const QString separatorRow = QStringLiteral("<tr><td colspan='13' class='separator'>&nbsp;</td></tr>");
const QString topRule = QStringLiteral("<tr><td colspan='13' style='border:0;background-color: #ccc; font-size: "
                                       "2px;  padding:0 2px;'>&nbsp;</td></tr>");

QString esc(const QString& value)
{
    return value.toHtmlEscaped();
}

// The style sheet; the list printout has no page rule and a slightly
// different body rule.
QString styles(bool registerDocument)
{
    QStringList rules{documentFontRule()};
    if (registerDocument) {
        rules << QStringLiteral("@page {size: landscape;}")
              << QStringLiteral("html,body{ width: 297mm; height:200mm;margin:0; padding:0;font-size: 10px;}");
    } else {
        rules << QStringLiteral("html,body{ width: 297mm; height:200mm;margin:0; padding:0;font-size: 10px; }");
    }
    rules << QStringLiteral("h1{ margin-top: 0; }")
          << QStringLiteral("table{width:100%; padding: 0px; margin: 0px; border:1px solid #ccc;border-collapse: "
                            "collapse;}")
          << QStringLiteral("table thead{ background-color: #eee; display: table-row-group;}")
          << QStringLiteral("table th{ border: 1px solid #ccc; font-weight: bold; font-size: 10px;}")
          << QStringLiteral("table tr.update{ background-color: #EEE; }")
          << QStringLiteral("table tr.update td{ text-decoration: line-through; }")
          << QStringLiteral("table td{ vertical-align: middle; border-left:1px solid #ccc;border-right:1px solid "
                            "#ccc; text-align: center; font-size: 10px; }")
          // A word longer than its room breaks there: the table and the
          // header keep the width of the sheet. Column heads are known words.
          << QStringLiteral("body{ overflow-wrap: anywhere; }")
          << QStringLiteral("table th{ overflow-wrap: normal; }")
          // The parts of an entry taller than a page read from the top.
          << QStringLiteral("table tr.cut td{ vertical-align: top; }")
          << QStringLiteral(".bg_hashed{background: repeating-linear-gradient( 45deg,transparent, transparent "
                            "10px, #ccc 10px, #ccc 20px),linear-gradient(to bottom, #eee, #999 );}")
          << QStringLiteral(".page-break{ page-break-before: always;}")
          << QStringLiteral(".separator{border:0;background-color: #e4e3e3; font-size: 2px;  padding:0 2px;}");
    // The document is UTF-8 and says so: names print as typed, whatever
    // their alphabet.
    return QStringLiteral("<html><head><meta charset=\"utf-8\"><style>") + rules.join(QString())
        + QStringLiteral("</style></head><body>");
}

// The foot of every page closes the table and the page's margin block, and
// names the program that printed it and the seal of the register printed.
QString pageFoot(const QString& seal)
{
    return QStringLiteral("</tbody></table></div><div style='margin-top: 4px; font-size: 8px; color: #888;'>"
                          "Ledgora " LEDGORA_VERSION)
        + (seal.isEmpty() ? QString() : QStringLiteral(" — ") + esc(seal)) + QStringLiteral("</div></div>");
}

// The whole document: hidden source rows, the page template, the empty root
// that print.js fills with pages.
QString document(bool registerDocument, const QString& rows, const QString& pageTop, const QString& seal)
{
    return styles(registerDocument) + QStringLiteral("<div id='source' style='display: none;'>")
        + QStringLiteral(" <table id='datasource'>") + rows + QStringLiteral("</table>")
        + QStringLiteral(" <div class='page'>") + pageTop + pageFoot(seal) + QStringLiteral("</div>")
        + QStringLiteral("</div>") + QStringLiteral("<div id='root'></div>")
        + QStringLiteral("<script src='qrc:/print.js'></script>") + QStringLiteral("</body></html>");
}

QString rightHeaderBlock(const QDate& today)
{
    return QStringLiteral(" <div style='float: right; text-align: right;font-size: 15px;'>")
        + esc(QLocale(QLocale::French, QLocale::France).toString(today, QStringLiteral("dddd dd MMMM yyyy")))
        + QStringLiteral("<br /><span style='font-size: 14px;'>page  {curPage} / {totalPage}</span></div>");
}

// "yyyy-MM-dd" as "dd/MM/yyyy"; another text is shown as stored.
QString registerDate(const QString& stored)
{
    const QString shown = PersonEntries::toShownDate(stored);
    return shown.isEmpty() ? stored : shown;
}

// As the person list shows dates: anything but "yyyy-MM-dd" is no date.
QString listDate(const QString& stored)
{
    return PersonEntries::toShownDate(stored);
}

QString yesNo(const QString& flag)
{
    if (flag == QLatin1String("1"))
        return QStringLiteral("Oui");
    if (flag == QLatin1String("0"))
        return QStringLiteral("Non");
    return QString();
}

// The school, else the agency, else the employer group.
QString partner(const FieldMap& row)
{
    for (const char* field : {"stage_ecole_text", "interim_societe_text"}) {
        const QString value = row.value(QLatin1String(field));
        if (!value.isEmpty())
            return value;
    }
    return row.value(QStringLiteral("ge_societe_text"));
}

// Collects the cells of one entry pair and remembers whether any printed
// value (the first cell aside) is set.
class PairWriter
{
public:
    explicit PairWriter(bool history)
        : m_class(history ? QStringLiteral("update") : QString())
    {
    }

    void cell(const QString& value, const QString& open = QStringLiteral("   <td>"))
    {
        m_anyValue = m_anyValue || !value.isEmpty();
        *m_row += open + esc(value) + QStringLiteral("</td>");
    }
    void spanning(const QString& value) { cell(value, QStringLiteral("   <td rowspan='2'>")); }
    // The first cell does not count as a printed value.
    void firstCell(const QString& value, const QString& open) { *m_row += open + esc(value) + QStringLiteral("</td>"); }
    // An empty name keeps its cell unstruck, so that a history pair does not
    // show a struck blank.
    void name(const QString& value)
    {
        if (value.isEmpty()) {
            *m_row += QStringLiteral("   <td style='text-decoration: none;'>&nbsp;</td>");
            return;
        }
        cell(value, QStringLiteral("   <td >"));
    }
    void secondRow() { m_row = &m_second; }

    bool isEmpty() const { return !m_anyValue; }
    QString html() const
    {
        const QString open = QStringLiteral("<tr class='") + m_class + QStringLiteral("'>");
        return open + m_first + QStringLiteral("</tr>") + open + m_second + QStringLiteral("</tr>");
    }

private:
    QString m_class;
    QString m_first;
    QString m_second;
    QString* m_row = &m_first;
    bool m_anyValue = false;
};

bool isHistory(const FieldMap& row)
{
    return row.value(QStringLiteral("type")) == QLatin1String("update");
}

// The register number of an entry; for its former values, the day they
// were changed, as the person list shows it: later events are entered with
// their date, earlier ones stay. The date is no former value: never struck.
void registerNumberOrDate(PairWriter& w, const FieldMap& r)
{
    if (isHistory(r))
        w.firstCell(r.value(QStringLiteral("sDate")),
                    QStringLiteral("   <td rowspan='2' style='text-decoration: none; white-space: nowrap;'>"));
    else
        w.spanning(r.value(QStringLiteral("num_ordre")));
}

void employeePair(PairWriter& w, const FieldMap& r)
{
    const auto v = [&r](const char* field) { return r.value(QLatin1String(field)); };
    registerNumberOrDate(w, r);
    w.name(v("nom"));
    w.cell(v("sexe").left(1));
    w.cell(v("poste"));
    const QString agency = v("interim_societe_id");
    w.spanning(LawWords::contractCell(v("type_contrat"), v("temps_partiel") == QLatin1String("1"),
                                      !agency.isEmpty() && agency != QLatin1String("0")));
    w.cell(registerDate(v("date_entree")));
    w.cell(registerDate(v("date_sortie")));
    w.cell(v("numero_ss"));
    w.spanning(v("etr_type_doc"));
    w.spanning(v("etr_num_doc"));
    w.spanning(registerDate(v("etr_date_fin")));
    w.spanning(partner(r));
    w.spanning(v("stage_nom_tuteur"));
    w.secondRow();
    w.name(v("prenom"));
    w.cell(registerDate(v("date_naissance")));
    w.cell(v("qualification"));
    w.cell(registerDate(v("autorisation_debut")));
    w.cell(registerDate(v("autorisation_fin")));
    w.cell(v("nationalite"));
}

void internPair(PairWriter& w, const FieldMap& r)
{
    const auto v = [&r](const char* field) { return r.value(QLatin1String(field)); };
    registerNumberOrDate(w, r);
    w.name(v("nom"));
    w.cell(v("sexe").left(1));
    w.cell(v("poste"));
    // The internship's own dates; entries written before they had their
    // fields hold the arrival and the end in the entry and exit dates.
    w.cell(registerDate(v("stage_date_debut").isEmpty() ? v("date_entree") : v("stage_date_debut")));
    w.cell(v("numero_ss"));
    w.spanning(registerDate(v("stage_date_conv")));
    w.spanning(v("stage_num_conv"));
    w.spanning(yesNo(v("stage_remuneration")));
    w.spanning(v("stage_mission"));
    w.spanning(v("lieu"));
    w.spanning(v("stage_nom_tuteur"));
    w.spanning(v("stage_ecole_text"));
    w.secondRow();
    w.name(v("prenom"));
    w.cell(registerDate(v("date_naissance")));
    w.cell(v("type_contrat"));
    w.cell(registerDate(v("date_fin_prevue").isEmpty() ? v("date_sortie") : v("date_fin_prevue")));
    w.cell(v("nationalite"));
}

// The status cell of the registered list: present, left, or the day of a change.
QString listStatus(const FieldMap& r)
{
    if (isHistory(r))
        return r.value(QStringLiteral("sDate"));
    return r.value(QStringLiteral("date_sortie")).isEmpty() ? QStringLiteral("PRÉSENT") : QStringLiteral("SORTIE");
}

void listPair(PairWriter& w, const FieldMap& r, bool registered)
{
    const auto v = [&r](const char* field) { return r.value(QLatin1String(field)); };
    if (registered)
        w.firstCell(listStatus(r), QStringLiteral("   <td style='text-decoration: none;' rowspan='2' width='100'>"));
    w.name(v("nom"));
    w.cell(v("sexe").left(1));
    w.cell(v("poste"), QStringLiteral("   <td height='50%'>"));
    w.cell(listDate(v("date_entree")));
    w.cell(listDate(v("date_sortie")));
    w.spanning(v("nationalite"));
    w.spanning(v("etr_type_doc"));
    w.spanning(v("etr_num_doc"));
    w.spanning(listDate(v("etr_date_fin")));
    w.spanning(partner(r));
    w.cell(listDate(v("stage_date_conv")), QStringLiteral("   <td height='50%'>"));
    w.cell(yesNo(v("stage_remuneration")), QStringLiteral("   <td height='50%'>"));
    w.secondRow();
    w.name(v("prenom"));
    w.cell(listDate(v("date_naissance")));
    w.cell(QString(v("type_contrat"))
               .replace(QLatin1String(Vocabulary::Contract::groupement),
                        QLatin1String(Vocabulary::Contract::groupementShort)));
    w.cell(listDate(v("autorisation_debut")));
    w.cell(listDate(v("autorisation_fin")));
    w.cell(v("stage_num_conv"));
    w.cell(v("stage_nom_tuteur"));
}

// Every row as an entry pair; a separator between two printed pairs (print.js
// closes the last page with one).
QString entryRows(const FieldMapList& rows, const std::function<void(PairWriter&, const FieldMap&)>& fill)
{
    QStringList pairs;
    pairs.reserve(rows.size());
    for (const FieldMap& row : rows) {
        PairWriter writer(isHistory(row));
        fill(writer, row);
        if (!writer.isEmpty())
            pairs << writer.html();
    }
    return pairs.join(separatorRow);
}

QString periodLine(const PrintHeader& header, bool hasRows)
{
    const PrintPeriod& period = header.period;
    switch (period.mode) {
    case PrintPeriod::All:
        return hasRows ? QStringLiteral("Première embauche le ") + header.premiereEmbauche : QString();
    case PrintPeriod::Month:
        return QStringLiteral("Création durant le mois de ") + printMonthNames().value(period.month - 1)
            + QLatin1Char(' ') + QString::number(period.year);
    case PrintPeriod::Year:
        return QStringLiteral("Création durant l'année ") + QString::number(period.year);
    }
    return QString();
}

// A column heading of `field` (or Vocabulary::partner) as `place` names it.
QString heading(const char* field, Vocabulary::Place place, const char* attributes)
{
    return QStringLiteral("   <th") + QLatin1String(attributes) + QLatin1Char('>')
        + esc(Vocabulary::label(field, place)) + QStringLiteral("</th>");
}

// A heading above several columns.
QString groupHeading(const char* utf8, const char* attributes)
{
    return QStringLiteral("   <th") + QLatin1String(attributes) + QLatin1Char('>') + esc(QString::fromUtf8(utf8))
        + QStringLiteral("</th>");
}

QString employeeHead()
{
    using namespace Vocabulary::Field;
    const auto th = [](const char* field, const char* attributes = "") {
        return heading(field, Vocabulary::Place::Register, attributes);
    };
    return QStringLiteral("<thead><tr>") + th(numOrdre, " width='30' rowspan='2'") + th(nom, " width='100'")
        + th(sexe, " width='65'") + th(poste, " width='150'") + th(typeContrat, " width='110' rowspan='2'")
        + th(dateEntree, " width='65'") + th(dateSortie, " width='65'") + th(numeroSs, " width='65'")
        + groupHeading(Vocabulary::foreignerGroup, " colspan='3'") + th(Vocabulary::partner, " width='210' rowspan='2'")
        + th(stageNomTuteur, " width='100' rowspan='2'") + QStringLiteral("</tr><tr>") + th(prenom)
        + th(dateNaissance, " width='30'") + th(qualification) + th(autorisationDebut) + th(autorisationFin)
        + th(nationalite) + th(etrTypeDoc, " width='100'") + th(etrNumDoc, " width='65'")
        + th(etrDateFin, " width='65'") + QStringLiteral("</tr></thead><tbody>");
}

QString internHead()
{
    using namespace Vocabulary::Field;
    const auto th = [](const char* field, const char* attributes = "") {
        return heading(field, Vocabulary::Place::Register, attributes);
    };
    return QStringLiteral("<thead><tr>") + th(numOrdre, " width='30' rowspan='2'") + th(nom, " width='100'")
        + th(sexe, " width='65'") + th(poste, " width='150'") + th(stageDateDebut, " width='65'")
        + th(numeroSs, " width='65'") + groupHeading(Vocabulary::conventionGroup, " colspan='2'")
        + groupHeading(Vocabulary::internshipGroup, " colspan='4'") + th(stageEcoleText, " width='210' rowspan='2'")
        + QStringLiteral("</tr><tr>") + th(prenom) + th(dateNaissance, " width='30'") + th(typeContrat)
        + th(dateFinPrevue) + th(nationalite) + th(stageDateConv) + th(stageNumConv) + th(stageRemuneration)
        + th(stageMission) + th(lieu) + th(stageNomTuteur) + QStringLiteral("</tr></thead><tbody>");
}

QString listHead(bool registered)
{
    using namespace Vocabulary::Field;
    const auto th = [](const char* field, const char* attributes = "") {
        return heading(field, Vocabulary::Place::ListPrint, attributes);
    };
    QString head = QStringLiteral("<thead><tr>");
    if (registered)
        head += QStringLiteral("   <th width='30' rowspan='2'>&nbsp;</th>");
    return head + th(nom, " width='100'") + th(sexe, " width='65'") + th(poste, " width='150'")
        + th(dateEntree, " width='65'") + th(dateSortie, " width='65'") + th(nationalite, " width='65' rowspan='2'")
        + groupHeading(Vocabulary::foreignerGroup, " colspan='3'") + th(Vocabulary::partner, " width='210' rowspan='2'")
        + th(stageDateConv, " width='100'") + th(stageRemuneration, " width='100'") + QStringLiteral("</tr><tr>")
        + th(prenom) + th(dateNaissance, " width='30'") + th(typeContrat) + th(autorisationDebut) + th(autorisationFin)
        + th(etrTypeDoc, " width='100'") + th(etrNumDoc, " width='65'") + th(etrDateFin, " width='65'")
        + th(stageNumConv, " width='100'") + th(stageNomTuteur, " width='100'")
        + QStringLiteral("</tr></thead><tbody>");
}

} // namespace

const QStringList& printMonthNames()
{
    static const QStringList names{QStringLiteral("Janvier"), QStringLiteral("Février"),  QStringLiteral("Mars"),
                                   QStringLiteral("Avril"),   QStringLiteral("Mai"),      QStringLiteral("Juin"),
                                   QStringLiteral("Juillet"), QStringLiteral("Août"),     QStringLiteral("Septembre"),
                                   QStringLiteral("Octobre"), QStringLiteral("Novembre"), QStringLiteral("Décembre")};
    return names;
}

FieldMapList registerRows(RegisterStore* db, int societeId, RegisterKind kind, const PrintPeriod& period, bool* ok)
{
    if (period.mode == PrintPeriod::All)
        return PersonQueries(db).registerEntries(societeId, kind, QDate(), QDate(), ok);
    const QDate first(period.year, period.mode == PrintPeriod::Month ? period.month : 1, 1);
    const QDate next = period.mode == PrintPeriod::Month ? first.addMonths(1) : first.addYears(1);
    return PersonQueries(db).registerEntries(societeId, kind, first, next, ok);
}

QString registerText(RegisterKind kind, const PrintPeriod& period)
{
    QString text = kind == RegisterKind::Salaries ? QStringLiteral("registre des salariés")
                                                  : QStringLiteral("registre des stagiaires");
    switch (period.mode) {
    case PrintPeriod::All:
        return text + QStringLiteral(", toutes les entrées");
    case PrintPeriod::Month:
        return text
            + QStringLiteral(", entrées de %1 %2").arg(printMonthNames().value(period.month - 1)).arg(period.year);
    case PrintPeriod::Year:
        return text + QStringLiteral(", entrées de %1").arg(period.year);
    }
    return text;
}

QString premiereEmbauche(RegisterStore* db, int societeId, RegisterKind kind, bool* ok)
{
    return registerDate(PersonQueries(db).firstHire(societeId, kind, ok).value(QStringLiteral("date_entree")));
}

QString establishmentLine(RegisterStore* db, int societeId)
{
    QStringList sirets;
    const QMap<QString, int> etablissements = db->references().getEtablissementsDsn();
    for (auto it = etablissements.cbegin(); it != etablissements.cend(); ++it) {
        if (it.value() == societeId)
            sirets << it.key();
    }
    QStringList parts;
    if (!sirets.isEmpty())
        parts << QStringLiteral("SIRET ") + sirets.join(QStringLiteral(", "));
    const QString address = db->references().getSociete(societeId).value(QStringLiteral("adresse")).simplified();
    if (!address.isEmpty())
        parts << address;
    return parts.join(QStringLiteral(" — "));
}

bool readRegister(RegisterStore* db, int societeId, RegisterKind kind, const PrintPeriod& period,
                  RegisterContent* content, QString* error)
{
    RegisterContent read;
    const bool whole = db->readSnapshot([&] {
        bool rowsRead = false;
        bool firstRead = false;
        read.rows = registerRows(db, societeId, kind, period, &rowsRead);
        read.premiereEmbauche = rowsRead ? premiereEmbauche(db, societeId, kind, &firstRead) : QString();
        read.seal = WorkstationMemory::editionFooter();
        // Read after the rows only: a failed read keeps its own reason.
        if (!rowsRead || !firstRead)
            return false;
        read.establishment = establishmentLine(db, societeId);
        return true;
    });
    if (!whole) {
        *error = db->lastError();
        return false;
    }
    *content = read;
    return true;
}

QString buildRegisterHtml(RegisterKind kind, const PrintHeader& header, const FieldMapList& rows)
{
    const bool employees = kind == RegisterKind::Salaries;
    QString top = QStringLiteral("<div style='margin:20px;'>")
        + QStringLiteral(" <div style='float: left; font-size:15px;'>Société : <b>") + esc(header.societeName)
        + QStringLiteral("</b>")
        + (header.establishment.isEmpty() ? QString()
                                          : QStringLiteral("<br /><span style='font-size: 12px;'>Établissement : ")
                   + esc(header.establishment) + QStringLiteral("</span>"))
        + QStringLiteral("<br /><span style='font-size: 14px;'>") + esc(periodLine(header, !rows.isEmpty()))
        + QStringLiteral("</span></div>") + rightHeaderBlock(header.today);
    if (employees)
        top += QStringLiteral(" <div style='clear: both;'></div>");
    top += employees ? QStringLiteral("<h1 style='text-align:center'>Registre unique du personnel / Salariés</h1>")
                     : QStringLiteral("<h1 style='text-align:center'>Registre unique du personnel / Stagiaires</h1>");
    top += QStringLiteral("<div><table>") + (employees ? employeeHead() : internHead()) + topRule;
    return document(true, entryRows(rows, employees ? employeePair : internPair), top, header.seal);
}

QString buildListHtml(ListKind kind, const PrintHeader& header, const FieldMapList& rows)
{
    const bool registered = kind == ListKind::Registered;
    QString top = QStringLiteral("<div style='margin:20px;'><div style='float: left; font-size:15px;'>Société : <b>")
        + esc(header.societeName) + QStringLiteral("</b><br /><span style='font-size: 14px;'></span></div>")
        + rightHeaderBlock(header.today);
    top += registered ? QStringLiteral("<h1 style='text-align:center'>&nbsp;</h1>")
                      : QStringLiteral("<h1 style='text-align:center; font-size: 12px;'>Personnes en attente de "
                                       "validation</h1>");
    top += QStringLiteral("<div><table>") + listHead(registered) + topRule;
    return document(false,
                    entryRows(rows, [registered](PairWriter& w, const FieldMap& r) { listPair(w, r, registered); }),
                    top, header.seal);
}
