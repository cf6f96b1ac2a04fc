// The import windows of the main window: "Importer une DSN…" with its
// preview (a box per line, the company of each establishment, nothing written
// before "Importer"), "Importer un tableau (CSV)…" with its rows left out and
// its model file, and "Exporter (CSV)" of the list shown.

#include "csvformat.h"
#include "csvimport.h"
#include "importdialog.h"
#include "mainpagefixture.h"
#include "outputfile.h"
#include "proposalmodel.h"
#include "tablecsv.h"
#include "xlsxexport.h"
#include "xlsxreader.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// The two establishment numbers of the DSN tests: the preview names each establishment's company
// combo box "cSociete_" followed by one of them, and the stored establishment map is keyed by
// them.
const QString siretLyon = QStringLiteral("12345678900012");
const QString siretAnnecy = QStringLiteral("12345678900038");

// Pastes "/" onto the LEDGORA_TEST_DATA macro as adjacent string literals, so the macro must
// expand to a string literal; the result is an absolute path under the test data directory.
QString data(const QString& name)
{
    return QStringLiteral(LEDGORA_TEST_DATA "/") + name;
}

// Runs the query on the default connection and returns the first column of the first row; a query
// that yields no row gives -1, so a count comparison fails instead of silently reading 0.
int count(const QString& sql)
{
    QSqlQuery query(sql);
    return query.next() ? query.value(0).toInt() : -1;
}

// Reads the Person column of every row in row order, so a comparison checks both which lines are
// proposed and their order.
QStringList persons(const ProposalModel* model)
{
    QStringList list;
    for (int row = 0; row < model->rowCount(); ++row)
        list << model->index(row, ProposalModel::Person).data().toString();
    return list;
}

} // namespace

