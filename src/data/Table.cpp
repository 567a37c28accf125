/*
 * Presents one SQLite or PostgreSQL table as a navigable, editable data set. doOpen finds the
 * stored table name, its columns and its folded key columns; row queries then share
 * rangeCondition, which limits the rows, and orderExpr, which sorts them with rowid breaking ties.
 * Stepping is served from m_window, a run of consecutive rows, and goes to the database when that
 * runs out; invalidateCache drops the window when the order, the range or a stored row changes.
 * Writes go through SqlWriter and read the row back by rowid. Source serves rows by position, and
 * a master data set can narrow the range to its current value.
 */
#include "data/Table.h"

#include "data/Database.h"
#include "data/Error.h"
#include "data/FoldedKeys.h"
#include "data/Format.h"
#include "data/RowSource.h"
#include "data/SqlWriter.h"
#include "data/Statement.h"

#include <optional>
#include <unordered_set>

using namespace Qt::StringLiterals;

namespace kestrel::data {

namespace {

// Rows read per query: a jump (First, Last, a find) reads a few; reading on in one direction reads
// four times as many each time, up to a limit.
constexpr int FirstBatch = 2;
// Stepping on in one direction reads 2, 8, 32 and then 64 rows per query: the next product, 128,
// is cut to this limit.
constexpr int MaxBatch = 64;

// Begins with a space, so it can be appended directly to a quoted column name in a comparison or
// an ORDER BY.
QString collate()
{
    return u" COLLATE "_s + QLatin1String(FoldCollation);
}

} // namespace

// Turns the master's notifications into one call, masterChanged, which itself finds out whether
// the linking value is different. The notifications can therefore arrive often, or more than once
// for one move, without a reload each time.
class Table::MasterLink : public DataLink
{
public:
    explicit MasterLink(Table& t) : m_table(t) {}
    void activeChanged() override { m_table.masterChanged(); }
    void dataSetChanged() override { m_table.masterChanged(); }
    void dataSetScrolled(int) override { m_table.masterChanged(); }
    void recordChanged(Field*) override { m_table.masterChanged(); }

private:
    Table& m_table;
};

Table::Table(QString tableName, QString databaseName) : DataSet(std::move(databaseName))
{
    setTableName(tableName);
}

Table::~Table()
{
    // The link holds a reference to this table, so it goes before the table's other state is taken
    // down.
    m_masterLink.reset();
    m_prepared.clear();
}

void Table::setTableName(const QString& name)
{
    // The field list, select list and prepared statements all belong to the table that was opened,
    // so the name can change only while the set is closed.
    if (active())
        throw DatabaseError(u"Нельзя сменить таблицу открытого набора данных"_s);
    m_tableName = name;
    // m_def stays null for a table without a definition; code that uses it tests for that and
    // falls back on what the database reports.
    m_def = findTable(name);
    m_storage = m_def ? m_def->name : storageName(name);
}

void Table::setIndexName(const QString& name)
{
    // An empty name is not an error: it clears the order field, which puts the rows back in rowid
    // order.
    if (name.isEmpty()) {
        setIndexFieldNames({});
        return;
    }
    const IndexDef* i = m_def ? m_def->indexNamed(name) : nullptr;
    if (!i)
        throw DatabaseError(u"Индекс '%1' таблицы %2 не найден"_s.arg(name, m_tableName));
    // An index serves here only as a way to name its field. What is kept is the field, so setting
    // an index name and setting its field name have the same effect.
    setIndexFieldNames(i->field);
}

void Table::setIndexFieldNames(const QString& fields)
{
    const QString f = fields.trimmed();
    if (f.contains(QLatin1Char(';')))
        throw DatabaseError(u"Упорядочение по нескольким полям не поддерживается: %1"_s.arg(f));
    // Called for the check alone, and before m_orderField is assigned, so a name that fails here
    // leaves the previous order in force.
    if (active() && !f.isEmpty())
        fieldByName(f);
    m_orderField = f;
    rowsChanged();
    if (active()) {
        checkBrowseMode();
        // The window holds neighbours in the old order; kept, it would let fetchNext return a row
        // that no longer follows. The current row itself still belongs to the set, so there is no
        // reload from the first row here.
        invalidateCache();
        notifyDataSetChanged();
    }
}

void Table::setFilterField(const QString& booleanField)
{
    m_filterField = booleanField;
    rowsChanged();
    if (active()) {
        checkBrowseMode();
        invalidateCache();
        // Unlike a change of order, a change of filter can exclude the current row, so the set
        // starts again from the first row.
        reloadFirst();
    }
}

void Table::setMasterSource(DataSet* master, const QString& masterField)
{
    // The old link is dropped while m_master still points to the data set it was attached to, and
    // only then is the new master stored.
    m_masterLink.reset();
    m_master = master;
    m_masterField = masterField;
    if (m_master) {
        m_masterLink = std::make_unique<MasterLink>(*this);
        m_master->attach(m_masterLink.get());
    }
    // Recorded now, so that a later notification carrying the same value is recognised in
    // masterChanged as no change.
    m_lastMasterValue = masterValue();
    rowsChanged();
    if (active()) {
        invalidateCache();
        reloadFirst();
    }
}

// Gives a null value when there is no master, when it is closed or empty, or when it lacks the
// field. An empty master in Insert state still counts, because the row being entered can already
// hold a value. rangeCondition turns null into a condition that no row meets.
QVariant Table::masterValue() const
{
    if (!m_master || !m_master->active() ||
        (m_master->isEmpty() && m_master->state() != DataSetState::Insert))
        return {};
    const Field* f = m_master->findField(m_masterField);
    return f ? f->value() : QVariant();
}

void Table::masterChanged()
{
    const QVariant v = masterValue();
    // Nullness is compared as well as the value, so a step between an empty value and one that
    // compares equal to it still reloads the detail rows.
    if (v == m_lastMasterValue && isNullValue(v) == isNullValue(m_lastMasterValue))
        return;
    // Stored before the test for an open set, so a closed table also keeps up with its master.
    m_lastMasterValue = v;
    rowsChanged();
    if (!active())
        return;
    checkBrowseMode();
    invalidateCache();
    reloadFirst();
}

void Table::doOpen()
{
    const DbHandle db = rawHandle(sqlDb());
    const bool server = db.isPostgres();
    {
        // Names are matched without regard to case, and the spelling the database returns replaces
        // m_storage, since the quoted identifiers and the column query that follow use it
        // literally.
        Statement q(
            db,
            server ? u"SELECT relname::text FROM pg_class WHERE relkind IN ('r', 'p') AND relnamespace = "
                     "(SELECT oid FROM pg_namespace WHERE nspname = current_schema()) AND lower(relname) = "
                     "lower(?)"_s
                   : u"SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"_s,
            u"Открытие таблицы %1"_s.arg(m_tableName));
        q.bind({m_storage});
        if (!q.step())
            throw DatabaseError(u"Таблица не найдена: %1"_s.arg(m_tableName));
        m_storage = q.column(0, FieldType::String).toString();
    }
    // cid, name, declared type, as SQLite's table_info gives them; a server's rowid column is left out
    // as SQLite leaves out its rowid.
    Statement info(
        db,
        server ? u"SELECT ordinal_position::int, column_name::text, upper(data_type::text) FROM "
                 "information_schema.columns WHERE table_schema = current_schema() AND table_name = ? "
                 "AND column_name <> 'rowid' ORDER BY ordinal_position"_s
               : u"PRAGMA table_info(%1)"_s.arg(quoteIdentifier(m_storage)),
        u"Открытие таблицы %1"_s.arg(m_tableName));
    if (server)
        info.bind({m_storage});
    QStringList columns;
    m_keyColumns.clear();
    while (info.step()) {
        const QString name = info.column(1, FieldType::String).toString();
        const QString decl = info.column(2, FieldType::String).toString();
        // Folded key columns do not become fields and stay out of the select list. They are
        // remembered under the lower-cased name of the field they serve, so that ordering and
        // searching can use them in that field's place.
        if (isFoldedKeyColumn(m_def, name)) {
            for (const FoldedKey& k : foldedKeys(*m_def))
                if (k.column.compare(name, Qt::CaseInsensitive) == 0)
                    m_keyColumns.insert(k.field.toLower(), name);
            continue;
        }
        // A definition takes precedence over the declared type; the declared type decides only for
        // columns the definition does not know.
        const FieldDef* known = m_def ? m_def->field(name) : nullptr;
        FieldDef def = known ? *known : FieldDef{name, typeFromDeclared(decl), 0, {}, false};
        if (!known && def.type == FieldType::String) {
            // Takes the length out of the declaration: for VARCHAR(40) the text after the bracket
            // is "40)", and without its last character it converts to 40. With no bracket, as in
            // TEXT, what remains is "TEX", which is no number and gives 0.
            def.size = decl.mid(decl.indexOf(QLatin1Char('(')) + 1).chopped(1).toInt();
        }
        // Fields and select columns are added in the same pass because readRow pairs them by
        // position: data field i is read from column i + 1, after rowid.
        addDataField(def, m_storage);
        columns << quoteIdentifier(name);
    }
    m_selectList = u"rowid, "_s + columns.join(u", "_s);
    // The order and filter fields may have been set while the table was closed, when there were no
    // fields to check them against; they are checked now.
    if (!m_orderField.isEmpty())
        fieldByName(m_orderField);
    if (!m_filterField.isEmpty())
        fieldByName(m_filterField);
    if (m_master) {
        // The detail rows are selected by the order field, so a master link needs one.
        if (m_orderField.isEmpty())
            throw DatabaseError(u"Для связи с главной таблицей у %1 не задан индекс"_s.arg(m_tableName));
        // Fixed at opening: a later change of order sorts the detail rows differently but leaves
        // them linked by the same field.
        m_detailField = m_orderField;
    }
    m_lastMasterValue = masterValue();
}

void Table::doClose()
{
    // Prepared statements and buffered rows fit the columns of this opening; the next doOpen may
    // build a different select list.
    m_window.clear();
    m_prepared.clear();
}

void Table::invalidateCache()
{
    m_window.clear();
    // The next read starts small again, as the rows that follow may not be read in sequence.
    m_batch = FirstBatch;
}

// Builds the condition from the filter flag and the master value and appends its parameters to
// binds in the order of their question marks. An empty result means that the whole table is in
// range. A null flag does not equal 1, so such rows are left out.
QString Table::rangeCondition(QList<QVariant>& binds) const
{
    QStringList c;
    if (!m_filterField.isEmpty())
        c << quoteIdentifier(m_filterField) + u" = 1"_s;
    if (m_master) {
        const QVariant mv = masterValue();
        if (isNullValue(mv)) {
            // Comparing a column with null by = matches nothing in SQL anyway; the constant
            // condition says so without a parameter, and gives an empty detail set.
            c << u"0 = 1"_s;
        } else {
            c << quoteIdentifier(m_detailField) + u" = ?"_s;
            // Converted to the detail field's own storage form, since the master's field may be of
            // another type.
            binds << storageValue(fieldByName(m_detailField).type(), mv);
        }
    }
    return c.join(u" AND "_s);
}

QString Table::keyColumn(const QString& field) const
{
    // Empty when the field has no folded key; callers use that as the test. The name is
    // lower-cased here because doOpen stores it that way.
    return m_keyColumns.value(field.toLower());
}

// The SQL expression rows are sorted and compared by. It has to agree with orderValue: a folded
// key column is compared with a folded value, a plain column with the stored form of its value. If
// one changes alone, stepping skips or repeats rows.
QString Table::orderColumn() const
{
    if (const QString key = keyColumn(m_orderField); !key.isEmpty())
        return quoteIdentifier(key);
    const Field* f = findField(m_orderField);
    return quoteIdentifier(m_orderField) + (f && f->isString() ? collate() : QString());
}

QVariant Table::orderValue(const Row& row) const
{
    const Field& of = fieldByName(m_orderField);
    const QVariant v = row.values.value(of.index());
    return keyColumn(m_orderField).isEmpty() ? storageValue(of.type(), v) : foldedKeyOf(v);
}

QString Table::orderExpr(bool descending) const
{
    // The direction goes on both terms, so the descending order is the exact reverse of the
    // ascending one. With the order on rowid as well, rows with equal keys keep a definite place,
    // which paging and stepping depend on.
    const QString dir = descending ? u" DESC"_s : QString();
    if (m_orderField.isEmpty())
        return u"rowid"_s + dir;
    return orderColumn() + dir + u", rowid"_s + dir;
}

Row Table::readRow(const Statement& st) const
{
    Row r;
    // Column 0 is the rowid that m_selectList puts first, hence the i + 1 below.
    r.rowid = st.columnInt(0);
    const int n = fieldCount();
    r.values.reserve(n);
    for (int i = 0; i < dataFieldCount(); ++i)
        r.values.append(st.column(i + 1, fields()[size_t(i)]->type()));
    // Fields that are not read from the table get a null place, so that a field's index is valid
    // in every row; computeCalculated is called by the paths that need them filled.
    while (r.values.size() < n)
        r.values.append(QVariant());
    return r;
}

// Statements are kept by their SQL text. Values passed as parameters therefore reuse a statement,
// while a number written into the text, such as runSelect's limit, makes a separate one for each
// value. Callers reset the statement when they have finished reading.
Statement& Table::prepared(const QString& sql)
{
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end())
        it =
            m_prepared.emplace(sql, Statement(rawHandle(sqlDb()), sql, u"Чтение таблицы %1"_s.arg(m_storage)))
                .first;
    return it->second;
}

