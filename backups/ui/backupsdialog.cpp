/*
 * Dialog showing the copies of the open register and restoring one of them. fill builds the table
 * with "…" in the entry column, then countNextCopy opens one copy per zero-delay timer pass, so
 * the dialog shows and reacts before every copy is read. "Restaurer" asks for confirmation and
 * calls Restore::fromCopy. When that attempt is refused as forceable, forceRestore asks for a
 * reason and retries with force. A successful restore sets m_restored before the dialog is
 * accepted.
 */
#include "backupsdialog.h"
#include "ui_backupsdialog.h"

#include "registerstore.h"
#include "restore.h"
#include "userprompt.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTimer>

namespace {

// The order must match the texts list built in fill: EntriesColumn is the third text, the
// placeholder that countNextCopy overwrites.
enum Column { DateColumn, SizeColumn, EntriesColumn, PlaceColumn };

QString dateText(const QDateTime& made)
{
    return made.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

} // namespace

QString BackupsDialog::restoreReserved()
{
    return QStringLiteral("Réservé à un administrateur connecté.");
}

BackupsDialog::BackupsDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::BackupsDialog)
{
    ui->setupUi(this);
    fill();
}

BackupsDialog::~BackupsDialog() = default;

void BackupsDialog::fill()
{
    // false: the default connection is only looked up, not opened; its file name selects which
    // copies are listed.
    const QString dataFile = QSqlDatabase::database(QSqlDatabase::defaultConnection, false).databaseName();
    // Plain text, so a path containing markup characters is shown exactly as it is.
    ui->lRegistre->setTextFormat(Qt::PlainText);
    ui->lRegistre->setText(QStringLiteral("Copies du registre %1 :").arg(QDir::toNativeSeparators(dataFile)));
    // Table rows are filled in m_copies order, and countNextCopy and on_bRestaurer_clicked map a
    // row back to its copy by that index.
    m_copies = BackupCatalog::copiesOf(dataFile);
    ui->tableSauvegardes->setRowCount(m_copies.size());
    for (int row = 0; row < m_copies.size(); ++row) {
        const BackupCatalog::Copy& copy = m_copies.at(row);
        const QStringList texts{dateText(copy.made), BackupCatalog::sizeText(copy.size), QStringLiteral("…"),
                                copy.secondPlace ? QStringLiteral("Second dossier") : QStringLiteral("Ce poste")};
        for (int column = 0; column < texts.size(); ++column) {
            auto* item = new QTableWidgetItem(texts.at(column));
            item->setToolTip(QDir::toNativeSeparators(copy.path));
            ui->tableSauvegardes->setItem(row, column, item);
        }
    }
    ui->tableSauvegardes->resizeColumnsToContents();
    // Only the tooltip is set here; the button's enabled state follows the selection and the same
    // permission check.
    if (!RegisterStore::getInstance()->accounts().mayDo(Roles::Act::Restore))
        ui->bRestaurer->setToolTip(restoreReserved());
    m_nextToCount = 0;
    QTimer::singleShot(0, this, &BackupsDialog::countNextCopy);
}

void BackupsDialog::countNextCopy()
{
    // Ends the chain after the last row; with no copies, it stops on its first call.
    if (m_nextToCount >= m_copies.size())
        return;
    const int row = m_nextToCount++;
    // false skips the integrity check: only opening and counting. Restore::fromCopy runs the full
    // check before writing.
    const BackupCatalog::Check check = BackupCatalog::inspect(m_copies.at(row).path, false);
    QTableWidgetItem* item = ui->tableSauvegardes->item(row, EntriesColumn);
    item->setText(check.usable ? QString::number(check.entries) : QStringLiteral("illisible"));
    if (!check.usable)
        item->setToolTip(check.reason);
    QTimer::singleShot(0, this, &BackupsDialog::countNextCopy);
}

