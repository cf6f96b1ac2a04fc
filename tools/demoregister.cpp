#include "demoregister.h"
#include "vocabulary.h"

#include "admincommand.h"

#include "demonstrationrows.h"
#include "failurereason.h"
#include "journal.h"
#include "password.h"
#include "registerstore.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace DemoRegister {

namespace {

// Literals of this file are UTF-8.
QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

const char* const surnames[] = {
    "Martin",   "Bernard", "Thomas",   "Petit",    "Robert",   "Richard",   "Durand",   "Dubois",   "Moreau",
    "Laurent",  "Simon",   "Michel",   "Lefebvre", "Leroy",    "Roux",      "David",    "Bertrand", "Morel",
    "Fournier", "Girard",  "Bonnet",   "Dupont",   "Lambert",  "Fontaine",  "Rousseau", "Vincent",  "Muller",
    "Lefèvre",  "Faure",   "André",    "Mercier",  "Blanc",    "Guérin",    "Boyer",    "Garnier",  "Chevalier",
    "François", "Legrand", "Gauthier", "Garcia",   "Perrin",   "Robin",     "Clément",  "Morin",    "Nicolas",
    "Henry",    "Roussel", "Mathieu",  "Masson",   "Marchand", "Duval",     "Denis",    "Dumont",   "Lemaire",
    "Noël",     "Meyer",   "Dufour",   "Meunier",  "Brun",     "Blanchard", "Giraud",   "Joly",     "Rivière",
    "Lucas",    "Brunet",  "Gaillard", "Barbier",  "Arnaud",   "Martinez",  "Gérard",   "Roche",    "Renard",
    "Schmitt",  "Roy",     "Leroux",   "Colin",    "Vidal",    "Caron",     "Picard",   "Aubert",
};
const char* const womenNames[] = {
    "Marie",   "Nathalie", "Isabelle", "Sylvie", "Catherine", "Sophie", "Christine", "Valérie",   "Sandrine", "Céline",
    "Julie",   "Camille",  "Léa",      "Manon",  "Chloé",     "Emma",   "Inès",      "Sarah",     "Laura",    "Pauline",
    "Aurélie", "Élodie",   "Claire",   "Anne",   "Lucie",     "Océane", "Mathilde",  "Charlotte", "Juliette", "Zoé",
};
const char* const menNames[] = {
    "Jean",   "Pierre",  "Michel",    "Philippe", "Alain",   "Nicolas", "Christophe", "Laurent", "Stéphane",  "Julien",
    "Thomas", "Lucas",   "Hugo",      "Nathan",   "Louis",   "Théo",    "Maxime",     "Antoine", "Alexandre", "Romain",
    "Kévin",  "Mathieu", "Sébastien", "David",    "Olivier", "Arthur",  "Jules",      "Paul",    "Benoît",    "Yann",
};

// Foreign workers: nationality, a surname and a first name of each sex.
struct Foreign
{
    const char* nationalite;
    const char* nom;
    const char* femme;
    const char* homme;
};
const Foreign foreigners[] = {
    {"Marocaine", "El Amrani", "Karima", "Youssef"},
    {"Algérienne", "Benali", "Nadia", "Karim"},
    {"Tunisienne", "Trabelsi", "Amira", "Sami"},
    {"Sénégalaise", "Diop", "Aminata", "Moussa"},
    {"Chinoise", "Wang", "Mei", "Wei"},
    {"Malgache", "Rakoto", "Voahangy", "Hery"},
    {"Britannique", "Taylor", "Emily", "Oliver"},
};
const char* const europeans[] = {"Portugaise", "Espagnole", "Italienne", "Polonaise", "Roumaine"};
const char* const permits[] = {"Carte de séjour temporaire salarié", "Carte de résident",
                               "Carte de séjour pluriannuelle", "Autorisation provisoire de travail"};

struct Job
{
    const char* poste;
    const char* service;
    bool cadre;
};
const Job bakeryJobs[] = {
    {"Boulanger", "PRODUCTION", false},
    {"Pâtissier", "PRODUCTION", false},
    {"Préparateur", "PRODUCTION", false},
    {"Chef de production", "PRODUCTION", true},
    {"Vendeur", "VENTE", false},
    {"Caissier", "VENTE", false},
    {"Responsable de magasin", "VENTE", true},
    {"Livreur", "LOGISTIQUE", false},
    {"Magasinier", "LOGISTIQUE", false},
    {"Assistant administratif", "ADMINISTRATION", false},
    {"Comptable", "ADMINISTRATION", false},
    {"Directeur administratif et financier", "ADMINISTRATION", true},
};
const Job hotelJobs[] = {
    {"Réceptionniste", "HEBERGEMENT", false},  {"Valet de chambre", "HEBERGEMENT", false},
    {"Gouvernante", "HEBERGEMENT", true},      {"Serveur", "RESTAURATION", false},
    {"Cuisinier", "RESTAURATION", false},      {"Plongeur", "RESTAURATION", false},
    {"Chef de cuisine", "RESTAURATION", true}, {"Directeur d'hôtel", "DIRECTION", true},
};

namespace Type = Vocabulary::Contract;

struct Contract
{
    const char* type;
    int weight; // share among the entries after the first ten
    int minDays, maxDays; // length of the contract, 0: open-ended
};
const Contract contracts[] = {
    {Type::apprenti, 7, 365, 1095}, {Type::contratPro, 3, 180, 730}, {Type::adaptation, 2, 180, 540},
    {Type::insertion, 2, 120, 720}, {Type::cdd, 18, 30, 365},        {Type::cdi, 40, 0, 0},
    {Type::saisonnier, 8, 60, 180}, {Type::temporaire, 8, 1, 60},    {Type::groupement, 4, 90, 720},
    {Type::stagiaire, 8, 30, 180},
};

struct Reference
{
    int id;
    QString nom;
    QString details; // "nom\nadresse\ntéléphone", as the person form stores it
};

struct Person
{
    int societe = 0;
    bool draft = false;
    FieldMap values; // stored forms
    int numOrdre = 0;
    QString lastChange;
};

struct Change
{
    QDateTime when;
    int person;
};

class Generator
{
public:
    explicit Generator(int entries)
        : m_entries(entries)
        , m_random(20260101u + quint32(entries))
        , m_today(QDate::currentDate())
    {
    }

