#include "validationquestion.h"

#include "legalmentions.h"
#include "registerstore.h"
#include "userprompt.h"

namespace ValidationQuestion {

bool confirm(QWidget* parent, int personneId)
{
    RegisterStore* db = RegisterStore::getInstance();
    const FieldMap personne = db->persons().getPersonne(personneId);
    // Validated or deleted meanwhile by another program: the store says so.
    if (personne.value(QStringLiteral("brouillon")) != QLatin1String("1"))
        return true;
    const QStringList missing
        = LegalMentions::missing(personne, LegalMentions::europeanLabels(db->references().nationalitesUE()));
    if (missing.isEmpty())
        return true;
    const QString text = QStringLiteral("Mentions obligatoires manquantes : ") + missing.join(QStringLiteral(", "))
        + QStringLiteral(".\n\nUne fois validée, la fiche figure au registre sans ces mentions : chacune manquante "
                         "peut être sanctionnée. Vous pourrez les ajouter ensuite en modifiant la fiche.");
    const QString validate = QStringLiteral("Valider quand même");
    const QString cancel = QStringLiteral("Annuler");
    return UserPrompt::message(parent, QMessageBox::Question, QStringLiteral("Confirmation"), text, {validate, cancel},
                               cancel)
        == 0;
}

} // namespace ValidationQuestion
