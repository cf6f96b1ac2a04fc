#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// The encryption of attachment files: libsodium's secretstream
// (XChaCha20-Poly1305) in chunks, under a key derived from the installation
// key with a context of its own, so that it is never the data file's key.
// An encrypted file starts with a short header of its own; a file without it
// is an attachment written in clear by an older version.
namespace AttachmentCipher {

// The header that marks an encrypted attachment.
QByteArray magic();

// Whether the file at `path` starts with the header.
bool isEncrypted(const QString& path);

// Reads `in` to its end and writes its encrypted form to `out`. On failure
// returns false with a French reason.
bool encrypt(QIODevice& in, QIODevice& out, QString* error);

// Reads an encrypted file from `in` and writes the clear bytes to `out`;
// a file cut short, changed or encrypted under another key is refused.
bool decrypt(QIODevice& in, QIODevice& out, QString* error);

} // namespace AttachmentCipher
