#include "permitalertsdialog.h"
#include "ui_permitalertsdialog.h"

#include "alarmereport.h"
#include "busydialog.h"
#include "columnwidths.h"
#include "dialogsetup.h"
#include "outputfile.h"
#include "permitalerts.h"
#include "registerstore.h"
#include "savednotice.h"
#include "userprompt.h"
#include "webpages.h"
#include "windowsizes.h"

#include <QColor>
#include <QDesktopServices>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QSignalBlocker>
#include <QUrl>

namespace {

PermitAlertsDialog::PrintDialogAnswer& printDialogAnswer()
{
    static PermitAlertsDialog::PrintDialogAnswer answer;
    return answer;
}

// The report's printer: A4 landscape, full page, no margins, 144 dpi.
std::unique_ptr<QPrinter> newReportPrinter()
{
    auto printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    printer->setDuplex(QPrinter::DuplexShortSide);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setResolution(144);
    printer->setFullPage(true);
    printer->setPageOrientation(QPageLayout::Landscape);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    return printer;
}

} // namespace

PermitAlertsDialog::PermitAlertsDialog(QWidget* parent, PersonOpener openPerson)
    : QDialog(parent)
    , ui(new Ui::PermitAlertsDialog)
    , db(RegisterStore::getInstance())
    , openPerson(std::move(openPerson))
{
    ui->setupUi(this);
    fillSocieteCombo();

    // The opener stores what the editor saves (the main window's slot).
    if (parent && parent->metaObject()->indexOfSlot("updatePersonneIntoDb(int,QMap<QString,QString>)") >= 0)
        connect(this, SIGNAL(updatePersonneIntoDb2(int, QMap<QString, QString>)), parent,
                SLOT(updatePersonneIntoDb(int, QMap<QString, QString>)));

    loadList();
}

PermitAlertsDialog::~PermitAlertsDialog()
{
    // The page may still be printing: it goes before the printer it uses.
    delete reportPage;
    delete ui;
}

void PermitAlertsDialog::execOver(QWidget* parent, const PersonOpener& openPerson)
{
    PermitAlertsDialog dialog(parent, openPerson);
    prepareModalDialog(&dialog, QStringLiteral("Ledgora - Carte étrangère à vérifier"));
    // A list of thirty columns: the user may enlarge it.
    dialog.setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    dialog.setWindowFlag(Qt::WindowMaximizeButtonHint);
    dialog.setSizeGripEnabled(true);
    WindowSizes::remember(&dialog, QStringLiteral("AlarmeDialog"));
    dialog.exec();
}

QColor PermitAlertsDialog::expiredColour()
{
    return QColor(255, 0, 0, 100);
}

QColor PermitAlertsDialog::withinHorizonColour()
{
    return QColor(255, 165, 0, 100);
}

void PermitAlertsDialog::setPrintDialogAnswer(PrintDialogAnswer answer)
{
    printDialogAnswer() = std::move(answer);
}

void PermitAlertsDialog::fillSocieteCombo()
{
    const QSignalBlocker blocker(ui->cSocieteList);
    ui->cSocieteList->clear();
    ui->cSocieteList->addItem(QStringLiteral("Toutes"), PermitAlerts::allSocietes);
    for (const FieldMap& societe : PermitAlerts::societesConsidered(db))
        ui->cSocieteList->addItem(societe.value(QStringLiteral("nom")), societe.value(QStringLiteral("id")).toInt());
}

void PermitAlertsDialog::on_cSocieteList_currentIndexChanged(int)
{
    loadList();
}

void PermitAlertsDialog::loadList()
{
    const int index = ui->cSocieteList->currentIndex();
    const int societeId = index <= 0 ? PermitAlerts::allSocietes : ui->cSocieteList->itemData(index).toInt();
    const QDate today = QDate::currentDate();
    const FieldMapList personnes = PermitAlerts::alertPersonnes(db, societeId, today, &listWhole);
    if (!listWhole)
        UserPrompt::error(this,
                          QStringLiteral("La liste des cartes à vérifier n'a pas pu être lue.\n\n") + db->lastError());

    MyTableWidget* table = ui->listUserWidget;
    table->setUpdatesEnabled(false);
    table->setRowCount(0);
    table->setRowCount(personnes.size());
    for (int row = 0; row < personnes.size(); ++row) {
        const FieldMap& personne = personnes.at(row);
        const QStringList texts = PermitAlerts::alertColumns(personne, today);
        for (int column = 0; column < texts.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem(texts.at(column)));
        // Red once the permit has ended, orange while it ends within the horizon.
        const QColor colour = PermitAlerts::urgency(personne, today) == PermitAlerts::Urgency::Expired
            ? expiredColour()
            : withinHorizonColour();
        for (const int column : {PermitAlerts::Delais, PermitAlerts::EtrDateFin})
            table->item(row, column)->setBackground(colour);
        table->item(row, PermitAlerts::Delais)->setData(Qt::UserRole, personne.value(QStringLiteral("id")).toInt());
        table->item(row, PermitAlerts::Societe)
            ->setData(Qt::UserRole, personne.value(QStringLiteral("societe_id")).toInt());
    }
    ColumnWidths::fitContentsAndHeads(table);
    table->setUpdatesEnabled(true);
}

