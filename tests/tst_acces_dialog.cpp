// Accounts dialog: logins, passwords, flags and the companies an account may open.

#include "accountsdialog.h"
#include "registerstore.h"
#include "settings.h"
#include "testsupport.h"
#include "userprompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString bernardPassword = QStringLiteral("mot-de-passe-B");
const QString loginMessage = QStringLiteral("Vous devez remplir les champs « Identifiant » et « Mot de passe ».");
const QString pseudoMessage = QStringLiteral("Cet identifiant est déjà utilisé...");

template <class T> T* child(QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

QListWidgetItem* itemNamed(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

QListWidgetItem* itemWithId(QListWidget* list, int id)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).toInt() == id)
            return list->item(i);
    }
    return nullptr;
}

void clickItem(QListWidget* list, QListWidgetItem* item)
{
    QVERIFY(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
}

QList<int> selectedIds(QListWidget* list)
{
    QList<int> ids;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected())
            ids << list->item(i)->data(Qt::UserRole).toInt();
    }
    return ids;
}

} // namespace

class TestAccesDialog : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters m_installation; // test key and standard paths
    QScopedPointer<QTemporaryDir> m_dir;
    RegisterStore* db = nullptr;
    int adminId = 0;
    int bernardId = 0;
    int zoeId = 0;
    QList<int> societeIds;

    FieldMap account(const QString& pseudo, const QString& password, const QString& actif)
    {
        return {{"pseudo", pseudo},
                {"password", password},
                {"actif", actif},
                {"administrator", "0"},
                {"societe_acces", ""}};
    }

    // The dialog shown and exposed, so that clicks reach the lists.
    void open(AccountsDialog& dialog)
    {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }

    void click(QWidget* parent, const char* name)
    {
        QTest::mouseClick(child<QPushButton>(parent, name), Qt::LeftButton);
    }

    void selectAccount(AccountsDialog& dialog, const QString& pseudo)
    {
        auto* list = child<QListWidget>(&dialog, "listWidget");
        clickItem(list, itemNamed(list, pseudo));
    }

