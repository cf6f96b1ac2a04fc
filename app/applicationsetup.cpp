#include "applicationsetup.h"

#include "messagehandler.h"
#include "programfolder.h"

#include <QGuiApplication>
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

bool apply(QCoreApplication* app)
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Ledgora"));

    auto* qtTexts = new QTranslator(app);
    if (!qtTexts->load(QStringLiteral("qtbase_fr"), QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        delete qtTexts;
        qWarning("Traductions françaises de Qt (qtbase_fr) introuvables : installez qttranslations5-l10n");
        return false;
    }
    return QCoreApplication::installTranslator(qtTexts);
}

} // namespace ApplicationSetup
