// ledgora-screenshots FOLDER: the pictures of the user guide, taken from the
// program's own windows on a demonstration register made for the occasion in
// a temporary folder (its own installation file, settings and backups), so
// that the guide shows what the program really shows. Runs offscreen.

#include "applicationsetup.h"
#include "installation.h"
#include "mainwindow.h"
#include "settings.h"
#include "userprompt.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <functional>

namespace {

const QString demoPassword = QStringLiteral("Demo-2024-guide");

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Lets the event loop run for `ms`: windows lay out, pages load.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds, at most `ms`.
bool waitUntil(const std::function<bool()>& done, int ms = 20000)
{
    for (int waited = 0; !done(); waited += 50) {
        if (waited >= ms)
            return false;
        settle(50);
    }
    return true;
}

class Shots
{
public:
    explicit Shots(const QString& folder)
        : m_folder(folder)
    {
    }

    void save(QWidget* widget, const QString& name)
    {
        settle(300);
        const QString path = m_folder.filePath(name + QStringLiteral(".png"));
        if (widget->grab().save(path))
            m_taken << name;
        else
            fail(name, QStringLiteral("image non écrite : ") + path);
    }

    // Runs `open`, which shows a modal dialog; once it is up, `inside` runs
    // (it may take pictures of the dialog and of what it opens), then the
    // dialog is closed.
    void whileModal(const QString& name, const std::function<void()>& open, const std::function<void(QWidget*)>& inside)
    {
        const QPointer<QWidget> before = QApplication::activeModalWidget();
        bool seen = false;
        // Cancels the wait below when `open` shows nothing and returns.
        QObject guard;
        QTimer::singleShot(0, &guard, [&] {
            QWidget* dialog = nullptr;
            if (!waitUntil([&] {
                    dialog = QApplication::activeModalWidget();
                    return dialog && dialog != before && dialog->isVisible();
                })) {
                return;
            }
            seen = true;
            inside(dialog);
            if (auto* modal = qobject_cast<QDialog*>(dialog); modal && modal->isVisible())
                modal->reject();
            else if (dialog->isVisible())
                dialog->close();
        });
        open();
        if (!seen)
            fail(name, QStringLiteral("la fenêtre ne s'est pas ouverte"));
    }

    // A modal dialog opened by `open`, as it first shows.
    void modal(const QString& name, const std::function<void()>& open)
    {
        whileModal(name, open, [&](QWidget* dialog) { save(dialog, name); });
    }

    void fail(const QString& name, const QString& why)
    {
        m_failed << name;
        err() << name << " : " << why << '\n';
        err().flush();
    }

