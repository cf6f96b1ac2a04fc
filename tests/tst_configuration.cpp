// Configuration dialog: data file choice, attachments folder, register creation.

#include "addsocietedialog.h"
#include "configuration.h"
#include "pgcluster.h"
#include "registerstore.h"
#include "settings.h"
#include "startfolders.h"
#include "testsupport.h"
#include "userprompt.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Text of the first prompt shown when OK starts creating a register; creationStopped expects it as
// the first prompt's text in every row, and as the last text in the "Annuler" row because
// cancelling stops right after that prompt.
const QString passwordLabel = QStringLiteral("Choisissez un mot de passe pour le compte \"admin\" : ");
// Text of the second password prompt; the "Annuler when typed again" row ends on it, and
// createRegister expects it as the second recorded prompt.
const QString confirmationLabel = QStringLiteral("Saisissez à nouveau le mot de passe : ");
// Expected final message whenever the two typed passwords differ, including when they differ only
// in letter case, so the comparison is case-sensitive.
const QString mismatchText = QStringLiteral("Les deux mots de passe saisis sont différents : le registre n'a pas été "
                                            "créé. Recommencez en saisissant deux fois le même mot de passe.");

// Looks a widget up by object name and type; qFatal aborts the whole run instead of returning
// null, so callers dereference the result directly. A widget with the right name but another type
// counts as missing, because findChild filters by type.
template <class T> T* child(QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Flattens recorded prompts to "kind:title" strings so a whole sequence compares with one
// QCOMPARE; an open prompt titled "Ouvrir un registre" becomes "open:Ouvrir un registre", and a
// message with an empty title becomes "message:".
QStringList titles(const QList<UserPrompt::Shown>& shown)
{
    QStringList list;
    for (const UserPrompt::Shown& s : shown)
        list << s.kind + QLatin1Char(':') + s.title;
    return list;
}

} // namespace

// QtTest runs the slots in declaration order, with init before each function and each data row,
// while db is one shared instance kept from initTestCase to the end, so a register opened by one
// test is still open when the next one starts.
class TestConfiguration : public QObject
{
    Q_OBJECT

private:
    // serverPasswordAskedAtOpening switches this to the server engine and sets the file engine
    // back at its end, so the tests after it create file registers.
    TestSupport::TestRegisters m_installation; // test key and standard paths
    // Recreated by init for every function and every data row; resetting the pointer deletes the
    // previous folder with its files, so a row never sees files from an earlier row.
    QScopedPointer<QTemporaryDir> m_dir;
    // Fetched once in initTestCase; the test uses it but never deletes it.
    RegisterStore* db = nullptr;
    // Compared with 0 or 1 to tell whether OK asked for a restart; init sets it back to zero.
    int restarts = 0;

    // Absolute path inside the current temporary folder; only meaningful after init has created
    // that folder.
    QString path(const QString& name) const { return m_dir->filePath(name); }

