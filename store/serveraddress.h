#pragma once

#include <QString>
#include <QStringList>

// A register kept in a database of a PostgreSQL server, named by a URL
// "postgresql://compte@hote:5432/base?sslmode=verify-full". The URL never
// holds a password: libpq reads it from ~/.pgpass, or the program asks for it
// and keeps it in memory only.
struct ServerAddress
{
    QString host;
    int port = 5432;
    QString database;
    QString account;
    QString sslMode; // libpq's sslmode
    QString sslRootCert; // optional: the authority that signed the server's certificate

    // Whether `location` names a server rather than a data file.
    static bool isUrl(const QString& location);
    // The address a URL names; false with the French reason otherwise (also
    // for a URL holding a password, or asking a remote server without TLS).
    static bool parse(const QString& url, ServerAddress* address, QString* reason);
    // The TLS modes a server may be reached with: verify-full only, unless it
    // runs on this machine.
    static QStringList tlsModes(bool local);

    QString url() const;
    // "compte@hote:port/base", for messages.
    QString shown() const;
    // The server runs on this machine: nothing crosses a network.
    bool isLocal() const;
    // Why this address may not be used, in French; empty when it may.
    QString problem() const;
    // libpq's options besides host, port, base, account and password.
    QString connectOptions() const;
};
