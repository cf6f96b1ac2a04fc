// ledgora-guide GUIDE.md IMAGES OUT.html [OUT.pdf]: the user guide as one
// HTML file, its pictures (taken by ledgora-screenshots) inside it, and the
// same guide as a PDF rendered by the program's web engine plug-in. The style
// sheet guide.css sits beside GUIDE.md.

#include "applicationsetup.h"
#include "ledgoraversion.h"
#include "markdown.h"
#include "webpages.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace {

// All error messages share this one stream on stderr. Because it is static, it is created on first
// use and then reused.
QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

bool readText(const QString& path, QString* text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err() << "Fichier illisible : " << path << '\n';
        return false;
    }
    *text = QString::fromUtf8(file.readAll());
    return true;
}

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed or
    // short write (fewer bytes than given) leaves any earlier file in place and is reported with
    // the device's error.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    err() << "Fichier non écrit : " << path << " (" << file.errorString() << ")\n";
    return false;
}

// Each picture of the guide, "images/<name>.png", as a data: address read
// from `images`; false when one is missing or names anything else.
bool embedPictures(const Markdown::Document& document, const QString& images, QString* body)
{
    // Only names made of letters, digits, "_" and "-" ending in ".png" directly under "images/"
    // pass. The file read is therefore always directly inside the `images` folder.
    static const QRegularExpression pictureName(QStringLiteral("^images/([A-Za-z0-9_-]+\\.png)$"));
    for (const QString& source : document.images) {
        const QRegularExpressionMatch name = pictureName.match(source);
        if (!name.hasMatch()) {
            err() << "Image refusée (seules images/<nom>.png sont lues) : " << source << '\n';
            return false;
        }
        QFile picture(QDir(images).filePath(name.captured(1)));
        // An empty picture file counts as missing, the same as one that cannot be opened.
        if (!picture.open(QIODevice::ReadOnly) || picture.size() == 0) {
            err() << "Image manquante : " << picture.fileName() << " (lancer make screenshots)\n";
            return false;
        }
        // The pattern admits no character that toHtmlEscaped changes. So the raw source equals the
        // escaped one the converter wrote into src="...", and this text replace finds it. Every
        // occurrence is replaced, so a picture used twice is embedded at each place.
        body->replace(QStringLiteral("src=\"") + source + QLatin1Char('"'),
                      QStringLiteral("src=\"data:image/png;base64,") + QString::fromLatin1(picture.readAll().toBase64())
                          + QLatin1Char('"'));
    }
    return true;
}

QString tableOfContents(const Markdown::Document& document)
{
    QString html = QStringLiteral("<nav><h2>Sommaire</h2><ol>\n");
    for (const Markdown::Heading& heading : document.headings) {
        // Only level-2 headings enter the table of contents; "#" and "###" headings are linked by
        // anchor but not listed.
        if (heading.level == 2)
            html += QStringLiteral("<li><a href=\"#%1\">%2</a></li>\n")
                        .arg(heading.anchor, Markdown::inlineHtml(heading.text));
    }
    return html + QStringLiteral("</ol></nav>\n");
}

QString page(const Markdown::Document& document, const QString& body, const QString& style)
{
    const QString title = QStringLiteral("Ledgora — Guide de l'utilisateur");
    // The style sheet is inlined into the page and the version comes from the LEDGORA_VERSION
    // macro, so the written HTML needs no other file.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\"/>\n<title>") + title
        + QStringLiteral("</title>\n<style>\n") + style + QStringLiteral("</style>\n</head>\n<body>\n<header><h1>")
        + title + QStringLiteral("</h1><p class=\"version\">Version ") + QStringLiteral(LEDGORA_VERSION)
        + QStringLiteral("</p></header>\n") + tableOfContents(document) + QStringLiteral("<main>\n") + body
        + QStringLiteral("</main>\n</body>\n</html>\n");
}

// Runs `loop` until it is quit, at most two minutes; true when quit.
bool waitFor(QEventLoop& loop)
{
    // The timer is parented to the loop and exits it with code 1, unlike quit's 0, so the return
    // value tells a timeout (120000 ms) from a normal end.
    QTimer::singleShot(120000, &loop, [&loop] { loop.exit(1); });
    return loop.exec() == 0;
}

// The written HTML file rendered as an A4 portrait PDF, as the program
// renders its documents.
bool writePdf(const QString& htmlPath, const QString& pdfPath)
{
    QString why;
    WebPage* made = WebPages::create(nullptr, &why, WebStorage::None);
    if (!made) {
        err() << "Le moteur web ne peut pas être chargé : " << why << '\n';
        return false;
    }
    // The view is held by a unique_ptr and deleted when the function returns, on every path below.
    const std::unique_ptr<QWidget> view(made->view());
    QEventLoop loading;
    bool loaded = false;
    // The callback is registered before load() is called, so the end of the load cannot pass
    // unseen.
    made->whenLoaded(&loading, [&](bool ok) {
        loaded = ok;
        loading.quit();
    });
    made->load(QUrl::fromLocalFile(QFileInfo(htmlPath).absoluteFilePath()));
    if (!waitFor(loading) || !loaded) {
        err() << "Le moteur web n'a pas pu charger " << htmlPath << '\n';
        return false;
    }
    QEventLoop printing;
    QByteArray pdf;
    // A4 portrait with 15 mm margins on all four sides.
    made->pdfData(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                              QPageLayout::Millimeter),
                  [&](const QByteArray& bytes) {
                      pdf = bytes;
                      printing.quit();
                  });
    // Empty PDF data counts as a failure even when the callback did run.
    if (!waitFor(printing) || pdf.isEmpty()) {
        err() << "Le moteur web n'a pas pu écrire le PDF\n";
        return false;
    }
    return writeWhole(pdfPath, pdf);
}

} // namespace

int main(int argc, char* argv[])
{
    // The offscreen platform is used unless the caller chose one, so the tool runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ApplicationSetup::prepareProcess(argc > 0 ? argv[0] : nullptr);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The argument list includes the program name, so 4 or 5 entries mean three or four arguments.
    if (args.size() != 4 && args.size() != 5) {
        err() << "Usage : ledgora-guide GUIDE.md IMAGES SORTIE.html [SORTIE.pdf]\n";
        return 1;
    }
    QString markdown;
    QString style;
    // guide.css is read from the folder of GUIDE.md. Exit code 2 covers any unreadable input or
    // rejected picture.
    if (!readText(args.at(1), &markdown)
        || !readText(QFileInfo(args.at(1)).dir().filePath(QStringLiteral("guide.css")), &style))
        return 2;

    const Markdown::Document document = Markdown::toHtml(markdown);
    QString body = document.body;
    if (!embedPictures(document, args.at(2), &body))
        return 2;
    const QString html = args.at(3);
    // The output folder is created first. Exit code 5 covers any write failure.
    if (!QDir().mkpath(QFileInfo(html).absolutePath()) || !writeWhole(html, page(document, body, style).toUtf8()))
        return 5;
    // The PDF is rendered from the HTML file just written, so if it fails, the HTML stays on disk.
    if (args.size() == 5 && !writePdf(html, args.at(4)))
        return 5;
    return 0;
}
