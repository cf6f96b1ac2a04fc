#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

namespace Ui {
class LoginPage;
}

// The login page: the company to open, the account and its password. The
// main window does the login; the page says what was asked.
class LoginPage : public QWidget
{
    Q_OBJECT

public:
    // A company offered for login: its id and its name.
    using Societe = QPair<int, QString>;

    explicit LoginPage(QWidget* parent = nullptr);
    ~LoginPage() override;

    // The companies to choose from, `lastSocieteId` chosen when it is there.
    // The choice is announced (societeChosen) when there is a company, or
    // always with `announceEvenIfEmpty`.
    void fillSocietes(const QList<Societe>& societes, int lastSocieteId, bool announceEvenIfEmpty);
    // The list follows the companies and keeps its choice, else the last one
    // used; nothing is announced.
    void refillSocietes(const QList<Societe>& societes, int lastSocieteId);
    void clearSocietes();
    // The login is offered once the register is open; until then the page
    // shows, and what is typed stays, without the button.
    void setReady(bool ready);
    bool isReady() const;
    int societeId() const;
    QString societeName() const;

    QString pseudo() const;
    void setPseudo(const QString& pseudo);
    QString password() const;
    void clearPassword();
    // A refused login: the password is typed again.
    void askPasswordAgain();
    // The first empty of the two fields has the focus.
    void focusEmptyField();
    void showFirstHireDate(const QString& date);
    // The date label keeps room for a whole date (DateLabel::prepare).
    void keepRoomForDate();

signals:
    void loginRequested();
    void configurationRequested();
    void quitRequested();
    void societeChosen(int id, const QString& name);

private slots:
    void on_cSocieteList_currentIndexChanged(int index);

private:
    Ui::LoginPage* ui;
};