std::vector<Row> Table::runSelect(const QString& where, const QList<QVariant>& binds, const QString& order,
                                  int limit)
{
    // The range condition comes first in the WHERE clause, so its parameters come first too.
    // Callers that add LIMIT ? OFFSET ? through order put those two values last in binds.
    QList<QVariant> all;
    QString cond = rangeCondition(all);
    // The brackets matter: a search condition may contain OR, which without them would let in rows
    // outside the range.
    if (!where.isEmpty())
        cond = cond.isEmpty() ? where : cond + u" AND ("_s + where + QLatin1Char(')');
    all += binds;
    QString sql = u"SELECT "_s + m_selectList + u" FROM "_s + quoteIdentifier(m_storage);
    if (!cond.isEmpty())
        sql += u" WHERE "_s + cond;
    if (!order.isEmpty())
        sql += u" ORDER BY "_s + order;
    // Zero means no limit, or that the order text already carries its own.
    if (limit > 0)
        sql += u" LIMIT "_s + QString::number(limit);

    Statement& st = prepared(sql);
    st.bind(all);
    std::vector<Row> rows;
    while (st.step())
        rows.push_back(readRow(st));
    st.reset();
    return rows;
}

// Reads the nearest rows beyond from, or from one end of the table when it is null, gives the
// nearest in out and keeps the run in m_window. Returns false, with out and the window untouched,
// when nothing lies beyond. from must not be the same object as out: it is copied into the window
// after out is written.
bool Table::fetchBatch(const Row* from, bool forward, Row& out)
{
    // Reading on past the end of the rows read before, in the same direction, asks for more at once.
    const bool continuing =
        from && !m_window.empty() &&
        (forward ? m_window.back().rowid == from->rowid : m_window.front().rowid == from->rowid) &&
        m_lastForward == forward;
    m_batch = continuing ? std::min(m_batch * 4, MaxBatch) : FirstBatch;
    m_lastForward = forward;
    const int BatchSize = m_batch;
    std::vector<Row> rows;
    if (!from) {
        // Going backwards from no row means the descending order, whose first row is the last of
        // the table.
        rows = runSelect({}, {}, orderExpr(!forward), BatchSize);
    } else if (m_orderField.isEmpty()) {
        rows = runSelect(forward ? u"rowid > ?"_s : u"rowid < ?"_s, {from->rowid}, orderExpr(!forward),
                         BatchSize);
    } else {
        const QVariant key = orderValue(*from);
        const QString col = orderColumn();
        if (isNullValue(key)) {
            // Empty keys sort first.
            rows = runSelect(col + u" IS NULL AND rowid "_s + (forward ? u">"_s : u"<"_s) + u" ?"_s,
                             {from->rowid}, forward ? u"rowid"_s : u"rowid DESC"_s, BatchSize);
            // The nulls ran out before the batch was full, so it is topped up from the first rows
            // that have a key.
            if (forward && int(rows.size()) < BatchSize) {
                auto more =
                    runSelect(col + u" IS NOT NULL"_s, {}, orderExpr(false), BatchSize - int(rows.size()));
                rows.insert(rows.end(), more.begin(), more.end());
            }
        } else {
            const QVariant& k = key;
            const QString cmp = forward ? u">"_s : u"<"_s;
            // From key B, rowid 7, going forward: (B, 9) passes by its rowid, (C, 3) passes by its
            // key, and (A, 9) fails the first comparison. That first comparison adds no rows; it
            // gives the index a single bound to start from. The key is bound twice for this
            // reason.
            rows = runSelect(col + cmp + u"= ? AND ("_s + col + cmp + u" ? OR rowid "_s + cmp + u" ?)"_s,
                             {k, k, from->rowid}, orderExpr(!forward), BatchSize);
            // Going backwards, the rows with empty keys come after all the keyed ones, highest
            // rowid first.
            if (!forward && int(rows.size()) < BatchSize) {
                auto more = runSelect(col + u" IS NULL"_s, {}, u"rowid DESC"_s, BatchSize - int(rows.size()));
                rows.insert(rows.end(), more.begin(), more.end());
            }
        }
    }
    if (rows.empty())
        return false;
    // Rows arrive nearest first in both directions, so this has to be taken before the reversal
    // below.
    out = rows.front();
    // Keep the rows read, in table order, around the row we came from.
    if (!forward)
        std::reverse(rows.begin(), rows.end());
    // With from in the window, one step back the other way needs no query, and fetchNext or
    // fetchPrior can find its place by rowid.
    if (from) {
        if (forward)
            rows.insert(rows.begin(), *from);
        else
            rows.push_back(*from);
    }
    m_window = std::move(rows);
    return true;
}

