#include "dsnmapping.h"

#include "vocabulary.h"

#include <QDate>

namespace DsnMapping {

namespace {

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

const QString apprenti = QLatin1String(Vocabulary::Contract::apprenti);
const QString contratPro = QLatin1String(Vocabulary::Contract::contratPro);
const QString insertion = QLatin1String(Vocabulary::Contract::insertion);
const QString cdd = QLatin1String(Vocabulary::Contract::cdd);
const QString saisonnier = QLatin1String(Vocabulary::Contract::saisonnier);
const QString stagiaire = QLatin1String(Vocabulary::Contract::stagiaire);

bool in(const QString& code, std::initializer_list<const char*> codes)
{
    for (const char* c : codes) {
        if (code == QLatin1String(c))
            return true;
    }
    return false;
}

// The natures of contract (S21.G00.40.007) of the cahier technique DSN
// CT2025.1 (norme NEODeS P25V01), each with the register's contract type, or
// the reason why the person is not on the register at all. A nature with
// neither has no type of its own: it is chosen in the form.
struct Nature
{
    const char* code;
    const char* label;
    const char* type;
    const char* notOnRegister;
};

// clang-format off
const Nature natures[] = {
    {"01", "CDI de droit privé", Vocabulary::Contract::cdi, nullptr},
    {"02", "CDD de droit privé", Vocabulary::Contract::cdd, nullptr},
    // Declared by the agency, which employs the temporary worker under a
    // fixed-term contract of temporary work: its own employee.
    {"03", "contrat de mission (travail temporaire)", Vocabulary::Contract::cdd, nullptr},
    {"07", "CDI intermittent", Vocabulary::Contract::cdi, nullptr},
    {"08", "CDI intérimaire", Vocabulary::Contract::cdi, nullptr},
    {"09", "CDI de droit public", Vocabulary::Contract::cdi, nullptr},
    {"10", "CDD de droit public", Vocabulary::Contract::cdd, nullptr},
    {"20", "détachement d'un agent public donnant lieu à pension", Vocabulary::Contract::cdd, nullptr},
    {"21", "détachement d'un agent public ne donnant pas lieu à pension", Vocabulary::Contract::cdd, nullptr},
    {"29", "convention de stage", Vocabulary::Contract::stagiaire, nullptr},
    {"32", "contrat d'appui au projet d'entreprise", nullptr,
     "contrat d'appui au projet d'entreprise : le créateur d'entreprise accompagné n'est pas salarié"},
    {"50", "nomination dans la fonction publique", nullptr,
     "agent public nommé par arrêté ou décision, sans contrat de travail"},
    {"51", "agent public nommé (fonction publique)", nullptr,
     "agent public nommé par arrêté ou décision, sans contrat de travail"},
    {"52", "agent public nommé (fonction publique)", nullptr,
     "agent public nommé par arrêté ou décision, sans contrat de travail"},
    {"53", "agent public nommé (fonction publique)", nullptr,
     "agent public nommé par arrêté ou décision, sans contrat de travail"},
    {"54", "agent public nommé (fonction publique)", nullptr,
     "agent public nommé par arrêté ou décision, sans contrat de travail"},
    {"60", "contrat d'engagement éducatif", Vocabulary::Contract::cdd, nullptr},
    {"70", "contrat de soutien et d'aide par le travail", nullptr,
     "travailleur d'un établissement et service d'aide par le travail (ESAT), usager et non salarié"},
    {"80", "mandat social", nullptr, "mandataire social, sans contrat de travail"},
    {"81", "mandat d'élu", nullptr, "élu, sans contrat de travail"},
    {"82", "CDI de chantier ou d'opération", Vocabulary::Contract::cdi, nullptr},
    {"89", "volontariat de service civique", Vocabulary::Contract::serviceCivique, nullptr},
    {"90", "autre nature de contrat", nullptr, nullptr},
    {"91", "contrat d'engagement maritime à durée indéterminée", Vocabulary::Contract::cdi, nullptr},
    {"92", "contrat d'engagement maritime à durée déterminée", Vocabulary::Contract::cdd, nullptr},
    {"93", "ligne de service", nullptr, "ligne de service : sommes versées hors de tout contrat de travail"},
};
// clang-format on

const Nature* natureOf(const QString& code)
{
    for (const Nature& nature : natures) {
        if (code == QLatin1String(nature.code))
            return &nature;
    }
    return nullptr;
}

// The reasons for the end of a contract (S21.G00.62.002) of the cahier
// technique DSN CT2025.1 (norme NEODeS P25V01), as the preview names them.
struct EndReason
{
    const char* code;
    const char* label;
};

// clang-format off
const EndReason endReasons[] = {
    {"011", "licenciement (liquidation ou redressement judiciaire)"},
    {"012", "licenciement (fermeture définitive de l'établissement)"},
    {"014", "licenciement pour motif économique"},
    {"015", "licenciement pour fin de chantier"},
    {"020", "licenciement pour autre motif"},
    {"025", "autre fin de contrat pour motif économique"},
    {"026", "rupture pour motif économique (contrat de sécurisation professionnelle)"},
    {"031", "fin de CDD"},
    {"032", "fin de mission"},
    {"034", "fin de période d'essai à l'initiative de l'employeur"},
    {"035", "fin de période d'essai à l'initiative du salarié"},
    {"036", "rupture anticipée du contrat à l'initiative de l'employeur"},
    {"037", "rupture anticipée du contrat à l'initiative du salarié"},
    {"038", "mise à la retraite par l'employeur"},
    {"039", "départ à la retraite à l'initiative du salarié"},
    {"043", "rupture conventionnelle"},
    {"058", "prise d'acte de la rupture"},
    {"059", "démission"},
    {"066", "décès du salarié"},
    {"081", "fin de contrat d'apprentissage"},
    {"082", "résiliation judiciaire du contrat"},
    {"083", "rupture pour force majeure"},
    {"084", "rupture d'un commun accord du contrat"},
    {"085", "fin de mandat"},
    {"086", "licenciement convention CATS"},
    {"087", "licenciement pour faute grave"},
    {"088", "licenciement pour faute lourde"},
    {"089", "licenciement pour force majeure"},
    {"091", "licenciement pour inaptitude d'origine non professionnelle"},
    {"092", "licenciement pour inaptitude d'origine professionnelle"},
    {"093", "licenciement suite à décision d'une autorité administrative"},
    {"094", "rupture anticipée pour arrêt de tournage"},
    {"095", "rupture anticipée pour faute grave"},
    {"096", "rupture anticipée pour faute lourde"},
    {"097", "rupture anticipée suite à fermeture de l'établissement"},
    {"098", "retrait d'enfant"},
    {"099", "annulation d'une fin de contrat déclarée"},
    {"100", "transfert du contrat de travail"},
    {"999", "fin de relation avec l'employeur hors contrat de travail"},
};
// clang-format on

QString emptyText()
{
    return QString(QLatin1String(""));
}

} // namespace

QStringList natureCodes()
{
    QStringList codes;
    for (const Nature& nature : natures)
        codes << QLatin1String(nature.code);
    return codes;
}

QString notOnRegister(const QString& nature)
{
    const Nature* known = natureOf(nature);
    if (!known || !known->notOnRegister)
        return QString();
    return u8("nature %1 : %2").arg(nature, u8(known->notOnRegister));
}

QString contractType(const QString& nature, const QString& dispositif, const QString& motif, QString* unmapped)
{
    unmapped->clear();
    const Nature* known = natureOf(nature);
    if (known && known->notOnRegister)
        return emptyText();
    // The scheme says more than the nature: an apprenticeship is a fixed-term
    // or open-ended contract under the apprenticeship scheme (dispositif de
    // politique publique, S21.G00.40.008, CT2025.1).
    if (in(dispositif, {"64", "65", "81"}))
        return apprenti;
    if (dispositif == QLatin1String("61"))
        return contratPro;
    // Subsidised and insertion contracts: CUI (CIE, CAE, DOM access), emplois
    // d'avenir, CDD d'insertion.
    if (in(dispositif, {"21", "41", "42", "50", "51", "71"}) && nature != QLatin1String("29"))
        return insertion;
    if (known && known->type) {
        const QString type = QString::fromUtf8(known->type);
        // Seasonal work and grape harvests as reasons for recourse.
        if (type == cdd && nature != QLatin1String("03") && in(motif, {"03", "04"}))
            return saisonnier;
        return type;
    }
    if (nature.isEmpty())
        *unmapped = u8("Type de contrat (nature du contrat absente de la DSN)");
    else if (known)
        *unmapped = u8("Type de contrat (nature %1 : %2)").arg(nature, u8(known->label));
    else
        *unmapped = u8("Type de contrat (nature %1 inconnue)").arg(nature);
    return emptyText();
}

QString partTime(const QString& modalite, const QString& quotite, const QString& reference)
{
    if (modalite == QLatin1String("10"))
        return QStringLiteral("0");
    // Part time, and therapeutic part time.
    if (in(modalite, {"20", "21"}))
        return QStringLiteral("1");
    bool quotiteOk = false;
    bool referenceOk = false;
    const double worked = QString(quotite).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&quotiteOk);
    const double full = QString(reference).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&referenceOk);
    if (quotiteOk && referenceOk && full > 0)
        return worked < full ? QStringLiteral("1") : QStringLiteral("0");
    return emptyText();
}

