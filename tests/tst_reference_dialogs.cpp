// Reference list and edit dialogs: companies, agencies, employer groups, schools.

#include "addecoledialog.h"
#include "addgedialog.h"
#include "addinterimdialog.h"
#include "addsocietedialog.h"
#include "dialogsetup.h"
#include "gestionecole.h"
#include "gestionge.h"
#include "gestioninterim.h"
#include "gestionsociete.h"
#include "registerstore.h"
#include "settings.h"
#include "testsupport.h"
#include "userprompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// What differs between the four members of the family, as the tests see it.
struct Member
{
    // Class names compared with metaObject()->className(); lower-cased, they also name the
    // screenshots.
    QString listClass;
    QString editClass;
    // Factories for a fresh list or edit dialog; the tests hold the result in a QScopedPointer,
    // which deletes it.
    std::function<ReferenceListDialog*()> makeList;
    std::function<ReferenceEditDialog*()> makeEdit;
    // Returns the new row's id; the tests treat a value above zero as success.
    std::function<int(const FieldMap&)> insert;
    std::function<FieldMap(int)> get;
    std::function<FieldMapList()> all; // every row of the table, active or not
    // Text of the single grey item shown when the table is empty.
    QString emptyText;
    QString addTitle;
    QString modifyTitle;
    // Expected default sizes; an edit dialog may grow wider to fit its title.
    QSize listSize;
    QSize editSize;
    // True only for companies: their form has no chActif or tCommentaire, their list shows no
    // highlight after a reload, and deleting one asks a question first.
    bool company = false;
};

// The lambdas capture the store pointer taken at call time. Any name other than the first three,
// "ecole" included, returns the school member.
Member member(const QString& name)
{
    RegisterStore* db = RegisterStore::getInstance();
    // Companies alone have a list size of 271 by 322 and an edit height of 181.
    if (name == QLatin1String("societe"))
        return {"GestionSociete",
                "AddSocieteDialog",
                [] { return new GestionSociete; },
                [] { return new AddSocieteDialog; },
                [db](const FieldMap& m) { return db->references().insertSociete(m); },
                [db](int id) { return db->references().getSociete(id); },
                [db] { return db->references().getSocietes(-1); },
                QStringLiteral("Aucune société"),
                QStringLiteral("Ajouter une société"),
                QStringLiteral("Modifier une société"),
                QSize(271, 322),
                QSize(321, 181),
                true};
    if (name == QLatin1String("interim"))
        return {"GestionInterim",
                "AddInterimDialog",
                [] { return new GestionInterim; },
                [] { return new AddInterimDialog; },
                [db](const FieldMap& m) { return db->references().insertInterim(m); },
                [db](int id) { return db->references().getInterim(id); },
                [db] { return db->references().getInterims(-1); },
                QStringLiteral("Aucune agence d'intérim"),
                QStringLiteral("Ajouter une agence d'intérim"),
                QStringLiteral("Modifier une agence d'intérim"),
                QSize(270, 321),
                QSize(321, 261)};
    if (name == QLatin1String("ge"))
        return {"GestionGE",
                "AddGEDialog",
                [] { return new GestionGE; },
                [] { return new AddGEDialog; },
                [db](const FieldMap& m) { return db->references().insertGroupEmployeur(m); },
                [db](int id) { return db->references().getGroupEmployeur(id); },
                [db] { return db->references().getGroupEmployeurs(-1); },
                QStringLiteral("Aucun groupement d'employeurs"),
                QStringLiteral("Ajouter un groupement d'employeurs"),
                QStringLiteral("Modifier un groupement d'employeurs"),
                QSize(270, 321),
                QSize(321, 261)};
    return {"GestionEcole",
            "AddEcoleDialog",
            [] { return new GestionEcole; },
            [] { return new AddEcoleDialog; },
            [db](const FieldMap& m) { return db->references().insertEcole(m); },
            [db](int id) { return db->references().getEcole(id); },
            [db] { return db->references().getEcoles(-1); },
            QStringLiteral("Aucune école"),
            QStringLiteral("Ajouter une école"),
            QStringLiteral("Modifier une école"),
            QSize(270, 321),
            QSize(321, 261)};
}

// The start of the store's reason when another program holds the register.
const QString busyReason = QStringLiteral("Le registre est occupé par un autre poste");

// Five fields with an address split over two lines; active defaults to "1". row("") is also used
// to read back the standard address, phone and comment.
FieldMap row(const QString& nom, const QString& active = QStringLiteral("1"))
{
    return {{"nom", nom},
            {"adresse", "12 rue des Lilas\n75011 Paris"},
            {"telephone", "01 23 45 67 89"},
            {"commentaire", "Contact : M. Roux"},
            {"active", active}};
}

// Id of the first row whose nom matches, or 0 if none does, which the tests' id > 0 checks catch.
int idOf(const FieldMapList& rows, const QString& nom)
{
    for (const FieldMap& r : rows) {
        if (r.value("nom") == nom)
            return r.value("id").toInt();
    }
    return 0;
}

