#include "configuration.h"
#include "ui_configuration.h"

#include "addsocietedialog.h"
#include "attachmentfolder.h"
#include "backupsdialog.h"
#include "detachedstart.h"
#include "dialogsetup.h"
#include "password.h"
#include "recoverysheetprompt.h"
#include "registerstore.h"
#include "serveraddress.h"
#include "settings.h"
#include "sqldialect.h"
#include "startfolders.h"
#include "userprompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QSqlDatabase>

namespace {

const QString administration = QStringLiteral("Administration");
const QString registerFilter = QStringLiteral("Registres Ledgora (*.ldg)");

void restartOnNewFile()
{
    startDetachedWithoutOpenFiles(QCoreApplication::applicationFilePath());
    QCoreApplication::quit();
}

} // namespace

Configuration::Configuration(QWidget* parent)
    : QDialog(parent)
    , restartProgram(restartOnNewFile)
    , ui(new Ui::Configuration)
    , m_db(RegisterStore::getInstance())
{
    ui->setupUi(this);

    QString attachmentDir = Settings::value(Settings::attachmentDirPath).toString();
    if (attachmentDir.isEmpty())
        attachmentDir = defaultAttachmentDir();
    ui->tAttachementDir->setText(attachmentDir);
    const QString location = Settings::value(Settings::filePath).toString();
    on_tServeurHote_textChanged(QString());
    if (RegisterStore::isServerLocation(location)) {
        showServer(location);
        ui->rServeur->setChecked(true);
    } else {
        ui->tFilePath->setText(location);
    }
    ui->tSecondeSauvegarde->setText(Settings::value(Settings::secondBackupDirPath).toString());
    // The backups and the sheet are those of the register open now. The
    // copies are for restoring, which only a logged-in administrator may do;
    // a server's backups are its administrator's.
    const bool mayRestore = m_db->accounts().mayDo(Roles::Act::Restore);
    ui->bSauvegardes->setEnabled(m_db->isOpen() && !SqlDialect::onServer() && mayRestore);
    if (!mayRestore)
        ui->bSauvegardes->setToolTip(BackupsDialog::restoreReserved());
    // The sheet carries the installation key: for a logged-in administrator only.
    ui->bFicheSecours->setEnabled(m_db->isOpen() && administratorLoggedIn());
    if (!administratorLoggedIn())
        ui->bFicheSecours->setToolTip(sheetReserved());
}

bool Configuration::administratorLoggedIn() const
{
    return m_db->session().loggedIn() && m_db->accounts().currentRole() == Roles::Role::Administrateur;
}

QString Configuration::sheetReserved()
{
    return QStringLiteral("La fiche de secours porte la clé de l'installation : seul un administrateur connecté"
                          " l'enregistre.");
}

void Configuration::showServer(const QString& url)
{
    ServerAddress address;
    if (!ServerAddress::parse(url, &address, nullptr))
        return;
    ui->tServeurHote->setText(address.host);
    ui->sServeurPort->setValue(address.port);
    ui->tServeurBase->setText(address.database);
    ui->tServeurCompte->setText(address.account);
    ui->cServeurTls->setCurrentText(address.sslMode);
}

void Configuration::on_rServeur_toggled(bool server)
{
    ui->stackRegistre->setCurrentWidget(server ? ui->pageServeur : ui->pageFichier);
    ui->lNoteFichier->setText(
        server ? QStringLiteral(
            "Le registre est dans une base PostgreSQL, partagée par tous les postes.\n\nLe mot de passe"
            " du compte est demandé au démarrage (ou lu dans ~/.pgpass).")
               : QStringLiteral("Choisissez ou créez un fichier de données pour votre registre unique du personnel."
                                "\n\nPensez à sauvegarder ce fichier régulièrement !"));
}

// Off this machine, the connection is encrypted and the server's certificate
// checked: the only mode offered is verify-full.
void Configuration::on_tServeurHote_textChanged(const QString& host)
{
    ServerAddress address;
    address.host = host.trimmed();
    const QStringList modes = ServerAddress::tlsModes(address.isLocal());
    const QString current = ui->cServeurTls->currentText();
    const QSignalBlocker blocker(ui->cServeurTls);
    ui->cServeurTls->clear();
    ui->cServeurTls->addItems(modes);
    if (modes.contains(current))
        ui->cServeurTls->setCurrentText(current);
}

