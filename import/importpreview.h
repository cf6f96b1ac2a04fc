#pragma once

#include "importentry.h"

#include <QHash>
#include <QMap>
#include <QVector>

#include <initializer_list>
#include <iterator>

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
    // The payroll's number of the contract and its establishment, noted with
    // the entry when written (empty for a spreadsheet).
    QString siret;
    QString contractNumber;
};

// The proposals of a preview, each kept in its byte form and read back on
// demand, for a source of a million rows. The proposal of a new entry keeps
// only the bytes of its entry, shared with the entries it was built from.
class Proposals
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Proposal;
        using difference_type = int;
        using pointer = const Proposal*;
        using reference = Proposal;

        const_iterator(const Proposals* list, int at)
            : m_list(list)
            , m_at(at)
        {
        }
        Proposal operator*() const { return m_list->at(m_at); }
        const_iterator& operator++() { return ++m_at, *this; }
        const_iterator operator++(int) { return const_iterator(m_list, m_at++); }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }
        bool operator!=(const const_iterator& other) const { return m_at != other.m_at; }

    private:
        const Proposals* m_list;
        int m_at;
    };

    Proposals() = default;
    Proposals(const QList<Proposal>& proposals); // NOLINT: a list converts as it is
    Proposals(std::initializer_list<Proposal> proposals);

    int size() const { return m_slots.size(); }
    int count() const { return m_slots.size(); }
    bool isEmpty() const { return m_slots.isEmpty(); }
    Proposal at(int i) const;
    Proposal first() const { return at(0); }
    Proposal last() const { return at(size() - 1); }

    void append(const Proposal& proposal);
    Proposals& operator<<(const Proposal& proposal) { return append(proposal), *this; }
    // The proposal of entry `entry` (in its byte form) as a new entry.
    void appendNewEntry(const QByteArray& entry, bool knownPerson, bool hasIssues);

    // Without reading the whole proposal.
    Kind kind(int i) const { return m_slots.at(i).kind; }
    bool checked(int i) const { return m_slots.at(i).checked; }
    bool hasIssues(int i) const { return m_slots.at(i).issues; }
    void setChecked(int i, bool checked) { m_slots[i].checked = checked; }

    QList<Proposal> toList() const;
    operator QList<Proposal>() const { return toList(); } // NOLINT: for the few that want a list

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

private:
    struct Slot
    {
        QByteArray bytes; // the proposal's, or its entry's
        Kind kind = Kind::NewEntry;
        bool checked = true;
        bool issues = false;
        bool fromEntry = false;
        bool knownPerson = false;
    };
    QVector<Slot> m_slots;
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
    // Among a person's `rows`, the one of the contract `entry` describes: the
    // entry noted with the contract's number in its establishment, else the
    // one that starts on the same day and holds no other number; -1 when none.
    int contractRow(const QVector<int>& rows, const ImportEntry& entry) const;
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
    QHash<int, DsnImports::Contract> m_contracts; // by entry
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

Counts count(const Proposals& proposals, bool checkedOnly = false);

Proposals build(const ImportEntries& entries, const CompanyRegister& company);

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
bool apply(RegisterStore* db, int societeId, const Proposals& proposals, const QMap<QString, int>& remember,
           const QStringList& sources, QString* error);

// The journal's text of an import: "mensuelle.dsn : 9 fiche(s) en attente
// créée(s), 1 modification(s), 1 date(s) de sortie, 2 établissement(s)
// rattaché(s)".
QString journalText(const QStringList& sources, const Counts& written, int establishments);

// The proposals whose issues the user must settle in the program.
int undecided(const Proposals& proposals);

// One line of text per proposal, for a terminal.
QString describe(const Proposal& proposal);

} // namespace ImportPreview
