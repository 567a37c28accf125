#include "data/Query.h"

#include "data/Database.h"
#include "data/Error.h"
#include "data/FoldedKeys.h"
#include "data/Format.h"
#include "data/KeySort.h"
#include "data/RowSource.h"
#include "data/SqlWriter.h"
#include "data/Statement.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <optional>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace kestrel::data {

namespace {

constexpr char RowidColumn[] = "kestrel_rowid";

// The text with ":name" placeholders turned into "?", and the names in order of appearance.
// Quoted strings and names are skipped, so a colon inside them is text.
QString positionalSql(const QString& text, QStringList& names)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = text.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? text.size() - 1 : end;
            out += text.mid(i, stop - i + 1);
            i = stop;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < text.size() &&
            (text[i + 1].isLetter() || text[i + 1] == QLatin1Char('_')) &&
            (i == 0 || (!text[i - 1].isLetterOrNumber() && text[i - 1] != QLatin1Char(':')))) {
            qsizetype j = i + 1;
            while (j < text.size() && (text[j].isLetterOrNumber() || text[j] == QLatin1Char('_')))
                ++j;
            names << text.mid(i + 1, j - i - 1);
            out += QLatin1Char('?');
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

// The type of a column that no table of the schema declares: a number when SQLite says so, else
// whatever the value is.
FieldType typeOfColumn(const Statement& st, int i, bool hasRow)
{
    const QString decl = st.columnDeclaredType(i).toUpper();
    if (decl == u"INTEGER"_s || decl == u"INT"_s)
        return FieldType::Integer;
    if (decl == u"FLOAT"_s || decl == u"REAL"_s || decl == u"DOUBLE"_s)
        return FieldType::Float;
    if (!decl.isEmpty() || !hasRow)
        return FieldType::Unknown;
    switch (st.columnStorage(i)) {
    case SQLITE_INTEGER:
        return FieldType::Integer;
    case SQLITE_FLOAT:
        return FieldType::Float;
    default:
        return FieldType::Unknown;
    }
}

// A column name as the result gives it, without quotes and without a table prefix.
QString plainColumnName(const Statement& st, int i)
{
    QString name = st.columnName(i).remove(QLatin1Char('"'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.mid(dot + 1);
}

// A query of one table: the select list is captured first, the table second.
QRegularExpressionMatch singleTable(const QString& text)
{
    static const QRegularExpression single(
        u"^\\s*SELECT\\s+(?!DISTINCT\\b)(.+?)\\s+FROM\\s+(\"[^\"]+\"|[A-Za-z_][\\w.]*)\\s*(?:WHERE\\b|ORDER\\b|LIMIT\\b|;|$)"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression joined(u"\\b(JOIN|GROUP\\s+BY|UNION)\\b"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    const auto m = single.match(text);
    return m.hasMatch() && !text.contains(joined) ? m : QRegularExpressionMatch();
}

// The sort clause of the "%ORDER" macro: a column name, then " DESC" or " ASC" or nothing.
struct OrderClause
{
    QString column;
    QString direction;
};

OrderClause parseOrder(const QString& value)
{
    static const QRegularExpression re(u"^\\s*(?:\"((?:[^\"]|\"\")+)\"|([\\w]+))(?:\\s+(ASC|DESC))?\\s*$"_s,
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
    const auto m = re.match(value);
    if (!m.hasMatch())
        throw DatabaseError(u"Недопустимое упорядочение: «%1»"_s.arg(value));
    const QString column = m.capturedLength(1) ? m.captured(1).replace(u"\"\""_s, u"\""_s) : m.captured(2);
    return {column, m.captured(3).toUpper()};
}

} // namespace

Query::Query(QString databaseName) : DataSet(std::move(databaseName)) {}

Query::~Query() = default;

void Query::setSql(const QString& text)
{
    if (active())
        close();
    m_sql = text;
}

void Query::setMacro(const QString& name, const QString& value)
{
    m_macros.insert(name.toUpper(), value);
}

QString Query::macro(const QString& name) const
{
    const QString key = name.toUpper();
    if (m_macros.contains(key))
        return m_macros.value(key);
    if (key == u"ORDER"_s)
        return u"ID"_s;
    if (key == u"LIST"_s)
        return u"0"_s;
    return {};
}

QString Query::expandedSql() const
{
    return expand(nullptr);
}

QString Query::expand(const QString* order) const
{
    static const QRegularExpression re(u"%([A-Za-z_][A-Za-z0-9_]*)"_s);
    QString out;
    qsizetype last = 0;
    for (auto it = re.globalMatch(m_sql); it.hasNext();) {
        const auto m = it.next();
        const QString key = m.captured(1).toUpper();
        const bool known = m_macros.contains(key) || key == u"ORDER"_s || key == u"LIST"_s;
        out += m_sql.mid(last, m.capturedStart() - last);
        if (key == u"ORDER"_s && order) {
            out += *order;
        } else if (key == u"ORDER"_s) {
            // A sort clause is a column name, quoted here: never text spliced into the SQL.
            const OrderClause o = parseOrder(macro(key));
            out += quoteIdentifier(o.column) +
                   (o.direction.isEmpty() ? QString() : QLatin1Char(' ') + o.direction);
        } else {
            out += known ? macro(key) : m.captured(0);
        }
        last = m.capturedEnd();
    }
    out += m_sql.mid(last);
    return out;
}

bool Query::sortsByMacro() const
{
    static const QRegularExpression re(u"%ORDER(?![A-Za-z0-9_])"_s,
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(m_sql).hasMatch();
}

void Query::setParam(const QString& name, const QVariant& value)
{
    m_params.insert(name.toUpper(), value);
}

QVariant Query::param(const QString& name) const
{
    return m_params.value(name.toUpper());
}

std::unique_ptr<Statement> Query::prepare(const QString& text, const QString& purpose,
                                          QList<QVariant>& binds) const
{
    QStringList names;
    const QString sql = positionalSql(text, names);
    auto st = std::make_unique<Statement>(rawHandle(sqlDb()), sql, purpose);
    binds.clear();
    for (const QString& n : names)
        binds << storageValue(FieldType::Unknown, m_params.value(n.toUpper()));
    st->bind(binds);
    return st;
}

int Query::execSql()
{
    database().releaseReaders();
    // Inside a write batch the statement is one of the batch's writes, even when it is the first
    // (a statement of its own would be stored at once, before the batch's end).
    std::optional<Transaction> tx;
    QList<QVariant> binds;
    std::unique_ptr<Statement> st;
    int touched = 0;
    try {
        if (database().inWriteBatch())
            tx.emplace(sqlDb());
        st = prepare(expandedSql(), u"Выполнение запроса"_s, binds);
        touched = st->exec();
    } catch (const DatabaseError&) {
        const DbHandle h = rawHandle(sqlDb());
        if (h.isPostgres() ? database().readOnly() : (sqlite3_errcode(h.sqlite()) & 0xFF) == SQLITE_READONLY)
            database().requireWritable();
        throw;
    }
    // Rows the statement wrote have no folded keys yet.
    refillFoldedKeys(sqlDb());
    if (tx)
        tx->commit();
    return touched;
}

void Query::setUpdateSql(const QString& insertSql, const QString& modifySql, const QString& deleteSql)
{
    m_insertSql = insertSql;
    m_modifySql = modifySql;
    m_deleteSql = deleteSql;
}

void Query::doOpen()
{
    QString text = expandedSql();
    m_updateTable.clear();
    m_rowidColumn = -1;
    QString selectList;
    if (m_live || m_cached) {
        // A single-table query is editable: read the storage row id with every row.
        const auto m = singleTable(text);
        if (m.hasMatch()) {
            m_updateTable = storageName(m.captured(2));
            if (const TableDef* d = findTable(m_updateTable))
                m_updateTable = d->name;
            selectList = m.captured(1).trimmed();
            text.insert(m.capturedStart(1), u"rowid AS "_s + QLatin1String(RowidColumn) + u", "_s);
        }
    }
    std::unique_ptr<Statement> st = prepare(text, u"Чтение запроса"_s, m_binds);
    if (sortsByMacro()) {
        // Only a column of the result sorts it: a quoted name that is no column would sort by a
        // constant text.
        const QString wanted = parseOrder(macro(u"ORDER"_s)).column;
        bool found = false;
        for (int i = 0; i < st->columnCount() && !found; ++i)
            found = plainColumnName(*st, i).compare(wanted, Qt::CaseInsensitive) == 0;
        if (!found)
            throw DatabaseError(u"Нельзя упорядочить по полю «%1»: в запросе нет такого поля"_s.arg(wanted));
    }
    m_rows.clear();
    m_ids.clear();
    m_gone.clear();
    m_streamed = 0;
    m_tailKnown = 0;
    m_counted = false;
    m_sortPending = false;
    m_tailCursor.reset();
    m_keyOrder.clear();
    m_window.clear();
    m_readTypes.clear();
    m_storageRows = 0;
    m_released = false;
    m_pending = false;
    m_keyed = keyedFits(*st, selectList);
    if (!m_keyed) {
        m_pending = st->step();
        m_exhausted = !m_pending;
        if (m_exhausted)
            st->reset();
    }

    QStringList used;
    m_sourceColumns.clear();
    for (int i = 0; i < st->columnCount(); ++i) {
        const QString colName = plainColumnName(*st, i);
        if (colName == QLatin1String(RowidColumn)) {
            m_rowidColumn = i;
            continue;
        }
        if (isFoldedKeyColumn(findTable(st->columnTable(i)), st->columnOrigin(i)))
            continue; // storage detail, not a field
        // A server table's rowid column, which "*" brings and SQLite's rowid never is.
        if (st->columnOrigin(i) == u"rowid"_s && findTable(st->columnTable(i)))
            continue;
        m_sourceColumns << i;
        // A join can return a name twice; the second one is called Name_1, the third Name_2.
        QString name = colName;
        for (int k = 1; used.contains(name, Qt::CaseInsensitive); ++k)
            name = colName + QLatin1Char('_') + QString::number(k);
        used << name;
        const QString table = st->columnTable(i);
        const TableDef* origin = findTable(table);
        const FieldDef* known = origin ? origin->field(st->columnOrigin(i)) : nullptr;
        FieldDef def = known ? *known : FieldDef{name, typeOfColumn(*st, i, m_pending), 0, {}, false};
        def.name = name;
        // A value of a declared field is read strictly; an expression as it comes.
        m_readTypes << (known ? def.type : FieldType::Unknown);
        Field& f = addDataField(def, origin ? origin->name : table);
        if (m_rowidColumn >= 0 &&
            (!origin || origin->name.compare(m_updateTable, Qt::CaseInsensitive) != 0 || name != colName))
            f.setReadOnly(true);
    }
    if (!m_updateTable.isEmpty() && m_rowidColumn < 0)
        m_updateTable.clear();
    for (auto& f : fields())
        if (m_updateTable.isEmpty())
            f->setReadOnly(true);
    if (m_keyed)
        openKeys();
    else
        m_cursor = std::move(st);
}

// Rows are held by row id when the query is live, writes at once, reads every column of its one
// table and sorts by the macro alone: then a row's values are the table's row of that id.
bool Query::keyedFits(const Statement& st, const QString& selectList) const
{
    static const QRegularExpression sortedLast(u"\\bORDER\\s+BY\\s+%ORDER\\s*;?\\s*$"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    if (!m_live || m_cached || m_updateTable.isEmpty() || selectList != u"*"_s ||
        !sortedLast.match(m_sql).hasMatch() || !findTable(m_updateTable))
        return false;
    for (int i = 0; i < st.columnCount(); ++i)
        if (plainColumnName(st, i) != QLatin1String(RowidColumn) &&
            st.columnTable(i).compare(m_updateTable, Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

QString Query::keyedSql(const QString& order, const QString& columns) const
{
    QString text = expand(&order);
    const auto m = singleTable(text);
    text.replace(m.capturedStart(1), m.capturedLength(1), columns);
    return text;
}

// Whether the storage would sort every row before giving the first (no index gives the order).
bool Query::sortsWhole(const QString& text) const
{
    QList<QVariant> binds;
    const bool server = rawHandle(sqlDb()).isPostgres();
    const auto plan =
        prepare((server ? u"EXPLAIN "_s : u"EXPLAIN QUERY PLAN "_s) + text, u"Чтение запроса"_s, binds);
    bool whole = false;
    while (plan->step()) {
        // A server's plan says "Sort" where it sorts the rows itself (an index scan gives the order).
        if (server) {
            // An incremental sort reads on in the index's order; a plain one sorts everything first.
            static const QRegularExpression sort(u"(^|->  )Sort  \\("_s);
            whole = whole || sort.match(plan->column(0, FieldType::String).toString()).hasMatch();
        } else
            whole =
                whole || plan->column(3, FieldType::String).toString() == u"USE TEMP B-TREE FOR ORDER BY"_s;
    }
    return whole;
}

void Query::openKeys()
{
    const OrderClause o = parseOrder(macro(u"ORDER"_s));
    const QString column = quoteIdentifier(o.column);
    const bool descending = o.direction == u"DESC"_s;
    const QString table = quoteIdentifier(m_updateTable);
    QStringList cols; // while opening, the fields are the data fields
    for (const auto& f : fields())
        cols << quoteIdentifier(f->fieldName());
    m_byId = std::make_unique<Statement>(
        rawHandle(sqlDb()), u"SELECT %1 FROM %2 WHERE rowid = ?"_s.arg(cols.join(u", "_s), table),
        u"Чтение таблицы %1"_s.arg(m_updateTable));
    // Ties by row id either way; the reverse order reads the same rows from the end.
    m_keyOrder = column + (descending ? u" DESC"_s : QString()) + u", rowid"_s;
    m_reverseOrder = column + (descending ? QString() : u" DESC"_s) + u", rowid DESC"_s;
    const QString keys = keyedSql(m_keyOrder, u"rowid"_s);

    const char* collation = nullptr;
    const DbHandle h = rawHandle(sqlDb());
    // A server's text columns are all of the code-point ("C") collation, as SQLite's BINARY.
    const bool binary =
        h.isPostgres() ||
        (sqlite3_table_column_metadata(h.sqlite(), nullptr, m_updateTable.toUtf8().constData(),
                                       o.column.toUtf8().constData(), nullptr, &collation, nullptr, nullptr,
                                       nullptr) == SQLITE_OK &&
         collation && qstricmp(collation, "BINARY") == 0);
    // A server's planner may sort a small table whole even where an index gives the order: there
    // the schema tells, an index over the column (or the key) reads the rows on in order.
    const TableDef* def = findTable(m_updateTable);
    const bool indexed =
        def && (o.column.compare(def->primaryKey, Qt::CaseInsensitive) == 0 ||
                o.column.compare(u"rowid"_s, Qt::CaseInsensitive) == 0 || def->indexOn(o.column));
    m_rowidOrder = !descending && def && !def->primaryKey.isEmpty() &&
                   def->primaryKey.compare(o.column, Qt::CaseInsensitive) == 0;
    if (binary && (h.isPostgres() ? !indexed : sortsWhole(keys))) {
        // The first screen's rows are picked in one read; the rest are sorted when first wanted.
        m_sortColumn = column;
        m_sortDescending = descending;
        QList<QVariant> binds;
        const auto scan = prepare(keyedSql(u"rowid"_s, u"rowid, "_s + column), u"Чтение запроса"_s, binds);
        m_ids = firstRowids(*scan, descending, FirstSorted);
        m_gone.assign(m_ids.size(), false);
        m_streamed = qint64(m_ids.size());
        m_sortPending = m_ids.size() == FirstSorted;
        m_exhausted = !m_sortPending;
        return;
    }
    std::unique_ptr<Statement> cursor = prepare(keys, u"Чтение запроса"_s, m_binds);
    m_pending = cursor->step();
    m_exhausted = !m_pending;
    if (m_exhausted)
        cursor->reset();
    m_cursor = std::move(cursor);
}

void Query::doClose()
{
    m_cursor.reset();
    m_rows.clear();
    m_exhausted = true;
    m_pending = false;
    m_keyed = false;
    m_ids = {};
    m_gone = {};
    m_streamed = 0;
    m_tailKnown = 0;
    m_counted = false;
    m_sortPending = false;
    m_tailCursor.reset();
    m_window.clear();
    m_byId.reset();
}

void Query::releaseSnapshot()
{
    m_tailCursor.reset(); // run again past the rows it gave when more are wanted
    if (!m_cursor || m_exhausted || m_released)
        return;
    m_cursor->reset();
    m_pending = false; // a row stepped to but not taken is read again
    m_released = true;
}

Row Query::makeRow(const Statement& st) const
{
    Row r;
    r.values.reserve(fieldCount());
    for (int i = 0; i < dataFieldCount(); ++i)
        r.values.append(st.column(m_sourceColumns[i], m_readTypes.value(i, FieldType::Unknown)));
    while (r.values.size() < fieldCount())
        r.values.append(QVariant());
    if (m_rowidColumn >= 0)
        r.rowid = st.columnInt(m_rowidColumn);
    return r;
}

bool Query::stepStored()
{
    if (m_released) {
        // The statement let go of its snapshot: run it again and pass the rows already read. Rows
        // with a storage row id are known by it, so rows written in between are neither lost nor
        // read twice; other results pass over as many rows as were read.
        m_cursor->bind(m_binds);
        m_released = false;
        if (m_keyed || m_rowidColumn >= 0) {
            QSet<qint64> read;
            if (m_keyed)
                read = QSet<qint64>(m_ids.begin(), m_ids.end());
            for (const Cached& c : m_rows)
                if (c.change != Change::Inserted)
                    read.insert(c.row.rowid);
            const int idColumn = m_keyed ? 0 : m_rowidColumn;
            while (m_cursor->step())
                if (!read.contains(m_cursor->columnInt(idColumn)))
                    return true;
            m_cursor->reset();
            return false;
        }
        for (qint64 i = 0; i < m_storageRows; ++i)
            if (!m_cursor->step()) {
                m_cursor->reset();
                return false;
            }
    }
    if (m_pending) {
        m_pending = false;
        return true;
    }
    if (m_cursor->step())
        return true;
    m_cursor->reset();
    return false;
}

bool Query::fetchUpTo(qint64 pos)
{
    if (m_keyed && m_counted)
        return fillKeys(pos);
    if (m_sortPending && pos >= heldRows())
        sortAll();
    while (heldRows() <= pos && !m_exhausted && m_cursor) {
        if (!stepStored()) {
            m_exhausted = true;
            break;
        }
        ++m_storageRows;
        if (m_keyed) {
            m_ids.push_back(m_cursor->columnInt(0));
            m_gone.push_back(false);
            ++m_streamed;
            continue;
        }
        Cached c;
        c.row = makeRow(*m_cursor);
        c.row.pos = qint64(m_rows.size());
        m_rows.push_back(std::move(c));
    }
    if (m_exhausted && m_cursor)
        m_cursor->reset();
    return pos < heldRows();
}

void Query::fetchAll()
{
    if (m_keyed && m_counted) {
        if (!m_exhausted)
            fillKeys(m_streamed, FillFrom::Start);
        return;
    }
    while (!m_exhausted)
        fetchUpTo(heldRows() + 1024);
}

// Every row id sorted. The rows picked first keep their positions (the cursor may stand on one;
// one removed since stays marked gone), the others follow them in the sorted order.
void Query::sortAll()
{
    m_sortPending = false;
    QList<QVariant> binds;
    const auto scan = prepare(keyedSql(u"rowid"_s, u"rowid, "_s + m_sortColumn), u"Чтение запроса"_s, binds);
    const std::vector<qint64> ids = sortedRowids(*scan, m_sortDescending);
    const QSet<qint64> picked(m_ids.begin(), m_ids.end());
    m_ids.reserve(ids.size());
    for (const qint64 id : ids)
        if (!picked.contains(id))
            m_ids.push_back(id);
    m_gone.resize(m_ids.size(), false);
    m_streamed = qint64(m_ids.size());
    m_exhausted = true;
}

// Keyed rows streamed by the storage in an index's order: counted by one statement, so that the
// last rows are read from the end of the order and the rows between are read only when wanted.
void Query::countKeys()
{
    if (!m_keyed || m_counted || m_exhausted || !m_cursor || m_keyOrder.isEmpty() ||
        expandedSql().contains(
            QRegularExpression(u"\\b(LIMIT|OFFSET)\\b"_s, QRegularExpression::CaseInsensitiveOption)))
        return;
    QList<QVariant> binds;
    // A server takes no ORDER BY of a column beside a count: the count's own column orders it there.
    const QString order = rawHandle(sqlDb()).isPostgres() ? u"1"_s : m_keyOrder;
    const auto count = prepare(keyedSql(order, u"count(*)"_s), u"Чтение запроса"_s, binds);
    if (!count->step())
        return;
    const qint64 total = std::max<qint64>(count->columnInt(0), m_streamed);
    count->reset();
    m_counted = true;
    m_ids.resize(size_t(total), 0);
    m_gone.resize(size_t(total), false);
    if (m_streamed >= total) {
        m_exhausted = true;
        m_cursor->reset();
    }
}

// Makes the id at `pos` known, read on from the nearer of the rows streamed from the start and
// those read from the end (`forward` forces the start). Rows the count promised that the storage
// no longer has (removed since) are marked gone.
bool Query::fillKeys(qint64 pos, FillFrom from)
{
    const qint64 total = qint64(m_ids.size());
    if (pos < 0 || pos >= total)
        return false;
    const qint64 gapEnd = total - m_tailKnown; // first position read from the end
    if (pos < m_streamed || pos >= gapEnd)
        return true;
    if (from == FillFrom::Start || (from == FillFrom::Nearer && pos - m_streamed <= gapEnd - 1 - pos)) {
        while (m_streamed <= pos) {
            // The storage's end, or the first row read from the end: the rest of the gap is gone.
            if (!stepStored() || (gapEnd < total && m_cursor->columnInt(0) == m_ids[size_t(gapEnd)])) {
                for (qint64 p = m_streamed; p < gapEnd; ++p)
                    m_gone[size_t(p)] = true;
                m_streamed = gapEnd;
                break;
            }
            ++m_storageRows;
            m_ids[size_t(m_streamed++)] = m_cursor->columnInt(0);
        }
    } else {
        if (!m_tailCursor) {
            QList<QVariant> binds;
            m_tailCursor = prepare(keyedSql(m_reverseOrder, u"rowid"_s) + u" LIMIT -1 OFFSET "_s +
                                       QString::number(m_tailKnown),
                                   u"Чтение запроса"_s, binds);
        }
        while (total - 1 - m_tailKnown >= pos) {
            if (!m_tailCursor->step() ||
                (m_streamed > 0 && m_tailCursor->columnInt(0) == m_ids[size_t(m_streamed - 1)])) {
                for (qint64 p = m_streamed; p < total - m_tailKnown; ++p)
                    m_gone[size_t(p)] = true;
                m_tailKnown = total - m_streamed;
                break;
            }
            m_ids[size_t(total - 1 - m_tailKnown++)] = m_tailCursor->columnInt(0);
        }
    }
    if (m_streamed + m_tailKnown >= total) {
        m_exhausted = true;
        m_cursor->reset();
        m_tailCursor.reset();
    }
    return true;
}

bool Query::adoptIds(const std::vector<qint64>& ids)
{
    if (!m_keyed || !m_rowidOrder || m_exhausted || !m_cursor || m_sortPending)
        return false;
    const size_t n = ids.size();
    if (std::find(m_gone.begin(), m_gone.end(), true) != m_gone.end() || size_t(m_streamed) > n ||
        (m_counted && m_ids.size() != n))
        return false;
    for (qint64 p = 0; p < m_streamed; ++p)
        if (m_ids[size_t(p)] != ids[size_t(p)])
            return false;
    for (qint64 k = 0; m_counted && k < m_tailKnown; ++k)
        if (m_ids[n - 1 - size_t(k)] != ids[n - 1 - size_t(k)])
            return false;
    m_ids = ids;
    m_gone.assign(n, false);
    m_streamed = qint64(n);
    m_tailKnown = 0;
    m_exhausted = true;
    m_cursor->reset();
    m_tailCursor.reset();
    return true;
}

bool Query::readById(qint64 rowid, qint64 pos, Row& out)
{
    m_byId->bind({rowid});
    if (!m_byId->step()) {
        m_byId->reset();
        return false; // removed by another copy of the program
    }
    Row r;
    r.values.reserve(fieldCount());
    for (int i = 0; i < dataFieldCount(); ++i)
        r.values.append(m_byId->column(i, m_readTypes.value(i, FieldType::Unknown)));
    m_byId->reset();
    while (r.values.size() < fieldCount())
        r.values.append(QVariant());
    r.rowid = rowid;
    r.pos = pos;
    out = std::move(r);
    return true;
}

// The row at a position of keyed rows, from the window or read by its id; false when it is gone.
bool Query::keyedRow(qint64 pos, Row& out)
{
    if (m_counted && !fillKeys(pos))
        return false;
    if (m_gone[size_t(pos)])
        return false;
    const auto held = m_window.find(pos);
    if (held != m_window.end()) {
        held->second.used = ++m_uses;
        out = held->second.row;
        return true;
    }
    if (!readById(m_ids[size_t(pos)], pos, out)) {
        m_gone[size_t(pos)] = true;
        return false;
    }
    hold(pos, out);
    return true;
}

void Query::hold(qint64 pos, const Row& row)
{
    m_window[pos] = Held{row, ++m_uses};
    if (m_window.size() <= WindowRows)
        return;
    // The half used longest ago goes.
    std::vector<quint64> uses;
    uses.reserve(m_window.size());
    for (const auto& [p, h] : m_window)
        uses.push_back(h.used);
    const auto middle = uses.begin() + std::ptrdiff_t(uses.size() / 2);
    std::nth_element(uses.begin(), middle, uses.end());
    const quint64 cut = *middle;
    for (auto it = m_window.begin(); it != m_window.end();)
        it = it->second.used < cut ? m_window.erase(it) : std::next(it);
}

void Query::invalidateCache()
{
    m_window.clear(); // values are read again from storage
}

bool Query::fetchFirst(Row& out)
{
    Row before;
    before.pos = -1;
    return fetchNext(before, out);
}

bool Query::fetchLast(Row& out)
{
    countKeys();
    if (!m_counted)
        fetchAll();
    Row after;
    after.pos = heldRows();
    return fetchPrior(after, out);
}

bool Query::fetchNext(const Row& from, Row& out)
{
    for (qint64 p = from.pos + 1;; ++p) {
        if (!fetchUpTo(p))
            return false;
        if (m_keyed) {
            if (keyedRow(p, out))
                return true;
            continue;
        }
        const Cached& c = m_rows[size_t(p)];
        if (c.change == Change::Deleted || c.gone)
            continue;
        out = c.row;
        return true;
    }
}

bool Query::fetchPrior(const Row& from, Row& out)
{
    for (qint64 p = std::min<qint64>(from.pos, heldRows()) - 1; p >= 0; --p) {
        if (m_keyed) {
            if (keyedRow(p, out))
                return true;
            continue;
        }
        const Cached& c = m_rows[size_t(p)];
        if (c.change == Change::Deleted || c.gone)
            continue;
        out = c.row;
        return true;
    }
    return false;
}

bool Query::refetch(Row& row)
{
    if (row.pos < 0 || row.pos >= heldRows())
        return false;
    if (m_keyed) // a row of another reading stands elsewhere
        return (row.rowid == 0 || m_ids[size_t(row.pos)] == row.rowid) && keyedRow(row.pos, row);
    const Cached& c = m_rows[size_t(row.pos)];
    if (c.change == Change::Deleted || c.gone)
        return false;
    row = c.row;
    return true;
}

void Query::requireLive() const
{
    if (m_updateTable.isEmpty())
        throw DatabaseError(u"Результат запроса нельзя изменить"_s);
}

Row Query::reread(qint64 rowid, qint64 pos) const
{
    QStringList cols;
    for (int i = 0; i < dataFieldCount(); ++i) {
        const Field& f = *fields()[size_t(i)];
        const bool own = !f.readOnly() || f.type() == FieldType::AutoInc;
        cols << (own ? quoteIdentifier(f.fieldName()) : u"NULL"_s);
    }
    Statement q(
        rawHandle(sqlDb()),
        u"SELECT %1 FROM %2 WHERE rowid = ?"_s.arg(cols.join(u", "_s), quoteIdentifier(m_updateTable)),
        u"Чтение таблицы %1"_s.arg(m_updateTable));
    q.bind({rowid});
    Row r;
    if (!q.step())
        return r;
    for (int i = 0; i < dataFieldCount(); ++i)
        r.values.append(q.column(i, m_readTypes.value(i, FieldType::Unknown)));
    q.reset();
    while (r.values.size() < fieldCount())
        r.values.append(QVariant());
    r.rowid = rowid;
    r.pos = pos;
    return r;
}

QList<FieldValue> Query::writableColumns(const Row& row, bool forInsert, const Row* old) const
{
    QList<FieldValue> cols;
    for (int i = 0; i < dataFieldCount(); ++i) {
        const Field& f = *fields()[size_t(i)];
        if (f.readOnly() ||
            (f.type() == FieldType::AutoInc && (!forInsert || isNullValue(row.values.value(i)))))
            continue;
        if (old && !(fieldChanged(i) && row.values.value(i) != old->values.value(i)))
            continue; // an edited row stores what changed
        cols.append({&f, row.values.value(i)});
    }
    return cols;
}

void Query::insertRow(Row& row)
{
    requireLive();
    fetchAll(); // a new row goes after every row the query returns
    row.pos = heldRows();
    if (m_cached) {
        Cached c;
        c.row = row;
        c.change = Change::Inserted;
        m_rows.push_back(std::move(c));
        return;
    }
    QSqlDatabase& db = sqlDb();
    Transaction tx(db);
    const qint64 rowid = SqlWriter(rawHandle(db), m_updateTable).insert(writableColumns(row, true, nullptr));
    tx.commit();
    Row stored = reread(rowid, row.pos);
    if (stored.values.isEmpty())
        stored = row;
    stored.rowid = rowid;
    if (m_keyed) {
        m_ids.push_back(rowid);
        m_gone.push_back(false);
        m_streamed = qint64(m_ids.size()) - m_tailKnown;
        hold(stored.pos, stored);
    } else {
        Cached c;
        c.row = stored;
        m_rows.push_back(c);
    }
    row = stored;
}

void Query::updateRow(const Row& old, Row& row)
{
    requireLive();
    if (old.pos < 0 || old.pos >= heldRows())
        throw DatabaseError(u"Запись не найдена"_s);
    row.pos = old.pos;
    row.rowid = old.rowid;
    if (m_cached) {
        Cached& c = m_rows[size_t(old.pos)];
        if (c.change == Change::None) {
            c.original = old;
            c.change = Change::Modified;
        }
        c.row = row;
        return;
    }
    QSqlDatabase& db = sqlDb();
    const QList<FieldValue> columns = writableColumns(row, false, &old);
    std::optional<Transaction> tx; // nothing changed: no write lock to wait for
    if (!columns.isEmpty())
        tx.emplace(db);
    if (!SqlWriter(rawHandle(db), m_updateTable).update(old.rowid, columns))
        throw DatabaseError(u"Запись не найдена: она была удалена"_s);
    if (tx)
        tx->commit();
    Row stored = reread(old.rowid, old.pos);
    if (!stored.values.isEmpty()) {
        // Columns that are not the table's keep what the query returned.
        for (int i = 0; i < dataFieldCount(); ++i)
            if (fields()[size_t(i)]->readOnly() && fields()[size_t(i)]->type() != FieldType::AutoInc)
                stored.values[i] = row.values.value(i);
        row = stored;
    }
    if (m_keyed)
        hold(old.pos, row);
    else
        m_rows[size_t(old.pos)].row = row;
}

void Query::deleteRow(const Row& row)
{
    requireLive();
    if (row.pos < 0 || row.pos >= heldRows())
        throw DatabaseError(u"Запись не найдена"_s);
    if (m_cached) {
        Cached& c = m_rows[size_t(row.pos)];
        if (c.change == Change::Inserted)
            c.gone = true; // never stored: nothing to write
        else {
            if (c.change == Change::None)
                c.original = c.row;
            c.change = Change::Deleted;
        }
        return;
    }
    QSqlDatabase& db = sqlDb();
    Transaction tx(db);
    SqlWriter(rawHandle(db), m_updateTable).remove(row.rowid);
    tx.commit();
    if (m_keyed) {
        m_gone[size_t(row.pos)] = true;
        m_window.erase(row.pos);
    } else {
        m_rows[size_t(row.pos)].gone = true;
    }
}

bool Query::updatesPending() const
{
    for (const Cached& c : m_rows)
        if (!c.gone && c.change != Change::None)
            return true;
    return false;
}

void Query::runUpdate(const QString& sql, const Row& row, const Row& original)
{
    QStringList names;
    const QString text = positionalSql(sql, names);
    Statement q(rawHandle(sqlDb()), text, u"Запись изменений запроса"_s);
    QList<QVariant> binds;
    for (const QString& n : names) {
        const bool old = n.startsWith(u"OLD_"_s, Qt::CaseInsensitive);
        const QString fieldName = old ? n.mid(4) : n;
        const Field* f = findField(fieldName);
        if (!f)
            throw DatabaseError(u"Параметр '%1' не соответствует ни одному полю"_s.arg(n));
        binds << storageValue(f->type(), (old ? original : row).values.value(f->index()));
    }
    q.bind(binds);
    q.exec();
}

void Query::applyUpdates()
{
    requireActive();
    checkBrowseMode();
    if (!updatesPending())
        return;
    QSqlDatabase& db = sqlDb();
    {
        Transaction tx(db);
        for (const Cached& c : m_rows) {
            if (c.gone)
                continue;
            switch (c.change) {
            case Change::Inserted:
                runUpdate(m_insertSql, c.row, c.row);
                break;
            case Change::Modified:
                runUpdate(m_modifySql, c.row, c.original);
                break;
            case Change::Deleted:
                runUpdate(m_deleteSql, c.row, c.original);
                break;
            case Change::None:
                break;
            }
        }
        refillFoldedKeys(db);
        tx.commit();
    }
    rowsChanged();
    for (Cached& c : m_rows) {
        if (c.change == Change::Deleted)
            c.gone = true;
        c.change = Change::None;
        c.original = Row();
    }
}

void Query::cancelUpdates()
{
    requireActive();
    if (inEditState())
        cancel();
    rowsChanged();
    for (Cached& c : m_rows) {
        switch (c.change) {
        case Change::Inserted:
            c.gone = true;
            break;
        case Change::Modified:
            c.row = c.original;
            break;
        case Change::Deleted:
            break;
        case Change::None:
            break;
        }
        c.change = Change::None;
        c.original = Row();
    }
    refresh();
}

bool Query::canModify() const
{
    return !m_updateTable.isEmpty();
}

int Query::recordCount()
{
    requireActive();
    if (filtered())
        return DataSet::recordCount();
    fetchAll();
    if (m_keyed)
        return int(std::count(m_gone.begin(), m_gone.end(), false));
    int n = 0;
    for (const Cached& c : m_rows)
        if (!c.gone && c.change != Change::Deleted)
            ++n;
    return n;
}

bool Query::locateRow(const Field& f, const QString& text, const LocateOptions& o, Row& out)
{
    if (!m_keyed || filtered() || f.kind() != FieldKind::Data || &f.dataSet() != this)
        return DataSet::locateRow(f, text, o, out);
    const qint64 after = o.fromCurrent ? bookmark().row.pos : -1;
    if (std::optional<QSet<qint64>> candidates = equalRowids(f, text, o)) {
        // The storage names the few rows that can match; their positions are found among the ids.
        if (candidates->isEmpty())
            return false;
        countKeys();
        if (m_counted && !m_exhausted)
            return locateCounted(f, text, o, after, *candidates, out);
        fetchAll();
        for (qint64 p = after + 1; p < heldRows(); ++p) {
            if (m_gone[size_t(p)] || !candidates->contains(m_ids[size_t(p)]))
                continue;
            Row r;
            if (keyedRow(p, r) && matches(f, r.values.value(f.index()), text, o) && acceptRow(r)) {
                out = std::move(r);
                return true;
            }
        }
        return false;
    }
    RowSource& source = rowSource();
    for (const ColumnValue& c : source.values(f, 0, source.count())) {
        if (c.pos <= after || !matches(f, c.value, text, o))
            continue;
        Row r;
        if (keyedRow(c.pos, r) && acceptRow(r)) {
            out = std::move(r);
            return true;
        }
    }
    return false;
}

bool Query::locateCounted(const Field& f, const QString& text, const LocateOptions& o, qint64 after,
                          const QSet<qint64>& candidates, Row& out)
{
    // The match may stand anywhere: the front is read on from `after`, the back down to it, a run
    // at a time each, and the front's first match ends the search; the back's lowest match is the
    // answer once the two meet.
    constexpr qint64 Run = 8192;
    const auto hit = [&](qint64 p, Row& r) {
        return !m_gone[size_t(p)] && candidates.contains(m_ids[size_t(p)]) && keyedRow(p, r) &&
               matches(f, r.values.value(f.index()), text, o) && acceptRow(r);
    };
    qint64 front = after + 1;
    qint64 back = heldRows() - 1;
    std::optional<Row> lowest;
    while (front <= back) {
        const qint64 frontEnd = std::min(back, front + Run - 1);
        const qint64 gapEnd = heldRows() - m_tailKnown;
        if (frontEnd >= m_streamed && m_streamed < gapEnd)
            fillKeys(std::min(frontEnd, gapEnd - 1), FillFrom::Start);
        for (; front <= frontEnd; ++front) {
            Row r;
            if (hit(front, r)) {
                out = std::move(r);
                return true;
            }
        }
        const qint64 backEnd = std::max(front, back - Run + 1);
        if (back >= backEnd && heldRows() - m_tailKnown > std::max(backEnd, m_streamed))
            fillKeys(std::max(backEnd, m_streamed), FillFrom::End);
        for (; back >= backEnd && back >= front; --back) {
            Row r;
            if (hit(back, r))
                lowest = std::move(r);
        }
    }
    if (!lowest)
        return false;
    out = std::move(*lowest);
    return true;
}

std::optional<QSet<qint64>> Query::equalRowids(const Field& f, const QString& text, const LocateOptions& o)
{
    const FieldType type = f.type();
    if (o.partial || text.isEmpty() ||
        (type != FieldType::Integer && type != FieldType::AutoInc && type != FieldType::Money &&
         type != FieldType::Date))
        return std::nullopt;
    QVariant wanted;
    try {
        wanted = f.coerce(text);
    } catch (const Error&) {
        if (type == FieldType::Date)
            return std::nullopt; // the row by row comparison reports it
        return QSet<qint64>();   // a text that is no value of this type finds nothing
    }
    if (isNullValue(wanted))
        return std::nullopt;
    // Every row of the table with that value: a superset of the list's matching rows (matches()
    // decides), rows the list's condition leaves out are not among its ids.
    Statement st(rawHandle(database().sql()),
                 u"SELECT rowid FROM %1 WHERE %2 = ?"_s.arg(quoteIdentifier(m_updateTable),
                                                            quoteIdentifier(f.fieldName())),
                 u"Чтение таблицы %1"_s.arg(m_updateTable));
    st.bind({storageValue(type, wanted)});
    QSet<qint64> out;
    while (st.step())
        out.insert(st.columnInt(0));
    st.reset();
    return out;
}

// ---------------------------------------------------------------- the row source

// Rows held by row id are had by position: the ids are read once (a count needs them all), the
// values of the rows asked for by id.
class Query::Source : public RowSource
{
public:
    explicit Source(Query& q) : RowSource(q), m_query(q), m_stepped(q) {}

protected:
    qint64 doCount() override
    {
        if (!held())
            return m_stepped.count();
        m_query.fetchAll();
        extend();
        return qint64(m_live.size());
    }

    qint64 doReach(qint64 n) override
    {
        if (!held())
            return m_stepped.reach(n);
        extend();
        while (qint64(m_live.size()) < n && !m_query.m_exhausted && !m_query.m_counted) {
            m_query.fetchUpTo(m_query.heldRows() - 1 + (n - qint64(m_live.size())));
            extend();
        }
        extend();
        return qint64(m_live.size());
    }

    bool doComplete() override
    {
        return held() ? m_query.m_exhausted || m_query.m_counted : m_stepped.complete();
    }

    std::optional<qint64> doPositionOf(const Row& row) override
    {
        if (!held())
            return m_stepped.positionOf(row);
        if (row.pos < 0)
            return std::nullopt;
        m_query.fetchUpTo(row.pos);
        extend();
        const auto at = std::lower_bound(m_live.begin(), m_live.end(), row.pos);
        if (at == m_live.end() || *at != row.pos || m_query.m_ids[size_t(row.pos)] != row.rowid)
            return std::nullopt;
        return qint64(at - m_live.begin());
    }

    std::vector<Row> doRows(qint64 first, int n) override
    {
        if (!held())
            return m_stepped.rows(first, n);
        std::vector<Row> out;
        out.reserve(size_t(n));
        for (qint64 i = first; i < first + n; ++i) {
            const qint64 pos = m_live[size_t(i)];
            Row r;
            // Removed by another copy of the program: its place stays until the list is read again.
            if (!m_query.keyedRow(pos, r)) {
                r.rowid = m_query.m_ids[size_t(pos)];
                r.pos = pos;
                r.values.resize(m_query.fieldCount());
            }
            m_query.computeCalculated(r);
            out.push_back(std::move(r));
        }
        return out;
    }

    // A long run of a column of the query's own is one scan of it, put into the rows' order by id;
    // the rows' values on the way are not read.
    std::vector<ColumnValue> doValues(const Field& field, qint64 first, qint64 n) override
    {
        if (!held() || n <= ScanFrom || field.kind() != FieldKind::Data || &field.dataSet() != &m_query)
            return RowSource::doValues(field, first, n);
        m_query.fetchAll();
        QList<QVariant> binds;
        const auto scan =
            m_query.prepare(m_query.keyedSql(u"rowid"_s, u"rowid, "_s + quoteIdentifier(field.fieldName())),
                            u"Чтение запроса"_s, binds);
        std::vector<std::pair<qint64, QVariant>> byId;
        byId.reserve(size_t(n));
        const FieldType type = m_query.m_readTypes.value(field.index(), FieldType::Unknown);
        while (scan->step())
            byId.emplace_back(scan->columnInt(0), scan->column(1, type));
        scan->reset();
        const auto less = [](const std::pair<qint64, QVariant>& a, qint64 id) { return a.first < id; };
        std::vector<ColumnValue> out;
        out.reserve(size_t(n));
        for (qint64 i = first; i < first + n; ++i) {
            const qint64 pos = m_live[size_t(i)];
            const qint64 id = m_query.m_ids[size_t(pos)];
            const auto at = std::lower_bound(byId.begin(), byId.end(), id, less);
            if (at != byId.end() && at->first == id) {
                out.push_back(ColumnValue{id, pos, at->second});
                continue;
            }
            Row r; // added here after the query was read, outside its condition
            m_query.keyedRow(pos, r);
            out.push_back(ColumnValue{id, pos, r.values.value(field.index())});
        }
        return out;
    }

    // A list in row id order is read by the same scan as its column: the scan's ids are the list's.
    std::optional<std::vector<ColumnValue>> doAllValues(const Field& field) override
    {
        if (!held() || !m_query.m_rowidOrder || m_query.m_exhausted || field.kind() != FieldKind::Data ||
            &field.dataSet() != &m_query)
            return std::nullopt;
        QList<QVariant> binds;
        const auto scan =
            m_query.prepare(m_query.keyedSql(u"rowid"_s, u"rowid, "_s + quoteIdentifier(field.fieldName())),
                            u"Чтение запроса"_s, binds);
        const FieldType type = m_query.m_readTypes.value(field.index(), FieldType::Unknown);
        std::vector<ColumnValue> out;
        std::vector<qint64> ids;
        out.reserve(size_t(m_query.heldRows()));
        ids.reserve(size_t(m_query.heldRows()));
        while (scan->step()) {
            ids.push_back(scan->columnInt(0));
            out.push_back(ColumnValue{ids.back(), qint64(ids.size()) - 1, scan->column(1, type)});
        }
        scan->reset();
        if (!m_query.adoptIds(ids))
            return std::nullopt;
        extend();
        return out;
    }

    void forget() override
    {
        m_live.clear();
        m_liveUpTo = 0;
    }

private:
    // More values than this are read by one scan of the column rather than row by row.
    static constexpr qint64 ScanFrom = 256;
    bool held() const { return m_query.m_keyed && !m_query.filtered(); }
    // The ids read since the last look join the positions.
    void extend()
    {
        for (; m_liveUpTo < m_query.m_ids.size(); ++m_liveUpTo)
            if (!m_query.m_gone[m_liveUpTo])
                m_live.push_back(qint64(m_liveUpTo));
    }

    Query& m_query;
    SteppedRowSource m_stepped;
    std::vector<qint64> m_live; // the held position of each row, rows removed here left out
    size_t m_liveUpTo = 0;      // ids looked at for m_live
};

std::unique_ptr<RowSource> Query::makeRowSource()
{
    return std::make_unique<Source>(*this);
}

} // namespace kestrel::data
