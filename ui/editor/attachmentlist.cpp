/*
 * Keeps the attachment list of the person form in step with the register's attachment records for
 * one person, and runs the add, open, save-copy and remove actions on them. showFor sets the
 * person id, and refresh rebuilds the list from the store, clearing the chosen record and
 * disabling remove and save until an item is chosen. Every action shares the chosen record id in
 * m_selectedAttachmentId, reloads that record, and rejects a stored file name not confined to the
 * person folder before touching any file. Errors are shown in a warning box on the dialog.
 */
#include "attachmentlist.h"

#include "attachmentfolder.h"
#include "openedcopies.h"
#include "startfolders.h"
#include "userprompt.h"

#include <QDesktopServices>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>

// The dialog is the QObject parent, so this object is deleted with it.
AttachmentList::AttachmentList(const AttachmentWidgets& widgets, RegisterStore* db, QWidget* dialog)
    : QObject(dialog)
    , m_widgets(widgets)
    , m_db(db)
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("attachmentList"));
    connect(widgets.list, &QListWidget::itemClicked, this, &AttachmentList::itemChosen);
    // An item change chooses the item just as a click does.
    connect(widgets.list, &QListWidget::itemChanged, this, &AttachmentList::itemChosen);
    connect(widgets.list, &QListWidget::itemDoubleClicked, this, &AttachmentList::openItem);
    connect(widgets.add, &QPushButton::clicked, this, &AttachmentList::addFile);
    connect(widgets.save, &QPushButton::clicked, this, &AttachmentList::saveCopy);
    connect(widgets.remove, &QPushButton::clicked, this, &AttachmentList::removeChosen);
}

void AttachmentList::showFor(int personId)
{
    m_personId = personId;
    refresh();
}

void AttachmentList::refresh()
{
    m_selectedAttachmentId.clear();
    m_widgets.remove->setEnabled(false);
    m_widgets.save->setEnabled(false);
    m_widgets.list->clear();
    for (const FieldMap& record : m_db->attachments().getAttachements(QString::number(m_personId))) {
        // Given its id before it joins the list, so that no change is reported.
        auto* item = new QListWidgetItem(record.value(QStringLiteral("name")));
        item->setData(Qt::UserRole, record.value(QStringLiteral("id")));
        m_widgets.list->addItem(item);
    }
}

void AttachmentList::itemChosen(QListWidgetItem* item)
{
    m_selectedAttachmentId = item->data(Qt::UserRole).toString();
    m_widgets.remove->setEnabled(true);
    m_widgets.save->setEnabled(true);
}

void AttachmentList::reportError(const QString& reason)
{
    UserPrompt::inform(m_dialog, QMessageBox::Warning, QStringLiteral("Erreur"), reason, QStringLiteral("Fermer"));
}

void AttachmentList::addFile()
{
    const QString source
        = UserPrompt::openFileName(m_dialog, QStringLiteral("Ajouter une pièce jointe"), StartFolders::documents(),
                                   QStringLiteral("PDF / Images (*.pdf *.jpg *.png)"));
    if (source.isEmpty())
        return;
    // The text after the last "/" is the name the file gets in the person folder.
    const QString fileName = source.section(QLatin1Char('/'), -1);
    if (!AttachmentFolder::isConfinedFileName(fileName)) {
        reportError(QStringLiteral("Le nom du fichier « %1 » ne peut pas être utilisé.").arg(fileName));
        return;
    }
    const AttachmentFolder folder = AttachmentFolder::fromSettings();
    // Files in a person folder are kept by name, so a second file with the same name is refused
    // before anything is copied.
    if (folder.contains(m_personId, fileName)) {
        UserPrompt::inform(
            m_dialog, QMessageBox::Warning, QStringLiteral("Impossible"),
            QStringLiteral("Un fichier ayant le même nom est déjà présent dans le dossier de cette personne..."),
            QStringLiteral("Ok"));
        return;
    }
    // A record is only written for a file that is really there.
    QString error;
    if (!folder.add(source, m_personId, fileName, &error)) {
        reportError(error);
        return;
    }
    // A negative result means no record was written; the copied file is then removed again so that
    // the folder holds no file without a record.
    if (m_db->attachments().insertAttachement(QString::number(m_personId), AttachmentFolder::baseName(fileName),
                                              fileName)
        < 0) {
        folder.remove(m_personId, fileName, &error);
        reportError(QStringLiteral("Le fichier %1 n'a pas pu être enregistré dans le registre.").arg(fileName));
    }
    // The list is refreshed on both success and failure, which also clears the current choice.
    refresh();
}

FieldMap AttachmentList::selectedAttachment()
{
    const FieldMap record = m_db->attachments().getAttachement(m_selectedAttachmentId);
    const QString fileName = record.value(QStringLiteral("filepath"));
    if (!AttachmentFolder::isConfinedFileName(fileName)) {
        reportError(QStringLiteral("Le nom du fichier « %1 » n'est pas valide.").arg(fileName));
        // An empty map has an empty filepath, and each caller stops on that.
        return {};
    }
    return record;
}

void AttachmentList::openItem(QListWidgetItem* item)
{
    m_selectedAttachmentId = item->data(Qt::UserRole).toString();
    // The id is set first because selectedAttachment reads the record through it.
    const QString fileName = selectedAttachment().value(QStringLiteral("filepath"));
    if (fileName.isEmpty())
        return;
    // The viewer gets a private clear copy; the stored file stays encrypted.
    QString error;
    const QString stored = AttachmentFolder::fromSettings().existingFile(m_personId, fileName, &error);
    // The copy is attempted only when the stored file was found; error then holds the reason from
    // whichever step failed.
    const QString copy = stored.isEmpty() ? QString() : OpenedCopies::open(stored, fileName, &error);
    if (copy.isEmpty()) {
        reportError(error);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(copy));
}

void AttachmentList::saveCopy()
{
    const QString fileName = selectedAttachment().value(QStringLiteral("filepath"));
    if (fileName.isEmpty())
        return;
    const QString target = UserPrompt::saveFileName(m_dialog, QStringLiteral("Enregistrer une copie"),
                                                    StartFolders::documents() + QLatin1Char('/') + fileName,
                                                    QStringLiteral("Tous les fichiers (*)"));
    if (target.isEmpty())
        return;
    QString error;
    if (!AttachmentFolder::fromSettings().saveClearCopy(m_personId, fileName, target, &error))
        reportError(error);
}

void AttachmentList::removeChosen()
{
    // The answer 0 is "Oui"; any other answer ends the removal.
    if (UserPrompt::message(m_dialog, QMessageBox::Question, QStringLiteral("Confirmation"),
                            QStringLiteral("Êtes-vous sûr de vouloir SUPPRIMER ce fichier ?"),
                            {QStringLiteral("Oui"), QStringLiteral("Non")})
        != 0)
        return;
    // With no chosen record the removal stops here, after the question has been answered.
    if (m_selectedAttachmentId.isEmpty())
        return;
    const QString fileName = selectedAttachment().value(QStringLiteral("filepath"));
    if (fileName.isEmpty())
        return;
    // The record goes only with its file, so that it never loses track of one.
    QString error;
    // The file is removed first; when that fails the record is kept and the error is shown.
    if (!AttachmentFolder::fromSettings().remove(m_personId, fileName, &error))
        reportError(error);
    else if (!m_db->attachments().deleteAttachement(m_selectedAttachmentId))
        reportError(QStringLiteral("Le fichier %1 n'a pas pu être retiré du registre.").arg(fileName));
    refresh();
}
