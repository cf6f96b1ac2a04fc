#include "nouveaucontrat.h"
#include "ui_nouveaucontrat.h"

#include "registerstore.h"
#include "userprompt.h"

NouveauContrat::NouveauContrat(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::NouveauContrat)
{
    ui->setupUi(this);
    ui->cType->addItems(RegisterStore::getInstance()->persons().getTypesContrat());
    ui->dDateDebut->setDate(QDate::currentDate());
    if (parent)
        connect(this, SIGNAL(changeContrat(QString, QDate)), parent, SLOT(changeContrat(QString, QDate)));
}

NouveauContrat::~NouveauContrat() = default;

void NouveauContrat::setTypeContrat(const QString& typeContrat)
{
    const int index = ui->cType->findText(typeContrat, Qt::MatchExactly);
    if (index >= 0)
        ui->cType->setCurrentIndex(index);
}

void NouveauContrat::on_bOk_clicked()
{
    const TypedDate debut = ui->dDateDebut->typedDate();
    if (!debut.isValid()) {
        UserPrompt::error(this,
                          debut.isEmpty() ? QStringLiteral("Saisissez la « Date de début » du nouveau contrat.")
                                          : invalidDateMessage(QStringLiteral("Date de début")));
        return;
    }
    emit changeContrat(ui->cType->currentText(), debut.date);
    close();
}

void NouveauContrat::on_bAnnuler_clicked()
{
    close();
}
