#include "importdialog.h"
#include "ui_importdialog.h"

#include "columnwidths.h"
#include "csvfile.h"
#include "csvimport.h"
#include "outputfile.h"
#include "proposalmodel.h"
#include "startfolders.h"
#include "userprompt.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QStandardPaths>

#include <algorithm>

namespace {

constexpr int maxColumnWidth = 280;

QString siretShown(const QString& siret)
{
    return siret.left(3) + QLatin1Char(' ') + siret.mid(3, 3) + QLatin1Char(' ') + siret.mid(6, 3) + QLatin1Char(' ')
        + siret.mid(9);
}

QString plural(int count, const QString& one, const QString& several)
{
    return QString::number(count) + QLatin1Char(' ') + (count > 1 ? several : one);
}

} // namespace

ImportDialog::ImportDialog(QWidget* parent, RegisterStore* db, int societeId, Source source)
    : QDialog(parent)
    , ui(new Ui::ImportDialog)
    , m_db(db)
    , m_societeId(societeId)
    , m_source(source)
    , m_model(new ProposalModel(this))
{
    ui->setupUi(this);
    ui->tPropositions->setModel(m_model);
    ui->tPropositions->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Widths from a sample of rows: a declaration of thousands of people
    // would otherwise be measured line by line.
    ui->tPropositions->horizontalHeader()->setResizeContentsPrecision(200);
    ui->tPropositions->setWordWrap(false);
    ColumnWidths::fitContentsAndHeads(ui->tPropositions); // the heads, before any row
    ui->gEtablissements->setVisible(source == Source::Dsn);
    ui->bModele->setVisible(source == Source::Spreadsheet);
    ui->tAvertissements->hide();
    for (QLabel* label : {ui->lSource, ui->lCompte, ui->lEtablissements})
        label->setTextFormat(Qt::PlainText);
    connect(m_model, &ProposalModel::checkedChanged, this, &ImportDialog::showCounts);
}

ImportDialog::~ImportDialog()
{
    delete ui;
}

bool ImportDialog::preview(const ImportEntries& entries, const QStringList& sources, const QString& sourceText,
                           const QStringList& warnings, QString* error)
{
    if (!m_register.load(m_db, m_societeId)) {
        *error = m_register.lastError();
        return false;
    }
    m_entries = entries;
    m_sources = sources;
    ui->lSource->setText(sourceText);
    ui->tAvertissements->setPlainText(warnings.join(QLatin1Char('\n')));
    ui->tAvertissements->setVisible(!warnings.isEmpty());
    if (m_source == Source::Dsn) {
        m_known = m_db->references().getEtablissementsDsn();
        m_sirets = ImportPreview::establishments(entries);
        fillEstablishments();
    }
    rebuild();
    return true;
}

void ImportDialog::fillEstablishments()
{
    const FieldMapList societes = m_db->references().getSocietesActives();
    ui->tEtablissements->setRowCount(m_sirets.size());
    for (int row = 0; row < m_sirets.size(); ++row) {
        const QString& siret = m_sirets.at(row);
        int contracts = 0;
        for (int i = 0; i < m_entries.size(); ++i)
            contracts += m_entries.siret(i) == siret ? 1 : 0;
        ui->tEtablissements->setItem(row, 0, new QTableWidgetItem(siretShown(siret)));
        ui->tEtablissements->setItem(row, 1, new QTableWidgetItem(QString::number(contracts)));
        auto* choice = new QComboBox(ui->tEtablissements);
        choice->setObjectName(QStringLiteral("cSociete_") + siret);
        choice->addItem(QStringLiteral("— à choisir (non importé) —"), 0);
        for (const FieldMap& societe : societes)
            choice->addItem(societe.value(QStringLiteral("nom")), societe.value(QStringLiteral("id")).toInt());
        // An establishment met before keeps its company; a new one waits
        // for the user's choice and is never attached on a guess.
        choice->setCurrentIndex(qMax(0, choice->findData(m_known.value(siret))));
        connect(choice, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ImportDialog::rebuild);
        ui->tEtablissements->setCellWidget(row, 2, choice);
    }
    ui->tEtablissements->resizeColumnsToContents();
}

