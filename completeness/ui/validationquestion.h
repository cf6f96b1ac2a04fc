#pragma once

#include <QString>

class QWidget;

// Asked before a draft enters the register. A draft without contract type,
// or an employee's without sex, is refused with an "Erreur" naming what
// lacks (LegalMentions::requiredToValidate). When it lacks other mentions
// the law requires: "Mentions obligatoires manquantes : ..." with "Valider
// quand même" and "Annuler" ("Annuler" is the default). True to go on with
// the validation (also when nothing is missing, or when the draft is gone:
// the store then says so). `name`, when given, receives the person's name as
// the register writes it ("DUPONT jean"), empty when the draft is gone.
namespace ValidationQuestion {

bool confirm(QWidget* parent, int personneId, QString* name = nullptr);

// The last question before validating, naming the person.
QString finalQuestion(const QString& name);

} // namespace ValidationQuestion