// The rows after (before) `from` in the current order, as consecutive parts each of which an index
// can serve: empty keys sort first, so they form a part of their own.
std::vector<Table::Segment> Table::beyond(const Row& from, bool forward) const
{
    // The parts are listed nearest first and do not overlap; a caller that reads them in turn,
    // each in its own order, gets the rows by growing distance from the starting row. The
    // splitting matches the one in fetchBatch.
    const QString cmp = forward ? u">"_s : u"<"_s;
    const QString byRowid = forward ? u"rowid"_s : u"rowid DESC"_s;
    if (m_orderField.isEmpty())
        return {{u"rowid "_s + cmp + u" ?"_s, {from.rowid}, byRowid}};
    const QVariant key = orderValue(from);
    const QString col = orderColumn();
    const Segment nulls{col + u" IS NULL AND rowid "_s + cmp + u" ?"_s, {from.rowid}, byRowid};
    if (isNullValue(key)) {
        // Nothing sorts before the empty keys, so backwards from one of them there are only those
        // with a lower rowid.
        if (!forward)
            return {nulls};
        return {nulls, {col + u" IS NOT NULL"_s, {}, orderExpr(false)}};
    }
    const QVariant& k = key;
    const Segment keyed{col + cmp + u"= ? AND ("_s + col + cmp + u" ? OR rowid "_s + cmp + u" ?)"_s,
                        {k, k, from.rowid},
                        orderExpr(!forward)};
    if (forward)
        return {keyed};
    // Before a keyed row lie the smaller keys and then all the empty ones, so the second part has
    // no rowid bound.
    return {keyed, {col + u" IS NULL"_s, {}, byRowid}};
}

