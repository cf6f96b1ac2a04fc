/*
 * Lists the current company's entries due for anonymisation and anonymises all of them after one
 * confirmation. fill reads the list for today and rebuilds the table and the button; the click
 * handler asks, anonymises each entry in turn, replaces the older backups when anything changed,
 * gathers every failure into one message, then calls fill again.
 */
#include "retentiondialog.h"
#include "ui_retentiondialog.h"

#include "attachmentfolder.h"
#include "dialogsetup.h"
#include "olderbackups.h"
#include "retention.h"
#include "sqlrows.h"
#include "userprompt.h"

namespace {

const QString title = QStringLiteral("Départs de plus de 5 ans");

} // namespace

RetentionDialog::RetentionDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::RetentionDialog)
    , m_db(RegisterStore::getInstance())
{
    ui->setupUi(this);
    ui->lExplication->setTextFormat(Qt::PlainText);
    fill();
}

RetentionDialog::~RetentionDialog() = default;

bool RetentionDialog::run(QWidget* parent)
{
    RetentionDialog dialog(parent);
    prepareModalDialog(&dialog, title);
    dialog.exec();
    // True when at least one click changed an entry, even one whose attachment files stayed.
    return dialog.anonymised();
}

void RetentionDialog::fill()
{
    bool ok = false;
    const QDate today = QDate::currentDate();
    // On a read failure the error is shown and the list comes back empty, so the table is empty
    // and the button disabled.
    m_entries = Retention::dueEntries(m_db->session().companyId(), today, &ok);
    if (!ok)
        UserPrompt::error(this,
                          QStringLiteral("La liste des départs n'a pas pu être lue. ")
                              + RegisterStore::failureReason(statementFailure()));
    ui->lExplication->setText(
        QStringLiteral("Personnes de %1 sorties avant le %2 : le registre les a gardées les cinq ans voulus"
                       " (article R1221-26 du code du travail). Anonymiser efface leurs données personnelles et leurs"
                       " pièces jointes ; le numéro d'ordre, le contrat, les dates d'entrée et de sortie, l'emploi, le"
                       " sexe et l'année de naissance restent, pour la numérotation et les statistiques.")
            .arg(m_db->session().companyName(), Retention::limit(today).toString(QStringLiteral("dd/MM/yyyy"))));
    ui->tableDeparts->setRowCount(m_entries.size());
    for (int row = 0; row < m_entries.size(); ++row) {
        const FieldMap& entry = m_entries.at(row);
        const QStringList texts{entry.value(QStringLiteral("num_ordre")),
                                entry.value(QStringLiteral("nom")),
                                entry.value(QStringLiteral("prenom")),
                                entry.value(QStringLiteral("type_contrat")),
                                PersonEntries::toShownDate(entry.value(QStringLiteral("date_entree"))),
                                PersonEntries::toShownDate(entry.value(QStringLiteral("date_sortie")))};
        for (int column = 0; column < texts.size(); ++column)
            ui->tableDeparts->setItem(row, column, new QTableWidgetItem(texts.at(column)));
    }
    ui->tableDeparts->resizeColumnsToContents();
    // The store refuses an account that may not anonymise; the button says it first.
    const bool allowed = m_db->accounts().mayDo(Roles::Act::Anonymise);
    // Disabled with nothing listed or without the right; the tooltip explains only the second
    // case.
    ui->bAnonymiser->setEnabled(!m_entries.isEmpty() && allowed);
    ui->bAnonymiser->setToolTip(allowed ? QString() : QStringLiteral("Réservé aux administrateurs."));
}

void RetentionDialog::on_bAnonymiser_clicked()
{
    if (m_entries.isEmpty())
        return;
    // A box taller than the screen would hide its buttons: the first entries,
    // then how many more.
    constexpr int shownAtMost = 30;
    QStringList lines;
    for (const FieldMap& entry : m_entries.mid(0, shownAtMost))
        lines << Retention::describe(entry);
    // Example: 45 entries give 30 lines, then "… et 15 autre(s) fiche(s)".
    if (m_entries.size() > shownAtMost)
        lines << QStringLiteral("… et %1 autre(s) fiche(s), toutes dans la liste.").arg(m_entries.size() - shownAtMost);
    // Consent to remove the older backups is part of the question: they
    // keep what the anonymisation erases.
    const QString dataFile = m_db->registerLocation();
    // The backups are counted before the act only to word the question; replaceOlderBackups looks
    // them up again afterwards.
    const QString backups = Retention::olderBackupsNotice(Retention::backupsBefore(dataFile).size());
    // %3 stands before %2 in the text; arg fills by number, so the list goes to %2 after the blank
    // line and the backups notice to %3 after the first sentence.
    if (!UserPrompt::confirm(
            this, QStringLiteral("Confirmation"),
            QStringLiteral("Anonymiser ces %1 fiche(s) ? Leurs données personnelles et leurs pièces"
                           " jointes seront effacées définitivement.%3\n\n%2")
                .arg(m_entries.size())
                .arg(lines.join(QLatin1Char('\n')), backups.isEmpty() ? QString() : QStringLiteral(" ") + backups),
            true))
        return;
    const AttachmentFolder attachments = AttachmentFolder::fromSettings();
    QStringList failures;
    // Each entry is tried on its own: a refusal or failure for one does not stop the others.
    for (const FieldMap& entry : qAsConst(m_entries)) {
        QString reason;
        bool filesLeft = false;
        const bool done = Retention::anonymise(entry.value(QStringLiteral("id")).toInt(), QDate::currentDate(),
                                               attachments, &reason, &filesLeft);
        // An entry anonymised with files left counts as changed, so the backups are still replaced
        // and the caller still refreshes its lists.
        m_anonymised = m_anonymised || done || filesLeft;
        if (!done)
            failures << QStringLiteral("N° %1 : %2").arg(entry.value(QStringLiteral("num_ordre")), reason);
    }
    int removed = 0;
    QString reason;
    // Skipped when no entry changed, so a run where everything failed keeps the older backups.
    if (m_anonymised && !Retention::replaceOlderBackups(dataFile, &removed, &reason))
        failures << reason;
    if (!failures.isEmpty())
        UserPrompt::error(this,
                          QStringLiteral("Certaines fiches n'ont pas été entièrement anonymisées :\n\n")
                              + failures.join(QLatin1Char('\n')));
    // Refilled so the anonymised entries drop out and the ones that failed stay listed.
    fill();
}

void RetentionDialog::on_bFermer_clicked()
{
    accept();
}
