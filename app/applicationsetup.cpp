#include "applicationsetup.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace ApplicationSetup {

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
