// Foreign workers' permit alerts: the rule shared by the status-bar count
// and the dialog, the installation's horizon, the dialog's list and company
// filter, its printed report and the opening from the main window.

#include "adddialog.h"
#include "alarmereport.h"
#include "installation.h"
#include "mainwindow.h"
#include "mytablewidget.h"
#include "openeditor.h"
#include "permitalerts.h"
#include "permitalertsdialog.h"
#include "personlists.h"
#include "registerstore.h"
#include "settings.h"
#include "testsupport.h"
#include "urlcatcher.h"
#include "userprompt.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QtTest>

#include <functional>

#include <ctime>

namespace {

// Qt Test suite that checks the permit alert rule, its horizon setting, the alert dialog's table
// and company filter, the HTML report and its printing to PDF, and how the main window opens the
// dialog and keeps its count up to date. Before each test, init opens a fresh register, removes
// the horizon key, marks two nationalities as EU and logs in as an administrator; cleanup undoes
// the horizon and the login. Helpers insert companies and workers directly through the register
// store, so each test builds only the data it needs. Modal dialogs block the click that opens
// them, so whenModal schedules the test's checks before that click. StoringParent takes the place
// of the opener that receives saves forwarded by the dialog.
const QString dmy = QStringLiteral("dd/MM/yyyy");

// Formats a date as dd/MM/yyyy, the form typed in the editor and stored by insertPersonne; for
// example, the first of February 2020 becomes "01/02/2020".
QString typed(const QDate& date)
{
    return date.toString(dmy);
}

// Stands for the main window: stores what the dialog forwards from the editor.
class StoringParent : public QWidget
{
    Q_OBJECT
public:
    // Every id passed to the slot, in call order, including refused calls, so a test can count how
    // many saves the dialog forwarded.
    QList<int> saved;
    // When true the slot still records the id but returns false without writing, as a refusing
    // opener would.
    bool refuse = false;
public slots:
    bool updatePersonneIntoDb(int id, QMap<QString, QString> data)
    {
        saved << id;
        // The id is recorded before the refusal check, so a refused save still appears in `saved`.
        return !refuse && RegisterStore::getInstance()->persons().updatePersonne(id, data);
    }
};

// Runs `action` on the modal dialog of class T once it is shown, polling for
// about ten seconds.
template <class T> void whenModal(std::function<void(T*)> action, int tries = 1000)
{
    // Each attempt waits 10 ms, so the default 1000 tries give up after about ten seconds; a test
    // sees that through its own `ran` flag staying false.
    QTimer::singleShot(10, [=] {
        // Only the active modal widget is checked, so the action runs on the topmost modal dialog,
        // which matters when one modal opens another.
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        // The cast fails while another modal is still on top or before exec() has shown the
        // dialog; the helper then reschedules itself with one try fewer.
        if (!dialog || !dialog->isVisible()) {
            if (tries > 0)
                whenModal<T>(action, tries - 1);
            return;
        }
        // Runs inside the dialog's event loop, so the action must close the dialog or the blocked
        // click in the test never returns.
        action(dialog);
    });
}

// Counts the places where `part` appears in `text`, which the report checks use to make sure a
// marker appears once per page.
int occurrences(const QString& text, const QString& part)
{
    return text.count(part);
}

} // namespace

// Test slots run in declaration order, but each starts from the state init sets up, so none
// depends on data left by another.
class TestAlarme : public QObject
{
    Q_OBJECT

private:
    // Creates and opens a new register for each test and gives file paths for extra registers.
    TestSupport::TestRegisters m_registers;
    // The register store singleton, taken once in initTestCase and used directly to insert and
    // read rows.
    RegisterStore* db = nullptr;
    // Grows with each call to openLoggedInWindow so that every main-window test opens a register
    // file with its own name.
    int m_windows = 0;

    // Writes the horizon into the installation's INI file, where the code under test reads it.
    static void setHorizon(const QString& value)
    {
        QSettings ini(Installation::filePath(), QSettings::IniFormat);
        // A null string removes the key so the default horizon applies; an empty but non-null
        // string would be stored as a value.
        if (value.isNull())
            ini.remove(QStringLiteral("alertHorizonMonths"));
        else
            ini.setValue(QStringLiteral("alertHorizonMonths"), value);
    }

    // Inserts an active company with an empty address and phone and returns the id that
    // insertSociete gives it.
    int addSociete(const QString& nom)
    {
        // Address and phone are passed empty because only the name matters to these tests.
        return db->references().insertSociete({{QStringLiteral("nom"), nom},
                                               {QStringLiteral("adresse"), QString()},
                                               {QStringLiteral("telephone"), QString()}});
    }

    // A validated foreign worker (unless `validated` is false) of `societeId`.
    int addWorker(int societeId, const QString& nom, const QDate& permitEnd, FieldMap extra = {}, bool validated = true)
    {
        // Defaults describe a non-EU worker with a permanent contract; an invalid permitEnd stores
        // an empty end date, which the rule never lists.
        FieldMap personne{{QStringLiteral("nom"), nom},
                          {QStringLiteral("prenom"), QStringLiteral("Amine")},
                          {QStringLiteral("poste"), QStringLiteral("Plongeur")},
                          {QStringLiteral("type_contrat"), QStringLiteral("C.D.I")},
                          {QStringLiteral("date_entree"), QStringLiteral("01/02/2020")},
                          {QStringLiteral("nationalite"), QStringLiteral("Marocaine")},
                          {QStringLiteral("date_naissance"), QStringLiteral("12/05/1988")},
                          {QStringLiteral("etr_date_fin"), permitEnd.isNull() ? QString() : typed(permitEnd)}};
        // Entries in `extra` replace the defaults, which is how a test sets the nationality, the
        // departure date or the partner.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            personne.insert(it.key(), it.value());
        // insertPersonne files the worker under the session's current company, so the session is
        // pointed at the target company only for the insert and then restored.
        const int saved = db->session().companyId();
        db->session().setCompanyId(societeId);
        const int id = db->persons().insertPersonne(personne);
        db->session().setCompanyId(saved);
        // A worker that is not validated stays a draft, which the rule ignores.
        if (validated)
            db->persons().validatePersonne(id);
        return id;
    }

    // The administrator flag is sent as "1" or "0". For a non-administrator, `access` holds the
    // ids of the companies it may see, and an empty value gives it none.
    void loginAs(bool administrator, const QString& access = QString())
    {
        db->session().logIn(
            {{QStringLiteral("pseudo"), QStringLiteral("test")},
             {QStringLiteral("administrator"), administrator ? QStringLiteral("1") : QStringLiteral("0")},
             {QStringLiteral("societe_acces"), access}});
    }

    // Keeps the rule's row order, so comparing the result also checks the order.
    static QStringList names(const FieldMapList& personnes)
    {
        QStringList list;
        for (const FieldMap& p : personnes)
            list << p.value(QStringLiteral("nom"));
        return list;
    }

    // Reads one table column from top to bottom; every cell of the column must hold an item.
    static QStringList column(const QTableWidget* table, int column)
    {
        QStringList texts;
        for (int row = 0; row < table->rowCount(); ++row)
            texts << table->item(row, column)->text();
        return texts;
    }

