#include "attachmentcipher.h"

#include "failurereason.h"
#include "installation.h"
#include "wholefile.h"

#include <QFile>
#include <QIODevice>

#include <sodium.h>

#include <array>
#include <cerrno>

namespace {

constexpr char headerText[] = "LDGPJ\x01\r\n"; // 8 bytes: name, format version, line end
constexpr int headerSize = 8;
constexpr qint64 chunkSize = 64 * 1024;
constexpr int subkeyId = 1;
constexpr char kdfContext[crypto_kdf_CONTEXTBYTES + 1] = "LdgPiece"; // exactly 8 characters

using Key = std::array<unsigned char, crypto_secretstream_xchacha20poly1305_KEYBYTES>;

// The installation key is a text of any length: hashed to the size the KDF
// takes as master key, then the attachments' own key is derived from it.
bool attachmentKey(Key* key, QString* error)
{
    const QByteArray installationKey = Installation::dataFileKey().toUtf8();
    if (sodium_init() < 0 || installationKey.isEmpty()) {
        *error = QStringLiteral("La clé de l'installation (ledgora.ini) est introuvable : les pièces jointes ne"
                                " peuvent pas être chiffrées ni lues.");
        return false;
    }
    std::array<unsigned char, crypto_kdf_KEYBYTES> master{};
    crypto_generichash(master.data(), master.size(), reinterpret_cast<const unsigned char*>(installationKey.data()),
                       size_t(installationKey.size()), nullptr, 0);
    const bool derived = crypto_kdf_derive_from_key(key->data(), key->size(), subkeyId, kdfContext, master.data()) == 0;
    sodium_memzero(master.data(), master.size());
    if (!derived)
        *error = QStringLiteral("La clé des pièces jointes n'a pas pu être calculée.");
    return derived;
}

// Why a read or write of a file failed, in French; a device that is no file
// says nothing more precise than a failed read or write.
QString failureOf(QIODevice& device)
{
    if (const auto* file = qobject_cast<QFileDevice*>(&device))
        return FailureReason::ofFile(*file);
    if (const auto* whole = dynamic_cast<WholeFile*>(&device); whole && whole->failed())
        return whole->failure();
    return FailureReason::ofSystem(EIO);
}

bool writeAll(QIODevice& out, const unsigned char* data, qint64 size, QString* error)
{
    if (out.write(reinterpret_cast<const char*>(data), size) == size)
        return true;
    *error = QStringLiteral("Écriture impossible : %1").arg(failureOf(out));
    return false;
}

QString damaged()
{
    return QStringLiteral("Le fichier chiffré est endommagé, incomplet ou chiffré avec une autre clé d'installation.");
}

} // namespace

namespace AttachmentCipher {

QByteArray magic()
{
    return QByteArray(headerText, headerSize);
}

bool isEncrypted(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(headerSize) == magic();
}

bool encrypt(QIODevice& in, QIODevice& out, QString* error)
{
    errno = 0;
    Key key;
    if (!attachmentKey(&key, error))
        return false;
    crypto_secretstream_xchacha20poly1305_state state;
    unsigned char header[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
    crypto_secretstream_xchacha20poly1305_init_push(&state, header, key.data());
    sodium_memzero(key.data(), key.size());
    if (!writeAll(out, reinterpret_cast<const unsigned char*>(headerText), headerSize, error)
        || !writeAll(out, header, sizeof header, error))
        return false;

    QByteArray cipher(int(chunkSize + crypto_secretstream_xchacha20poly1305_ABYTES), '\0');
    QByteArray chunk(int(chunkSize), '\0');
    QByteArray next(int(chunkSize), '\0');
    // Each chunk is read ahead of the next, so that the last one, even an
    // empty one for an empty file, carries the final tag.
    qint64 length = in.read(chunk.data(), chunkSize);
    for (;;) {
        const qint64 nextLength = length == chunkSize ? in.read(next.data(), chunkSize) : 0;
        if (length < 0 || nextLength < 0) {
            *error = QStringLiteral("Lecture impossible : %1").arg(failureOf(in));
            return false;
        }
        const bool last = nextLength == 0;
        unsigned long long written = 0;
        crypto_secretstream_xchacha20poly1305_push(&state, reinterpret_cast<unsigned char*>(cipher.data()), &written,
                                                   reinterpret_cast<const unsigned char*>(chunk.constData()),
                                                   size_t(length), nullptr, 0,
                                                   last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
        if (!writeAll(out, reinterpret_cast<const unsigned char*>(cipher.constData()), qint64(written), error))
            return false;
        if (last)
            return true;
        chunk.swap(next);
        length = nextLength;
    }
}

bool decrypt(QIODevice& in, QIODevice& out, QString* error)
{
    errno = 0;
    if (in.read(headerSize) != magic()) {
        *error = QStringLiteral("Ce fichier n'est pas une pièce jointe chiffrée.");
        return false;
    }
    const QByteArray header = in.read(crypto_secretstream_xchacha20poly1305_HEADERBYTES);
    Key key;
    if (!attachmentKey(&key, error))
        return false;
    crypto_secretstream_xchacha20poly1305_state state;
    const bool started = header.size() == crypto_secretstream_xchacha20poly1305_HEADERBYTES
        && crypto_secretstream_xchacha20poly1305_init_pull(
               &state, reinterpret_cast<const unsigned char*>(header.constData()), key.data())
            == 0;
    sodium_memzero(key.data(), key.size());
    if (!started) {
        *error = damaged();
        return false;
    }
    QByteArray clear(int(chunkSize), '\0');
    for (;;) {
        const QByteArray chunk = in.read(chunkSize + crypto_secretstream_xchacha20poly1305_ABYTES);
        unsigned long long length = 0;
        unsigned char tag = 0;
        if (chunk.size() < int(crypto_secretstream_xchacha20poly1305_ABYTES)
            || crypto_secretstream_xchacha20poly1305_pull(
                   &state, reinterpret_cast<unsigned char*>(clear.data()), &length, &tag,
                   reinterpret_cast<const unsigned char*>(chunk.constData()), size_t(chunk.size()), nullptr, 0)
                != 0) {
            *error = damaged();
            return false;
        }
        if (!writeAll(out, reinterpret_cast<const unsigned char*>(clear.constData()), qint64(length), error))
            return false;
        if (tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL) {
            // Nothing may follow the last chunk.
            if (!in.atEnd()) {
                *error = damaged();
                return false;
            }
            return true;
        }
    }
}

} // namespace AttachmentCipher
