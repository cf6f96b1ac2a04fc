/*
 * Checks a draft in two tiers before it is validated, reading the person through the register
 * store singleton. Missing mentions that validation needs make it refuse with an error prompt.
 * Other missing mentions lead to a two-button question the user may override. finalQuestion only
 * words the last confirmation, given the name that confirm produced.
 */
#include "validationquestion.h"

#include "legalmentions.h"
#include "registerstore.h"
#include "userprompt.h"

namespace ValidationQuestion {

bool confirm(QWidget* parent, int personneId, QString* name)
{
    RegisterStore* db = RegisterStore::getInstance();
    const FieldMap personne = db->persons().getPersonne(personneId);
    // Validated or deleted meanwhile by another program: the store says so.
    if (personne.value(QStringLiteral("brouillon")) != QLatin1String("1"))
        return true;
    // The name is nom then prenom, joined by a space and trimmed, so a person without a first name
    // shows as "DUPONT" with no trailing space.
    const QString shownName
        = QStringList{personne.value(QStringLiteral("nom")), personne.value(QStringLiteral("prenom"))}
              .join(QLatin1Char(' '))
              .trimmed();
    if (name)
        *name = shownName;
    const QStringList required = LegalMentions::requiredToValidate(personne);
    if (!required.isEmpty()) {
        // The third argument picks singular or plural: exactly one required item gives "mention
        // obligatoire".
        UserPrompt::error(parent,
                          QStringLiteral("La fiche de %1 ne peut pas être validée : %2 à renseigner (%3).\n\n"
                                         "Complétez-la avec « Modifier », puis validez-la.")
                              .arg(shownName, required.join(QStringLiteral(", ")),
                                   required.size() == 1 ? QStringLiteral("mention obligatoire")
                                                        : QStringLiteral("mentions obligatoires")));
        return false;
    }
    // The missing check receives labels built from the store's list of EU nationalities.
    const QStringList missing
        = LegalMentions::missing(personne, LegalMentions::europeanLabels(db->references().nationalitesUE()));
    if (missing.isEmpty())
        return true;
    const QString text = QStringLiteral("Mentions obligatoires manquantes : ") + missing.join(QStringLiteral(", "))
        + QStringLiteral(".\n\nUne fois validée, la fiche figure au registre sans ces mentions : chacune manquante "
                         "peut être sanctionnée. Vous pourrez les ajouter ensuite en modifiant la fiche.");
    const QString validate = QStringLiteral("Valider quand même");
    const QString cancel = QStringLiteral("Annuler");
    // The buttons are validate at index 0 and cancel at index 1, with cancel as the default. Only
    // index 0 returns true, so any other answer stops the validation.
    return UserPrompt::message(parent, QMessageBox::Question, QStringLiteral("Confirmation"), text, {validate, cancel},
                               cancel)
        == 0;
}

QString finalQuestion(const QString& name)
{
    // An empty name falls back to "cette personne".
    const QString whom = name.isEmpty() ? QStringLiteral("cette personne") : name;
    return QStringLiteral("Valider la fiche de %1 ?\n\nUne fois la fiche validée, toutes les modifications "
                          "ultérieures la concernant seront tracées et figureront dans le registre.")
        .arg(whom);
}

} // namespace ValidationQuestion
