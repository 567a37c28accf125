/*
 * Describes the program's tables as data, produces the SQL that creates them and checks an open
 * database against the same description. schemaTables() builds the list once, and lookups and
 * checks read that one copy. Creation and checking each have a SQLite and a PostgreSQL branch;
 * both branches take the folded key columns behind case-insensitive indexes from foldedKeys(). The
 * creating functions only return statements, to be run in the order given, and the check only
 * reports what it misses. A change to a definition therefore also changes what is expected of
 * databases that already exist.
 */
#include "data/Schema.h"

#include "data/Error.h"
#include "data/FoldedKeys.h"
#include "data/SqlWriter.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kestrel::data {

namespace {

using T = FieldType;

// Field names go through Latin-1, so they must stay within it; labels arrive as QString because
// they hold Cyrillic text.
FieldDef F(const char* name, FieldType type, int size = 0, const QString& label = {})
{
    return FieldDef{QString::fromLatin1(name), type, size, label, false};
}
FieldDef S(const char* name, int size, const QString& label = {})
{
    return F(name, T::String, size, label);
}
IndexDef I(const char* name, const char* field, bool ci = false)
{
    return IndexDef{QString::fromLatin1(name), QString::fromLatin1(field), ci};
}

// The order of the fields here becomes the column order of CREATE TABLE, and the order of the
// tables is the order in which missing items are reported. A size matters only for strings, the
// one type whose SQL contains it. The last member of each table names its primary key; an empty
// one selects the other form of rowid in PostgreSQL.
QList<TableDef> buildSchema()
{
    QList<TableDef> t;
    t.append(TableDef{
        u"PLAT"_s,
        u"PLAT.DB"_s,
        {F("ID", T::AutoInc), F("No", T::Integer, 0, u"Номер"_s), F("Date", T::Date, 0, u"Дата"_s),
         F("Total", T::Money, 0, u"Сумма"_s), S("OpKind", 4, u"ВидПлат"_s),
         F("PlatDate", T::Date, 0, u"ДатаПлат"_s), S("PlatOrder", 4, u"ОчерПлат"_s),
         F("Rem", T::Memo, 0, u"Прим"_s), F("Src", T::Integer, 0, u"Плат"_s), S("SrcCode", 15),
         S("SrcShortName", 40, u"ПлатСокр"_s), S("SrcName", 250), S("SrcINN", 40, u"ПлатИНН"_s),
         S("SrcBank", 160, u"ПлатБанк"_s), S("SrcBIK", 22, u"ПлатБИК"_s), S("SrcAcc", 22, u"ПлатСчет"_s),
         S("SrcKorAcc", 22, u"ПлатКорСчет"_s), S("DstCode", 22), F("Dst", T::Integer, 0, u"Получ"_s),
         S("DstShortName", 100, u"ПолучСокр"_s), S("DstName", 250, u"ПолучНазв"_s),
         S("DstINN", 40, u"ПолучИнн"_s), S("DstBank", 160, u"ПолучБанк"_s), S("DstBik", 22, u"ПолучБИК"_s),
         S("DstAcc", 22, u"ПолучСчет"_s), S("DstKorAcc", 22, u"ПолучКорСчет"_s),
         F("PlatKind", T::Integer, 0, u"ВидПлат"_s), S("PlatNazn", 10, u"Назначение платежа"_s),
         F("NDS", T::Float), S("NDSSTR", 250), S("SrcKPP", 9), S("DstKPP", 9), S("PayerStatus", 2),
         S("OKATO", 11), S("PayBase", 2), S("TaxPeriod", 10),
         // Field 108 holds up to 15 characters (12 before an upgrade step widened it).
         S("DocNo", 15), F("DocDate", T::Date), S("PayType", 2),
         // 20 digits (field 104 of the form); the first version had 10, the upgrade widens it.
         S("KBK", 20),
         // The payment's unique identifier (field 22 «Код»); added by an upgrade step, hence last.
         S("UIN", 25, u"УИН"_s)},
        // Src serves "the payer's last order"; No finds an order by its number; the others keep
        // the order list's sorts quick.
        {I("PLAT_Src", "Src"), I("PLAT_Date", "Date"), I("PLAT_No", "No")},
        u"ID"_s});
    t.append(TableDef{u"Enterprise"_s,
                      u"Enterprise.DB"_s,
                      {F("ID", T::AutoInc), F("Bank", T::Integer), S("ShortName", 40), S("INN", 40),
                       S("Name", 250), F("IsDst", T::Boolean), F("IsSrc", T::Boolean), S("Code", 15),
                       F("PlatAIm", T::Memo), S("KPP", 9), S("OKATO", 11)},
                      // ShortName serves typing the first letters of a payer or recipient.
                      {I("Enterprise_Name", "Name", true), I("Enterprise_ShortName", "ShortName", true)},
                      u"ID"_s});
    t.append(TableDef{u"Account"_s,
                      u"Account.DB"_s,
                      {F("ID", T::AutoInc), F("Enterprise", T::Integer), S("No", 30)},
                      {I("indEnterprise", "Enterprise")},
                      u"ID"_s});
    t.append(
        TableDef{u"BANK"_s,
                 u"BANK.DB"_s,
                 // The directory's names run to 160 characters (100 before an upgrade step widened them).
                 {F("ID", T::AutoInc), S("Name", 160, u"Название"_s), S("BIK", 30, u"БИК"_s),
                  S("KorAcc", 30, u"Корсчет"_s)},
                 {I("BANK_Name", "Name", true)},
                 u"ID"_s});
    TableDef kind{
        u"PlatKind"_s, u"PlatKind.db"_s, {F("PK_ID", T::AutoInc), S("PK_Name", 40)}, {}, u"PK_ID"_s};
    // Both creating functions leave NOT NULL off AutoInc fields, so this flag doesn't alter the
    // SQL of the key column.
    kind.fields[0].required = true;
    t.append(kind);
    t.append(TableDef{u"PlatNazn"_s,
                      u"PlatNazn.db"_s,
                      {S("Code", 10), S("Description", 100)},
                      {I("PlatNazn_Code", "Code", true)},
                      {}});
    t.append(TableDef{u"NaznPlat"_s, u"NaznPlat.db"_s, {F("ID", T::AutoInc), S("Descr", 250)}, {}, u"ID"_s});
    // Three code lists of one shape. TPayBase, for example, gets the file name TPayBase.DB and the
    // index TPayBase_FCode. The temporary bytes behind the index name live until the whole append
    // expression ends, and I() has copied them into a QString by then.
    for (const char* name : {"TAuthorStatus", "TPayBase", "TPayType"}) {
        const QString n = QString::fromLatin1(name);
        t.append(TableDef{n,
                          n + u".DB"_s,
                          {S("FCode", 2), S("FDesc", 50)},
                          {I((n + u"_FCode"_s).toLatin1().constData(), "FCode", true)},
                          {}});
    }
    t.append(TableDef{u"TTemplates"_s,
                      u"TTemplates.db"_s,
                      {F("Id", T::AutoInc), S("Name", 40), F("Order", T::Integer)},
                      {},
                      u"Id"_s});
    return t;
}

} // namespace

