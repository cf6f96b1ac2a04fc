#pragma once

#include "personfilter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The statements behind the named reads of PersonQueries, built apart so
// that what reaches the text and what is bound can be checked without a
// register. Every value given is bound, in `values`; none enters `sql`.
struct PersonStatement
{
    QString sql; // empty: the answer is known to be empty, nothing to read
    QVariantList values;
};

namespace PersonStatements {

// A LIKE pattern matching the texts that begin with `text`: its "%", "_"
// and "\" match themselves (the statements say ESCAPE '\').
QString likePrefixPattern(const QString& text);

// The registered list of a filter; `select` names the columns (every one
// when empty).
PersonStatement registered(const PersonFilter& filter, const QString& select = QString());

// The entries of a printed register entered in [enteredFrom, enteredBefore);
// null dates bound nothing.
PersonStatement registerEntries(int societeId, RegisterKind kind, const QDate& enteredFrom, const QDate& enteredBefore);

// The first entry hired in a register.
PersonStatement firstHire(int societeId, RegisterKind kind);

// The editor's person search.
PersonStatement search(const QString& nameStart, const SocieteAccess& access, const QList<int>& excludedSocietes);

// Permits of foreign workers still present that end before `limit`.
PersonStatement permitsEndingBefore(const QDate& limit, const QList<int>& societes,
                                    const QStringList& europeanNationalities);

} // namespace PersonStatements
