/*
 * Turns the guide's Markdown into HTML in one forward pass. Converter splits the text into lines
 * without carriage returns. run() inspects each trimmed line and hands it to a block reader, which
 * consumes lines by moving the shared cursor m_at and appends HTML to m_document. Text inside
 * blocks goes through inlineHtml, which walks character by character and asks inlineMark whether a
 * mark opens there, recursing for bold, italic and link text. Headings also record made-distinct
 * anchors and pictures record their addresses for the caller.
 */
#include "markdown.h"

#include <QRegularExpression>

namespace Markdown {

namespace {

// One to three "#" then a space: "#### Titre" does not match (the fourth "#" is not a space) and
// becomes a paragraph.
const QRegularExpression headingLine(QStringLiteral("^(#{1,3})\\s+(.*)$"));
const QRegularExpression bulletLine(QStringLiteral("^[-*]\\s+(.*)$"));
// Both "1." and "1)" start a numbered item.
const QRegularExpression numberLine(QStringLiteral("^\\d+[.)]\\s+(.*)$"));
// A picture must fill the whole line, and its address may hold no space or ")".
const QRegularExpression pictureLine(QStringLiteral("^!\\[([^\\]]*)\\]\\(([^)\\s]+)\\)$"));
// The separator line under a table head: cells of at least three dashes with optional colons, as
// in "|---|:---:|".
const QRegularExpression tableRule(QStringLiteral("^\\|?\\s*:?-{3,}:?\\s*(\\|\\s*:?-{3,}:?\\s*)*\\|?$"));

// "| a |  | b |" gives "a", "", "b": only one leading and one trailing pipe are dropped, and inner
// empty cells are kept.
QStringList tableCells(QString line)
{
    line = line.trimmed();
    if (line.startsWith(QLatin1Char('|')))
        line.remove(0, 1);
    if (line.endsWith(QLatin1Char('|')))
        line.chop(1);
    QStringList cells = line.split(QLatin1Char('|'));
    for (QString& cell : cells)
        cell = cell.trimmed();
    return cells;
}

// Reads the document line by line; each block ends where another begins.
class Converter
{
public:
    explicit Converter(const QString& markdown)
        : m_lines(markdown.split(QLatin1Char('\n')))
    {
        // Dropping "\r" lets files with CRLF line ends parse like LF ones.
        for (QString& line : m_lines) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
        }
    }

    Document run()
    {
        // Branch order matters: fences are checked before everything else, and a "|" line opens a
        // table only when the next line is a separator; otherwise it becomes a paragraph.
        while (m_at < m_lines.size()) {
            const QString line = m_lines.at(m_at);
            const QString trimmed = line.trimmed();
            if (trimmed.isEmpty())
                ++m_at;
            else if (trimmed.startsWith(QStringLiteral("```")))
                codeBlock();
            else if (headingLine.match(trimmed).hasMatch())
                heading(headingLine.match(trimmed));
            else if (pictureLine.match(trimmed).hasMatch())
                picture(pictureLine.match(trimmed));
            else if (bulletLine.match(trimmed).hasMatch())
                list(bulletLine, QStringLiteral("ul"));
            else if (numberLine.match(trimmed).hasMatch())
                list(numberLine, QStringLiteral("ol"));
            else if (trimmed.startsWith(QLatin1Char('|')) && m_at + 1 < m_lines.size()
                     && tableRule.match(m_lines.at(m_at + 1).trimmed()).hasMatch())
                table();
            else if (trimmed.startsWith(QLatin1Char('>')))
                note();
            else
                paragraph();
        }
        return m_document;
    }

private:
    // A paragraph stops at any line this accepts. Any line starting with "|" ends it, even when no
    // table follows.
    bool startsBlock(const QString& trimmed) const
    {
        return trimmed.isEmpty() || trimmed.startsWith(QStringLiteral("```")) || headingLine.match(trimmed).hasMatch()
            || pictureLine.match(trimmed).hasMatch() || bulletLine.match(trimmed).hasMatch()
            || numberLine.match(trimmed).hasMatch() || trimmed.startsWith(QLatin1Char('|'))
            || trimmed.startsWith(QLatin1Char('>'));
    }