template <class T> T* child(QWidget* parent, const char* name)
{
    // Searches children recursively by objectName; returns nullptr when none has that name.
    return parent->findChild<T*>(QString::fromLatin1(name));
}

QPushButton* button(QWidget* parent, const char* name)
{
    return child<QPushButton>(parent, name);
}

// Exact text match, first item when names repeat, nullptr when absent, which the tests use to
// prove a row has left the list.
QListWidgetItem* itemNamed(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

void clickItem(QListWidget* list, QListWidgetItem* item)
{
    // Clicks the centre of the item's rectangle in viewport coordinates, so selection goes through
    // the same mouse path a person uses; the item must be visible.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
}

// "Modifier" and "Supprimer" act on the highlighted row, and only when one is.
void checkButtonsFollowHighlight(ReferenceListDialog* dialog, QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    // A row counts as chosen only when exactly one item is selected and its UserRole id is
    // positive; the empty-table item carries -1, so it never counts.
    const bool rowChosen = selected.size() == 1 && selected.first()->data(Qt::UserRole).toInt() > 0;
    QCOMPARE(button(dialog, "bModifier")->isEnabled(), rowChosen);
    QCOMPARE(button(dialog, "bSupprimer")->isEnabled(), rowChosen);
    // With a row chosen, the current item and the dialog's selectedId must both match it.
    if (rowChosen) {
        QCOMPARE(list->currentItem(), selected.first());
        QCOMPARE(dialog->selectedId(), selected.first()->data(Qt::UserRole).toInt());
    }
}

bool isDimmed(const QListWidgetItem* item)
{
    // Dimmed needs both italic text and a gray foreground; either alone does not count.
    return item->font().italic() && item->foreground().color() == QColor(Qt::gray);
}

using TestSupport::whileModal;

} // namespace

class TestReferenceDialogs : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters m_installation; // test key and standard paths
    // Replaced in each init, so every test function and data row starts with a new folder and
    // register; reset deletes the previous QTemporaryDir.
    QScopedPointer<QTemporaryDir> m_dir;
    RegisterStore* db = nullptr;

    // Shared data column and rows, so one test function runs once for each of the four members.
    void addMemberColumn() { QTest::addColumn<QString>("name"); }
    void addMemberRows()
    {
        QTest::newRow("societe") << "societe";
        QTest::newRow("interim") << "interim";
        QTest::newRow("ge") << "ge";
        QTest::newRow("ecole") << "ecole";
    }

