#pragma once

#include "sealcheck.h"
#include "workstationmemory.h"

#include <QObject>

class QThread;
class QWidget;

// After each login the seal of the register is verified in a thread of its
// own, on a connection of its own: the window stays usable meanwhile. When
// the register was changed outside the program, the journal records it and
// an administrator is told "Registre modifié hors du programme : …"; rows
// written by another program, not sealed, are named to an administrator.
// A register never sealed is sealed only by an administrator's answer to
// the question asked at login, a signed act of the journal.
// The register is also compared with what this workstation saw of it (its
// key and signed heads): whoever is logged in is told what it lacks, and the
// workstation's memory moves forward only with a register found intact.
class SealAlert : public QObject
{
    Q_OBJECT

public:
    explicit SealAlert(QWidget* window);
    ~SealAlert() override;

    // Starts a verification of the open register; none while one runs.
    void check();
    bool isChecking() const { return m_thread != nullptr; }
    // "Écritures non scellées : 2 écrite(s) hors du programme, dont …"
    static QString unsealedText(const SealCheck::Report& report);
    // "Ce registre n'est plus celui que ce poste a vu : …"
    static QString memoryText(const QStringList& missing);

signals:
    void checked(const SealCheck::Report& report);

private:
    void finished();
    // A register never sealed: the question to seal it, at an
    // administrator's login; for other accounts, an "Alerte".
    void offerSealing();
    // What this workstation saw of the register and it lacks, told to
    // whoever is logged in and journaled; true when something was missing.
    bool alertMemory(const SealCheck::Report& report);

    QWidget* m_window;
    QThread* m_thread = nullptr;
    SealCheck::Report m_report;
    WorkstationMemory::Observed m_observed;
    QString m_location;
    QString m_secondFolder;
    int m_runs = 0;
};