    void codeBlock()
    {
        QStringList code;
        // Code lines keep their indentation and are only escaped, with no inline marks. An
        // unclosed fence runs to the end of the text, and the ++m_at after it then passes the last
        // line, which ends run()'s loop.
        for (++m_at; m_at < m_lines.size() && !m_lines.at(m_at).trimmed().startsWith(QStringLiteral("```")); ++m_at)
            code << m_lines.at(m_at).toHtmlEscaped();
        ++m_at; // the closing fence
        m_document.body
            += QStringLiteral("<pre><code>") + code.join(QLatin1Char('\n')) + QStringLiteral("</code></pre>\n");
    }

    void heading(const QRegularExpressionMatch& match)
    {
        const int level = match.captured(1).size();
        const QString text = match.captured(2).trimmed();
        QString anchor = anchorFor(text);
        // Two headings of the same text keep distinct anchors.
        for (int n = 2; m_anchors.contains(anchor); ++n)
            anchor = anchorFor(text) + QLatin1Char('-') + QString::number(n);
        m_anchors << anchor;
        m_document.headings << Heading{level, text, anchor};
        // %1 appears twice, so the level number fills both the opening and closing tag.
        m_document.body += QStringLiteral("<h%1 id=\"%2\">%3</h%1>\n").arg(level).arg(anchor, inlineHtml(text));
        ++m_at;
    }

    void picture(const QRegularExpressionMatch& match)
    {
        const QString caption = match.captured(1).trimmed();
        const QString source = match.captured(2);
        m_document.images << source;
        // The address and the alt text are escaped; the caption shown below also gets inline
        // marks.
        m_document.body += QStringLiteral("<figure><img src=\"%1\" alt=\"%2\"/>")
                               .arg(source.toHtmlEscaped(), caption.toHtmlEscaped());
        if (!caption.isEmpty())
            m_document.body += QStringLiteral("<figcaption>") + inlineHtml(caption) + QStringLiteral("</figcaption>");
        m_document.body += QStringLiteral("</figure>\n");
        ++m_at;
    }

    // An item goes on over the indented lines that follow it.
    void list(const QRegularExpression& itemLine, const QString& tag)
    {
        QStringList items;
        while (m_at < m_lines.size()) {
            const QString line = m_lines.at(m_at);
            const QRegularExpressionMatch item = itemLine.match(line.trimmed());
            // An item line must not start with two spaces. A non-empty line that does start with
            // two spaces continues the last item: "- a" then "  b" gives one item "a b". A blank
            // line, or an item of the other list kind, ends the list.
            if (item.hasMatch() && !line.startsWith(QStringLiteral("  ")))
                items << item.captured(1).trimmed();
            else if (!items.isEmpty() && line.startsWith(QStringLiteral("  ")) && !line.trimmed().isEmpty())
                items.last() += QLatin1Char(' ') + line.trimmed();
            else
                break;
            ++m_at;
        }
        m_document.body += QLatin1Char('<') + tag + QStringLiteral(">\n");
        for (const QString& item : items)
            m_document.body += QStringLiteral("<li>") + inlineHtml(item) + QStringLiteral("</li>\n");
        m_document.body += QStringLiteral("</") + tag + QStringLiteral(">\n");
    }

    void table()
    {
        m_document.body += QStringLiteral("<table>\n<thead><tr>");
        // The first line gives the head cells; m_at += 2 skips it and the separator, and rows
        // follow while lines start with "|". Rows are not matched to the head's cell count.
        for (const QString& cell : tableCells(m_lines.at(m_at)))
            m_document.body += QStringLiteral("<th>") + inlineHtml(cell) + QStringLiteral("</th>");
        m_document.body += QStringLiteral("</tr></thead>\n<tbody>\n");
        for (m_at += 2; m_at < m_lines.size() && m_lines.at(m_at).trimmed().startsWith(QLatin1Char('|')); ++m_at) {
            m_document.body += QStringLiteral("<tr>");
            for (const QString& cell : tableCells(m_lines.at(m_at)))
                m_document.body += QStringLiteral("<td>") + inlineHtml(cell) + QStringLiteral("</td>");
            m_document.body += QStringLiteral("</tr>\n");
        }
        m_document.body += QStringLiteral("</tbody>\n</table>\n");
    }

    void note()
    {
        QStringList text;
        for (; m_at < m_lines.size() && m_lines.at(m_at).trimmed().startsWith(QLatin1Char('>')); ++m_at)
            text << m_lines.at(m_at).trimmed().mid(1).trimmed();
        m_document.body += QStringLiteral("<aside class=\"note\"><p>") + inlineHtml(text.join(QLatin1Char(' ')))
            + QStringLiteral("</p></aside>\n");
    }

