#include "dsnreader.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QTextCodec>

namespace Dsn {

namespace {

// Far above the monthly declaration of a large employer: a bigger file is not one.
constexpr qint64 maxFileBytes = qint64(512) << 20;

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// Valid UTF-8 is read as such (a UTF-8 byte-order mark is dropped); anything
// else is the norm's Latin-1.
QString decode(const QByteArray& bytes, QString* encoding)
{
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(body.constData(), body.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0) {
        *encoding = QStringLiteral("UTF-8");
        return text;
    }
    *encoding = QStringLiteral("ISO-8859-1");
    return QString::fromLatin1(body);
}

// Control characters have no place in a text declaration.
bool isControl(QChar c)
{
    const ushort u = c.unicode();
    return (u < 0x20 && u != '\t') || u == 0x7f || (u >= 0x80 && u <= 0x9f);
}

struct RawLine
{
    int number;
    QString block;
    QString rubrique;
    QString value;
};

bool isDigits(const QString& text, int count)
{
    if (text.size() != count)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// "JJMMAAAA"; in a birth date 99 stands for an unknown day or month.
bool isDsnDate(const QString& text, bool unknownAllowed)
{
    if (!isDigits(text, 8))
        return false;
    const int day = text.left(2).toInt();
    const int month = text.mid(2, 2).toInt();
    const int year = text.right(4).toInt();
    if (year < 1800)
        return false;
    if (unknownAllowed && (day == 99 || month == 99))
        return (month == 99 || (month >= 1 && month <= 12)) && (day == 99 || (day >= 1 && day <= 31));
    return QDate(year, month, day).isValid();
}

class TreeBuilder
{
public:
    TreeBuilder(File* file, Error* error)
        : m_file(file)
        , m_error(error)
    {
    }

    bool place(const Block& block);
    bool finish(int lastLine);

private:
    bool fail(int line, const QString& reason)
    {
        m_error->line = line;
        m_error->reason = reason;
        return false;
    }
    bool outOfOrder(const Block& block, const QString& what, const QString& parent)
    {
        return fail(block.line,
                    u8("bloc hors de sa place : %1 (%2) n'a pas %3 au-dessus de lui").arg(what, block.id, parent));
    }
    bool checkDate(const Block& block, const char* rubrique, const QString& what, bool required,
                   bool unknownAllowed = false);
    bool placeDeclaration(const Block& block);
    bool placeS21(const Block& block);

    Declaration& declaration() { return m_file->declarations.last(); }
    Establishment& establishment() { return declaration().establishments.last(); }
    Individual& individual() { return establishment().individuals.last(); }
    Contract& contract() { return individual().contracts.last(); }

    File* m_file;
    Error* m_error;
    QString m_siren;
    bool m_ended = false;
    bool m_company = false;
    bool m_establishment = false;
    bool m_individual = false;
    bool m_contract = false;
};

bool TreeBuilder::checkDate(const Block& block, const char* rubrique, const QString& what, bool required,
                            bool unknownAllowed)
{
    if (!block.has(rubrique)) {
        if (!required)
            return true;
        return fail(block.line, u8("%1 absente (%2.%3 obligatoire)").arg(what, block.id, QLatin1String(rubrique)));
    }
    const Field field = block.fields.value(QLatin1String(rubrique));
    if (isDsnDate(field.value, unknownAllowed))
        return true;
    return fail(field.line,
                u8("date impossible « %1 » (%2, %3.%4 ; JJMMAAAA attendu)")
                    .arg(field.value, what, block.id, QLatin1String(rubrique)));
}

bool TreeBuilder::placeDeclaration(const Block& block)
{
    const QString nature = block.value("001");
    if (!block.has("001"))
        return fail(block.line, u8("nature de la déclaration absente (S20.G00.05.001 obligatoire)"));
    if (nature != monthlyNature() && nature != endOfContractNature())
        return fail(block.fields.value(QStringLiteral("001")).line,
                    u8("nature de déclaration « %1 » non prise en charge : seules la DSN mensuelle (01) et le"
                       " signalement de fin de contrat (07) sont lues")
                        .arg(nature));
    if (!checkDate(block, "005", u8("mois déclaré"), false))
        return false;
    m_file->declarations.append(Declaration{block, {}});
    m_company = m_establishment = m_individual = m_contract = false;
    return true;
}

bool TreeBuilder::placeS21(const Block& block)
{
    if (m_file->declarations.isEmpty())
        return outOfOrder(block, u8("le bloc"), u8("de déclaration (S20.G00.05)"));
    const int group = block.id.mid(8, 2).toInt();
    switch (group) {
    case 6: {
        const Field siren = block.fields.value(QStringLiteral("001"));
        if (!block.has("001"))
            return fail(block.line, u8("SIREN absent (S21.G00.06.001 obligatoire)"));
        if (!isDigits(siren.value, 9))
            return fail(siren.line, u8("SIREN invalide « %1 » : 9 chiffres attendus").arg(siren.value));
        m_siren = siren.value;
        m_company = true;
        m_establishment = m_individual = m_contract = false;
        return true;
    }
    case 11: {
        if (!m_company)
            return outOfOrder(block, u8("l'établissement"), u8("d'entreprise (S21.G00.06)"));
        const Field nic = block.fields.value(QStringLiteral("001"));
        if (!block.has("001"))
            return fail(block.line, u8("NIC absent (S21.G00.11.001 obligatoire)"));
        if (!isDigits(nic.value, 5))
            return fail(nic.line, u8("NIC invalide « %1 » : 5 chiffres attendus").arg(nic.value));
        declaration().establishments.append(Establishment{block, m_siren, {}});
        m_establishment = true;
        m_individual = m_contract = false;
        return true;
    }
    case 30: {
        if (!m_establishment)
            return outOfOrder(block, u8("l'individu"), u8("d'établissement (S21.G00.11)"));
        if (block.has("001")) {
            static const QRegularExpression nirForm(QStringLiteral("^[0-9]{5}(?:[0-9]{2}|2[AB])[0-9]{6}$"));
            const Field nir = block.fields.value(QStringLiteral("001"));
            if (nir.value.size() != 13)
                return fail(nir.line,
                            u8("NIR de %1 caractères au lieu de 13 : « %2 »").arg(nir.value.size()).arg(nir.value));
            if (!nirForm.match(nir.value).hasMatch())
                return fail(nir.line, u8("NIR invalide « %1 »").arg(nir.value));
        }
        if (!checkDate(block, "006", u8("date de naissance"), false, true))
            return false;
        establishment().individuals.append(Individual{block, {}, {}});
        m_individual = true;
        m_contract = false;
        return true;
    }
    case 31:
        if (!m_individual)
            return outOfOrder(block, u8("le changement d'individu"), u8("d'individu (S21.G00.30)"));
        if (m_contract)
            return fail(block.line,
                        u8("bloc hors de sa place : le changement d'individu (S21.G00.31) suit un"
                           " contrat, alors qu'il précède les contrats de l'individu"));
        if (!checkDate(block, "001", u8("date de modification"), false))
            return false;
        individual().changes.append(block);
        return true;
    case 40:
        if (!m_individual)
            return outOfOrder(block, u8("le contrat"), u8("d'individu (S21.G00.30)"));
        if (!checkDate(block, "001", u8("date de début du contrat"), true)
            || !checkDate(block, "010", u8("date de fin prévisionnelle"), false))
            return false;
        individual().contracts.append(Contract{block, {}, {}});
        m_contract = true;
        return true;
    case 41:
    case 62:
    case 65:
        if (!m_contract)
            return outOfOrder(block, u8("le bloc"), u8("de contrat (S21.G00.40)"));
        if (group == 41) {
            if (!checkDate(block, "001", u8("date de modification du contrat"), false))
                return false;
            contract().changes.append(block);
        } else if (group == 62) {
            if (!checkDate(block, "001", u8("date de fin du contrat"), true)
                || !checkDate(block, "003", u8("date de notification"), false))
                return false;
            contract().ends.append(block);
        }
        return true;
    default:
        break;
    }
    if (group > 30) {
        if (!m_individual)
            return outOfOrder(block, u8("le bloc"), u8("d'individu (S21.G00.30)"));
        return true;
    }
    // Blocks of the establishment itself (organisations, payments) close the
    // individual above them.
    if (!m_establishment)
        return outOfOrder(block, u8("le bloc"), u8("d'établissement (S21.G00.11)"));
    m_individual = m_contract = false;
    return true;
}

bool TreeBuilder::place(const Block& block)
{
    const QString part = block.id.left(3);
    if (m_ended && part != QLatin1String("S90"))
        return fail(block.line, u8("bloc %1 après la fin de l'envoi (S90)").arg(block.id));
    if (part == QLatin1String("S10")) {
        if (!m_file->declarations.isEmpty())
            return fail(block.line,
                        u8("bloc hors de sa place : l'émetteur (%1) suit le début d'une déclaration").arg(block.id));
        return true;
    }
    if (part == QLatin1String("S20")) {
        if (block.id == QLatin1String("S20.G00.05"))
            return placeDeclaration(block);
        if (m_file->declarations.isEmpty())
            return outOfOrder(block, u8("le bloc"), u8("de déclaration (S20.G00.05)"));
        if (m_company)
            return fail(block.line, u8("bloc hors de sa place : %1 suit le début de l'entreprise").arg(block.id));
        return true;
    }
    if (part == QLatin1String("S21"))
        return placeS21(block);
    if (part == QLatin1String("S90")) {
        m_ended = true;
        return true;
    }
    return fail(block.line, u8("bloc inconnu « %1 »").arg(block.id));
}

bool TreeBuilder::finish(int lastLine)
{
    if (m_file->declarations.isEmpty())
        return fail(lastLine, u8("aucune déclaration (bloc S20.G00.05) : ce fichier n'est pas une DSN"));
    return true;
}

// Splits one line into identifier and value, or says what is wrong with it.
bool splitLine(const QString& text, int number, RawLine* line, Error* error)
{
    static const QRegularExpression identifier(QStringLiteral("^(S[0-9]{2}\\.G[0-9]{2}\\.[0-9]{2})\\.([0-9]{3})$"));
    const int comma = text.indexOf(QStringLiteral(",'"));
    if (comma < 0) {
        *error = {number, u8("ligne sans « ,' » entre la rubrique et sa valeur : « %1 »").arg(text.left(40))};
        return false;
    }
    const QRegularExpressionMatch match = identifier.match(text.left(comma));
    if (!match.hasMatch()) {
        *error = {number, u8("identifiant de rubrique invalide « %1 »").arg(text.left(comma).left(40))};
        return false;
    }
    const QString rest = text.mid(comma + 2);
    if (!rest.endsWith(QLatin1Char('\''))) {
        *error = {number, u8("valeur non fermée : l'apostrophe finale manque")};
        return false;
    }
    *line = {number, match.captured(1), match.captured(2), rest.chopped(1)};
    return true;
}

} // namespace

const QString& monthlyNature()
{
    static const QString nature = QStringLiteral("01");
    return nature;
}

const QString& endOfContractNature()
{
    static const QString nature = QStringLiteral("07");
    return nature;
}

bool read(const QByteArray& bytes, File* file, Error* error)
{
    *file = File();
    *error = Error();
    if (bytes.trimmed().isEmpty()) {
        *error = {1, u8("fichier vide")};
        return false;
    }
    if (bytes.contains('\0')) {
        *error = {int(bytes.left(bytes.indexOf('\0')).count('\n')) + 1,
                  u8("caractère nul : fichier binaire, ce n'est pas une DSN")};
        return false;
    }
    File parsed;
    const QString text = decode(bytes, &parsed.encoding);
    const QStringList lines = text.split(QLatin1Char('\n'));
    parsed.lineCount = lines.size();

    QList<Block> blocks;
    QString lastRubrique;
    int lastLine = 1;
    for (int i = 0; i < lines.size(); ++i) {
        QString lineText = lines.at(i);
        if (lineText.endsWith(QLatin1Char('\r')))
            lineText.chop(1);
        // Trailing blanks after the closing apostrophe change nothing.
        while (lineText.endsWith(QLatin1Char(' ')) || lineText.endsWith(QLatin1Char('\t')))
            lineText.chop(1);
        const int number = i + 1;
        if (lineText.isEmpty())
            continue;
        lastLine = number;
        for (const QChar c : qAsConst(lineText)) {
            if (isControl(c)) {
                *error
                    = {number, u8("caractère de contrôle (code %1) : fichier binaire ou endommagé").arg(c.unicode())};
                return false;
            }
        }
        RawLine line;
        if (!splitLine(lineText, number, &line, error))
            return false;
        // A rubrique number that does not rise starts a new block.
        if (blocks.isEmpty() || blocks.last().id != line.block || line.rubrique <= lastRubrique)
            blocks.append(Block{line.block, number, {}});
        blocks.last().fields.insert(line.rubrique, Field{line.value, number});
        lastRubrique = line.rubrique;
    }

    TreeBuilder builder(&parsed, error);
    for (const Block& block : qAsConst(blocks)) {
        if (!builder.place(block))
            return false;
    }
    if (!builder.finish(lastLine))
        return false;
    *file = parsed;
    return true;
}

bool readFile(const QString& path, File* file, Error* error)
{
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly)) {
        *file = File();
        *error = {0, u8("fichier illisible : %1").arg(input.errorString())};
        return false;
    }
    if (input.size() > maxFileBytes) {
        *file = File();
        *error = {0, u8("fichier de %1 Mo : trop grand pour une DSN").arg(input.size() >> 20)};
        return false;
    }
    return read(input.readAll(), file, error);
}

QString shownDate(const QString& dsnDate)
{
    if (!isDsnDate(dsnDate, false))
        return QString();
    return dsnDate.left(2) + QLatin1Char('/') + dsnDate.mid(2, 2) + QLatin1Char('/') + dsnDate.right(4);
}

} // namespace Dsn
