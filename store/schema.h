#pragma once

#include <QStringList>

// Statement lists of the data file: the creation script (version 100) and the
// version steps. Every statement holds only constants.
namespace Schema {

const QStringList& creationScript();
const QStringList& stepTo110();
const QStringList& stepTo120();
const QStringList& stepTo130();

// The 41 columns of `personnes`, in table order.
const QStringList& personneColumns();

// Indexes the program adds to a file at the current version when they are
// missing (name, statement); they change nothing for other programs.
const QList<QPair<QString, QString>>& extraIndexes();
// Extra indexes an earlier build of the program added and that one of
// extraIndexes() now serves: dropped where present, since SQLite would keep
// choosing them over their wider successor.
const QStringList& supersededIndexes();

// The text columns written from field maps, by table: '' for no value.
const QList<QPair<QString, QStringList>>& textColumns();

} // namespace Schema
