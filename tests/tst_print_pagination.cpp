// print.js in the real web engine: register documents cut into pages.

#include "headlessdocument.h"
#include "registerdocument.h"
#include "testsupport.h"
#include "userdatafolder.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Upper bound, in CSS pixels, for every page's measured height in checkPages and
// pagesOfWholeEntries. pagesOfWholeEntries also uses it, less 2 px, to show that a page was closed
// only when the next entry would have gone past it.
constexpr int pageHeightLimit = 740;
// An A4 sheet in landscape, 297 mm, in CSS pixels.
constexpr int sheetWidth = 1123;

// What the test reads of each page, in the page order.
const QString inspectPages = QStringLiteral(R"(
(function () {
    var pages = Array.prototype.slice.call(document.querySelectorAll('#root > .page'));
    return {
        sourceLeft: !!document.getElementById('source') || !!document.getElementById('tmpPage')
                    || !!document.getElementById('tmpProbe'),
        // Nothing reaches past the width of the sheet (297 mm).
        sheetWidth: document.documentElement.scrollWidth,
        pages: pages.map(function (page) {
            var rows = Array.prototype.slice.call(page.querySelector('tbody').rows);
            var spans = page.querySelectorAll('span');
            var firstRows = rows.filter(function (row) { return row.cells.length === 13; });
            var names = firstRows.map(function (row) { return row.cells[1].textContent; })
                                 .filter(function (name) { return name.length > 0; });
            var table = page.querySelector('table').getBoundingClientRect();
            var firstGroup = rows.slice(1, 4).reduce(function (sum, row) {
                return sum + row.getBoundingClientRect().height; }, 0);
            var last = rows[rows.length - 1].cells[0];
            return {
                startsWithBreak: page.firstElementChild.className === 'page-break',
                breaks: page.querySelectorAll('.page-break').length,
                number: spans[spans.length - 1].textContent,
                company: page.querySelector('b').textContent,
                height: page.getBoundingClientRect().height,
                names: names,
                // Every cell of the first rows, column by column.
                columns: firstRows.length === 0 ? [] : Array.prototype.map.call(firstRows[0].cells,
                    function (cell, column) {
                        return firstRows.map(function (row) { return row.cells[column].textContent; }).join('');
                    }),
                tableInside: table.left >= page.getBoundingClientRect().left - 0.5
                             && table.right <= page.getBoundingClientRect().right + 0.5,
                firstGroupHeight: firstGroup,
                endsWithSeparator: last.className === 'separator'
            };
        })
    };
})()
)");

// Builds one register row with eight fields. Only the order number, the name and the job vary. The
// job defaults to "Vendeur", which is why the oversize tests expect "Vendeur" in column 3 for
// every ordinary entry.
FieldMap entry(int number, const QString& nom, const QString& poste = QStringLiteral("Vendeur"))
{
    return {{QStringLiteral("num_ordre"), QString::number(number)},
            {QStringLiteral("nom"), nom},
            {QStringLiteral("prenom"), QStringLiteral("Jean")},
            {QStringLiteral("sexe"), QStringLiteral("Homme")},
            {QStringLiteral("poste"), poste},
            {QStringLiteral("type_contrat"), QStringLiteral("C.D.I")},
            {QStringLiteral("date_entree"), QStringLiteral("2020-01-01")},
            {QStringLiteral("nationalite"), QStringLiteral("Française")}};
}

// Returns `count` plain entries numbered from 1 and named Nom1, Nom2 and so on; a count of 0 or
// less gives an empty list.
FieldMapList entries(int count)
{
    FieldMapList rows;
    for (int i = 1; i <= count; ++i)
        rows << entry(i, QStringLiteral("Nom%1").arg(i));
    return rows;
}

// Jobs of every length from one to three lines; former values only in the
// second half: pages with and without a change date, whose first column is
// not as wide.
FieldMapList mixedEntries(int count)
{
    // The sentence is doubled to 122 characters, so the longest cut taken below, 8 + 89 = 97
    // characters, always has text to take.
    const QString words = QStringLiteral("Préparateur de commandes et cariste en entrepôt frigorifique ").repeated(2);
    FieldMapList rows;
    for (int i = 1; i <= count; ++i) {
        // The job length cycles with i: i = 1 takes 15 characters, i = 12 takes 92, and i = 13
        // wraps back to 8 + 91 % 90 = 9.
        rows << entry(i, QStringLiteral("Nom%1").arg(i), words.left(8 + (i * 7) % 90));
        // Former values come only past the middle and only on every fourth number. With count 150
        // that is 76, 80 and so on up to 148: nineteen extra rows, each an update with a change
        // date. expectedNames lists every row, so their Ancien names must be read back too.
        if (i > count / 2 && i % 4 == 0) {
            FieldMap former = entry(i, QStringLiteral("Ancien%1").arg(i), QStringLiteral("Apprenti"));
            former.insert(QStringLiteral("type"), QStringLiteral("update"));
            former.insert(QStringLiteral("sDate"), QStringLiteral("10/01/2020"));
            rows << former;
        }
    }
    return rows;
}

} // namespace