    // Returns the combo's labels in their shown order, including the "all companies" entry at
    // index 0.
    static QStringList comboTexts(const QComboBox* combo)
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }

    // Fills each cell with a label made of its row and column, so row 2, column 4 reads "r2c4" and
    // its position in the HTML can be checked.
    static QList<QStringList> reportRows(int count)
    {
        QList<QStringList> rows;
        for (int i = 0; i < count; ++i) {
            QStringList row;
            // Uses the report's own column count, so each row is the size that build expects.
            for (int c = 0; c < AlarmeReport::reportColumns; ++c)
                row << QStringLiteral("r%1c%2").arg(i).arg(c);
            rows << row;
        }
        return rows;
    }

    // The text the web engine renders for `html`.
    static QString renderedText(const QString& html)
    {
        // Loads the HTML into an off-screen page, which lets a test compare the text a reader sees
        // with the escaped markup.
        QWebEnginePage page;
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        // An empty base URL is enough because the report needs no external resources.
        page.setHtml(html, QUrl());
        // A load that does not finish within 30 seconds gives an empty string, so the caller's
        // contains checks fail instead of hanging.
        if (!loaded.wait(30000))
            return QString();
        QString text;
        bool done = false;
        // runJavaScript answers asynchronously; the callback writes into locals captured by
        // reference, which stay alive because the function waits below before it returns.
        page.runJavaScript(QStringLiteral("document.body.innerText"), [&](const QVariant& result) {
            text = result.toString();
            done = true;
        });
        // The wait keeps processing events so that the script result can arrive.
        if (!QTest::qWaitFor([&] { return done; }, 30000))
            return QString();
        return text;
    }

