// Attached documents of a stored entry: encrypted into the person folder
// under the attachments folder, recorded in the data file, listed, opened
// through a private clear copy, saved as a clear copy and removed. Changes
// apply at once, whatever becomes of the form.

#include "adddialog.h"
#include "ui_adddialog.h"

#include "attachmentfolder.h"
#include "openedcopies.h"
#include "startfolders.h"
#include "userprompt.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

void AddDialog::refreshPiecesJointes()
{
    m_selectedAttachmentId.clear();
    ui->bSupprimerPieceJointe->setEnabled(false);
    ui->bEnregistrerPieceJointe->setEnabled(false);
    ui->listPieceJointe->clear();
    for (const FieldMap& record : m_db->getAttachements(QString::number(m_editedId))) {
        // Given its id before it joins the list, so that no change is reported.
        auto* item = new QListWidgetItem(record.value(QStringLiteral("name")));
        item->setData(Qt::UserRole, record.value(QStringLiteral("id")));
        ui->listPieceJointe->addItem(item);
    }
}

void AddDialog::on_listPieceJointe_itemClicked(QListWidgetItem* item)
{
    m_selectedAttachmentId = item->data(Qt::UserRole).toString();
    ui->bSupprimerPieceJointe->setEnabled(true);
    ui->bEnregistrerPieceJointe->setEnabled(true);
}

void AddDialog::on_listPieceJointe_itemChanged(QListWidgetItem* item)
{
    on_listPieceJointe_itemClicked(item);
}

void AddDialog::reportError(const QString& reason)
{
    UserPrompt::inform(this, QMessageBox::Question, QStringLiteral("Erreur"), reason, QStringLiteral("Fermer"));
}

void AddDialog::on_bAjouterPieceJointe_clicked()
{
    const QString source
        = UserPrompt::openFileName(this, QStringLiteral("Ajouter une pièce jointe"), StartFolders::documents(),
                                   QStringLiteral("PDF / Images (*.pdf *.jpg *.png)"));
    if (source.isEmpty())
        return;
    const QString fileName = source.section(QLatin1Char('/'), -1);
    if (!AttachmentFolder::isConfinedFileName(fileName)) {
        reportError(QStringLiteral("Le nom du fichier « %1 » ne peut pas être utilisé.").arg(fileName));
        return;
    }
    const AttachmentFolder folder = AttachmentFolder::fromSettings();
    if (folder.contains(m_editedId, fileName)) {
        UserPrompt::inform(
            this, QMessageBox::Question, QStringLiteral("Impossible"),
            QStringLiteral("Un fichier ayant le même nom est déjà présent dans le dossier de cette personne..."),
            QStringLiteral("Ok"));
        return;
    }
    // A record is only written for a file that is really there.
    QString error;
    if (!folder.add(source, m_editedId, fileName, &error)) {
        reportError(error);
        return;
    }
    if (m_db->insertAttachement(QString::number(m_editedId), AttachmentFolder::baseName(fileName), fileName) < 0) {
        folder.remove(m_editedId, fileName, &error);
        reportError(QStringLiteral("Le fichier %1 n'a pas pu être enregistré dans le registre.").arg(fileName));
    }
    refreshPiecesJointes();
}

FieldMap AddDialog::selectedAttachment()
{
    const FieldMap record = m_db->getAttachement(m_selectedAttachmentId);
    const QString fileName = record.value(QStringLiteral("filepath"));
    if (!AttachmentFolder::isConfinedFileName(fileName)) {
        reportError(QStringLiteral("Le nom du fichier « %1 » n'est pas valide.").arg(fileName));
        return {};
    }
    return record;
}

void AddDialog::on_listPieceJointe_itemDoubleClicked(QListWidgetItem* item)
{
    m_selectedAttachmentId = item->data(Qt::UserRole).toString();
    const QString fileName = selectedAttachment().value(QStringLiteral("filepath"));
    if (fileName.isEmpty())
        return;
    // The viewer gets a private clear copy; the stored file stays encrypted.
    QString error;
    const QString stored = AttachmentFolder::fromSettings().existingFile(m_editedId, fileName, &error);
    const QString copy = stored.isEmpty() ? QString() : OpenedCopies::open(stored, fileName, &error);
    if (copy.isEmpty()) {
        reportError(error);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(copy));
}

void AddDialog::on_bEnregistrerPieceJointe_clicked()
{
    const QString fileName = selectedAttachment().value(QStringLiteral("filepath"));
    if (fileName.isEmpty())
        return;
    const QString target = UserPrompt::saveFileName(this, QStringLiteral("Enregistrer une copie"),
                                                    StartFolders::documents() + QLatin1Char('/') + fileName,
                                                    QStringLiteral("Tous les fichiers (*)"));
    if (target.isEmpty())
        return;
    QString error;
    if (!AttachmentFolder::fromSettings().saveClearCopy(m_editedId, fileName, target, &error))
        reportError(error);
}

void AddDialog::on_bSupprimerPieceJointe_clicked()
{
    if (UserPrompt::message(this, QMessageBox::Question, QStringLiteral("Confirmation"),
                            QStringLiteral("Êtes-vous sûr de vouloir SUPPRIMER ce fichier ?"),
                            {QStringLiteral("Oui"), QStringLiteral("Non")})
        != 0)
        return;
    if (m_selectedAttachmentId.isEmpty())
        return;
    const QString fileName = selectedAttachment().value(QStringLiteral("filepath"));
    if (fileName.isEmpty())
        return;
    // The record goes only with its file, so that it never loses track of one.
    QString error;
    if (!AttachmentFolder::fromSettings().remove(m_editedId, fileName, &error))
        reportError(error);
    else if (!m_db->deleteAttachement(m_selectedAttachmentId))
        reportError(QStringLiteral("Le fichier %1 n'a pas pu être retiré du registre.").arg(fileName));
    refreshPiecesJointes();
}
