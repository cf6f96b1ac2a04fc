#pragma once

#include <QString>

class QProgressDialog;
class QWidget;

// The busy window of every long output (register, list printout, permit
// report, statistics): window-modal over `parent`, an indeterminate bar, no
// cancel or close button, shown at once. Named "progressDialog". The caller
// closes and deletes it when the job ends.
QProgressDialog* openBusyDialog(QWidget* parent, const QString& label);
