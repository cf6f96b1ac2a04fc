// Speed of the registered list on a large register: a 10 000-entry company,
// 3 333 entries with 4 history rows each (23 332 table rows).
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_personlist   (no display needed)
//
// Prints, from one run, the store read of the registered list, a full
// rebuild of the list (read + fill + column sizing) and ten search
// keystrokes typed one after another, each as a median of several runs.

#include "mainwindow.h"
#include "mainwindowlogin.h"
#include "mydatabase.h"
#include "mytablewidget.h"
#include "personlistfill.h"
#include "personlists.h"
#include "settings.h"
#include "testsupport.h"
#include "userprompt.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

constexpr int entries = 10000;
constexpr int runs = 5;

double medianMs(const std::function<void()>& work)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(runs / 2);
}

} // namespace

class BenchPersonList : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters m_registers;
    QScopedPointer<MainWindow> m_window;
    myDatabase* db = nullptr;

    template <class T> T* child(const char* name) const
    {
        T* found = m_window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }

    static bool fillRegister(int societe)
    {
        const QStringList types = myDatabase::getInstance()->getTypesContrat();
        if (!QSqlQuery().exec(QStringLiteral("BEGIN")))
            return false;
        QSqlQuery person;
        person.prepare(QStringLiteral(
            "INSERT INTO personnes (id, societe_id, num_ordre, type_contrat, nom, prenom, nom_naissance, sexe,"
            " date_naissance, poste, service, temps_partiel, cadre, numero_ss, date_entree, date_sortie,"
            " autorisation_debut, nationalite, lieu, brouillon, updated) VALUES (?,?,?,?,?,?,'',?,?,?,?,?,?,?,?,?,?,"
            "'Française','Lyon',0,?)"));
        QSqlQuery history;
        history.prepare(QStringLiteral(
            "INSERT INTO personnes_updates (personne_id, field_name, field_value, date) VALUES (?,?,?,?)"));
        for (int i = 1; i <= entries; ++i) {
            const bool changed = i % 3 == 0;
            const QString entree = QDate(2015, 1, 1).addDays(i % 3000).toString(Qt::ISODate);
            for (const QVariant& value : QVariantList{
                     i, societe, i, types.at(i % 10), QStringLiteral("DUPONT-%1").arg(i, 5, 10, QLatin1Char('0')),
                     QStringLiteral("Prénom%1").arg(i % 50), i % 2 ? "Femme" : "Homme",
                     QDate(1970, 1, 1).addDays(i).toString(Qt::ISODate), QStringLiteral("Poste %1").arg(i % 40),
                     QStringLiteral("SERVICE %1").arg(i % 12), i % 7 == 0 ? "1" : "0", i % 11 == 0 ? "1" : "0",
                     QStringLiteral("1%1").arg(i, 14, 10, QLatin1Char('0')), entree,
                     i % 4 == 0 ? QDate(2024, 1, 1).addDays(i % 300).toString(Qt::ISODate) : QString(""), entree,
                     changed ? 1 : 0})
                person.addBindValue(value);
            if (!person.exec())
                return false;
            for (int change = 0; changed && change < 4; ++change) {
                history.addBindValue(i);
                history.addBindValue(change % 2 ? QStringLiteral("poste") : QStringLiteral("nom"));
                history.addBindValue(QStringLiteral("Ancien %1").arg(change));
                history.addBindValue(QStringLiteral("20%1-0%2-10 10:00:00").arg(18 + change).arg(1 + change));
                if (!history.exec())
                    return false;
            }
        }
        return QSqlQuery().exec(QStringLiteral("COMMIT"));
    }

private slots:
    void initTestCase()
    {
        UserPrompt::setTestMode(true);
        db = myDatabase::getInstance();
        const QString path = m_registers.filePath(QStringLiteral("large.ldg"));
        QVERIFY(TestSupport::createAndOpenRegister(path));
        const int societe = db->insertSociete({{"nom", "Grande entreprise"}, {"adresse", ""}, {"telephone", ""}});
        QVERIFY(fillRegister(societe));
        Settings::setValue(Settings::filePath, path);
        TestSupport::startLoggedInAsAdmin(m_window, societe);
    }

    void figures()
    {
        PersonLists* lists = child<PersonLists>("personLists");
        MyTableWidget* table = child<MyTableWidget>("listUserWidget");
        QCOMPARE(table->rowCount(), entries + entries / 3 * 4);

        int rows = 0;
        const double read = medianMs([&] { rows = db->getPersonnesByBrouillon(0).size(); });
        QCOMPARE(rows, 23332);
        const double rebuild = medianMs([&] { lists->refreshPersonList(PersonLists::Registered); });
        QCOMPARE(table->rowCount(), 23332);
        const FieldMapList list = db->getPersonnesByBrouillon(0);
        const double fill = medianMs([&] { PersonListFill::fillRegistered(table, list); });

        // Ten keys, 30 ms apart: faster than a rebuild of the whole list.
        auto* search = child<QLineEdit>("tFilterSearch");
        QSignalSpy rebuilt(lists, &PersonLists::listRebuilt);
        int rebuilds = 0;
        QList<double> typings;
        for (int run = 0; run < runs; ++run) {
            search->clear();
            lists->searchNow();
            rebuilt.clear();
            QElapsedTimer timer;
            timer.start();
            QEventLoop applied;
            connect(lists, &PersonLists::listRebuilt, &applied, &QEventLoop::quit);
            QTest::keyClicks(search, QStringLiteral("DUPONT-012"), Qt::NoModifier, 30);
            if (rebuilt.isEmpty())
                applied.exec();
            typings << timer.nsecsElapsed() / 1e6;
            rebuilds = rebuilt.count();
        }
        std::sort(typings.begin(), typings.end());
        const double typing = typings.at(runs / 2);
        QVERIFY(table->rowCount() > 100); // 100 persons and their history
        // What ten rebuilds, one per key, would have cost: each prefix's list.
        double perKey = 0;
        for (int length = 1; length <= 10; ++length) {
            search->setText(QStringLiteral("DUPONT-012").left(length));
            QElapsedTimer timer;
            timer.start();
            lists->searchNow();
            perKey += timer.nsecsElapsed() / 1e6;
        }

        qInfo("registered list, %d rows:", rows);
        qInfo("  store read                  %8.1f ms", read);
        qInfo("  full refreshPersonList      %8.1f ms  (%.2f x the store read)", rebuild, rebuild / read);
        qInfo("    of which the table fill   %8.1f ms  (%.2f x the store read)", fill, fill / read);
        qInfo("  ten keystrokes, 30 ms apart %8.1f ms  (%d rebuild; one rebuild per key would cost %.1f ms,"
              " %.2f x the store read)",
              typing, rebuilds, perKey, perKey / read);
    }
};

QTEST_MAIN(BenchPersonList)
#include "bench_personlist.moc"