class TestImportDialog : public MainPageFixture
{
    Q_OBJECT

private:
    // Matches the exact visible text, ellipsis included; returning nullptr when nothing matches
    // lets entriesOfTheWindow assert that an entry is gone after logout.
    QAction* menuAction(const QString& text) const
    {
        for (QAction* action : child<QMenu>("generalMenu")->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    // Picks, in one establishment's combo box, the entry whose item data is the given company id;
    // on a failed QVERIFY this helper returns early and the failure is recorded for the running
    // test.
    static void chooseCompany(ImportDialog* dialog, const QString& siret, int societe)
    {
        auto* choice = dialog->findChild<QComboBox*>(QStringLiteral("cSociete_") + siret);
        QVERIFY(choice);
        const int index = choice->findData(societe);
        QVERIFY(index >= 0);
        choice->setCurrentIndex(index);
    }

private slots:
    // setUpOnce runs before the first test; setUpEach and tearDownEach run around every test
    // function, and for data-driven tests around every data row.
    void initTestCase() { setUpOnce(); }
    void init() { setUpEach(); }
    void cleanup() { tearDownEach(); }

    // Checks both the menu entries and the buttons after login, then that logging out removes the
    // DSN entry from the menu.
    void entriesOfTheWindow()
    {
        loginAs(m_atelier);
        QVERIFY(menuAction(QStringLiteral("Importer une DSN…")));
        QVERIFY(menuAction(QStringLiteral("Importer un tableau (CSV)…")));
        QCOMPARE(child<QPushButton>("btnImportDsn")->text(), QStringLiteral("Importer une DSN…"));
        QCOMPARE(child<QPushButton>("btnExportCsv")->text(), QStringLiteral("Exporter (CSV)"));
        // Not before login.
        menuAction(QStringLiteral("Fermer la session"))->trigger();
        QVERIFY(!menuAction(QStringLiteral("Importer une DSN…")));
    }

    // New establishments wait for the user's choice; nothing is written
    // before "Importer"; an unchecked line is not written; the choice is
    // remembered and the lists follow.
    void dsnPreviewThenImport()
    {
        loginAs(m_atelier);
        // Taken before the dialog opens, so later counts measure only what this import adds.
        const int before = count("SELECT count(*) FROM personnes");
        // The queued answer stands for the file the DSN button asks for, so no real file chooser
        // blocks the test.
        UserPrompt::queueAnswer(data(QStringLiteral("dsn/mensuelle.dsn")));
        // The first lambda runs while the ImportDialog is shown modally, the second is what opens
        // it; the result is checked so a dialog that never opened fails the test.
        const bool ran = TestSupport::whileModal<ImportDialog>(
            m_window.data(),
            [&](ImportDialog* dialog) {
                ProposalModel* model = dialog->model();
                // With no company chosen yet for the establishments, no line is proposed and
                // "Importer" is disabled; the Annecy combo box exists even though it is never set
                // here.
                QCOMPARE(model->rowCount(), 0);
                QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("bImporter"))->isEnabled());
                QVERIFY(dialog->findChild<QComboBox*>(QStringLiteral("cSociete_") + siretAnnecy));
                // Choosing the logged-in company for Lyon makes its lines appear, in the order
                // compared just below.
                chooseCompany(dialog, siretLyon, m_atelier);
                QCOMPARE(persons(model),
                         QStringList({QStringLiteral("LEFÈVRE Bénédicte"), QStringLiteral("MOREAU Hélène"),
                                      QStringLiteral("PETIT Lucas"), QStringLiteral("GARCIA Inès"),
                                      QStringLiteral("ROUX Chloé")}));
                // Row 4 (ROUX Chloé) lacks three pieces of data, reported as one comma-separated
                // text in the Missing column.
                QCOMPARE(model->index(4, ProposalModel::Missing).data().toString(),
                         QStringLiteral("Tuteur, Lieu du stage, Établissement scolaire"));
                // Lines start checked and are user-checkable; unchecking row 3 (GARCIA Inès)
                // leaves 4 of 5, which the counter label reports.
                QCOMPARE(model->index(0, ProposalModel::Action).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
                QVERIFY(model->flags(model->index(0, ProposalModel::Action)) & Qt::ItemIsUserCheckable);
                QVERIFY(model->setData(model->index(3, ProposalModel::Action), Qt::Unchecked, Qt::CheckStateRole));
                QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("lCompte"))
                            ->text()
                            .contains(QStringLiteral("4 cochée(s) sur 5")));
                TestSupport::saveScreenshot(dialog, QStringLiteral("import-dsn"));
                // Still inside the open dialog: neither persons nor establishment choices have
                // been written, so the preview has no side effect.
                QCOMPARE(count("SELECT count(*) FROM personnes"), before);
                QVERIFY(db->references().getEtablissementsDsn().isEmpty());
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("bImporter")), Qt::LeftButton);
                // Clicking "Importer" closes the dialog.
                QVERIFY(!dialog->isVisible());
            },
            [&] { click("btnImportDsn"); });
        QVERIFY(ran);
        // Exactly the four checked lines were added and GARCIA, left unchecked, was not; only the
        // Lyon choice is stored, Annecy having never been given a company.
        QCOMPARE(count("SELECT count(*) FROM personnes"), before + 4);
        QCOMPARE(count("SELECT count(*) FROM personnes WHERE nom = 'GARCIA'"), 0);
        QCOMPARE(db->references().getEtablissementsDsn(), (QMap<QString, int>{{siretLyon, m_atelier}}));
        QCOMPARE(pending()->rowCount(), 4);
        QVERIFY(
            texts(UserPrompt::takeShown()).join(QLatin1Char('\n')).contains(QStringLiteral("Import enregistré : 4")));

        // Again: the establishment keeps its company, and only the line left
        // unchecked is proposed.
        UserPrompt::queueAnswer(data(QStringLiteral("dsn/mensuelle.dsn")));
        // Same file again: the Lyon combo box comes back set to the remembered company and only
        // GARCIA is proposed; nothing is clicked, and the person count stays at four more than
        // before.
        QVERIFY(TestSupport::whileModal<ImportDialog>(
            m_window.data(),
            [&](ImportDialog* dialog) {
                QCOMPARE(persons(dialog->model()), QStringList{QStringLiteral("GARCIA Inès")});
                auto* choice = dialog->findChild<QComboBox*>(QStringLiteral("cSociete_") + siretLyon);
                QCOMPARE(choice->currentData().toInt(), m_atelier);
            },
            [&] { menuAction(QStringLiteral("Importer une DSN…"))->trigger(); }));
        QCOMPARE(count("SELECT count(*) FROM personnes"), before + 4);
    }

    // An establishment given to another company adds nothing here.
    void establishmentOfAnotherCompany()
    {
        loginAs(m_atelier);
        UserPrompt::queueAnswer(data(QStringLiteral("dsn/mensuelle.dsn")));
        QVERIFY(TestSupport::whileModal<ImportDialog>(
            m_window.data(),
            [&](ImportDialog* dialog) {
                // Giving Annecy to the other company proposes no line to this one, yet "Importer"
                // is enabled because storing the choice is itself something to import.
                chooseCompany(dialog, siretAnnecy, m_autre);
                QCOMPARE(dialog->model()->rowCount(), 0);
                // Remembering the choice is something to import.
                QVERIFY(dialog->findChild<QPushButton*>(QStringLiteral("bImporter"))->isEnabled());
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("bImporter")), Qt::LeftButton);
            },
            [&] { click("btnImportDsn"); }));
        // Only Annecy is stored (Lyon was never chosen in this run) and no person was written.
        QCOMPARE(db->references().getEtablissementsDsn(), (QMap<QString, int>{{siretAnnecy, m_autre}}));
        QCOMPARE(count("SELECT count(*) FROM personnes"), 0);
    }

    void malformedDsnRefused()
    {
        loginAs(m_atelier);
        // One answer holding two file names separated by a newline: a readable file and one with
        // an impossible date.
        UserPrompt::queueAnswer(data(QStringLiteral("dsn/mensuelle.dsn")) + QLatin1Char('\n')
                                + data(QStringLiteral("dsn/malformed/date-impossible.dsn")));
        click("btnImportDsn");
        // No preview opens; both files are refused together, so even the readable one adds nobody.
        QVERIFY(!m_window->findChild<ImportDialog*>());
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.last().title, QStringLiteral("Erreur"));
        QFile malformed(data(QStringLiteral("dsn/malformed/date-impossible.dsn")));
        QVERIFY(malformed.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLatin1(malformed.readAll()).split(QLatin1Char('\n'));
        // The record with 31 February is searched for in the file; indexOf is zero-based, so
        // adding 1 gives the line number the message names, and a missing record gives 0, which
        // the next check rejects.
        const int line = lines.indexOf(QStringLiteral("S21.G00.40.001,'31022024'")) + 1;
        QVERIFY(line > 0);
        QVERIFY2(
            shown.last().text.contains(
                QStringLiteral("date-impossible.dsn ne peut pas être importé, ligne %1 : date impossible").arg(line)),
            qPrintable(shown.last().text));
        QVERIFY(shown.last().text.contains(QStringLiteral("Rien n'a été importé")));
        QCOMPARE(count("SELECT count(*) FROM personnes"), 0);
    }

    // Rows left out are named with their line; the model file can be saved;
    // "Annuler" writes nothing.
    void spreadsheetPreview()
    {
        loginAs(m_atelier);
        // The model file goes into the fixture's registers directory; its path is queued later as
        // the answer to the save prompt.
        const QString model = m_registers.filePath(QStringLiteral("modele-import.csv"));
        UserPrompt::queueAnswer(data(QStringLiteral("csv/personnel-windows1252-pointvirgule.csv")));
        QVERIFY(TestSupport::whileModal<ImportDialog>(
            m_window.data(),
            [&](ImportDialog* dialog) {
                // The warnings name each left-out row by its line and the unrecognised "Couleur
                // préférée" column.
                const QString warnings
                    = dialog->findChild<QPlainTextEdit*>(QStringLiteral("tAvertissements"))->toPlainText();
                QVERIFY2(warnings.contains(QStringLiteral("Ligne 7 non importée")), qPrintable(warnings));
                QVERIFY(warnings.contains(QStringLiteral("Ligne 11 non importée")));
                QVERIFY(warnings.contains(QStringLiteral("Couleur préférée")));
                // A spreadsheet has no establishments, so that group box stays hidden.
                QVERIFY(!dialog->findChild<QGroupBox*>(QStringLiteral("gEtablissements"))->isVisible());
                QCOMPARE(dialog->model()->rowCount(), 6);
                // Row 3 is proposed but flagged as lacking its temporary work agency.
                QVERIFY(dialog->model()
                            ->index(3, ProposalModel::Missing)
                            .data()
                            .toString()
                            .contains(QStringLiteral("Entreprise de travail temporaire")));
                // Unchecking every line disables "Importer".
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("bToutDecocher")), Qt::LeftButton);
                QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("bImporter"))->isEnabled());
                // Queued just before "bModele" so its save prompt receives this path.
                UserPrompt::queueAnswer(model);
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("bModele")), Qt::LeftButton);
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("bAnnuler")), Qt::LeftButton);
            },
            [&] { menuAction(QStringLiteral("Importer un tableau (CSV)…"))->trigger(); }));
        // "Annuler" after the model was saved still writes no person.
        QCOMPARE(count("SELECT count(*) FROM personnes"), 0);
        QFile saved(model);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), CsvImport::modelFile());
        // Masking with group and other read flags and comparing to empty permissions means neither
        // flag is set on the saved file.
        QCOMPARE(saved.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    }

    // Exactly the cells shown: columns in the order the header shows them,
    // hidden columns and rows left out, whatever the model.
    void cellsAsShown()
    {
        // A plain model and view, independent of the program's own lists, so only the view's state
        // decides the output.
        QStandardItemModel model(3, 4);
        model.setHorizontalHeaderLabels({"Nom", "Caché", "Entrée", "Emploi"});
        // The "=1+1" cell stays as typed here; protecting it is left to the CSV writer, as
        // exportTheListShown checks.
        const QList<QList<QVariant>> values{{"Lefèvre", "x", QDate(2024, 1, 2), "=1+1"},
                                            {"Moreau", "y", QDate(2023, 5, 6), "Vendeuse"},
                                            {"Secret", "z", QDate(2020, 1, 1), "Hidden"}};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                model.setData(model.index(row, column), values.at(row).at(column));
        QTableView view;
        view.setModel(&model);
        view.setColumnHidden(1, true);
        view.setRowHidden(2, true);
        // Expected result: "Emploi" moved first, "Caché" hidden, the "Secret" row hidden, and
        // dates written day/month/year, so QDate(2024, 1, 2) gives "02/01/2024"; dateColumns
        // reports output positions, "Entrée" being third, hence {2}.
        view.horizontalHeader()->moveSection(3, 0); // "Emploi" first
        const QList<QStringList> expected{
            {"Emploi", "Nom", "Entrée"}, {"=1+1", "Lefèvre", "02/01/2024"}, {"Vendeuse", "Moreau", "06/05/2023"}};
        QSet<int> dateColumns;
        QCOMPARE(TableCsv::shownCells(view, &dateColumns), expected);
        QCOMPARE(dateColumns, QSet<int>{2});
        // A column without header nor text (row buttons) holds no data.
        model.insertColumn(0);
        model.setHorizontalHeaderItem(0, new QStandardItem(QString()));
        QCOMPARE(TableCsv::shownCells(view), expected);
    }

    // The registered list as shown, into a file the program reads back.
    void exportTheListShown()
    {
        // The "=1+1" job title is what later shows the writer's protection of formula-like cells.
        add(m_atelier, person(QStringLiteral("Lefèvre"), QStringLiteral("C.D.I"), {{"poste", "=1+1"}}));
        add(m_atelier, person(QStringLiteral("Moreau"), QStringLiteral("C.D.D"), {{"prenom", "Hélène"}}));
        loginAs(m_atelier);
        // Hiding a column and moving logical column 3 to visual position 1 make the export differ
        // from the model's order; the checks below show the hidden one is "Nom de naissance" and
        // the moved one "Prénom".
        registered()->setColumnHidden(2, true);
        QHeaderView* head = registered()->horizontalHeader();
        head->moveSection(head->visualIndex(3), 1); // "Prénom" second
        const QList<QStringList> shown = TableCsv::shownCells(*registered());
        // A header row and one row per registered person.
        QCOMPARE(shown.size(), 3);
        QVERIFY(!shown.first().contains(QStringLiteral("Nom de naissance")));
        QCOMPARE(shown.first().at(1), QStringLiteral("Prénom"));

        // A name without extension: the export adds ".csv", which is why the file opened below
        // carries it.
        const QString file = m_registers.filePath(QStringLiteral("liste"));
        UserPrompt::queueAnswer(file);
        click("btnExportCsv");
        QFile written(file + QStringLiteral(".csv"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        const QByteArray bytes = written.readAll();
        // The formula-like cell is written with a leading apostrophe between semicolon separators;
        // unprotectCell removes it before comparing with the shown cells.
        QVERIFY(bytes.contains(";'=1+1;"));
        Csv::Table table;
        Csv::Error error;
        QVERIFY(Csv::read(bytes, &table, &error));
        for (QStringList& row : table.rows)
            for (QString& cell : row)
                cell = Csv::unprotectCell(cell);
        QCOMPARE(table.rows, shown);
        QVERIFY(table.rows.at(2).contains(QStringLiteral("Hélène")));
        QVERIFY(
            texts(UserPrompt::takeShown()).join(QLatin1Char('\n')).contains(QStringLiteral("2 ligne(s) exportée(s)")));

        // The same name again asks before replacing; "Non" keeps the file.
        UserPrompt::queueAnswer(file + QStringLiteral(".csv"));
        UserPrompt::queueAnswer(QStringLiteral("Non"));
        registered()->setColumnHidden(2, false);
        click("btnExportCsv");
        written.close();
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), bytes);
    }

    // A file name ending in .xlsx gets a workbook of the same cells, the
    // dates as date cells; the menu's import reads a workbook as a CSV table.
    void workbookOutAndIn()
    {
        add(m_atelier, person(QStringLiteral("Lefèvre"), QStringLiteral("C.D.I"), {{"poste", "=1+1"}}));
        loginAs(m_atelier);
        // The ".xlsx" ending alone selects the workbook format.
        const QString file = m_registers.filePath(QStringLiteral("liste.xlsx"));
        UserPrompt::queueAnswer(file);
        click("btnExportCsv");
        QVERIFY2(
            texts(UserPrompt::takeShown()).join(QLatin1Char('\n')).contains(QStringLiteral("1 ligne(s) exportée(s)")),
            "no notice of the export");
        // The workbook is recognised as an earlier output of the program, the condition under
        // which replacingAsksFirst allows replacing a file after asking.
        QVERIFY(OutputFile::isEarlierOutput(file, OutputFile::Kind::Xlsx));
        QCOMPARE(QFile(file).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        Csv::Table table;
        Csv::Error error;
        QVERIFY2(XlsxReader::read(written.readAll(), &table, &error), qPrintable(error.reason));
        for (QStringList& row : table.rows)
            for (QString& cell : row)
                cell = Csv::unprotectCell(cell);
        // The shown rows are compared without their trailing empty cells, as the workbook read
        // back gives them.
        QList<QStringList> shown = TableCsv::shownCells(*registered());
        for (QStringList& row : shown)
            while (!row.isEmpty() && row.last().isEmpty())
                row.removeLast();
        QCOMPARE(table.rows, shown);

        // The staff spreadsheet as a workbook, through the menu.
        Csv::Table staff;
        // The staff spreadsheet is read as CSV, then rewritten as a workbook to feed the menu's
        // import.
        QFile csv(data(QStringLiteral("csv/personnel-utf8-bom-pointvirgule.csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly) && Csv::read(csv.readAll(), &staff, &error));
        const QString workbook = m_registers.filePath(QStringLiteral("personnel.xlsx"));
        QString writeError;
        QVERIFY2(XlsxExport::write(workbook, {QStringLiteral("Personnel"), staff.rows, {3, 11, 12}}, &writeError),
                 qPrintable(writeError));
        UserPrompt::queueAnswer(workbook);
        QVERIFY(TestSupport::whileModal<ImportDialog>(
            m_window.data(),
            [&](ImportDialog* dialog) {
                const QString source = dialog->findChild<QLabel*>(QStringLiteral("lSource"))->text();
                QVERIFY2(source.contains(QStringLiteral("personnel.xlsx (classeur .xlsx) : 8 ligne(s) lue(s)")),
                         qPrintable(source));
                const QString warnings
                    = dialog->findChild<QPlainTextEdit*>(QStringLiteral("tAvertissements"))->toPlainText();
                QVERIFY2(warnings.contains(QStringLiteral("Ligne 6 non importée")), qPrintable(warnings));
                QCOMPARE(dialog->model()->rowCount(), 6);
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("bAnnuler")), Qt::LeftButton);
            },
            [&] { menuAction(QStringLiteral("Importer un tableau (CSV)…"))->trigger(); }));
    }

    // An export replaces an earlier table of the program once the user said
    // "Oui"; another file (here a copy of the installation file) is refused
    // without a question, and left as it was.
    void replacingAsksFirst_data()
    {
        // Each row gives the kind of file already present, the answer queued to the replace
        // question (empty when no question is expected) and whether the file must change.
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("an earlier table, kept") << "earlier"
                                                << "Non" << false;
        QTest::newRow("an earlier table, replaced") << "earlier"
                                                    << "Oui" << true;
        // No answer is queued because an installation file is refused before any question.
        QTest::newRow("the installation file's copy") << "installation" << QString() << false;
    }

    void replacingAsksFirst()
    {
        QFETCH(QString, existing);
        QFETCH(QString, answer);
        QFETCH(bool, replaced);
        add(m_atelier, person(QStringLiteral("Lefèvre"), QStringLiteral("C.D.I")));
        loginAs(m_atelier);
        const QString file = m_registers.filePath(QStringLiteral("existant.csv"));
        // Removed first so the file holds only what the current row puts there.
        QFile::remove(file);
        QString error;
        if (existing == QLatin1String("earlier"))
            QVERIFY(OutputFile::writeWhole(file, Csv::write({{"Ancien"}, {"tableau"}}), OutputFile::Kind::Csv, &error));
        else
            QVERIFY(QFile::copy(m_registers.filePath(QStringLiteral("ledgora.ini")), file));
        // An unreadable or missing file reads as empty bytes.
        const auto bytesOf = [&] {
            QFile read(file);
            return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
        };
        const QByteArray before = bytesOf();
        // Clears earlier notices so the check sees only what this export shows.
        UserPrompt::takeShown();

        UserPrompt::queueAnswer(file);
        if (!answer.isEmpty())
            UserPrompt::queueAnswer(answer);
        click("btnExportCsv");
        const QString shown = texts(UserPrompt::takeShown()).join(QLatin1Char('\n'));
        const QString question = QStringLiteral("Le fichier %1 existe déjà. Voulez-vous le remplacer ?").arg(file);
        // The replace question appears exactly when an answer was queued, so the installation row
        // must show none.
        QVERIFY2(shown.contains(question) == !answer.isEmpty(), qPrintable(shown));
        // The file changes only when replaced, and then holds the exported person.
        QCOMPARE(bytesOf() != before, replaced);
        if (replaced)
            QVERIFY(bytesOf().contains("Lefèvre"));
        if (existing == QLatin1String("installation"))
            QVERIFY2(shown.contains(QStringLiteral("c'est un fichier d'installation")), qPrintable(shown));
    }
};

QTEST_MAIN(TestImportDialog)
#include "tst_import_dialog.moc"