QString Configuration::serverUrl()
{
    ServerAddress address;
    address.host = ui->tServeurHote->text().trimmed();
    address.port = ui->sServeurPort->value();
    address.database = ui->tServeurBase->text().trimmed();
    address.account = ui->tServeurCompte->text().trimmed();
    address.sslMode = ui->cServeurTls->currentText();
    QString reason;
    ServerAddress checked;
    if (address.host.isEmpty() || address.database.isEmpty() || address.account.isEmpty()) {
        reason = QStringLiteral("Indiquez le serveur, la base et le compte du registre.");
    } else if (!ServerAddress::parse(address.url(), &checked, &reason)) {
        checked = ServerAddress();
    }
    if (!reason.isEmpty()) {
        UserPrompt::error(this, reason);
        return QString();
    }
    return checked.url();
}

Configuration::~Configuration() = default;

QString Configuration::defaultAttachmentDir()
{
    return AttachmentFolder::defaultRoot();
}

void Configuration::on_bFile_clicked()
{
    const QString path = UserPrompt::openFileName(this, QStringLiteral("Ouvrir un registre"), StartFolders::documents(),
                                                  registerFilter);
    if (!path.isEmpty())
        ui->tFilePath->setText(path);
}

void Configuration::on_bNouveauFichier_clicked()
{
    const QString path
        = UserPrompt::saveFileName(this, QStringLiteral("Enregistrer le registre"),
                                   StartFolders::documents() + QStringLiteral("/Ledgora.ldg"), registerFilter);
    if (path.isEmpty())
        return;
    // A register is never created over an existing file.
    if (QFileInfo::exists(path)) {
        UserPrompt::inform(this, QMessageBox::Warning, QStringLiteral("Erreur"),
                           QStringLiteral("Un fichier existe déjà à cet emplacement..."), QStringLiteral("Fermer"));
        return;
    }
    ui->tFilePath->setText(path);
}

void Configuration::on_bPieceJointe_clicked()
{
    const QString dir = UserPrompt::existingDirectory(this, QStringLiteral("Dossier des pièces jointes"),
                                                      ui->tAttachementDir->text());
    if (!dir.isEmpty())
        ui->tAttachementDir->setText(dir);
}

void Configuration::on_bSecondeSauvegarde_clicked()
{
    const QString dir = UserPrompt::existingDirectory(this, QStringLiteral("Second dossier de sauvegarde"),
                                                      ui->tSecondeSauvegarde->text());
    if (!dir.isEmpty())
        ui->tSecondeSauvegarde->setText(dir);
}

void Configuration::on_bSauvegardes_clicked()
{
    BackupsDialog dialog(this);
    prepareModalDialog(&dialog, QStringLiteral("Sauvegardes"));
    dialog.exec();
    if (!dialog.restored())
        return;
    accept();
    if (restartProgram)
        restartProgram();
}

void Configuration::on_bFicheSecours_clicked()
{
    if (!administratorLoggedIn()) {
        UserPrompt::error(this, sheetReserved());
        return;
    }
    RecoverySheet::saveWithPrompt(this, QSqlDatabase::database(QSqlDatabase::defaultConnection, false).databaseName());
}

void Configuration::on_bNouveauServeur_clicked()
{
    const QString url = serverUrl();
    if (url.isEmpty() || !createRegister(url))
        return;
    accept();
    Settings::setValue(Settings::filePath, url);
    if (restartProgram)
        restartProgram();
}

void Configuration::on_bOK_clicked()
{
    Settings::setValue(Settings::attachmentDirPath, ui->tAttachementDir->text());
    Settings::setValue(Settings::secondBackupDirPath, ui->tSecondeSauvegarde->text().trimmed());

    if (ui->rServeur->isChecked()) {
        // Whether the server answers is seen at the start that follows: it
        // says why when it does not, and offers this dialog again.
        const QString url = serverUrl();
        if (url.isEmpty())
            return;
        accept();
        if (url == Settings::value(Settings::filePath).toString())
            return;
        Settings::setValue(Settings::filePath, url);
        if (restartProgram)
            restartProgram();
        return;
    }

    const QString path = ui->tFilePath->text();
    const bool fileExists = QFileInfo(path).isFile();
    if (path == Settings::value(Settings::filePath).toString() && fileExists) {
        accept();
        return;
    }
    if (path.isEmpty()) {
        UserPrompt::inform(this, QMessageBox::Warning, QStringLiteral("Erreur"),
                           QStringLiteral("Choisissez un fichier existant ou créez un nouveau fichier."),
                           QStringLiteral("Fermer"));
        return;
    }

    if (!fileExists && !createRegister(path))
        return; // the dialog stays open; "filePath" keeps its value

    accept();
    Settings::setValue(Settings::filePath, path);
    if (restartProgram)
        restartProgram();
}

