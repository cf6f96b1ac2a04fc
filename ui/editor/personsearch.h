#pragma once

#include "mydatabase.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The person search of the editor: validated entries of the companies the
// account may open, whose name, first name or birth name begins with the
// typed text now or did before a recorded change.
struct PersonSearchQuery
{
    QString sql; // empty: nothing to read
    QVariantList values;
};

// The companies an account may open: every one for an administrator (empty
// list and `all` true), else the ids of its `societe_acces`.
struct SocieteAccess
{
    bool all = false;
    QList<int> ids;
};
SocieteAccess societeAccess(const FieldMap& account);

PersonSearchQuery personSearchQuery(const QString& name, const SocieteAccess& access, const QList<int>& deactivated);

// The 23 cell texts of one result row, in column order; column 0 is the
// status "Présent" or "Ancien".
QStringList searchRowTexts(const FieldMap& person);

// A stored date, possibly folded with its former values, as "dd/MM/yyyy";
// empty when the current value is not a date.
QString searchDateText(const QString& value);
