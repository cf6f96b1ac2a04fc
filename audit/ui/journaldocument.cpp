#include "journaldocument.h"

#include "documentstyle.h"
#include "ledgoraversion.h"

#include <QLocale>

namespace {

QString esc(const QString& value)
{
    return value.toHtmlEscaped();
}

// "yyyy-MM-dd hh:mm:ss" as "dd/MM/yyyy hh:mm:ss".
QString shownDateTime(const QString& stored)
{
    const QDateTime when = QDateTime::fromString(stored, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return when.isValid() ? when.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : stored;
}

QString styles()
{
    return QStringLiteral("<html><head><meta charset=\"utf-8\"><style>") + documentFontRule()
        + QStringLiteral("@page {size: landscape;}"
                         "html,body{ width: 297mm; height:200mm;margin:0; padding:0;font-size: 10px;}"
                         "h1{ margin-top: 0; }"
                         "table{width:100%; padding: 0px; margin: 0px; border:1px solid #ccc;border-collapse: "
                         "collapse;}"
                         "table thead{ background-color: #eee; display: table-row-group;}"
                         "table th{ border: 1px solid #ccc; font-weight: bold; font-size: 10px;}"
                         "table td{ vertical-align: middle; border-left:1px solid #ccc;border-right:1px solid #ccc;"
                         " text-align: left; font-size: 10px; padding: 1px 3px; }"
                         ".page-break{ page-break-before: always;}"
                         ".separator{border:0;background-color: #e4e3e3; font-size: 2px;  padding:0 2px;}")
        + QStringLiteral("</style></head><body>");
}

// Two rows per act, as print.js expects: when, who and what; then the detail.
QString rowPair(const Journal::Row& row)
{
    return QStringLiteral("<tr><td rowspan='2'>") + esc(shownDateTime(row.dateLocale)) + QStringLiteral("<br />UTC ")
        + esc(shownDateTime(row.dateUtc)) + QStringLiteral("</td><td>") + esc(row.compte) + QStringLiteral("</td><td>")
        + esc(row.poste) + QStringLiteral("</td><td>") + esc(row.acte) + QStringLiteral("</td><td>") + esc(row.personne)
        + QStringLiteral("</td></tr><tr><td colspan='4'>") + esc(journalDetail(row))
        + QStringLiteral("&nbsp;</td></tr>");
}

} // namespace

QString journalDetail(const Journal::Row& row)
{
    QStringList parts;
    if (!row.champ.isEmpty())
        parts << QStringLiteral("%1 : « %2 » → « %3 »").arg(row.champ, row.avant, row.apres);
    if (!row.detail.isEmpty())
        parts << row.detail;
    return parts.join(QStringLiteral(" — "));
}

QString journalFilterLine(const Journal::Filter& filter)
{
    QStringList parts;
    if (!filter.personne.trimmed().isEmpty())
        parts << QStringLiteral("personne « %1 »").arg(filter.personne.trimmed());
    if (!filter.compte.isEmpty())
        parts << QStringLiteral("compte « %1 »").arg(filter.compte);
    if (filter.from.isValid())
        parts << QStringLiteral("du %1").arg(filter.from.toString(QStringLiteral("dd/MM/yyyy")));
    if (filter.to.isValid())
        parts << QStringLiteral("au %1").arg(filter.to.toString(QStringLiteral("dd/MM/yyyy")));
    return parts.isEmpty() ? QStringLiteral("Tous les actes")
                           : QStringLiteral("Actes : ") + parts.join(QStringLiteral(", "));
}

QString buildJournalHtml(const QList<Journal::Row>& rows, const QString& filterLine, const QDate& today)
{
    QStringList pairs;
    pairs.reserve(rows.size());
    for (const Journal::Row& row : rows)
        pairs << rowPair(row);
    const QString separator = QStringLiteral("<tr><td colspan='5' class='separator'>&nbsp;</td></tr>");
    const QString top = QStringLiteral("<div style='margin:20px;'>")
        + QStringLiteral(" <div style='float: left; font-size:15px;'>Journal du registre<br /><span style='font-size:"
                         " 14px;'>")
        + esc(filterLine) + QStringLiteral("</span></div>")
        + QStringLiteral(" <div style='float: right; text-align: right;font-size: 15px;'>")
        + esc(QLocale(QLocale::French, QLocale::France).toString(today, QStringLiteral("dddd dd MMMM yyyy")))
        + QStringLiteral("<br /><span style='font-size: 14px;'>page  {curPage} / {totalPage}</span></div>")
        + QStringLiteral(" <div style='clear: both;'></div><h1 style='text-align:center'>Journal des actes</h1>")
        + QStringLiteral("<div><table><thead><tr><th width='130' rowspan='2'>Date (UTC)</th><th width='110'>Compte</th>"
                         "<th width='110'>Poste</th><th width='170'>Acte</th><th>Personne</th></tr>"
                         "<tr><th colspan='4'>Détail</th></tr></thead><tbody>");
    const QString foot = QStringLiteral("</tbody></table></div><div style='margin-top: 4px; font-size: 8px; color: "
                                        "#888;'>Ledgora " LEDGORA_VERSION "</div></div>");
    return styles() + QStringLiteral("<div id='source' style='display: none;'> <table id='datasource'>")
        + pairs.join(separator) + QStringLiteral("</table> <div class='page'>") + top + foot
        + QStringLiteral("</div></div><div id='root'></div><script src='qrc:/print.js'></script></body></html>");
}
