#pragma once

#include <QString>
#include <QStringList>

// The small part of Markdown the user guide is written in, turned into HTML:
// headings (#, ##, ###), paragraphs, lists (- and 1.), tables (| a | b |),
// notes ("> "), fenced code blocks, and inside text **bold**, *italic*,
// `code`, [links](url) and, alone on a line, ![pictures](images/name.png).
// Every text is escaped; nothing of the source passes as markup.
namespace Markdown {

struct Heading
{
    int level;
    QString text;
    QString anchor;
};

struct Document
{
    QString body; // HTML of the document's content
    QList<Heading> headings; // in order, for a table of contents
    QStringList images; // the picture addresses, in order
};

Document toHtml(const QString& markdown);

// The text of one line with its inline marks as HTML.
QString inlineHtml(const QString& text);

// A heading's anchor: lower case letters and digits without accents, words
// joined by "-" ("Fiche de secours" → "fiche-de-secours").
QString anchorFor(const QString& heading);

} // namespace Markdown