private slots:
    // Runs once before all tests, not before each one.
    void initTestCase()
    {
        // In test mode, prompts are recorded for takeShown and answered from queueAnswer instead
        // of showing real message boxes.
        UserPrompt::setTestMode(true);
        db = RegisterStore::getInstance();
    }

    // Runs before every test function and every data row.
    void init()
    {
        // A new empty register per test, so no alert left by an earlier test can show up in a
        // count.
        QVERIFY(m_registers.openNew());
        // A horizon left by a failed earlier run would change which workers the rule lists.
        setHorizon(QString());
        // Marks the two nationalities as EU, so an Italian worker must be left out while the
        // Moroccan default is listed.
        db->references().setNationalites(
            db->references().nationalites(),
            {{{QStringLiteral("label"), QStringLiteral("Française")}, {QStringLiteral("is_eu"), "1"}},
             {{QStringLiteral("label"), QStringLiteral("Italienne")}, {QStringLiteral("is_eu"), "1"}}});
        // The administrator sees every company, so tests that don't check rights see all alerts.
        loginAs(true);
        // Drops prompts recorded and answers queued by an earlier test, so the takeShown counts
        // here start from zero.
        UserPrompt::reset();
        // An empty answer clears any print dialog hook an earlier test installed.
        PermitAlertsDialog::setPrintDialogAnswer({});
    }

    // Runs after each test even when it failed, so the INI key and the session never leak into the
    // next test.
    void cleanup()
    {
        setHorizon(QString());
        db->session().logOut();
        PermitAlertsDialog::setPrintDialogAnswer({});
    }

    // --- The rule -------------------------------------------------------

    void rule_data()
    {
        // Each row describes one worker; `delai` is the expected text of the first column, or null
        // when the rule must not list the worker.
        QTest::addColumn<QDate>("permitEnd");
        QTest::addColumn<QString>("nationalite");
        QTest::addColumn<QString>("sortie");
        QTest::addColumn<bool>("validated");
        QTest::addColumn<QString>("horizon"); // alertHorizonMonths; null = absent
        QTest::addColumn<QString>("delai"); // "Délais" when listed, null when not

        // Dates are relative to today, so the rows keep working on any day; if today is 10 March,
        // the row one month ahead ends 10 April and is not listed, while 9 April is listed as "30
        // jours".
        const QDate today = QDate::currentDate();
        const QString none;
        const QString marocaine = QStringLiteral("Marocaine");
        // The default horizon is one month and its end is excluded, so a permit ending exactly one
        // month ahead gives no alert.
        QTest::newRow("exactly one month ahead") << today.addMonths(1) << marocaine << none << true << none << none;
        QTest::newRow("the day before") << today.addMonths(1).addDays(-1) << marocaine << none << true << none
                                        << QString::number(today.daysTo(today.addMonths(1).addDays(-1)))
                + QStringLiteral(" jours");
        // A permit ending today counts as zero days left and is still listed.
        QTest::newRow("ends today") << today << marocaine << none << true << none << QStringLiteral("0 jours");
        // Expired permits stay listed, with a negative count of days.
        QTest::newRow("three days ago") << today.addDays(-3) << marocaine << none << true << none
                                        << QStringLiteral("-3 jours");
        QTest::newRow("ended last year") << today.addYears(-1) << marocaine << none << true << none
                                         << QString::number(today.daysTo(today.addYears(-1)))
                + QStringLiteral(" jours");
        // An EU nationality gives no alert even when the permit ends in five days.
        QTest::newRow("EU nationality") << today.addDays(5) << QStringLiteral("Italienne") << none << true << none
                                        << none;
        // An empty nationality is not in the EU list, so the worker is still listed.
        QTest::newRow("no nationality") << today.addDays(5) << QString() << none << true << none
                                        << QStringLiteral("5 jours");
        QTest::newRow("empty end date") << QDate() << marocaine << none << true << none << none;
        // A departure date in the past takes the worker out of the list.
        QTest::newRow("has left") << today.addDays(5) << marocaine << typed(today.addDays(-1)) << true << none << none;
        // The `validated` flag false leaves the worker a draft, which is not listed.
        QTest::newRow("draft") << today.addDays(5) << marocaine << none << false << none << none;
        QTest::newRow("ten weeks, default horizon") << today.addDays(70) << marocaine << none << true << none << none;
        // With a three-month horizon, 70 days ahead falls inside it.
        QTest::newRow("ten weeks, 3 months")
            << today.addDays(70) << marocaine << none << true << QStringLiteral("3") << QStringLiteral("70 jours");
        QTest::newRow("3 months ahead, 3 months")
            << today.addMonths(3) << marocaine << none << true << QStringLiteral("3") << none;
        QTest::newRow("eleven months, 12 months")
            << today.addMonths(11) << marocaine << none << true << QStringLiteral("12")
            << QString::number(today.daysTo(today.addMonths(11))) + QStringLiteral(" jours");
        // 13 is outside the accepted range, so the horizon falls back to one month and 70 days is
        // too far.
        QTest::newRow("ten weeks, bad horizon 13")
            << today.addDays(70) << marocaine << none << true << QStringLiteral("13") << none;
        QTest::newRow("ten weeks, bad horizon text")
            << today.addDays(70) << marocaine << none << true << QStringLiteral("trois") << none;
        // 0 is also rejected; with the fallback of one month the day before is listed, as with the
        // default.
        QTest::newRow("the day before, bad horizon 0")
            << today.addMonths(1).addDays(-1) << marocaine << none << true << QStringLiteral("0")
            << QString::number(today.daysTo(today.addMonths(1).addDays(-1))) + QStringLiteral(" jours");
    }

    void rule()
    {
        QFETCH(QDate, permitEnd);
        QFETCH(QString, nationalite);
        QFETCH(QString, sortie);
        QFETCH(bool, validated);
        QFETCH(QString, horizon);
        QFETCH(QString, delai);

        // Set before the rule runs, because alertPersonnes reads the horizon on each call.
        setHorizon(horizon);
        const int societe = addSociete(QStringLiteral("Atelier"));
        FieldMap extra{{QStringLiteral("nationalite"), nationalite}};
        // Only a non-empty departure date is stored; the other rows leave the field unset.
        if (!sortie.isEmpty())
            extra.insert(QStringLiteral("date_sortie"), sortie);
        const int id = addWorker(societe, QStringLiteral("Alaoui"), permitEnd, extra, validated);
        QVERIFY(id > 0);

        // Only the horizon values used in rule_data are considered: absent, 3 and 12 are valid,
        // and the others must produce a warning that names the key.
        const bool badHorizon = !horizon.isNull() && horizon != QLatin1String("3") && horizon != QLatin1String("12");
        if (badHorizon)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("alertHorizonMonths")));
        // Called without a company, so the rule covers every company the logged-in account may
        // see.
        const FieldMapList found = PermitAlerts::alertPersonnes(db);
        // A null expectation means the worker must be absent; this also guards the first() calls
        // below.
        if (delai.isNull()) {
            QVERIFY(found.isEmpty());
            return;
        }
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().value(QStringLiteral("id")).toInt(), id);
        QCOMPARE(found.first().value(QStringLiteral("nom_societe")), QStringLiteral("Atelier"));
        QCOMPARE(PermitAlerts::alertColumns(found.first()).at(0), delai);
    }

    // The horizon and "Délais" follow the local calendar, not the database's
    // UTC clock: checked in a time zone whose date is not UTC's right now.
    void ruleUsesLocalDate()
    {
        // TZ is saved so that it can be restored before any check, because a failed check returns
        // at once.
        const QByteArray savedTz = qgetenv("TZ");
        // The zone is chosen from the UTC hour so that the local date always differs from UTC's.
        const int utcHour = QDateTime::currentDateTimeUtc().time().hour();
        // With POSIX TZ syntax "LOC-14" is fourteen hours ahead of UTC. At 10:00 UTC it is already
        // midnight of the next day locally, and before 10:00 UTC "LOC+12" is still on the previous
        // day.
        qputenv("TZ", utcHour >= 10 ? "LOC-14" : "LOC+12"); // UTC+14 or UTC-12
        // Makes the C library reread TZ, so QDate::currentDate below uses the new zone.
        tzset();
        const QDate today = QDate::currentDate();
        // Recorded before TZ is restored; if it is false the zone switch had no effect and the
        // test would prove nothing.
        const bool differs = today != QDateTime::currentDateTimeUtc().date();

        const int societe = addSociete(QStringLiteral("Atelier"));
        addWorker(societe, QStringLiteral("Aujourdhui"), today);
        addWorker(societe, QStringLiteral("Veille"), today.addMonths(1).addDays(-1));
        // A permit ending exactly one local month ahead must be left out; with a UTC clock the day
        // boundary would be shifted.
        addWorker(societe, QStringLiteral("UnMois"), today.addMonths(1));
        const FieldMapList found = PermitAlerts::alertPersonnes(db);
        QStringList delais;
        for (const FieldMap& personne : found)
            delais << PermitAlerts::alertColumns(personne).at(0);

        // The environment is restored before the assertions so that a failure does not leave the
        // process in the test zone.
        if (savedTz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", savedTz);
        tzset();
        QVERIFY(differs);
        // The first two workers are listed in order of end date and the worker one month ahead is
        // not.
        QCOMPARE(names(found), (QStringList{"Aujourdhui", "Veille"}));
        QCOMPARE(delais.first(), QStringLiteral("0 jours"));
    }

    // `months` is the horizon the installation must report, and `warned` says whether a warning is
    // expected.
    void horizonSetting_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("months");
        QTest::addColumn<bool>("warned");
        // With no key the default of one month applies silently.
        QTest::newRow("absent") << QString() << 1 << false;
        QTest::newRow("1") << QStringLiteral("1") << 1 << false;
        QTest::newRow("4") << QStringLiteral("4") << 4 << false;
        QTest::newRow("12") << QStringLiteral("12") << 12 << false;
        // Zero, negative, above 12, fractional or non-numeric values all fall back to one month
        // with a warning.
        QTest::newRow("0") << QStringLiteral("0") << 1 << true;
        QTest::newRow("-2") << QStringLiteral("-2") << 1 << true;
        QTest::newRow("13") << QStringLiteral("13") << 1 << true;
        QTest::newRow("2.5") << QStringLiteral("2.5") << 1 << true;
        QTest::newRow("deux") << QStringLiteral("deux") << 1 << true;
    }

    // Reads the horizon through Installation directly, apart from the alert rule.
    void horizonSetting()
    {
        QFETCH(QString, value);
        QFETCH(int, months);
        QFETCH(bool, warned);
        setHorizon(value);
        if (warned)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("alertHorizonMonths.*") + value));
        // The warning must mention the key followed by the bad value; otherwise the test framework
        // reports an unexpected message.
        QCOMPARE(Installation::alertHorizonMonths(), months);
    }

    // Shows that rows are sorted by end date and that a deactivated company's workers are dropped,
    // whether or not the call filters by company.
    void rowOrderAndDeactivatedCompany()
    {
        const QDate soon = QDate::currentDate().addDays(10);
        const int atelier = addSociete(QStringLiteral("Atelier"));
        const int fermee = addSociete(QStringLiteral("Fermée"));
        addWorker(atelier, QStringLiteral("Premier"), soon);
        addWorker(fermee, QStringLiteral("Fermé"), soon);
        // This worker's permit ends twenty days before the others', so it must come first even
        // though it was inserted later.
        addWorker(atelier, QStringLiteral("Second"), soon.addDays(-20));
        addWorker(atelier, QStringLiteral("Troisième"), soon);
        // The company already has a worker, so it is deactivated rather than removed, and its id
        // stays valid for the filter call below.
        QVERIFY(db->references().deleteSociete(fermee)); // has entries: deactivated
        // The permit that ends first comes first; equal ends by register number.
        QCOMPARE(names(PermitAlerts::alertPersonnes(db)), (QStringList{"Second", "Premier", "Troisième"}));
        // Filtering by the deactivated company gives nothing, not that company's workers.
        QVERIFY(PermitAlerts::alertPersonnes(db, fermee).isEmpty());
    }

    // A non-administrator sees only the companies listed in its access, both in the rule and in
    // the dialog.
    void accountRights()
    {
        const QDate soon = QDate::currentDate().addDays(10);
        const int atelier = addSociete(QStringLiteral("Atelier"));
        const int boulangerie = addSociete(QStringLiteral("Boulangerie"));
        addWorker(atelier, QStringLiteral("Atelier-1"), soon);
        addWorker(boulangerie, QStringLiteral("Boulangerie-1"), soon);

        // Access is a company id stored as text.
        loginAs(false, QString::number(boulangerie));
        QCOMPARE(names(PermitAlerts::alertPersonnes(db)), QStringList{"Boulangerie-1"});
        QVERIFY(PermitAlerts::alertPersonnes(db, atelier).isEmpty());

        PermitAlertsDialog dialog;
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("cSocieteList"));
        // The dialog's company list is limited to the account's companies, after the "all
        // companies" entry.
        QCOMPARE(comboTexts(combo), (QStringList{"Toutes", "Boulangerie"}));
        QCOMPARE(column(dialog.findChild<MyTableWidget*>(QStringLiteral("listUserWidget")), PermitAlerts::Nom),
                 QStringList{"Boulangerie-1"});

        // A non-administrator with empty access sees no alert at all.
        loginAs(false, QString());
        QVERIFY(PermitAlerts::alertPersonnes(db).isEmpty());
    }

    // --- The list -------------------------------------------------------

    void columns()
    {
        // One worker with every displayed field filled, so each of the 30 columns can be checked
        // in order.
        const int societe = addSociete(QStringLiteral("Atelier"));
        const QDate end = QDate::currentDate().addDays(12);
        // The permit ends in 12 days, inside the default horizon, so the delay column reads "12
        // jours".
        const int id = addWorker(societe, QStringLiteral("Alaoui"), end,
                                 {{QStringLiteral("nom_naissance"), QStringLiteral("Benali")},
                                  {QStringLiteral("sexe"), QStringLiteral("Masculin")},
                                  {QStringLiteral("date_naissance"), QStringLiteral("03/04/1990")},
                                  {QStringLiteral("poste"), QStringLiteral("Cuisinier")},
                                  {QStringLiteral("service"), QStringLiteral("Cuisine")},
                                  {QStringLiteral("temps_partiel"), QStringLiteral("1")},
                                  {QStringLiteral("cadre"), QStringLiteral("0")},
                                  {QStringLiteral("numero_ss"), QStringLiteral("190049912345678")},
                                  {QStringLiteral("autorisation_debut"), QStringLiteral("25/01/2020")},
                                  {QStringLiteral("etr_type_doc"), QStringLiteral("Titre de séjour")},
                                  {QStringLiteral("etr_num_doc"), QStringLiteral("TS-42")},
                                  {QStringLiteral("etr_date_debut"), QStringLiteral("05/06/2021")},
                                  {QStringLiteral("ge_societe_text"), QStringLiteral("GE Sud")},
                                  {QStringLiteral("stage_num_conv"), QStringLiteral("C-7")},
                                  {QStringLiteral("stage_remuneration"), QStringLiteral("1")},
                                  {QStringLiteral("stage_mission"), QStringLiteral("Accueil")},
                                  {QStringLiteral("stage_nom_tuteur"), QStringLiteral("Durand")},
                                  {QStringLiteral("stage_fonction_tuteur"), QStringLiteral("Chef")},
                                  {QStringLiteral("lieu"), QStringLiteral("Lyon")}});

        // The dialog loads the list when it is constructed, before it is shown.
        PermitAlertsDialog dialog;
        auto* table = dialog.findChild<MyTableWidget*>(QStringLiteral("listUserWidget"));
        QCOMPARE(table->rowCount(), 1);
        // The dialog shows 30 columns in total; the first three are delay, end of validity and
        // document number.
        QCOMPARE(table->columnCount(), 30);
        QStringList texts = column(table, 0);
        for (int c = 1; c < 30; ++c)
            texts << table->item(0, c)->text();
        // What says how urgent it is first: delay, end of validity, permit number.
        const QStringList expected{"12 jours",   typed(end),  "TS-42",
                                   "Atelier",    "Alaoui",    "Benali",
                                   "Amine",      "M",         "03/04/1990",
                                   "Cuisinier",  "Cuisine",   "C.D.I",
                                   "1",          "0",         "190049912345678",
                                   "01/02/2020", "",          "25/01/2020",
                                   "",           "Marocaine", QString::fromUtf8("Titre de séjour"),
                                   "05/06/2021", "GE Sud",    "",
                                   "C-7",        "1",         "Accueil",
                                   "Durand",     "Chef",      "Lyon"};
        QCOMPARE(texts, expected);

        // The delay cell keeps the worker's id in Qt::UserRole, which editing from the list relies
        // on.
        QCOMPARE(table->item(0, PermitAlerts::Delais)->data(Qt::UserRole).toInt(), id);
        QCOMPARE(table->item(0, PermitAlerts::Societe)->data(Qt::UserRole).toInt(), societe);
        // The company cell keeps its default background; only the urgency columns are coloured.
        QCOMPARE(table->item(0, PermitAlerts::Societe)->background().style(), Qt::NoBrush);

        // A school, when there is one, is the partner.
        FieldMap intern = db->persons().getPersonne(id);
        // Changes only the map in memory: alertColumns works on a plain map, so a school name can
        // be tried without saving it.
        intern[QStringLiteral("stage_ecole_text")] = QStringLiteral("Lycée Hôtelier");
        // With both a school and an employer group, the partner column shows the school.
        QCOMPARE(PermitAlerts::alertColumns(intern).at(PermitAlerts::Partenaire), QString::fromUtf8("Lycée Hôtelier"));
    }

    // The most urgent first, expired permits in red, the others in orange.
    void urgencyOrderAndColours()
    {
        // Inserted out of order, so the check shows that the table sorts by end date and not by
        // register number.
        const QDate today = QDate::currentDate();
        const int atelier = addSociete(QStringLiteral("Atelier"));
        addWorker(atelier, QStringLiteral("DixJours"), today.addDays(10));
        addWorker(atelier, QStringLiteral("Expire3"), today.addDays(-3));
        addWorker(atelier, QStringLiteral("DeuxJours"), today.addDays(2));
        addWorker(atelier, QStringLiteral("Expire30"), today.addDays(-30));
        addWorker(atelier, QStringLiteral("Aujourdhui"), today);

        PermitAlertsDialog dialog;
        auto* table = dialog.findChild<MyTableWidget*>(QStringLiteral("listUserWidget"));
        // Ascending end date puts the longest-expired first and the furthest deadline last.
        QCOMPARE(column(table, PermitAlerts::Nom),
                 (QStringList{"Expire30", "Expire3", "Aujourdhui", "DeuxJours", "DixJours"}));
        QCOMPARE(column(table, PermitAlerts::Delais),
                 (QStringList{"-30 jours", "-3 jours", "0 jours", "2 jours", "10 jours"}));
        // Rows one and two have negative delays and are red; from zero days on the row takes the
        // within-horizon colour.
        const QList<QColor> expected{PermitAlertsDialog::expiredColour(), PermitAlertsDialog::expiredColour(),
                                     PermitAlertsDialog::withinHorizonColour(),
                                     PermitAlertsDialog::withinHorizonColour(),
                                     PermitAlertsDialog::withinHorizonColour()};
        // Red with alpha 100, so the text stays readable on the tint.
        QCOMPARE(PermitAlertsDialog::expiredColour(), QColor(255, 0, 0, 100));
        QVERIFY(PermitAlertsDialog::withinHorizonColour() != PermitAlertsDialog::expiredColour());
        // Only the delay and end-of-validity cells are tinted; the name column is checked to stay
        // plain.
        for (int row = 0; row < table->rowCount(); ++row) {
            for (const int c : {PermitAlerts::Delais, PermitAlerts::EtrDateFin}) {
                QCOMPARE(table->item(row, c)->background().color(), expected.at(row));
                QVERIFY(table->item(row, c)->background().style() != Qt::NoBrush);
            }
            QCOMPARE(table->item(row, PermitAlerts::Nom)->background().style(), Qt::NoBrush);
        }
        // Saves an image of the dialog; it checks nothing.
        TestSupport::saveScreenshot(&dialog, QStringLiteral("alarme-urgence"));
    }

    // Checks the dialog's fixed layout with an empty register.
    void form()
    {
        PermitAlertsDialog dialog;
        QCOMPARE(dialog.size(), QSize(786, 600));
        auto* table = dialog.findChild<MyTableWidget*>(QStringLiteral("listUserWidget"));
        QVERIFY(table);
        QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("printButton"))->text(), QStringLiteral("Imprimer"));
        QStringList headers;
        for (int c = 0; c < table->columnCount(); ++c) {
            headers << table->horizontalHeaderItem(c)->text();
            // Only the name, job and entry date headers are bold.
            QCOMPARE(table->horizontalHeaderItem(c)->font().bold(),
                     c == PermitAlerts::Nom || c == PermitAlerts::Emploi || c == PermitAlerts::DateEntree);
        }
        QCOMPARE(headers.size(), 30);
        QCOMPARE(headers.mid(0, 5),
                 (QStringList{QString::fromUtf8("Délais"), QString::fromUtf8("E. Fin de validité"),
                              QString::fromUtf8("E. N° de doc"), QString::fromUtf8("Société"), QStringLiteral("Nom")}));
        QCOMPARE(headers.at(PermitAlerts::NumeroSS), QString::fromUtf8("N° de SS"));
        QCOMPARE(headers.at(PermitAlerts::EtrTypeDoc), QString::fromUtf8("E. Type de doc"));
        QCOMPARE(headers.last(), QStringLiteral("Lieu"));
        // No editing, no selection and no sorting, so the table keeps the order the rule gave;
        // names are cut on the left when a column is too narrow.
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(table->selectionMode(), QAbstractItemView::NoSelection);
        QCOMPARE(table->textElideMode(), Qt::ElideLeft);
        QVERIFY(table->verticalHeader()->isHidden());
        QVERIFY(!table->isSortingEnabled());
    }

    // Checks that choosing an entry in the company combo filters the table at once and keeps the
    // urgency order inside each company.
    void companyFilter()
    {
        const QDate soon = QDate::currentDate().addDays(10);
        const int atelier = addSociete(QStringLiteral("Atelier"));
        const int boulangerie = addSociete(QStringLiteral("Boulangerie"));
        const int fermee = addSociete(QStringLiteral("Fermée"));
        addWorker(atelier, QStringLiteral("A1"), soon);
        addWorker(boulangerie, QStringLiteral("B1"), soon);
        addWorker(atelier, QStringLiteral("A2"), soon);
        addWorker(fermee, QStringLiteral("F1"), soon);
        // Deactivated after its worker is added, so the company is missing from the combo and its
        // worker from the table.
        QVERIFY(db->references().deleteSociete(fermee));

        PermitAlertsDialog dialog;
        dialog.show();
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("cSocieteList"));
        auto* table = dialog.findChild<MyTableWidget*>(QStringLiteral("listUserWidget"));
        QCOMPARE(comboTexts(combo), (QStringList{"Toutes", "Atelier", "Boulangerie"}));
        // The "all companies" entry has -1 as its data, and each company entry has its id.
        QCOMPARE(combo->itemData(0).toInt(), -1);
        QCOMPARE(combo->itemData(2).toInt(), boulangerie);
        QCOMPARE(column(table, PermitAlerts::Nom), (QStringList{"A1", "B1", "A2"}));
        TestSupport::saveScreenshot(&dialog, QStringLiteral("alarme-tous"));

        // Changing the index refilters without any other action, so the table can be read straight
        // after.
        combo->setCurrentIndex(2);
        QCOMPARE(column(table, PermitAlerts::Nom), QStringList{"B1"});
        QCOMPARE(column(table, PermitAlerts::Societe), QStringList{"Boulangerie"});
        combo->setCurrentIndex(1);
        QCOMPARE(column(table, PermitAlerts::Nom), (QStringList{"A1", "A2"}));
        combo->setCurrentIndex(0);
        QCOMPARE(column(table, PermitAlerts::Nom), (QStringList{"A1", "B1", "A2"}));
    }

    void savedWorkerLeavesList()
    {
        const QDate soon = QDate::currentDate().addDays(10);
        const int atelier = addSociete(QStringLiteral("Atelier"));
        const int renewed = addWorker(atelier, QStringLiteral("Renouvelé"), soon);
        addWorker(atelier, QStringLiteral("Attente"), soon);

        StoringParent parent;
        PermitAlertsDialog dialog(&parent);
        auto* table = dialog.findChild<MyTableWidget*>(QStringLiteral("listUserWidget"));
        QCOMPARE(table->rowCount(), 2);

        // What the editor sends: dates as typed.
        FieldMap map = db->persons().getPersonne(renewed);
        // Stored dates are in ISO form, but the editor sends dd/MM/yyyy, so each date field is
        // converted and an unreadable or empty value becomes empty.
        for (const QString& field : PersonEntries::personneDateFields()) {
            const QDate date = QDate::fromString(map.value(field), QStringLiteral("yyyy-MM-dd"));
            map[field] = date.isValid() ? typed(date) : QString();
        }
        // The new end is two months ahead, beyond the one-month horizon, so a saved renewal must
        // leave the list.
        map[QStringLiteral("etr_date_fin")] = typed(QDate::currentDate().addMonths(2));

        // Refused by the opener: the editor is told, the worker stays.
        parent.refuse = true;
        // The opener refuses: the dialog returns false and keeps both rows, since nothing was
        // saved.
        QVERIFY(!dialog.updatePersonneIntoDb(renewed, map));
        QCOMPARE(table->rowCount(), 2);

        parent.refuse = false;
        // Once the opener accepts, the list is reloaded and the renewed worker is gone.
        QVERIFY(dialog.updatePersonneIntoDb(renewed, map));
        // The opener was asked twice, once for the refused save and once for the accepted one.
        QCOMPARE(parent.saved, (QList<int>{renewed, renewed}));
        QCOMPARE(column(table, PermitAlerts::Nom), QStringList{"Attente"});
    }

    // --- The report -----------------------------------------------------

    void reportPages_data()
    {
        // `pageLabels` lists the page footer expected on each page, in order.
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("pageLabels");
        // An empty list still gives one page, numbered 1 of 1.
        QTest::newRow("empty") << 0 << QStringList{"page  1 / 1"};
        QTest::newRow("one") << 1 << QStringList{"page  1 / 1"};
        QTest::newRow("20 rows") << 20 << QStringList{"page  1 / 1"};
        // A page holds 20 workers, so the 21st starts a second page.
        QTest::newRow("21 rows") << 21 << QStringList{"page  1 / 2", "page  2 / 2"};
        QTest::newRow("41 rows") << 41 << QStringList{"page  1 / 3", "page  2 / 3", "page  3 / 3"};
    }

    // Checks page splitting and page furniture in the report without going through the dialog or
    // the database.
    void reportPages()
    {
        QFETCH(int, rows);
        QFETCH(QStringList, pageLabels);
        // The date is fixed so the header text can be checked exactly.
        const QString html = AlarmeReport::build(QStringLiteral("Toutes"), reportRows(rows), QDate(2026, 12, 14));
        QVERIFY(html.startsWith(QStringLiteral("<html><head>")));
        QVERIFY(html.endsWith(QStringLiteral("</body></html>")));
        // The fixed date must be printed in French, with the weekday in full.
        QVERIFY(html.contains(QStringLiteral("lundi 14 décembre 2026")));

        // Pages are split on the page-break marker, so the number of parts is the number of pages.
        const QStringList pages = html.split(QStringLiteral("<div class='page-break'></div>"));
        QCOMPARE(pages.size(), pageLabels.size());
        int first = 0;
        for (int p = 0; p < pages.size(); ++p) {
            const QString& page = pages.at(p);
            QCOMPARE(occurrences(page, QStringLiteral("<span style='font-size: 14px;'>page  ")), 1);
            QVERIFY2(page.contains(pageLabels.at(p)), qPrintable(pageLabels.at(p)));
            QCOMPARE(occurrences(page, QStringLiteral("Échéance des autorisations de travail")), 1);
            QCOMPARE(occurrences(page, QStringLiteral("<thead>")), 1);
            // Each worker gives two table rows; its cells stay on its page.
            const int onPage = qMin(AlarmeReport::reportRowsPerPage, rows - first);
            // Each worker takes two table rows, so a full page has 40.
            QCOMPARE(occurrences(page, QStringLiteral("<tr class=''>")), 2 * onPage);
            for (int r = first; r < first + onPage; ++r)
                QVERIFY(page.contains(QStringLiteral(">r%1c%2<").arg(r).arg(PermitAlerts::Nom)));
            first += onPage;
        }
        // One separator between consecutive workers, also across page breaks, so 41 rows give 40
        // separators and 0 rows none.
        QCOMPARE(occurrences(html, QStringLiteral("class='separator'")), qMax(0, rows - 1));
        // pageCount must agree with the HTML; an empty list still counts as one page.
        QCOMPARE(AlarmeReport::pageCount(rows), pageLabels.size());
    }

    // Checks the exact cell layout of one worker's two rows.
    void reportCells()
    {
        QStringList row;
        for (int c = 0; c < AlarmeReport::reportColumns; ++c)
            row << QStringLiteral("c%1").arg(c);
        using namespace PermitAlerts;
        // An empty first name becomes an undecorated non-breaking space, so the cell keeps its
        // height.
        row[Prenom] = QString(); // no first name
        row[Sexe] = QStringLiteral("M");
        // This long contract type is printed in the short form "G.E".
        row[Qualification] = QStringLiteral("GROUPEMENT D'EMPLOYEUR");
        const QString html = AlarmeReport::build(QStringLiteral("Atelier"), {row}, QDate(2026, 12, 14));
        const auto c = [](int column) { return QStringLiteral("c%1").arg(column); };
        // Cells with rowspan='2' span both rows of the worker; the other columns are split into a
        // top half and a bottom half.
        const QString expected
            = QStringLiteral(
                  "<tr class=''>   <td rowspan='2' width='100'>%1</td>   <td rowspan='2' width='100'>%2</td>   "
                  "<td>%3</td>   <td>M</td>   <td height='50%'>%4</td>   <td>%5</td>   <td>%6</td>   ")
                  .arg(c(Delais), c(Societe), c(Nom), c(Emploi), c(DateEntree), c(DateSortie))
            + QStringLiteral("<td rowspan='2'>%1</td>   <td rowspan='2'>%2</td>   <td rowspan='2'>%3</td>   "
                             "<td rowspan='2'>%4</td>   <td rowspan='2'>%5</td>   <td height='50%'>%6</td>   ")
                  .arg(c(Nationalite), c(EtrTypeDoc), c(EtrNumDoc), c(EtrDateFin), c(Partenaire), c(DateConvention))
            + QStringLiteral("<td height='50%'>%1</td></tr><tr class=''>   "
                             "<td style='text-decoration: none;'>&nbsp;</td>   <td>%2</td>   <td>G.E</td>   "
                             "<td>%3</td>   <td>%4</td>   <td>%5</td>   <td>%6</td></tr>")
                  .arg(c(Remuneration), c(DateNaissance), c(Dpae), c(DateLicenciement), c(NumConvention), c(NomTuteur));
        QVERIFY2(html.contains(expected), qPrintable(html));
        QVERIFY(html.contains(QStringLiteral("Société : <b>Atelier</b>")));
    }

    // Markup-like and non-Latin values must be printed exactly as typed, neither read as HTML nor
    // garbled.
    void reportPrintsValuesAsTyped()
    {
        QStringList row = reportRows(1).first();
        const QString nom = QStringLiteral("<b>O'Neil</b>");
        // Mixes accented and non-Latin letters, an ampersand and quotes.
        const QString prenom = QString::fromUtf8("Łukasz Nguyễn & \"fils\"");
        row[PermitAlerts::Nom] = nom;
        row[PermitAlerts::Prenom] = prenom;
        const QString societe = QStringLiteral("R&D <Sud>");
        // Called without a date, so the default date of build is used.
        const QString html = AlarmeReport::build(societe, {row});
        // The raw name must not appear, or its <b> tags would be read as markup.
        QVERIFY(!html.contains(nom));
        QVERIFY(html.contains(nom.toHtmlEscaped()));
        QVERIFY(html.contains(societe.toHtmlEscaped()));
        QVERIFY(html.contains(QStringLiteral("<meta charset='utf-8'>")));

        // The rendered text must show the original characters, which shows that the escaping and
        // the UTF-8 declaration work together.
        const QString text = renderedText(html);
        QVERIFY2(text.contains(nom), qPrintable(text));
        QVERIFY(text.contains(prenom));
        QVERIFY(text.contains(societe));
    }

    // Each row gives the number of workers, the partner text and the expected number of PDF pages.
    void printReport_data()
    {
        QTest::addColumn<int>("workers");
        QTest::addColumn<QString>("partenaire");
        QTest::addColumn<int>("pages");
        const QString usual = QStringLiteral("Groupement des employeurs du Sud");
        // Six repeats of a long name, to check that cells which wrap do not push a full page of 20
        // onto a second one.
        const QString longText = QStringLiteral("Groupement des employeurs agricoles et forestiers ").repeated(6);
        QTest::newRow("20 workers, one page") << 20 << usual << 1;
        QTest::newRow("21 workers, two pages") << 21 << usual << 2;
        QTest::newRow("20 workers with long texts, one page") << 20 << longText << 1;
    }

    // The real print path: the web engine prints the report to a PDF file,
    // which is then handed to the desktop.
    void printReport()
    {
        // Runs the real print path and counts the pages in the PDF it produces.
        QFETCH(int, workers);
        QFETCH(QString, partenaire);
        QFETCH(int, pages);
        const int atelier = addSociete(QStringLiteral("Atelier"));
        // Permits end between 5 days ago and 15 days ahead, all within the one-month horizon, so
        // every worker is listed.
        for (int i = 0; i < workers; ++i)
            addWorker(atelier, QStringLiteral("Nom%1").arg(i), QDate::currentDate().addDays(i - 5),
                      {{QStringLiteral("type_contrat"), QStringLiteral("GROUPEMENT D'EMPLOYEUR")},
                       {QStringLiteral("poste"), QStringLiteral("Cuisinier de collectivité")},
                       {QStringLiteral("ge_societe_text"), partenaire}});

        // The temporary directory is removed at the end of the test, together with the PDF.
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("alertes.pdf"));
        bool asked = false;
        // Replaces the print dialog: it records that the dialog was asked for, checks the page
        // set-up it received and sends the output to a PDF file.
        PermitAlertsDialog::setPrintDialogAnswer([&](QPrinter* printer) {
            asked = true;
            // The checks sit in an inner void lambda because a failed QCOMPARE or QVERIFY expands
            // to a bare return, which the outer bool-returning lambda cannot use; a failure still
            // lets the outer lambda return true.
            [&] {
                QCOMPARE(printer->pageLayout().orientation(), QPageLayout::Landscape);
                QCOMPARE(printer->pageLayout().pageSize().id(), QPageSize::A4);
                QCOMPARE(printer->resolution(), 144);
                QVERIFY(printer->fullPage());
            }();
            // Output is sent to a PDF file so that no real printer is used.
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return true;
        });
        // Catches file URLs the dialog tries to open, so no desktop viewer is started.
        UrlCatcher catcher;
        // QDesktopServices calls the handler's openUrl slot, named here as a string, for each file
        // URL.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "openUrl");

        PermitAlertsDialog dialog;
        QSignalSpy printed(&dialog, &PermitAlertsDialog::reportPrinted);
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("printButton"));
        // Printing continues in the background; the click returns before the PDF is written.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(asked);
        // The button is disabled until reportPrinted, so a second click cannot start another job.
        QVERIFY(!button->isEnabled()); // one job at a time
        auto* busy = dialog.findChild<QProgressDialog*>(QStringLiteral("progressDialog"));
        QVERIFY(busy && busy->isVisible());
        // The web engine can take some time to lay out and print, hence the long wait.
        QVERIFY(printed.wait(60000));
        // The handler is removed straight after the wait so that it does not outlive `catcher`.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

        // The signal's first argument is true on success.
        QCOMPARE(printed.first().first().toBool(), true);
        QVERIFY(button->isEnabled());
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(pdf)});
        // Setting KEEP_PDF copies the PDF aside for inspection; it has no effect on the result.
        if (qEnvironmentVariableIsSet("KEEP_PDF"))
            QFile::copy(pdf, QStringLiteral("/tmp/wt13-%1-%2.pdf").arg(workers).arg(partenaire.size()));
        // Checks the real page count, which covers the report's page breaks and its layout at this
        // page size.
        QCOMPARE(TestSupport::pdfPageCount(pdf), pages);
        // A successful print shows no prompt.
        QVERIFY(UserPrompt::takeShown().isEmpty());
    }

    // A list that could not be read is said so, and gives no report.
    void unreadableListGivesNoReport()
    {
        // A permit ending today, so the list would not be empty if it could be read.
        const int atelier = addSociete(QStringLiteral("Atelier"));
        addWorker(atelier, QStringLiteral("Alaoui"), QDate::currentDate());
        bool asked = false;
        // Records whether the print dialog was opened; it must not be.
        PermitAlertsDialog::setPrintDialogAnswer([&asked](QPrinter*) { return asked = true; });
        // Sets a short lock wait on the default connection so that reading against the lock fails
        // after 100 ms.
        QVERIFY(QSqlQuery(QStringLiteral("PRAGMA busy_timeout = 100")).isActive());
        // Another connection holds an exclusive lock on the database file while the dialog is
        // built; the scoped pointer releases it even if a check fails.
        QScopedPointer<TestSupport::ExclusiveLock> other(new TestSupport::ExclusiveLock(db->dataFilePath()));
        QVERIFY(other->isLocked());
        // The dialog tries to read the list while the lock is held, and fails.
        PermitAlertsDialog dialog;
        // Releases the lock right after construction, so only the first read failed.
        other.reset();
        QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Erreur"));
        QVERIFY2(shown.first().text.contains(QStringLiteral("occupé par un autre poste")),
                 qPrintable(shown.first().text));

        // Printing a list that was never read shows an error and does not open the print dialog.
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("printButton")), Qt::LeftButton);
        QVERIFY(!asked);
        shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Erreur"));
    }

    // Three outcomes that print nothing: cancelling, a file that cannot be written, and a report
    // the web engine will not load.
    void printCancelledOrFailed()
    {
        const int atelier = addSociete(QStringLiteral("Atelier"));
        addWorker(atelier, QStringLiteral("Alaoui"), QDate::currentDate());
        PermitAlertsDialog dialog;
        QSignalSpy printed(&dialog, &PermitAlertsDialog::reportPrinted);
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("printButton"));

        // Cancelled: nothing is built nor printed.
        PermitAlertsDialog::setPrintDialogAnswer([](QPrinter*) { return false; });
        // A cancelled dialog leaves the button enabled, as no job was started.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->isEnabled());
        // Nothing is emitted; the one-second wait gives a late signal time to arrive.
        QVERIFY(!printed.wait(1000));

        // A file that cannot be written is reported, never opened.
        QTemporaryDir out;
        // The PDF goes into a subdirectory that does not exist, so writing the file fails.
        PermitAlertsDialog::setPrintDialogAnswer([&](QPrinter* printer) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(out.filePath(QStringLiteral("absent/alertes.pdf")));
            return true;
        });
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "openUrl");
        QTest::mouseClick(button, Qt::LeftButton);
        // Failure is also reported through reportPrinted, with false.
        QVERIFY(printed.wait(60000));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(printed.first().first().toBool(), false);
        // A failed PDF must not be handed to the desktop.
        QVERIFY(catcher.urls.isEmpty());
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Erreur"));
        QVERIFY(button->isEnabled());

        // A report the web engine refuses to load (over its 2 MB limit for a
        // document given as text) is reported, not printed blank.
        auto* table = dialog.findChild<MyTableWidget*>(QStringLiteral("listUserWidget"));
        // 3 MiB of text in one cell; the test relies on the report taking the cell text from the
        // table, so the document passes the engine's limit.
        table->item(0, PermitAlerts::Nom)->setText(QStringLiteral("x").repeated(3 * 1024 * 1024));
        PermitAlertsDialog::setPrintDialogAnswer([&](QPrinter* printer) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(out.filePath(QStringLiteral("grand.pdf")));
            return true;
        });
        // Drops the failure recorded above, so first() below is the signal for this print.
        printed.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(printed.wait(60000));
        QCOMPARE(printed.first().first().toBool(), false);
        // No blank PDF may be left behind.
        QVERIFY(!QFile::exists(out.filePath(QStringLiteral("grand.pdf"))));
        QCOMPARE(UserPrompt::takeShown().size(), 1);
    }

    // --- From the main window -------------------------------------------

    // The main window of a register with two alerts (one in each company)
    // and a European worker, logged in as the administrator.
    void openLoggedInWindow(MainWindow& window, QList<int>* workers)
    {
        // Four days ahead, well inside the default horizon.
        const QDate soon = QDate::currentDate().addDays(4);
        // A separate register file, so the main window opens it on start-up rather than the
        // register from init.
        const QString path = m_registers.filePath(QStringLiteral("fenetre%1.ldg").arg(++m_windows));
        // Opening it in the store makes the inserts below go into this file.
        QVERIFY(TestSupport::createAndOpenRegister(path));
        const int atelier = addSociete(QStringLiteral("Atelier"));
        const int boulangerie = addSociete(QStringLiteral("Boulangerie"));
        *workers << addWorker(atelier, QStringLiteral("Alaoui"), soon)
                 << addWorker(boulangerie, QStringLiteral("Benali"), soon.addDays(1));
        addWorker(atelier, QStringLiteral("Italien"), soon,
                  {{QStringLiteral("nationalite"), QStringLiteral("Italienne")}});
        // The window reads this setting on start-up to open the register.
        Settings::setValue(Settings::filePath, path);
        // Logs out so that the window starts at the login page and the test can log in through the
        // form.
        db->session().logOut();

        // Showing the window starts its opening of the register; the page index below shows when
        // it is ready.
        window.show();
        auto* pages = window.findChild<QStackedWidget*>(QStringLiteral("mainStackedWidget"));
        // Page 1 is the login page.
        QTRY_COMPARE(pages->currentIndex(), 1);
        // The connect button is enabled only once the window is ready to log in.
        QTRY_VERIFY(window.findChild<QPushButton*>(QStringLiteral("bConnexion"))->isEnabled());
        // No nationality list beside the test program: the EU labels are set here.
        db->references().setNationalites(
            db->references().nationalites(),
            {{{QStringLiteral("label"), QStringLiteral("Italienne")}, {QStringLiteral("is_eu"), "1"}}});
        // The login runs when the button is clicked, before mouseClick returns, so the page index
        // can be checked at once.
        logIn(window);
        // Page 2 is the page shown after login.
        QCOMPARE(pages->currentIndex(), 2);
    }

    // Logs in as the administrator with the test password, through the login fields.
    static void logIn(MainWindow& window)
    {
        window.findChild<QLineEdit*>(QStringLiteral("tPseudo"))->setText(QStringLiteral("admin"));
        window.findChild<QLineEdit*>(QStringLiteral("tPassword"))->setText(TestSupport::testAdminPassword());
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("bConnexion")), Qt::LeftButton);
    }

    static void doubleClickRow(MyTableWidget* table, int row)
    {
        // Aims at the centre of the name cell, in viewport coordinates, which is where QTest mouse
        // events are sent.
        const QPoint at = table->visualItemRect(table->item(row, PermitAlerts::Nom)).center();
        // A single click comes before the double-click, the way a user's mouse produces them.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // Checks the dialog opened from the status-bar button: its parent, its window flags and its
    // size limits.
    void openedFromStatusButton()
    {
        MainWindow window;
        QList<int> workers;
        openLoggedInWindow(window, &workers);
        auto* button = window.findChild<QPushButton*>(QStringLiteral("statusButtonEtranger"));
        // Both alerts are counted across the two companies and the EU worker is not; with more
        // than one the label is plural.
        QCOMPARE(button->text(), QString::fromUtf8("Cartes étrangères à vérifier (2)"));

        bool ran = false;
        // Scheduled before the click, because the click does not return while the modal dialog is
        // open.
        whenModal<PermitAlertsDialog>([&](PermitAlertsDialog* dialog) {
            ran = true;
            // Checks sit in an inner lambda so that a failure skips only the remaining checks, and
            // reject still closes the dialog.
            [&] {
                QCOMPARE(dialog->windowTitle(), QString::fromUtf8("Ledgora - Carte étrangère à vérifier"));
                QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
                // The main window is the dialog's parent.
                QCOMPARE(dialog->parent(), &window);
                // Resizable: a list of thirty columns.
                QVERIFY(dialog->isSizeGripEnabled());
                QVERIFY(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
                QCOMPARE(dialog->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
                QVERIFY(dialog->maximumSize().width() > 2000);
                dialog->resize(1300, 700);
                QCOMPARE(dialog->size(), QSize(1300, 700));
                auto* table = dialog->findChild<MyTableWidget*>(QStringLiteral("listUserWidget"));
                QCOMPARE(column(table, PermitAlerts::Nom), (QStringList{"Alaoui", "Benali"}));
            }();
            // Closing the dialog ends its modal loop and lets the click below return.
            dialog->reject();
        });
        // The click returns only after the scheduled action has closed the dialog.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(ran);
        // Clears the start-up register so later windows do not open this file.
        Settings::setValue(Settings::filePath, QString());
    }

    // A double-click opens the worker in the person editor; its save goes
    // through the dialog to the opener, and the list is reloaded at once.
    void editFromList()
    {
        // Checks that a double-click opens the person editor and that saving it removes the worker
        // from the list.
        const int atelier = addSociete(QStringLiteral("Atelier"));
        const QDate soon = QDate::currentDate().addDays(6);
        // One day before the other worker's end, so this worker is row 0 and the worker to edit is
        // row 1.
        addWorker(atelier, QStringLiteral("Alaoui"), soon.addDays(-1));
        const int renewed = addWorker(atelier, QStringLiteral("Benali"), soon);
        StoringParent parent;
        // The second argument opens the person editor over the dialog for the id of the clicked
        // row.
        PermitAlertsDialog dialog(&parent, [](QWidget* over, int id) { return PersonEditor::openPersonne(over, id); });
        dialog.show();
        auto* table = dialog.findChild<MyTableWidget*>(QStringLiteral("listUserWidget"));
        QCOMPARE(column(table, PermitAlerts::Nom), (QStringList{"Alaoui", "Benali"}));

        // Two months ahead, beyond the one-month horizon, so after saving the worker drops out.
        const QDate later = QDate::currentDate().addMonths(2);
        bool ran = false;
        bool closedBySave = false;
        // Scheduled before the double-click, because the editor opens as a modal and blocks it.
        whenModal<AddDialog>([&](AddDialog* editor) {
            ran = true;
            // A failed check skips only the rest of the checks, so the save-or-reject below still
            // closes the editor.
            [&] {
                QCOMPARE(editor->windowTitle(), QStringLiteral("Ledgora - Éditer un(e) salarié(e)"));
                QCOMPARE(editor->parent(), &dialog);
                QCOMPARE(editor->editedId(), renewed);
                editor->findChild<QDateEdit*>(QStringLiteral("dTravailleurEtrangerFin"))->setDate(later);
            }();
            // This button saves the worker; a successful save closes the editor.
            editor->findChild<QPushButton*>(QStringLiteral("bInfosNext"))->click();
            closedBySave = !editor->isVisible();
            // If the save did not close the editor, it is rejected so the test does not hang.
            if (!closedBySave)
                editor->reject();
        });
        // Row 1 is the worker whose permit ends later.
        doubleClickRow(table, 1);
        QVERIFY(ran);
        QVERIFY(closedBySave);
        // The save is forwarded to the opener exactly once.
        QCOMPARE(parent.saved, QList<int>{renewed});
        // The date typed in dd/MM/yyyy is stored in ISO form.
        QCOMPARE(db->persons().getPersonne(renewed).value(QStringLiteral("etr_date_fin")), later.toString(Qt::ISODate));
        // The list was reloaded when the save returned.
        QCOMPARE(column(table, PermitAlerts::Nom), QStringList{"Alaoui"});
    }

    // The same from the main window: the status-bar count follows at once
    // every save, validation and change of company, not only the next login.
    void mainWindowCountFollowsChanges()
    {
        // Checks the status-bar count after a save from the dialog, a validation, a company switch
        // and a save from the main window.
        MainWindow window;
        QList<int> workers;
        openLoggedInWindow(window, &workers);
        auto* button = window.findChild<QPushButton*>(QStringLiteral("statusButtonEtranger"));
        QCOMPARE(button->text(), QString::fromUtf8("Cartes étrangères à vérifier (2)"));

        // A renewal saved from the dialog's editor.
        const QDate later = QDate::currentDate().addMonths(2);
        // Set only once the inner editor action has seen the reloaded list.
        bool edited = false;
        // Opening the dialog from the button blocks, so the editing is driven from inside its
        // modal loop.
        whenModal<PermitAlertsDialog>([&](PermitAlertsDialog* dialog) {
            auto* table = dialog->findChild<MyTableWidget*>(QStringLiteral("listUserWidget"));
            // Scheduled before the double-click below, because the editor blocks it in turn; the
            // pointers are captured by value since this runs after the outer action has returned.
            whenModal<AddDialog>([&, dialog, table](AddDialog* editor) {
                editor->findChild<QDateEdit*>(QStringLiteral("dTravailleurEtrangerFin"))->setDate(later);
                editor->findChild<QPushButton*>(QStringLiteral("bInfosNext"))->click();
                if (editor->isVisible())
                    editor->reject();
                // Right after the save the list must hold only the other worker.
                edited = column(table, PermitAlerts::Nom) == QStringList{"Benali"};
                // Accepting the dialog ends its loop, so the click on the status button can
                // return.
                dialog->accept();
            });
            // Row 0 is the first worker, whose permit ends one day before the other's.
            doubleClickRow(table, 0);
        });
        // The click returns only after both nested actions have run.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(edited);
        QCOMPARE(db->persons().getPersonne(workers.first()).value(QStringLiteral("etr_date_fin")),
                 later.toString(Qt::ISODate));
        // One alert is left, so the label switches to the singular.
        QCOMPARE(button->text(), QString::fromUtf8("Carte étrangère à vérifier (1)"));
        QVERIFY(!button->isHidden());

        // A draft validated in this program.
        const int draft = addWorker(db->session().companyId(), QStringLiteral("Chraibi"), QDate::currentDate(),
                                    {{QStringLiteral("sexe"), QStringLiteral("Homme")}}, false);
        // The lists widget validates drafts and asks the user for confirmation along the way.
        auto* lists = window.findChild<PersonLists*>(QStringLiteral("personLists"));
        QVERIFY(lists);
        // Answers are used in queue order: the first confirms validation despite the missing
        // permit type and number, the second answers the confirmation that follows.
        UserPrompt::queueAnswer(QString::fromUtf8("Valider quand même")); // no permit type nor number
        UserPrompt::queueAnswer(QStringLiteral("Oui"));
        // The draft's permit ends today, so validating it adds an alert.
        lists->validatePending(draft);
        QCOMPARE(db->persons().getPersonne(draft).value(QStringLiteral("brouillon")), QStringLiteral("0"));
        // The count follows the validation straight away.
        QCOMPARE(button->text(), QString::fromUtf8("Cartes étrangères à vérifier (2)"));

        // Another program validates one more; the user changes company.
        addWorker(db->session().companyId(), QStringLiteral("Dahbi"), QDate::currentDate());
        // The general menu contains one action per company; it is searched by label.
        QMenu* menu = window.findChild<QMenu*>(QStringLiteral("generalMenu"));
        QAction* boulangerie = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Boulangerie"))
                boulangerie = action;
        }
        QVERIFY(boulangerie);
        // Switching company makes the window count again, which picks up the worker inserted
        // directly into the store.
        boulangerie->trigger();
        // Three: the other company's worker, the validated draft and the worker inserted directly.
        QCOMPARE(button->text(), QString::fromUtf8("Cartes étrangères à vérifier (3)"));

        // The renewed worker's permit runs out again: saved, counted again.
        FieldMap map = db->persons().getPersonne(workers.first());
        // Stored ISO dates are turned into the shown form, which the window's save expects.
        for (const QString& field : PersonEntries::personneDateFields())
            map[field] = PersonEntries::toShownDate(map.value(field));
        // Three days ahead, inside the horizon again.
        map[QStringLiteral("etr_date_fin")] = typed(QDate::currentDate().addDays(3));
        // Saving through the main window itself must also update the count.
        QVERIFY(window.updatePersonneIntoDb(workers.first(), map));
        // The worker renewed earlier counts again, giving four.
        QCOMPARE(button->text(), QString::fromUtf8("Cartes étrangères à vérifier (4)"));
        // Clears the start-up register so later windows do not open this file.
        Settings::setValue(Settings::filePath, QString());
    }
};

// Runs the test object with the command-line arguments, which select tests and output format.
int main(int argc, char* argv[])
{
    // Qt WebEngine needs OpenGL contexts shared, and the attribute must be set before the
    // application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestAlarme test;
    // Records this file's directory so that tests can find files relative to the source.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_alarme.moc"
