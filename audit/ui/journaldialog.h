#pragma once

#include "journal.h"

#include <QDialog>
#include <QScopedPointer>

class PrintJob;
class QTimer;
class RegisterStore;

namespace Ui {
class JournalDialog;
}

// "Journal" of the general menu, for administrators: the acts of the
// register, filtered by person, account and dates, and printed as shown.
class JournalDialog : public QDialog
{
    Q_OBJECT

public:
    explicit JournalDialog(QWidget* parent = nullptr);
    ~JournalDialog() override;

    // Opens it modally when the logged-in account may read the journal, else
    // says why not.
    static void open(QWidget* parent);

    Journal::Filter filter() const;
    const QList<Journal::Row>& shownRows() const { return m_rows; }
    PrintJob* printJob() const { return m_job; }

private slots:
    void on_bImprimer_clicked();
    void on_bFermer_clicked();
    void on_chDates_toggled(bool checked);

private:
    void refresh();

    QScopedPointer<Ui::JournalDialog> ui;
    RegisterStore* m_db;
    QTimer* m_refreshTimer;
    PrintJob* m_job;
    QList<Journal::Row> m_rows;
    bool m_rowsWhole = true;
};
