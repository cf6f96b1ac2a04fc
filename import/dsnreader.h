#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// Reading a DSN file (the monthly declaration or the end-of-contract report)
// into its tree of blocks. Each line is `Sxx.Gyy.zz.nnn,'value'`; a block is a
// run of lines of one identifier `Sxx.Gyy.zz` with rising rubrique numbers,
// and belongs to the last parent block above it.
//
// A file that breaks the format is refused whole: the reader returns false
// with the line and the reason, and gives no part of the tree.
namespace Dsn {

struct Field
{
    QString value;
    int line = 0;
};

struct Block
{
    QString id; // "S21.G00.30"
    int line = 0; // of its first rubrique
    QMap<QString, Field> fields; // by rubrique number, "001"

    QString value(const char* rubrique) const { return fields.value(QLatin1String(rubrique)).value; }
    bool has(const char* rubrique) const { return fields.contains(QLatin1String(rubrique)); }
};

struct Contract
{
    Block block; // S21.G00.40
    QList<Block> changes; // S21.G00.41
    QList<Block> ends; // S21.G00.62
};

struct Individual
{
    Block block; // S21.G00.30
    QList<Block> changes; // S21.G00.31
    QList<Contract> contracts;
};

struct Establishment
{
    Block block; // S21.G00.11
    QString siren; // of its company
    QList<Individual> individuals;

    QString siret() const { return siren + block.value("001"); }
};

struct Declaration
{
    Block block; // S20.G00.05
    QList<Establishment> establishments;

    QString nature() const { return block.value("001"); }
};

struct File
{
    QString encoding; // "UTF-8" or "ISO-8859-1"
    int lineCount = 0;
    QList<Declaration> declarations;
};

struct Error
{
    int line = 0;
    QString reason; // French, for the user
};

// The natures read: the monthly declaration and the end-of-contract report.
const QString& monthlyNature();
const QString& endOfContractNature();

// Reads `bytes` (Latin-1, or UTF-8 when they are valid UTF-8; CR-LF or LF).
bool read(const QByteArray& bytes, File* file, Error* error);
bool readFile(const QString& path, File* file, Error* error);

// "JJMMAAAA" as a date; unknown day or month ("99") is not a date.
QString shownDate(const QString& dsnDate); // "dd/MM/yyyy", or empty

} // namespace Dsn