    // A dialog whose restart is only counted.
    void prepare(Configuration& dialog)
    {
        // The lambda captures this, so each dialog must be destroyed before the test object; every
        // dialog here is a local of a test slot.
        dialog.restartProgram = [this] { ++restarts; };
        dialog.show();
        // Clicks and key presses are sent only after the window is exposed, so they reach visible
        // widgets.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }

    void setFields(Configuration& dialog, const QString& file, const QString& attachments)
    {
        // Sets the text directly, without the browse buttons, so no prompt is shown and no queued
        // answer is consumed.
        child<QLineEdit>(&dialog, "tFilePath")->setText(file);
        child<QLineEdit>(&dialog, "tAttachementDir")->setText(attachments);
    }

    // A real mouse click, so the dialog's OK handling runs before this returns and every prompt it
    // shows is already recorded.
    void clickOk(Configuration& dialog) { QTest::mouseClick(child<QPushButton>(&dialog, "bOK"), Qt::LeftButton); }

private slots:
    void initTestCase()
    {
        // From here on, prompts are recorded and answered from the queue filled by queueAnswer,
        // which is what every later takeShown relies on.
        UserPrompt::setTestMode(true);
        db = RegisterStore::getInstance();
    }

    void init()
    {
        // The three paths are emptied so each test starts as a first start; the "first start"
        // construction row depends on it.
        Settings::setValue(Settings::filePath, QString());
        Settings::setValue(Settings::attachmentDirPath, QString());
        Settings::setValue(Settings::secondBackupDirPath, QString());
        // Drops answers and recorded prompts left over from the previous test.
        UserPrompt::reset();
        restarts = 0;
        m_dir.reset(new QTemporaryDir);
        // Every later path(...) call depends on this folder existing.
        QVERIFY(m_dir->isValid());
    }

    // A long path shows its end (the file or folder name), not only its start.
    void longPathsShowTheirEnd()
    {
        const QString deep = QStringLiteral("/srv/partages/ressources-humaines/archives/registres-du-personnel/"
                                            "etablissement-principal/2024/");
        Settings::setValue(Settings::filePath, deep + QStringLiteral("registre-unique.ldg"));
        Settings::setValue(Settings::attachmentDirPath, deep + QStringLiteral("pieces-jointes"));
        Configuration dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (const char* name : {"tFilePath", "tAttachementDir"}) {
            auto* field = child<QLineEdit>(&dialog, name);
            // Premise: the text is wider than the field, so the field must scroll.
            QVERIFY2(field->fontMetrics().horizontalAdvance(field->text()) > field->width(), name);
            // The cursor sits after the last character.
            QCOMPARE(field->cursorPosition(), field->text().size());
            // The cursor rectangle lies inside the visible width, which holds only if the field
            // scrolled to show the end of the text.
            QVERIFY2(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().right() <= field->width(), name);
        }
    }

    // On first start the attachments field shows a default folder under the home Documents folder
    // although nothing is stored; once configured, it shows the stored value unchanged.
    void construction_data()
    {
        QTest::addColumn<QString>("storedFile");
        QTest::addColumn<QString>("storedAttachments");
        QTest::addColumn<QString>("shownAttachments");
        QTest::newRow("first start") << ""
                                     << "" << QDir::homePath() + "/Documents/Ledgora/pieces-jointes";
        QTest::newRow("configured") << "/srv/rh/registre.ldg"
                                    << "/srv/rh/pj"
                                    << "/srv/rh/pj";
    }

    void construction()
    {
        QFETCH(QString, storedFile);
        QFETCH(QString, storedAttachments);
        QFETCH(QString, shownAttachments);
        Settings::setValue(Settings::filePath, storedFile);
        Settings::setValue(Settings::attachmentDirPath, storedAttachments);

        Configuration dialog;
        // The dialog opens at this exact fixed size.
        QCOMPARE(dialog.size(), QSize(761, 337));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Configuration"));
        QCOMPARE(child<QLineEdit>(&dialog, "tFilePath")->text(), storedFile);
        QCOMPARE(child<QLineEdit>(&dialog, "tAttachementDir")->text(), shownAttachments);
        // With autoDefault off, a focused browse button does not become the default button, so
        // Enter in the dialog never opens a file prompt.
        for (const char* name : {"bNouveauFichier", "bFile", "bPieceJointe"})
            QVERIFY(!child<QPushButton>(&dialog, name)->autoDefault());
        // Only the configured row is shown and captured, so the screenshot shows filled paths.
        if (!storedFile.isEmpty()) {
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            TestSupport::saveScreenshot(&dialog, QStringLiteral("configuration"));
        }
    }

    // Each row clicks one browse button and answers its prompt; "changed" says whether the edited
    // field must take the answer. The only refusal of a non-empty answer is a new file over an
    // existing one.
    void chooseFiles_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("answer"); // a name in the temporary folder; empty: cancelled
        QTest::addColumn<bool>("existing"); // the answer names an existing file
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("changed");
        QTest::newRow("open an existing file") << "bFile"
                                               << "ancien.ldg" << true << "tFilePath" << true;
        QTest::newRow("open cancelled") << "bFile"
                                        << "" << false << "tFilePath" << false;
        QTest::newRow("new file, free name") << "bNouveauFichier"
                                             << "neuf.ldg" << false << "tFilePath" << true;
        QTest::newRow("new file over an existing one") << "bNouveauFichier"
                                                       << "ancien.ldg" << true << "tFilePath" << false;
        QTest::newRow("new file cancelled") << "bNouveauFichier"
                                            << "" << false << "tFilePath" << false;
        QTest::newRow("attachments folder") << "bPieceJointe"
                                            << "pj" << false << "tAttachementDir" << true;
        QTest::newRow("attachments cancelled") << "bPieceJointe"
                                               << "" << false << "tAttachementDir" << false;
    }

