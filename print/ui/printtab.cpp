/*
 * Turns the print tab's controls into a register kind and period, builds the register document
 * from one snapshot read of the store, and hands it to a PrintJob for printing or PDF export;
 * person lists are printed from rows the caller already holds. Each request first notes what the
 * journal should record, and jobFinished writes that note, with the page count, only when the
 * job's finished signal reports success, so a cancelled or failed job leaves no journal line.
 */
#include "printtab.h"

#include "outputfile.h"
#include "printjob.h"
#include "startfolders.h"
#include "userprompt.h"
#include "workstationmemory.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStandardPaths>

PrintTab::PrintTab(QWidget* window, RegisterStore* db, const PrintTabControls& controls)
    : QObject(window)
    , m_window(window)
    , m_db(db)
    , m_controls(controls)
    , m_job(new PrintJob(window))
{
    connect(m_job, &PrintJob::finished, this, &PrintTab::jobFinished);
}

void PrintTab::refreshPrintYears()
{
    // When the first entry year is later than the current year the loop adds nothing and findText
    // gives -1, leaving both lists with no selection.
    const int first = m_db->persons().getPremiereAnneeEntree(m_db->session().companyId());
    const int current = QDate::currentDate().year();
    for (QComboBox* years : {m_controls.cPrintByMonthYear, m_controls.cPrintByYearYear}) {
        // Listeners of the combo boxes get no change signals while the lists are cleared and
        // refilled.
        const QSignalBlocker blocker(years);
        years->clear();
        for (int year = first; year <= current; ++year)
            years->addItem(QString::number(year));
        years->setCurrentIndex(years->findText(QString::number(current)));
    }
}

RegisterKind PrintTab::selectedKind() const
{
    return m_controls.btnSelectSalarie->isChecked() ? RegisterKind::Salaries : RegisterKind::Stagiaires;
}

PrintPeriod PrintTab::selectedPeriod() const
{
    if (m_controls.rPrintByMonth->isChecked())
        return PrintPeriod::ofMonth(m_controls.cPrintByMonthYear->currentText().toInt(),
                                    m_controls.cPrintByMonthMonth->currentIndex() + 1);
    if (m_controls.rPrintByYear->isChecked())
        return PrintPeriod::ofYear(m_controls.cPrintByYearYear->currentText().toInt());
    return PrintPeriod::all();
}

PrintHeader PrintTab::header() const
{
    PrintHeader header;
    header.societeName = m_controls.societeName->text();
    header.period = selectedPeriod();
    // For a register this is replaced by the seal read with the rows; a person list keeps this
    // one.
    header.seal = WorkstationMemory::editionFooter();
    return header;
}

bool PrintTab::buildRegisterHtml(RegisterKind kind, QString* html, QString* error) const
{
    PrintHeader top = header();
    RegisterContent content;
    // On a failed read the header built above is dropped and no html is set.
    if (!readRegister(m_db, m_db->session().companyId(), kind, top.period, &content, error))
        return false;
    top.premiereEmbauche = content.premiereEmbauche;
    top.establishment = content.establishment;
    top.seal = content.seal;
    *html = ::buildRegisterHtml(kind, top, content.rows);
    return true;
}

void PrintTab::printRegister()
{
    const RegisterKind kind = selectedKind();
    // A print dialog that is cancelled emits no finished signal, so this note stays pending until
    // the next request replaces it.
    recordWhenPrinted(Journal::Kind::RegistreImprime, registerText(kind, selectedPeriod()));
    m_job->print([this, kind](QString* html, QString* error) { return buildRegisterHtml(kind, html, error); },
                 QStringLiteral("Impression en cours..."));
}

// The proposed name stays in the desktop folder whatever the company is called.
QString PrintTab::proposedPdfName(RegisterKind kind) const
{
    QString societe = m_controls.societeName->text();
    // A name such as "A/B: C" becomes "A_B_ C", giving ".../Salaries-A_B_ C.pdf".
    societe.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
    return StartFolders::desktop() + QLatin1Char('/')
        + (kind == RegisterKind::Salaries ? QStringLiteral("Salaries-") : QStringLiteral("Stagiaire-")) + societe
        + QStringLiteral(".pdf");
}

void PrintTab::exportRegisterPdf()
{
    const RegisterKind kind = selectedKind();
    const QString proposed = proposedPdfName(kind);
    const QString fileName
        = UserPrompt::saveFileName(m_window, QStringLiteral("Exporter le registre unique du personnel"), proposed,
                                   QStringLiteral("Fichier PDF (*.pdf)"));
    if (fileName.isEmpty())
        return;
    // Only over an earlier PDF of the program, and once the user agreed.
    const QString problem = OutputFile::problem(fileName, m_db->dataFilePath(), OutputFile::Kind::Pdf);
    // A problem stops the export before the replace confirmation and before any journal note.
    if (!problem.isEmpty()) {
        UserPrompt::error(m_window,
                          QStringLiteral("Le PDF ne peut pas être écrit dans %1 : %2.")
                              .arg(QDir::toNativeSeparators(fileName), problem));
        return;
    }
    if (!UserPrompt::confirmReplace(m_window, fileName))
        return;
    recordWhenPrinted(Journal::Kind::RegistreExporte,
                      registerText(kind, selectedPeriod()) + QStringLiteral(", PDF ") + fileName);
    m_job->exportPdf(fileName,
                     [this, kind](QString* html, QString* error) { return buildRegisterHtml(kind, html, error); });
}

void PrintTab::printList(ListKind kind, const FieldMapList& rows, bool rowsWhole)
{
    const PrintHeader top = header();
    // Taken now, right after the caller read its rows; the builder runs only once the print dialog
    // is accepted.
    const QString reason = m_db->lastError();
    recordWhenPrinted(Journal::Kind::ListeImprimee,
                      kind == ListKind::Registered ? QStringLiteral("liste des personnes du registre")
                                                   : QStringLiteral("liste des personnes en attente de validation"));
    m_job->print(
        [kind, top, rows, rowsWhole, reason](QString* html, QString* error) {
            if (!rowsWhole) {
                *error = QStringLiteral("La liste affichée n'a pas pu être lue en entier. ") + reason;
                return false;
            }
            *html = buildListHtml(kind, top, rows);
            return true;
        },
        QStringLiteral("Impression en cours..."));
}

void PrintTab::recordWhenPrinted(Journal::Kind kind, const QString& what)
{
    // While a job runs, print and exportPdf ignore new requests, so the running job's note must
    // not be replaced.
    if (m_job->isRunning())
        return;
    m_actPending = true;
    m_actKind = kind;
    m_actText = what;
}

void PrintTab::jobFinished(bool success)
{
    if (!m_actPending)
        return;
    m_actPending = false;
    if (!success)
        return;
    // Printing is reading: a journal that cannot be written does not undo it.
    const QString pages = QStringLiteral(", %1 page(s)").arg(m_job->lastPageCount());
    if (!m_db->journal({m_actKind, m_actText + pages, m_db->session().companyId()}))
        qWarning("Impression non inscrite au journal : %s", qUtf8Printable(m_db->lastError()));
}
