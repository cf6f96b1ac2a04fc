#include "typeddate.h"

#include <QRegularExpression>

namespace {

constexpr int firstYear = 1900;
constexpr int lastYear = 2199;
// "dd/MM/yyyy" and a few spaces around it.
constexpr int longestText = 14;

TypedDate wholeDate(int year, int month, int day)
{
    const QDate date(year, month, day);
    if (!date.isValid() || year < firstYear || year > lastYear)
        return TypedDate::invalid();
    return TypedDate(date);
}

} // namespace

TypedDate parseFrenchDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // One separator, the same twice; day and month of one or two digits.
    static const QRegularExpression separated(QStringLiteral("^(\\d{1,2})([/.-])(\\d{1,2})\\2(\\d{4})$"));
    static const QRegularExpression digitsOnly(QStringLiteral("^(\\d{2})(\\d{2})(\\d{4})$"));
    QRegularExpressionMatch match = separated.match(trimmed);
    if (match.hasMatch())
        return wholeDate(match.captured(4).toInt(), match.captured(3).toInt(), match.captured(1).toInt());
    match = digitsOnly.match(trimmed);
    if (match.hasMatch())
        return wholeDate(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    return TypedDate::invalid();
}

bool couldBecomeFrenchDate(const QString& text)
{
    if (text.size() > longestText)
        return false;
    for (const QChar c : text) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digit && c != QLatin1Char('/') && c != QLatin1Char('-') && c != QLatin1Char('.') && c != QLatin1Char(' '))
            return false;
    }
    return true;
}

QString shownDate(const TypedDate& typed)
{
    return typed.isValid() ? typed.date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString invalidDateMessage(const QString& fieldLabel)
{
    return QStringLiteral("« %1 » : date invalide.\n\nSaisissez le jour, le mois et l'année sur quatre chiffres,"
                          " par exemple 22/07/1994.")
        .arg(fieldLabel);
}