    void chooseFiles()
    {
        QFETCH(QString, button);
        QFETCH(QString, answer);
        QFETCH(bool, existing);
        QFETCH(QString, field);
        QFETCH(bool, changed);
        // An empty answer is queued as a null string, which stands for the user cancelling;
        // path("") would instead name the folder itself.
        const QString chosen = answer.isEmpty() ? QString() : path(answer);
        if (existing) {
            QFile file(chosen);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("déjà là");
        }

        Configuration dialog;
        prepare(dialog);
        setFields(dialog, QStringLiteral("/avant/registre.ldg"), QStringLiteral("/avant/pj"));
        auto* edit = child<QLineEdit>(&dialog, qPrintable(field));
        // Read after setFields, so the unchanged cases compare with the preset value.
        const QString before = edit->text();
        // One answer, taken by the first prompt the button shows.
        UserPrompt::queueAnswer(chosen);
        QTest::mouseClick(child<QPushButton>(&dialog, qPrintable(button)), Qt::LeftButton);

        QCOMPARE(edit->text(), changed ? chosen : before);
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QVERIFY(!shown.isEmpty());
        if (button == QLatin1String("bFile")) {
            QCOMPARE(titles(shown), QStringList{"open:Ouvrir un registre"});
            // The open prompt starts in the documents folder itself.
            QCOMPARE(shown.first().text, StartFolders::documents());
        } else if (button == QLatin1String("bNouveauFichier")) {
            // The save prompt proposes a default file name inside the documents folder.
            QCOMPARE(shown.first().text, StartFolders::documents() + QStringLiteral("/Ledgora.ldg"));
            if (existing) {
                QCOMPARE(titles(shown), (QStringList{"save:Enregistrer le registre", "message:Erreur"}));
                QCOMPARE(shown.last().text, QStringLiteral("Un fichier existe déjà à cet emplacement..."));
                // write(const char*) writes the literal's UTF-8 bytes, so an equal size means the
                // file kept its content.
                QCOMPARE(QFile(chosen).size(), qint64(QByteArray("déjà là").size())); // untouched
            } else {
                QCOMPARE(titles(shown), QStringList{"save:Enregistrer le registre"});
                if (!chosen.isEmpty())
                    QVERIFY(!QFile::exists(chosen)); // nothing is created yet
            }
        } else {
            QCOMPARE(titles(shown), QStringList{"folder:Dossier des pièces jointes"});
        }
        // Choosing stores nothing; only OK does.
        QVERIFY(Settings::value(Settings::filePath).toString().isEmpty());
        // Choosing never closes the dialog; only OK does.
        QVERIFY(dialog.isVisible());
    }

    void okWithExistingFile_data()
    {
        QTest::addColumn<bool>("sameAsStored");
        QTest::newRow("same file as stored") << true;
        QTest::newRow("another existing file") << false;
    }

    void okWithExistingFile()
    {
        QFETCH(bool, sameAsStored);
        const QString stored = path("actuel.ldg");
        const QString other = path("autre.ldg");
        // Both registers exist beforehand, so OK only has to switch to one of them and asks no
        // password.
        QVERIFY(TestSupport::createAndOpenRegister(stored));
        QVERIFY(TestSupport::createAndOpenRegister(other));
        Settings::setValue(Settings::filePath, stored);
        Settings::setValue(Settings::attachmentDirPath, path("ancien-pj"));

        Configuration dialog;
        prepare(dialog);
        setFields(dialog, sameAsStored ? stored : other, path("nouveau-pj"));
        clickOk(dialog);

        QVERIFY(UserPrompt::takeShown().isEmpty()); // no password asked
        QVERIFY(!dialog.isVisible());
        QCOMPARE(Settings::value(Settings::attachmentDirPath).toString(), path("nouveau-pj"));
        QCOMPARE(Settings::value(Settings::filePath).toString(), sameAsStored ? stored : other);
        // Keeping the stored file needs no restart; pointing at another file needs exactly one.
        QCOMPARE(restarts, sameAsStored ? 0 : 1);
    }