QMap<QString, int> ImportDialog::chosenCompanies() const
{
    QMap<QString, int> chosen;
    for (int row = 0; row < m_sirets.size(); ++row) {
        const auto* choice = qobject_cast<QComboBox*>(ui->tEtablissements->cellWidget(row, 2));
        if (choice)
            chosen.insert(m_sirets.at(row), choice->currentData().toInt());
    }
    return chosen;
}

QMap<QString, int> ImportDialog::establishmentsToRemember() const
{
    QMap<QString, int> remember;
    const QMap<QString, int> chosen = chosenCompanies();
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it) {
        if (it.value() != 0 && it.value() != m_known.value(it.key()))
            remember.insert(it.key(), it.value());
    }
    return remember;
}

void ImportDialog::rebuild()
{
    const ImportEntries kept = ImportPreview::entriesFor(m_entries, chosenCompanies(), m_societeId);
    m_model->setProposals(ImportPreview::build(kept, m_register));
    // Long details stay readable in their tooltip; the missing mentions
    // remain in sight.
    ColumnWidths::fitContentsAndHeads(ui->tPropositions);
    for (int column = 0; column < ProposalModel::ColumnCount; ++column)
        ui->tPropositions->setColumnWidth(column, qMin(ui->tPropositions->columnWidth(column), maxColumnWidth));
}

void ImportDialog::showCounts()
{
    const ImportPreview::Counts all = ImportPreview::count(m_model->proposals());
    const ImportPreview::Counts checked = ImportPreview::count(m_model->proposals(), true);
    const int total = all.newEntries + all.changes + all.exits + all.removedDrafts;
    const int kept = checked.newEntries + checked.changes + checked.exits + checked.removedDrafts;
    if (total == 0) {
        ui->lCompte->setText(QStringLiteral("Rien à importer : le registre de la société est à jour."));
    } else {
        ui->lCompte->setText(
            plural(all.newEntries, QStringLiteral("nouvelle fiche"), QStringLiteral("nouvelles fiches"))
            + QStringLiteral(", ")
            + plural(all.changes, QStringLiteral("modification"), QStringLiteral("modifications"))
            + QStringLiteral(", ")
            + plural(all.exits, QStringLiteral("date de sortie"), QStringLiteral("dates de sortie"))
            + (all.removedDrafts > 0 ? QStringLiteral(", ")
                       + plural(all.removedDrafts, QStringLiteral("brouillon retiré"),
                                QStringLiteral("brouillons retirés"))
                                     : QString())
            + QStringLiteral(" — ") + QString::number(kept) + QStringLiteral(" cochée(s) sur ")
            + QString::number(total));
    }
    ui->bImporter->setEnabled(kept > 0 || !establishmentsToRemember().isEmpty());
}

void ImportDialog::on_bToutCocher_clicked()
{
    m_model->setAllChecked(true);
}

void ImportDialog::on_bToutDecocher_clicked()
{
    m_model->setAllChecked(false);
}

void ImportDialog::on_bImporter_clicked()
{
    QString error;
    if (!ImportPreview::apply(m_db, m_societeId, m_model->proposals(), establishmentsToRemember(), m_sources, &error)) {
        UserPrompt::error(this,
                          QStringLiteral("L'import n'a pas été enregistré : %1\n\nRien n'a été écrit dans le"
                                         " registre.")
                              .arg(error));
        return;
    }
    m_written = ImportPreview::count(m_model->proposals(), true);
    accept();
}

void ImportDialog::on_bModele_clicked()
{
    const QString proposed = StartFolders::documents() + QLatin1Char('/') + CsvImport::modelFileName();
    const QString path = UserPrompt::saveFileName(this, QStringLiteral("Enregistrer un modèle de tableau"), proposed,
                                                  QStringLiteral("Tableau CSV (*.csv)"));
    if (path.isEmpty())
        return;
    if (OutputFile::isEarlierOutput(path, OutputFile::Kind::Csv) && !UserPrompt::confirmReplace(this, path))
        return;
    QString error;
    if (!CsvFile::write(path, CsvImport::modelFile(), &error))
        UserPrompt::error(this, QStringLiteral("Le modèle n'a pas été enregistré : ") + error);
}