    bool run(Summary* summary, QString* error);

private:
    int bounded(int low, int high) { return low + int(m_random.bounded(quint32(high - low + 1))); }
    bool chance(int percent) { return bounded(1, 100) <= percent; }
    template <class T, std::size_t N> const T& pick(const T (&items)[N]) { return items[bounded(0, int(N) - 1)]; }
    const Contract& contractFor(int index);
    static QString stored(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }
    QString socialSecurityNumber(bool woman, const QDate& born, bool foreignBorn);

    bool createReferences();
    Person makePerson(int index);
    void planChanges(int index, QList<Change>* changes);
    void applyChange(const Change& change);
    bool write(Summary* summary);

    int m_entries;
    QRandomGenerator m_random;
    QDate m_today;
    RegisterStore* db = RegisterStore::getInstance();
    QList<Reference> m_societes, m_ecoles, m_interims, m_groupements;
    QList<Person> m_people;
    // History rows in the order they were recorded.
    struct HistoryRow
    {
        int person;
        QString field, former, date;
    };
    QList<HistoryRow> m_history;
    QString m_error;
};

const Contract& Generator::contractFor(int index)
{
    // Every contract type among the first ten entries.
    if (index < 10)
        return contracts[index];
    int draw = bounded(1, 100);
    for (const Contract& contract : contracts) {
        draw -= contract.weight;
        if (draw <= 0)
            return contract;
    }
    return contracts[5];
}

QString Generator::socialSecurityNumber(bool woman, const QDate& born, bool foreignBorn)
{
    static const int departments[] = {69, 74, 38, 1, 42, 73, 75, 13};
    const QString body = QStringLiteral("%1%2%3%4%5%6")
                             .arg(woman ? 2 : 1)
                             .arg(born.year() % 100, 2, 10, QLatin1Char('0'))
                             .arg(born.month(), 2, 10, QLatin1Char('0'))
                             .arg(foreignBorn ? 99 : pick(departments), 2, 10, QLatin1Char('0'))
                             .arg(bounded(1, 999), 3, 10, QLatin1Char('0'))
                             .arg(bounded(1, 999), 3, 10, QLatin1Char('0'));
    const qlonglong key = 97 - body.toLongLong() % 97;
    return body + QStringLiteral("%1").arg(key, 2, 10, QLatin1Char('0'));
}

bool Generator::createReferences()
{
    enum Kind { Societe, Ecole, Interim, Groupement };
    struct Row
    {
        Kind kind;
        const char* nom;
        const char* adresse;
        const char* telephone;
    };
    static const Row rows[] = {
        {Societe, "Boulangerie Martin et Fils", "12 rue de la République, 69002 Lyon", "04 78 00 10 10"},
        {Societe, "Hôtel du Lac", "3 quai des Marquisats, 74000 Annecy", "04 50 00 20 20"},
        {Ecole, "Lycée professionnel Rabelais", "8 rue Rabelais, 69003 Lyon", "04 78 00 30 30"},
        {Ecole, "IUT Lumière", "160 boulevard de l'Université, 69500 Bron", "04 78 00 40 40"},
        {Ecole, "École hôtelière de Savoie", "5 avenue du Lac, 73100 Aix-les-Bains", "04 79 00 50 50"},
        {Interim, "Rhône Intérim Services", "40 cours Lafayette, 69003 Lyon", "04 72 00 60 60"},
        {Interim, "Alpes Travail Temporaire", "2 rue Sommeiller, 74000 Annecy", "04 50 00 70 70"},
        {Groupement, "Groupement des Artisans du Rhône", "15 rue Garibaldi, 69006 Lyon", "04 78 00 80 80"},
        {Groupement, "GE Saisonniers des Alpes", "9 place de l'Hôtel de Ville, 74000 Annecy", "04 50 00 90 90"},
    };
    for (const Row& r : rows) {
        const FieldMap reference{{QStringLiteral("nom"), u8(r.nom)},
                                 {QStringLiteral("adresse"), u8(r.adresse)},
                                 {QStringLiteral("telephone"), u8(r.telephone)},
                                 {QStringLiteral("commentaire"), QString(QLatin1String(""))},
                                 {QStringLiteral("active"), QStringLiteral("1")}};
        int id = 0;
        QList<Reference>* list = nullptr;
        switch (r.kind) {
        case Societe:
            id = db->references().insertSociete(reference), list = &m_societes;
            break;
        case Ecole:
            id = db->references().insertEcole(reference), list = &m_ecoles;
            break;
        case Interim:
            id = db->references().insertInterim(reference), list = &m_interims;
            break;
        case Groupement:
            id = db->references().insertGroupEmployeur(reference), list = &m_groupements;
            break;
        }
        if (id <= 0) {
            m_error = u8("impossible d'enregistrer ") + u8(r.nom) + QStringLiteral(" : ") + db->lastError();
            return false;
        }
        list->append(
            {id, u8(r.nom), u8(r.nom) + QLatin1Char('\n') + u8(r.adresse) + QLatin1Char('\n') + u8(r.telephone)});
    }
    return true;
}

Person Generator::makePerson(int index)
{
    Person person;
    // Four entries in five work at the bakery.
    person.societe = (index % 5 == 4) ? 1 : 0;
    const int drafts = qMax(1, m_entries / 40);
    person.draft = index >= m_entries - drafts;
    const Contract& contract = contractFor(index);
    const QString type = u8(contract.type);

    FieldMap& v = person.values;
    for (const QString& field : PersonEntries::personneFields())
        v.insert(field, QString(QLatin1String("")));
    v[QStringLiteral("type_contrat")] = type;

    const QDate entree = person.draft ? m_today.addDays(bounded(-20, 20)) : m_today.addDays(-bounded(10, 3650));
    v[QStringLiteral("date_entree")] = stored(entree);
    v[QStringLiteral("autorisation_debut")] = stored(entree.addDays(-bounded(1, 8)));
    if (contract.maxDays > 0 || chance(25)) {
        const QDate sortie = contract.maxDays > 0 ? entree.addDays(bounded(contract.minDays, contract.maxDays))
                                                  : entree.addDays(bounded(90, 3000));
        if (sortie <= m_today && !person.draft)
            v[QStringLiteral("date_sortie")] = stored(sortie);
    }

    const bool woman = chance(48);
    v[QStringLiteral("sexe")] = woman ? QStringLiteral("Femme") : QStringLiteral("Homme");
    const bool young = type == QLatin1String(Type::apprenti) || type == QLatin1String(Type::stagiaire);
    const QDate born = entree.addYears(-(young ? bounded(16, 23) : bounded(18, 60))).addDays(-bounded(0, 364));
    v[QStringLiteral("date_naissance")] = stored(born);

    const int origin = bounded(1, 100);
    bool foreignBorn = false;
    if (origin <= 9) {
        const Foreign& f = pick(foreigners);
        foreignBorn = true;
        v[QStringLiteral("nom")] = u8(f.nom);
        v[QStringLiteral("prenom")] = u8(woman ? f.femme : f.homme);
        v[QStringLiteral("nationalite")] = u8(f.nationalite);
        v[QStringLiteral("etr_type_doc")] = u8(pick(permits));
        v[QStringLiteral("etr_num_doc")] = QStringLiteral("%1%2").arg(bounded(1000, 9999)).arg(bounded(100000, 999999));
        const QDate debut = entree.addDays(-bounded(0, 300));
        QDate fin = debut.addYears(bounded(1, 4));
        // A few permits of people still present run out within the month:
        // the permit alert has something to show.
        if (v.value(QStringLiteral("date_sortie")).isEmpty() && chance(20))
            fin = m_today.addDays(bounded(5, 25));
        v[QStringLiteral("etr_date_debut")] = stored(debut);
        v[QStringLiteral("etr_date_fin")] = stored(fin);
    } else {
        v[QStringLiteral("nom")] = u8(pick(surnames));
        v[QStringLiteral("prenom")] = u8(woman ? pick(womenNames) : pick(menNames));
        v[QStringLiteral("nationalite")] = origin <= 15 ? u8(pick(europeans)) : u8("Française");
        foreignBorn = origin <= 15;
    }
    if (woman && chance(15)) {
        v[QStringLiteral("nom_naissance")] = v.value(QStringLiteral("nom"));
        v[QStringLiteral("nom")] = u8(pick(surnames));
    }
    v[QStringLiteral("numero_ss")] = socialSecurityNumber(woman, born, foreignBorn);

    const Job& job = person.societe == 0 ? pick(bakeryJobs) : pick(hotelJobs);
    v[QStringLiteral("poste")] = u8(job.poste);
    v[QStringLiteral("service")] = u8(job.service);
    v[QStringLiteral("cadre")]
        = job.cadre && type == QLatin1String(Type::cdi) ? QStringLiteral("1") : QStringLiteral("0");
    v[QStringLiteral("temps_partiel")] = chance(15) ? QStringLiteral("1") : QStringLiteral("0");
    v[QStringLiteral("lieu")] = person.societe == 0
        ? (chance(70) ? QStringLiteral("Lyon 2e") : QStringLiteral("Villeurbanne"))
        : QStringLiteral("Annecy");

    if (type == QLatin1String(Type::stagiaire)) {
        const Reference& ecole = m_ecoles.at(person.societe == 0 ? bounded(0, 1) : 2);
        v[QStringLiteral("stage_ecole_id")] = QString::number(ecole.id);
        v[QStringLiteral("stage_ecole_text")] = ecole.details;
        v[QStringLiteral("stage_date_conv")] = stored(entree.addDays(-bounded(10, 40)));
        v[QStringLiteral("stage_num_conv")]
            = QStringLiteral("CONV-%1-%2").arg(entree.year()).arg(bounded(1, 999), 4, 10, QLatin1Char('0'));
        v[QStringLiteral("stage_nom_tuteur")] = u8(pick(womenNames)) + QLatin1Char(' ') + u8(pick(surnames));
        v[QStringLiteral("stage_fonction_tuteur")]
            = person.societe == 0 ? u8("Chef de production") : u8("Chef de cuisine");
        v[QStringLiteral("stage_mission")]
            = u8("Découverte du métier de ") + v.value(QStringLiteral("poste")).toLower();
        v[QStringLiteral("stage_remuneration")] = chance(50) ? QStringLiteral("1") : QStringLiteral("0");
    } else if (type == QLatin1String(Type::temporaire)) {
        const Reference& interim = m_interims.at(person.societe);
        v[QStringLiteral("interim_societe_id")] = QString::number(interim.id);
        v[QStringLiteral("interim_societe_text")] = interim.details;
    } else if (type == QLatin1String(Type::groupement)) {
        const Reference& groupement = m_groupements.at(person.societe);
        v[QStringLiteral("ge_societe_id")] = QString::number(groupement.id);
        v[QStringLiteral("ge_societe_text")] = groupement.details;
    }
    // Nine employees in ten have their qualification (D1221-23 5°); the tenth
    // shows what the completeness check reports. Chosen by index: the other
    // values of the demonstration stay as they were.
    const bool intern = type == QLatin1String(Type::stagiaire);
    if (!intern && index % 10 != 7)
        v[QLatin1String(Vocabulary::Field::qualification)] = job.cadre && type == QLatin1String(Type::cdi)
            ? u8("Cadre")
            : (person.societe == 0 ? u8("Ouvrier, niveau II") : u8("Employé, niveau I"));
    if (intern) {
        v[QLatin1String(Vocabulary::Field::stageDateDebut)] = v.value(QStringLiteral("date_entree"));
        v[QLatin1String(Vocabulary::Field::dateFinPrevue)]
            = stored(entree.addDays(contract.maxDays > 0 ? contract.maxDays : 180));
    }
    if (chance(5))
        v[QStringLiteral("commentaire")] = u8("Visite médicale d'embauche effectuée.");
    return person;
}

// About one registered person in three has had changes, on one to four days.
void Generator::planChanges(int index, QList<Change>* changes)
{
    const Person& person = m_people.at(index);
    if (person.draft || !chance(33))
        return;
    const QDate entree = QDate::fromString(person.values.value(QStringLiteral("date_entree")), Qt::ISODate);
    const QString sortie = person.values.value(QStringLiteral("date_sortie"));
    const QDate end = sortie.isEmpty() ? m_today : QDate::fromString(sortie, Qt::ISODate);
    const qint64 span = entree.daysTo(end);
    if (span < 8)
        return;
    QList<qint64> days;
    const int count = bounded(1, 4);
    for (int i = 0; i < count; ++i) {
        const qint64 day = bounded(1, int(span) - 1);
        if (!days.contains(day))
            days << day;
    }
    for (const qint64 day : qAsConst(days))
        changes->append({QDateTime(entree.addDays(day), QTime(bounded(8, 18), bounded(0, 59), bounded(0, 59))), index});
}

void Generator::applyChange(const Change& change)
{
    Person& person = m_people[change.person];
    FieldMap now = person.values;
    const Job* jobs = person.societe == 0 ? bakeryJobs : hotelJobs;
    const int jobCount = person.societe == 0 ? int(std::size(bakeryJobs)) : int(std::size(hotelJobs));
    switch (bounded(0, 3)) {
    case 0: { // new job
        const Job& job = jobs[bounded(0, jobCount - 1)];
        now[QStringLiteral("poste")] = u8(job.poste);
        now[QStringLiteral("service")] = u8(job.service);
        if (now.value(QStringLiteral("type_contrat")) == QLatin1String(Type::cdi))
            now[QStringLiteral("cadre")] = job.cadre ? QStringLiteral("1") : QStringLiteral("0");
        break;
    }
    case 1: // working time
        now[QStringLiteral("temps_partiel")] = now.value(QStringLiteral("temps_partiel")) == QLatin1String("1")
            ? QStringLiteral("0")
            : QStringLiteral("1");
        break;
    case 2: // marriage or a corrected name
        if (now.value(QStringLiteral("sexe")) == QLatin1String("Femme")
            && now.value(QStringLiteral("nom_naissance")).isEmpty())
            now[QStringLiteral("nom_naissance")] = now.value(QStringLiteral("nom"));
        now[QStringLiteral("nom")] = u8(pick(surnames));
        break;
    default: // place of work
        now[QStringLiteral("lieu")] = person.societe == 0
            ? (now.value(QStringLiteral("lieu")) == QLatin1String("Villeurbanne") ? QStringLiteral("Lyon 2e")
                                                                                  : QStringLiteral("Villeurbanne"))
            : (now.value(QStringLiteral("lieu")) == QLatin1String("Annecy") ? QStringLiteral("Annecy-le-Vieux")
                                                                            : QStringLiteral("Annecy"));
        break;
    }
    const QString date = change.when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    for (const QString& field : PersonEntries::personneFields()) {
        const QString former = person.values.value(field);
        if (field == QLatin1String("commentaire") || now.value(field) == former)
            continue;
        m_history.append({change.person, field, former.isEmpty() ? QStringLiteral("[[empty]]") : former, date});
    }
    person.values = now;
    person.lastChange = date;
}

bool Generator::write(Summary* summary)
{
    QList<DemonstrationRows::Entry> entries;
    entries.reserve(m_people.size());
    for (int i = 0; i < m_people.size(); ++i) {
        const Person& person = m_people.at(i);
        entries.append({i + 1, m_societes.at(person.societe).id, person.numOrdre, person.draft, person.values,
                        person.lastChange.isEmpty()
                            ? person.values.value(QStringLiteral("date_entree")) + QStringLiteral(" 09:00:00")
                            : person.lastChange,
                        !person.lastChange.isEmpty()});
    }
    QList<DemonstrationRows::HistoryRow> history;
    history.reserve(m_history.size());
    for (const HistoryRow& row : qAsConst(m_history))
        history.append({row.person + 1, row.field, row.former, row.date});
    if (!DemonstrationRows::write(
            entries, history,
            {Journal::Kind::RegistreDemonstration, QStringLiteral("%1 personnes fictives").arg(m_people.size())},
            &m_error))
        return false;
    summary->entries = m_people.size();
    summary->historyRows = m_history.size();
    for (const Person& person : qAsConst(m_people)) {
        summary->drafts += person.draft ? 1 : 0;
        summary->changedEntries += person.lastChange.isEmpty() ? 0 : 1;
    }
    return true;
}

bool Generator::run(Summary* summary, QString* error)
{
    if (!createReferences()) {
        *error = m_error;
        return false;
    }
    for (int i = 0; i < m_entries; ++i)
        m_people << makePerson(i);

    // Changes are recorded in the order they happened, as the program records them.
    QList<Change> changes;
    for (int i = 0; i < m_people.size(); ++i)
        planChanges(i, &changes);
    std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.when < b.when; });
    for (const Change& change : qAsConst(changes))
        applyChange(change);

    // Register numbers follow the order of entry within each company.
    QList<int> order;
    for (int i = 0; i < m_people.size(); ++i) {
        if (!m_people.at(i).draft)
            order << i;
    }
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return m_people.at(a).values.value(QStringLiteral("date_entree"))
            < m_people.at(b).values.value(QStringLiteral("date_entree"));
    });
    int next[2] = {1, 1};
    for (const int i : qAsConst(order))
        m_people[i].numOrdre = next[m_people.at(i).societe]++;

    if (!write(summary)) {
        *error = m_error;
        return false;
    }
    return true;
}

} // namespace

