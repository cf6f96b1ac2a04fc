#pragma once

#include "importpreview.h"

#include <QDialog>
#include <QMap>

class ProposalModel;

namespace Ui {
class ImportDialog;
}

// The preview of an import into the open company: what the source would add
// or change, a box per line, the mentions the source cannot give, and for a
// DSN the company of each establishment. Nothing is written before
// "Importer", which writes the checked lines in one transaction.
class ImportDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Source { Dsn, Spreadsheet };

    ImportDialog(QWidget* parent, RegisterStore* db, int societeId, Source source);
    ~ImportDialog() override;

    // Reads the company's register and shows what `entries`, read from the
    // files named `sources`, would do; false (reason in `error`) when the
    // register cannot be read. `warnings` are shown above the lines (ignored
    // columns, rows left out).
    bool preview(const ImportEntries& entries, const QStringList& sources, const QString& sourceText,
                 const QStringList& warnings, QString* error);

    ProposalModel* model() const { return m_model; }
    // What "Importer" wrote, once it has.
    ImportPreview::Counts written() const { return m_written; }

private slots:
    void on_bImporter_clicked();
    void on_bToutCocher_clicked();
    void on_bToutDecocher_clicked();
    void on_bModele_clicked();

private:
    void fillEstablishments();
    QMap<QString, int> chosenCompanies() const;
    QMap<QString, int> establishmentsToRemember() const;
    void rebuild();
    void showCounts();

    Ui::ImportDialog* ui;
    RegisterStore* m_db;
    int m_societeId;
    Source m_source;
    ProposalModel* m_model;
    ImportEntries m_entries;
    QStringList m_sources; // the files read, for the journal
    ImportPreview::CompanyRegister m_register;
    QMap<QString, int> m_known; // the company each establishment was given before
    QStringList m_sirets;
    ImportPreview::Counts m_written;
};
