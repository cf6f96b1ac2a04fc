#include "applicationsetup.h"

#include "messagehandler.h"
#include "programfolder.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>

namespace ApplicationSetup {

void prepareProcess(const char* argv0)
{
    MessageHandler::chooseDestinationFromEnvironment();
    MessageHandler::install();

    // Plug-ins shipped beside the program (the SQL driver) come first.
    const QString qtPlugins = QLibraryInfo::location(QLibraryInfo::PluginsPath);
    QCoreApplication::removeLibraryPath(qtPlugins);
    QCoreApplication::addLibraryPath(qtPlugins);
    QCoreApplication::addLibraryPath(programFolder(argv0 ? QString::fromLocal8Bit(argv0) : QString()));

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void applyFont()
{
#ifdef LEDGORA_WINDOW_FONT_DIR
    // From its files: a font configuration without it does not change the windows.
    for (const char* face : {"Regular", "Bold", "Italic", "BoldItalic"})
        QFontDatabase::addApplicationFont(
            QStringLiteral(LEDGORA_WINDOW_FONT_DIR "/LiberationSans-%1.ttf").arg(QLatin1String(face)));
#endif
    // Liberation Sans has Arial's widths: where it is missing (Windows), Arial
    // takes its place and every text keeps the room its form gives it.
    QFont::insertSubstitution(QStringLiteral("Liberation Sans"), QStringLiteral("Arial"));
    QFont font(QStringLiteral("Liberation Sans"), 9);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
}

bool apply(QCoreApplication* app)
{
    if (qobject_cast<QApplication*>(app))
        applyFont();
    // No display name: the desktop would add it after every title, and the
    // windows already say "Ledgora - …" themselves.
    auto* qtTexts = new QTranslator(app);
    if (!qtTexts->load(QStringLiteral("qtbase_fr"), QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        delete qtTexts;
        qWarning("Traductions françaises de Qt (qtbase_fr) introuvables : installez qttranslations5-l10n");
        return false;
    }
    return QCoreApplication::installTranslator(qtTexts);
}

} // namespace ApplicationSetup