bool fill(int entries, Summary* summary, QString* error)
{
    return Generator(entries).run(summary, error);
}

namespace {

// A name beside `path` that nothing holds yet: the register is built there
// and takes its own name only once complete.
QString partialName(const QString& path)
{
    const QFileInfo target(path);
    for (int attempt = 0;; ++attempt) {
        const QString name = target.dir().filePath(QStringLiteral(".%1.%2-%3.partiel")
                                                       .arg(target.fileName())
                                                       .arg(QCoreApplication::applicationPid())
                                                       .arg(attempt));
        if (!QFileInfo::exists(name))
            return name;
    }
}

void removePartial(const QString& partial)
{
    RegisterStore::getInstance()->closeDataFile();
    QFile::remove(partial);
    QFile::remove(partial + QStringLiteral("-journal"));
}

} // namespace

int command(const QString& path, const QString& entriesText, QTextStream& out, QTextStream& err)
{
    enum Exit { Ok = 0, Usage = 1, Unreadable = 3, Refused = 4 };
    bool number = false;
    const int entries = entriesText.toInt(&number);
    if (!number || entries < 1 || entries > 1000000) {
        err << u8("Erreur : --entries attend un nombre de personnes entre 1 et 1000000.\n");
        return Usage;
    }
    const bool server = RegisterStore::isServerLocation(path);
    if (!server && QFileInfo::exists(path)) {
        err << u8("Erreur : un fichier existe déjà à cet emplacement : ") << path << u8("\n");
        return Refused;
    }
    QTextStream in(stdin);
    const QString password = in.readLine();
    if (password.isEmpty()) {
        err << u8("Erreur : aucun mot de passe administrateur lu sur l'entrée standard.\n");
        return Refused;
    }
    if (const QString refusal = Password::administratorRefusal(password); !refusal.isEmpty()) {
        err << u8("Erreur : ") << refusal << u8("\n");
        return Refused;
    }
    // A run that fails or is stopped half-way leaves no half-filled register
    // under the name asked for, and nothing in the way of the next run. A
    // server's register is built in a file first, then copied in one
    // transaction.
    QTemporaryDir building;
    const QString partial = server ? building.filePath(QStringLiteral("demo.ldg")) : partialName(path);
    RegisterStore* db = RegisterStore::getInstance();
    // Logged in again after the opening, which forgets the keys: the
    // demonstration's acts are signed by its administrator.
    if (!db->createDataFile(partial, password, Admin::accountName()) || !db->openDataFile(partial)
        || db->accounts().login(Admin::accountName(), password).isEmpty()) {
        err << u8("Erreur : impossible de créer le registre ") << path << u8(" : ") << db->lastError() << u8("\n");
        removePartial(partial);
        return Unreadable;
    }
    Summary summary;
    QString error;
    if (!fill(entries, &summary, &error)) {
        err << u8("Erreur : le registre de démonstration n'a pas pu être rempli : ") << error << u8("\n");
        removePartial(partial);
        return Unreadable;
    }
    QStringList copied;
    if (server && !db->copyToServer(path, &copied)) {
        err << u8("Erreur : le registre de démonstration n'a pas pu être copié vers ") << path << u8(" : ")
            << db->lastError() << u8("\n");
        removePartial(partial);
        return Unreadable;
    }
    db->closeDataFile();
    // rename() never replaces: a file that appeared meanwhile is kept.
    errno = 0;
    if (server) {
        removePartial(partial);
    } else if (!QFile::rename(partial, path)) {
        err << u8("Erreur : le registre de démonstration n'a pas pu prendre le nom ") << path << u8(" : ")
            << (QFileInfo::exists(path) ? u8("un fichier existe déjà à cet emplacement")
                                        : FailureReason::ofSystem(errno))
            << u8("\n");
        removePartial(partial);
        return Unreadable;
    }
    out << u8("Registre de démonstration créé : ") << path << u8(" (compte administrateur \"") << Admin::accountName()
        << u8("\")\n") << u8("Personnes : ") << summary.entries << u8(", dont ") << summary.drafts
        << u8(" en attente de validation\n") << u8("Personnes modifiées après validation : ") << summary.changedEntries
        << u8(" (") << summary.historyRows << u8(" lignes d'historique)\n");
    return Ok;
}

} // namespace DemoRegister
