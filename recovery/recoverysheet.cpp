/*
 * Builds the HTML of a printable recovery sheet: the data file's name and folder, the date, an
 * optional fingerprint, the installation key set out for copying, the ini line that restores it
 * and, when given, an administrators' recovery code. isGroupable decides whether the key is shown
 * in groups of four, six groups a line, and which copying instruction goes with it;
 * installationLine supplies the ini line, taken from the existing ini file when it holds one. Each
 * text supplied by the caller is HTML-escaped before it is inserted.
 */
#include "recoverysheet.h"

#include "documentstyle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace {

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

namespace RecoverySheet {

bool isGroupable(const QString& key)
{
    // True only for a non-empty key made solely of ASCII letters and digits; anything with a
    // space, sign or accent is shown as it stands.
    return QRegularExpression(QStringLiteral("^[0-9A-Za-z]+$")).match(key).hasMatch();
}

QString groupedKey(const QString& key)
{
    if (!isGroupable(key))
        return key;
    QStringList groups;
    // "ABCDEFGHIJ" gives "ABCD", "EFGH", "IJ", joined as "ABCD EFGH IJ"; the last group may be
    // shorter.
    for (int i = 0; i < key.size(); i += 4)
        groups << key.mid(i, 4);
    return groups.join(QLatin1Char(' '));
}

QString installationLine(const QString& iniPath, const QString& key)
{
    QFile ini(iniPath);
    // A file that cannot be opened, or holds no dataFileKey line, falls through to a line built
    // from the key.
    if (ini.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QRegularExpression line(QStringLiteral("^\\s*dataFileKey\\s*="));
        QTextStream in(&ini);
        in.setCodec("UTF-8");
        while (!in.atEnd()) {
            const QString text = in.readLine();
            if (line.match(text).hasMatch())
                return text.trimmed();
        }
    }
    return QStringLiteral("dataFileKey=") + key;
}

namespace {

QString recoveryCodePart(const QString& code, const QString& dataFile)
{
    // No code means the sheet has no recovery section at all.
    if (code.isEmpty())
        return QString();
    return QStringLiteral(
               "<p>Code de secours des administrateurs :</p><div class=\"key\">%1</div>"
               "<p>Il rend un nouveau mot de passe à un compte administrateur qui a perdu le sien. Sur le poste"
               " qui tient le registre, tapez <b>ledgora-admin recover %2 --account NOM</b>, puis le code (espaces"
               " et majuscules indifférents) et le nouveau mot de passe, une ligne chacun. Ce code n'est écrit"
               " que sur cette fiche : chaque nouvelle fiche en donne un autre, et celui des fiches précédentes"
               " ne sert plus.</p>")
        .arg(escaped(code), escaped(QFileInfo(dataFile).fileName()));
}

} // namespace

QString html(const QString& key, const QString& iniLine, const QString& dataFile, const QDate& date,
             const QString& iniPath, const QString& fingerprint, const QString& recoveryCode)
{
    const bool grouped = isGroupable(key);
    // Six groups a line: a 48-character key reads as two lines.
    QString keyLines = escaped(groupedKey(key));
    if (grouped) {
        QStringList groups = groupedKey(key).split(QLatin1Char(' '));
        QStringList lines;
        while (!groups.isEmpty()) {
            lines << groups.mid(0, 6).join(QLatin1Char(' '));
            groups = groups.mid(6);
        }
        // The lines are joined with newlines before escaping and only then turned into line
        // breaks, so the break tags themselves are not escaped.
        keyLines = escaped(lines.join(QLatin1Char('\n'))).replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    }
    const QString howToCopy = grouped
        ? QStringLiteral("Recopiez-la sans les espaces qui séparent les groupes de quatre caractères.")
        : QStringLiteral("Recopiez-la telle quelle, espaces et signes compris.");
    // The multi-argument arg fills %1 to %9 in number order, so %7 takes the folder and %9 the
    // fingerprint line even though they appear earlier in the text; the ini block keeps its
    // newline through pre-wrap.
    return QStringLiteral(
               "<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Fiche de secours</title>"
               "<style>%1 body{font-size:11pt;color:#000;} h1{font-size:18pt;margin:0 0 4mm 0;}"
               " .key{font-size:16pt;font-weight:bold;letter-spacing:1px;border:1px solid #000;padding:4mm;"
               "margin:3mm 0;line-height:1.6;} .ini{border:1px solid #000;padding:3mm;white-space:pre-wrap;"
               "word-break:break-all;} p{margin:2mm 0;} li{margin:1mm 0;}</style></head><body>"
               "<h1>Ledgora - Fiche de secours</h1>"
               "<p>Registre : %2</p><p>Dans le dossier : %7</p><p>Fiche écrite le %3</p>%9"
               "<p>Imprimez cette page et rangez-la sous clé, loin de l'ordinateur. Elle donne accès au registre"
               " unique du personnel : ne la laissez pas à la vue de tous et ne l'envoyez pas par courriel.</p>"
               "<p>Clé de l'installation :</p><div class=\"key\">%4</div>"
               "<p>%5</p>"
               "<p>Cette clé ouvre le registre, toutes ses sauvegardes et les pièces jointes. Sans elle, ils sont"
               " illisibles, même pour le support technique.</p>"
               "<p>Pour retrouver le registre après la perte de l'ordinateur ou du fichier ledgora.ini :</p><ol>"
               "<li>Installez Ledgora sur un poste.</li>"
               "<li>Créez (ou ouvrez) le fichier texte %8 et écrivez-y ces deux lignes,"
               " la seconde recopiée caractère par caractère :<div class=\"ini\">[General]\n%6</div></li>"
               "<li>Lancez Ledgora et, dans Configuration, choisissez le fichier du registre (ou une de ses"
               " sauvegardes).</li></ol>")
               .arg(documentFontRule(), escaped(QFileInfo(dataFile).fileName()),
                    escaped(date.toString(QStringLiteral("dd/MM/yyyy"))), keyLines, escaped(howToCopy),
                    escaped(iniLine), escaped(QDir::toNativeSeparators(QFileInfo(dataFile).absolutePath())),
                    escaped(QDir::toNativeSeparators(iniPath)),
                    fingerprint.isEmpty()
                        ? QString()
                        : QStringLiteral("<p>Empreinte du registre : %1</p>").arg(escaped(fingerprint)))
        + recoveryCodePart(recoveryCode, dataFile) + QStringLiteral("</body></html>");
}

} // namespace RecoverySheet
