#pragma once

#include <QByteArray>
#include <QString>

// Every page of an encrypted data file, decrypted as SQLCipher wrote it
// (its default format: PBKDF2-HMAC-SHA1 key from the passphrase and the
// file's salt, AES-256-CBC, each page's IV in its reserved tail), free
// pages and unused space included: what a search of the file for a former
// value must read. SQL reads (or sqlcipher_export) only see live rows.
namespace PlainPages {

// The pages' plain bytes one after another; empty when the file cannot be
// read or does not decrypt as a SQLite database (its header checked).
QByteArray decrypt(const QString& path, const QString& passphrase, QString* error);

} // namespace PlainPages