// Counts the rows of one part that are also in range. Here the part's condition stands before the
// range, the reverse of runSelect, and the parameters are joined in that order.
int Table::countRows(const Segment& part)
{
    QList<QVariant> binds;
    const QString range = rangeCondition(binds);
    Statement q(rawHandle(sqlDb()),
                u"SELECT count(*) FROM "_s + quoteIdentifier(m_storage) + u" WHERE ("_s + part.where +
                    u")"_s + (range.isEmpty() ? QString() : u" AND "_s + range),
                u"Чтение таблицы %1"_s.arg(m_storage));
    q.bind(part.binds + binds);
    q.step();
    return int(q.columnInt(0));
}

bool Table::fetchFirst(Row& out)
{
    return fetchBatch(nullptr, true, out);
}

bool Table::fetchLast(Row& out)
{
    return fetchBatch(nullptr, false, out);
}

bool Table::fetchNext(const Row& from, Row& out)
{
    // The last row of the window is not examined, since its successor is not there. That case goes
    // to fetchBatch, which sees that from ends the window and enlarges the batch.
    for (size_t i = 0; i + 1 < m_window.size(); ++i)
        if (m_window[i].rowid == from.rowid) {
            out = m_window[i + 1];
            return true;
        }
    return fetchBatch(&from, true, out);
}

bool Table::fetchPrior(const Row& from, Row& out)
{
    // Stops at index 1: the row at 0 has no predecessor in the window and has to be read beyond.
    for (size_t i = m_window.size(); i-- > 1;)
        if (m_window[i].rowid == from.rowid) {
            out = m_window[i - 1];
            return true;
        }
    return fetchBatch(&from, false, out);
}

// Goes through runSelect, so the range applies: a row that still exists but has left the filter or
// the master's value counts as gone. A rowid of 0 stands for a row not yet stored.
bool Table::refetch(Row& row)
{
    if (row.rowid == 0)
        return false;
    auto rows = runSelect(u"rowid = ?"_s, {row.rowid}, {}, 1);
    if (rows.empty())
        return false;
    row = rows.front();
    return true;
}

// Ignores the range, unlike refetch, so that a row just written can be read back even if its new
// values put it outside the filter or the master's value. When nothing is found, row is left as it
// was.
bool Table::readByRowid(qint64 rowid, Row& row)
{
    const QString sql =
        u"SELECT "_s + m_selectList + u" FROM "_s + quoteIdentifier(m_storage) + u" WHERE rowid = ?"_s;
    Statement& st = prepared(sql);
    st.bind({rowid});
    const bool found = st.step();
    if (found)
        row = readRow(st);
    st.reset();
    return found;
}

void Table::insertRow(Row& row)
{
    QSqlDatabase& db = sqlDb();
    Transaction tx(db);
    // Runs inside the transaction and before the values are collected, so what it changes in the
    // row is stored with it.
    if (whileStoring)
        whileStoring(row);
    QList<FieldValue> columns;
    for (int i = 0; i < dataFieldCount(); ++i) {
        const Field& f = *fields()[size_t(i)];
        // An empty automatic number is left out of the statement for the database to assign; one
        // that was given a value is written like any other column.
        if (f.type() == FieldType::AutoInc && isNullValue(row.values.value(i)))
            continue;
        columns.append({&f, row.values.value(i)});
    }
    const qint64 rowid = SqlWriter(rawHandle(db), m_storage).insert(columns);
    tx.commit();
    invalidateCache();
    // Read back to bring in what the database supplied, such as the assigned number.
    if (!readByRowid(rowid, row))
        throw DatabaseError(u"Записанная строка не найдена"_s);
}