QString cadre(const QString& statutCategoriel)
{
    if (statutCategoriel.isEmpty())
        return emptyText();
    return statutCategoriel == QLatin1String("01") ? QStringLiteral("1") : QStringLiteral("0");
}

QString sex(const QString& code, const QString& nir)
{
    if (code == QLatin1String("01"))
        return QStringLiteral("Homme");
    if (code == QLatin1String("02"))
        return QStringLiteral("Femme");
    // 1 and 2 in a NIR; 3 and 4, 7 and 8 in numbers given while one is awaited.
    const QChar first = nir.isEmpty() ? QChar() : nir.at(0);
    if (first == QLatin1Char('1') || first == QLatin1Char('3') || first == QLatin1Char('7'))
        return QStringLiteral("Homme");
    if (first == QLatin1Char('2') || first == QLatin1Char('4') || first == QLatin1Char('8'))
        return QStringLiteral("Femme");
    return emptyText();
}

QString nirKey(const QString& nir)
{
    if (nir.size() != 13)
        return QString();
    QString body = nir.toUpper();
    const QString departement = body.mid(5, 2);
    if (departement == QLatin1String("2A"))
        body.replace(5, 2, QStringLiteral("19"));
    else if (departement == QLatin1String("2B"))
        body.replace(5, 2, QStringLiteral("18"));
    bool ok = false;
    const qint64 number = body.toLongLong(&ok);
    if (!ok)
        return QString();
    return QStringLiteral("%1").arg(97 - number % 97, 2, 10, QLatin1Char('0'));
}

