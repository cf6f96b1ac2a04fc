/*
 * Builds the printable HTML of the missing-mentions list as one string. It writes a style block
 * (the document font rule, then page and table rules), a title, a head line with the escaped
 * company name and the date, a table with one row per given row, and a closing count.
 */
#include "mentionsreport.h"

#include "documentstyle.h"

#include <QLocale>

namespace MentionsReport {

QString build(const QString& societe, const QList<QStringList>& rows, const QDate& today)
{
    // Giving thead "display: table-header-group" makes the web engine repeat the column heads on
    // every sheet, and "page-break-inside: avoid" keeps each row whole on one sheet.
    QString html = QStringLiteral("<html><head><meta charset='utf-8'><style>") + documentFontRule()
        + QStringLiteral("@page{ size: A4 portrait; margin: 12mm; }"
                         "body{ font-size: 11px; margin: 0; }"
                         "h1{ font-size: 15px; text-align: center; margin: 0 0 6px 0; }"
                         ".head{ display: flex; justify-content: space-between; margin-bottom: 8px; }"
                         "table{ width: 100%; border-collapse: collapse; }"
                         "thead{ display: table-header-group; background-color: #eee; }"
                         "th, td{ border: 1px solid #ccc; padding: 3px 5px; text-align: left; vertical-align: top; }"
                         "tr{ page-break-inside: avoid; }"
                         "</style></head><body>");
    html += QStringLiteral("<h1>Mentions obligatoires manquantes au registre unique du personnel</h1>");
    // The date goes through a French locale, so day and month names come out in French whatever
    // the system locale is.
    html += QStringLiteral("<div class='head'><div>Société : <b>%1</b></div><div>%2</div></div>")
                .arg(societe.toHtmlEscaped(),
                     QLocale(QLocale::French, QLocale::France).toString(today, QStringLiteral("dddd dd MMMM yyyy")));
    html += QStringLiteral("<table><thead><tr><th>N°</th><th>Nom</th><th>Qualification</th>"
                           "<th>Mentions manquantes</th></tr></thead><tbody>");
    for (const QStringList& row : rows) {
        html += QStringLiteral("<tr>");
        // Cells are written in the order the row gives them. They line up under the four heads
        // only when each row holds reference, name, qualification and missing mentions.
        for (const QString& text : row)
            html += QStringLiteral("<td>") + text.toHtmlEscaped() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    // With no rows, the table still appears with one row spanning the four columns, and the count
    // line reads "0 fiche(s) incomplète(s)."
    if (rows.isEmpty())
        html += QStringLiteral("<tr><td colspan='4'>Aucune fiche incomplète.</td></tr>");
    html += QStringLiteral("</tbody></table><p>%1 fiche(s) incomplète(s).</p></body></html>").arg(rows.size());
    return html;
}

} // namespace MentionsReport
