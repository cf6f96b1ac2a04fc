// Every main window page and dialog, opened at its default size in the
// program's own type (the same on every machine): no label, button or column
// head shows less than its whole text, every window has a French title, and
// the corrected interface texts are shown where the old ones were.

#include "aboutdialog.h"
#include "accountsdialog.h"
#include "adddialog.h"
#include "addecoledialog.h"
#include "addgedialog.h"
#include "addinterimdialog.h"
#include "addsocietedialog.h"
#include "alarmereport.h"
#include "applicationsetup.h"
#include "backupsdialog.h"
#include "configuration.h"
#include "dialogsetup.h"
#include "gestionecole.h"
#include "gestionge.h"
#include "gestioninterim.h"
#include "gestionsociete.h"
#include "importdialog.h"
#include "journaldialog.h"
#include "mainwindow.h"
#include "mentionsdialog.h"
#include "nouveaucontrat.h"
#include "permitalertsdialog.h"
#include "registerdocument.h"
#include "registerstore.h"
#include "retentiondialog.h"
#include "settings.h"
#include "statscharts.h"
#include "testsupport.h"
#include "userprompt.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

// Shown means shown on screen, not merely made.
bool shown(QWidget* widget)
{
    // isVisible() is true only when the widget and all its ancestors are shown, and the width test
    // also drops widgets a layout squeezed to nothing, which would otherwise report every text
    // they hold as cut.
    return widget->isVisible() && widget->width() > 0;
}

// Each ampersand not followed by another is dropped, because it only marks a keyboard shortcut and
// is not drawn: "&Ouvrir" becomes "Ouvrir", and "&&" becomes "&", the one ampersand that is drawn;
// the parameter is a copy, so the caller's text is untouched.
QString plain(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

// A text with line breaks needs only the width of its longest line: "12 rue Saint-Jean\n69005
// Lyon" is measured by its first line; an empty text gives 0.
int widest(const QFontMetrics& metrics, const QString& text)
{
    int width = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        width = qMax(width, metrics.horizontalAdvance(line));
    return width;
}

// "objectName « text » needs N px, has M" for each cut text in `window`.
QStringList cutTexts(QWidget* window)
{
    QStringList cut;
    // A text counts as cut only when it needs strictly more pixels than it has, so an exact fit
    // passes; each message names the widget by its objectName so a failing row points at the
    // widget.
    const auto report = [&cut](QWidget* widget, const QString& text, int needed, int has) {
        if (needed > has)
            cut << QStringLiteral("%1 « %2 » : %3 px pour %4").arg(widget->objectName(), text).arg(needed).arg(has);
    };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        // Rich text is skipped because its drawn width is not the advance of its markup;
        // mightBeRichText also catches labels left in automatic format whose text holds tags.
        if (!shown(label) || label->text().isEmpty() || label->textFormat() == Qt::RichText
            || Qt::mightBeRichText(label->text()))
            continue;
        // A wrapping label grows downward, so it is cut when the height it needs at its present
        // content width is more than the height it got; any other label is cut when its widest
        // line is wider than its contents less its margins.
        if (label->wordWrap())
            report(label, label->text(), label->heightForWidth(label->contentsRect().width()),
                   label->contentsRect().height());
        else
            report(label, label->text(), widest(label->fontMetrics(), label->text()),
                   label->contentsRect().width() - 2 * label->margin() - label->indent() * 0);
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // Measured without shortcut markers, since the underline they produce takes no width.
        const QString text = plain(button->text());
        if (!shown(button) || text.isEmpty())
            continue;
        // An icon adds its own width plus a 4 pixel gap before the text, for every kind of button
        // below.
        const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        if (auto* link = qobject_cast<QCommandLinkButton*>(button)) {
            // Its title is drawn in bold beside the icon, within small margins.
            QFont bold = link->font();
            bold.setBold(true);
            // With a 20 pixel icon the title needs 7 + 24 + 6 + its bold width + 4, that is its
            // bold width plus 41 pixels, checked against the whole button width.
            report(link, text, 7 + iconWidth + 6 + QFontMetrics(bold).horizontalAdvance(text) + 4, link->width());
        } else if (qobject_cast<QPushButton*>(button)) {
            QStyleOptionButton option;
            // initFrom copies the button's present rectangle and state, so the style returns the
            // room left inside this button's frame and padding at its actual size.
            option.initFrom(button);
            const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            report(button, text, iconWidth + button->fontMetrics().horizontalAdvance(text), contents.width());
        } else if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
            QStyleOptionButton option;
            option.initFrom(button);
            const QStyle::SubElement element
                = qobject_cast<QCheckBox*>(button) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
            const QRect contents = button->style()->subElementRect(element, &option, button);
            report(button, text, iconWidth + button->fontMetrics().horizontalAdvance(text), contents.width());
        } else if (auto* tool = qobject_cast<QToolButton*>(button)) {
            // A tool button's size hint follows its style settings for text and icon, so a width
            // below the hint means its text is not fully drawn.
            report(tool, text, tool->sizeHint().width(), tool->width());
        }
    }
    for (QHeaderView* header : window->findChildren<QHeaderView*>()) {
        // Only horizontal headers with a model are checked, since vertical ones show row numbers
        // and a header without a model has no texts to read.
        if (!shown(header) || header->orientation() != Qt::Horizontal || !header->model())
            continue;
        // The label is drawn between the section's margins, beside the sort
        // arrow on the sorted column; what does not fit is elided.
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const int arrow = header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
        for (int i = 0; i < header->count(); ++i) {
            const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
            if (header->isSectionHidden(i) || text.isEmpty())
                continue;
            // Only the sorted section pays for the arrow: with a margin of 4, an arrow of 12 and a
            // text of 80 pixels it needs 80 + 8 + 16 = 104 pixels, and 88 otherwise.
            const bool sorted = header->isSortIndicatorShown() && header->sortIndicatorSection() == i;
            report(header, text,
                   header->fontMetrics().horizontalAdvance(text) + 2 * margin + (sorted ? arrow + margin : 0),
                   header->sectionSize(i));
        }
    }
    // Fields show a value of usual length whole.
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
        // Password fields are skipped because they show bullets rather than the text, and empty
        // fields show nothing to cut.
        if (!shown(field) || field->text().isEmpty() || field->echoMode() != QLineEdit::Normal)
            continue;
        QStyleOptionFrame option;
        option.initFrom(field);
        // The frame width is set on the option so the style takes the frame off the contents
        // rectangle; a field drawn without a frame gets 0.
        option.lineWidth
            = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
        const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        // Margins set by the code on the field narrow the room for text further.
        const QMargins margins = field->textMargins();
        // The edit draws its text 2 pixels in from each side.
        report(field, field->text(), field->fontMetrics().horizontalAdvance(field->text()) + 4,
               contents.width() - margins.left() - margins.right());
    }
    // An empty list means every checked text in the window fits.
    return cut;
}

