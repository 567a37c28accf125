/*
 * Fills the database's classifier tables from a CSV list compiled into the program as text. The
 * text is parsed into rows once and kept; seeding then takes the target tables in turn, reads the
 * keys a table already holds, and inserts the rows of its list that are in force on the given day
 * and whose key is missing. Keys are compared case-folded. Inserts go straight to the caller's
 * connection, so after an error part-way the tables filled before it are left for the caller's
 * transaction to undo.
 */
#include "exchange/Classifiers.h"

#include "data/Error.h"
#include "data/Field.h"
#include "data/Format.h"
#include "data/Schema.h"
#include "data/SqlWriter.h"
#include "data/Statement.h"
#include "data/TextFile.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace kestrel::exchange {

namespace {

const char SeedText[] =
#include "ClassifierSeedData.inc"
    ;

// One CSV record: fields split at commas outside double quotes, "" inside quotes is a quote.
QStringList csvFields(const QString& line)
{
    // A doubled quote inside quotes has to be tested before the closing quote, or it would end the
    // field. So 12,"a ""b"", c",x gives three fields: 12, then a "b", c with its comma kept, then
    // x.
    QStringList out;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                cur += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last field has no comma after it and is added here; a line ending in a comma thus gets
    // an empty last field.
    out << cur;
    return out;
}

// A description cut to the field's width at a word's end where one is near.
QString fitted(const QString& text, int width)
{
    if (text.size() <= width)
        return text;
    // The search starts at `width` itself, so a word ending exactly there stays whole. With width
    // 30 a blank at 25 cuts the text to 25 characters, but one at 12 is not past 20, and the text
    // is cut hard at 30.
    const qsizetype blank = text.lastIndexOf(u' ', width);
    return (blank > width * 2 / 3 ? text.left(blank) : text.left(width)).trimmed();
}

// Ties one list of the seed text to the table that stores it; nameField serves as the key as well
// when codeField is null.
struct Target
{
    const char16_t* list;
    const char16_t* table;
    const char16_t* codeField; // null: the list is stored by its names (payment kinds)
    const char16_t* nameField;
};

// The first string must equal the list column of the seed rows exactly: rows of a list not named
// here are passed over without a message.
const Target Targets[] = {
    {u"field101_status", u"TAuthorStatus", u"FCode", u"FDesc"},
    {u"field106_basis", u"TPayBase", u"FCode", u"FDesc"},
    {u"field110_type", u"TPayType", u"FCode", u"FDesc"},
    {u"field20_income", u"PlatNazn", u"Code", u"Description"},
    {u"field5_paykind", u"PlatKind", nullptr, u"PK_Name"},
};

QSet<QString> presentKeys(data::DbHandle db, const QString& table, const QString& field)
{
    data::Statement st(db,
                       u"SELECT %1 FROM %2"_s.arg(data::quoteIdentifier(field), data::quoteIdentifier(table)),
                       u"Чтение таблицы %1"_s.arg(table));
    QSet<QString> out;
    while (st.step())
        out.insert(foldCase(st.column(0, data::FieldType::String).toString().trimmed()));
    st.reset();
    return out;
}

} // namespace

bool ClassifierValue::inForceOn(const QDate& day) const
{
    // The note outranks the dates: a withdrawn value stays out even when its dates cover the day.
    if (note.startsWith(u"withdrawn"_s))
        return false;
    // Both bounds are inclusive, and an invalid (missing) date leaves its side open.
    return (!validFrom.isValid() || validFrom <= day) && (!validTo.isValid() || day <= validTo);
}

QList<ClassifierValue> parseClassifierSeed(const QString& csv)
{
    QList<ClassifierValue> out;
    bool header = true;
    for (const QString& line : splitLines(csv)) {
        if (line.startsWith(u'#') || line.trimmed().isEmpty())
            continue;
        // The first line that is neither a comment nor blank is taken as the header and dropped
        // unchecked.
        if (header) {
            header = false;
            continue;
        }
        const QStringList f = csvFields(line);
        // Index 7, the note, is the highest field read below.
        if (f.size() < 8)
            throw Error(u"Справочник классификаторов: строка «%1» — меньше 8 полей"_s.arg(line.left(60)));
        // Text that is not a yyyy-MM-dd date becomes an invalid QDate, which inForceOn() treats as
        // an open bound.
        const auto date = [](const QString& t) { return QDate::fromString(t, u"yyyy-MM-dd"_s); };
        out.append(ClassifierValue{f[0], f[1], f[2], date(f[3]), date(f[4]), f[7]});
    }
    return out;
}

QList<ClassifierValue> shippedClassifiers()
{
    // Parsed on the first call. If parsing throws, the static stays uninitialised and the next
    // call tries again.
    static const QList<ClassifierValue> rows = parseClassifierSeed(QString::fromUtf8(SeedText));
    return rows;
}

SeedReport seedClassifiers(data::DbHandle db, const QDate& day)
{
    SeedReport report;
    const QList<ClassifierValue> rows = shippedClassifiers();
    for (const Target& t : Targets) {
        const QString table = QString::fromUtf16(t.table);
        const data::TableDef* def = data::findTable(table);
        if (!def)
            throw Error(u"нет таблицы "_s + table);
        const QString nameField = QString::fromUtf16(t.nameField);
        const QString keyField = t.codeField ? QString::fromUtf16(t.codeField) : nameField;
        const data::FieldDef* keyDef = def->field(keyField);
        const data::FieldDef* nameDef = def->field(nameField);
        const data::Field keyF(nullptr, 0, *keyDef), nameF(nullptr, 1, *nameDef);
        QSet<QString> present = presentKeys(db, table, keyField);
        data::SqlWriter writer(db, def->name);
        for (const ClassifierValue& v : rows) {
            if (v.list != QString::fromUtf16(t.list) || !v.inForceOn(day))
                continue;
            // A payment kind is its name; the kind without a name is the empty one.
            const QString name = t.codeField ? v.name : (v.code.isEmpty() ? QString() : v.name);
            const QString key = t.codeField ? v.code : name;
            if (present.contains(foldCase(key))) {
                ++report.present;
                continue;
            }
            QList<data::FieldValue> values;
            if (t.codeField)
                values.append({&keyF, v.code});
            values.append({&nameF, fitted(name, nameDef->size)});
            writer.insert(values);
            // A key listed twice in the seed is inserted once; its second row then counts as
            // present.
            present.insert(foldCase(key));
            ++report.added;
        }
    }
    return report;
}

} // namespace kestrel::exchange
