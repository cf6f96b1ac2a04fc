#pragma once

#include "registerstore.h"

#include <QObject>

class MyTableWidget;
class QAbstractButton;
class QLineEdit;
class QWidget;

// The widgets of the editor's search page.
struct SearchPageWidgets
{
    QLineEdit* search; // tSearchAdd
    MyTableWidget* results; // listUserWidget
    QAbstractButton* copyOrEdit; // bCopyOrEditPersonne
    QAbstractButton* create; // "Nouveau"
    QAbstractButton* cancel; // "Annuler"
};

// The search page of a new editor: known persons of the companies the account
// may open, edited when they belong to the current company, else copied into
// a new entry, or a new entry for the name typed.
class PersonSearchPage : public QObject
{
    Q_OBJECT

public:
    // `dialog` is the parent of the prompts and is closed by "Annuler".
    PersonSearchPage(const SearchPageWidgets& widgets, RegisterStore* db, QWidget* dialog);

    void search(const QString& name);

signals:
    void editRequested(const FieldMap& person);
    void copyRequested(const FieldMap& person);
    void newRequested(const QString& typedName);

private:
    void fillRow(int row, const FieldMap& person);
    void selectionChanged();
    void copyOrEdit();

    SearchPageWidgets m_widgets;
    RegisterStore* m_db;
    QWidget* m_dialog;
};
