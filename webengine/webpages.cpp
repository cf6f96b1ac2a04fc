#include "webpages.h"

#include "userdatafolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>
#include <QWidget>

namespace {

const QString pluginName = QStringLiteral("ledgora_webengine");

// The program's own folder first, as for the SQL driver.
QStringList pluginFolders()
{
    QStringList folders{QCoreApplication::applicationDirPath()};
    for (const QString& folder : QCoreApplication::libraryPaths()) {
        if (QDir::isAbsolutePath(folder) && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

WebPageFactory* loadFactory(QString* error)
{
    static WebPageFactory* factory = nullptr;
    if (factory)
        return factory;
    QStringList reasons;
    for (const QString& folder : pluginFolders()) {
        QPluginLoader loader(QDir(folder).filePath(pluginName));
        if (!QFileInfo::exists(loader.fileName()))
            continue;
        // Stays loaded until the program ends.
        factory = qobject_cast<WebPageFactory*>(loader.instance());
        if (factory) {
            factory->start(userDataFolder());
            return factory;
        }
        reasons << QDir::toNativeSeparators(loader.fileName()) + QStringLiteral(" : ") + loader.errorString();
    }
    *error = QStringLiteral("Le module d'affichage des documents (%1) n'a pas pu être chargé.").arg(pluginName)
        + (reasons.isEmpty() ? QStringLiteral("\nIl est absent du dossier du programme.")
                             : QLatin1Char('\n') + reasons.join(QLatin1Char('\n')));
    return nullptr;
}

} // namespace

namespace WebPages {

WebPage* create(QWidget* parent, QString* error, WebStorage storage)
{
    WebPageFactory* factory = loadFactory(error);
    if (!factory)
        return nullptr;
    WebPage* page = factory->create(parent, storage);
    page->view()->hide();
    return page;
}

} // namespace WebPages
