#include "printtab.h"

#include "printjob.h"
#include "seal.h"
#include "userprompt.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStandardPaths>

PrintTab::PrintTab(QWidget* window, myDatabase* db, const PrintTabControls& controls)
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
    const int first = m_db->getPremiereAnneeEntree(m_db->currentSocieteId);
    const int current = QDate::currentDate().year();
    for (QComboBox* years : {m_controls.cPrintByMonthYear, m_controls.cPrintByYearYear}) {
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
    header.seal = Seal::currentFingerprint().footerText();
    return header;
}

QString PrintTab::buildRegisterHtml(RegisterKind kind) const
{
    PrintHeader top = header();
    top.premiereEmbauche
        = kind == RegisterKind::Salaries ? m_db->premiereEmbaucheSalaries : m_db->premiereEmbaucheStagiaires;
    return ::buildRegisterHtml(kind, top, registerRows(m_db, m_db->currentSocieteId, kind, top.period));
}

void PrintTab::printRegister()
{
    const RegisterKind kind = selectedKind();
    recordWhenPrinted(Journal::Kind::RegistreImprime, registerText(kind, selectedPeriod()));
    m_job->print([this, kind] { return buildRegisterHtml(kind); }, QStringLiteral("Impression en cours..."));
}

// The proposed name stays in the desktop folder whatever the company is called.
QString PrintTab::proposedPdfName(RegisterKind kind) const
{
    QString societe = m_controls.societeName->text();
    societe.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QLatin1Char('/')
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
    recordWhenPrinted(Journal::Kind::RegistreExporte,
                      registerText(kind, selectedPeriod()) + QStringLiteral(", PDF ") + fileName);
    m_job->exportPdf(fileName, [this, kind] { return buildRegisterHtml(kind); });
}

void PrintTab::printList(ListKind kind, const FieldMapList& rows)
{
    const PrintHeader top = header();
    recordWhenPrinted(Journal::Kind::ListeImprimee,
                      kind == ListKind::Registered ? QStringLiteral("liste des personnes du registre")
                                                   : QStringLiteral("liste des personnes en attente de validation"));
    m_job->print([kind, top, rows] { return buildListHtml(kind, top, rows); }, QString());
}

void PrintTab::recordWhenPrinted(Journal::Kind kind, const QString& what)
{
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
    if (!m_db->journal({m_actKind, m_actText + pages, m_db->currentSocieteId}))
        qWarning("Impression non inscrite au journal : %s", qUtf8Printable(m_db->lastError()));
}
