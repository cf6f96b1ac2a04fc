// print.js in the real web engine: register documents cut into pages.

#include "headlessdocument.h"
#include "registerdocument.h"
#include "userdatafolder.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QtTest>

namespace {

constexpr int pageHeightLimit = 740;

// What the test reads of each page, in the page order.
const QString inspectPages = QStringLiteral(R"(
(function () {
    var pages = Array.prototype.slice.call(document.querySelectorAll('#root > .page'));
    return {
        sourceLeft: !!document.getElementById('source') || !!document.getElementById('tmpPage'),
        pages: pages.map(function (page) {
            var rows = Array.prototype.slice.call(page.querySelector('tbody').rows);
            var spans = page.querySelectorAll('span');
            var names = rows.filter(function (row) { return row.cells.length === 13; })
                            .map(function (row) { return row.cells[1].textContent; });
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
                firstGroupHeight: firstGroup,
                endsWithSeparator: last.className === 'separator'
            };
        })
    };
})()
)");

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

FieldMapList entries(int count)
{
    FieldMapList rows;
    for (int i = 1; i <= count; ++i)
        rows << entry(i, QStringLiteral("Nom%1").arg(i));
    return rows;
}

} // namespace

class TestPrintPagination : public QObject
{
    Q_OBJECT

private:
    QVariantList m_pages;
    bool m_sourceLeft = true;

    void paginate(const FieldMapList& rows, const QString& societe = QStringLiteral("Atelier"))
    {
        PrintHeader header;
        header.societeName = societe;
        HeadlessDocument document;
        QString error;
        QVERIFY2(document.load(buildRegisterHtml(RegisterKind::Salaries, header, rows), &error), qPrintable(error));
        const QVariantMap result = document.evaluate(inspectPages).toMap();
        m_pages = result.value(QStringLiteral("pages")).toList();
        m_sourceLeft = result.value(QStringLiteral("sourceLeft")).toBool();
        QCOMPARE(document.pageCount(), m_pages.size());
    }

    QVariantMap page(int index) const { return m_pages.value(index).toMap(); }

    QStringList allNames() const
    {
        QStringList names;
        for (const QVariant& p : m_pages)
            names << p.toMap().value(QStringLiteral("names")).toStringList();
        return names;
    }

    static QStringList expectedNames(const FieldMapList& rows)
    {
        QStringList names;
        for (const FieldMap& row : rows)
            names << row.value(QStringLiteral("nom"));
        return names;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void emptyRegister()
    {
        paginate({});
        QCOMPARE(m_pages.size(), 1);
        QCOMPARE(page(0).value(QStringLiteral("number")).toString(), QStringLiteral("page  1 / 1"));
        QCOMPARE(page(0).value(QStringLiteral("breaks")).toInt(), 0);
        QVERIFY(page(0).value(QStringLiteral("endsWithSeparator")).toBool());
        QVERIFY(!m_sourceLeft);
    }

    void pagesOfWholeEntries_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one entry") << 1;
        QTest::newRow("a few pages") << 40;
        QTest::newRow("many pages") << 150;
    }

    void pagesOfWholeEntries()
    {
        QFETCH(int, count);
        const FieldMapList rows = entries(count);
        paginate(rows);
        QVERIFY(!m_sourceLeft);
        QCOMPARE(allNames(), expectedNames(rows));
        const int total = m_pages.size();
        QVERIFY(count < 20 || total > 1);
        for (int i = 0; i < total; ++i) {
            const QVariantMap p = page(i);
            QCOMPARE(p.value(QStringLiteral("number")).toString(),
                     QStringLiteral("page  %1 / %2").arg(i + 1).arg(total));
            QCOMPARE(p.value(QStringLiteral("startsWithBreak")).toBool(), i > 0);
            QCOMPARE(p.value(QStringLiteral("breaks")).toInt(), i > 0 ? 1 : 0);
            QVERIFY(p.value(QStringLiteral("height")).toDouble() <= pageHeightLimit);
            QCOMPARE(p.value(QStringLiteral("endsWithSeparator")).toBool(), true);
            // A page is closed only when the next entry does not fit on it.
            if (i + 1 < total) {
                const double next = page(i + 1).value(QStringLiteral("firstGroupHeight")).toDouble();
                QVERIFY2(p.value(QStringLiteral("height")).toDouble() + next > pageHeightLimit - 2,
                         qPrintable(QStringLiteral("page %1 had room for one more entry").arg(i + 1)));
            }
        }
    }

    void oversizedEntry()
    {
        const QString huge = QStringLiteral("mot ").repeated(800);
        const FieldMapList rows{entry(1, QStringLiteral("Avant")), entry(2, QStringLiteral("Enorme"), huge),
                                entry(3, QStringLiteral("Apres")), entry(4, QStringLiteral("Dernier"))};
        paginate(rows);
        QCOMPARE(m_pages.size(), 3);
        QCOMPARE(page(0).value(QStringLiteral("names")).toStringList(), QStringList{"Avant"});
        QCOMPARE(page(1).value(QStringLiteral("names")).toStringList(), QStringList{"Enorme"});
        QVERIFY(page(1).value(QStringLiteral("height")).toDouble() > pageHeightLimit);
        QCOMPARE(page(2).value(QStringLiteral("names")).toStringList(), (QStringList{"Apres", "Dernier"}));
        QCOMPARE(page(2).value(QStringLiteral("number")).toString(), QStringLiteral("page  3 / 3"));
    }

    void oversizedFirstEntry()
    {
        const FieldMapList rows{entry(1, QStringLiteral("Enorme"), QStringLiteral("mot ").repeated(800)),
                                entry(2, QStringLiteral("Apres"))};
        paginate(rows);
        // No blank first page.
        QCOMPARE(m_pages.size(), 2);
        QCOMPARE(page(0).value(QStringLiteral("names")).toStringList(), QStringList{"Enorme"});
        QCOMPARE(page(1).value(QStringLiteral("names")).toStringList(), QStringList{"Apres"});
    }

    void placeholdersTypedByUsers()
    {
        paginate(entries(30) << entry(31, QStringLiteral("{curPage}")), QStringLiteral("{curPage} {totalPage}"));
        QVERIFY(m_pages.size() > 1);
        for (int i = 0; i < m_pages.size(); ++i) {
            QCOMPARE(page(i).value(QStringLiteral("company")).toString(), QStringLiteral("{curPage} {totalPage}"));
            QCOMPARE(page(i).value(QStringLiteral("number")).toString(),
                     QStringLiteral("page  %1 / %2").arg(i + 1).arg(m_pages.size()));
        }
        QCOMPARE(allNames().last(), QStringLiteral("{curPage}"));
    }

    void noDocumentFileLeft()
    {
        paginate(entries(3));
        const QStringList left = QDir(userDataFolder()).entryList({QStringLiteral("*.html")}, QDir::Files);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
    }
};

int main(int argc, char* argv[])
{
    // The web engine shares its graphics context with the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestPrintPagination test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_print_pagination.moc"
