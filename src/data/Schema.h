#pragma once
// The eleven tables of the database, declared once as data. Creating a database and checking one
// are both generated from these declarations.

#include <QList>
#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace kestrel::data {

enum class FieldType { AutoInc, Integer, String, Money, Float, Date, Memo, Boolean, Unknown };

// The two engines the same schema is kept on: an SQLite file in a folder, or a PostgreSQL server.
enum class Engine { Sqlite, Postgres };

struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;         // characters, for String
    QString displayLabel; // empty: the name
    bool required = false;
};

struct IndexDef
{
    QString name;  // as the program names it ("indEnterprise"); also the SQLite index name
    QString field; // single-field indexes only
    bool caseInsensitive = false;
};

struct TableDef
{
    QString name;     // storage name, e.g. "PLAT"
    QString fileName; // the name the program uses, e.g. "PLAT.DB"
    QList<FieldDef> fields;
    QList<IndexDef> indexes; // secondary indexes
    QString primaryKey;      // autoincrement key field, empty for tables without one

    const FieldDef* field(const QString& name) const;
    const IndexDef* indexNamed(const QString& name) const;
    const IndexDef* indexOn(const QString& field) const;
};

const QList<TableDef>& schemaTables();
// The table a program name refers to: letter case and a ".DB" extension do not matter.
const TableDef* findTable(const QString& name);
QString storageName(const QString& programName);

// SQL that creates one table with its indexes, folded key columns and their triggers.
//
// On a server each table also has what SQLite gives every table: a rowid column (the key itself,
// copied by the server, where the table has an autoincrement key; else a number of its own), and
// the key's "never reused" numbering (a sequence that an explicitly given larger key moves on).
// Text columns compare as SQLite's do, by code point ("C" collation), so that both engines sort and
// seek rows alike.
QStringList createStatements(const TableDef& table, Engine engine = Engine::Sqlite);
// The statement that marks a server database with the schema's version, and the query that reads it.
QString pgVersionStatement(int version);
inline constexpr char PgVersionQuery[] =
    "SELECT obj_description(to_regclass('\"PLAT\"'), 'pg_class'), to_regclass('\"PLAT\"') IS NOT NULL";
// SQL that creates one of its indexes (a case-insensitive one over the field's folded key column).
QString indexStatement(const TableDef& table, const IndexDef& index);
// SQLite's declared column type for a field.
QString declaredType(const FieldDef& f);
// Everything of the schema that `db` lacks, one human-readable line per item; empty when complete.
QStringList missingSchemaItems(QSqlDatabase& db);

// Money columns hold an INTEGER count of ten-thousandths of the currency unit (Currency::raw); the
// declared type says so. Databases of the previous version declared "MONEY" and held REAL units.
inline constexpr char MoneyDeclaredType[] = "MONEY_E4";
inline constexpr char LegacyMoneyDeclaredType[] = "MONEY";

// The collation that compares text without regard to letter case. Only queries name it: the file
// does not, so that other tools can work with it. Files of the previous version still name it in
// their indexes until they are upgraded, and can be read only with it.
inline constexpr char FoldCollation[] = "KFOLD";

} // namespace kestrel::data