    void paragraph()
    {
        // The first line is always taken, so a paragraph consumes at least one line even when
        // startsBlock would accept it.
        QStringList text{m_lines.at(m_at).trimmed()};
        for (++m_at; m_at < m_lines.size() && !startsBlock(m_lines.at(m_at).trimmed()); ++m_at)
            text << m_lines.at(m_at).trimmed();
        m_document.body += QStringLiteral("<p>") + inlineHtml(text.join(QLatin1Char(' '))) + QStringLiteral("</p>\n");
    }

    QStringList m_lines;
    int m_at = 0;
    QStringList m_anchors;
    Document m_document;
};

// The marks that open at `text[i]`: the length of the source they take and
// their HTML, or 0 when none opens there.
int inlineMark(const QString& text, int i, QString* html)
{
    // \G pins the match to position i, so only a link starting exactly at the "[" counts.
    static const QRegularExpression link(QStringLiteral("\\G\\[([^\\]]+)\\]\\(([^)\\s]+)\\)"));
    const QChar c = text.at(i);
    if (c == QLatin1Char('`')) {
        const int end = text.indexOf(QLatin1Char('`'), i + 1);
        // "``" is not a mark (end must be past i + 1). The backtick is then written as a plain
        // character. For "`ab`" at i = 0, end = 3 and 4 characters are taken.
        if (end > i + 1) {
            *html = QStringLiteral("<code>") + text.mid(i + 1, end - i - 1).toHtmlEscaped() + QStringLiteral("</code>");
            return end - i + 1;
        }
    } else if (text.midRef(i, 2) == QLatin1String("**")) {
        const int end = text.indexOf(QStringLiteral("**"), i + 2);
        // For "**a**" at i = 0, end = 3 and 5 characters are taken. The inner text is parsed again
        // for marks.
        if (end > i + 2) {
            *html = QStringLiteral("<strong>") + inlineHtml(text.mid(i + 2, end - i - 2)) + QStringLiteral("</strong>");
            return end - i + 2;
        }
    } else if (c == QLatin1Char('*')) {
        const int end = text.indexOf(QLatin1Char('*'), i + 1);
        // A space after "*" keeps it literal, so "a * b * c" stays as typed.
        if (end > i + 1 && !text.at(i + 1).isSpace()) {
            *html = QStringLiteral("<em>") + inlineHtml(text.mid(i + 1, end - i - 1)) + QStringLiteral("</em>");
            return end - i + 1;
        }
    } else if (c == QLatin1Char('[')) {
        const QRegularExpressionMatch match = link.match(text, i);
        if (match.hasMatch()) {
            *html = QStringLiteral("<a href=\"%1\">%2</a>")
                        .arg(match.captured(2).toHtmlEscaped(), inlineHtml(match.captured(1)));
            return match.capturedLength();
        }
    }
    return 0;
}

} // namespace

QString inlineHtml(const QString& text)
{
    QString html;
    for (int i = 0; i < text.size();) {
        QString mark;
        if (const int taken = inlineMark(text, i, &mark)) {
            html += mark;
            i += taken;
        } else {
            // A character that opens no mark is escaped on its own, so a lone "*" or "[" appears
            // as text.
            html += QString(text.at(i)).toHtmlEscaped();
            ++i;
        }
    }
    return html;
}

QString anchorFor(const QString& heading)
{
    QString anchor;
    // NFKD splits an accented letter into its base letter plus a combining mark, which matches
    // neither test and is dropped: "Sécurité" gives "securite". Spaces, "-" and apostrophes become
    // "-", and other punctuation is dropped.
    for (const QChar c : heading.normalized(QString::NormalizationForm_KD).toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c.isDigit())
            anchor += c;
        else if (c.isSpace() || c == QLatin1Char('-') || c == QLatin1Char('\''))
            anchor += QLatin1Char('-');
    }
    static const QRegularExpression repeated(QStringLiteral("-{2,}"));
    // "Fiche - secours" first gives "fiche---secours", and the dash runs collapse to
    // "fiche-secours".
    anchor.replace(repeated, QStringLiteral("-"));
    while (anchor.startsWith(QLatin1Char('-')))
        anchor.remove(0, 1);
    while (anchor.endsWith(QLatin1Char('-')))
        anchor.chop(1);
    // A heading of only punctuation, such as "?", gets "section". Duplicates are then numbered by
    // heading().
    return anchor.isEmpty() ? QStringLiteral("section") : anchor;
}

Document toHtml(const QString& markdown)
{
    return Converter(markdown).run();
}

} // namespace Markdown
