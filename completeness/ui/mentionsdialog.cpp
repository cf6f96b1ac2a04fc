#include "mentionsdialog.h"
#include "ui_mentionsdialog.h"

#include "dialogsetup.h"
#include "incompleteentries.h"
#include "mentionsreport.h"
#include "outputfile.h"
#include "savednotice.h"
#include "userprompt.h"
#include "webpages.h"
#include "windowsizes.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QHeaderView>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

namespace {

MentionsDialog::PrintDialogAnswer& printDialogAnswer()
{
    static MentionsDialog::PrintDialogAnswer answer;
    return answer;
}

enum Column { Reference, Nom, Qualification, Missing };

} // namespace

MentionsDialog::MentionsDialog(QWidget* parent, PersonOpener openPerson)
    : QDialog(parent)
    , ui(new Ui::MentionsDialog)
    , db(RegisterStore::getInstance())
    , openPerson(std::move(openPerson))
{
    ui->setupUi(this);
    ui->lSociete->setText(QStringLiteral("Société : ")
                          + db->references().getSociete(db->session().companyId()).value("nom"));
    // The opener stores what the editor saves (the main window's slot).
    if (parent && parent->metaObject()->indexOfSlot("updatePersonneIntoDb(int,QMap<QString,QString>)") >= 0)
        connect(this, SIGNAL(updatePersonneIntoDb2(int, QMap<QString, QString>)), parent,
                SLOT(updatePersonneIntoDb(int, QMap<QString, QString>)));
    loadList();
}

MentionsDialog::~MentionsDialog()
{
    // The page may still be printing: it goes before the printer it uses.
    delete reportPage;
}

void MentionsDialog::execOver(QWidget* parent, const PersonOpener& openPerson)
{
    MentionsDialog dialog(parent, openPerson);
    prepareModalDialog(&dialog, QStringLiteral("Ledgora - Mentions manquantes"));
    dialog.setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    dialog.setWindowFlag(Qt::WindowMaximizeButtonHint);
    dialog.setSizeGripEnabled(true);
    WindowSizes::remember(&dialog, QStringLiteral("MentionsDialog"));
    dialog.exec();
}

void MentionsDialog::showCount(QAbstractButton* button)
{
    RegisterStore* db = RegisterStore::getInstance();
    bool ok = false;
    const int count = IncompleteEntries::forSociete(db, db->session().companyId(), &ok).size();
    // A register that could not be read is not a complete one: the list
    // then says why.
    button->setText(ok ? IncompleteEntries::buttonCaption(count) : QStringLiteral("Mentions manquantes (?)"));
    button->setEnabled(!ok || count > 0);
}

void MentionsDialog::setPrintDialogAnswer(PrintDialogAnswer answer)
{
    printDialogAnswer() = std::move(answer);
}

void MentionsDialog::loadList()
{
    bool ok = false;
    const QList<IncompleteEntries::Entry> entries = IncompleteEntries::forSociete(db, db->session().companyId(), &ok);
    if (!ok)
        UserPrompt::error(this,
                          QStringLiteral("La liste des fiches incomplètes n'a pas pu être lue.\n\n") + db->lastError());
    QTableWidget* table = ui->listMentionsWidget;
    table->setRowCount(0);
    table->setRowCount(entries.size());
    for (int row = 0; row < entries.size(); ++row) {
        const IncompleteEntries::Entry& entry = entries.at(row);
        const QStringList texts{IncompleteEntries::reference(entry.personne), IncompleteEntries::name(entry.personne),
                                entry.personne.value(QStringLiteral("type_contrat")),
                                entry.missing.join(QStringLiteral(", "))};
        for (int column = 0; column < texts.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem(texts.at(column)));
        table->item(row, Reference)->setData(Qt::UserRole, entry.personne.value(QStringLiteral("id")).toInt());
    }
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    ui->lNombre->setText(QStringLiteral("%1 fiche(s) incomplète(s)").arg(entries.size()));
}

void MentionsDialog::on_listMentionsWidget_doubleClicked(const QModelIndex& index)
{
    const QTableWidgetItem* reference = ui->listMentionsWidget->item(index.row(), Reference);
    if (!reference || !openPerson)
        return;
    openPerson(this, reference->data(Qt::UserRole).toInt());
    loadList(); // completed, deleted elsewhere or unchanged: the list as it stands
}

bool MentionsDialog::updatePersonneIntoDb(int id, QMap<QString, QString> data)
{
    return emit updatePersonneIntoDb2(id, data);
}

void MentionsDialog::on_bFermer_clicked()
{
    accept();
}

QList<QStringList> MentionsDialog::displayedRows() const
{
    const QTableWidget* table = ui->listMentionsWidget;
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

void MentionsDialog::on_printButton_clicked()
{
    if (printing)
        return;
    auto chosen = std::make_unique<QPrinter>(QPrinter::HighResolution);
    chosen->setPageSize(QPageSize(QPageSize::A4));
    chosen->setPageOrientation(QPageLayout::Portrait);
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
            UserPrompt::error(this, QStringLiteral("La liste ne peut pas être mise en page : ") + error);
            return;
        }
        reportPage->view()->setObjectName(QStringLiteral("printView"));
        reportPage->whenLoaded(this, [this](bool ok) { printLoaded(ok); });
    }
    // One job at a time: the printer stays with the page until it is done.
    printer = std::move(chosen);
    printing = true;
    ui->printButton->setEnabled(false);
    reportPage->setHtml(
        MentionsReport::build(db->references().getSociete(db->session().companyId()).value("nom"), displayedRows()));
}

void MentionsDialog::printLoaded(bool ok)
{
    if (!printing)
        return;
    if (!ok) {
        printDone(false);
        return;
    }
    // A PDF is written by the engine itself: its text can be searched and
    // copied, where a printer gets the pages as pictures.
    // It reaches its file whole or not at all, never over what is not an
    // earlier PDF.
    if (printer->outputFormat() == QPrinter::PdfFormat) {
        const QString fileName = printer->outputFileName();
        if (const QString why = OutputFile::problem(fileName, db->dataFilePath(), OutputFile::Kind::Pdf);
            !why.isEmpty()) {
            printDone(false, why);
            return;
        }
        QPointer<MentionsDialog> self(this);
        reportPage->pdfData(printer->pageLayout(), [self, fileName](const QByteArray& pdf) {
            QString error = QStringLiteral("le moteur web n'a pas pu produire le PDF");
            const bool written = !pdf.isEmpty() && OutputFile::writeWhole(fileName, pdf, OutputFile::Kind::Pdf, &error);
            if (self)
                self->printDone(written, error);
        });
        return;
    }
    QPointer<MentionsDialog> self(this);
    reportPage->print(printer.get(), [self](bool success) {
        if (self)
            self->printDone(success);
    });
}

void MentionsDialog::printDone(bool success, const QString& reason)
{
    printing = false;
    ui->printButton->setEnabled(true);
    if (!success)
        UserPrompt::error(this,
                          QStringLiteral("La liste n'a pas pu être imprimée.")
                              + (reason.isEmpty() ? QString() : QStringLiteral(" ") + reason));
    else if (printer->outputFormat() == QPrinter::PdfFormat) {
        SavedNotice::show(this, printer->outputFileName());
        QDesktopServices::openUrl(QUrl::fromLocalFile(printer->outputFileName()));
    }
    emit reportPrinted(success);
}
