#pragma once

#include "dsnimports.h"
#include "registerstore.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <initializer_list>
#include <iterator>

// One person under one contract as a source describes it (a DSN contract or
// a spreadsheet row), ready to be compared with the register.
struct ImportEntry
{
    // The person field map towards the store: every writable key, dates
    // "dd/MM/yyyy", flags "1"/"0"; a value the source does not give is empty.
    FieldMap values;
    // The register's mentions the source does not give or that could not be
    // read, in French ("Nationalité", "Type de contrat (nature 80)").
    QStringList missing;
    // What the user must decide before the entry is written, each with its
    // line ("ligne 42 : date d'entrée 01/01/2099 après le mois déclaré").
    QStringList issues;
    QString source; // "janvier.dsn, ligne 42"
    QString siret; // the DSN establishment; empty for a spreadsheet
    QString exitReason; // why the DSN ends the contract, when it does
    QString cancelledExit; // "dd/MM/yyyy": an end of contract the DSN cancels
    // Why the person is not on the staff register at all (a corporate
    // officer...); such an entry is shown, never written.
    QString notOnRegister;
    QString contractNumber; // the DSN's own number of the contract
    int line = 0; // in its source
    // The DSN declaration the entry comes from (null for a spreadsheet) and
    // its type (S20.G00.05.002).
    DsnImports::Declaration declaration;
    QString declarationType;
    // The entry stands for its declaration only, one that cancels or
    // replaces an earlier one: it names no person.
    bool declarationOnly = false;
};

// The entries of a source, each kept in its byte form (PackedForm) and read
// back whole on demand: a staff list of a million rows fits in a few times
// its file. Copies share the entries' bytes; an entry read from the list is a
// copy, changed in the list only through replace().
class ImportEntries
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ImportEntry;
        using difference_type = int;
        using pointer = const ImportEntry*;
        using reference = ImportEntry;

        const_iterator(const ImportEntries* list, int at)
            : m_list(list)
            , m_at(at)
        {
        }
        ImportEntry operator*() const { return m_list->at(m_at); }
        const_iterator& operator++() { return ++m_at, *this; }
        const_iterator operator++(int) { return const_iterator(m_list, m_at++); }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }
        bool operator!=(const const_iterator& other) const { return m_at != other.m_at; }

    private:
        const ImportEntries* m_list;
        int m_at;
    };

    ImportEntries() = default;
    ImportEntries(const QList<ImportEntry>& entries); // NOLINT: a list converts as it is
    ImportEntries(std::initializer_list<ImportEntry> entries);

    int size() const { return m_items.size(); }
    int count() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    ImportEntry at(int i) const;
    ImportEntry first() const { return at(0); }
    ImportEntry last() const { return at(size() - 1); }
    void reserve(int size) { m_items.reserve(size); }

    void append(const ImportEntry& entry);
    void append(const ImportEntries& entries);
    ImportEntries& operator<<(const ImportEntry& entry) { return append(entry), *this; }
    ImportEntries& operator<<(const ImportEntries& entries) { return append(entries), *this; }
    void replace(int i, const ImportEntry& entry);

    // Without reading the whole entry: its establishment, and whether it
    // stands for its declaration only.
    QString siret(int i) const;
    bool declarationOnly(int i) const;
    // Entry `i` of `other`, its bytes shared.
    void appendFrom(const ImportEntries& other, int i) { m_items << other.m_items.at(i); }
    // The byte form of entry `i`, and an entry read back from it.
    QByteArray packed(int i) const { return m_items.at(i); }
    static ImportEntry unpack(const QByteArray& bytes);

    QList<ImportEntry> toList() const;
    operator QList<ImportEntry>() const { return toList(); } // NOLINT: for the few that want a list

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

private:
    static QByteArray pack(const ImportEntry& entry);

    QVector<QByteArray> m_items;
};

// The longest value the register prints for a text column.
int printableLength(const QString& field);

// The mentions the register requires for the entry's contract type and that
// its values leave empty: the agency of a temporary worker, the employer
// group of a lent worker, the tutor, place and school of an intern.
QStringList contractMentions(const FieldMap& values);
