#include "sealalert.h"

#include "auditregister.h"
#include "auditsql.h"
#include "installation.h"
#include "registerstore.h"
#include "userprompt.h"

#include <QSqlDatabase>
#include <QThread>

SealAlert::SealAlert(QWidget* window)
    : QObject(window)
    , m_window(window)
{
}

SealAlert::~SealAlert()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void SealAlert::check()
{
    if (m_thread)
        return;
    const QString key = Installation::dataFileKey();
    const QString connection = QStringLiteral("ledgora_sceau_%1").arg(++m_runs);
    RegisterStore* db = RegisterStore::getInstance();
    m_location = WorkstationMemory::locationOf(db->registerLocation());
    m_secondFolder = RegisterStore::secondBackupFolder();
    const QList<WorkstationMemory::Head> wanted
        = WorkstationMemory::rememberedHeads(WorkstationMemory::load(m_secondFolder), m_location);
    m_thread = QThread::create([this, key, connection, wanted] {
        // Observed first: the heads remembered are ones the verification
        // that follows covered.
        const QString source = QLatin1String(QSqlDatabase::defaultConnection);
        m_observed = WorkstationMemory::observeCopy(source, wanted, connection + QStringLiteral("_poste"));
        m_report = SealCheck::verifyCopy(source, key, connection);
    });
    connect(m_thread, &QThread::finished, this, &SealAlert::finished);
    // Idle: it never takes the core a keystroke or a paint needs.
    m_thread->start(QThread::IdlePriority);
}

QString SealAlert::unsealedText(const SealCheck::Report& report)
{
    return QStringLiteral("Écritures non scellées : %1 écrite(s) hors du programme, dont %2. Un administrateur les"
                          " examine (ledgora-admin verify), puis les scelle : ledgora-admin seal FICHIER --account"
                          " NOM.")
        .arg(report.unsealed.size())
        .arg(report.unsealed.first().text);
}

QString SealAlert::memoryText(const QStringList& missing)
{
    return QStringLiteral("Ce registre n'est plus celui que ce poste a vu : %1. Il a pu être remplacé par une copie"
                          " plus ancienne ou par un autre registre. Un administrateur le vérifie (ledgora-admin"
                          " verify) et restaure la dernière sauvegarde intacte.")
        .arg(missing.join(QStringLiteral(" ; ")));
}

bool SealAlert::alertMemory(const SealCheck::Report& report)
{
    if (!report.complete || !m_observed.complete) {
        if (!m_observed.complete)
            qWarning("Mémoire du poste non comparée : %s", qUtf8Printable(m_observed.error));
        return false;
    }
    QString problem;
    const QStringList missing = WorkstationMemory::checkAndRemember(
        m_location, m_observed, report.intact() && report.sealed, m_secondFolder, &problem);
    if (!problem.isEmpty())
        qWarning("%s", qUtf8Printable(problem));
    if (missing.isEmpty())
        return false;
    RegisterStore* db = RegisterStore::getInstance();
    if (!db->journal({Journal::Kind::RegistreAltere,
                      QStringLiteral("le registre ne porte plus ce que ce poste en a vu : ") + missing.first()}))
        qWarning("Altération non inscrite au journal : %s", qUtf8Printable(db->lastError()));
    if (db->session().loggedIn())
        UserPrompt::message(m_window, QMessageBox::Warning, QStringLiteral("Alerte"), memoryText(missing),
                            {QStringLiteral("Fermer")});
    return true;
}

void SealAlert::offerSealing()
{
    RegisterStore* db = RegisterStore::getInstance();
    if (!db->session().loggedIn())
        return;
    if (db->accounts().currentRole() != Roles::Role::Administrateur) {
        UserPrompt::message(m_window, QMessageBox::Warning, QStringLiteral("Alerte"),
                            QStringLiteral("Ce registre, tenu par une version antérieure du programme, n'est pas"
                                           " scellé : aucune modification n'y est enregistrée avant qu'un"
                                           " administrateur le scelle, en se connectant ou avec ledgora-admin seal"
                                           " FICHIER --account NOM."),
                            {QStringLiteral("Fermer")});
        return;
    }
    if (!UserPrompt::confirm(m_window, QStringLiteral("Confirmation"),
                             QStringLiteral("Ce registre, tenu par une version antérieure du programme, n'est pas"
                                            " scellé : rien n'y prouve que ses fiches et son historique sont restés"
                                            " tels qu'ils ont été écrits, et aucune modification n'y est enregistrée"
                                            " avant qu'il le soit.\n\nLe sceller maintenant, tel qu'il est, en votre"
                                            " nom ? L'acte est signé par votre compte et inscrit au journal.")))
        return;
    QString done;
    if (!AuditRegister::sealExplicitly(&done)) {
        UserPrompt::error(m_window,
                          QStringLiteral("Le registre n'a pas été scellé : ") + AuditSql::lastFailure().text());
        return;
    }
    UserPrompt::inform(m_window, QMessageBox::Information, QStringLiteral("Registre scellé"),
                       QStringLiteral("Registre scellé : %1.").arg(done), QStringLiteral("Fermer"));
}

void SealAlert::finished()
{
    m_thread->deleteLater();
    m_thread = nullptr;
    const SealCheck::Report report = m_report;
    const bool remembered = alertMemory(report);
    if (report.complete && !report.sealed && !remembered) {
        // Never sealed, and never seen sealed here: an administrator decides.
        offerSealing();
    } else if (!report.complete) {
        // Another program held the file too long: the next login verifies.
        qWarning("Vérification du sceau non faite : %s", qUtf8Printable(report.error));
    } else if (!report.intact()) {
        RegisterStore* db = RegisterStore::getInstance();
        const QString text = QStringLiteral("Registre modifié hors du programme : ") + report.firstProblem();
        if (!db->journal({Journal::Kind::RegistreAltere, report.firstProblem()}))
            qWarning("Altération non inscrite au journal : %s", qUtf8Printable(db->lastError()));
        if (!db->session().account().isEmpty() && db->accounts().currentRole() == Roles::Role::Administrateur)
            UserPrompt::message(m_window, QMessageBox::Warning, QStringLiteral("Alerte"), text,
                                {QStringLiteral("Fermer")});
    } else if (!report.unsealed.isEmpty()) {
        // Rows another program wrote wait for an administrator to look at
        // them and seal them.
        RegisterStore* db = RegisterStore::getInstance();
        if (db->session().loggedIn() && db->accounts().currentRole() == Roles::Role::Administrateur)
            UserPrompt::message(m_window, QMessageBox::Warning, QStringLiteral("Alerte"), unsealedText(report),
                                {QStringLiteral("Fermer")});
    } else if (!report.unsignedAfterLastAct.isEmpty()) {
        // Links written after the last signed act, by no account: an
        // administrator looks at them, then seals them with a signed act.
        RegisterStore* db = RegisterStore::getInstance();
        if (db->session().loggedIn() && db->accounts().currentRole() == Roles::Role::Administrateur)
            UserPrompt::message(
                m_window, QMessageBox::Warning, QStringLiteral("Alerte"),
                QStringLiteral("Écritures non signées : %1 maillon(s) du sceau écrit(s) après le dernier acte signé,"
                               " sans signature d'un compte, dont %2. Un administrateur les examine (ledgora-admin"
                               " verify), puis les scelle : ledgora-admin seal FICHIER --account NOM.")
                    .arg(report.unsignedAfterLastAct.size())
                    .arg(report.unsignedAfterLastAct.first().text),
                {QStringLiteral("Fermer")});
    }
    emit checked(report);
}