private slots:
    void initTestCase()
    {
        // Test mode for prompts: shown ones are collected for takeShown, and answers come from
        // queueAnswer.
        UserPrompt::setTestMode(true);
        db = RegisterStore::getInstance();
    }

    void init()
    {
        // Clears the stored register and attachment paths and the prompt queue, so nothing carries
        // over between tests.
        Settings::setValue(Settings::filePath, QString());
        Settings::setValue(Settings::attachmentDirPath, QString());
        UserPrompt::reset();
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        QVERIFY(TestSupport::createAndOpenRegister(m_dir->filePath("registre.ldg")));
        // No current company until a test picks one.
        db->session().setCompanyId(0);
    }

    void emptyTableShowsOneGreyItem_data()
    {
        addMemberColumn();
        addMemberRows();
    }

    void emptyTableShowsOneGreyItem()
    {
        QFETCH(QString, name);
        const Member m = member(name);
        QScopedPointer<ReferenceListDialog> dialog(m.makeList());
        QCOMPARE(dialog->metaObject()->className(), qPrintable(m.listClass));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));

        auto* list = child<QListWidget>(dialog.data(), "listWidget");
        QVERIFY(list);
        // An empty table still shows one item: the placeholder text, id -1, dimmed.
        QCOMPARE(list->count(), 1);
        QListWidgetItem* item = list->item(0);
        QCOMPARE(item->text(), m.emptyText);
        QCOMPARE(item->data(Qt::UserRole).toInt(), -1);
        QVERIFY(isDimmed(item));

        // Clicking the placeholder leaves Ajouter on but Modifier and Supprimer off.
        clickItem(list, item);
        QVERIFY(button(dialog.data(), "bAjouter")->isEnabled());
        QVERIFY(!button(dialog.data(), "bModifier")->isEnabled());
        QVERIFY(!button(dialog.data(), "bSupprimer")->isEnabled());

        // The grey item is nothing to modify, even by a double-click.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
        // A double-click on the placeholder opens no edit dialog, and selectedId stays 0.
        QVERIFY(!dialog->findChild<ReferenceEditDialog*>());
        QCOMPARE(dialog->selectedId(), 0);
    }

    void addThroughEditDialog_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<bool>("visible");
        // Companies are always visible here, having no chActif box to untick.
        QTest::newRow("company") << "societe"
                                 << "Boulangerie Durand" << true;
        QTest::newRow("agency, visible") << "interim"
                                         << "Adecco Lyon" << true;
        QTest::newRow("agency, hidden") << "interim"
                                        << "Intérim Plus" << false;
        QTest::newRow("employer group, hidden") << "ge"
                                                << "GE Vallée d'Aure" << false;
        QTest::newRow("school, visible") << "ecole"
                                         << "Lycée Jean-Moulin" << true;
    }

    void addThroughEditDialog()
    {
        QFETCH(QString, name);
        QFETCH(QString, nom);
        QFETCH(bool, visible);
        const Member m = member(name);
        // A row already there, which must not be the one highlighted.
        QVERIFY(m.insert(row(QStringLiteral("Autre"))) > 0);

        QScopedPointer<ReferenceListDialog> dialog(m.makeList());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        auto* list = child<QListWidget>(dialog.data(), "listWidget");

        int emitted = 0;
        // As used here, the first lambda works on the edit dialog once it is open and the second
        // clicks what opens it; the call must return true.
        const bool ran = whileModal<ReferenceEditDialog>(
            dialog.data(),
            [&](ReferenceEditDialog* edit) {
                QCOMPARE(edit->metaObject()->className(), qPrintable(m.editClass));
                QCOMPARE(edit->windowTitle(), m.addTitle);
                QVERIFY(!(edit->windowFlags() & Qt::WindowContextHelpButtonHint));
                // The form's size, wider only when the title would be cut.
                QCOMPARE(edit->size(), QSize(qMax(m.editSize.width(), widthForTitle(m.addTitle)), m.editSize.height()));
                // Connected before saving, so the id sent with itemUpdated is caught.
                connect(edit, &ReferenceEditDialog::itemUpdated, [&](int id) { emitted = id; });
                child<QLineEdit>(edit, "tNom")->insert(nom); // keyClicks types ASCII only
                child<QPlainTextEdit>(edit, "tAdresse")
                    ->setPlainText(QStringLiteral("3 place du Marché\n31000 Toulouse"));
                QTest::keyClicks(child<QLineEdit>(edit, "tTelephone"), QStringLiteral("05 61 00 00 00"));
                // Only the non-company forms have a comment box and a visible box. The comment
                // keeps its HTML tags verbatim. chActif starts ticked for a new row, and one click
                // hides the row.
                if (!m.company) {
                    child<QPlainTextEdit>(edit, "tCommentaire")->setPlainText(QStringLiteral("Voir <b>Mme Petit</b>"));
                    auto* actif = child<QCheckBox>(edit, "chActif");
                    QVERIFY(actif->isChecked());
                    if (!visible)
                        QTest::mouseClick(actif, Qt::LeftButton);
                }
                QTest::mouseClick(button(edit, "bModifier"), Qt::LeftButton);
                // A successful save closes the form.
                QVERIFY(!edit->isVisible());
            },
            [&] { QTest::mouseClick(button(dialog.data(), "bAjouter"), Qt::LeftButton); });
        QVERIFY(ran);

        // m.all() lists inactive rows too, so a hidden row is still found.
        const int id = idOf(m.all(), nom);
        QVERIFY(id > 0);
        QCOMPARE(emitted, id);
        const FieldMap stored = m.get(id);
        QCOMPARE(stored.value("adresse"), QStringLiteral("3 place du Marché\n31000 Toulouse"));
        QCOMPARE(stored.value("telephone"), QStringLiteral("05 61 00 00 00"));
        QCOMPARE(stored.value("active"), visible ? QStringLiteral("1") : QStringLiteral("0"));
        if (!m.company)
            QCOMPARE(stored.value("commentaire"), QStringLiteral("Voir <b>Mme Petit</b>"));

        QListWidgetItem* item = itemNamed(list, nom);
        QVERIFY(item);
        QCOMPARE(item->data(Qt::UserRole).toInt(), id);
        // Only the new row may be dimmed, and only when it was left hidden.
        QCOMPARE(isDimmed(item), !visible);
        QVERIFY(!isDimmed(itemNamed(list, QStringLiteral("Autre"))));
        if (m.company) {
            // Companies show no highlighted row after a reload.
            QCOMPARE(list->selectedItems().size(), 0);
            QVERIFY(!button(dialog.data(), "bSupprimer")->isEnabled());
        } else {
            QCOMPARE(list->currentItem(), item);
            QVERIFY(item->isSelected());
        }
        // selectedId points at the new row even for companies, whose list shows no highlight.
        QCOMPARE(dialog->selectedId(), id);
        // With argument 1 the agency list must hold the new agency exactly when it was left
        // visible.
        if (name == QLatin1String("interim"))
            QCOMPARE(idOf(db->references().getInterims(1), nom) > 0, visible); // what the person editor offers
    }

    void modifyThroughEditDialog_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("school") << "ecole" << false;
        QTest::newRow("school, double-click") << "ecole" << true;
        QTest::newRow("agency") << "interim" << false;
        QTest::newRow("employer group, double-click") << "ge" << true;
        QTest::newRow("company") << "societe" << false;
    }

    void modifyThroughEditDialog()
    {
        QFETCH(QString, name);
        QFETCH(bool, doubleClick);
        const Member m = member(name);
        const int alphaId = m.insert(row(QStringLiteral("Alpha")));
        // Beta is stored inactive, so the form must open with chActif unticked.
        const int betaId = m.insert(row(QStringLiteral("Beta"), QStringLiteral("0")));
        QVERIFY(alphaId > 0 && betaId > 0);

        QScopedPointer<ReferenceListDialog> dialog(m.makeList());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        auto* list = child<QListWidget>(dialog.data(), "listWidget");
        QListWidgetItem* beta = itemNamed(list, QStringLiteral("Beta"));
        QVERIFY(beta);
        // An inactive row can still be highlighted, modified and deleted.
        clickItem(list, beta);
        QVERIFY(button(dialog.data(), "bModifier")->isEnabled());
        QVERIFY(button(dialog.data(), "bSupprimer")->isEnabled());

        int emitted = 0;
        const bool ran = whileModal<ReferenceEditDialog>(
            dialog.data(),
            [&](ReferenceEditDialog* edit) {
                QCOMPARE(edit->windowTitle(), m.modifyTitle);
                auto* nom = child<QLineEdit>(edit, "tNom");
                QCOMPARE(nom->text(), QStringLiteral("Beta"));
                // The form opens filled with Beta's stored values.
                QCOMPARE(child<QPlainTextEdit>(edit, "tAdresse")->toPlainText(), row("").value("adresse"));
                QCOMPARE(child<QLineEdit>(edit, "tTelephone")->text(), row("").value("telephone"));
                if (!m.company) {
                    QCOMPARE(child<QPlainTextEdit>(edit, "tCommentaire")->toPlainText(), row("").value("commentaire"));
                    auto* actif = child<QCheckBox>(edit, "chActif");
                    QVERIFY(!actif->isChecked());
                    // One click ticks chActif, so the save makes Beta visible again.
                    QTest::mouseClick(actif, Qt::LeftButton);
                }
                connect(edit, &ReferenceEditDialog::itemUpdated, [&](int id) { emitted = id; });
                // Cleared and refilled by insert, since keyClicks types ASCII only and the new
                // name has an accent.
                nom->clear();
                nom->insert(QStringLiteral("Beta modifiée"));
                QTest::mouseClick(button(edit, "bModifier"), Qt::LeftButton);
            },
            [&] {
                if (doubleClick)
                    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                                       list->visualItemRect(beta).center());
                else
                    QTest::mouseClick(button(dialog.data(), "bModifier"), Qt::LeftButton);
            });
        QVERIFY(ran);

        QCOMPARE(emitted, betaId);
        const FieldMap stored = m.get(betaId);
        QCOMPARE(stored.value("nom"), QStringLiteral("Beta modifiée"));
        QCOMPARE(stored.value("adresse"), row("").value("adresse"));
        QCOMPARE(m.get(alphaId).value("nom"), QStringLiteral("Alpha"));
        // Still two rows: the save updated Beta instead of adding one.
        QCOMPARE(m.all().size(), 2); // updated, not inserted

        QListWidgetItem* updated = itemNamed(list, QStringLiteral("Beta modifiée"));
        QVERIFY(updated);
        QVERIFY(!itemNamed(list, QStringLiteral("Beta")));
        if (m.company) {
            QCOMPARE(list->selectedItems().size(), 0);
        } else {
            QCOMPARE(stored.value("active"), QStringLiteral("1"));
            QVERIFY(!isDimmed(updated)); // made visible again
            QCOMPARE(list->currentItem(), updated);
            QCOMPARE(updated->data(Qt::UserRole).toInt(), betaId);
        }
        // Closing sends listUpdated once with Beta's id, even for a company, whose list shows no
        // highlight.
        QSignalSpy closed(dialog.data(), &ReferenceListDialog::listUpdated);
        QTest::mouseClick(button(dialog.data(), "bFermer"), Qt::LeftButton);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.first().first().toInt(), betaId);
    }

    void inactiveRows_data()
    {
        addMemberColumn();
        addMemberRows();
    }

    void inactiveRows()
    {
        QFETCH(QString, name);
        const Member m = member(name);
        const int shown = m.insert(row(QStringLiteral("Active")));
        const int hidden = m.insert(row(QStringLiteral("Cachée"), QStringLiteral("0")));
        QVERIFY(shown > 0 && hidden > 0);
        // The person is added while the hidden company is current, so deleting the company
        // deactivates it.
        if (m.company) {
            // A company is only ever made inactive by deleting it while it has entries.
            db->session().setCompanyId(hidden);
            QVERIFY(db->persons().insertPersonne({{"nom", "Martin"}, {"prenom", "Léa"}}) > 0);
            QVERIFY(db->references().deleteSociete(hidden));
        }

        // The list is checked without showing the dialog; it is already filled once constructed.
        QScopedPointer<ReferenceListDialog> dialog(m.makeList());
        auto* list = child<QListWidget>(dialog.data(), "listWidget");
        QVERIFY(!isDimmed(itemNamed(list, QStringLiteral("Active"))));
        QListWidgetItem* grey = itemNamed(list, QStringLiteral("Cachée"));
        // An inactive company is left out of the list, while other members show an inactive row
        // dimmed with its id.
        if (m.company) {
            QVERIFY(!grey);
            QCOMPARE(list->count(), 1);
        } else {
            QVERIFY(grey);
            QVERIFY(isDimmed(grey));
            QCOMPARE(grey->data(Qt::UserRole).toInt(), hidden);
            QCOMPARE(list->count(), 2);
        }
    }

    void deleteCompany_data()
    {
        QTest::addColumn<bool>("withEntries");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("stillListed");
        QTest::addColumn<QString>("storedActive"); // empty: the row is gone
        // storedActive is the stored "active" value after the answer; empty means getSociete
        // returns an empty map because the row was removed.
        QTest::newRow("entries, Oui: deactivated") << true << "Oui" << false << "0";
        QTest::newRow("no entries, Oui: removed") << false << "Oui" << false << "";
        QTest::newRow("entries, Non: unchanged") << true << "Non" << true << "1";
        QTest::newRow("no entries, Non: unchanged") << false << "Non" << true << "1";
    }

    void deleteCompany()
    {
        QFETCH(bool, withEntries);
        QFETCH(QString, answer);
        QFETCH(bool, stillListed);
        QFETCH(QString, storedActive);
        const int other = db->references().insertSociete(row(QStringLiteral("Autre société")));
        const int target = db->references().insertSociete(row(QStringLiteral("Menuiserie Roux")));
        QVERIFY(other > 0 && target > 0);
        if (withEntries) {
            // An entry belonging to the target, which makes "Oui" deactivate it instead of
            // removing it.
            db->session().setCompanyId(target);
            QVERIFY(db->persons().insertPersonne({{"nom", "Durand"}, {"prenom", "Luc"}}) > 0);
        }

        GestionSociete dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* list = child<QListWidget>(&dialog, "listWidget");
        clickItem(list, itemNamed(list, QStringLiteral("Menuiserie Roux")));
        // Drops the prompts shown so far, so the count taken after the click covers only the
        // deletion question.
        UserPrompt::takeShown();
        // Answer given to the deletion question once it appears.
        UserPrompt::queueAnswer(answer);
        QTest::mouseClick(button(&dialog, "bSupprimer"), Qt::LeftButton);

        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("ATTENTION !!"));
        QCOMPARE(shown.first().text,
                 QStringLiteral("Êtes-vous sûr de vouloir SUPPRIMER cette société ?\n(cette action est IRRÉVERSIBLE)"));

        QCOMPARE(itemNamed(list, QStringLiteral("Menuiserie Roux")) != nullptr, stillListed);
        QVERIFY(itemNamed(list, QStringLiteral("Autre société")));
        const FieldMap stored = db->references().getSociete(target);
        QCOMPARE(stored.value("active"), storedActive);
        // The stored map is empty exactly when the row was removed.
        QCOMPARE(stored.isEmpty(), storedActive.isEmpty());
        QCOMPARE(db->references().getSociete(other).value("active"), QStringLiteral("1"));
        // Once the row leaves the list, nothing is selected and both row buttons turn off; after
        // "Non" the target stays selected.
        if (!stillListed) {
            QCOMPARE(dialog.selectedId(), 0);
            QVERIFY(!button(&dialog, "bModifier")->isEnabled());
            QVERIFY(!button(&dialog, "bSupprimer")->isEnabled());
        } else {
            QCOMPARE(dialog.selectedId(), target);
        }
    }

    void highlightedRowIsTheOneActedOn_data()
    {
        addMemberColumn();
        addMemberRows();
    }

    void highlightedRowIsTheOneActedOn()
    {
        QFETCH(QString, name);
        const Member m = member(name);
        const int alphaId = m.insert(row(QStringLiteral("Alpha")));
        QVERIFY(m.insert(row(QStringLiteral("Beta"))) > 0);
        QScopedPointer<ReferenceListDialog> dialog(m.makeList());
        // The list dialog is set up as for a modal window titled "Liste".
        prepareModalDialog(dialog.data(), QStringLiteral("Liste"));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        auto* list = child<QListWidget>(dialog.data(), "listWidget");

        // The highlight moved by the keyboard is what "Modifier" opens.
        clickItem(list, itemNamed(list, QStringLiteral("Beta")));
        // Key_Up moves the highlight from Beta to Alpha, one row above it.
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->currentItem(), itemNamed(list, QStringLiteral("Alpha")));
        checkButtonsFollowHighlight(dialog.data(), list);
        QString opened;
        QVERIFY(whileModal<ReferenceEditDialog>(
            dialog.data(),
            [&](ReferenceEditDialog* edit) {
                opened = child<QLineEdit>(edit, "tNom")->text();
                // Saved with no changes; only which row the form opened with matters here.
                QTest::mouseClick(button(edit, "bModifier"), Qt::LeftButton);
            },
            [&] { QTest::mouseClick(button(dialog.data(), "bModifier"), Qt::LeftButton); }));
        QCOMPARE(opened, QStringLiteral("Alpha"));
        // After the save, the buttons still act on what is highlighted, if anything.
        checkButtonsFollowHighlight(dialog.data(), list);
        // For companies the highlight after a reload is not checked, since none is shown.
        if (!m.company)
            QCOMPARE(dialog->selectedId(), alphaId);

        // After an add, the new row is highlighted and can be modified at once.
        QVERIFY(whileModal<ReferenceEditDialog>(
            dialog.data(),
            [&](ReferenceEditDialog* edit) {
                child<QLineEdit>(edit, "tNom")->setText(QStringLiteral("Gamma"));
                QTest::mouseClick(button(edit, "bModifier"), Qt::LeftButton);
            },
            [&] { QTest::mouseClick(button(dialog.data(), "bAjouter"), Qt::LeftButton); }));
        checkButtonsFollowHighlight(dialog.data(), list);
        // Apart from companies, the new row is current at once and Modifier is on.
        if (!m.company) {
            QCOMPARE(list->currentItem(), itemNamed(list, QStringLiteral("Gamma")));
            QVERIFY(button(dialog.data(), "bModifier")->isEnabled());
        }
    }

    // Return on the deletion question keeps the company: "Non" is the default.
    void companyDeletionDefaultsToNon()
    {
        const int target = db->references().insertSociete(row(QStringLiteral("Menuiserie Roux")));
        GestionSociete dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* list = child<QListWidget>(&dialog, "listWidget");
        clickItem(list, itemNamed(list, QStringLiteral("Menuiserie Roux")));

        // Test mode is turned off, so the real message box appears this time.
        UserPrompt::setTestMode(false); // the real box this time
        QString defaultText;
        QString title;
        bool ran = false;
        // Queued before the click; it fires inside the box's event loop, records the title and
        // default button text, then presses Return.
        QTimer::singleShot(0, &dialog, [&] {
            QMessageBox* box = nullptr;
            // Polls until the active modal widget is a QMessageBox.
            QTRY_VERIFY((box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) != nullptr);
            title = box->windowTitle();
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key_Return);
            ran = true;
        });
        QTest::mouseClick(button(&dialog, "bSupprimer"), Qt::LeftButton);
        // Test mode is restored for the tests that follow.
        UserPrompt::setTestMode(true);
        QVERIFY(ran);

        QCOMPARE(title, QStringLiteral("ATTENTION !!"));
        // "Non" is the default, so Return keeps the company active and in the list.
        QCOMPARE(defaultText, QStringLiteral("Non"));
        QCOMPARE(db->references().getSociete(target).value("active"), QStringLiteral("1"));
        QVERIFY(itemNamed(list, QStringLiteral("Menuiserie Roux")));
    }

    void refusedWriteKeepsTheForm_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("modify");
        QTest::newRow("company, new") << "societe" << false;
        QTest::newRow("company, modified") << "societe" << true;
        QTest::newRow("agency, new") << "interim" << false;
        QTest::newRow("employer group, modified") << "ge" << true;
        QTest::newRow("school, new") << "ecole" << false;
    }

    // A write the store refuses (another program holds the register) is said
    // in an "Erreur" box with the store's reason; what was typed stays.
    void refusedWriteKeepsTheForm()
    {
        QFETCH(QString, name);
        QFETCH(bool, modify);
        const Member m = member(name);
        // Modify rows load this row; new rows must leave it alone. It is also the baseline count
        // of one.
        const int existing = m.insert(row(QStringLiteral("Existante")));
        QVERIFY(existing > 0);
        QScopedPointer<ReferenceEditDialog> edit(m.makeEdit());
        // loadItem opens the form on an existing row, so saving updates it instead of adding one.
        if (modify)
            edit->loadItem(existing);
        edit->show();
        QSignalSpy saved(edit.data(), &ReferenceEditDialog::itemUpdated);
        auto* nom = child<QLineEdit>(edit.data(), "tNom");
        nom->setText(QStringLiteral("Nom saisi"));
        child<QPlainTextEdit>(edit.data(), "tAdresse")->setPlainText(QStringLiteral("Adresse saisie"));
        {
            TestSupport::OtherProgramLock lock;
            QVERIFY(lock.isLocked());
            QTest::mouseClick(button(edit.data(), "bModifier"), Qt::LeftButton);
        }

        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Erreur"));
        // The box shows the store's reason for refusing; what was typed stays in the form and
        // nothing is stored.
        QVERIFY2(shown.first().text.startsWith(busyReason), qPrintable(shown.first().text));
        QVERIFY(edit->isVisible());
        QCOMPARE(saved.size(), 0);
        QCOMPARE(nom->text(), QStringLiteral("Nom saisi"));
        QCOMPARE(child<QPlainTextEdit>(edit.data(), "tAdresse")->toPlainText(), QStringLiteral("Adresse saisie"));
        QCOMPARE(m.all().size(), 1);
        QCOMPARE(m.get(existing).value("nom"), QStringLiteral("Existante"));

        // Once the register is free, "OK" again saves what was kept.
        QTest::mouseClick(button(edit.data(), "bModifier"), Qt::LeftButton);
        QVERIFY(UserPrompt::takeShown().isEmpty());
        QVERIFY(!edit->isVisible());
        QCOMPARE(saved.size(), 1);
        QCOMPARE(m.get(saved.first().first().toInt()).value("nom"), QStringLiteral("Nom saisi"));
        // A modify keeps one row; a new one makes two.
        QCOMPARE(m.all().size(), modify ? 1 : 2);
    }

    void refusedDeletionKeepsTheRow()
    {
        const int id = db->references().insertInterim(row(QStringLiteral("Manpower")));
        GestionInterim dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* list = child<QListWidget>(&dialog, "listWidget");
        clickItem(list, itemNamed(list, QStringLiteral("Manpower")));
        {
            TestSupport::OtherProgramLock lock;
            QVERIFY(lock.isLocked());
            // Agency deletion asks no question, so the only prompt shown is the error box.
            QTest::mouseClick(button(&dialog, "bSupprimer"), Qt::LeftButton);
        }
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Erreur"));
        QVERIFY(shown.first().text.startsWith(busyReason));
        QVERIFY(!db->references().getInterim(id).isEmpty());
        // The refused row stays highlighted and can still be deleted.
        QCOMPARE(list->currentItem(), itemNamed(list, QStringLiteral("Manpower")));
        QCOMPARE(dialog.selectedId(), id);
        QVERIFY(button(&dialog, "bSupprimer")->isEnabled());
    }

    void deleteWithoutQuestion_data()
    {
        QTest::addColumn<QString>("name");
        // Column name that links a person to the row, filled with the target's id.
        QTest::addColumn<QString>("column"); // where an entry refers to the row
        QTest::addColumn<int>("rows");
        QTest::newRow("agency, one of two") << "interim"
                                            << "interim_societe_id" << 2;
        QTest::newRow("employer group, the only one") << "ge"
                                                      << "ge_societe_id" << 1;
        QTest::newRow("school, one of two") << "ecole"
                                            << "stage_ecole_id" << 2;
    }

    void deleteWithoutQuestion()
    {
        QFETCH(QString, name);
        QFETCH(QString, column);
        QFETCH(int, rows);
        const Member m = member(name);
        const int target = m.insert(row(QStringLiteral("À supprimer")));
        QVERIFY(target > 0);
        if (rows == 2)
            QVERIFY(m.insert(row(QStringLiteral("À garder"))) > 0);
        // Entries pointing at it do not prevent the deletion.
        db->session().setCompanyId(db->references().insertSociete(row(QStringLiteral("Société"))));
        QVERIFY(db->persons().insertPersonne({{"nom", "Durand"}, {column, QString::number(target)}}) > 0);

        QScopedPointer<ReferenceListDialog> dialog(m.makeList());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        auto* list = child<QListWidget>(dialog.data(), "listWidget");
        clickItem(list, itemNamed(list, QStringLiteral("À supprimer")));
        QCOMPARE(dialog->selectedId(), target);
        UserPrompt::takeShown();
        QTest::mouseClick(button(dialog.data(), "bSupprimer"), Qt::LeftButton);

        // No question before the deletion, though an entry still points at the row.
        QVERIFY(UserPrompt::takeShown().isEmpty());
        QVERIFY(m.get(target).isEmpty());
        QCOMPARE(m.all().size(), rows - 1);
        QVERIFY(!itemNamed(list, QStringLiteral("À supprimer")));
        // One item is left: the kept row, or the placeholder when the only row was deleted.
        QCOMPARE(list->count(), 1);
        if (rows == 1)
            QCOMPARE(list->item(0)->text(), m.emptyText);
        // Nothing is selected afterwards, so both row buttons are off.
        QCOMPARE(dialog->selectedId(), 0);
        QVERIFY(!button(dialog.data(), "bModifier")->isEnabled());
        QVERIFY(!button(dialog.data(), "bSupprimer")->isEnabled());
    }

    void closeSendsSelection_data()
    {
        QTest::addColumn<bool>("select");
        QTest::addColumn<QString>("how");
        QTest::newRow("nothing selected, Fermer") << false << "Fermer";
        QTest::newRow("nothing selected, title bar") << false << "close";
        QTest::newRow("row selected, Fermer") << true << "Fermer";
        QTest::newRow("row selected, title bar") << true << "close";
        QTest::newRow("row selected, Escape") << true << "Escape";
    }

    void closeSendsSelection()
    {
        QFETCH(bool, select);
        QFETCH(QString, how);
        // Two agencies, so Randstad is not the only row.
        QVERIFY(db->references().insertInterim(row(QStringLiteral("Manpower"))) > 0);
        const int id = db->references().insertInterim(row(QStringLiteral("Randstad")));

        GestionInterim dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* list = child<QListWidget>(&dialog, "listWidget");
        if (select)
            clickItem(list, itemNamed(list, QStringLiteral("Randstad")));

        QSignalSpy spy(&dialog, &ReferenceListDialog::listUpdated);
        if (how == QLatin1String("Fermer"))
            QTest::mouseClick(button(&dialog, "bFermer"), Qt::LeftButton);
        else if (how == QLatin1String("close"))
            QVERIFY(dialog.close());
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(spy.size(), 1);
        // The signal carries the highlighted id, or 0 when nothing was chosen.
        QCOMPARE(spy.first().first().toInt(), select ? id : 0);
    }

    void emptyNameRefused_data()
    {
        addMemberColumn();
        addMemberRows();
    }

    void emptyNameRefused()
    {
        QFETCH(QString, name);
        const Member m = member(name);
        QScopedPointer<ReferenceEditDialog> edit(m.makeEdit());
        edit->show();
        QSignalSpy spy(edit.data(), &ReferenceEditDialog::itemUpdated);
        // An address is typed but no name, to show the rest of the form is kept after the refusal.
        child<QPlainTextEdit>(edit.data(), "tAdresse")->setPlainText(QStringLiteral("1 rue Haute"));
        QTest::mouseClick(button(edit.data(), "bModifier"), Qt::LeftButton);

        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Erreur"));
        QCOMPARE(shown.first().text, QStringLiteral("Vous devez remplir le champ nom"));
        QVERIFY(edit->isVisible());
        QCOMPARE(spy.size(), 0);
        QCOMPARE(child<QPlainTextEdit>(edit.data(), "tAdresse")->toPlainText(), QStringLiteral("1 rue Haute"));
        // Nothing reached the table.
        QVERIFY(m.all().isEmpty());
    }

    void formsAndScreenshots_data()
    {
        addMemberColumn();
        addMemberRows();
    }

    void formsAndScreenshots()
    {
        QFETCH(QString, name);
        const Member m = member(name);
        // Three rows, one inactive, so the screenshot shows a dimmed row as well.
        m.insert(row(QStringLiteral("Atelier Martin")));
        const int shownId = m.insert(row(QStringLiteral("Cabinet Lefèvre & Fils")));
        m.insert(row(QStringLiteral("Société des Eaux du Nord"), QStringLiteral("0")));

        QScopedPointer<ReferenceListDialog> dialog(m.makeList());
        // Sizes and button texts are checked before show; no row is selected on opening.
        QCOMPARE(dialog->size(), m.listSize);
        QVERIFY2(dialog->windowTitle().startsWith(QStringLiteral("Gestion des ")), qPrintable(dialog->windowTitle()));
        QCOMPARE(button(dialog.data(), "bAjouter")->text(), QStringLiteral("Ajouter"));
        QCOMPARE(button(dialog.data(), "bModifier")->text(), QStringLiteral("Modifier"));
        QCOMPARE(button(dialog.data(), "bSupprimer")->text(), QStringLiteral("Supprimer"));
        QCOMPARE(button(dialog.data(), "bFermer")->text(), QStringLiteral("Fermer"));
        QVERIFY(!button(dialog.data(), "bModifier")->isEnabled());
        QVERIFY(!button(dialog.data(), "bSupprimer")->isEnabled());
        // The window title is set to "Sociétés" for companies and "Liste" for the others before
        // the screenshot is taken.
        dialog->setWindowTitle(m.company ? QStringLiteral("Sociétés") : QStringLiteral("Liste"));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        auto* list = child<QListWidget>(dialog.data(), "listWidget");
        clickItem(list, itemNamed(list, QStringLiteral("Cabinet Lefèvre & Fils")));
        // The screenshot is named after the class in lower case, e.g. "gestionsociete".
        TestSupport::saveScreenshot(dialog.data(), m.listClass.toLower());

        QScopedPointer<ReferenceEditDialog> edit(m.makeEdit());
        QCOMPARE(edit->size(), m.editSize);
        // Company forms lack both the visible box and the comment box; the others have both.
        QCOMPARE(edit->findChild<QCheckBox*>("chActif") == nullptr, m.company);
        QCOMPARE(edit->findChild<QPlainTextEdit*>("tCommentaire") == nullptr, m.company);
        // The save button is named bModifier but labelled "OK" in both add and modify mode.
        QCOMPARE(button(edit.data(), "bModifier")->text(), QStringLiteral("OK"));
        // loadItem sets itemId to the loaded row.
        edit->loadItem(shownId);
        QCOMPARE(edit->itemId(), shownId);
        edit->setWindowTitle(m.modifyTitle);
        edit->show();
        QVERIFY(QTest::qWaitForWindowExposed(edit.data()));
        TestSupport::saveScreenshot(edit.data(), m.editClass.toLower());
    }
};

// Runs every test slot under a generated main with an application object, as the dialogs need.
QTEST_MAIN(TestReferenceDialogs)
#include "tst_reference_dialogs.moc"