QString endReasonLabel(const QString& code)
{
    const char* label = code.isEmpty() ? "motif" : "motif inconnu de la norme";
    for (const EndReason& reason : endReasons) {
        if (code == QLatin1String(reason.code)) {
            label = reason.label;
            break;
        }
    }
    return code.isEmpty() ? u8(label) : u8(label) + QStringLiteral(" (") + code + QLatin1Char(')');
}

QStringList endReasonCodes()
{
    QStringList codes;
    for (const EndReason& reason : endReasons)
        codes << QLatin1String(reason.code);
    return codes;
}

// The statut conventionnel (S21.G00.40.002, CT2025.1) as the register
// states a qualification.
static QString statusLabel(const QString& code)
{
    static const QMap<QString, QString> labels{
        {QStringLiteral("01"), u8("Cadre dirigeant")},
        {QStringLiteral("02"), u8("Cadre")},
        {QStringLiteral("03"), u8("Profession intermédiaire")},
        {QStringLiteral("04"), u8("Employé")},
        {QStringLiteral("05"), u8("Ouvrier")},
        {QStringLiteral("06"), u8("Agent de la fonction publique d'État")},
        {QStringLiteral("07"), u8("Agent de la fonction publique hospitalière")},
        {QStringLiteral("08"), u8("Agent de la fonction publique territoriale")},
    };
    return labels.value(code);
}

QString qualification(const Dsn::Block& work)
{
    // The position in the collective agreement, with the status it belongs
    // to; else the status alone; else the socio-professional category, else
    // the job's own label.
    const QString position = work.value("041").trimmed();
    const QString status = statusLabel(work.value("002"));
    if (!position.isEmpty())
        return status.isEmpty() ? position : u8("%1 — %2").arg(status, position);
    if (!status.isEmpty())
        return status;
    if (!work.value("004").trimmed().isEmpty())
        return u8("PCS-ESE %1").arg(work.value("004").trimmed());
    return work.value("006").trimmed();
}

