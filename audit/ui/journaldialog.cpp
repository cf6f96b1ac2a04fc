#include "journaldialog.h"
#include "ui_journaldialog.h"

#include "auditsql.h"
#include "dialogsetup.h"
#include "journaldocument.h"
#include "printjob.h"
#include "registerstore.h"
#include "userprompt.h"
#include "windowsizes.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTimer>

namespace {

enum Column { DateColumn, UtcColumn, CompteColumn, PosteColumn, ActeColumn, PersonneColumn, DetailColumn };

QString shown(const QString& stored)
{
    const QDateTime when = QDateTime::fromString(stored, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return when.isValid() ? when.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : stored;
}

} // namespace

JournalDialog::JournalDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::JournalDialog)
    , m_db(RegisterStore::getInstance())
    , m_refreshTimer(new QTimer(this))
    , m_job(new PrintJob(this))
{
    ui->setupUi(this);
    ui->tableJournal->setColumnCount(7);
    ui->tableJournal->setHorizontalHeaderLabels(
        {QStringLiteral("Date et heure"), QStringLiteral("UTC"), QStringLiteral("Compte"), QStringLiteral("Poste"),
         QStringLiteral("Acte"), QStringLiteral("Personne"), QStringLiteral("Détail")});
    ui->tableJournal->verticalHeader()->hide();
    ui->tableJournal->horizontalHeader()->setStretchLastSection(true);
    ui->tableJournal->horizontalHeader()->setResizeContentsPrecision(200);

    const QDate today = QDate::currentDate();
    ui->dDebut->setDate(today.addMonths(-1));
    ui->dFin->setDate(today);
    bool ok = false;
    const QStringList accounts = Journal::accounts(&ok);
    {
        const QSignalBlocker blocker(ui->cCompte);
        ui->cCompte->addItem(QStringLiteral("Tous"));
        ui->cCompte->addItems(accounts);
    }

    // One read for the last change of a filter typed quickly.
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(150);
    connect(m_refreshTimer, &QTimer::timeout, this, &JournalDialog::refresh);
    const auto later = [this] { m_refreshTimer->start(); };
    connect(ui->tPersonne, &QLineEdit::textChanged, this, later);
    connect(ui->cCompte, QOverload<int>::of(&QComboBox::currentIndexChanged), this, later);
    connect(ui->dDebut, &QDateEdit::dateChanged, this, later);
    connect(ui->dFin, &QDateEdit::dateChanged, this, later);
    refresh();
}

JournalDialog::~JournalDialog() = default;

void JournalDialog::open(QWidget* parent)
{
    RegisterStore* db = RegisterStore::getInstance();
    if (!db->accounts().allow(Roles::Act::ReadJournal)) {
        UserPrompt::error(parent, db->lastError());
        return;
    }
    JournalDialog dialog(parent);
    prepareModalDialog(&dialog, QStringLiteral("Journal du registre"));
    WindowSizes::remember(&dialog, QStringLiteral("JournalDialog"));
    dialog.exec();
}

Journal::Filter JournalDialog::filter() const
{
    Journal::Filter filter;
    filter.personne = ui->tPersonne->text();
    if (ui->cCompte->currentIndex() > 0)
        filter.compte = ui->cCompte->currentText();
    if (ui->chDates->isChecked()) {
        // A date left empty or not whole leaves that side of the period open.
        filter.from = ui->dDebut->typedDate().date;
        filter.to = ui->dFin->typedDate().date;
    }
    return filter;
}

void JournalDialog::refresh()
{
    m_refreshTimer->stop();
    bool ok = false;
    m_rows = Journal::read(filter(), &ok);
    m_rowsWhole = ok;
    if (!ok)
        UserPrompt::error(this,
                          QStringLiteral("Le journal n'a pas pu être lu : ")
                              + RegisterStore::failureReason(AuditSql::lastFailure()));
    QTableWidget* table = ui->tableJournal;
    table->setUpdatesEnabled(false);
    table->clearContents();
    table->setRowCount(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i) {
        const Journal::Row& row = m_rows.at(i);
        const QStringList cells{shown(row.dateLocale), shown(row.dateUtc), row.compte, row.poste, row.acte,
                                row.personne,          journalDetail(row)};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells.at(column));
            item->setToolTip(cells.at(column));
            table->setItem(i, column, item);
        }
    }
    table->resizeColumnsToContents();
    table->setUpdatesEnabled(true);
    ui->lNombre->setText(m_rows.size() > 1 ? QStringLiteral("%1 actes").arg(m_rows.size())
                                           : QStringLiteral("%1 acte").arg(m_rows.size()));
    ui->bImprimer->setEnabled(!m_rows.isEmpty());
}

void JournalDialog::on_chDates_toggled(bool checked)
{
    ui->dDebut->setEnabled(checked);
    ui->dFin->setEnabled(checked);
    m_refreshTimer->start();
}

void JournalDialog::on_bImprimer_clicked()
{
    // What is printed is what the list shows.
    if (m_refreshTimer->isActive())
        refresh();
    const QList<Journal::Row> rows = m_rows;
    const bool whole = m_rowsWhole;
    const QString line = journalFilterLine(filter());
    m_job->print(
        [rows, whole, line](QString* html, QString* error) {
            // A journal read half-way is never printed as if it were whole.
            if (!whole) {
                *error = QStringLiteral("Le journal n'a pas pu être lu en entier.");
                return false;
            }
            *html = buildJournalHtml(rows, line, QDate::currentDate());
            return true;
        },
        QStringLiteral("Impression en cours..."));
}

void JournalDialog::on_bFermer_clicked()
{
    close();
}