// Every text a person reads in `window`.
QStringList readableTexts(QWidget* window)
{
    // The title is the first entry; empty entries, such as a missing tooltip, are removed before
    // returning, so a row can never be satisfied by an empty string.
    QStringList texts{window->windowTitle()};
    for (QLabel* label : window->findChildren<QLabel*>())
        texts << label->text();
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        texts << plain(button->text()) << button->toolTip();
    for (QGroupBox* box : window->findChildren<QGroupBox*>())
        texts << box->title();
    for (QComboBox* combo : window->findChildren<QComboBox*>()) {
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
    }
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
    }
    for (QHeaderView* header : window->findChildren<QHeaderView*>()) {
        // The header's own orientation is used here, so the texts of vertical headers are
        // included, unlike in cutTexts.
        for (int i = 0; header->model() && i < header->count(); ++i)
            texts << header->model()->headerData(i, header->orientation()).toString();
    }
    texts.removeAll(QString());
    return texts;
}

} // namespace

// One main window, made and logged in once in initTestCase, serves every row; each row may open
// one dialog over it, which cleanup deletes.
class TestWindowTexts : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters m_installation;
    // Holds the register file and the attachment folder, and is removed when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    QScopedPointer<MainWindow> m_window;
    // The only dialog open at a time: setting a new one deletes the one before.
    QScopedPointer<QWidget> m_dialog;
    // Shared instance from RegisterStore::getInstance(); it is not owned here.
    RegisterStore* db = nullptr;
    // Id of the company inserted in initTestCase, made current for the session and given to the
    // import dialog.
    int m_societe = 0;

    template <class T> T* child(QWidget* parent, const char* name) const
    {
        // findChild searches all descendants by objectName.
        T* found = parent->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }

    // A dialog as its opener prepares it, shown at its default size.
    QWidget* showDialog(QDialog* dialog, const QString& title)
    {
        // The previous dialog, if any, is deleted here, so widgets of an earlier row are never
        // measured with this one.
        m_dialog.reset(dialog);
        prepareModalDialog(dialog, title);
        dialog->show();
        // Sizes and layouts are only final once the window is exposed, so measuring earlier could
        // report texts cut that are not.
        if (!QTest::qWaitForWindowExposed(dialog))
            qFatal("dialog not shown");
        return dialog;
    }

    // The main window on one of its tabs, or on a page of the lists.
    QWidget* showMainPage(const QString& tab, const char* listButton = nullptr)
    {
        // The tab is chosen by its visible text; when no tab has that text the current tab stays,
        // and the page checked is whichever was open.
        auto* tabs = child<QTabWidget>(m_window.data(), "menuTabWidget");
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == tab)
                tabs->setCurrentIndex(i);
        }
        if (listButton)
            child<QAbstractButton>(m_window.data(), listButton)->click();
        // The short wait lets the queued page change and layout run before the page is measured.
        QTest::qWait(50);
        return m_window.data();
    }

    // The person editor on its search page, or on the form of an employee or
    // of a trainee.
    QWidget* showEditor(bool form, bool trainee = false)
    {
        // A fresh editor on every call; showDialog takes ownership of it through m_dialog.
        auto* editor = new AddDialog(m_window.data());
        for (const FieldMap& person : db->persons().getPersonnesByBrouillon(0)) {
            // The comparison picks persons whose contract type is STAGIAIRE when trainee is true
            // and all others when it is false: for the employee form, Lucas Martin gives true ==
            // false and is skipped.
            if (form && (person.value("type_contrat") == QLatin1String("STAGIAIRE")) == trainee)
                editor->loadPersonne(person);
        }
        showDialog(editor,
                   form ? QStringLiteral("Ledgora - Éditer un(e) salarié(e)")
                        : QStringLiteral("Ledgora - Ajouter un(e) salarié(e)"));
        if (!form) {
            // The search page lists the persons found for a typed name.
            QTest::keyClicks(child<QLineEdit>(editor, "tSearchAdd"), QStringLiteral("Lef"));
            auto* found = child<QTableWidget>(editor, "listUserWidget");
            // qWaitFor polls the table until it has a row and is shown, up to its default timeout.
            if (!QTest::qWaitFor([found] { return found->rowCount() > 0 && found->isVisible(); }))
                qFatal("the search page shows no person");
        }
        return editor;
    }

    // Maps each row name to a function that opens that window; the map is rebuilt on every call,
    // so each call opens a new dialog, and the keys must match the window names used in
    // correctedTexts_data.
    QMap<QString, std::function<QWidget*()>> windows()
    {
        // The main window, captured by value as the parent of every dialog below.
        QWidget* w = m_window.data();
        return {
            {"accueil", [this] { return showMainPage(QStringLiteral("ACCUEIL")); }},
            {"registre", [this] { return showMainPage(QStringLiteral("ACCUEIL"), "btnListeActive"); }},
            {"en attente", [this] { return showMainPage(QStringLiteral("ACCUEIL"), "btnListeEnAttente"); }},
            {"filtres", [this] { return showMainPage(QStringLiteral("FILTRES")); }},
            {"impressions", [this] { return showMainPage(QStringLiteral("IMPRESSIONS")); }},
            {"statistiques", [this] { return showMainPage(QStringLiteral("STATISTIQUES")); }},
            {"configuration", [this, w] { return showDialog(new Configuration(w), QStringLiteral("Configuration")); }},
            {"à propos", [this, w] { return showDialog(new AboutDialog(w), QStringLiteral("À propos")); }},
            {"sociétés",
             [this, w] { return showDialog(new GestionSociete(w), QStringLiteral("Gestion des sociétés")); }},
            {"écoles",
             [this, w] {
                 return showDialog(new GestionEcole(w), QStringLiteral("Gestion des établissements scolaires"));
             }},
            {"groupements",
             [this, w] {
                 return showDialog(new GestionGE(w), QStringLiteral("Gestion des groupements d'employeurs"));
             }},
            {"intérims",
             [this, w] { return showDialog(new GestionInterim(w), QStringLiteral("Gestion des agences d'intérim")); }},
            {"accès", [this, w] { return showDialog(new AccountsDialog(w), QStringLiteral("Gestion des accès")); }},
            {"ajout société",
             [this, w] { return showDialog(new AddSocieteDialog(w), QStringLiteral("Ajouter une société")); }},
            {"ajout école",
             [this, w] { return showDialog(new AddEcoleDialog(w), QStringLiteral("Ajouter une école")); }},
            {"ajout groupement",
             [this, w] {
                 return showDialog(new AddGEDialog(w), QStringLiteral("Ajouter un groupement d'employeurs"));
             }},
            {"ajout intérim",
             [this, w] { return showDialog(new AddInterimDialog(w), QStringLiteral("Ajouter une agence d'intérim")); }},
            {"éditeur, recherche", [this] { return showEditor(false); }},
            {"éditeur, fiche", [this] { return showEditor(true); }},
            {"éditeur, stagiaire", [this] { return showEditor(true, true); }},
            {"nouveau contrat",
             [this, w] { return showDialog(new NouveauContrat(w), QStringLiteral("Nouveau contrat")); }},
            {"cartes à vérifier",
             [this, w] {
                 return showDialog(new PermitAlertsDialog(w), QStringLiteral("Ledgora - Carte étrangère à vérifier"));
             }},
            {"mentions manquantes",
             [this, w] { return showDialog(new MentionsDialog(w), QStringLiteral("Ledgora - Mentions manquantes")); }},
            {"départs",
             [this, w] { return showDialog(new RetentionDialog(w), QStringLiteral("Départs de plus de 5 ans")); }},
            {"sauvegardes", [this, w] { return showDialog(new BackupsDialog(w), QStringLiteral("Sauvegardes")); }},
            {"journal", [this, w] { return showDialog(new JournalDialog(w), QStringLiteral("Journal du registre")); }},
            {"import",
             [this, w] {
                 // The import dialog is opened on the shared store and the seeded company, reading
                 // a spreadsheet.
                 return showDialog(new ImportDialog(w, db, m_societe, ImportDialog::Source::Spreadsheet),
                                   QStringLiteral("Ledgora - Importer un tableau (CSV)"));
             }},
        };
    }

