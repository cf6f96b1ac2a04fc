#pragma once

#include "personopener.h"
#include "registerstore.h"

#include <QDialog>
#include <QMap>
#include <QModelIndex>
#include <QString>

#include <functional>
#include <memory>

class QAbstractButton;
class QPrinter;
class WebPage;

namespace Ui {
class MentionsDialog;
}

// The entries of the current company that lack mentions the law requires,
// each with what it lacks: a double-click opens the entry in the person
// editor, "Imprimer" prints the list.
class MentionsDialog : public QDialog
{
    Q_OBJECT

public:
    // A double-click on an entry opens it with `openPerson` (none: nothing opens).
    explicit MentionsDialog(QWidget* parent = nullptr, PersonOpener openPerson = {});
    ~MentionsDialog() override;

    // Runs the dialog modally over `parent` (the main window), resizable.
    static void execOver(QWidget* parent, const PersonOpener& openPerson);
    // Shows the current company's count on the home tab's button ("?" when
    // it cannot be read).
    static void showCount(QAbstractButton* button);

    // Test seam for the print dialog: `answer` gets the printer and returns
    // whether to print.
    using PrintDialogAnswer = std::function<bool(QPrinter*)>;
    static void setPrintDialogAnswer(PrintDialogAnswer answer);

signals:
    // To the opener, which stores the change (false: refused, the user has
    // been told why).
    bool updatePersonneIntoDb2(int id, QMap<QString, QString> data);
    void reportPrinted(bool success);

public slots:
    // A save from the person editor: forwarded, then the list is read again.
    bool updatePersonneIntoDb(int id, QMap<QString, QString> data);

private slots:
    void on_listMentionsWidget_doubleClicked(const QModelIndex& index);
    void on_printButton_clicked();
    void on_bFermer_clicked();

private:
    void loadList();
    QList<QStringList> displayedRows() const;
    void printLoaded(bool ok);
    void printDone(bool success, const QString& reason = QString());

    std::unique_ptr<Ui::MentionsDialog> ui;
    RegisterStore* db;
    PersonOpener openPerson;
    WebPage* reportPage = nullptr; // made for the first report
    std::unique_ptr<QPrinter> printer;
    bool printing = false;
};
