#include "nirkey.h"

#include <QRegularExpression>

NirKey nirKeyStatus(const QString& numero)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{5}(?:[0-9]{2}|2[AB])[0-9]{8}$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString nir = numero;
    nir.remove(QLatin1Char(' '));
    if (!form.match(nir).hasMatch())
        return NirKey::NotApplicable;

    QString body = nir.left(13).toUpper();
    const QString departement = body.mid(5, 2);
    if (departement == QLatin1String("2A"))
        body.replace(5, 2, QStringLiteral("19"));
    else if (departement == QLatin1String("2B"))
        body.replace(5, 2, QStringLiteral("18"));
    const qint64 number = body.toLongLong();
    const int key = nir.right(2).toInt();
    return 97 - number % 97 == key ? NirKey::Valid : NirKey::Invalid;
}

QString nirKeyLabel(NirKey status)
{
    switch (status) {
    case NirKey::Valid:
        return QStringLiteral("Clé correcte");
    case NirKey::Invalid:
        return QStringLiteral("Clé incorrecte");
    case NirKey::NotApplicable:
        break;
    }
    return QString();
}
