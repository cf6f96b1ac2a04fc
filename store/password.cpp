#include "password.h"

#include <QVector>

#include <sodium.h>

namespace {

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

int& verifications()
{
    static int count = 0;
    return count;
}

} // namespace

namespace Password {

QString administratorRefusal(const QString& plain)
{
    // Characters as a person counts them, not UTF-16 units.
    const int length = plain.toUcs4().size();
    if (length >= administratorMinimumLength)
        return {};
    return QStringLiteral("Le mot de passe administrateur doit compter au moins %1 caractères (celui-ci en compte"
                          " %2) : il protège toutes les données du registre.")
        .arg(administratorMinimumLength)
        .arg(length);
}

QString hash(const QString& plain)
{
    if (!sodiumReady())
        return {};
    const QByteArray utf8 = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Interactive limits: a login stays well under a second on an office machine.
    if (crypto_pwhash_str_alg(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {};
    return QString::fromLatin1(out);
}

bool isHashed(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"));
}

bool verify(const QString& stored, const QString& plain)
{
    if (!isHashed(stored))
        return stored == plain;
    if (!sodiumReady())
        return false;
    const QByteArray phc = stored.toLatin1();
    const QByteArray utf8 = plain.toUtf8();
    ++verifications();
    return crypto_pwhash_str_verify(phc.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size()))
        == 0;
}

void verifyNothing(const QString& plain)
{
    static const QString dummy = [] {
        if (!sodiumReady())
            return QString();
        unsigned char random[16];
        randombytes_buf(random, sizeof random);
        return hash(QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex()));
    }();
    if (!dummy.isEmpty())
        verify(dummy, plain);
}

int hashedVerifications()
{
    return verifications();
}

} // namespace Password
