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

} // namespace Schema