// Writes the changed columns on condition that the stored row still holds the values in old. The
// comparison covers every data field except automatic numbers, not just those being written, so
// another user's change to a different column is noticed too.
void Table::updateRow(const Row& old, Row& row)
{
    QList<FieldValue> columns;
    QList<FieldValue> read;
    // Kept to tell apart what whileStoring changes later: those fields are not marked by
    // fieldChanged, yet must be written.
    const QList<QVariant> before = row.values;
    const auto collect = [&] {
        columns.clear();
        read.clear();
        for (int i = 0; i < dataFieldCount(); ++i) {
            const Field& f = *fields()[size_t(i)];
            if (f.type() == FieldType::AutoInc)
                continue;
            read.append({&f, old.values.value(i)});
            const bool written = fieldChanged(i) || row.values.value(i) != before.value(i);
            // A field that was edited back to its old value, say from 5 to 7 and again to 5, is
            // marked as changed but has nothing to write.
            if (written && row.values.value(i) != old.values.value(i))
                columns.append({&f, row.values.value(i)});
        }
    };
    collect();
    QSqlDatabase& db = sqlDb();
    SqlWriter writer(rawHandle(db), m_storage);
    // Nothing changed: nothing to write, and no write lock to wait for.
    std::optional<Transaction> tx;
    if (!columns.isEmpty()) {
        tx.emplace(db);
        // The callback can alter the row, so both lists are built a second time. With no changed
        // columns it is not called at all.
        if (whileStoring) {
            whileStoring(row);
            collect();
        }
    }
    const auto gone = [] { return DatabaseError(u"Запись не найдена: она была удалена"_s); };
    // Runs even with nothing to write, so a row that was deleted or changed in the meantime is
    // still reported.
    switch (writer.updateIfUnchanged(old.rowid, columns, read)) {
    case SqlWriter::Outcome::Updated:
        break;
    case SqlWriter::Outcome::Gone:
        throw gone();
    case SqlWriter::Outcome::Changed: {
        // Compared once more as the program reads the values: a value another tool stored in another
        // form (an integer in a real column) is the same value, not another user's change.
        Row now;
        if (!readByRowid(old.rowid, now))
            throw gone();
        for (int i = 0; i < dataFieldCount(); ++i) {
            const FieldType type = fields()[size_t(i)]->type();
            if (storageValue(type, now.values.value(i)) != storageValue(type, old.values.value(i)))
                throw ConflictError(u"Запись таблицы %1 изменил другой пользователь после того, как она "
                                    u"была прочитана; изменения не записаны"_s.arg(m_storage));
        }
        // The values matched in their storage form, so the write is repeated without the condition
        // that had failed on the form alone.
        writer.update(old.rowid, columns);
        break;
    }
    }
    if (tx)
        tx->commit();
    invalidateCache();
    // If the row cannot be read back, it keeps the edited values together with its rowid.
    row.rowid = old.rowid;
    readByRowid(old.rowid, row);
}

void Table::deleteRow(const Row& row)
{
    QSqlDatabase& db = sqlDb();
    Transaction tx(db);
    // Goes by rowid alone: unlike updateRow, it passes on no earlier values to compare.
    SqlWriter(rawHandle(db), m_storage).remove(row.rowid);
    tx.commit();
    invalidateCache();
}

void Table::initNewRow(Row& row)
{
    if (!m_master)
        return;
    // A new detail row starts with the master's value, converted to the detail field's type, so
    // that it belongs to the range being shown.
    if (const Field* f = findField(m_detailField))
        row.values[f->index()] = f->coerce(masterValue());
}

bool Table::findKey(const QVariant& key)
{
    requireActive();
    checkBrowseMode();
    // Without a defined primary key, the first field serves as the key.
    QString keyField = m_def ? m_def->primaryKey : QString();
    if (keyField.isEmpty())
        keyField = fieldByNumber(0).fieldName();
    const Field& f = fieldByName(keyField);
    auto rows =
        runSelect(quoteIdentifier(f.fieldName()) + u" = ?"_s, {storageValue(f.type(), f.coerce(key))}, {}, 1);
    // The query covers the range and acceptRow the filter callback, so a key outside either is not
    // found, and the current row then stays where it is.
    if (rows.empty() || !acceptRow(rows.front()))
        return false;
    invalidateCache();
    // The new row is in place before anyone is notified, so listeners and afterScroll already see
    // it as current.
    setBrowseRow(rows.front());
    notifyDataSetChanged();
    if (afterScroll)
        afterScroll(*this);
    return true;
}

int Table::recordCount()
{
    requireActive();
    // The filter callback is program code that SQL cannot count by, so the base class does the
    // counting then.
    if (filtered())
        return DataSet::recordCount();
    QList<QVariant> binds;
    const QString cond = rangeCondition(binds);
    Statement q(rawHandle(sqlDb()),
                u"SELECT count(*) FROM "_s + quoteIdentifier(m_storage) +
                    (cond.isEmpty() ? QString() : u" WHERE "_s + cond),
                u"Чтение таблицы %1"_s.arg(m_storage));
    q.bind(binds);
    q.step();
    return int(q.columnInt(0));
}

