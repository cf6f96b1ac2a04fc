#include "sealalert.h"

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
    m_thread = QThread::create([this, key, connection] {
        m_report = SealCheck::verifyCopy(QLatin1String(QSqlDatabase::defaultConnection), key, connection);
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

void SealAlert::finished()
{
    m_thread->deleteLater();
    m_thread = nullptr;
    const SealCheck::Report report = m_report;
    if (!report.complete) {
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
    }
    emit checked(report);
}
