#pragma once

#include "registerstore.h"

#include <QObject>
#include <QString>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QWidget;

// The widgets of the editor's attachment box.
struct AttachmentWidgets
{
    QListWidget* list;
    QPushButton* add;
    QPushButton* remove;
    QPushButton* save;
};

// Attached documents of a stored entry: encrypted into the person folder
// under the attachments folder, recorded in the data file, listed, opened
// through a private clear copy, saved as a clear copy and removed. Changes
// apply at once, whatever becomes of the form.
class AttachmentList : public QObject
{
    Q_OBJECT

public:
    // `dialog` is the parent of the prompts.
    AttachmentList(const AttachmentWidgets& widgets, RegisterStore* db, QWidget* dialog);

    // The documents of the entry `personId`.
    void showFor(int personId);

private:
    void refresh();
    void itemChosen(QListWidgetItem* item);
    void addFile();
    void openItem(QListWidgetItem* item);
    void saveCopy();
    void removeChosen();
    void reportError(const QString& reason);
    FieldMap selectedAttachment(); // empty, with an "Erreur", when its name is not valid

    AttachmentWidgets m_widgets;
    RegisterStore* m_db;
    QWidget* m_dialog;
    int m_personId = 0;
    QString m_selectedAttachmentId;
};
