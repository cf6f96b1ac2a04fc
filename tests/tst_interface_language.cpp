// The toolkit's own texts (file dialogs, text field menus, standard buttons)
// are French once the program has prepared its application object, and
// untitled windows carry the program's name.

#include "applicationsetup.h"
#include "configuration.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

namespace {

// English words of the toolkit's dialogs and menus that are no French words.
const QStringList englishWords{
    "Look",    "in",      "File",     "Files",     "name",   "of",     "Cancel", "Open",   "Save",  "Choose",
    "Back",    "Forward", "Parent",   "Directory", "Create", "New",    "Folder", "List",   "View",  "Detail",
    "Name",    "Size",    "Modified", "Computer",  "Recent", "Places", "Undo",   "Redo",   "Cut",   "Copy",
    "Paste",   "Delete",  "Select",   "All",       "Yes",    "No",     "Close",  "Apply",  "Reset", "Help",
    "Discard", "Abort",   "Retry",    "Ignore",    "Show",   "Hide",   "Rename", "hidden", "files"};

// Texts as read: without shortcut marks and shortcut keys.
QStringList plain(QStringList texts)
{
    // Each '&' shortcut mark is removed, and only the part before the first tab is kept, because a
    // menu action carries its shortcut key after a tab: "&Copy\tCtrl+C" becomes "Copy". The list
    // is taken by value, so the caller's list is left unchanged.
    for (QString& text : texts)
        text = text.remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    return texts;
}

// The English words found in `texts`.
QStringList englishIn(const QStringList& texts)
{
    QStringList found;
    // Each text is split on runs of non-word characters, with Unicode properties on so that
    // accented letters stay inside their words: "Nom de fichier :" gives "Nom", "de" and
    // "fichier". Matching is by whole word and case-sensitive, so "Nom" is not caught by "Name".
    for (const QString& text : plain(texts)) {
        const QStringList words
            = text.split(QRegularExpression(QStringLiteral("[^\\w]+"), QRegularExpression::UseUnicodePropertiesOption),
                         Qt::SkipEmptyParts);
        for (const QString& word : words) {
            // A text is appended once for each English word in it, so "Save File" shows up twice.
            // The tests only compare the result with an empty list, so repeats change only what a
            // failure prints.
            if (englishWords.contains(word))
                found << text;
        }
    }
    return found;
}

// Every text a person can read in `widget`: labels, buttons, tool tips,
// combo entries and column titles.
QStringList readableTexts(QWidget* widget)
{
    // Only child widgets are read. The window title is not one of them, which is why the
    // configuration test adds the title itself.
    QStringList texts;
    for (QLabel* label : widget->findChildren<QLabel*>())
        texts << label->text();
    for (QAbstractButton* button : widget->findChildren<QAbstractButton*>())
        texts << button->text() << button->toolTip();
    for (QComboBox* combo : widget->findChildren<QComboBox*>()) {
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
    }
    for (QHeaderView* header : widget->findChildren<QHeaderView*>()) {
        for (int i = 0; i < header->count(); ++i)
            texts << header->model()->headerData(i, header->orientation()).toString();
    }
    // Buttons without tool tips and empty labels add empty strings. They are dropped so that size
    // checks such as "more than 10" count only real texts.
    texts.removeAll(QString());
    return texts;
}

} // namespace

class TestInterfaceLanguage : public QObject
{
    Q_OBJECT

private slots:
    // Prepares the application object as the program does. Every later test expects French texts
    // because of this step, so a failure here makes their results meaningless.
    void initTestCase() { QVERIFY(ApplicationSetup::apply(qApp)); }

