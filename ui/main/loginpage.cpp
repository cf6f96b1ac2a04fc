#include "loginpage.h"
#include "datelabel.h"
#include "ui_loginpage.h"

#include <QSignalBlocker>

LoginPage::LoginPage(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::LoginPage)
{
    ui->setupUi(this);
    connect(ui->bConnexion, &QPushButton::clicked, this, &LoginPage::loginRequested);
    const auto requestIfReady = [this] {
        if (isReady())
            emit loginRequested();
    };
    connect(ui->tPassword, &QLineEdit::returnPressed, this, requestIfReady);
    connect(ui->tPseudo, &QLineEdit::returnPressed, this, requestIfReady);
    connect(ui->bConfiguration, &QPushButton::clicked, this, &LoginPage::configurationRequested);
    connect(ui->bQuitter, &QPushButton::clicked, this, &LoginPage::quitRequested);
}

LoginPage::~LoginPage()
{
    delete ui;
}

void LoginPage::fillSocietes(const QList<Societe>& societes, int lastSocieteId, bool announceEvenIfEmpty)
{
    int selected = 0;
    {
        const QSignalBlocker blocker(ui->cSocieteList);
        ui->cSocieteList->clear();
        for (int i = 0; i < societes.size(); ++i) {
            ui->cSocieteList->addItem(societes.at(i).second, societes.at(i).first);
            if (societes.at(i).first == lastSocieteId)
                selected = i;
        }
        if (selected > 0)
            ui->cSocieteList->setCurrentIndex(selected);
    }
    if (announceEvenIfEmpty || ui->cSocieteList->count() > 0)
        on_cSocieteList_currentIndexChanged(selected);
}

void LoginPage::refillSocietes(const QList<Societe>& societes, int lastSocieteId)
{
    const QSignalBlocker blocker(ui->cSocieteList);
    const QVariant chosen = ui->cSocieteList->currentData();
    ui->cSocieteList->clear();
    for (const Societe& societe : societes)
        ui->cSocieteList->addItem(societe.second, societe.first);
    const int kept = ui->cSocieteList->findData(chosen);
    const int last = ui->cSocieteList->findData(lastSocieteId);
    ui->cSocieteList->setCurrentIndex(kept >= 0 ? kept : qMax(last, 0));
}

void LoginPage::clearSocietes()
{
    const QSignalBlocker blocker(ui->cSocieteList);
    ui->cSocieteList->clear();
}

void LoginPage::setReady(bool ready)
{
    ui->bConnexion->setEnabled(ready);
}

bool LoginPage::isReady() const
{
    return ui->bConnexion->isEnabled();
}

int LoginPage::societeId() const
{
    return ui->cSocieteList->currentData().toInt();
}

QString LoginPage::societeName() const
{
    return ui->cSocieteList->currentText();
}

void LoginPage::on_cSocieteList_currentIndexChanged(int index)
{
    emit societeChosen(ui->cSocieteList->itemData(index).toInt(), ui->cSocieteList->itemText(index));
}

QString LoginPage::pseudo() const
{
    return ui->tPseudo->text();
}

void LoginPage::setPseudo(const QString& pseudo)
{
    ui->tPseudo->setText(pseudo);
}

QString LoginPage::password() const
{
    return ui->tPassword->text();
}

void LoginPage::clearPassword()
{
    ui->tPassword->clear();
}

void LoginPage::askPasswordAgain()
{
    ui->tPassword->clear();
    ui->tPassword->setFocus();
}

void LoginPage::focusEmptyField()
{
    if (ui->tPseudo->text().isEmpty())
        ui->tPseudo->setFocus();
    else
        ui->tPassword->setFocus();
}

void LoginPage::showFirstHireDate(const QString& date)
{
    ui->tDateMiseEnOeuvre->setText(date);
}

void LoginPage::keepRoomForDate()
{
    DateLabel::prepare(ui->tDateMiseEnOeuvre);
}