// Loads each register into a HeadlessDocument and runs inspectPages over the laid-out pages. It
// keeps the measurements in members, which the check helpers and the test slots then read.
class TestPrintPagination : public QObject
{
    Q_OBJECT

private:
    // One QVariantMap per .page element, in the form inspectPages returns; every paginate call
    // replaces the list.
    QVariantList m_pages;
    // Starts true, so a test that reads it without a paginate run that got this far fails its
    // !m_sourceLeft checks.
    bool m_sourceLeft = true;
    int m_sheetWidth = 0;
    // Stays -1 until a paginate call with pdf set reads the PDF page count, so it cannot match a
    // page count by chance.
    int m_pdfPages = -1;
    // Folder for the written PDF; every pdf run uses the same file name, pages.pdf, inside it.
    QTemporaryDir m_dir;

    // Paginates the register of `rows`; with `pdf`, also writes its PDF and
    // reads back how many pages it has.
    void paginate(const FieldMapList& rows, const QString& societe = QStringLiteral("Atelier"),
                  RegisterKind kind = RegisterKind::Salaries, bool pdf = false)
    {
        PrintHeader header;
        header.societeName = societe;
        HeadlessDocument document;
        QString error;
        // The HTML built from kind, header and rows is loaded; if loading fails, `error` becomes
        // the failure message.
        QVERIFY2(document.load(buildRegisterHtml(kind, header, rows), &error), qPrintable(error));
        const QVariantMap result = document.evaluate(inspectPages).toMap();
        m_pages = result.value(QStringLiteral("pages")).toList();
        m_sourceLeft = result.value(QStringLiteral("sourceLeft")).toBool();
        m_sheetWidth = result.value(QStringLiteral("sheetWidth")).toInt();
        // The engine's own page count must equal the number of .page elements, so the pages
        // inspected are the pages printed.
        QCOMPARE(document.pageCount(), m_pages.size());
        if (pdf) {
            const QString file = m_dir.filePath(QStringLiteral("pages.pdf"));
            QVERIFY2(document.printToPdf(file, &error), qPrintable(error));
            m_pdfPages = TestSupport::pdfPageCount(file);
            // When KEEP_PDF names a folder, a copy of the PDF is kept there under the current data
            // tag. Only longValues, a data-driven test, asks for a PDF, so a tag is present.
            if (qEnvironmentVariableIsSet("KEEP_PDF"))
                QFile::copy(file,
                            qEnvironmentVariable("KEEP_PDF") + QLatin1Char('/') + QTest::currentDataTag()
                                + QStringLiteral(".pdf"));
        }
    }

    // An index past the end gives an empty map, whose values then read as empty strings, zero or
    // false.
    QVariantMap page(int index) const { return m_pages.value(index).toMap(); }

    // Joins every page's names in page order. An entry lost or printed twice across a break then
    // shows up as a mismatch against expectedNames.
    QStringList allNames() const
    {
        QStringList names;
        for (const QVariant& p : m_pages)
            names << p.toMap().value(QStringLiteral("names")).toStringList();
        return names;
    }

    // The texts of one column over every page, in print order.
    QString columnText(int column) const
    {
        // Texts are joined with no separator. A page without first rows has an empty columns list,
        // and value() adds an empty string for it.
        QString text;
        for (const QVariant& p : m_pages)
            text += p.toMap().value(QStringLiteral("columns")).toStringList().value(column);
        return text;
    }

    // Names in the order the rows were given, former-value rows included; the printout must keep
    // this order.
    static QStringList expectedNames(const FieldMapList& rows)
    {
        QStringList names;
        for (const FieldMap& row : rows)
            names << row.value(QStringLiteral("nom"));
        return names;
    }

