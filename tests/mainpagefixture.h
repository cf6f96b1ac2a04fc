#pragma once

// What the tests of the main page's person lists share: a register copied
// from one made once (two companies, "Atelier" and "Autre"), entries added
// through the store, and a window logged in on one of the companies.

#include "mainwindow.h"
#include "mainwindowlogin.h"
#include "mytableview.h"
#include "personlistmodel.h"
#include "personlists.h"
#include "registerstore.h"
#include "settings.h"
#include "testsupport.h"
#include "userprompt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

// The last question before a validation, naming the person.
inline QString validationQuestion(const QString& name)
{
    return QStringLiteral("Valider la fiche de %1 ?\n\nUne fois la fiche validée, toutes les modifications ultérieures "
                          "la concernant seront tracées et figureront dans le registre.")
        .arg(name);
}
const QString deleteQuestion = QStringLiteral("Êtes-vous sûr de vouloir supprimer cette personne ?");
const char* const contractBoxes[]
    = {"chFilterCDI",   "chFilterCDD",        "chFilterVacataire",  "chFilterApprenti",
       "chFilterStage", "chFilterContratPro", "chFilterSaisonnier", "chFilterGroupementEmployeur"};

// Every writable key present, so that an absent value is the empty text.
inline FieldMap person(const QString& nom, const QString& type, const FieldMap& extra = {})
{
    FieldMap map;
    for (const QString& field : PersonEntries::personneFields())
        map.insert(field, QString(""));
    map.insert(QStringLiteral("nom"), nom);
    map.insert(QStringLiteral("prenom"), QStringLiteral("Claude"));
    map.insert(QStringLiteral("type_contrat"), type);
    map.insert(QStringLiteral("temps_partiel"), QStringLiteral("0"));
    map.insert(QStringLiteral("cadre"), QStringLiteral("0"));
    map.insert(QStringLiteral("date_entree"), QStringLiteral("01/09/2020"));
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

inline QStringList texts(const QList<UserPrompt::Shown>& shown)
{
    QStringList list;
    for (const UserPrompt::Shown& s : shown)
        list << s.title + QStringLiteral(": ") + s.text;
    return list;
}

class MainPageFixture : public QObject
{
protected:
    TestSupport::TestRegisters m_registers;
    QString m_template;
    QScopedPointer<MainWindow> m_window;
    RegisterStore* db = nullptr;
    int m_atelier = 0;
    int m_autre = 0;
    int m_files = 0;

    template <class T> T* child(const char* name) const
    {
        T* found = m_window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    MyTableView* registered() const { return child<MyTableView>("listUserWidget"); }
    MyTableView* pending() const { return child<MyTableView>("listUserAttenteWidget"); }
    PersonLists* lists() const { return child<PersonLists>("personLists"); }
    int listPage() const { return child<QStackedWidget>("stackedWidget")->currentIndex(); }

    int add(int societe, const FieldMap& map, bool validated = true)
    {
        const int saved = db->session().companyId();
        db->session().setCompanyId(societe);
        const int id = db->persons().insertPersonne(map);
        db->session().setCompanyId(saved);
        if (validated && !db->persons().validatePersonne(id))
            return -1;
        return id;
    }

    void loginAs(int societe) { TestSupport::startLoggedInAsAdmin(m_window, societe); }

    // A cell of a list, rows in the order shown.
    static QModelIndex cell(const QAbstractItemView* table, int row, int column)
    {
        return table->model()->index(row, column);
    }
    static QString text(const QAbstractItemView* table, int row, int column)
    {
        return cell(table, row, column).data().toString();
    }

    // Column 1 of the person rows of a list, history rows left out.
    static QStringList names(const QAbstractItemView* table)
    {
        QStringList list;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (cell(table, row, 0).data(PersonListModel::rowTypeRole).toString() == QLatin1String("child"))
                continue;
            list << text(table, row, 1);
        }
        return list;
    }

    // A click on the head of a column, where the user sees it: on the frozen
    // view for the frozen columns.
    static void clickHead(MyTableView* table, int column)
    {
        QTableView* frozen = table->frozenView();
        QHeaderView* header = frozen->isVisible() && !frozen->isColumnHidden(column) ? frozen->horizontalHeader()
                                                                                     : table->horizontalHeader();
        const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    }

    QPushButton* rowButton(int row, const QString& text) const
    {
        QWidget* cell = pending()->cellWidget(row, 0);
        if (!cell)
            return nullptr;
        for (QPushButton* button : cell->findChildren<QPushButton*>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }

    int pendingRowOf(int id) const
    {
        for (int row = 0; row < pending()->rowCount(); ++row) {
            if (lists()->pendingPersonId(row) == id)
                return row;
        }
        return -1;
    }

    void click(const char* name) { child<QAbstractButton>(name)->click(); }

    // The "Par date" box is a group box: its title is its check box.
    void toggleDateFilter()
    {
        auto* group = child<QGroupBox>("gFilterDate");
        group->setChecked(!group->isChecked());
    }

    void setUpOnce()
    {
        UserPrompt::setTestMode(true);
        db = RegisterStore::getInstance();
        m_template = m_registers.filePath(QStringLiteral("modele.ldg"));
        QVERIFY(TestSupport::createAndOpenRegister(m_template));
        m_atelier = db->references().insertSociete({{"nom", "Atelier"}, {"adresse", ""}, {"telephone", ""}});
        m_autre = db->references().insertSociete({{"nom", "Autre"}, {"adresse", ""}, {"telephone", ""}});
    }

    // A fresh register for each test, without hashing a password again.
    void setUpEach()
    {
        const QString path = m_registers.filePath(QStringLiteral("liste%1.ldg").arg(++m_files));
        QVERIFY(QFile::copy(m_template, path));
        QVERIFY(db->openDataFile(path));
        Settings::setValue(Settings::filePath, path);
        UserPrompt::reset();
    }

    void tearDownEach()
    {
        m_window.reset();
        UserPrompt::reset();
    }
};