    // Every row reaches a stop before any file is written. "passwords" is queued in order, and a
    // null entry means the user cancelled; an empty "lastText" means a creation failure, whose
    // text is checked by content.
    void creationStopped_data()
    {
        QTest::addColumn<QString>("file"); // relative to the temporary folder
        QTest::addColumn<QStringList>("passwords"); // typed, then typed again; null: "Annuler"
        QTest::addColumn<QStringList>("prompts");
        QTest::addColumn<QString>("lastText");
        const QString typed = QStringLiteral("text:Administration");
        QTest::newRow("empty password") << "neuf.ldg" << QStringList{""} << QStringList{typed, "message:Administration"}
                                        << "Vous n'avez pas saisi de mot de passe !";
        QTest::newRow("Annuler") << "neuf.ldg" << QStringList{QString()} << QStringList{typed} << passwordLabel;
        // One character under the twelve-character minimum, so the length check refuses it before
        // any confirmation is asked.
        QTest::newRow("eleven characters")
            << "neuf.ldg" << QStringList{"Secret-2024"} << QStringList{typed, "message:Administration"}
            << "Le mot de passe administrateur doit compter au moins 12 caractères (celui-ci en compte 11) : il protège"
               " toutes les données du registre.";
        QTest::newRow("Annuler when typed again")
            << "neuf.ldg" << QStringList{"Secret-long-1", QString()} << QStringList{typed, typed} << confirmationLabel;
        QTest::newRow("typed differently") << "neuf.ldg" << QStringList{"Secret-long-1", "Secret-long-2"}
                                           << QStringList{typed, typed, "message:Administration"} << mismatchText;
        QTest::newRow("differs in case only") << "neuf.ldg" << QStringList{"Secret-long-1", "secret-long-1"}
                                              << QStringList{typed, typed, "message:Administration"} << mismatchText;
        // Both entries match, so creation is actually tried and fails because the parent folder
        // does not exist.
        QTest::newRow("missing folder") << "absent/neuf.ldg" << QStringList{"Secret-long-1", "Secret-long-1"}
                                        << QStringList{typed, typed, "message:Erreur"} << "";
        QTest::newRow("folder is a file") << "fichier.txt/neuf.ldg" << QStringList{"Secret-long-1", "Secret-long-1"}
                                          << QStringList{typed, typed, "message:Erreur"} << "";
    }