    // Every page within its height, numbered, with its header and a table
    // within the sheet's width.
    void checkPages() const
    {
        // Only meaningful after paginate with the default company "Atelier", because the company
        // check below expects that name.
        const int total = m_pages.size();
        QVERIFY(!m_sourceLeft);
        QVERIFY2(m_sheetWidth <= sheetWidth, qPrintable(QString::number(m_sheetWidth)));
        for (int i = 0; i < total; ++i) {
            const QVariantMap p = page(i);
            // The number reads "page  N / total" with two spaces; the second of three pages must
            // read "page  2 / 3".
            QCOMPARE(p.value(QStringLiteral("number")).toString(),
                     QStringLiteral("page  %1 / %2").arg(i + 1).arg(total));
            QCOMPARE(p.value(QStringLiteral("company")).toString(), QStringLiteral("Atelier"));
            // Every page but the first opens with its page-break element.
            QCOMPARE(p.value(QStringLiteral("startsWithBreak")).toBool(), i > 0);
            QVERIFY2(p.value(QStringLiteral("height")).toDouble() <= pageHeightLimit,
                     qPrintable(QStringLiteral("page %1 is %2 px high")
                                    .arg(i + 1)
                                    .arg(p.value(QStringLiteral("height")).toDouble())));
            QVERIFY2(p.value(QStringLiteral("tableInside")).toBool(), qPrintable(QString::number(i + 1)));
        }
    }

private slots:
    // QStandardPaths returns its test-mode locations, which keeps the folders looked up through it
    // apart from the user's real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void emptyRegister()
    {
        // An empty register still makes one page, with no break and a table closed by its
        // separator row.
        paginate({});
        QCOMPARE(m_pages.size(), 1);
        QCOMPARE(page(0).value(QStringLiteral("number")).toString(), QStringLiteral("page  1 / 1"));
        QCOMPARE(page(0).value(QStringLiteral("breaks")).toInt(), 0);
        QVERIFY(page(0).value(QStringLiteral("endsWithSeparator")).toBool());
        QVERIFY(!m_sourceLeft);
    }

    void pagesOfWholeEntries_data()
    {
        // count is the number of entries; mixed selects mixedEntries instead of entries.
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("mixed");
        QTest::newRow("one entry") << 1 << false;
        QTest::newRow("a few pages") << 40 << false;
        QTest::newRow("many pages") << 150 << false;
        QTest::newRow("several heights, former values") << 150 << true;
    }

    void pagesOfWholeEntries()
    {
        QFETCH(int, count);
        QFETCH(bool, mixed);
        const FieldMapList rows = mixed ? mixedEntries(count) : entries(count);
        paginate(rows);
        QVERIFY(!m_sourceLeft);
        QCOMPARE(allNames(), expectedNames(rows));
        const int total = m_pages.size();
        // Twenty entries or more must spill past one page; the one-entry row passes this check
        // whatever the page count.
        QVERIFY(count < 20 || total > 1);
        for (int i = 0; i < total; ++i) {
            const QVariantMap p = page(i);
            QCOMPARE(p.value(QStringLiteral("number")).toString(),
                     QStringLiteral("page  %1 / %2").arg(i + 1).arg(total));
            QCOMPARE(p.value(QStringLiteral("startsWithBreak")).toBool(), i > 0);
            // Exactly one break per page, and only after the first page, so no empty page can sit
            // between two breaks.
            QCOMPARE(p.value(QStringLiteral("breaks")).toInt(), i > 0 ? 1 : 0);
            QVERIFY(p.value(QStringLiteral("height")).toDouble() <= pageHeightLimit);
            QCOMPARE(p.value(QStringLiteral("endsWithSeparator")).toBool(), true);
            // A page is closed only when the next entry does not fit on it.
            if (i + 1 < total) {
                // Height of the first entry on the next page, summed by inspectPages over body
                // rows 1 to 3 of its table.
                const double next = page(i + 1).value(QStringLiteral("firstGroupHeight")).toDouble();
                // A page counts as rightly closed only if adding that entry would have gone past
                // the limit, with 2 px of slack. A 700 px page followed by a 40 px entry gives 740
                // > 738 and passes; a 30 px entry gives 730 and fails.
                QVERIFY2(p.value(QStringLiteral("height")).toDouble() + next > pageHeightLimit - 2,
                         qPrintable(QStringLiteral("page %1 had room for one more entry").arg(i + 1)));
            }
        }
    }

    // An entry taller than a page goes on from page to page, each with its
    // header and table head, and no word of it is lost or repeated.
    void oversizedEntry()
    {
        // 800 copies of "mot " make a 3,200-character job, more than one page can hold.
        const QString huge = QStringLiteral("mot ").repeated(800);
        const FieldMapList rows{entry(1, QStringLiteral("Avant")), entry(2, QStringLiteral("Enorme"), huge),
                                entry(3, QStringLiteral("Apres")), entry(4, QStringLiteral("Dernier"))};
        paginate(rows);
        checkPages();
        // At least three pages: Avant on the first, then the oversized entry running over at least
        // two more.
        QVERIFY(m_pages.size() >= 3);
        // The first page holds only Avant; the oversized entry does not start under it but begins
        // the second page.
        QCOMPARE(page(0).value(QStringLiteral("names")).toStringList(), QStringList{"Avant"});
        QCOMPARE(page(1).value(QStringLiteral("names")).toStringList().value(0), QStringLiteral("Enorme"));
        QCOMPARE(allNames(), expectedNames(rows));
        // The job column is joined over every page: Avant's Vendeur, the huge text once and whole,
        // then the jobs of Apres and Dernier. A word repeated or dropped at a break breaks this
        // equality.
        QCOMPARE(columnText(3), QStringLiteral("Vendeur") + huge + QStringLiteral("VendeurVendeur"));
    }

