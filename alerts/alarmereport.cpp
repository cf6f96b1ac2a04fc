#include "alarmereport.h"

#include "documentstyle.h"
#include "permitalerts.h"
#include "vocabulary.h"

#include <QLocale>

namespace {

using namespace PermitAlerts; // the columns of the alert list

const QString tableColumns = QStringLiteral("14");

QString head()
{
    return QStringLiteral("<html><head><meta charset='utf-8'>") + QStringLiteral("<style>") + documentFontRule()
        + QStringLiteral("html,body{ margin:0; padding:0;font-size: 10px; }") + QStringLiteral("h1{ margin-top: 0; }")
        + QStringLiteral(
               "table{width:100%; padding: 0px; margin: 0px; border:1px solid #ccc;border-collapse: collapse;}")
        + QStringLiteral("table thead{ background-color: #eee;}")
        + QStringLiteral("table th{ border: 1px solid #ccc; font-weight: bold; font-size: 10px;}")
        + QStringLiteral("table tr.update{ background-color: #EEE; }")
        + QStringLiteral("table tr.update td{ text-decoration: line-through; }")
        + QStringLiteral("table td{ vertical-align: middle; border-left:1px solid #ccc;border-right:1px solid #ccc; "
                         "text-align: center; font-size: 10px; }")
        + QStringLiteral(".bg_hashed{background: repeating-linear-gradient( 45deg,transparent, transparent 10px, "
                         "#ccc 10px, #ccc 20px),linear-gradient(to bottom, #eee, #999 );}")
        + QStringLiteral(".page-break{ page-break-before: always;}")
        + QStringLiteral(".separator{border:0;background-color: #e4e3e3; font-size: 2px;  padding:0 2px;}")
        + QStringLiteral(".page{ width: 297mm; display: flow-root; }") + QStringLiteral("</style>")
        + QStringLiteral("</head><body>");
}

// Texts that wrap can make twenty workers taller than the paper (the table
// then overflows its 705-pixel box), and the web engine would carry the end
// of the page onto an extra sheet without its header. Such a page is shrunk
// until it fits its sheet instead. The pages are laid out at the paper's width
// (297mm), so the height measured here is the printed one.
QString fitPagesScript()
{
    return QStringLiteral("<script>(function () {"
                          " var sheet = %1;"
                          " var pages = document.getElementsByClassName('page');"
                          " for (var i = 0; i < pages.length; ++i) {"
                          "  var box = pages[i].getBoundingClientRect();"
                          "  var table = pages[i].getElementsByTagName('table')[0].getBoundingClientRect();"
                          "  var height = Math.max(box.height, table.bottom - box.top + 20);"
                          "  if (height > sheet) pages[i].style.zoom = sheet / height;"
                          " }"
                          "})();</script>")
        .arg(AlarmeReport::sheetHeight);
}

// A column heading as the printed lists name it.
QString heading(const char* field, const char* attributes = "")
{
    return QStringLiteral("   <th") + QLatin1String(attributes) + QLatin1Char('>')
        + Vocabulary::label(field, Vocabulary::Place::ListPrint).toHtmlEscaped() + QStringLiteral("</th>");
}

QString pageHeader(const QString& societe, const QString& date, int page, int pages)
{
    using namespace Vocabulary::Field;
    return QStringLiteral("<div style='margin:20px;'><div style='float: left; font-size:15px;'>Société : <b>")
        + societe.toHtmlEscaped() + QStringLiteral("</b></div>")
        + QStringLiteral("<div style='float: right; text-align: right;font-size: 15px;'>") + date.toHtmlEscaped()
        + QStringLiteral("<br /><span style='font-size: 14px;'>page  %1 / %2</span></div>").arg(page).arg(pages)
        + QStringLiteral("<h1 style='text-align:center; font-size: 12px;'>Échéance des autorisations de travail</h1>")
        + QStringLiteral("<div style='height:705px;'><table>") + QStringLiteral("<thead><tr>")
        + QStringLiteral("   <th width='30' rowspan='2'>Délais</th>")
        + QStringLiteral("   <th width='30' rowspan='2'>Société</th>") + heading(nom, " width='150'")
        + heading(sexe, " width='65'") + heading(poste) + heading(dateEntree, " width='65'")
        + heading(dateSortie, " width='65'") + heading(nationalite, " width='65' rowspan='2'")
        + QStringLiteral("   <th colspan='3'>") + QString::fromUtf8(Vocabulary::foreignerGroup)
        + QStringLiteral("</th>") + heading(Vocabulary::partner, " width='210' rowspan='2'")
        + heading(stageDateConv, " width='100'") + heading(stageRemuneration, " width='100'") + QStringLiteral("</tr>")
        + QStringLiteral("<tr>") + heading(prenom) + heading(dateNaissance, " width='30'") + heading(typeContrat)
        + heading(autorisationDebut) + heading(autorisationFin) + heading(etrTypeDoc, " width='100'")
        + heading(etrNumDoc, " width='65'") + heading(etrDateFin, " width='65'") + heading(stageNumConv, " width='100'")
        + heading(stageNomTuteur, " width='100'") + QStringLiteral("</tr></thead><tbody>")
        + QStringLiteral("<tr><td colspan='") + tableColumns
        + QStringLiteral("' style='border:0;background-color: #ccc; font-size: 2px;  padding:0 2px;'>&nbsp;</td></tr>");
}

QString pageFoot()
{
    return QStringLiteral("</tbody></table></div></div>");
}

QString cell(const QString& value, const QString& attributes = QString())
{
    return QStringLiteral("   <td") + attributes + QLatin1Char('>') + value.toHtmlEscaped() + QStringLiteral("</td>");
}

QString spanning(const QString& value)
{
    return cell(value, QStringLiteral(" rowspan='2'"));
}

// An empty name keeps its cell's height and is never struck through.
QString nameCell(const QString& value)
{
    if (value.isEmpty())
        return QStringLiteral("   <td style='text-decoration: none;'>&nbsp;</td>");
    return cell(value);
}

QString entryRows(const QStringList& row)
{
    const auto at = [&row](int column) { return row.value(column); };
    QString qualification = at(Qualification);
    qualification.replace(QLatin1String(Vocabulary::Contract::groupement),
                          QLatin1String(Vocabulary::Contract::groupementShort));
    const QString open = QStringLiteral("<tr class=''>"); // no former values in this report
    return open + cell(at(Delais), QStringLiteral(" rowspan='2' width='100'"))
        + cell(at(Societe), QStringLiteral(" rowspan='2' width='100'")) + nameCell(at(Nom)) + cell(at(Sexe).left(1))
        + cell(at(Emploi), QStringLiteral(" height='50%'")) + cell(at(DateEntree)) + cell(at(DateSortie))
        + spanning(at(Nationalite)) + spanning(at(EtrTypeDoc)) + spanning(at(EtrNumDoc)) + spanning(at(EtrDateFin))
        + spanning(at(Partenaire)) + cell(at(DateConvention), QStringLiteral(" height='50%'"))
        + cell(at(Remuneration), QStringLiteral(" height='50%'")) + QStringLiteral("</tr>") + open
        + nameCell(at(Prenom)) + cell(at(DateNaissance)) + cell(qualification) + cell(at(Dpae))
        + cell(at(DateLicenciement)) + cell(at(NumConvention)) + cell(at(NomTuteur)) + QStringLiteral("</tr>");
}

} // namespace

namespace AlarmeReport {

int pageCount(int rowCount)
{
    return qMax(1, (rowCount + reportRowsPerPage - 1) / reportRowsPerPage);
}

QString build(const QString& societe, const QList<QStringList>& rows, const QDate& today)
{
    const QString date = QLocale(QLocale::French, QLocale::France).toString(today, QStringLiteral("dddd dd MMMM yyyy"));
    const int pages = pageCount(rows.size());
    const QString separator
        = QStringLiteral("<tr><td colspan='") + tableColumns + QStringLiteral("' class='separator'>&nbsp;</td></tr>");

    QString html = head();
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            html += QStringLiteral("<div class='page-break'></div>");
        html += QStringLiteral("<div class='page'>") + pageHeader(societe, date, page + 1, pages);
        const int first = page * reportRowsPerPage;
        const int end = qMin(first + reportRowsPerPage, rows.size());
        for (int i = first; i < end; ++i) {
            html += entryRows(rows.at(i));
            if (i + 1 < rows.size())
                html += separator;
        }
        html += pageFoot() + QStringLiteral("</div>");
    }
    return html + fitPagesScript() + QStringLiteral("</body></html>");
}

} // namespace AlarmeReport