private slots:
    void initTestCase()
    {
        // The program's own type and French texts, as main() sets them.
        QVERIFY(ApplicationSetup::apply(qApp));
        // The first check is the family asked for and the second the family the font system
        // actually resolved, so a machine without that font fails here rather than with wrong
        // widths in every row.
        QCOMPARE(QApplication::font().family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("Liberation Sans"));
        UserPrompt::setTestMode(true);
        // Taken before the register exists; the calls below use it to fill the register.
        db = RegisterStore::getInstance();

        // Without the temporary folder no register can be made, so the test stops here.
        QVERIFY(m_dir.isValid());
        const QString path = m_dir.filePath(QStringLiteral("registre.ldg"));
        QVERIFY(TestSupport::createAndOpenRegister(path));
        // The settings point at the new register and its attachment folder, so the program uses
        // these and not a user's own files.
        Settings::setValue(Settings::filePath, path);
        Settings::setValue(Settings::attachmentDirPath, m_dir.filePath(QStringLiteral("pj")));
        // Long names, as real companies and persons have.
        m_societe = db->references().insertSociete({{"nom", "Boulangerie Pâtisserie Lefèvre et Fils du Vieux-Lyon"},
                                                    {"adresse", "12 rue Saint-Jean\n69005 Lyon"}});
        db->session().setCompanyId(m_societe);
        // The trainee is inserted and validated, so the trainee form has a person to load.
        const int trainee = db->persons().insertPersonne({{"nom", "Martin"},
                                                          {"prenom", "Lucas"},
                                                          {"sexe", "Homme"},
                                                          {"date_naissance", "03/09/2003"},
                                                          {"type_contrat", "STAGIAIRE"},
                                                          {"service", "Administration et comptabilité"},
                                                          {"poste", "Assistant comptable"},
                                                          {"stage_mission", "Préparation des déclarations sociales"},
                                                          {"stage_nom_tuteur", "Marie-Hélène Lefèvre-Delacroix"},
                                                          {"date_entree", "01/03/2024"}});
        QVERIFY(db->persons().validatePersonne(trainee));
        // Two identical employees are inserted and only the first is validated, so the second
        // stays as it was inserted.
        for (int i = 0; i < 2; ++i) {
            const int id = db->persons().insertPersonne({{"nom", "Lefèvre-Delacroix"},
                                                         {"prenom", "Marie-Hélène"},
                                                         {"nom_naissance", "Dupont-Montgolfier"},
                                                         {"sexe", "Femme"},
                                                         {"date_naissance", "12/04/1985"},
                                                         {"type_contrat", "C.D.I"},
                                                         {"service", "Administration et comptabilité"},
                                                         {"poste", "Responsable administrative et financière"},
                                                         {"date_entree", "01/02/2015"}});
            if (i == 0)
                QVERIFY(db->persons().validatePersonne(id));
        }

        Settings::setValue(Settings::lastSocieteId, m_societe);
        m_window.reset(new MainWindow);
        m_window->show();
        auto* pages = child<QStackedWidget>(m_window.data(), "mainStackedWidget");
        // QTRY waits for the stack to reach page 1 and for the login button to be enabled before
        // the fields are filled.
        QTRY_COMPARE(pages->currentIndex(), 1);
        QTRY_VERIFY(child<QPushButton>(m_window.data(), "bConnexion")->isEnabled());
        child<QLineEdit>(m_window.data(), "tPseudo")->setText(QStringLiteral("admin"));
        child<QLineEdit>(m_window.data(), "tPassword")->setText(TestSupport::testAdminPassword());
        child<QPushButton>(m_window.data(), "bConnexion")->click();
        // Page 2 is required at once after the click, with no wait.
        QCOMPARE(pages->currentIndex(), 2);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    }

    void cleanup()
    {
        // Runs after every row, so the next row starts with only the main window open.
        m_dialog.reset();
        UserPrompt::reset();
    }

    void cleanupTestCase()
    {
        // The dialog is deleted before the window because the window is its parent: deleting the
        // window first would also delete the dialog, which m_dialog would then delete again.
        m_dialog.reset();
        m_window.reset();
    }

    void nothingCut_data()
    {
        QTest::addColumn<QString>("window");
        // One row per window name, in the map's key order.
        for (const QString& name : windows().keys())
            QTest::newRow(qPrintable(name)) << name;
    }

    void nothingCut()
    {
        QFETCH(QString, window);
        QWidget* shownWindow = windows().value(window)();
        QVERIFY(shownWindow->isVisible());
        const QString title = shownWindow->windowTitle();
        QVERIFY(!title.isEmpty());
        // "Dialog" and "Form" are the titles Qt Designer gives new forms, so either one means the
        // window was never given its own title.
        QVERIFY2(title != QLatin1String("Dialog") && title != QLatin1String("Form"), qPrintable(title));
        // The program's name may appear in a title at most once, which catches a prefix added
        // twice.
        QVERIFY2(title.count(QStringLiteral("Ledgora")) <= 1, qPrintable(title));
        for (const QString& text : readableTexts(shownWindow)) {
            // No English file-dialog caption or file filter may remain among the readable texts.
            QVERIFY2(!text.contains(QStringLiteral("Save File")) && !text.contains(QStringLiteral("Files (")),
                     qPrintable(text));
        }
        const QStringList cut = cutTexts(shownWindow);
        // The failure message lists every cut text, one per line.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // Texts once misspelt: the old text is nowhere in the window, the
    // corrected one is shown there.
    void correctedTexts_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        const auto row = [](const char* window, const char* before, const char* after) {
            // Rows are named "window: corrected text", so the same word corrected in several
            // windows still gets distinct rows.
            QTest::addRow("%s: %s", window, after)
                << QString::fromUtf8(window) << QString::fromUtf8(before) << QString::fromUtf8(after);
        };
        row("configuration", "Ouvir un fichier existant :", "Ouvrir un fichier existant :");
        row("configuration", "Fichier de donnée", "Fichier de données");
        // The whole two-paragraph label text is one entry, because the checks below compare whole
        // texts.
        row("configuration",
            "Choisissez ou créez un fichier de données pour votre registre unique du personnel.\n\n"
            "Pensez à sauvegarder ce fichier régulierement !",
            "Choisissez ou créez un fichier de données pour votre registre unique du personnel.\n\n"
            "Pensez à sauvegarder ce fichier régulièrement !");
        row("statistiques", "Tous le monde", "Tout le monde");
        row("statistiques", "Status", "Statut");
        row("statistiques", "Periode", "Période");
        row("statistiques", "Decembre", "Décembre");
        row("statistiques", "Fevrier", "Février");
        row("statistiques", "Aout", "Août");
        row("statistiques", "Age", "Âge");
        row("impressions", "Decembre", "Décembre");
        row("accueil", "Date de mise en oeuvre : ", "Date de mise en œuvre : ");
        row("accueil", "Interims", "Intérims");
        row("filtres", "Groupement Employeur", "Groupement d'employeurs");
        row("éditeur, fiche", "Piéces jointes", "Pièces jointes");
        row("éditeur, fiche", "Rémuneration obligatoire", "Rémunération obligatoire");
        row("éditeur, fiche", "Selectionnez un groupement d'employeur :", "Sélectionnez un groupement d'employeurs :");
        row("éditeur, fiche", "Selectionnez une intérim :", "Sélectionnez une agence d'intérim :");
        row("éditeur, fiche", "Selectionnez un étalissement :", "Sélectionnez un établissement :");
        row("éditeur, fiche", "N°d'ordre du document", "N° d'ordre du document");
        row("éditeur, fiche", "Etablissement scolaire ou Universitaire en liaison",
            "Établissement scolaire ou universitaire en liaison");
        row("éditeur, fiche", "Mise à disposition par un groupement d'employeur",
            "Mise à disposition par un groupement d'employeurs");
        row("à propos", "A propos", "À propos");
        row("accès", "Societes", "Sociétés");
        row("cartes à vérifier", "E. Debut de validité", "E. Début de validité");
        row("cartes à vérifier", "Date de Convention", "Date de convention");
        row("registre", "E. Debut de validité", "E. Début de validité");
    }

    void correctedTexts()
    {
        QFETCH(QString, window);
        QFETCH(QString, before);
        QFETCH(QString, after);
        const QStringList texts = readableTexts(windows().value(window)());
        // QStringList::contains compares whole entries, so a text must equal the old one exactly
        // to fail; "Date de mise en œuvre : " must match with its trailing space.
        QVERIFY2(!texts.contains(before), qPrintable(before));
        // On failure every text the window shows is printed, separated by bars.
        QVERIFY2(texts.contains(after), qPrintable(texts.join(QLatin1String(" | "))));
    }

    // Texts of documents and charts once misspelt: the old text is gone from
    // what the program writes, the corrected one is there.
    void correctedDocumentTexts_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("permit report head") << "alertes"
                                            << "Echéance des autorisations"
                                            << "Échéance des autorisations";
        QTest::newRow("permit report foreigner") << "alertes"
                                                 << ">Etranger<"
                                                 << ">Étranger<";
        QTest::newRow("permit report school") << "alertes"
                                              << "Noms et Adresses"
                                              << "Noms et adresses";
        QTest::newRow("age title") << "âge"
                                   << "\"Age\""
                                   << "\"Âge\"";
        QTest::newRow("hiring trend") << "embauches"
                                      << "Evolution embauche"
                                      << "Évolution des embauches";
        QTest::newRow("trend") << "sexe"
                               << "Evolution -"
                               << "Évolution -";
        QTest::newRow("months") << "mois"
                                << "Decembre"
                                << "Décembre";
        QTest::newRow("months, February") << "mois"
                                          << "Fevrier"
                                          << "Février";
        QTest::newRow("months, August") << "mois"
                                        << "Aout"
                                        << "Août";
    }

    void correctedDocumentTexts()
    {
        QFETCH(QString, document);
        QFETCH(QString, before);
        QFETCH(QString, after);
        // Joins the script of every chart call, so a word is found whichever call writes it.
        const auto scripts = [](const QList<ScriptCall>& calls) {
            QString text;
            for (const ScriptCall& call : calls)
                text += call.script();
            return text;
        };
        StatsFilter filter;
        // A fixed date makes the charts independent of the day the test runs.
        filter.today = QDate(2024, 6, 1);
        // Each document is built only when its row asks for it.
        const QMap<QString, std::function<QString()>> documents{
            {"alertes", [] { return AlarmeReport::build(QStringLiteral("Tous"), {}); }},
            {"âge", [&] { return scripts(StatsCharts::drawAge(filter)); }},
            {"embauches", [&] { return scripts(StatsCharts::drawEmbauches(filter)); }},
            {"sexe", [&] { return scripts(StatsCharts::drawSexe(filter)); }},
            {"mois", [] { return printMonthNames().join(QLatin1Char(' ')); }},
        };
        const QString text = documents.value(document)();
        QVERIFY2(!text.contains(before), qPrintable(before));
        // Only the first 3000 characters are printed on failure, to keep the message readable.
        QVERIFY2(text.contains(after), qPrintable(text.left(3000)));
    }
};

// The test needs its own main because this attribute must be set before the application object is
// made.
int main(int argc, char* argv[])
{
    // The statistics page starts the web engine.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWindowTexts test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window_texts.moc"
