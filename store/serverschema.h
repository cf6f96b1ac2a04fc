#pragma once

#include <QStringList>

// The register's schema on a PostgreSQL server: the tables of the current
// schema version with their indexes, the journal, the seal and the roles,
// the tables the program adds, and the functions of the date pieces of
// SqlDialect. Made from the same statements as the data file's, translated.
namespace ServerSchema {

// Every statement, in order, for an empty database. Table `config` is left
// empty: a new register writes its version there, a copied one its own rows.
QStringList statements();

// The tables of a register, in an order that copies them whole.
QStringList tables();

} // namespace ServerSchema