// Ignores case and returns a pointer into this table's own list, or null when there is no such
// field. The pointer is good only while the table lives and its list is unchanged.
const FieldDef* TableDef::field(const QString& n) const
{
    for (const auto& f : fields)
        if (f.name.compare(n, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

const IndexDef* TableDef::indexNamed(const QString& n) const
{
    for (const auto& i : indexes)
        if (i.name.compare(n, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

// Searches by the field as declared, not by the folded key column that a case-insensitive index is
// really built on. If several indexes name the field, the first declared wins.
const IndexDef* TableDef::indexOn(const QString& f) const
{
    for (const auto& i : indexes)
        if (i.field.compare(f, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

const QList<TableDef>& schemaTables()
{
    // Built on the first call and kept, unchanged, until the program ends, so pointers into it
    // from findTable(), field() and the index lookups can be held.
    static const QList<TableDef> tables = buildSchema();
    return tables;
}

// Reduces the ways a table may be written to its bare name: "Enterprise.DB" in double quotes
// becomes Enterprise. The quotes must go first, since the suffix stands inside them. The size test
// keeps a lone quote from counting as both the opening and the closing one.
QString storageName(const QString& programName)
{
    QString n = programName.trimmed();
    if (n.size() > 1 && n.startsWith(QLatin1Char('"')) && n.endsWith(QLatin1Char('"')))
        n = n.mid(1, n.size() - 2);
    if (n.endsWith(u".db"_s, Qt::CaseInsensitive))
        n.chop(3);
    return n;
}

// Takes a name in any form storageName() understands, in any case; null means the schema has no
// such table.
const TableDef* findTable(const QString& name)
{
    const QString n = storageName(name);
    for (const auto& t : schemaTables())
        if (t.name.compare(n, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// The type words for SQLite. missingSchemaItems() compares them with what the database reports, so
// changing a word here makes existing databases fail that comparison.
QString declaredType(const FieldDef& f)
{
    switch (f.type) {
    case T::AutoInc:
        // SQLite accepts AUTOINCREMENT only on a column declared exactly INTEGER PRIMARY KEY, so
        // this word can't be varied.
        return u"INTEGER"_s;
    case T::Integer:
        return u"INTEGER"_s;
    case T::String:
        return u"VARCHAR(%1)"_s.arg(f.size);
    case T::Money:
        return QLatin1String(MoneyDeclaredType);
    case T::Float:
        return u"FLOAT"_s;
    case T::Date:
        return u"DATE"_s;
    case T::Memo:
        return u"MEMO"_s;
    case T::Boolean:
        return u"BOOLEAN"_s;
    case T::Unknown:
        break;
    }
    return {};
}

QString indexStatement(const TableDef& table, const IndexDef& index)
{
    // A case-insensitive index is an ordinary index over the folded key column, so a search gains
    // from it only by comparing that column, not the field itself.
    const QString column = index.caseInsensitive ? foldedKeyColumn(table, index.field) : index.field;
    return u"CREATE INDEX %1 ON %2 (%3)"_s.arg(quoteIdentifier(index.name), quoteIdentifier(table.name),
                                               quoteIdentifier(column));
}

namespace {

// The PostgreSQL counterpart of declaredType(). The "C" collation orders text by its bytes,
// whatever the server's locale. An unknown type becomes text, because PostgreSQL, unlike SQLite,
// requires a type for each column.
QString pgType(const FieldDef& f)
{
    switch (f.type) {
    case T::AutoInc:
        return u"integer"_s;
    case T::Integer:
    case T::Money:
        return u"bigint"_s;
    case T::String:
        return u"varchar(%1) COLLATE \"C\""_s.arg(f.size);
    case T::Float:
        return u"double precision"_s;
    case T::Date:
        return u"date"_s;
    case T::Memo:
        return u"text COLLATE \"C\""_s;
    case T::Boolean:
        return u"smallint"_s;
    case T::Unknown:
        break;
    }
    return u"text"_s;
}

// The order of the statements matters: the sequence precedes the table whose default uses it, its
// ownership follows the table, and the function precedes the trigger that calls it.
QStringList pgCreateStatements(const TableDef& table)
{
    const QString t = quoteIdentifier(table.name);
    const QString sequence = quoteIdentifier(table.name + u"_"_s + table.primaryKey + u"_seq"_s);
    QStringList out;
    QStringList cols;
    if (!table.primaryKey.isEmpty())
        out << u"CREATE SEQUENCE %1"_s.arg(sequence);
    for (const auto& f : table.fields) {
        QString col = quoteIdentifier(f.name) + QLatin1Char(' ') + pgType(f);
        // nextval takes the sequence name as a string, and the double quotes must stay inside it,
        // or PostgreSQL would fold the name to lower case and not find it. Apostrophes are doubled
        // for the literal.
        if (f.type == T::AutoInc)
            col += u" PRIMARY KEY DEFAULT nextval('%1')"_s.arg(QString(sequence).replace(u'\'', u"''"_s));
        if (f.required && f.type != T::AutoInc)
            col += u" NOT NULL"_s;
        cols << col;
    }
    for (const auto& k : foldedKeys(table))
        cols << quoteIdentifier(k.column) + u" text COLLATE \"C\""_s;
    // PostgreSQL has no built-in rowid, so a column provides it. With a primary key it is computed
    // from that key and can't be written separately; without one it is an identity column and
    // itself the primary key.
    if (!table.primaryKey.isEmpty())
        cols << u"rowid bigint GENERATED ALWAYS AS (%1::bigint) STORED NOT NULL"_s.arg(
            quoteIdentifier(table.primaryKey));
    else
        cols << u"rowid bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"_s;
    out << u"CREATE TABLE %1 (%2)"_s.arg(t, cols.join(u", "_s));
    if (!table.primaryKey.isEmpty()) {
        // Ownership makes PostgreSQL drop the sequence along with the key column. The generated
        // rowid isn't a key by itself, so it gets its own unique index.
        out << u"ALTER SEQUENCE %1 OWNED BY %2.%3"_s.arg(sequence, t, quoteIdentifier(table.primaryKey));
        out << u"CREATE UNIQUE INDEX %1 ON %2 (rowid)"_s.arg(quoteIdentifier(table.name + u"_rowid"_s), t);
    }
    // Empty values first, as the statements sort them, and the rowid after: the index gives the
    // list's whole order (value, then rowid) in either direction.
    for (const auto& i : table.indexes)
        out << u"CREATE INDEX %1 ON %2 (%3 NULLS FIRST, rowid)"_s.arg(
            quoteIdentifier(i.name), t,
            quoteIdentifier(i.caseInsensitive ? foldedKeyColumn(table, i.field) : i.field));
    // One trigger does what SQLite's key and folded-key triggers do.
    QString body;
    // An insert with a null key takes the next number; one that brings a larger key moves the
    // sequence up to it, so later automatic numbers don't collide. A fresh sequence has last_value
    // 1 with is_called false, which counts as 0 here: an explicit key 1 is then above it, the
    // sequence is set to 1 and the next number is 2.
    if (!table.primaryKey.isEmpty()) {
        const QString key = u"NEW."_s + quoteIdentifier(table.primaryKey);
        const QString seqText = QString(sequence).replace(u'\'', u"''"_s);
        body += u"IF TG_OP = 'INSERT' THEN IF %1 IS NULL THEN %1 := nextval('%2'); "
                "ELSIF %1 > (SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM %3) THEN "
                "PERFORM setval('%2', %1); END IF; END IF; "_s.arg(key, seqText, sequence);
    }
    // An insert or a changed field empties its folded key, even if the same statement supplied
    // one; a key stays only when written by an update that leaves the field alone. IS DISTINCT
    // FROM also sees a change from or to null, where a plain comparison would yield null.
    for (const auto& k : foldedKeys(table)) {
        const QString f = quoteIdentifier(k.field);
        body += u"IF TG_OP = 'INSERT' OR NEW.%1 IS DISTINCT FROM OLD.%1 THEN NEW.%2 := NULL; END IF; "_s.arg(
            f, quoteIdentifier(k.column));
    }
    // Function and trigger share one name, which pgMissingSchemaItems() looks for under the same
    // condition. The dollar quoting lets the body hold apostrophes as they are.
    if (!body.isEmpty()) {
        const QString fn = quoteIdentifier(table.name + u"_kestrel_write"_s);
        out << u"CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $kestrel$ BEGIN %2RETURN NEW; END "
               "$kestrel$"_s.arg(fn, body);
        out << u"CREATE TRIGGER %1 BEFORE INSERT OR UPDATE ON %2 FOR EACH ROW EXECUTE FUNCTION %1()"_s.arg(fn,
                                                                                                           t);
    }
    return out;
}

} // namespace

// Keeps the schema version as the comment on PLAT, so that table must exist before this runs. A
// later version replaces the earlier comment.
QString pgVersionStatement(int version)
{
    return u"COMMENT ON TABLE \"PLAT\" IS 'kestrel schema %1'"_s.arg(version);
}

QStringList createStatements(const TableDef& table, Engine engine)
{
    if (engine == Engine::Postgres)
        return pgCreateStatements(table);
    QStringList cols;
    for (const auto& f : table.fields) {
        QString col = quoteIdentifier(f.name) + QLatin1Char(' ') + declaredType(f);
        // With AUTOINCREMENT SQLite doesn't hand out the number of a deleted row again.
        if (f.type == T::AutoInc)
            col += u" PRIMARY KEY AUTOINCREMENT"_s;
        if (f.required && f.type != T::AutoInc)
            col += u" NOT NULL"_s;
        cols << col;
    }
    for (const auto& k : foldedKeys(table))
        cols << quoteIdentifier(k.column) + u" TEXT"_s;
    QStringList out;
    // The table comes first because the indexes and triggers after it refer to it, and the folded
    // key columns are already part of it.
    out << u"CREATE TABLE %1 (%2)"_s.arg(quoteIdentifier(table.name), cols.join(u", "_s));
    for (const auto& i : table.indexes)
        out << indexStatement(table, i);
    out << foldedKeyTriggers(table);
    return out;
}

namespace {

// Names are compared with their exact case, as they were created quoted. Only the presence of
// columns, indexes and triggers is looked at here, not their types or definitions.
QStringList pgMissingSchemaItems(QSqlDatabase& db)
{
    QStringList missing;
    // Runs a query with the table name as its one parameter and collects the first column. A
    // failed query throws, so it can't pass for an empty result, which the caller reads as a
    // missing table.
    auto names = [&](const QString& sql, const QString& table) {
        QSqlQuery q(db);
        q.prepare(sql);
        q.addBindValue(table);
        if (!q.exec())
            throw DatabaseError::fromSql(q.lastError().text());
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    for (const auto& t : schemaTables()) {
        const QStringList columns = names(
            u"SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() AND "
            "table_name = ?"_s,
            t.name);
        // A table without columns is taken as absent. It is reported once, and its fields, indexes
        // and trigger aren't listed on top.
        if (columns.isEmpty()) {
            missing << u"table %1 (%2)"_s.arg(t.fileName, t.name);
            continue;
        }
        for (const auto& f : t.fields)
            if (!columns.contains(f.name))
                missing << u"field %1.%2"_s.arg(t.fileName, f.name);
        for (const auto& k : foldedKeys(t))
            if (!columns.contains(k.column))
                missing << u"folded key column %1.%2"_s.arg(t.fileName, k.column);
        if (!columns.contains(u"rowid"_s))
            missing << u"column %1.rowid"_s.arg(t.fileName);
        const QStringList indexes =
            names(u"SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() AND tablename = ?"_s,
                  t.name);
        for (const auto& i : t.indexes)
            if (!indexes.contains(i.name))
                missing << u"index %1 of %2 on %3"_s.arg(i.name, t.fileName, i.field);
        // This view has one row for each event, so a trigger on insert and update comes back
        // twice; the test for presence isn't affected.
        const QStringList triggers = names(
            u"SELECT trigger_name FROM information_schema.triggers WHERE trigger_schema = current_schema() "
            "AND event_object_table = ?"_s,
            t.name);
        if ((!foldedKeys(t).isEmpty() || !t.primaryKey.isEmpty()) &&
            !triggers.contains(t.name + u"_kestrel_write"_s))
            missing << u"trigger %1_kestrel_write of %2"_s.arg(t.name, t.fileName);
    }
    return missing;
}

} // namespace

// An empty list means that everything looked for was found. Each entry is a readable line about
// one item, and a query that fails throws instead of adding one.
QStringList missingSchemaItems(QSqlDatabase& db)
{
    if (db.driverName() == u"QPSQL"_s)
        return pgMissingSchemaItems(db);
    QStringList missing;
    for (const auto& t : schemaTables()) {
        QSqlQuery q(db);
        if (!q.exec(u"PRAGMA table_info(%1)"_s.arg(quoteIdentifier(t.name))))
            throw DatabaseError::fromSql(q.lastError().text());
        QHash<QString, QString> columns; // folded name -> declared type
        while (q.next())
            columns.insert(q.value(1).toString().toLower(), q.value(2).toString());
        if (columns.isEmpty()) {
            missing << u"table %1 (%2)"_s.arg(t.fileName, t.name);
            continue;
        }
        for (const auto& f : t.fields) {
            // A column of the right name but another type is reported too: a BANK name still
            // declared VARCHAR(100) gives "field BANK.DB.Name of type VARCHAR(160) (found
            // VARCHAR(100))".
            const auto it = columns.constFind(f.name.toLower());
            if (it == columns.constEnd())
                missing << u"field %1.%2"_s.arg(t.fileName, f.name);
            else if (it->compare(declaredType(f), Qt::CaseInsensitive) != 0)
                missing << u"field %1.%2 of type %3 (found %4)"_s.arg(t.fileName, f.name, declaredType(f),
                                                                      *it);
        }
        QSqlQuery iq(db);
        if (!iq.exec(u"PRAGMA index_list(%1)"_s.arg(quoteIdentifier(t.name))))
            throw DatabaseError::fromSql(iq.lastError().text());
        QStringList present;
        while (iq.next())
            present << iq.value(1).toString().toLower();
        for (const auto& k : foldedKeys(t))
            if (!columns.contains(k.column.toLower()))
                missing << u"folded key column %1.%2"_s.arg(t.fileName, k.column);
        for (const auto& i : t.indexes) {
            if (!present.contains(i.name.toLower())) {
                missing << u"index %1 of %2 on %3"_s.arg(i.name, t.fileName, i.field);
                continue;
            }
            const QString want = i.caseInsensitive ? foldedKeyColumn(t, i.field) : i.field;
            QSqlQuery xi(db);
            if (!xi.exec(u"PRAGMA index_xinfo(%1)"_s.arg(quoteIdentifier(i.name))))
                throw DatabaseError::fromSql(xi.lastError().text());
            const bool fits = xi.next() && xi.value(2).toString().compare(want, Qt::CaseInsensitive) == 0 &&
                              xi.value(4).toString().compare(u"BINARY"_s, Qt::CaseInsensitive) == 0;
            if (!fits)
                missing << u"index %1 of %2 on %3"_s.arg(i.name, t.fileName, want);
        }
        QSqlQuery tq(db);
        tq.prepare(
            u"SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? COLLATE NOCASE"_s);
        tq.addBindValue(t.name);
        if (!tq.exec())
            throw DatabaseError::fromSql(tq.lastError().text());
        QStringList triggers;
        while (tq.next())
            triggers << tq.value(0).toString().toLower();
        for (const QString& sql : foldedKeyTriggers(t)) {
            // The trigger's name is cut from its own creating statement as the text between the
            // first two double quotes, so it must remain the first quoted word there. Only the
            // name is compared, not the trigger's body.
            const QString name = sql.section(QLatin1Char('"'), 1, 1);
            if (!triggers.contains(name.toLower()))
                missing << u"trigger %1 of %2"_s.arg(name, t.fileName);
        }
    }
    return missing;
}

} // namespace kestrel::data
