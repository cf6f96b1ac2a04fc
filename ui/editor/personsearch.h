#pragma once

#include "personfilter.h"
#include "registerstore.h"

#include <QString>
#include <QStringList>

// The companies an account may open, for the person search of the editor
// (PersonQueries::searchPersons).
SocieteAccess societeAccess(const FieldMap& account);

// The 23 cell texts of one result row, in column order; column 0 is the
// status "Présent" or "Ancien".
QStringList searchRowTexts(const FieldMap& person);

// A stored date, possibly folded with its former values, as "dd/MM/yyyy";
// empty when the current value is not a date.
QString searchDateText(const QString& value);
