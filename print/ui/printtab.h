#pragma once

#include "registerdocument.h"

#include <QObject>

class PrintJob;
class QAbstractButton;
class QComboBox;
class QLabel;
class QWidget;

// The controls of the main window's print tab that a job reads.
struct PrintTabControls
{
    QAbstractButton* rPrintByMonth;
    QAbstractButton* rPrintByYear;
    QComboBox* cPrintByMonthMonth;
    QComboBox* cPrintByMonthYear;
    QComboBox* cPrintByYearYear;
    QAbstractButton* btnSelectSalarie;
    QLabel* societeName;
};

// What the print tab and the list's print button do: the register of the
// selected kind and period, or the list shown, printed or exported as PDF.
class PrintTab : public QObject
{
    Q_OBJECT

public:
    PrintTab(QWidget* window, RegisterStore* db, const PrintTabControls& controls);

    // The year lists run from the current company's first entry year to this year.
    void refreshPrintYears();
    RegisterKind selectedKind() const;
    PrintPeriod selectedPeriod() const;
    // The register document of the selected period, read in one snapshot;
    // false with the reason in `error` when the read failed.
    bool buildRegisterHtml(RegisterKind kind, QString* html, QString* error) const;

    void printRegister();
    void exportRegisterPdf();
    // The list shown; `rowsWhole` false when its rows could not be read.
    void printList(ListKind kind, const FieldMapList& rows, bool rowsWhole);

    PrintJob* job() const { return m_job; }

private:
    PrintHeader header() const;
    QString proposedPdfName(RegisterKind kind) const;
    // The journal records a job once it has ended well, with its pages.
    void recordWhenPrinted(Journal::Kind kind, const QString& what);
    void jobFinished(bool success);

    QWidget* m_window;
    RegisterStore* m_db;
    PrintTabControls m_controls;
    PrintJob* m_job;
    bool m_actPending = false;
    Journal::Kind m_actKind = Journal::Kind::RegistreImprime;
    QString m_actText;
};
