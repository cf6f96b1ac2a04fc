#pragma once

#include <QDate>
#include <QDialog>
#include <QScopedPointer>
#include <QString>

namespace Ui {
class NouveauContrat;
}

// Asks for the type and start date of a new contract of a validated entry;
// "OK" sends them to the editor that opened it.
class NouveauContrat : public QDialog
{
    Q_OBJECT

public:
    explicit NouveauContrat(QWidget* parent);
    ~NouveauContrat() override;

    // Selects that type when the list has it.
    void setTypeContrat(const QString& typeContrat);

signals:
    void changeContrat(QString typeContrat, QDate date);

private slots:
    void on_bOk_clicked();
    void on_bAnnuler_clicked();

private:
    QScopedPointer<Ui::NouveauContrat> ui;
};
