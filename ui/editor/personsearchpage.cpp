#include "personsearchpage.h"

#include "columnwidths.h"
#include "mytablewidget.h"
#include "personqueries.h"
#include "personsearch.h"
#include "textrules.h"
#include "userprompt.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

const QString ancien = QStringLiteral("Ancien");

} // namespace

PersonSearchPage::PersonSearchPage(const SearchPageWidgets& widgets, RegisterStore* db, QWidget* dialog)
    : QObject(dialog)
    , m_widgets(widgets)
    , m_db(db)
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("personSearchPage"));
    connect(widgets.search, &QLineEdit::textChanged, this, [this] {
        TextRules::rewriteCase(m_widgets.search, true);
        search(m_widgets.search->text());
    });
    connect(widgets.results, &QTableWidget::itemSelectionChanged, this, &PersonSearchPage::selectionChanged);
    connect(widgets.copyOrEdit, &QAbstractButton::clicked, this, &PersonSearchPage::copyOrEdit);
    connect(widgets.create, &QAbstractButton::clicked, this, [this] { emit newRequested(m_widgets.search->text()); });
    connect(widgets.cancel, &QAbstractButton::clicked, dialog, &QWidget::close);
    // Whole headings before the first search too.
    ColumnWidths::fitContentsAndHeads(widgets.results);
}

void PersonSearchPage::search(const QString& name)
{
    QList<int> deactivated;
    for (const FieldMap& societe : m_db->references().getSocietes(0))
        deactivated << societe.value(QStringLiteral("id")).toInt();
    const FieldMapList persons
        = PersonQueries(m_db).searchPersons(name, societeAccess(m_db->session().account()), deactivated);

    MyTableWidget* table = m_widgets.results;
    // Emptied first: no row of the former results stays current.
    table->setRowCount(0);
    table->setRowCount(persons.size());
    for (int row = 0; row < persons.size(); ++row)
        fillRow(row, persons.at(row));
    ColumnWidths::fitContentsAndHeads(table);
    selectionChanged();
}

void PersonSearchPage::fillRow(int row, const FieldMap& person)
{
    const QStringList texts = searchRowTexts(person);
    MyTableWidget* table = m_widgets.results;
    for (int column = 0; column < texts.size(); ++column)
        table->setItem(row, column, new QTableWidgetItem(texts.at(column)));
    QTableWidgetItem* status = table->item(row, 0);
    status->setData(Qt::UserRole, person.value(QStringLiteral("id")).toInt());
    status->setBackground(texts.first() == ancien ? QColor(0, 0, 0, 100) : QColor(160, 160, 160, 127));
    table->item(row, 1)->setData(Qt::UserRole, person.value(QStringLiteral("societe_id")).toInt());
}

void PersonSearchPage::selectionChanged()
{
    MyTableWidget* table = m_widgets.results;
    const int row = table->currentRow();
    QTableWidgetItem* status = row < 0 ? nullptr : table->item(row, 0);
    m_widgets.copyOrEdit->setEnabled(status != nullptr);
    if (!status)
        return;
    const bool here = table->item(row, 1)->data(Qt::UserRole).toInt() == m_db->session().companyId();
    m_widgets.copyOrEdit->setText(status->text() != ancien && here ? QStringLiteral("Modifier")
                                                                   : QStringLiteral("Copier"));
}

void PersonSearchPage::copyOrEdit()
{
    MyTableWidget* table = m_widgets.results;
    const int row = table->currentRow();
    QTableWidgetItem* status = row < 0 ? nullptr : table->item(row, 0);
    if (!status)
        return;
    const FieldMap person = m_db->persons().getPersonne(status->data(Qt::UserRole).toInt());
    if (person.isEmpty())
        return;
    const bool present = status->text() != ancien;
    if (present && person.value(QStringLiteral("societe_id")).toInt() == m_db->session().companyId()) {
        emit editRequested(person);
        return;
    }
    if (present
        && UserPrompt::message(m_dialog, QMessageBox::Question, QStringLiteral("Alerte"),
                               QStringLiteral("Attention : Cette personne est toujours active dans d'autres sociétés "
                                              "!\n Voulez-vous continuer ?"),
                               {QStringLiteral("Oui"), QStringLiteral("Non")})
            != 0)
        return;
    emit copyRequested(person);
}