QVariant Table::lookup(const QString& keyFields, const QVariant& keyValue, const QString& resultFields)
{
    requireActive();
    const QList<Field*> keys = fieldsByNames(keyFields);
    const QList<Field*> results = fieldsByNames(resultFields);
    // One query can answer only when there is a single key, every field involved is stored in the
    // table and no filter callback is set. Otherwise the base class does the lookup.
    bool dataOnly = keys.size() == 1 && !filtered();
    for (Field* f : results)
        dataOnly = dataOnly && f->kind() == FieldKind::Data;
    if (!dataOnly || keys.first()->kind() != FieldKind::Data)
        return DataSet::lookup(keyFields, keyValue, resultFields);
    if (isNullValue(keyValue))
        return {};
    QVariant key;
    try {
        key = keys.first()->coerce(keyValue);
    } catch (const ConvertError&) {
        // A value that cannot be converted to the key's type cannot be in that column, so it is
        // treated as not found rather than as an error.
        return {};
    }
    // The current order decides which row answers when several have the same key value.
    auto rows = runSelect(quoteIdentifier(keys.first()->fieldName()) + u" = ?"_s,
                          {storageValue(keys.first()->type(), key)}, orderExpr(false), 1);
    if (rows.empty())
        return {};
    computeCalculated(rows.front());
    // One result field gives its bare value; several give a list in the order they were named.
    if (results.size() == 1)
        return rows.front().values.value(results.first()->index());
    QList<QVariant> out;
    for (Field* f : results)
        out << rows.front().values.value(f->index());
    return out;
}

// A whole-value search of a number, date or flag: the storage compares, in the current order.
bool Table::locateValue(const Field& f, const QString& text, Row& out)
{
    QVariant value;
    try {
        value = f.coerce(text);
    } catch (const Error&) {
        return false; // a text that is no value of this type finds nothing
    }
    const QString col = quoteIdentifier(f.fieldName());
    // An empty value needs IS NULL, because = does not match null in SQL.
    const bool empty = isNullValue(value);
    return firstAccepted(empty ? col + u" IS NULL"_s : col + u" = ?"_s,
                         empty ? QList<QVariant>{} : QList<QVariant>{storageValue(f.type(), value)},
                         orderExpr(false), out);
}

bool Table::firstAccepted(const QString& where, const QList<QVariant>& binds, const QString& order, Row& out)
{
    // Without a filter callback the first row is the answer; with one, the first it accepts.
    auto rows = runSelect(where, binds, order, filtered() ? 0 : 1);
    for (auto& r : rows)
        if (acceptRow(r)) {
            out = r;
            // The caller is about to jump to this row, so the window around the old position is
            // dropped.
            invalidateCache();
            return true;
        }
    return false;
}

bool Table::locateRow(const Field& f, const QString& text, const LocateOptions& o, Row& out)
{
    // The base class searches fields that are not stored in the table, and also non-text fields
    // when a partial match or a search from the current row is asked for; locateValue handles
    // whole values from the start only.
    if (f.kind() != FieldKind::Data || (!f.isString() && (o.partial || o.fromCurrent)))
        return DataSet::locateRow(f, text, o, out);
    if (!f.isString())
        return locateValue(f, text, out);
    // Which order counts as "first": the searched field's own index when there is one that fits,
    // else the current order.
    const IndexDef* index = m_def ? m_def->indexOn(f.fieldName()) : nullptr;
    const bool current = m_orderField.compare(f.fieldName(), Qt::CaseInsensitive) == 0;
    // A search that ignores case cannot use the order of a case-sensitive index, where "a" and "A"
    // may lie far apart.
    const bool indexFits = index && (!o.caseInsensitive || index->caseInsensitive);
    const bool byField = current || (indexFits && o.indexSwitch);

    const QString col = quoteIdentifier(f.fieldName());
    const QString key = keyColumn(f.fieldName());
    QString where;
    QList<QVariant> binds;
    if (o.caseInsensitive && !key.isEmpty()) {
        // The folded key answers through its index: a prefix is a range of keys.
        const QString k = quoteIdentifier(key);
        if (!o.partial) {
            where = k + u" = ?"_s;
            binds << foldedKeyOf(text);
        } else if (!text.isEmpty()) {
            // Every key that begins with low sorts between low and low followed by the highest
            // code point. For the folded key "ab" the range takes in "abc" and leaves out "ac".
            const QString low = foldedKeyOf(text).toString();
            where = k + u" >= ? AND "_s + k + u" < ?"_s;
            binds << low << low + QString::fromUcs4(U"\U0010FFFF", 1);
        }
    } else if (text.isEmpty() && !o.partial) {
        where = col + u" IS NULL OR "_s + col + u" = ''"_s;
    } else if (o.partial) {
        where = u"substr("_s + col + u", 1, ?) = ?"_s + (o.caseInsensitive ? collate() : QString());
        // For the text "Iv" the first two characters of the column are compared with "Iv". Two
        // parameters are bound here, and the range below adds two more, in the order of their
        // question marks.
        binds << int(text.size()) << text;
        if (byField && o.caseInsensitive && !text.isEmpty()) {
            // Bound the index range so a missing prefix costs a seek, not a scan.
            where += u" AND "_s + col + collate() + u" >= ? AND "_s + col + collate() + u" < ?"_s;
            binds << text << text + QString::fromUcs4(U"\U0010FFFF", 1);
        }
    } else {
        where = col + u" = ?"_s + (o.caseInsensitive ? collate() : QString());
        binds << text;
    }
    // When the field's own order applies, the key range already yields its first row directly. The
    // walk through two indexes is for another order; an empty result from it goes on to the
    // ordinary search below, while false is a final answer.
    if (o.caseInsensitive && o.partial && !key.isEmpty() && !text.isEmpty() && !byField) {
        if (const std::optional<bool> found = locateInIndexes(where, binds, o.fromCurrent, out))
            return *found;
    }
    // The current row itself is not examined, and the search does not start over from the top when
    // it reaches the end.
    if (o.fromCurrent) {
        // The rows after the current one, part by part, in the current order.
        for (const Segment& part : beyond(bookmark().row, true))
            if (firstAccepted(u"("_s + where + u") AND ("_s + part.where + u")"_s, binds + part.binds,
                              part.order, out))
                return true;
        return false;
    }
    // Sorting by the same expression the searched field's index is built on lets that index supply
    // both the matches and their order.
    QString order = orderExpr(false);
    if (byField && !key.isEmpty())
        order = quoteIdentifier(key) + u", rowid"_s;
    else if (byField)
        order = col + (o.caseInsensitive || (index && index->caseInsensitive) ? collate() : QString()) +
                u", rowid"_s;
    return firstAccepted(where, binds, order, out);
}

