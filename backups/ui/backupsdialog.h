#pragma once

#include "backupcatalog.h"
#include "restore.h"

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class BackupsDialog;
}

// "Sauvegardes": the copies of the open register, newest first, with their
// date, size and entry count, and "Restaurer" to write one back into it.
class BackupsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit BackupsDialog(QWidget* parent = nullptr);
    ~BackupsDialog() override;

    // Whether a copy was written into the register: the program is to start
    // again on it.
    bool restored() const { return m_restored; }
    // Why "Restaurer" is not offered to the account (or to nobody logged in).
    static QString restoreReserved();

private slots:
    void on_tableSauvegardes_itemSelectionChanged();
    void on_bRestaurer_clicked();
    void on_bFermer_clicked();

private:
    void fill();
    // Entry counts are read one copy at a time once the list is shown: each
    // opening derives the key again.
    void countNextCopy();
    Restore::Outcome forceRestore(const QString& path, const QString& refusal);

    QScopedPointer<Ui::BackupsDialog> ui;
    QList<BackupCatalog::Copy> m_copies;
    int m_nextToCount = 0;
    bool m_restored = false;
};
