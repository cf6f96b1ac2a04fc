// The Markdown of the user guide turned into HTML: each block and inline
// mark, and no text of the source passing as markup.

#include "markdown.h"

#include <QtTest>

// Qt Test pairs each _data slot with the slot of the same name: the _data slot adds named rows,
// and the test slot runs once per row, reading the columns by name.
class TestMarkdown : public QObject
{
    Q_OBJECT

private slots:
    void blocks_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("html");
        // Lines of one paragraph are joined by a single space, and the line break is not kept.
        QTest::newRow("paragraph over two lines") << "Un registre\nunique."
                                                  << "<p>Un registre unique.</p>\n";
        QTest::newRow("two paragraphs") << "Un.\n\nDeux."
                                        << "<p>Un.</p>\n<p>Deux.</p>\n";
        // Anchors come from the heading text, so L'accès gives l-acces: letters are lowercased,
        // accents are dropped, and spaces and apostrophes become hyphens.
        QTest::newRow("headings") << "# Guide\n## Fiche de secours\n### L'accès"
                                  << "<h1 id=\"guide\">Guide</h1>\n<h2 id=\"fiche-de-secours\">Fiche de secours</h2>\n"
                                     "<h3 id=\"l-acces\">L'accès</h3>\n";
        // A repeated anchor gets a suffix, so the second heading of the same text becomes
        // etapes-2.
        QTest::newRow("same heading twice") << "## Étapes\n## Étapes"
                                            << "<h2 id=\"etapes\">Étapes</h2>\n<h2 id=\"etapes-2\">Étapes</h2>\n";
        // The indented line continues the item before it, and the blank line closes the list
        // before the last paragraph.
        QTest::newRow("list with a continued item")
            << "Avant :\n- un\n  suite\n- deux\n\nAprès."
            << "<p>Avant :</p>\n<ul>\n<li>un suite</li>\n<li>deux</li>\n</ul>\n<p>Après.</p>\n";
        QTest::newRow("numbered list") << "1. ouvrir\n2. valider"
                                       << "<ol>\n<li>ouvrir</li>\n<li>valider</li>\n</ol>\n";
        // The line of dashes marks the row above it as the header, and marks inside cells are
        // still rendered.
        QTest::newRow("table")
            << "| Rôle | Droits |\n|---|---|\n| Lecture | lit |\n| Saisie | *saisit* |"
            << "<table>\n<thead><tr><th>Rôle</th><th>Droits</th></tr></thead>\n<tbody>\n"
               "<tr><td>Lecture</td><td>lit</td></tr>\n<tr><td>Saisie</td><td><em>saisit</em></td></tr>\n"
               "</tbody>\n</table>\n";
        QTest::newRow("note") << "> Gardez une copie\n> de la clé."
                              << "<aside class=\"note\"><p>Gardez une copie de la clé.</p></aside>\n";
        // Inside the fence only escaping applies: the brackets are escaped, while the indent and
        // the stars stay as typed, and the fence lines are dropped.
        QTest::newRow("code block kept as typed")
            << "```\nmake run <dossier>\n  ledgora-admin *demo*\n```"
            << "<pre><code>make run &lt;dossier&gt;\n  ledgora-admin *demo*</code></pre>\n";
        // The alt attribute keeps the raw text with its marks, while the caption renders them.
        QTest::newRow("picture with caption")
            << "![La page de **connexion**](images/connexion.png)"
            << "<figure><img src=\"images/connexion.png\" alt=\"La page de **connexion**\"/>"
               "<figcaption>La page de <strong>connexion</strong></figcaption></figure>\n";
        // Quotes are escaped too, so no text from the source can close an attribute.
        QTest::newRow("markup in the source is text")
            << "<script>alert(1)</script> & \"guillemets\""
            << "<p>&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;guillemets&quot;</p>\n";
        // Carriage returns are dropped, and the final line ending adds no empty paragraph.
        QTest::newRow("CR-LF lines") << "# Titre\r\nTexte\r\n"
                                     << "<h1 id=\"titre\">Titre</h1>\n<p>Texte</p>\n";
    }

    void blocks()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, html);
        // Only the body is compared here; the headings and images are checked in
        // headingsAndImages.
        QCOMPARE(Markdown::toHtml(markdown).body, html);
    }

    // These rows go through inlineHtml, which yields no paragraph and no trailing newline.
    void inlineMarks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("html");
        QTest::newRow("bold and italic") << "**Valider** puis *Fermer*"
                                         << "<strong>Valider</strong> puis <em>Fermer</em>";
        // Code spans are read before emphasis, so a star inside backticks stays literal.
        QTest::newRow("code keeps its stars") << "`ledgora-admin *`"
                                              << "<code>ledgora-admin *</code>";
        QTest::newRow("code is escaped") << "`a<b>`"
                                         << "<code>a&lt;b&gt;</code>";
        QTest::newRow("link") << "voir [la fiche](#fiche-de-secours)"
                              << "voir <a href=\"#fiche-de-secours\">la fiche</a>";
        // The quote becomes &quot;, so the address cannot end the href attribute and add another.
        QTest::newRow("link address is escaped") << "[x](a\"onclick=b)"
                                                 << "<a href=\"a&quot;onclick=b\">x</a>";
        // A star with spaces around it, or with no partner, stays as typed.
        QTest::newRow("a lone star stays") << "5 * 3 et 2*"
                                           << "5 * 3 et 2*";
        QTest::newRow("unclosed marks stay text") << "**gras `code [lien]"
                                                  << "**gras `code [lien]";
    }

    void inlineMarks()
    {
        QFETCH(QString, text);
        QFETCH(QString, html);
        QCOMPARE(Markdown::inlineHtml(text), html);
    }

    // The table of contents and the pictures to embed come with the body.
    void headingsAndImages()
    {
        const Markdown::Document document = Markdown::toHtml(QStringLiteral(
            "# Guide\n## Installer\n![A](images/a.png)\n## Les listes\nTexte ![pas seule](images/b.png)"));
        // The level-1 heading is counted too, in source order, so index 1 is the second heading.
        QCOMPARE(document.headings.size(), 3);
        QCOMPARE(document.headings.at(1).level, 2);
        QCOMPARE(document.headings.at(1).text, QStringLiteral("Installer"));
        QCOMPARE(document.headings.at(2).anchor, QStringLiteral("les-listes"));
        // Only a picture alone on its line is one.
        QCOMPARE(document.images, QStringList{QStringLiteral("images/a.png")});
    }
};

// QTEST_MAIN supplies main(), which creates the application and then runs every private slot.
QTEST_MAIN(TestMarkdown)
#include "tst_markdown.moc"
