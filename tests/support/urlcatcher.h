#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Receives the addresses the program hands to the desktop
// (QDesktopServices::setUrlHandler(scheme, &catcher, "openUrl")), so a test
// sees what would have opened without a viewer or a browser starting.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void openUrl(const QUrl& url) { urls << url; }
};
