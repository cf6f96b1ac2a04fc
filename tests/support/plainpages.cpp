#include "plainpages.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace PlainPages {

namespace {

// SQLCipher's defaults (PRAGMA cipher_page_size, kdf_iter): the program
// never changes them.
constexpr int pageSize = 1024;
constexpr int kdfIterations = 64000;
constexpr int saltBytes = 16;
constexpr int ivBytes = 16;
// IV and HMAC-SHA1, rounded up to the AES block.
constexpr int reserveBytes = 48;

bool decryptPart(const unsigned char* key, const unsigned char* iv, const char* in, int size, QByteArray* out)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key, iv) != 1)
        return false;
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    QByteArray plain(size + 32, '\0');
    int written = 0;
    int last = 0;
    if (EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &written,
                          reinterpret_cast<const unsigned char*>(in), size)
            != 1
        || EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + written, &last) != 1)
        return false;
    out->append(plain.constData(), written + last);
    return true;
}

} // namespace

QByteArray decrypt(const QString& path, const QString& passphrase, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    const QByteArray data = file.readAll();
    if (data.size() < pageSize || data.size() % pageSize != 0) {
        *error = QStringLiteral("taille de fichier inattendue : %1").arg(data.size());
        return {};
    }
    const QByteArray secret = passphrase.toUtf8();
    unsigned char key[32];
    if (PKCS5_PBKDF2_HMAC_SHA1(secret.constData(), secret.size(),
                               reinterpret_cast<const unsigned char*>(data.constData()), saltBytes, kdfIterations,
                               sizeof key, key)
        != 1) {
        *error = QStringLiteral("dérivation de la clé impossible");
        return {};
    }
    QByteArray plain;
    for (int page = 0; page < data.size(); page += pageSize) {
        // The first page starts with the salt, in clear.
        const int start = page == 0 ? saltBytes : 0;
        const int end = pageSize - reserveBytes;
        const auto* iv = reinterpret_cast<const unsigned char*>(data.constData() + page + end);
        if (!decryptPart(key, iv, data.constData() + page + start, end - start, &plain)) {
            *error = QStringLiteral("page %1 indéchiffrable").arg(page / pageSize + 1);
            return {};
        }
    }
    // Bytes 16 to 20 of the SQLite header: page size, format versions and
    // the reserved space per page.
    if (!plain.startsWith(QByteArray("\x04\x00\x01\x01\x30", 5))) {
        *error = QStringLiteral("le fichier ne se déchiffre pas en base SQLite");
        return {};
    }
    return plain;
}

} // namespace PlainPages
