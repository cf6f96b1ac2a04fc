#include "serveraddress.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

const QStringList allModes{QStringLiteral("disable"), QStringLiteral("allow"),     QStringLiteral("prefer"),
                           QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
const QString verifyFull = QStringLiteral("verify-full");

// A value of libpq's "key=value" options, quoted.
QString option(const QString& key, const QString& value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QStringLiteral("%1='%2'").arg(key, escaped);
}

} // namespace

bool ServerAddress::isUrl(const QString& location)
{
    return location.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || location.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

bool ServerAddress::parse(const QString& text, ServerAddress* address, QString* reason)
{
    const auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QUrl url(text, QUrl::StrictMode);
    if (!isUrl(text) || !url.isValid())
        return refuse(QStringLiteral("Adresse de serveur invalide : %1 (attendu :"
                                     " postgresql://compte@serveur:5432/base?sslmode=verify-full).")
                          .arg(text));
    if (!url.password().isEmpty())
        return refuse(QStringLiteral("L'adresse du serveur ne doit pas contenir de mot de passe : il est demandé à"
                                     " l'ouverture ou lu dans ~/.pgpass."));
    ServerAddress parsed;
    parsed.host = url.host();
    parsed.port = url.port(5432);
    parsed.database = url.path().mid(1);
    parsed.account = url.userName();
    const QUrlQuery query(url);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("sslmode"))
            parsed.sslMode = value;
        else if (key == QLatin1String("sslrootcert"))
            parsed.sslRootCert = value;
        else
            return refuse(QStringLiteral("Paramètre inconnu dans l'adresse du serveur : %1.").arg(key));
    }
    if (parsed.host.isEmpty() || parsed.database.isEmpty() || parsed.database.contains(QLatin1Char('/'))
        || parsed.account.isEmpty())
        return refuse(QStringLiteral("L'adresse du serveur doit nommer le serveur, la base et le compte :"
                                     " postgresql://compte@serveur:5432/base."));
    if (parsed.sslMode.isEmpty())
        parsed.sslMode = verifyFull;
    if (!allModes.contains(parsed.sslMode))
        return refuse(QStringLiteral("Mode TLS inconnu : %1.").arg(parsed.sslMode));
    const QString problem = parsed.problem();
    if (!problem.isEmpty())
        return refuse(problem);
    *address = parsed;
    return true;
}

QStringList ServerAddress::tlsModes(bool local)
{
    return local
        ? QStringList{verifyFull, QStringLiteral("require"), QStringLiteral("prefer"), QStringLiteral("disable")}
        : QStringList{verifyFull};
}

QString ServerAddress::url() const
{
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(account);
    url.setHost(host);
    url.setPort(port);
    url.setPath(QLatin1Char('/') + database);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("sslmode"), sslMode);
    if (!sslRootCert.isEmpty())
        query.addQueryItem(QStringLiteral("sslrootcert"), sslRootCert);
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

QString ServerAddress::shown() const
{
    return QStringLiteral("%1@%2:%3/%4").arg(account, host).arg(port).arg(database);
}

bool ServerAddress::isLocal() const
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    static const QRegularExpression loopback(QStringLiteral("^(127(\\.\\d{1,3}){3}|::1|(0{1,4}:){7}0{0,3}1)$"));
    return loopback.match(host).hasMatch();
}

QString ServerAddress::problem() const
{
    // Names and data of the staff must never cross a network in clear, nor
    // reach a machine that only claims to be the server.
    if (!isLocal() && sslMode != verifyFull)
        return QStringLiteral("Le serveur %1 n'est pas sur ce poste : la connexion doit être chiffrée et le"
                              " certificat du serveur vérifié (sslmode=verify-full).")
            .arg(host);
    return QString();
}

QString ServerAddress::connectOptions() const
{
    QStringList options{option(QStringLiteral("sslmode"), sslMode), QStringLiteral("connect_timeout=10"),
                        QStringLiteral("application_name=ledgora")};
    if (!sslRootCert.isEmpty())
        options << option(QStringLiteral("sslrootcert"), sslRootCert);
    return options.join(QLatin1Char(';'));
}
