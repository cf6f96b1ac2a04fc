#include "dsnmapping.h"

#include "vocabulary.h"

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
const QString cdi = QLatin1String(Vocabulary::Contract::cdi);
const QString saisonnier = QLatin1String(Vocabulary::Contract::saisonnier);
const QString temporaire = QLatin1String(Vocabulary::Contract::temporaire);
const QString stagiaire = QLatin1String(Vocabulary::Contract::stagiaire);

bool in(const QString& code, std::initializer_list<const char*> codes)
{
    for (const char* c : codes) {
        if (code == QLatin1String(c))
            return true;
    }
    return false;
}

// Natures the register has no contract type for, named for the user.
QString natureLabel(const QString& nature)
{
    static const QMap<QString, QString> labels{
        {QStringLiteral("32"), u8("contrat d'appui au projet d'entreprise")},
        {QStringLiteral("60"), u8("contrat d'engagement éducatif")},
        {QStringLiteral("80"), u8("mandat social")},
        {QStringLiteral("81"), u8("mandat d'élu")},
        {QStringLiteral("89"), u8("volontariat de service civique")},
        {QStringLiteral("90"), u8("autre nature de contrat")},
        {QStringLiteral("93"), u8("ligne de service")},
    };
    return labels.value(nature);
}

QString emptyText()
{
    return QString(QLatin1String(""));
}

} // namespace

QString contractType(const QString& nature, const QString& dispositif, const QString& motif, QString* unmapped)
{
    unmapped->clear();
    // The scheme says more than the nature: an apprenticeship is a fixed-term
    // or open-ended contract under the apprenticeship scheme.
    if (in(dispositif, {"64", "65", "81"}))
        return apprenti;
    if (dispositif == QLatin1String("61"))
        return contratPro;
    if (nature == QLatin1String("29"))
        return stagiaire;
    if (nature == QLatin1String("03"))
        return temporaire;
    // Subsidised and insertion contracts: CUI (CIE, CAE, DOM access), emplois
    // d'avenir, CDD d'insertion.
    if (in(dispositif, {"21", "41", "42", "50", "51", "71"}))
        return insertion;
    if (in(nature, {"02", "10", "92"})) {
        // Seasonal work and grape harvests as reasons for recourse.
        if (in(motif, {"03", "04"}))
            return saisonnier;
        return cdd;
    }
    if (in(nature, {"01", "07", "08", "09", "82", "91"}))
        return cdi;
    if (nature.isEmpty())
        *unmapped = u8("Type de contrat (nature du contrat absente de la DSN)");
    else if (!natureLabel(nature).isEmpty())
        *unmapped = u8("Type de contrat (nature %1 : %2)").arg(nature, natureLabel(nature));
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
    QString label;
    if (in(code, {"011", "012", "014", "015", "020", "025", "026"}))
        label = u8("licenciement");
    else if (code == QLatin1String("031"))
        label = u8("fin de CDD");
    else if (code == QLatin1String("032"))
        label = u8("fin de mission");
    else if (in(code, {"034", "035"}))
        label = u8("fin de période d'essai");
    else if (in(code, {"038", "039"}))
        label = u8("départ ou mise à la retraite");
    else if (code == QLatin1String("043"))
        label = u8("rupture conventionnelle");
    else if (code == QLatin1String("059"))
        label = u8("démission");
    else if (code == QLatin1String("066"))
        label = u8("décès");
    else if (code == QLatin1String("081"))
        label = u8("fin d'apprentissage");
    else if (in(code, {"091", "092"}))
        label = u8("inaptitude");
    else if (code == QLatin1String("100"))
        label = u8("transfert");
    else
        label = u8("motif");
    return code.isEmpty() ? label : label + QStringLiteral(" (") + code + QLatin1Char(')');
}

ImportEntry mapContract(const Dsn::Establishment& establishment, const Dsn::Individual& individual,
                        const Dsn::Contract& contract, const QString& fileName)
{
    ImportEntry entry;
    FieldMap& v = entry.values;
    for (const QString& field : myDatabase::personneFields())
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
    missing << contractMentions(v);

    // The last end block holds; one whose reason is a cancellation (099)
    // cancels the end declared before it.
    if (!contract.ends.isEmpty() && contract.ends.last().value("002") != QLatin1String("099")) {
        const Dsn::Block& end = contract.ends.last();
        v[QStringLiteral("date_sortie")] = Dsn::shownDate(end.value("001"));
        entry.exitReason = endReasonLabel(end.value("002"));
    }
    entry.source = u8("%1, ligne %2").arg(fileName).arg(work.line);
    entry.siret = establishment.siret();
    return entry;
}

ImportEntries entries(const Dsn::File& file, const QString& fileName)
{
    ImportEntries list;
    for (const Dsn::Declaration& declaration : file.declarations) {
        for (const Dsn::Establishment& establishment : declaration.establishments) {
            for (const Dsn::Individual& individual : establishment.individuals) {
                for (const Dsn::Contract& contract : individual.contracts)
                    list << mapContract(establishment, individual, contract, fileName);
            }
        }
    }
    return list;
}

} // namespace DsnMapping
