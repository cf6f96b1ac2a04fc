#include "busydialog.h"

#include "dialogsetup.h"

#include <QProgressDialog>

QProgressDialog* openBusyDialog(QWidget* parent, const QString& label)
{
    auto* dialog = new QProgressDialog(label, QString(), 0, 0, parent);
    dialog->setObjectName(QStringLiteral("progressDialog"));
    prepareModalDialog(dialog, QStringLiteral("Ledgora"), TitleButtons::NoHelpNoClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setCancelButton(nullptr);
    dialog->setMinimumDuration(0);
    dialog->setValue(0);
    dialog->show();
    return dialog;
}
