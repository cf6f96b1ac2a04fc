#include "aboutdialog.h"
#include "ui_aboutdialog.h"

#include "installation.h"
#include "ledgoraversion.h"
#include "registerstore.h"
#include "settings.h"

#include <QDesktopServices>
#include <QSysInfo>
#include <QUrl>

namespace {
const QString productName = QStringLiteral("Ledgora");
const QString productVersion = QStringLiteral(LEDGORA_VERSION);
} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::AboutDialog)
    , db(RegisterStore::getInstance())
{
    ui->setupUi(this);
    setAboutText();
}

AboutDialog::~AboutDialog()
{
    delete ui;
}

void AboutDialog::setAboutText()
{
    // Paths are user data: escaped before they go into rich text.
    const QString filePath = Settings::value(Settings::filePath).toString();
    const QString attachmentDir = Settings::value(Settings::attachmentDirPath).toString();
    QString html;
    html += QStringLiteral("Version de l'application : <b>") + productName + QLatin1Char(' ') + productVersion
        + QStringLiteral("</b><br />");
    html += QStringLiteral("Système : <b>") + QSysInfo::prettyProductName().toHtmlEscaped() + QStringLiteral(" (")
        + QSysInfo::currentCpuArchitecture().toHtmlEscaped() + QStringLiteral(")</b><br />");
    html += QStringLiteral("Fichier de travail : <b>") + filePath.toHtmlEscaped() + QStringLiteral("</b><br />");
    html += QStringLiteral("Dossier des pièces jointes : <b>") + attachmentDir.toHtmlEscaped() + QStringLiteral("</b>");
    ui->aboutBrowser->setHtml(html);
}

void AboutDialog::on_btnSiteWeb_clicked()
{
    QDesktopServices::openUrl(QUrl(Installation::websiteUrl()));
}

void AboutDialog::on_btnOK_clicked()
{
    accept();
}

void AboutDialog::on_pContact_clicked()
{
    QDesktopServices::openUrl(QUrl(Installation::contactUrl()));
}