// The mentions of the contract beside its type: qualification, planned end,
// and an intern's first day.
static void readMentions(const Dsn::Block& work, ImportEntry* entry)
{
    namespace Field = Vocabulary::Field;
    FieldMap& v = entry->values;
    const QString stated = qualification(work);
    v[QLatin1String(Field::qualification)] = stated.isEmpty() ? emptyText() : stated;
    const QString plannedEnd = Dsn::shownDate(work.value("010"));
    v[QLatin1String(Field::dateFinPrevue)] = plannedEnd.isEmpty() ? emptyText() : plannedEnd;
    v[QLatin1String(Field::stageDateDebut)] = v.value(QLatin1String(Field::typeContrat)) == stagiaire
        ? v.value(QLatin1String(Field::dateEntree))
        : emptyText();
}

ImportEntry mapContract(const Dsn::Establishment& establishment, const Dsn::Individual& individual,
                        const Dsn::Contract& contract, const QString& fileName)
{
    ImportEntry entry;
    FieldMap& v = entry.values;
    for (const QString& field : PersonEntries::personneFields())
        v.insert(field, emptyText());
    QStringList& missing = entry.missing;
    const Dsn::Block& person = individual.block;
    const Dsn::Block& work = contract.block;

    const QString birthName = person.value("002");
    const QString usedName = person.value("003");
    v[QStringLiteral("nom_naissance")] = birthName;
    v[QStringLiteral("nom")] = usedName.isEmpty() ? birthName : usedName;
    if (birthName.isEmpty() && usedName.isEmpty())
        missing << u8("Nom");
    v[QStringLiteral("prenom")] = person.value("004");
    if (v.value(QStringLiteral("prenom")).isEmpty())
        missing << u8("Prénoms");

    const QString nir = person.value("001");
    v[QStringLiteral("sexe")] = sex(person.value("005"), nir);
    if (v.value(QStringLiteral("sexe")).isEmpty())
        missing << u8("Sexe");
    v[QStringLiteral("date_naissance")] = Dsn::shownDate(person.value("006"));
    if (v.value(QStringLiteral("date_naissance")).isEmpty())
        missing << (person.has("006") ? u8("Date de naissance (jour ou mois inconnu dans la DSN)")
                                      : u8("Date de naissance"));
    if (nir.isEmpty())
        missing << u8("N° de sécurité sociale (absent de la DSN)");
    else
        v[QStringLiteral("numero_ss")] = nir + nirKey(nir);

    // The DSN gives no nationality: only whether the person comes from
    // France, the European Union, the EEA or elsewhere.
    const QString zone = person.value("013");
    if (zone == QLatin1String("01")) {
        v[QStringLiteral("nationalite")] = u8("Française");
    } else if (zone == QLatin1String("02") || zone == QLatin1String("03")) {
        missing << u8("Nationalité (Union européenne ou EEE)");
    } else {
        missing << (zone == QLatin1String("04") ? u8("Nationalité (hors Union européenne)") : u8("Nationalité"))
                << u8("Titre de travail (type, numéro, validité)");
    }

    v[QStringLiteral("date_entree")] = Dsn::shownDate(work.value("001"));
    v[QStringLiteral("poste")] = work.value("006");
    if (v.value(QStringLiteral("poste")).isEmpty())
        missing << Vocabulary::label(Vocabulary::Field::poste, Vocabulary::Place::Import);
    v[QStringLiteral("cadre")] = cadre(work.value("003"));
    if (v.value(QStringLiteral("cadre")).isEmpty())
        missing << u8("Cadre (statut catégoriel absent)");
    v[QStringLiteral("temps_partiel")] = partTime(work.value("014"), work.value("012"), work.value("013"));
    if (v.value(QStringLiteral("temps_partiel")).isEmpty())
        missing << u8("Temps partiel (modalité %1)").arg(work.has("014") ? work.value("014") : u8("absente"));
    QString unmapped;
    v[QStringLiteral("type_contrat")]
        = contractType(work.value("007"), work.value("008"), work.value("021"), &unmapped);
    if (!unmapped.isEmpty())
        missing << unmapped;
    entry.notOnRegister = notOnRegister(work.value("007"));
    readMentions(work, &entry);
    missing << contractMentions(v);

    // The last end block holds; one whose reason is a cancellation (099)
    // cancels the end declared before it, in this file or in the register.
    if (!contract.ends.isEmpty()) {
        const Dsn::Block& end = contract.ends.last();
        if (end.value("002") == QLatin1String("099")) {
            entry.cancelledExit = Dsn::shownDate(end.value("001"));
        } else {
            v[QStringLiteral("date_sortie")] = Dsn::shownDate(end.value("001"));
            entry.exitReason = endReasonLabel(end.value("002"));
        }
    }
    entry.source = u8("%1, ligne %2").arg(fileName).arg(work.line);
    entry.line = work.line;
    entry.siret = establishment.siret();
    entry.contractNumber = work.value("009");
    return entry;
}