    const QStringList& failed() const { return m_failed; }
    const QStringList& taken() const { return m_taken; }

private:
    QDir m_folder;
    QStringList m_taken;
    QStringList m_failed;
};

template <class T> T* child(QWidget* window, const char* name)
{
    return window->findChild<T*>(QString::fromLatin1(name));
}

void invoke(QObject* window, const char* slot)
{
    QMetaObject::invokeMethod(window, slot);
}

// A page's request, as its button would send it.
void request(QWidget* window, const char* page, const char* signal)
{
    QMetaObject::invokeMethod(child<QWidget>(window, page), signal);
}

void triggerMenuEntry(QWidget* window, const QString& text)
{
    for (QAction* action : child<QMenu>(window, "generalMenu")->actions()) {
        if (action->text() == text)
            action->trigger();
    }
}

// A demonstration register and the installation file that opens it.
bool makeDemoRegister(const QTemporaryDir& dir, QString* path)
{
    const QString ini = dir.filePath(QStringLiteral("ledgora.ini"));
    {
        QSettings installation(ini, QSettings::IniFormat);
        QString key;
        for (int i = 0; i < 4; ++i)
            key += QString::number(QRandomGenerator::system()->generate64(), 16);
        installation.setValue(QStringLiteral("dataFileKey"), key);
        installation.setValue(QStringLiteral("defaultAdminPassword"), demoPassword);
    }
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
    Installation::setFilePath(ini);

    *path = dir.filePath(QStringLiteral("demonstration.ldg"));
    QProcess tool;
    tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/ledgora-admin"),
               {QStringLiteral("--installation"), ini, QStringLiteral("demo"), *path, QStringLiteral("--entries"),
                QStringLiteral("120"), QStringLiteral("--account"), QStringLiteral("admin")});
    tool.write(demoPassword.toUtf8() + '\n');
    tool.closeWriteChannel();
    if (!tool.waitForFinished(300000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        err() << "ledgora-admin demo : " << QString::fromUtf8(tool.readAllStandardError()) << '\n';
        return false;
    }
    return true;
}

// The main window's pages and tabs, then its dialogs.
void takeAll(Shots& shots, const QString& csvFile)
{
    MainWindow window;
    window.resize(window.sizeHint().expandedTo(QSize(1200, 760)));
    window.show();
    auto* pages = child<QStackedWidget>(&window, "mainStackedWidget");
    auto* connexion = child<QPushButton>(&window, "bConnexion");
    if (!waitUntil([&] { return pages->currentIndex() == 1 && connexion->isEnabled(); })) {
        shots.fail(QStringLiteral("connexion"), QStringLiteral("la page de connexion ne s'est pas ouverte"));
        return;
    }
    shots.save(&window, QStringLiteral("connexion"));

    child<QLineEdit>(&window, "tPseudo")->setText(QStringLiteral("admin"));
    child<QLineEdit>(&window, "tPassword")->setText(demoPassword);
    child<QPushButton>(&window, "bConnexion")->click();
    if (pages->currentIndex() != 2) {
        shots.fail(QStringLiteral("accueil"), QStringLiteral("la connexion a échoué"));
        return;
    }
    auto* tabs = child<QTabWidget>(&window, "menuTabWidget");
    tabs->setCurrentIndex(1);
    child<QPushButton>(&window, "btnListeActive")->click();
    shots.save(&window, QStringLiteral("accueil"));
    child<QPushButton>(&window, "btnListeEnAttente")->click();
    shots.save(&window, QStringLiteral("en-attente"));
    child<QPushButton>(&window, "btnListeActive")->click();
    tabs->setCurrentIndex(2);
    shots.save(&window, QStringLiteral("filtres"));
    tabs->setCurrentIndex(3);
    shots.save(&window, QStringLiteral("impressions"));
    tabs->setCurrentIndex(4);
    settle(4000); // the web engine starts and draws the chart
    shots.save(&window, QStringLiteral("statistiques"));
    tabs->setCurrentIndex(1);

    // The general menu, as the "LEDGORA" tab opens it.
    if (auto* menu = child<QMenu>(&window, "generalMenu")) {
        menu->popup(window.mapToGlobal(QPoint(10, 30)));
        shots.save(menu, QStringLiteral("menu-general"));
        menu->hide();
    }

    // A person present: the list shows only those, the first is opened.
    child<QRadioButton>(&window, "rStatusPresent")->click();
    shots.modal(QStringLiteral("fiche-personne"), [&] { request(&window, "tabAccueil", "editRequested"); });
    child<QRadioButton>(&window, "rStatusTous")->click();
    // The search that starts a new entry, a name typed.
    shots.whileModal(
        QStringLiteral("nouvelle-personne"), [&] { request(&window, "tabAccueil", "addRequested"); },
        [&](QWidget* dialog) {
            child<QLineEdit>(dialog, "tSearchAdd")->setText(QStringLiteral("Mar"));
            shots.save(dialog, QStringLiteral("nouvelle-personne"));
        });
    shots.modal(QStringLiteral("alertes-titres"), [&] { invoke(&window, "openAlarms"); });
    shots.modal(QStringLiteral("mentions-manquantes"),
                [&] { request(&window, "tabAccueil", "missingMentionsRequested"); });
    UserPrompt::queueAnswer(csvFile);
    shots.modal(QStringLiteral("import-tableau"),
                [&] { triggerMenuEntry(&window, QStringLiteral("Importer un tableau (CSV)…")); });
    shots.whileModal(
        QStringLiteral("configuration"), [&] { invoke(&window, "openConfiguration"); },
        [&](QWidget* dialog) {
            shots.save(dialog, QStringLiteral("configuration"));
            shots.modal(QStringLiteral("sauvegardes"), [&] { child<QPushButton>(dialog, "bSauvegardes")->click(); });
        });
    shots.modal(QStringLiteral("acces"), [&] { invoke(&window, "openAccounts"); });
    shots.modal(QStringLiteral("societes"), [&] { invoke(&window, "openSocietes"); });
    shots.modal(QStringLiteral("journal"), [&] { invoke(&window, "openJournal"); });
    shots.modal(QStringLiteral("departs-5-ans"), [&] { invoke(&window, "openRetention"); });
}

// A staff spreadsheet as an office keeps one, for the import's preview.
QString writeSpreadsheet(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("personnel.csv"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write("Nom;Prénom;Sexe;Date de naissance;Nationalité;Emploi;Type de contrat;Date d'entrée\r\n"
                   "ROCHE;Amandine;F;12/03/1991;Française;Comptable;C.D.I;02/01/2025\r\n"
                   "BARBIER;Hugo;M;30/11/2001;Française;Magasinier;C.D.D;15/01/2025\r\n"
                   "NGUYEN;Thi;F;05/07/1988;Vietnamienne;Cuisinière;C.D.I;03/02/2025\r\n");
    }
    return path;
}

} // namespace

int main(int argc, char* argv[])
{
    // Offscreen, in a home of its own: nothing of the user's settings,
    // backups or registers is read or changed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QTemporaryDir home;
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, home.path().toLocal8Bit());
    ApplicationSetup::prepareProcess(argc > 0 ? argv[0] : nullptr);
    QApplication app(argc, argv);
    ApplicationSetup::apply(&app);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err() << "Usage : ledgora-screenshots DOSSIER\n";
        return 1;
    }
    if (!QDir().mkpath(args.at(1))) {
        err() << "Dossier non créé : " << args.at(1) << '\n';
        return 5;
    }

    QString demo;
    if (!makeDemoRegister(home, &demo))
        return 3;
    Settings::setValue(Settings::filePath, demo);
    Settings::setValue(Settings::lastLogin, QStringLiteral("admin"));
    // Every question the windows would ask is answered "cancel".
    UserPrompt::setTestMode(true);

    Shots shots(args.at(1));
    takeAll(shots, writeSpreadsheet(home));
    QTextStream(stdout) << shots.taken().size() << " images dans " << args.at(1) << '\n';
    if (!shots.failed().isEmpty()) {
        err() << "Images manquantes : " << shots.failed().join(QStringLiteral(", ")) << '\n';
        return 6;
    }
    return 0;
}
