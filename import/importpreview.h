#pragma once

#include "importentry.h"

#include <QHash>
#include <QMap>
#include <QVector>

// What an import would change in one company's register, before anything is
// written, and the writing of the proposals the user keeps.
//
// A person of the source is looked for in the company by social-security
// number, else by name, first name and birth date; the contract by its entry
// date. A person or contract not found becomes a new draft; a found entry
// whose job, executive status, part time or contract type differ gets a
// proposed change; a contract the source ends gets its exit date.
namespace ImportPreview {

// NotOnRegister: a person the source declares who is no employee (a
// corporate officer...), shown with the reason and never written.
// RemoveDraft: a draft an import created from a declaration since cancelled.
// Notice: what the user must see and settle in the form (an entry validated
// since the declaration that created it was cancelled); never written.
enum class Kind { NewEntry, Change, Exit, NotOnRegister, RemoveDraft, Notice };

// Whether "Importer" can write a proposal of that kind at all.
bool writable(Kind kind);

struct Proposal
{
    Kind kind = Kind::NewEntry;
    bool checked = true;
    QString person; // "LEFÈVRE Bénédicte"
    QString action; // "Nouvelle personne", "Modification"...
    QString detail; // the contract, or what changes
    QStringList missing;
    // What the user must decide first (two identities under one number, a
    // date after the declared month, a value too long to print): such a
    // proposal starts unchecked, and only the program lets the user keep it.
    QStringList issues;
    QString source;
    int personneId = 0; // the entry a change or an exit is for
    bool draft = false; // that entry is still a draft
    // NewEntry: the whole person map; Change and Exit: the columns to set.
    // Towards the store: dates "dd/MM/yyyy".
    FieldMap values;
    FieldMap previous; // Change and Exit: the columns as they were
    // The DSN declaration the proposal comes from, remembered when written;
    // null for a spreadsheet and for the undoing of a cancelled declaration.
    DsnImports::Declaration declaration;
};

// The entries of one company, read once and indexed for the matching.
class CompanyRegister
{
public:
    // False when the register could not be read (reason in db->lastError()).
    bool load(RegisterStore* db, int societeId);
    int size() const { return m_rows.size(); }

    // The rows of the person `entry` describes, as read (stored forms).
    QVector<int> personRows(const FieldMap& entry) const;
    const FieldMap& row(int index) const { return m_rows.at(index); }
    int rowOfEntry(int personneId) const { return m_byId.value(personneId, -1); }
    // What earlier imports of DSN declarations wrote into the company.
    const QList<DsnImports::Record>& imports() const { return m_imports; }
    // Why load() failed.
    QString lastError() const { return m_error; }

private:
    void index(int row);

    QVector<FieldMap> m_rows;
    QHash<int, int> m_byId;
    QList<DsnImports::Record> m_imports;
    QString m_error;
    QHash<QString, QVector<int>> m_byNir;
    QHash<QString, QVector<int>> m_byName;
};

struct Counts
{
    int newEntries = 0;
    int changes = 0;
    int exits = 0;
    int notOnRegister = 0;
    int removedDrafts = 0;
};

Counts count(const QList<Proposal>& proposals, bool checkedOnly = false);

QList<Proposal> build(const ImportEntries& entries, const CompanyRegister& company);

// The first 13 characters of a social-security number, blanks removed.
QString nirBody(const QString& numero);

// The establishments (SIRET) of the entries, in the order met.
QStringList establishments(const ImportEntries& entries);

// The entries that go to company `societeId`: those of its establishments
// (by `companyOfSiret`) and those without establishment (a spreadsheet).
ImportEntries entriesFor(const ImportEntries& entries, const QMap<QString, int>& companyOfSiret, int societeId);

// Writes the checked proposals into company `societeId` and remembers the
// company of each establishment in `remember`, all in one transaction with
// the journal's row of the import, which names the files read (`sources`)
// and what was written: on failure nothing is written and `error` says why.
// Refused, before anything is written, to an account whose role may not
// import. New entries are drafts; registered entries change through the
// store's update, with history and seal.
bool apply(RegisterStore* db, int societeId, const QList<Proposal>& proposals, const QMap<QString, int>& remember,
           const QStringList& sources, QString* error);

// The journal's text of an import: "mensuelle.dsn : 9 fiche(s) en attente
// créée(s), 1 modification(s), 1 date(s) de sortie, 2 établissement(s)
// rattaché(s)".
QString journalText(const QStringList& sources, const Counts& written, int establishments);

// The proposals whose issues the user must settle in the program.
int undecided(const QList<Proposal>& proposals);

// One line of text per proposal, for a terminal.
QString describe(const Proposal& proposal);

} // namespace ImportPreview