// The worker's entry in the person editor, whose save comes back through
// updatePersonneIntoDb.
void PermitAlertsDialog::on_listUserWidget_doubleClicked(const QModelIndex& index)
{
    const QTableWidgetItem* delai = ui->listUserWidget->item(index.row(), PermitAlerts::Delais);
    if (!delai || !openPerson)
        return;
    if (!openPerson(this, delai->data(Qt::UserRole).toInt()))
        loadList(); // the entry is gone: the list was out of date
}

bool PermitAlertsDialog::updatePersonneIntoDb(int id, QMap<QString, QString> data)
{
    const bool stored = emit updatePersonneIntoDb2(id, data);
    loadList();
    return stored;
}

// The texts of the list as displayed, row by row.
QList<QStringList> PermitAlertsDialog::displayedRows() const
{
    const MyTableWidget* table = ui->listUserWidget;
    QList<QStringList> rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem* item = table->item(row, column);
            texts << (item ? item->text() : QString());
        }
        rows << texts;
    }
    return rows;
}

void PermitAlertsDialog::on_printButton_clicked()
{
    if (printing)
        return;
    if (!listWhole) {
        UserPrompt::error(this,
                          QStringLiteral("Le rapport n'a pas été fait : la liste des cartes à vérifier n'a pas"
                                         " pu être lue."));
        return;
    }
    std::unique_ptr<QPrinter> chosen = newReportPrinter();
    bool accepted = false;
    if (printDialogAnswer()) {
        accepted = printDialogAnswer()(chosen.get());
    } else {
        QPrintDialog dialog(chosen.get(), this);
        prepareModalDialog(&dialog, QStringLiteral("Imprimer"));
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted)
        return;
    if (!reportPage) {
        // The list opens without the web engine; the report's page starts it.
        QString error;
        reportPage = WebPages::create(this, &error);
        if (!reportPage) {
            UserPrompt::error(this, QStringLiteral("Le rapport ne peut pas être mis en page : ") + error);
            return;
        }
        reportPage->view()->setObjectName(QStringLiteral("printView"));
        reportPage->whenLoaded(this, [this](bool ok) { printWebViewFinishLoading(ok); });
    }

    // One job at a time: the printer stays with the page until it is done.
    printer = std::move(chosen);
    printing = true;
    ui->printButton->setEnabled(false);
    busyWindow = openBusyDialog(this, QStringLiteral("Impression en cours..."));
    reportPage->setHtml(AlarmeReport::build(ui->cSocieteList->currentText(), displayedRows()));
}

void PermitAlertsDialog::printWebViewFinishLoading(bool ok)
{
    if (!printing)
        return;
    // A report the engine could not load would print as blank sheets.
    if (!ok) {
        printDone(false);
        return;
    }
    QPointer<PermitAlertsDialog> self(this);
    // A PDF file is the engine's own PDF, written whole or not at all, never
    // over what is not an earlier PDF.
    if (printer->outputFormat() == QPrinter::PdfFormat) {
        const QString fileName = printer->outputFileName();
        const QString dataFile = RegisterStore::getInstance()->dataFilePath();
        if (const QString why = OutputFile::problem(fileName, dataFile, OutputFile::Kind::Pdf); !why.isEmpty()) {
            printDone(false, why);
            return;
        }
        reportPage->pdfData(printer->pageLayout(), [self, fileName](const QByteArray& pdf) {
            QString error = QStringLiteral("le moteur web n'a pas pu produire le PDF");
            const bool written = !pdf.isEmpty() && OutputFile::writeWhole(fileName, pdf, OutputFile::Kind::Pdf, &error);
            if (self)
                self->printDone(written, error);
        });
        return;
    }
    reportPage->print(printer.get(), [self](bool success) {
        if (self)
            self->printDone(success);
    });
}

void PermitAlertsDialog::printDone(bool success, const QString& reason)
{
    printing = false;
    if (busyWindow) {
        busyWindow->close();
        busyWindow->deleteLater();
    }
    ui->printButton->setEnabled(true);
    if (!success) {
        UserPrompt::inform(this, QMessageBox::Warning, QStringLiteral("Erreur"),
                           QStringLiteral("Le rapport n'a pas pu être imprimé.")
                               + (reason.isEmpty() ? QString() : QStringLiteral(" ") + reason),
                           QStringLiteral("Fermer"));
    } else if (printer->outputFormat() == QPrinter::PdfFormat) {
        SavedNotice::show(this, printer->outputFileName());
        QDesktopServices::openUrl(QUrl::fromLocalFile(printer->outputFileName()));
    }
    emit reportPrinted(success);
}
