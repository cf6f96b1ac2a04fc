#pragma once

class QWidget;

// Asked before a draft enters the register: when it lacks mentions the law
// requires, "Mentions obligatoires manquantes : ..." with "Valider quand
// même" and "Annuler" ("Annuler" is the default). True to go on with the
// validation (also when nothing is missing).
namespace ValidationQuestion {

bool confirm(QWidget* parent, int personneId);

} // namespace ValidationQuestion
