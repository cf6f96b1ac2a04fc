#include "openeditor.h"

#include "adddialog.h"
#include "dialogsetup.h"

namespace PersonEditor {

void openNew(QWidget* parent)
{
    AddDialog dialog(parent);
    prepareModalDialog(&dialog, titleNew);
    dialog.exec();
}

bool openPersonne(QWidget* parent, int id, const QString& title)
{
    const FieldMap personne = RegisterStore::getInstance()->persons().getPersonne(id);
    if (personne.isEmpty())
        return false;
    AddDialog dialog(parent);
    dialog.loadPersonne(personne);
    prepareModalDialog(&dialog, title);
    dialog.exec();
    return true;
}

} // namespace PersonEditor
