#pragma once

#include "registerstore.h"

#include <QList>
#include <QObject>

class QAbstractButton;
class QComboBox;
class QPlainTextEdit;
class QWidget;

// One reference list of the person form: its combo box, its details text and
// its "Gérer" button.
struct ReferenceWidgets
{
    QComboBox* combo;
    QPlainTextEdit* details;
    QAbstractButton* manage;
};

// The reference lists of the person form: employer groups, temporary-work
// agencies and schools (the internship's and the apprentice's boxes share
// the schools), each with "Choisissez", its active rows and "Ajouter", its
// details text and its "Gérer" button.
class ReferenceChoices : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Groupement, Interim, Ecole };
    // Back from the management list, a choice is kept only while the list is
    // short; an added row is always chosen.
    enum class Origin { Added, Managed };

    // `dialog` is the parent of the add and management dialogs.
    ReferenceChoices(const ReferenceWidgets& groupement, const ReferenceWidgets& interim,
                     const QList<ReferenceWidgets>& ecoles, RegisterStore* db, QWidget* dialog);

    // The lists refilled, `id` chosen when it is there.
    void refresh(Kind kind, int id, Origin origin = Origin::Added);

private:
    QList<ReferenceWidgets> widgetsOf(Kind kind) const;
    FieldMapList activeRows(Kind kind);
    FieldMap row(Kind kind, int id);
    void chosen(Kind kind, const ReferenceWidgets& widgets, int index);
    void openAdd(Kind kind);
    void openManagement(Kind kind);

    ReferenceWidgets m_groupement;
    ReferenceWidgets m_interim;
    QList<ReferenceWidgets> m_ecoles;
    RegisterStore* m_db;
    QWidget* m_dialog;
};