    void creationStopped()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, passwords);
        QFETCH(QStringList, prompts);
        QFETCH(QString, lastText);
        {
            // An empty plain file that the "folder is a file" row uses as a parent; the inner
            // block closes it before the dialog runs.
            QFile plain(path("fichier.txt"));
            QVERIFY(plain.open(QIODevice::WriteOnly));
        }
        const QString stored = path("actuel.ldg");
        Settings::setValue(Settings::filePath, stored);

        Configuration dialog;
        prepare(dialog);
        setFields(dialog, path(file), path("pj"));
        // All answers are queued before OK, because the prompts are answered while clickOk runs.
        for (const QString& password : passwords)
            UserPrompt::queueAnswer(password);
        clickOk(dialog);

        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(titles(shown), prompts);
        QCOMPARE(shown.first().text, passwordLabel);
        if (!lastText.isEmpty()) {
            QCOMPARE(shown.last().text, lastText);
        } else {
            // The failure names the file and tells what to check.
            QVERIFY(shown.last().text.contains(QDir::toNativeSeparators(path(file))));
            QVERIFY(shown.last().text.contains(QStringLiteral("Impossible de créer")));
        }
        QVERIFY(dialog.isVisible());
        // A stopped creation leaves no partial file behind.
        QVERIFY(!QFileInfo::exists(path(file)));
        QCOMPARE(Settings::value(Settings::filePath).toString(), stored);
        QCOMPARE(Settings::value(Settings::attachmentDirPath).toString(), path("pj")); // saved on every OK
        QCOMPARE(restarts, 0);
        // The field keeps the typed path, so the user can correct it and try again.
        QCOMPARE(child<QLineEdit>(&dialog, "tFilePath")->text(), path(file));
    }

    // An empty file path is refused with one error before any password prompt; the attachments
    // folder is still saved and nothing restarts.
    void emptyPathRefused()
    {
        Configuration dialog;
        prepare(dialog);
        setFields(dialog, QString(), path("pj"));
        clickOk(dialog);

        // No password is asked for a file that has no name.
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(titles(shown), QStringList{"message:Erreur"});
        QVERIFY(dialog.isVisible());
        QVERIFY(Settings::value(Settings::filePath).toString().isEmpty());
        QCOMPARE(Settings::value(Settings::attachmentDirPath).toString(), path("pj"));
        QCOMPARE(restarts, 0);
    }

    void createRegister()
    {
        const QString file = path("registre.ldg");
        // Thirteen characters, including an accented letter and a space, so it passes the
        // twelve-character minimum.
        const QString password = QStringLiteral("Très-Secret 1");
        Configuration dialog;
        prepare(dialog);
        setFields(dialog, file, path("pj"));
        UserPrompt::queueAnswer(password);
        UserPrompt::queueAnswer(password);

        // The first company is typed into the company dialog the creation opens.
        bool companyEntered = false;
        // A zero-delay timer fires once the event loop spins, which happens only inside the
        // creation started by clickOk. The lambda therefore runs while clickOk has not yet
        // returned, and companyEntered, checked right after, proves it ran. A failing check inside
        // it returns only from the lambda.
        QTimer::singleShot(0, &dialog, [&] {
            AddSocieteDialog* societe = nullptr;
            // QTRY_VERIFY keeps spinning the event loop until the company dialog exists and is
            // visible, or its timeout expires.
            QTRY_VERIFY((societe = dialog.findChild<AddSocieteDialog*>()) != nullptr && societe->isVisible());
            QCOMPARE(societe->windowTitle(), QStringLiteral("Ajouter une société"));
            // The company dialog offers neither a close button nor a help button, and its minimum
            // size equals its maximum, so it cannot be resized.
            QVERIFY(!(societe->windowFlags() & Qt::WindowCloseButtonHint));
            QVERIFY(!(societe->windowFlags() & Qt::WindowContextHelpButtonHint));
            QCOMPARE(societe->minimumSize(), societe->maximumSize());
            // The file exists with its first account before the company is entered.
            QVERIFY(QFileInfo::exists(file));
            QVERIFY(!dialog.isVisible());
            QTest::keyClicks(child<QLineEdit>(societe, "tNom"), QStringLiteral("Boulangerie Durand"));
            child<QPlainTextEdit>(societe, "tAdresse")->setPlainText(QStringLiteral("2 rue du Four\n69001 Lyon"));
            QTest::mouseClick(child<QPushButton>(societe, "bModifier"), Qt::LeftButton);
            // True only if clicking bModifier accepted the entry and closed the company dialog.
            companyEntered = !societe->isVisible();
        });
        clickOk(dialog);
        QVERIFY(companyEntered);

        // The recovery sheet is announced after the company, for the
        // administrator's first login: nobody is logged in yet.
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        // Expected order: password, confirmation, a message with an empty title, the
        // recovery-sheet announcement, then the creation notice.
        QCOMPARE(titles(shown),
                 (QStringList{"text:Administration", "text:Administration", "message:", "message:Fiche de secours",
                              "message:Création d'un registre"}));
        QCOMPARE(shown.at(1).text, confirmationLabel);
        QCOMPARE(shown.at(2).text, QStringLiteral("Merci !\n\nNous allons maintenant créer une société"));
        QVERIFY(shown.at(3).text.contains(QStringLiteral("Après votre première connexion avec le compte « admin »")));
        QVERIFY(shown.at(3).text.contains(QStringLiteral("Fiche de secours…")));
        QCOMPARE(shown.at(4).text,
                 QStringLiteral("Merci !\n\nLe fichier a bien été créé !\n\nVous pourrez vous connecter avec le compte "
                                "administrateur ci-dessous :\n\nIdentifiant : admin\n\nL'application va redémarrer."));
        // The typed password appears in no prompt text.
        for (const UserPrompt::Shown& s : shown)
            QVERIFY(!s.text.contains(password));

        QVERIFY(!dialog.isVisible());
        QCOMPARE(Settings::value(Settings::filePath).toString(), file);
        QCOMPARE(Settings::value(Settings::attachmentDirPath).toString(), path("pj"));
        QCOMPARE(restarts, 1);

        // The new file, as the restarted program finds it.
        QCOMPARE(db->schemaVersion(), 100);
        const FieldMapList societes = db->references().getSocietesActives();
        QCOMPARE(societes.size(), 1);
        QCOMPARE(societes.first().value("nom"), QStringLiteral("Boulangerie Durand"));
        QCOMPARE(societes.first().value("adresse"), QStringLiteral("2 rue du Four\n69001 Lyon"));
        QVERIFY(db->openDataFile(file));
        // Logging in with the exact typed password must return an account marked both
        // administrator and active.
        const FieldMap admin = db->accounts().login(QStringLiteral("admin"), password);
        QCOMPARE(admin.value("administrator"), QStringLiteral("1"));
        QCOMPARE(admin.value("actif"), QStringLiteral("1"));
        // Reopening the file still finds only the one company entered during creation.
        QCOMPARE(db->references().getSocietesActives().size(), 1);
    }

    // "Serveur" saves the server's URL, never a password; off this machine
    // only a verified TLS connection is offered.
    void serverChoice_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QStringList>("modes");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("saved"); // empty: refused with an error box
        QTest::newRow("distant") << "srv-rh.example.fr"
                                 << "registre" << QStringList{"verify-full"} << "verify-full"
                                 << "postgresql://rh@srv-rh.example.fr:5433/registre?sslmode=verify-full";
        QTest::newRow("local sans TLS") << "localhost"
                                        << "registre" << QStringList{"verify-full", "require", "prefer", "disable"}
                                        << "disable"
                                        << "postgresql://rh@localhost:5433/registre?sslmode=disable";
        QTest::newRow("sans base") << "srv-rh.example.fr"
                                   << "" << QStringList{"verify-full"} << "verify-full"
                                   << "";
    }

    void serverChoice()
    {
        QFETCH(QString, host);
        QFETCH(QString, database);
        QFETCH(QStringList, modes);
        QFETCH(QString, mode);
        QFETCH(QString, saved);
        // A previous file path, so the refused row can show it stayed in place.
        Settings::setValue(Settings::filePath, path("avant.ldg"));
        {
            // The inner block destroys the first dialog before the second is built, so the
            // reopened dialog can only read back what was saved.
            Configuration dialog;
            prepare(dialog);
            QTest::mouseClick(child<QRadioButton>(&dialog, "rServeur"), Qt::LeftButton);
            QTest::keyClicks(child<QLineEdit>(&dialog, "tServeurHote"), host);
            child<QSpinBox>(&dialog, "sServeurPort")->setValue(5433);
            QTest::keyClicks(child<QLineEdit>(&dialog, "tServeurBase"), database);
            QTest::keyClicks(child<QLineEdit>(&dialog, "tServeurCompte"), QStringLiteral("rh"));
            auto* tls = child<QComboBox>(&dialog, "cServeurTls");
            QStringList offered;
            // Collects the offered modes in their order; a remote host must offer verify-full
            // alone, while localhost offers all four.
            for (int i = 0; i < tls->count(); ++i)
                offered << tls->itemText(i);
            QCOMPARE(offered, modes);
            // Selects the item whose text matches the row's mode.
            tls->setCurrentText(mode);
            clickOk(dialog);
            const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
            if (saved.isEmpty()) {
                QCOMPARE(titles(shown), QStringList{"message:Erreur"});
                QVERIFY(dialog.isVisible());
                QCOMPARE(Settings::value(Settings::filePath).toString(), path("avant.ldg"));
                QCOMPARE(restarts, 0);
                // A refused row stops here; nothing was saved, so there is nothing to reopen.
                return;
            }
            QVERIFY(shown.isEmpty());
            QCOMPARE(Settings::value(Settings::filePath).toString(), saved);
            QCOMPARE(restarts, 1);
        }
        // Opened again, the dialog shows the server it saved.
        Configuration again;
        QVERIFY(child<QRadioButton>(&again, "rServeur")->isChecked());
        QCOMPARE(child<QLineEdit>(&again, "tServeurHote")->text(), host);
        QCOMPARE(child<QSpinBox>(&again, "sServeurPort")->value(), 5433);
        // Host, port and TLS mode are rebuilt from the saved location.
        QCOMPARE(child<QComboBox>(&again, "cServeurTls")->currentText(), mode);
    }

    // Without ~/.pgpass the server's password is asked at the opening, again
    // after a refusal with the server's reason, and kept nowhere on disk.
    void serverPasswordAskedAtOpening()
    {
        m_installation.setEngine(TestSupport::serverEngine);
        PgCluster* server = m_installation.cluster();
        QVERIFY(server);
        // The location of a new register on the test cluster; the register is created and then
        // closed, so openRegister below has to open it afresh.
        const QString url = m_installation.newLocation();
        QVERIFY2(TestSupport::createAndOpenRegister(url), qPrintable(db->lastError()));
        db->closeDataFile();

        // PGPASSFILE names the password file the PostgreSQL client library reads; it is unset only
        // around each openRegister call and restored right after.
        const QByteArray passFile = qgetenv("PGPASSFILE");
        qunsetenv("PGPASSFILE");
        // A wrong password first, then the right one: the test expects a second prompt carrying
        // the server's refusal, and then a successful opening.
        UserPrompt::queueAnswer(QStringLiteral("pas-le-bon"));
        UserPrompt::queueAnswer(server->password());
        const bool opened = Configuration::openRegister(nullptr, db, url);
        qputenv("PGPASSFILE", passFile);
        // Forgetting the password kept in memory makes the second attempt below prompt again
        // instead of reusing it.
        db->setServerPassword(QString());
        QVERIFY2(opened, qPrintable(db->lastError()));
        QCOMPARE(db->registerLocation(), url);
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(titles(shown), (QStringList{"text:Serveur du registre", "text:Serveur du registre"}));
        QVERIFY2(shown.at(0).text.contains(QStringLiteral("demande le mot de passe")), qPrintable(shown.at(0).text));
        QVERIFY2(shown.at(1).text.contains(QStringLiteral("mot de passe incorrect")), qPrintable(shown.at(1).text));
        db->closeDataFile();

        // Given up: not opened, and the reason stays.
        qunsetenv("PGPASSFILE");
        // A null answer gives up at the first prompt.
        UserPrompt::queueAnswer(QString());
        const bool openedWithout = Configuration::openRegister(nullptr, db, url);
        qputenv("PGPASSFILE", passFile);
        QVERIFY(!openedWithout);
        // After giving up, lastError keeps the reason shown in the first prompt.
        QVERIFY(db->lastError().contains(QStringLiteral("demande le mot de passe")));
        // Clears the recorded prompts so they do not reach the next test.
        UserPrompt::takeShown();
        m_installation.setEngine(TestSupport::fileEngine);
    }

    // The sheet carries the installation key: nobody gets it from a new
    // register's creation nor before login; a logged-in administrator does.
    void recoverySheetOnlyForALoggedInAdministrator()
    {
        const QString file = path("registre.ldg");
        Configuration dialog;
        prepare(dialog);
        setFields(dialog, file, path("pj"));
        UserPrompt::queueAnswer(QStringLiteral("Mot-de-passe 2"));
        UserPrompt::queueAnswer(QStringLiteral("Mot-de-passe 2"));
        // The two "Suivant" answers go to the two messages that precede the creation notice.
        UserPrompt::queueAnswer(QStringLiteral("Suivant")); // the company is next
        UserPrompt::queueAnswer(QStringLiteral("Suivant")); // the sheet is announced
        QTimer::singleShot(0, &dialog, [&] {
            AddSocieteDialog* societe = nullptr;
            QTRY_VERIFY((societe = dialog.findChild<AddSocieteDialog*>()) != nullptr && societe->isVisible());
            // Even with the company dialog cancelled, the test expects the same prompt sequence
            // and a restart.
            societe->reject();
        });
        clickOk(dialog);
        QCOMPARE(titles(UserPrompt::takeShown()),
                 (QStringList{"text:Administration", "text:Administration", "message:", "message:Fiche de secours",
                              "message:Création d'un registre"}));
        QCOMPARE(restarts, 1);

        // Before login, and for an account that is no administrator: refused.
        QVERIFY(db->openDataFile(file));
        QVERIFY(!db->accounts().login(QStringLiteral("admin"), QStringLiteral("Mot-de-passe 2")).isEmpty());
        // Adds a non-administrator account; a positive return is taken as a successful insert.
        QVERIFY(db->accounts().insertAcces({{"pseudo", "saisie"},
                                            {"password", "secret"},
                                            {"actif", "1"},
                                            {"role", "Saisie"},
                                            {"societe_acces", "0"}})
                > 0);
        // Logged out, so the first loop pass checks the case where nobody is logged in.
        db->session().logOut();
        const QString sheet = path("fiche.pdf");
        // A null account means nobody is logged in; "saisie" is a logged-in account that is not an
        // administrator.
        for (const QString& account : {QString(), QStringLiteral("saisie")}) {
            if (!account.isEmpty())
                QVERIFY(!db->accounts().login(account, QStringLiteral("secret")).isEmpty());
            Configuration refused;
            prepare(refused);
            auto* button = child<QPushButton>(&refused, "bFicheSecours");
            QVERIFY(!button->isEnabled());
            QVERIFY(button->toolTip().contains(QStringLiteral("seul un administrateur connecté")));
            UserPrompt::queueAnswer(sheet);
            // The slot is invoked directly because a disabled button ignores clicks; this proves
            // the slot itself refuses, not only the button.
            QMetaObject::invokeMethod(&refused, "on_bFicheSecours_clicked");
            QCOMPARE(UserPrompt::takeShown().last().title, QStringLiteral("Erreur"));
            QVERIFY(!QFileInfo::exists(sheet));
            // Clears whatever the refusal left queued or recorded before the next pass.
            UserPrompt::reset();
        }

        // The administrator, logged in, writes it for the register open now.
        QVERIFY(!db->accounts().login(QStringLiteral("admin"), QStringLiteral("Mot-de-passe 2")).isEmpty());
        Configuration again;
        prepare(again);
        auto* button = child<QPushButton>(&again, "bFicheSecours");
        QVERIFY(button->isEnabled());
        UserPrompt::queueAnswer(sheet);
        QTest::mouseClick(button, Qt::LeftButton);
        // One page, and its text names the register file currently open.
        QCOMPARE(TestSupport::pdfPageCount(sheet), 1);
        QVERIFY(TestSupport::pdfText(sheet).contains(QStringLiteral("registre.ldg")));
        // Never over the register itself.
        UserPrompt::queueAnswer(file);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(UserPrompt::takeShown().last().title, QStringLiteral("Erreur"));
        db->session().logOut();
        // The register still opens after the refused write over it.
        QVERIFY(db->openDataFile(file));
    }

    // The second backup folder is kept in the settings with the others.
    void secondBackupFolderSaved()
    {
        const QString existing = path("registre.ldg");
        // The register already exists and stays the stored file, so OK asks no password and needs
        // no restart.
        QVERIFY(TestSupport::createAndOpenRegister(existing));
        Settings::setValue(Settings::filePath, existing);
        Configuration dialog;
        prepare(dialog);
        UserPrompt::queueAnswer(path("usb"));
        // The button takes the queued folder as its answer and writes it into the field.
        QTest::mouseClick(child<QPushButton>(&dialog, "bSecondeSauvegarde"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(&dialog, "tSecondeSauvegarde")->text(), path("usb"));
        clickOk(dialog);
        QCOMPARE(Settings::value(Settings::secondBackupDirPath).toString(), path("usb"));
        QCOMPARE(restarts, 0);
        // A new dialog reads the folder back from the settings.
        Configuration reopened;
        QCOMPARE(child<QLineEdit>(&reopened, "tSecondeSauvegarde")->text(), path("usb"));
    }
};

int main(int argc, char* argv[])
{
    // The recovery sheet is drawn by the web engine.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Qt requires this attribute to be set before the application object exists, which is why main
    // is written out here instead of using a ready-made test main macro.
    QApplication app(argc, argv);
    // The test object is created after QApplication, because its slots build widgets.
    TestConfiguration test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_configuration.moc"