QStringList notices(const Dsn::File& file, const QString& fileName)
{
    QStringList list;
    for (const Dsn::IgnoredBlock& block : file.ignoredBlocks)
        list << u8("%1, ligne %2 : bloc %3 inconnu, ignoré (%4 fois dans le fichier)")
                    .arg(fileName)
                    .arg(block.line)
                    .arg(block.id)
                    .arg(block.count);
    return list;
}

// The dates of a contract later than the month its declaration is for: a
// payroll does not declare what has not happened yet.
static void checkDates(const Dsn::Declaration& declaration, const Dsn::Individual& individual,
                       const Dsn::Contract& contract, ImportEntry* entry)
{
    const QString month = declaration.month();
    const QDate first(month.right(4).toInt(), month.mid(2, 2).toInt(), 1);
    if (!first.isValid())
        return;
    const QDate last = first.addMonths(1).addDays(-1);
    struct Dated
    {
        const Dsn::Block* block;
        const char* rubrique;
        const char* what;
    };
    QList<Dated> dated{{&individual.block, "006", "date de naissance"}, {&contract.block, "001", "date d'entrée"}};
    for (const Dsn::Block& end : contract.ends)
        dated.append({&end, "001", "date de fin du contrat"});
    for (const Dated& d : qAsConst(dated)) {
        const QString value = d.block->value(d.rubrique);
        const QDate date = QDate::fromString(value, QStringLiteral("ddMMyyyy"));
        if (date.isValid() && date > last)
            entry->issues << u8("ligne %1 : %2 %3 postérieure au mois déclaré (%4)")
                                 .arg(d.block->fields.value(QLatin1String(d.rubrique)).line)
                                 .arg(u8(d.what), date.toString(QStringLiteral("dd/MM/yyyy")),
                                      first.toString(QStringLiteral("MM/yyyy")));
    }
}

ImportEntries entries(const Dsn::File& file, const QString& fileName)
{
    using namespace Dsn::DeclarationType;
    ImportEntries list;
    for (const Dsn::Declaration& declaration : file.declarations) {
        const QString type = declaration.type().isEmpty() ? QString::fromLatin1(normal) : declaration.type();
        // "Néant": no one was paid that month, nothing to import.
        if (type == QLatin1String(nothing))
            continue;
        const bool cancels = type == QLatin1String(cancelling) || type == QLatin1String(replacingByNothing);
        for (const Dsn::Establishment& establishment : declaration.establishments) {
            const DsnImports::Declaration id{establishment.siret(), declaration.month(), declaration.fraction()};
            if (cancels || type == QLatin1String(replacing)) {
                ImportEntry marker;
                marker.declarationOnly = true;
                marker.declaration = id;
                marker.declarationType = type;
                marker.siret = id.siret;
                marker.line = declaration.block.line;
                marker.source = u8("%1, ligne %2").arg(fileName).arg(declaration.block.line);
                list << marker;
            }
            if (cancels)
                continue;
            for (const Dsn::Individual& individual : establishment.individuals) {
                for (const Dsn::Contract& contract : individual.contracts) {
                    ImportEntry entry = mapContract(establishment, individual, contract, fileName);
                    checkDates(declaration, individual, contract, &entry);
                    entry.declaration = id;
                    entry.declarationType = type;
                    list << entry;
                }
            }
        }
    }
    return list;
}

} // namespace DsnMapping
