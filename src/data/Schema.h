#pragma once
// The eleven tables of the database, declared once as data. Creating a database and checking one
// are both generated from these declarations.

#include <QList>
#include <QString>
#include <QStringList>

class QSqlDatabase;

namespace kestrel::data {

enum class FieldType { AutoInc, Integer, String, Money, Float, Date, Memo, Boolean, Unknown };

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
QStringList createStatements(const TableDef& table);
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
