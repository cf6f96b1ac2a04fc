#pragma once

#include "serveraddress.h"

#include <QString>

// Why a PostgreSQL server did not let the program in, found by libpq itself
// rather than read from its messages (which follow the user's language):
// whether the server answers at all, whether TLS fails, whether it wants a
// password or refused the one given.
namespace ServerConnection {

struct Failure
{
    QString reason; // French, for the user
    bool passwordWanted = false; // asking for a password (again) may let the user in
};

Failure diagnose(const ServerAddress& address, const QString& password);

} // namespace ServerConnection