    // The windows' titles already say "Ledgora - …": no display name is set,
    // which the desktop would add after each of them.
    void titlesNameTheProgramOnce()
    {
        // Qt returns the application name as the display name when none has been set, so the two
        // are equal only while no display name is set.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    }

    void fileDialogs_data()
    {
        // The mode is stored as an int and cast back to QFileDialog::AcceptMode before use.
        QTest::addColumn<int>("mode");
        QTest::newRow("open") << int(QFileDialog::AcceptOpen);
        QTest::newRow("save") << int(QFileDialog::AcceptSave);
    }

    void fileDialogs()
    {
        QFETCH(int, mode);
        QFileDialog dialog(nullptr, QStringLiteral("Ouvrir un fichier"), QDir::homePath(),
                           QStringLiteral("Ledgora (*.ldg)"));
        // The dialog Qt draws itself is forced, because a native dialog has no Qt child widgets to
        // read and takes its texts from the platform.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptMode(mode));
        dialog.show();
        // Waiting until the dialog is exposed lets it build and fill its widgets, such as header
        // columns and combo entries, before they are read.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        const QStringList texts = readableTexts(&dialog);
        // Needing more than 10 texts stops an empty or half-built dialog from passing the English
        // check with nothing to check.
        QVERIFY(texts.size() > 10);
        QCOMPARE(englishIn(texts), QStringList());
        // The labels the user reads first, in French.
        QCOMPARE(dialog.labelText(QFileDialog::FileName).remove(QLatin1Char('&')), QStringLiteral("Nom de fichier :"));
        QVERIFY(dialog.labelText(QFileDialog::Reject).contains(QStringLiteral("Annuler")));
    }

    // The program's own file dialogs, as the configuration opens them: French
    // titles and filters, nothing left in English.
    void configurationFileDialogs_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        // The first value of each row is the object name of the button that the configuration
        // window is searched for before it is clicked.
        QTest::newRow("open") << "bFile"
                              << "Ouvrir un registre";
        QTest::newRow("create") << "bNouveauFichier"
                                << "Enregistrer le registre";
    }

    void configurationFileDialogs()
    {
        QFETCH(QString, button);
        QFETCH(QString, title);
        Configuration configuration;
        configuration.show();
        QStringList texts;
        QStringList filters;
        QString shownTitle;
        // click() on a button that opens a modal dialog does not return until the dialog closes.
        // This zero-delay timer must be queued before the click, so that the lambda runs inside
        // the dialog's event loop, finds the dialog as the active modal widget, reads it and
        // closes it.
        QTimer::singleShot(0, &configuration, [&] {
            QFileDialog* dialog = nullptr;
            // QTRY_VERIFY polls until the dialog appears. A failing check inside the lambda only
            // leaves the lambda, so the checks after click() then fail on the values left empty.
            QTRY_VERIFY((dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) != nullptr);
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            shownTitle = dialog->windowTitle();
            texts = readableTexts(dialog) << dialog->windowTitle();
            filters = dialog->nameFilters();
            // Rejecting ends the dialog's event loop, so that click() returns and the checks below
            // can run.
            dialog->reject();
        });
        configuration.findChild<QAbstractButton*>(button)->click();

        QCOMPARE(shownTitle, title);
        QCOMPARE(filters, QStringList{QStringLiteral("Registres Ledgora (*.ldg)")});
        QVERIFY(texts.size() > 10);
        QCOMPARE(englishIn(texts), QStringList());
        for (const QString& text : texts) {
            // Each offending text is printed in the failure message, so a failure shows which
            // label still holds the English default.
            QVERIFY2(!text.contains(QStringLiteral("Save File")), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("Files (")), qPrintable(text));
        }
    }

    void textFieldMenu()
    {
        QLineEdit field;
        field.setText(QStringLiteral("Dupont"));
        // The menu returned belongs to the caller, and the scoped pointer deletes it when the test
        // ends.
        QScopedPointer<QMenu> menu(field.createStandardContextMenu());
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        // Separators are actions with empty text. Dropping them leaves only the entries a person
        // reads, and at least six are expected.
        texts.removeAll(QString());
        QVERIFY(texts.size() >= 6);
        QCOMPARE(englishIn(texts), QStringList());
        // plain() removes the shortcut mark and the shortcut key, so the whole entry can equal
        // "Copier".
        QVERIFY(plain(texts).contains(QStringLiteral("Copier")));
    }

    void standardButtons()
    {
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes
                             | QDialogButtonBox::No | QDialogButtonBox::Close);
        QStringList texts;
        for (QAbstractButton* button : box.buttons())
            texts << button->text();
        // All five standard buttons are read; for the check to pass, none may keep an English
        // word.
        QCOMPARE(englishIn(texts), QStringList());
        QVERIFY(plain(texts).contains(QStringLiteral("Oui")));
    }
};

QTEST_MAIN(TestInterfaceLanguage)
#include "tst_interface_language.moc"
