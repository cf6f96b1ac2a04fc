#include "recoverysheet.h"

#include "documentstyle.h"
#include "installation.h"
#include "outputfile.h"
#include "savednotice.h"
#include "startfolders.h"
#include "userprompt.h"
#include "webpages.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

constexpr int engineTimeoutMs = 120000;

bool waitFor(QEventLoop& loop)
{
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    timeout.start(engineTimeoutMs);
    return loop.exec() == 0;
}

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// Renders `html` with an off-the-record page of the web engine, from memory:
// the page, which holds the key, is never written to a temporary file.
QByteArray renderPdf(const QString& html, QString* error)
{
    QEventLoop loop;
    bool loaded = false;
    QEventLoop printing;
    QByteArray pdf;
    QString why;
    // A window of its own, never shown; it goes first when this function
    // ends, with whatever the engine still had to answer.
    WebPage* made = WebPages::create(nullptr, &why, WebStorage::None);
    if (!made) {
        *error = QStringLiteral("La fiche de secours ne peut pas être mise en page : ") + why;
        return {};
    }
    const std::unique_ptr<QWidget> view(made->view());
    made->whenLoaded(&loop, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    made->setHtml(html);
    if (!waitFor(loop) || !loaded) {
        *error = QStringLiteral("Le moteur web n'a pas pu préparer la fiche de secours.");
        return {};
    }
    made->pdfData(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                              QPageLayout::Millimeter),
                  [&](const QByteArray& bytes) {
                      pdf = bytes;
                      printing.quit();
                  });
    if (!waitFor(printing) || pdf.isEmpty()) {
        *error = QStringLiteral("Le moteur web n'a pas pu écrire la fiche de secours.");
        return {};
    }
    return pdf;
}

} // namespace

namespace RecoverySheet {

bool isGroupable(const QString& key)
{
    return QRegularExpression(QStringLiteral("^[0-9A-Za-z]+$")).match(key).hasMatch();
}

QString groupedKey(const QString& key)
{
    if (!isGroupable(key))
        return key;
    QStringList groups;
    for (int i = 0; i < key.size(); i += 4)
        groups << key.mid(i, 4);
    return groups.join(QLatin1Char(' '));
}

QString installationLine(const QString& iniPath, const QString& key)
{
    QFile ini(iniPath);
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

QString html(const QString& key, const QString& iniLine, const QString& dataFile, const QDate& date)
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
        keyLines = escaped(lines.join(QLatin1Char('\n'))).replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    }
    const QString howToCopy = grouped
        ? QStringLiteral("Recopiez-la sans les espaces qui séparent les groupes de quatre caractères.")
        : QStringLiteral("Recopiez-la telle quelle, espaces et signes compris.");
    return QStringLiteral(
               "<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Fiche de secours</title>"
               "<style>%1 body{font-size:11pt;color:#000;} h1{font-size:18pt;margin:0 0 4mm 0;}"
               " .key{font-size:16pt;font-weight:bold;letter-spacing:1px;border:1px solid #000;padding:4mm;"
               "margin:3mm 0;line-height:1.6;} .ini{border:1px solid #000;padding:3mm;white-space:pre-wrap;"
               "word-break:break-all;} p{margin:2mm 0;} li{margin:1mm 0;}</style></head><body>"
               "<h1>Ledgora - Fiche de secours</h1>"
               "<p>Registre : %2</p><p>Dans le dossier : %7</p><p>Fiche écrite le %3</p>"
               "<p>Imprimez cette page et rangez-la sous clé, loin de l'ordinateur. Elle donne accès au registre"
               " unique du personnel : ne la laissez pas à la vue de tous et ne l'envoyez pas par courriel.</p>"
               "<p>Clé de l'installation :</p><div class=\"key\">%4</div>"
               "<p>%5</p>"
               "<p>Cette clé ouvre le registre, toutes ses sauvegardes et les pièces jointes. Sans elle, ils sont"
               " illisibles, même pour le support technique.</p>"
               "<p>Pour retrouver le registre après la perte de l'ordinateur ou du fichier ledgora.ini :</p><ol>"
               "<li>Installez Ledgora sur un poste.</li>"
               "<li>À côté du programme, créez (ou ouvrez) le fichier texte ledgora.ini et écrivez-y ces deux lignes,"
               " la seconde recopiée caractère par caractère :<div class=\"ini\">[General]\n%6</div></li>"
               "<li>Lancez Ledgora et, dans Configuration, choisissez le fichier du registre (ou une de ses"
               " sauvegardes).</li></ol></body></html>")
        .arg(documentFontRule(), escaped(QFileInfo(dataFile).fileName()),
             escaped(date.toString(QStringLiteral("dd/MM/yyyy"))), keyLines, escaped(howToCopy), escaped(iniLine),
             escaped(QDir::toNativeSeparators(QFileInfo(dataFile).absolutePath())));
}

bool writePdf(const QString& target, const QString& dataFile, QString* error)
{
    // Checked before the page is rendered: nothing is made for nothing.
    if (const QString why = OutputFile::problem(target, dataFile, OutputFile::Kind::Pdf); !why.isEmpty()) {
        *error = QStringLiteral("La fiche de secours ne peut pas être écrite dans %1 : %2.")
                     .arg(QDir::toNativeSeparators(target), why);
        return false;
    }
    const QString key = Installation::dataFileKey();
    if (key.isEmpty()) {
        *error = QStringLiteral("La clé de l'installation est introuvable dans %1.")
                     .arg(QDir::toNativeSeparators(Installation::filePath()));
        return false;
    }
    const QByteArray pdf
        = renderPdf(html(key, installationLine(Installation::filePath(), key), dataFile, QDate::currentDate()), error);
    if (pdf.isEmpty())
        return false;
    QString why;
    if (!OutputFile::writeWhole(target, pdf, OutputFile::Kind::Pdf, &why)) {
        *error = QStringLiteral("La fiche de secours n'a pas pu être écrite dans %1 : %2.")
                     .arg(QDir::toNativeSeparators(target), why);
        return false;
    }
    return true;
}

bool saveWithPrompt(QWidget* parent, const QString& dataFile)
{
    const QString target = UserPrompt::saveFileName(
        parent, QStringLiteral("Enregistrer la fiche de secours"),
        StartFolders::documents() + QStringLiteral("/Ledgora - fiche de secours.pdf"), QStringLiteral("PDF (*.pdf)"));
    if (target.isEmpty())
        return false;
    // An earlier sheet is replaced once the user agreed; any other file is refused.
    if (OutputFile::isEarlierOutput(target, OutputFile::Kind::Pdf) && !UserPrompt::confirmReplace(parent, target))
        return false;
    QString error;
    if (writePdf(target, dataFile, &error)) {
        SavedNotice::show(parent, target);
        return true;
    }
    UserPrompt::error(parent, error);
    return false;
}

} // namespace RecoverySheet
