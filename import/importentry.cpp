#include "importentry.h"

#include "vocabulary.h"

QStringList contractMentions(const FieldMap& values)
{
    using namespace Vocabulary::Contract;
    using namespace Vocabulary::Field;
    const QString type = values.value(QLatin1String(typeContrat));
    const auto empty = [&values](const char* field) { return values.value(QLatin1String(field)).isEmpty(); };
    const auto heading = [](const char* field) { return Vocabulary::label(field, Vocabulary::Place::Import); };
    QStringList missing;
    if (type == QLatin1String(temporaire) && empty(interimSocieteText))
        missing << heading(interimSocieteText);
    if (type == QLatin1String(groupement) && empty(geSocieteText))
        missing << heading(geSocieteText);
    if (type == QLatin1String(stagiaire)) {
        if (empty(stageNomTuteur))
            missing << QStringLiteral("Tuteur");
        if (empty(lieu))
            missing << QStringLiteral("Lieu du stage");
        if (empty(stageEcoleText))
            missing << heading(stageEcoleText);
    }
    return missing;
}