// A prefix of one folded field, searched in the order of another: reading the rows, by either index,
// costs a page a row, thousands of rows when a first letter matches many and the first of them lies
// deep in the order. Both indexes answer without the rows: the searched field's gives the row ids
// that match, the order's gives row ids in order, walked until one of them comes up. No answer
// (nullopt) when the order has no folded key or a range or filter limits the rows.
std::optional<bool> Table::locateInIndexes(const QString& where, const QList<QVariant>& binds,
                                           bool fromCurrent, Row& out)
{
    QList<QVariant> rangeBinds;
    // The parameters are not used; the call only shows whether a range exists. The index walk
    // returns bare row ids and could not tell which of them are in range.
    if (filtered() || keyColumn(m_orderField).isEmpty() || !rangeCondition(rangeBinds).isEmpty())
        return std::nullopt;
    const QString from = u"SELECT rowid FROM "_s + quoteIdentifier(m_storage);
    std::unordered_set<qint64> matching;
    {
        Statement& st = prepared(from + u" WHERE "_s + where);
        st.bind(binds);
        while (st.step())
            matching.insert(st.columnInt(0));
        st.reset();
    }
    // No row has the prefix, which settles the search without walking the order.
    if (matching.empty())
        return false;
    // From the start there is one part, the whole order without a condition; from the current row
    // there are the parts that follow it.
    const std::vector<Segment> parts =
        fromCurrent ? beyond(bookmark().row, true) : std::vector<Segment>{{QString(), {}, orderExpr(false)}};
    for (const Segment& part : parts) {
        Statement& st = prepared(from + (part.where.isEmpty() ? QString() : u" WHERE "_s + part.where) +
                                 u" ORDER BY "_s + part.order);
        st.bind(part.binds);
        std::optional<qint64> rowid;
        // The flag is tested first, so the walk stops at the first match. The statement may then
        // still have rows left, which is why it is reset before anything else is read.
        while (!rowid && st.step())
            if (matching.count(st.columnInt(0)))
                rowid = st.columnInt(0);
        st.reset();
        if (rowid) {
            if (!readByRowid(*rowid, out))
                return false;
            acceptRow(out); // no filter: only the calculated fields
            invalidateCache();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- the row source

// Rows by position in the order's index: counted there, read from the nearer end or from a row whose
// position is known (an anchor), so that reading on from where a list stands costs its rows only.
class Table::Source : public RowSource
{
public:
    // Both ways of reading are set up together, as a filter callback may be set or removed during
    // the source's life; each request chooses again.
    explicit Source(Table& t) : RowSource(t), m_table(t), m_stepped(t) {}

protected:
    qint64 doCount() override
    {
        // Positions under a filter callback depend on which rows it accepts, which no index can
        // tell, so the stepped source answers instead.
        if (m_table.filtered())
            return m_stepped.count();
        return m_table.recordCount();
    }

    std::optional<qint64> doPositionOf(const Row& row) override
    {
        if (m_table.filtered())
            return m_stepped.positionOf(row);
        if (row.rowid == 0)
            return std::nullopt;
        // Read afresh so that the position is counted from the key stored now. A row outside the
        // range is not found and so has no position.
        std::vector<Row> found = m_table.runSelect(u"rowid = ?"_s, {row.rowid}, {}, 1);
        if (found.empty())
            return std::nullopt;
        qint64 before = 0;
        // A position counts from zero and equals the number of rows before it: with 3 empty keys
        // and 4 smaller keys ahead, the parts give 4 + 3 = 7.
        for (const Segment& part : m_table.beyond(found.front(), false))
            before += m_table.countRows(part);
        anchor(before, found.front());
        return before;
    }

    // Returns n rows from position first in ascending order. The range is expected to lie within
    // the count, because total - 1 - last is used as an OFFSET.
    std::vector<Row> doRows(qint64 first, int n) override
    {
        if (m_table.filtered())
            return m_stepped.rows(first, n);
        const qint64 total = count();
        const qint64 last = first + n - 1;
        // The cheapest way in: rows passed over from the start, the end, or the nearest anchor.
        qint64 cost = first;
        enum { FromStart, FromEnd, FromAnchor } way = FromStart;
        if (total - 1 - last < cost) {
            cost = total - 1 - last;
            way = FromEnd;
        }
        const Row* from = nullptr;
        qint64 at = 0;
        for (const auto& [p, r] : m_anchors) {
            // An anchor before the range passes over first - p - 1 rows, one after it p - last -
            // 1, and one inside it none.
            const qint64 c = p < first ? first - p - 1 : p > last ? p - last - 1 : 0;
            if (c < cost) {
                cost = c;
                way = FromAnchor;
                // Points into m_anchors, so it must be used before anchor() is called below, which
                // may erase that entry.
                from = &r;
                at = p;
            }
        }
        std::vector<Row> out;
        if (way == FromStart) {
            out = m_table.runSelect({}, {n, first}, m_table.orderExpr(false) + u" LIMIT ? OFFSET ?"_s, 0);
        } else if (way == FromEnd) {
            // For positions 900 to 919 of 1000 this skips 80 rows in descending order and reads
            // 919 down to 900, which the reversal then puts right.
            out = m_table.runSelect({}, {n, total - 1 - last},
                                    m_table.orderExpr(true) + u" LIMIT ? OFFSET ?"_s, 0);
            std::reverse(out.begin(), out.end());
        } else if (at < first) {
            out = walk(*from, true, first - at - 1, n);
        } else if (at > last) {
            out = walk(*from, false, at - last - 1, n);
            std::reverse(out.begin(), out.end());
        } else {
            const Row anchorRow = *from;
            // An anchor inside the range is joined from both sides: at - first rows before it, the
            // anchor, and last - at rows after it make up n.
            out = walk(anchorRow, false, 0, int(at - first));
            std::reverse(out.begin(), out.end());
            out.push_back(anchorRow);
            std::vector<Row> after = walk(anchorRow, true, 0, int(last - at));
            out.insert(out.end(), std::make_move_iterator(after.begin()),
                       std::make_move_iterator(after.end()));
        }
        for (Row& r : out)
            m_table.computeCalculated(r);
        if (!out.empty()) {
            // Both ends are remembered, so the following page and the preceding one each begin
            // beside an anchor.
            anchor(first, out.front());
            anchor(first + qint64(out.size()) - 1, out.back());
        }
        return out;
    }

    // Walked from the row in the order's index both ways: no counting.
    std::vector<Row> doAround(const Row& row, int before, int count, int& at) override
    {
        if (m_table.filtered())
            return RowSource::doAround(row, before, count, at);
        std::vector<Row> found = m_table.runSelect(u"rowid = ?"_s, {row.rowid}, {}, 1);
        if (found.empty())
            return {};
        const Row& centre = found.front();
        std::vector<Row> prior = walk(centre, false, 0, before);
        // Places missing before the row are given to the rows after it: with count 10, before 5
        // and only 2 rows ahead, 10 - 1 - 2 = 7 are asked for.
        std::vector<Row> after = walk(centre, true, 0, count - 1 - int(prior.size()));
        // Near the end the spare places go the other way. If 5 came before and only 1 after, 10 -
        // 1 - 1 = 8 earlier rows are read. When fewer than before had come, there are no more to
        // fetch.
        if (int(prior.size() + after.size()) + 1 < count && int(prior.size()) == before)
            prior = walk(centre, false, 0, count - 1 - int(after.size()));
        std::reverse(prior.begin(), prior.end());
        // Taken before the centre row is appended, so it is that row's index in the result.
        at = int(prior.size());
        prior.push_back(centre);
        prior.insert(prior.end(), std::make_move_iterator(after.begin()),
                     std::make_move_iterator(after.end()));
        for (Row& r : prior)
            m_table.computeCalculated(r);
        return prior;
    }

    // A long run of a column of the table's own: one statement reads it in the order and range.
    std::vector<ColumnValue> doValues(const Field& field, qint64 first, qint64 n) override
    {
        // Short runs go through the base class, as do calculated fields, fields of another data
        // set and filtered tables, for which a single column in SQL is not enough.
        if (m_table.filtered() || n <= 256 || field.kind() != FieldKind::Data || &field.dataSet() != &m_table)
            return RowSource::doValues(field, first, n);
        QList<QVariant> binds;
        const QString range = m_table.rangeCondition(binds);
        Statement& st = m_table.prepared(u"SELECT rowid, "_s + quoteIdentifier(field.fieldName()) +
                                         u" FROM "_s + quoteIdentifier(m_table.m_storage) +
                                         (range.isEmpty() ? QString() : u" WHERE "_s + range) +
                                         u" ORDER BY "_s + m_table.orderExpr(false) + u" LIMIT ? OFFSET ?"_s);
        // Parameters follow the text: the range, then the LIMIT, then the OFFSET. Since both
        // numbers are bound, runs of any length share one prepared statement.
        st.bind(binds + QList<QVariant>{n, first});
        std::vector<ColumnValue> out;
        out.reserve(size_t(n));
        while (st.step())
            out.push_back(ColumnValue{st.columnInt(0), -1, st.column(1, field.type())});
        st.reset();
        return out;
    }

    // Anchors tie rows to positions, and those no longer hold once rows are added, removed or
    // reordered.
    void forget() override { m_anchors.clear(); }

private:
    // Up to `limit` rows after (before) `from`, the first `offset` of them passed over.
    std::vector<Row> walk(const Row& from, bool forward, qint64 offset, int limit)
    {
        std::vector<Row> out;
        // The parts come nearest first, so the rows do too; a caller walking backwards reverses
        // the result.
        for (const Segment& part : m_table.beyond(from, forward)) {
            if (limit <= 0)
                break;
            std::vector<Row> rows = m_table.runSelect(part.where, part.binds + QList<QVariant>{limit, offset},
                                                      part.order + u" LIMIT ? OFFSET ?"_s, 0);
            // An offset can reach past a whole part. With 5 to skip and 3 rows in this part, the
            // query returns nothing and 5 - 3 = 2 remain for the next part. Once a part has
            // returned rows, the offset is used up. The count is run only when a part came back
            // empty.
            if (rows.empty() && offset > 0)
                offset = std::max<qint64>(0, offset - m_table.countRows(part));
            else
                offset = 0;
            limit -= int(rows.size());
            out.insert(out.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        }
        return out;
    }

    void anchor(qint64 position, const Row& row)
    {
        static constexpr size_t MaxAnchors = 16;
        m_anchors[position] = row;
        // The anchor farthest from the new one goes.
        while (m_anchors.size() > MaxAnchors) {
            const auto low = m_anchors.begin();
            const auto high = std::prev(m_anchors.end());
            // With the new anchor at 500 and the outermost at 0 and 600, the distances are 500 and
            // 100, so the one at 0 goes. The new anchor is in the map itself, so neither distance
            // is negative.
            m_anchors.erase(position - low->first > high->first - position ? low : high);
        }
    }

    Table& m_table;
    SteppedRowSource m_stepped;
    std::map<qint64, Row> m_anchors; // position -> the row there, as read
};

std::unique_ptr<RowSource> Table::makeRowSource()
{
    // The source keeps a reference to this table, so it must not outlive it.
    return std::make_unique<Source>(*this);
}

} // namespace kestrel::data
