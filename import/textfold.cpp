#include "textfold.h"

namespace TextFold {

QString key(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    bool blank = false;
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (!c.isLetterOrNumber()) {
            blank = !folded.isEmpty();
            continue;
        }
        if (blank)
            folded += QLatin1Char(' ');
        blank = false;
        switch (c.unicode()) {
        case 0x0153: // œ
        case 0x0152:
            folded += QStringLiteral("OE");
            break;
        case 0x00e6: // æ
        case 0x00c6:
            folded += QStringLiteral("AE");
            break;
        case 0x00df: // ß
            folded += QStringLiteral("SS");
            break;
        default:
            folded += c.toUpper();
        }
    }
    return folded;
}

} // namespace TextFold
