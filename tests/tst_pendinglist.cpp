// The pending list: its buttons and their questions, validation and
// deletion, refusals by the store, and what the window does with the person
// maps the editor sends.

#include "mainpagefixture.h"

namespace {

// An entry with every mention the register needs: validating it asks no
// question about missing mentions.
FieldMap registrable(const QString& nom, const QString& type, FieldMap extra = {})
{
    const FieldMap mentions{{"nationalite", "Française"},
                            {"date_naissance", "03/04/1990"},
                            {"sexe", "Femme"},
                            {"poste", "serveuse"},
                            {"qualification", "Employée"}};
    for (auto it = mentions.cbegin(); it != mentions.cend(); ++it) {
        if (!extra.contains(it.key()))
            extra.insert(it.key(), it.value());
    }
    return person(nom, type, extra);
}

} // namespace

class TestPendingList : public MainPageFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpOnce(); }
    void init()
    {
        setUpEach();
        // French workers need no permit (no nationality list beside the test program).
        db->references().setNationalites(db->references().nationalites(), {{{"label", "Française"}, {"is_eu", "1"}}});
    }
    void cleanup() { tearDownEach(); }

    // The real question box: "Oui" and "Non", Escape answers "Non", no
    // parent window, fixed size.
    void confirmationBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("defaultNo");
        QTest::addColumn<bool>("answer");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false << false;
        QTest::newRow("Return") << int(Qt::Key_Return) << false << true;
        QTest::newRow("Return, default Non") << int(Qt::Key_Return) << true << false;
    }

    void confirmationBox()
    {
        QFETCH(int, key);
        QFETCH(bool, defaultNo);
        QFETCH(bool, answer);
        UserPrompt::setTestMode(false);
        // Read in the box's own loop, checked once it is closed.
        bool seen = false;
        QStringList captions;
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool parentless = false;
        bool fixedSize = false;
        std::function<void()> answerBox = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                QTimer::singleShot(10, answerBox);
                return;
            }
            seen = true;
            for (QAbstractButton* button : box->buttons())
                captions << button->text();
            title = box->windowTitle();
            icon = box->icon();
            parentless = !box->parentWidget();
            fixedSize = box->windowFlags() & Qt::MSWindowsFixedSizeDialogHint;
            QTest::keyClick(box, Qt::Key(key));
        };
        QTimer::singleShot(10, answerBox);
        const bool result = UserPrompt::confirm(nullptr, QStringLiteral("Confirmation"), deleteQuestion, defaultNo);
        UserPrompt::setTestMode(true);
        QVERIFY(seen);
        captions.sort();
        QCOMPARE(captions, (QStringList{"Non", "Oui"}));
        QCOMPARE(title, QStringLiteral("Confirmation"));
        QCOMPARE(icon, QMessageBox::Question);
        QVERIFY(parentless);
        QVERIFY(fixedSize);
        QCOMPARE(result, answer);
    }

    void pendingButton_data()
    {
        QTest::addColumn<int>("drafts");
        QTest::newRow("none") << 0;
        QTest::newRow("two") << 2;
    }

    void pendingButton()
    {
        QFETCH(int, drafts);
        add(m_atelier, registrable("Valide", "C.D.I"));
        QList<int> ids;
        for (int i = 0; i < drafts; ++i)
            ids << add(m_atelier, registrable(QStringLiteral("Brouillon%1").arg(i), "C.D.D"), false);
        add(m_autre, registrable("Ailleurs", "C.D.D"), false);
        loginAs(m_atelier);

        auto* button = child<QPushButton>("btnListeEnAttente");
        QCOMPARE(button->text(), QStringLiteral("En attente de validation (%1)").arg(drafts));
        QCOMPARE(button->isEnabled(), drafts > 0);
        QCOMPARE(listPage(), 0);
        QVERIFY(child<QPushButton>("btnListeActive")->isChecked());
        QCOMPARE(pending()->rowCount(), drafts);
        for (int row = 0; row < drafts; ++row) {
            QCOMPARE(lists()->pendingPersonId(row), ids.at(row));
            QWidget* cell = pending()->cellWidget(row, 0);
            QCOMPARE(cell->property("type").toString(), QStringLiteral("parent"));
            QStringList captions;
            for (QPushButton* b : cell->findChildren<QPushButton*>()) {
                captions << b->text();
                QCOMPARE(PersonLists::buttonPersonId(b), ids.at(row));
            }
            QCOMPARE(captions, (QStringList{"Modifier", "Valider", "Supprimer"}));
            QCOMPARE(text(pending(), row, 1), QStringLiteral("Brouillon%1").arg(row));
        }
        // The three buttons are shown whole, in the window's type.
        if (drafts > 0)
            QCOMPARE(pending()->columnWidth(0), pending()->cellWidget(0, 0)->sizeHint().width());
    }

    // What the editor sends for a new entry lands last on the pending page.
    void newEntryLandsOnPendingPage()
    {
        add(m_atelier, registrable("Premier", "C.D.I"), false);
        loginAs(m_atelier);
        child<QTabWidget>("menuTabWidget")->setCurrentIndex(2);

        QVERIFY(m_window->insertPersonneIntoDb(registrable("Nouveau", "C.D.D", {{"date_entree", "05/01/2025"}})));
        QCOMPARE(child<QTabWidget>("menuTabWidget")->currentIndex(), 1);
        QCOMPARE(listPage(), 1);
        auto* button = child<QPushButton>("btnListeEnAttente");
        QVERIFY(button->isChecked());
        QVERIFY(button->isEnabled());
        QCOMPARE(button->styleSheet(), QStringLiteral("font-weight: bold;"));
        QCOMPARE(button->text(), QStringLiteral("En attente de validation (2)"));
        QCOMPARE(names(pending()), (QStringList{"Premier", "Nouveau"}));
        QCOMPARE(text(pending(), 1, 12), QStringLiteral("05/01/2025"));
        const FieldMap stored = db->persons().getPersonne(lists()->pendingPersonId(1));
        QCOMPARE(stored.value("societe_id").toInt(), m_atelier);
        QCOMPARE(stored.value("brouillon"), QStringLiteral("1"));
    }

    void insertRefusedByStore()
    {
        loginAs(m_atelier);
        QVERIFY(QSqlQuery().exec(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON personnes BEGIN SELECT RAISE(ABORT, 'refus'); END")));
        UserPrompt::takeShown();
        QVERIFY(!m_window->insertPersonneIntoDb(registrable("Refuse", "C.D.D")));
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Erreur"));
        QVERIFY(shown.first().text.startsWith(QStringLiteral("La personne n'a pas été enregistrée.")));
        QCOMPARE(listPage(), 0);
        QCOMPARE(pending()->rowCount(), 0);
    }

    void updateFromEditor()
    {
        const int validated = add(m_atelier, registrable("Valide", "C.D.I", {{"poste", ""}}));
        const int draft = add(m_atelier, registrable("Brouillon", "C.D.I"), false);
        loginAs(m_atelier);

        // The list of the page shown is rebuilt.
        QVERIFY(m_window->updatePersonneIntoDb(validated, registrable("Valide", "C.D.I", {{"poste", "Chef"}})));
        QCOMPARE(text(registered(), 0, 6), QStringLiteral("Chef"));
        QCOMPARE(registered()->rowCount(), 1); // a former empty value shows no history row
        click("btnListeEnAttente");
        QVERIFY(m_window->updatePersonneIntoDb(draft, registrable("Brouillon", "C.D.I", {{"poste", "Aide"}})));
        QCOMPARE(text(pending(), 0, 6), QStringLiteral("Aide"));
        QCOMPARE(listPage(), 1);

        // A draft deleted meanwhile by another program: the store refuses.
        QVERIFY(db->persons().deletePersonne(draft));
        UserPrompt::takeShown();
        QVERIFY(!m_window->updatePersonneIntoDb(draft, registrable("Brouillon", "C.D.I", {{"poste", "Perdu"}})));
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Erreur"));
        QCOMPARE(pending()->rowCount(), 0);
    }

    void validationQuestions_data()
    {
        QTest::addColumn<int>("earlier");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("validated");
        const QString one = QStringLiteral("Une autre personne ayant une date d'entrée antérieure est en attente de "
                                           "validation.\n\nValider d'abord la fiche de Candidat Claude ?");
        const QString two = QStringLiteral("2 autres personnes ayant une date d'entrée antérieure sont en attente de "
                                           "validation.\n\nValider d'abord la fiche de Candidat Claude ?");
        const QString attention = validationQuestion(QStringLiteral("Candidat Claude"));
        QTest::newRow("none earlier") << 0 << QStringList{"Oui"} << QStringList{attention} << true;
        QTest::newRow("none earlier, Non") << 0 << QStringList{"Non"} << QStringList{attention} << false;
        QTest::newRow("one earlier") << 1 << QStringList{"Oui", "Oui"} << QStringList{one, attention} << true;
        QTest::newRow("two earlier, Non") << 2 << QStringList{"Non"} << QStringList{two} << false;
        QTest::newRow("two earlier, then Non")
            << 2 << QStringList{"Oui", "Non"} << QStringList{two, attention} << false;
        QTest::newRow("two earlier, Escape") << 2 << QStringList{""} << QStringList{two} << false;
    }

    void validationQuestions()
    {
        QFETCH(int, earlier);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, asked);
        QFETCH(bool, validated);
        add(m_atelier, registrable("Valide", "C.D.I"));
        // Earlier drafts count in every company; the same day does not.
        for (int i = 0; i < earlier; ++i)
            add(i == 0 ? m_atelier : m_autre,
                registrable(QStringLiteral("Avant%1").arg(i), "C.D.I", {{"date_entree", "01/01/2021"}}), false);
        add(m_autre, registrable("MemeJour", "C.D.I", {{"date_entree", "01/06/2021"}}), false);
        const int id = add(m_atelier, registrable("Candidat", "C.D.I", {{"date_entree", "01/06/2021"}}), false);
        loginAs(m_atelier);
        click("btnListeEnAttente");

        UserPrompt::takeShown();
        for (const QString& answer : answers)
            UserPrompt::queueAnswer(answer);
        QTest::mouseClick(rowButton(pendingRowOf(id), QStringLiteral("Valider")), Qt::LeftButton);
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QStringList questions;
        for (const UserPrompt::Shown& s : shown) {
            QCOMPARE(s.title, QStringLiteral("Confirmation"));
            questions << s.text;
        }
        QCOMPARE(questions, asked);
        const FieldMap stored = db->persons().getPersonne(id);
        QCOMPARE(stored.value("brouillon"), validated ? QStringLiteral("0") : QStringLiteral("1"));
        if (validated) {
            QCOMPARE(stored.value("num_ordre"), QStringLiteral("2"));
            QCOMPARE(names(registered()), (QStringList{"Valide", "Candidat"}));
            QCOMPARE(pendingRowOf(id), -1);
        } else {
            QVERIFY(pendingRowOf(id) >= 0);
            QCOMPARE(registered()->rowCount(), 1);
        }
    }

    // A draft lacking mentions the law requires: said before anything else,
    // "Annuler" by default.
    void missingMentionsAskedFirst_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("validated");
        QTest::newRow("Annuler") << QStringList{"Annuler"} << 1 << false;
        QTest::newRow("box closed") << QStringList{""} << 1 << false;
        QTest::newRow("Valider quand même") << QStringList{"Valider quand même", "Oui"} << 2 << true;
    }

    void missingMentionsAskedFirst()
    {
        QFETCH(QStringList, answers);
        QFETCH(int, questions);
        QFETCH(bool, validated);
        const int id
            = add(m_atelier, registrable("Incomplet", "C.D.I", {{"date_naissance", ""}, {"qualification", ""}}), false);
        loginAs(m_atelier);
        click("btnListeEnAttente");
        UserPrompt::takeShown();
        for (const QString& answer : answers)
            UserPrompt::queueAnswer(answer);
        QTest::mouseClick(rowButton(pendingRowOf(id), QStringLiteral("Valider")), Qt::LeftButton);
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), questions);
        QCOMPARE(shown.first().title, QStringLiteral("Confirmation"));
        QVERIFY2(shown.first().text.startsWith(
                     QStringLiteral("Mentions obligatoires manquantes : Date de naissance, Qualification.\n")),
                 qPrintable(shown.first().text));
        QCOMPARE(shown.first().defaultButton, QStringLiteral("Annuler"));
        if (questions > 1)
            QCOMPARE(shown.at(1).text, validationQuestion(QStringLiteral("Incomplet Claude")));
        QCOMPARE(db->persons().getPersonne(id).value("brouillon"),
                 validated ? QStringLiteral("0") : QStringLiteral("1"));
    }

    // A draft without contract type, or an employee's without sex, is not
    // validated at all: one "Erreur" says what lacks, nothing is asked.
    void validationRefused_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("sexe");
        QTest::addColumn<QString>("lacking");
        QTest::newRow("no sex") << "C.D.I"
                                << ""
                                << "Sexe à renseigner (mention obligatoire)";
        QTest::newRow("no type") << ""
                                 << "Femme"
                                 << "Nature du contrat à renseigner (mention obligatoire)";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "Sexe, Nature du contrat à renseigner (mentions obligatoires)";
    }

    void validationRefused()
    {
        QFETCH(QString, type);
        QFETCH(QString, sexe);
        QFETCH(QString, lacking);
        const int id = add(m_atelier, registrable("Sanssexe", type, {{"sexe", sexe}}), false);
        loginAs(m_atelier);
        click("btnListeEnAttente");
        UserPrompt::takeShown();
        UserPrompt::queueAnswer(QStringLiteral("Valider quand même"));
        UserPrompt::queueAnswer(QStringLiteral("Oui"));
        QTest::mouseClick(rowButton(pendingRowOf(id), QStringLiteral("Valider")), Qt::LeftButton);
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Erreur"));
        QCOMPARE(shown.first().icon, QMessageBox::Warning);
        QCOMPARE(shown.first().text,
                 QStringLiteral("La fiche de Sanssexe Claude ne peut pas être validée : %1.\n\n"
                                "Complétez-la avec « Modifier », puis validez-la.")
                     .arg(lacking));
        QCOMPARE(db->persons().getPersonne(id).value("brouillon"), QStringLiteral("1"));
        QVERIFY(pendingRowOf(id) >= 0);
        QCOMPARE(registered()->rowCount(), 0);
    }

    void validatingLastDraftShowsRegister()
    {
        for (int i = 0; i < 3; ++i)
            add(m_atelier, registrable(QStringLiteral("Valide%1").arg(i), "C.D.I"));
        const int id = add(m_atelier, registrable("Dernier", "C.D.I"), false);
        loginAs(m_atelier);
        click("btnListeEnAttente");
        QCOMPARE(listPage(), 1);

        UserPrompt::queueAnswer(QStringLiteral("Oui"));
        QTest::mouseClick(rowButton(0, QStringLiteral("Valider")), Qt::LeftButton);
        QCOMPARE(db->persons().getPersonne(id).value("num_ordre"), QStringLiteral("4"));
        QCOMPARE(names(registered()).last(), QStringLiteral("Dernier"));
        QCOMPARE(pending()->rowCount(), 0);
        QCOMPARE(listPage(), 0);
        QVERIFY(child<QPushButton>("btnListeActive")->isChecked());
        QVERIFY(!child<QPushButton>("btnListeEnAttente")->isEnabled());
        QCOMPARE(child<QPushButton>("btnListeEnAttente")->text(), QStringLiteral("En attente de validation (0)"));
        QCOMPARE(child<QLabel>("lNbSalarie")->text(), QStringLiteral("4 présents / 4"));
    }

    void deletion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Oui") << "Oui";
        QTest::newRow("Non") << "Non";
    }

    void deletion()
    {
        QFETCH(QString, answer);
        const int kept = add(m_atelier, registrable("Garde", "C.D.I"), false);
        const int id = add(m_atelier, registrable("Efface", "C.D.I"), false);
        loginAs(m_atelier);
        click("btnListeEnAttente");
        UserPrompt::takeShown();
        UserPrompt::queueAnswer(answer);
        QTest::mouseClick(rowButton(pendingRowOf(id), QStringLiteral("Supprimer")), Qt::LeftButton);
        const QStringList shown = texts(UserPrompt::takeShown());
        QCOMPARE(shown, QStringList{QStringLiteral("Confirmation: ") + deleteQuestion});
        const bool removed = answer == QLatin1String("Oui");
        QCOMPARE(db->persons().getPersonne(id).isEmpty(), removed);
        QCOMPARE(pendingRowOf(id) == -1, removed);
        QVERIFY(pendingRowOf(kept) >= 0);
        QCOMPARE(child<QPushButton>("btnListeEnAttente")->text(),
                 QStringLiteral("En attente de validation (%1)").arg(removed ? 1 : 2));
    }

    // Another program validated or deleted the draft a moment earlier: the
    // user is told, and the entry gets no second number.
    void refusedByStore_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("reason");
        QTest::newRow("validated, then validate") << "Valider"
                                                  << "validate"
                                                  << "(numéro d'ordre 2)";
        QTest::newRow("validated, then delete") << "Supprimer"
                                                << "validate"
                                                << "(numéro d'ordre 2)";
        QTest::newRow("deleted, then validate") << "Valider"
                                                << "delete"
                                                << "supprimée depuis un autre poste";
        QTest::newRow("locked, then validate") << "Valider"
                                               << "trigger"
                                               << "";
    }

    void refusedByStore()
    {
        QFETCH(QString, button);
        QFETCH(QString, meanwhile);
        QFETCH(QString, reason);
        add(m_atelier, registrable("Valide", "C.D.I"));
        const int id = add(m_atelier, registrable("Disputee", "C.D.I"), false);
        loginAs(m_atelier);
        click("btnListeEnAttente");
        QPushButton* action = rowButton(0, button);

        if (meanwhile == QLatin1String("validate"))
            QVERIFY(db->persons().validatePersonne(id));
        else if (meanwhile == QLatin1String("delete"))
            QVERIFY(db->persons().deletePersonne(id));
        else
            QVERIFY(QSqlQuery().exec(QStringLiteral(
                "CREATE TRIGGER refuse BEFORE UPDATE ON personnes BEGIN SELECT RAISE(ABORT, 'refus'); END")));
        UserPrompt::takeShown();
        UserPrompt::queueAnswer(QStringLiteral("Oui"));
        QTest::mouseClick(action, Qt::LeftButton);
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.last().title, QStringLiteral("Erreur"));
        QVERIFY2(shown.last().text.contains(reason), qPrintable(shown.last().text));

        QSqlQuery numbers(QStringLiteral("SELECT num_ordre FROM personnes WHERE brouillon = 0 ORDER BY id"));
        QStringList given;
        while (numbers.next())
            given << numbers.value(0).toString();
        const QStringList expected = meanwhile == QLatin1String("validate") ? QStringList{"1", "2"} : QStringList{"1"};
        QCOMPARE(given, expected);
        // The lists show the register as it is.
        QCOMPARE(pending()->rowCount(), meanwhile == QLatin1String("trigger") ? 1 : 0);
        QCOMPARE(registered()->rowCount(), meanwhile == QLatin1String("validate") ? 2 : 1);
    }
};

QTEST_MAIN(TestPendingList)
#include "tst_pendinglist.moc"