bool Configuration::createRegister(const QString& path)
{
    bool confirmed = false;
    const QString password = UserPrompt::text(nullptr, administration,
                                              QStringLiteral("Choisissez un mot de passe pour le compte \"admin\" : "),
                                              QStringLiteral("Suivant"), QStringLiteral("Annuler"), true, &confirmed);
    if (!confirmed)
        return false; // "Annuler": the user changed their mind, nothing is created
    if (password.isEmpty()) {
        UserPrompt::inform(this, QMessageBox::Information, administration,
                           QStringLiteral("Vous n'avez pas saisi de mot de passe !"));
        return false;
    }
    if (const QString refusal = Password::administratorRefusal(password); !refusal.isEmpty()) {
        UserPrompt::inform(this, QMessageBox::Information, administration, refusal);
        return false;
    }
    // Typed blind, so typed twice: a slip would lock the administrator out.
    const QString again
        = UserPrompt::text(nullptr, administration, QStringLiteral("Saisissez à nouveau le mot de passe : "),
                           QStringLiteral("Suivant"), QStringLiteral("Annuler"), true, &confirmed);
    if (!confirmed)
        return false;
    if (again != password) {
        UserPrompt::inform(this, QMessageBox::Information, administration,
                           QStringLiteral("Les deux mots de passe saisis sont différents : le registre n'a pas été "
                                          "créé. Recommencez en saisissant deux fois le même mot de passe."));
        return false;
    }

    // The store leaves its connection open on the new register, so that the
    // first company goes into it.
    const bool server = RegisterStore::isServerLocation(path);
    bool created = m_db->createDataFile(path, password);
    while (!created && server && askServerPassword(this, m_db))
        created = m_db->createDataFile(path, password);
    if (!created) {
        QString text = server ? QStringLiteral("Impossible de créer le registre sur le serveur :\n%1").arg(path)
                              : QStringLiteral("Impossible de créer le fichier de données à cet emplacement :\n%1\n\n"
                                               "Vérifiez que le dossier existe et que vous avez le droit d'y écrire.")
                                    .arg(QDir::toNativeSeparators(path));
        if (!m_db->lastError().isEmpty())
            text += QStringLiteral("\n\nDétail : ") + m_db->lastError();
        UserPrompt::error(this, text);
        return false;
    }
    hide();

    UserPrompt::inform(this, QMessageBox::Information, QString(),
                       QStringLiteral("Merci !\n\nNous allons maintenant créer une société"),
                       QStringLiteral("Suivant"));

    AddSocieteDialog societe(this);
    prepareModalDialog(&societe, QStringLiteral("Ajouter une société"), TitleButtons::NoHelpNoClose);
    societe.setFixedSize(societe.size());
    societe.exec();

    tellAboutRecoverySheet();

    UserPrompt::inform(this, QMessageBox::Information, QStringLiteral("Création d'un registre"),
                       QStringLiteral("Merci !\n\nLe fichier a bien été créé !\n\nVous pourrez vous connecter avec le "
                                      "compte administrateur ci-dessous :\n\nIdentifiant : admin")
                           + QStringLiteral("\n\nL'application va redémarrer."));
    return true;
}

// Nobody is logged in yet: the sheet waits for the administrator's login.
void Configuration::tellAboutRecoverySheet()
{
    UserPrompt::inform(this, QMessageBox::Information, QStringLiteral("Fiche de secours"),
                       QStringLiteral("Le registre et toutes ses sauvegardes ne s'ouvrent qu'avec la clé de cette"
                                      " installation.\n\nAprès votre première connexion avec le compte « admin »,"
                                      " enregistrez la fiche de secours qui la porte (Configuration → « Fiche de"
                                      " secours… »), imprimez-la et rangez-la sous clé : elle permettra de tout"
                                      " retrouver si cet ordinateur est perdu."),
                       QStringLiteral("Suivant"));
}

bool Configuration::askServerPassword(QWidget* parent, RegisterStore* db)
{
    if (!db->serverPasswordWanted())
        return false;
    bool confirmed = false;
    const QString password
        = UserPrompt::text(parent, QStringLiteral("Serveur du registre"),
                           db->lastError() + QStringLiteral("\n\nMot de passe du compte du serveur :"),
                           QStringLiteral("Se connecter"), QStringLiteral("Annuler"), true, &confirmed);
    if (!confirmed)
        return false;
    db->setServerPassword(password);
    return true;
}

bool Configuration::openRegister(QWidget* parent, RegisterStore* db, const QString& location)
{
    if (db->openDataFile(location))
        return true;
    while (askServerPassword(parent, db)) {
        if (db->openDataFile(location))
            return true;
    }
    return false;
}