    void oversizedFirstEntry()
    {
        const QString huge = QStringLiteral("mot ").repeated(800);
        // The same 3,200-character job, now on the very first entry.
        const FieldMapList rows{entry(1, QStringLiteral("Enorme"), huge), entry(2, QStringLiteral("Apres"))};
        paginate(rows);
        checkPages();
        // No blank first page.
        QCOMPARE(page(0).value(QStringLiteral("names")).toStringList(), QStringList{"Enorme"});
        QCOMPARE(allNames(), expectedNames(rows));
        // The huge text must come whole on the opening pages, followed by the second entry's
        // Vendeur.
        QCOMPARE(columnText(3), huge + QStringLiteral("Vendeur"));
    }

    // Values of any length: the pages counted are the pages of the PDF, no
    // column leaves the sheet, and the value is printed whole.
    void longValues_data()
    {
        // kind is carried as an int and cast back to RegisterKind in longValues; column is the
        // index of the cell that shows field.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("value");
        const QString sentence = QStringLiteral("Accueil des clients et mise en rayon des produits frais, ");
        // The 57-character sentence repeated 18 times gives 1,026 characters, cut to 1,000.
        // Repeated 1,800 times it gives 102,600, cut to 100,000.
        QTest::newRow("1,000-character mission")
            << int(RegisterKind::Stagiaires) << "stage_mission" << 9 << sentence.repeated(18).left(1000);
        QTest::newRow("100,000-character mission")
            << int(RegisterKind::Stagiaires) << "stage_mission" << 9 << sentence.repeated(1800).left(100000);
        // A 12-character word repeated 60 times: 720 characters with no space to break on.
        QTest::newRow("a job without spaces")
            << int(RegisterKind::Salaries) << "poste" << 3 << QStringLiteral("Préparateur-").repeated(60);
        QTest::newRow("10,000 letters without spaces")
            << int(RegisterKind::Salaries) << "stage_nom_tuteur" << 12 << QStringLiteral("x").repeated(10000);
    }

    void longValues()
    {
        QFETCH(int, kind);
        QFETCH(QString, field);
        QFETCH(int, column);
        QFETCH(QString, value);
        // Twelve plain entries; the sixth one, at index 5, gets the long value in its field.
        FieldMapList rows = entries(12);
        rows[5].insert(field, value);
        // The PDF is written too, so the counted pages can be compared with the pages really
        // produced.
        paginate(rows, QStringLiteral("Atelier"), RegisterKind(kind), true);
        checkPages();
        QCOMPARE(m_pdfPages, m_pages.size());
        QCOMPARE(allNames(), expectedNames(rows));
        // The check uses contains rather than equality, because the other entries' cells in that
        // column are joined around the value.
        QVERIFY(columnText(column).contains(value));
    }

    void placeholdersTypedByUsers()
    {
        // Thirty entries plus one named "{curPage}", under a company named with the same
        // placeholders. Both must print exactly as typed, while the real page numbers still count
        // right.
        paginate(entries(30) << entry(31, QStringLiteral("{curPage}")), QStringLiteral("{curPage} {totalPage}"));
        QVERIFY(m_pages.size() > 1);
        for (int i = 0; i < m_pages.size(); ++i) {
            QCOMPARE(page(i).value(QStringLiteral("company")).toString(), QStringLiteral("{curPage} {totalPage}"));
            QCOMPARE(page(i).value(QStringLiteral("number")).toString(),
                     QStringLiteral("page  %1 / %2").arg(i + 1).arg(m_pages.size()));
        }
        // The typed placeholder comes back as the last name, unreplaced.
        QCOMPARE(allNames().last(), QStringLiteral("{curPage}"));
    }

    void noDocumentFileLeft()
    {
        paginate(entries(3));
        // After pagination, the user data folder must hold no .html file.
        const QStringList left = QDir(userDataFolder()).entryList({QStringLiteral("*.html")}, QDir::Files);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    }
};

int main(int argc, char* argv[])
{
    // The web engine shares its graphics context with the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Created after the attribute is set, since Qt only honours it when it is set before the
    // application object exists.
    QApplication app(argc, argv);
    TestPrintPagination test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_print_pagination.moc"