private slots:
    void initTestCase()
    {
        UserPrompt::setTestMode(true);
        db = RegisterStore::getInstance();
    }

    void init()
    {
        Settings::setValue(Settings::filePath, QString());
        Settings::setValue(Settings::lastLogin, QString());
        UserPrompt::reset();
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        QVERIFY(TestSupport::createAndOpenRegister(m_dir->filePath("registre.ldg")));

        adminId = db->accounts().getAccesList(-1).value(0).value("id").toInt();
        QVERIFY(adminId > 0);
        bernardId
            = db->accounts().insertAcces(account(QStringLiteral("bernard"), bernardPassword, QStringLiteral("1")));
        zoeId = db->accounts().insertAcces(account(QStringLiteral("zoé"), QStringLiteral("zzz"), QStringLiteral("0")));
        QVERIFY(bernardId > 0 && zoeId > 0);
        societeIds.clear();
        for (int i = 1; i <= 7; ++i)
            societeIds << db->references().insertSociete(
                {{"nom", QStringLiteral("Société %1").arg(i)}, {"adresse", ""}, {"telephone", ""}});
        QCOMPARE(societeIds, (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    }

    void startShowsFirstAccount()
    {
        AccountsDialog dialog;
        QCOMPARE(dialog.size(), QSize(510, 435));
        open(dialog);
        auto* list = child<QListWidget>(&dialog, "listWidget");
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(0)->text(), QStringLiteral("admin"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("bernard"));
        QCOMPARE(list->item(2)->text(), QStringLiteral("zoé"));
        QCOMPARE(list->item(1)->data(Qt::UserRole).toInt(), bernardId);

        // An inactive account is listed in italic grey.
        const QListWidgetItem* zoe = list->item(2);
        QVERIFY(zoe->font().italic());
        QCOMPARE(zoe->foreground().color(), QColor(Qt::gray));
        QVERIFY(!list->item(1)->font().italic());

        QVERIFY(child<QGroupBox>(&dialog, "groupBox")->isVisible());
        QCOMPARE(dialog.selectedId(), adminId);
        QCOMPARE(child<QLineEdit>(&dialog, "tPseudo")->text(), QStringLiteral("admin"));
        auto* password = child<QLineEdit>(&dialog, "tPassword");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QVERIFY(password->text().isEmpty());
        QCOMPARE(child<QListWidget>(&dialog, "listSociete")->count(), societeIds.size());
    }

    void adminIsLocked()
    {
        AccountsDialog dialog;
        open(dialog);
        selectAccount(dialog, QStringLiteral("bernard"));
        QVERIFY(child<QLineEdit>(&dialog, "tPseudo")->isEnabled());
        QVERIFY(child<QPushButton>(&dialog, "bSupprimer")->isEnabled());
        selectAccount(dialog, QStringLiteral("admin"));

        auto* pseudo = child<QLineEdit>(&dialog, "tPseudo");
        auto* actif = child<QCheckBox>(&dialog, "chActif");
        auto* admin = child<QCheckBox>(&dialog, "chAdmin");
        QCOMPARE(pseudo->text(), QStringLiteral("admin"));
        QVERIFY(!pseudo->isEnabled());
        QVERIFY(actif->isChecked() && !actif->isEnabled());
        QVERIFY(admin->isChecked() && !admin->isEnabled());
        QVERIFY(!child<QListWidget>(&dialog, "listSociete")->isEnabled());
        QVERIFY(!child<QPushButton>(&dialog, "bSupprimer")->isEnabled());
        QVERIFY(child<QLineEdit>(&dialog, "tPassword")->text().isEmpty());

        // Only its password can change.
        QTest::keyClicks(child<QLineEdit>(&dialog, "tPassword"), QStringLiteral("Nouveau-mot-1"));
        click(&dialog, "bModifier");
        QVERIFY(UserPrompt::takeShown().isEmpty());
        QVERIFY(!child<QGroupBox>(&dialog, "groupBox")->isVisible());
        QVERIFY(child<QLineEdit>(&dialog, "tPassword")->text().isEmpty());
        QVERIFY(db->accounts().login(QStringLiteral("admin"), TestSupport::testAdminPassword()).isEmpty());
        const FieldMap logged = db->accounts().login(QStringLiteral("admin"), QStringLiteral("Nouveau-mot-1"));
        QCOMPARE(logged.value("id").toInt(), adminId);
        const FieldMap stored = db->accounts().getAcces(adminId);
        QCOMPARE(stored.value("pseudo"), QStringLiteral("admin"));
        QCOMPARE(stored.value("actif"), QStringLiteral("1"));
        QCOMPARE(stored.value("administrator"), QStringLiteral("1"));
        QVERIFY(stored.value("societe_acces").isEmpty());
        QVERIFY(stored.value("password") != QStringLiteral("Nouveau-mot-1"));
    }

    void emptyPasswordKeepsStoredOne()
    {
        AccountsDialog dialog;
        open(dialog);
        selectAccount(dialog, QStringLiteral("bernard"));
        auto* pseudo = child<QLineEdit>(&dialog, "tPseudo");
        QVERIFY(child<QLineEdit>(&dialog, "tPassword")->text().isEmpty());
        pseudo->clear();
        QTest::keyClicks(pseudo, QStringLiteral("bernard.d"));
        click(&dialog, "bModifier");

        QVERIFY(UserPrompt::takeShown().isEmpty());
        QCOMPARE(db->accounts().getAcces(bernardId).value("pseudo"), QStringLiteral("bernard.d"));
        QCOMPARE(db->accounts().login(QStringLiteral("bernard.d"), bernardPassword).value("id").toInt(), bernardId);
        QVERIFY(itemNamed(child<QListWidget>(&dialog, "listWidget"), QStringLiteral("bernard.d")));
    }

    void refusedSaves_data()
    {
        QTest::addColumn<QString>("account"); // empty: a new account through "Ajouter"
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("new account without password") << ""
                                                      << "claire"
                                                      << "" << loginMessage;
        QTest::newRow("new account without login") << ""
                                                   << ""
                                                   << "secret" << loginMessage;
        QTest::newRow("new account, login taken") << ""
                                                  << "bernard"
                                                  << "secret" << pseudoMessage;
        QTest::newRow("account renamed to a taken login") << "zoé"
                                                          << "bernard"
                                                          << "" << pseudoMessage;
        QTest::newRow("account renamed to admin") << "bernard"
                                                  << "admin"
                                                  << "" << pseudoMessage;
        QTest::newRow("account with login emptied") << "bernard"
                                                    << ""
                                                    << "" << loginMessage;
    }

    void refusedSaves()
    {
        QFETCH(QString, account);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, message);
        const FieldMapList before = db->accounts().getAccesList(-1);

        AccountsDialog dialog;
        open(dialog);
        if (account.isEmpty())
            click(&dialog, "bAjouter");
        else
            selectAccount(dialog, account);
        auto* pseudo = child<QLineEdit>(&dialog, "tPseudo");
        pseudo->clear();
        QTest::keyClicks(pseudo, login);
        QTest::keyClicks(child<QLineEdit>(&dialog, "tPassword"), password);
        UserPrompt::takeShown();
        click(&dialog, "bModifier");

        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Erreur"));
        QCOMPARE(shown.first().text, message);
        // Nothing written; the details keep what was typed.
        QCOMPARE(db->accounts().getAccesList(-1), before);
        QVERIFY(child<QGroupBox>(&dialog, "groupBox")->isVisible());
        QCOMPARE(pseudo->text(), login);
        QCOMPARE(child<QLineEdit>(&dialog, "tPassword")->text(), password);
    }

    void acceptedSaves_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("accounts");
        QTest::newRow("own unchanged login") << "bernard"
                                             << "bernard" << 3;
        QTest::newRow("login differing in case only") << ""
                                                      << "Bernard" << 4;
        QTest::newRow("login differing by an accent") << ""
                                                      << "zoe" << 4;
    }

    void acceptedSaves()
    {
        QFETCH(QString, account);
        QFETCH(QString, login);
        QFETCH(int, accounts);

        AccountsDialog dialog;
        open(dialog);
        if (account.isEmpty()) {
            click(&dialog, "bAjouter");
            QCOMPARE(dialog.selectedId(), 0);
            QVERIFY(child<QLineEdit>(&dialog, "tPseudo")->hasFocus());
            QVERIFY(child<QCheckBox>(&dialog, "chActif")->isChecked());
            QVERIFY(!child<QCheckBox>(&dialog, "chAdmin")->isChecked());
            QVERIFY(!child<QPushButton>(&dialog, "bSupprimer")->isEnabled());
            // The locks of "admin", shown first, are lifted for a new account.
            QVERIFY(child<QCheckBox>(&dialog, "chActif")->isEnabled());
            QVERIFY(child<QCheckBox>(&dialog, "chAdmin")->isEnabled());
            QVERIFY(child<QListWidget>(&dialog, "listSociete")->isEnabled());
            QVERIFY(child<QLineEdit>(&dialog, "tPassword")->text().isEmpty());
            QTest::keyClicks(child<QLineEdit>(&dialog, "tPassword"), QStringLiteral("autre-secret"));
        } else {
            selectAccount(dialog, account);
            // A visible change, to see that the save went through.
            QTest::mouseClick(child<QCheckBox>(&dialog, "chAdmin"), Qt::LeftButton);
        }
        auto* pseudo = child<QLineEdit>(&dialog, "tPseudo");
        pseudo->clear();
        QTest::keyClicks(pseudo, login);
        click(&dialog, "bModifier");

        QVERIFY(UserPrompt::takeShown().isEmpty());
        const FieldMapList all = db->accounts().getAccesList(-1);
        QCOMPARE(all.size(), accounts);
        QCOMPARE(child<QListWidget>(&dialog, "listWidget")->count(), accounts);
        QVERIFY(!child<QGroupBox>(&dialog, "groupBox")->isVisible());
        if (account.isEmpty()) {
            const FieldMap created = db->accounts().login(login, QStringLiteral("autre-secret"));
            QCOMPARE(created.value("actif"), QStringLiteral("1"));
            QCOMPARE(created.value("administrator"), QStringLiteral("0"));
        } else {
            QCOMPARE(db->accounts().getAcces(bernardId).value("administrator"), QStringLiteral("1"));
        }
    }

    void refusedSaveKeepsTheDetails_data()
    {
        QTest::addColumn<QString>("account"); // empty: a new one
        QTest::newRow("new account") << "";
        QTest::newRow("existing account") << "bernard";
    }

    // A save the store refuses (another program holds the register) is said in
    // an "Erreur" box with the store's reason; the details keep what was typed.
    void refusedSaveKeepsTheDetails()
    {
        QFETCH(QString, account);
        AccountsDialog dialog;
        open(dialog);
        if (account.isEmpty())
            click(&dialog, "bAjouter");
        else
            selectAccount(dialog, account);
        auto* pseudo = child<QLineEdit>(&dialog, "tPseudo");
        pseudo->setText(QStringLiteral("martine"));
        child<QLineEdit>(&dialog, "tPassword")->setText(QStringLiteral("nouveau-secret"));
        const int before = db->accounts().getAccesList(-1).size();
        {
            TestSupport::OtherProgramLock lock;
            QVERIFY(lock.isLocked());
            click(&dialog, "bModifier");
        }
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Erreur"));
        QVERIFY2(shown.first().text.startsWith(QStringLiteral("Le registre est occupé par un autre poste")),
                 qPrintable(shown.first().text));
        QVERIFY(child<QGroupBox>(&dialog, "groupBox")->isVisible());
        QCOMPARE(pseudo->text(), QStringLiteral("martine"));
        QCOMPARE(child<QLineEdit>(&dialog, "tPassword")->text(), QStringLiteral("nouveau-secret"));
        QCOMPARE(db->accounts().getAccesList(-1).size(), before);
        QVERIFY(db->accounts().login(QStringLiteral("martine"), QStringLiteral("nouveau-secret")).isEmpty());
        // That check logged the administrator out: the administrator saves again.
        QVERIFY(TestSupport::logInAsAdmin());

        // Free again, the same details are saved.
        click(&dialog, "bModifier");
        QVERIFY(UserPrompt::takeShown().isEmpty());
        QCOMPARE(db->accounts().login(QStringLiteral("martine"), QStringLiteral("nouveau-secret")).value("pseudo"),
                 QStringLiteral("martine"));
    }

    void companyAccess_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QString>("stored");
        QTest::newRow("companies 3 and 7") << false << "3|7";
        QTest::newRow("administrator") << true << "";
    }

    void companyAccess()
    {
        QFETCH(bool, administrator);
        QFETCH(QString, stored);

        AccountsDialog dialog;
        open(dialog);
        click(&dialog, "bAjouter");
        auto* societes = child<QListWidget>(&dialog, "listSociete");
        QVERIFY(societes->isEnabled());
        QVERIFY(societes->selectedItems().isEmpty());
        QTest::keyClicks(child<QLineEdit>(&dialog, "tPseudo"), QStringLiteral("claire"));
        QTest::keyClicks(child<QLineEdit>(&dialog, "tPassword"), QStringLiteral("c-secret-de-claire"));
        // Chosen bottom first: the stored order follows the list, not the clicks.
        clickItem(societes, itemWithId(societes, 7));
        clickItem(societes, itemWithId(societes, 3));
        QCOMPARE(dialog.selectedSocietes(), QStringLiteral("3|7"));
        auto* admin = child<QCheckBox>(&dialog, "chAdmin");
        QTest::mouseClick(admin, Qt::LeftButton);
        QVERIFY(!societes->isEnabled());
        if (!administrator) {
            QTest::mouseClick(admin, Qt::LeftButton);
            QVERIFY(societes->isEnabled());
        }
        click(&dialog, "bModifier");
        QVERIFY(UserPrompt::takeShown().isEmpty());

        const FieldMap account = db->accounts().login(QStringLiteral("claire"), QStringLiteral("c-secret-de-claire"));
        QVERIFY(!account.isEmpty());
        QCOMPARE(account.value("societe_acces"), stored);
        QCOMPARE(account.value("administrator"), administrator ? QStringLiteral("1") : QStringLiteral("0"));

        // Shown again, the account's companies are the selected ones.
        selectAccount(dialog, QStringLiteral("claire"));
        QCOMPARE(admin->isChecked(), administrator);
        QCOMPARE(societes->isEnabled(), !administrator);
        QCOMPARE(selectedIds(societes), administrator ? QList<int>() : QList<int>({3, 7}));
        QVERIFY(child<QLineEdit>(&dialog, "tPassword")->text().isEmpty());
        if (!administrator)
            TestSupport::saveScreenshot(&dialog, QStringLiteral("accountsdialog"));
    }

    // Each account's role is chosen in the dialog; the administrator flag
    // follows the role "Administrateur", and "admin" keeps it.
    void roleChosenInTheDialog()
    {
        AccountsDialog dialog;
        open(dialog);
        auto* role = child<QComboBox>(&dialog, "cRole");
        auto* admin = child<QCheckBox>(&dialog, "chAdmin");
        QCOMPARE(role->count(), 4);
        QCOMPARE(role->currentText(), QStringLiteral("Administrateur"));
        QVERIFY(!role->isEnabled()); // "admin"

        selectAccount(dialog, QStringLiteral("bernard"));
        QVERIFY(role->isEnabled());
        QCOMPARE(role->currentText(), QStringLiteral("Validation"));
        role->setCurrentText(QStringLiteral("Saisie"));
        QVERIFY(!admin->isChecked());
        click(&dialog, "bModifier");
        QCOMPARE(db->accounts().getAcces(bernardId).value("role"), QStringLiteral("Saisie"));
        QCOMPARE(db->accounts().getAcces(bernardId).value("administrator"), QStringLiteral("0"));
        selectAccount(dialog, QStringLiteral("bernard"));
        QCOMPARE(role->currentText(), QStringLiteral("Saisie"));

        // The box and the role go together.
        admin->click();
        QCOMPARE(role->currentText(), QStringLiteral("Administrateur"));
        QVERIFY(!child<QListWidget>(&dialog, "listSociete")->isEnabled());
        admin->click();
        QCOMPARE(role->currentText(), QStringLiteral("Validation"));
        role->setCurrentText(QStringLiteral("Administrateur"));
        QVERIFY(admin->isChecked());
        click(&dialog, "bModifier");
        QCOMPARE(db->accounts().getAcces(bernardId).value("role"), QStringLiteral("Administrateur"));
        QCOMPARE(db->accounts().getAcces(bernardId).value("administrator"), QStringLiteral("1"));

        // A new account starts as "Validation".
        click(&dialog, "bAjouter");
        QCOMPARE(role->currentText(), QStringLiteral("Validation"));
        QTest::keyClicks(child<QLineEdit>(&dialog, "tPseudo"), QStringLiteral("inspectrice"));
        QTest::keyClicks(child<QLineEdit>(&dialog, "tPassword"), QStringLiteral("secret"));
        role->setCurrentText(QStringLiteral("Lecture"));
        click(&dialog, "bModifier");
        QVERIFY(UserPrompt::takeShown().isEmpty());
        QStringList roles;
        for (const FieldMap& account : db->accounts().getAccesList(-1))
            roles << account.value("pseudo") + QLatin1Char(':') + account.value("role");
        QCOMPARE(
            roles,
            QStringList({"admin:Administrateur", "bernard:Administrateur", "inspectrice:Lecture", "zoé:Validation"}));
    }

    void pseudoExistsIgnoresGivenAccount()
    {
        AccountsDialog dialog;
        QVERIFY(dialog.pseudoExists(QStringLiteral("bernard"), 0));
        QVERIFY(dialog.pseudoExists(QStringLiteral("bernard"), zoeId));
        QVERIFY(!dialog.pseudoExists(QStringLiteral("bernard"), bernardId));
        QVERIFY(!dialog.pseudoExists(QStringLiteral("BERNARD"), 0));
    }

    void deleteAccountAtOnce()
    {
        AccountsDialog dialog;
        open(dialog);
        selectAccount(dialog, QStringLiteral("bernard"));
        UserPrompt::takeShown();
        click(&dialog, "bSupprimer");

        QVERIFY(UserPrompt::takeShown().isEmpty());
        QVERIFY(db->accounts().getAcces(bernardId).isEmpty());
        QCOMPARE(db->accounts().getAccesList(-1).size(), 2);
        auto* list = child<QListWidget>(&dialog, "listWidget");
        QVERIFY(!itemNamed(list, QStringLiteral("bernard")));
        QCOMPARE(list->count(), 2);
        QVERIFY(!child<QGroupBox>(&dialog, "groupBox")->isVisible());
        QVERIFY(!child<QPushButton>(&dialog, "bSupprimer")->isEnabled());
        QCOMPARE(dialog.selectedId(), 0);
    }
};

QTEST_MAIN(TestAccesDialog)
#include "tst_acces_dialog.moc"