void BackupsDialog::on_tableSauvegardes_itemSelectionChanged()
{
    // The store refuses anyone but a logged-in administrator; the button says it first.
    ui->bRestaurer->setEnabled(!ui->tableSauvegardes->selectedItems().isEmpty()
                               && RegisterStore::getInstance()->accounts().mayDo(Roles::Act::Restore));
}

// A copy the checks refuse: the administrator may restore it anyway, saying
// why; the journal keeps the reason. Empty reason: not restored.
Restore::Outcome BackupsDialog::forceRestore(const QString& path, const QString& refusal)
{
    // A default Outcome is not restored and has an empty reason, so the caller shows no error when
    // the administrator cancels.
    Restore::Outcome cancelled;
    if (!UserPrompt::confirm(this, QStringLiteral("ATTENTION !!"),
                             refusal
                                 + QStringLiteral("\n\nRestaurer quand même cette copie ? La raison que vous"
                                                  " donnerez sera gardée dans le journal."),
                             true))
        return cancelled;
    bool ok = false;
    const QString reason = UserPrompt::text(this, QStringLiteral("Restauration forcée"),
                                            QStringLiteral("Raison de la restauration forcée :"),
                                            QStringLiteral("Restaurer"), QStringLiteral("Annuler"), false, &ok);
    if (!ok)
        return cancelled;
    // An empty reason would be refused by fromCopy as well; setting reason here gives the caller a
    // message to show.
    if (reason.trimmed().isEmpty()) {
        cancelled.reason = QStringLiteral("Sans raison donnée, la copie n'est pas restaurée.");
        return cancelled;
    }
    // Runs every check again, with force and the reason given, which the journal keeps.
    return Restore::fromCopy(path, {true, reason});
}

void BackupsDialog::on_bRestaurer_clicked()
{
    const QList<QTableWidgetItem*> selected = ui->tableSauvegardes->selectedItems();
    if (selected.isEmpty())
        return;
    // When several cells are selected, the row of the first one decides which copy is restored.
    const BackupCatalog::Copy copy = m_copies.at(selected.first()->row());
    if (!UserPrompt::confirm(
            this, QStringLiteral("Confirmation"),
            QStringLiteral("Restaurer la sauvegarde du %1 ?\n\nLe registre sera remplacé par cette copie pour tous les"
                           " postes qui l'utilisent : les changements faits depuis seront retirés. Une copie du"
                           " registre actuel sera d'abord gardée dans les sauvegardes.")
                .arg(dateText(copy.made)),
            true))
        return;
    Restore::Outcome outcome = Restore::fromCopy(copy.path);
    // The first attempt is made without force. Only a refusal marked forceable, for an account
    // still allowed to restore, leads to the reason prompt.
    if (!outcome.restored && outcome.forceable && RegisterStore::getInstance()->accounts().mayDo(Roles::Act::Restore))
        outcome = forceRestore(copy.path, outcome.reason);
    if (!outcome.restored) {
        // A cancelled prompt leaves the reason empty, so nothing is shown.
        if (!outcome.reason.isEmpty())
            UserPrompt::error(this, outcome.reason);
        return;
    }
    // Set before accept so that the caller, reading restored(), starts the program again on the
    // restored register.
    m_restored = true;
    UserPrompt::inform(this, QMessageBox::Information, QStringLiteral("Restauration"),
                       QStringLiteral("Le registre a été restauré depuis la sauvegarde du %1.\n\nLe registre d'avant"
                                      " la restauration est gardé sous le nom :\n%2\n\nL'application va redémarrer.")
                           .arg(dateText(copy.made), QFileInfo(outcome.safetyCopy).fileName()));
    // A warning still means the copy is in place, so it comes after the success message and the
    // dialog is still accepted.
    if (!outcome.warning.isEmpty())
        UserPrompt::error(this, outcome.warning);
    accept();
}

void BackupsDialog::on_bFermer_clicked()
{
    reject();
}
