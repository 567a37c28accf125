#include "data/Query.h"

#include "data/Database.h"
#include "data/Error.h"
#include "data/FoldedKeys.h"
#include "data/Format.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <sqlite3.h>

namespace kestrel::data {

QVariant fromStorage(FieldType type, const QVariant& v); // Table.cpp
QVariant toStorage(const QVariant& v);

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

FieldType typeOfValue(const QSqlField& f)
{
    switch (f.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return FieldType::Integer;
    case QMetaType::Double:
        return FieldType::Float;
    default:
        return FieldType::Unknown;
    }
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
    if (key == u"ORDER"_qs)
        return u"ID"_qs;
    if (key == u"LIST"_qs)
        return u"0"_qs;
    return {};
}

QString Query::expandedSql() const
{
    static const QRegularExpression re(u"%([A-Za-z_][A-Za-z0-9_]*)"_qs);
    QString out;
    qsizetype last = 0;
    for (auto it = re.globalMatch(m_sql); it.hasNext();) {
        const auto m = it.next();
        const QString key = m.captured(1).toUpper();
        const bool known = m_macros.contains(key) || key == u"ORDER"_qs || key == u"LIST"_qs;
        out += m_sql.mid(last, m.capturedStart() - last);
        out += known ? macro(key) : m.captured(0);
        last = m.capturedEnd();
    }
    out += m_sql.mid(last);
    return out;
}

void Query::setParam(const QString& name, const QVariant& value)
{
    m_params.insert(name.toUpper(), value);
}

QVariant Query::param(const QString& name) const
{
    return m_params.value(name.toUpper());
}

void Query::bindParams(QSqlQuery& q, const QString& text) const
{
    QStringList names;
    const QString sql = positionalSql(text, names);
    if (!q.prepare(sql))
        throw DatabaseError::fromSql(q.lastError().text());
    for (const QString& n : names)
        q.addBindValue(toStorage(m_params.value(n.toUpper())));
}

int Query::execSql()
{
    QSqlQuery q(sqlDb());
    bindParams(q, expandedSql());
    if (!q.exec()) {
        if ((q.lastError().nativeErrorCode().toInt() & 0xFF) == SQLITE_READONLY)
            database().requireWritable();
        throw DatabaseError::fromSql(q.lastError().text());
    }
    const int touched = q.numRowsAffected();
    refillFoldedKeys(sqlDb());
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
    if (m_live || m_cached) {
        // A single-table query is editable: read the storage row id with every row.
        static const QRegularExpression single(
            u"^\\s*SELECT\\s+(?!DISTINCT\\b)(.+?)\\s+FROM\\s+(\"[^\"]+\"|[A-Za-z_][\\w.]*)\\s*(?:WHERE\\b|ORDER\\b|LIMIT\\b|;|$)"_qs,
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const auto m = single.match(text);
        if (m.hasMatch() && !text.contains(QRegularExpression(u"\\b(JOIN|GROUP\\s+BY|UNION)\\b"_qs,
                                                              QRegularExpression::CaseInsensitiveOption))) {
            m_updateTable = storageName(m.captured(2));
            if (const TableDef* d = findTable(m_updateTable))
                m_updateTable = d->name;
            text.insert(m.capturedStart(1), u"rowid AS "_qs + QLatin1String(RowidColumn) + u", "_qs);
        }
    }
    m_cursor = std::make_unique<QSqlQuery>(sqlDb());
    m_cursor->setForwardOnly(true);
    bindParams(*m_cursor, text);
    if (!m_cursor->exec()) {
        const QString err = m_cursor->lastError().text();
        m_cursor.reset();
        throw DatabaseError::fromSql(err);
    }
    m_exhausted = false;
    m_rows.clear();

    const QSqlRecord rec = m_cursor->record();
    QStringList used;
    m_sourceColumns.clear();
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField col = rec.field(i);
        if (col.name() == QLatin1String(RowidColumn)) {
            m_rowidColumn = i;
            continue;
        }
        if (isFoldedKeyColumn(findTable(col.tableName()), col.name()))
            continue; // storage detail, not a field
        m_sourceColumns << i;
        // A join can return a name twice; the second one is called Name_1, the third Name_2.
        QString name = col.name();
        for (int k = 1; used.contains(name, Qt::CaseInsensitive); ++k)
            name = col.name() + QLatin1Char('_') + QString::number(k);
        used << name;
        const TableDef* origin = findTable(col.tableName());
        const FieldDef* known = origin ? origin->field(col.name()) : nullptr;
        FieldDef def = known ? *known : FieldDef{name, typeOfValue(col), 0, {}, false};
        def.name = name;
        Field& f = addDataField(def, origin ? origin->name : col.tableName());
        if (m_rowidColumn >= 0 &&
            (!origin || origin->name.compare(m_updateTable, Qt::CaseInsensitive) != 0 || name != col.name()))
            f.setReadOnly(true);
    }
    if (!m_updateTable.isEmpty() && m_rowidColumn < 0)
        m_updateTable.clear();
    for (auto& f : fields())
        if (m_updateTable.isEmpty())
            f->setReadOnly(true);
}

void Query::doClose()
{
    m_cursor.reset();
    m_rows.clear();
    m_exhausted = true;
}

Row Query::makeRow(const QSqlQuery& q) const
{
    Row r;
    r.values.reserve(fieldCount());
    for (int i = 0; i < dataFieldCount(); ++i)
        r.values.append(fromStorage(fields()[size_t(i)]->type(), q.value(m_sourceColumns[i])));
    while (r.values.size() < fieldCount())
        r.values.append(QVariant());
    if (m_rowidColumn >= 0)
        r.rowid = q.value(m_rowidColumn).toLongLong();
    return r;
}

bool Query::fetchUpTo(qint64 pos)
{
    while (qint64(m_rows.size()) <= pos && !m_exhausted && m_cursor) {
        if (m_cursor->next()) {
            Cached c;
            c.row = makeRow(*m_cursor);
            c.row.pos = qint64(m_rows.size());
            m_rows.push_back(std::move(c));
        } else {
            if (m_cursor->lastError().isValid() && m_cursor->lastError().type() != QSqlError::NoError)
                throw DatabaseError::fromSql(m_cursor->lastError().text());
            m_exhausted = true;
            m_cursor->finish();
        }
    }
    return pos < qint64(m_rows.size());
}

void Query::fetchAll()
{
    while (!m_exhausted)
        fetchUpTo(qint64(m_rows.size()) + 1024);
}

bool Query::fetchFirst(Row& out)
{
    Row before;
    before.pos = -1;
    return fetchNext(before, out);
}

bool Query::fetchLast(Row& out)
{
    fetchAll();
    Row after;
    after.pos = qint64(m_rows.size());
    return fetchPrior(after, out);
}

bool Query::fetchNext(const Row& from, Row& out)
{
    for (qint64 p = from.pos + 1;; ++p) {
        if (!fetchUpTo(p))
            return false;
        const Cached& c = m_rows[size_t(p)];
        if (c.change == Change::Deleted || c.gone)
            continue;
        out = c.row;
        return true;
    }
}

bool Query::fetchPrior(const Row& from, Row& out)
{
    for (qint64 p = std::min<qint64>(from.pos, qint64(m_rows.size())) - 1; p >= 0; --p) {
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
    if (row.pos < 0 || row.pos >= qint64(m_rows.size()))
        return false;
    const Cached& c = m_rows[size_t(row.pos)];
    if (c.change == Change::Deleted || c.gone)
        return false;
    row = c.row;
    return true;
}

void Query::requireLive() const
{
    if (m_updateTable.isEmpty())
        throw DatabaseError(u"Результат запроса нельзя изменить"_qs);
}

namespace {
QString quotedName(const QString& n)
{
    return QLatin1Char('"') + QString(n).replace(QLatin1Char('"'), u"\"\""_qs) + QLatin1Char('"');
}
} // namespace

Row Query::reread(qint64 rowid, qint64 pos) const
{
    QStringList cols;
    for (int i = 0; i < dataFieldCount(); ++i) {
        const Field& f = *fields()[size_t(i)];
        const bool own = !f.readOnly() || f.type() == FieldType::AutoInc;
        cols << (own ? quotedName(f.fieldName()) : u"NULL"_qs);
    }
    QSqlQuery q(sqlDb());
    q.prepare(
        u"SELECT %1, rowid FROM %2 WHERE rowid = ?"_qs.arg(cols.join(u", "_qs), quotedName(m_updateTable)));
    q.addBindValue(rowid);
    if (!q.exec())
        throw DatabaseError::fromSql(q.lastError().text());
    Row r;
    if (!q.next())
        return r;
    for (int i = 0; i < dataFieldCount(); ++i)
        r.values.append(fromStorage(fields()[size_t(i)]->type(), q.value(i)));
    while (r.values.size() < fieldCount())
        r.values.append(QVariant());
    r.rowid = rowid;
    r.pos = pos;
    return r;
}

QStringList Query::writableColumns(const Row& row, bool forInsert) const
{
    QStringList cols;
    for (int i = 0; i < dataFieldCount(); ++i) {
        const Field& f = *fields()[size_t(i)];
        if (f.readOnly() ||
            (f.type() == FieldType::AutoInc && (!forInsert || isNullValue(row.values.value(i)))))
            continue;
        cols << f.fieldName();
    }
    return cols;
}

void Query::insertRow(Row& row)
{
    requireLive();
    fetchAll(); // a new row goes after every row the query returns
    row.pos = qint64(m_rows.size());
    if (m_cached) {
        Cached c;
        c.row = row;
        c.change = Change::Inserted;
        m_rows.push_back(std::move(c));
        return;
    }
    const QStringList cols = writableColumns(row, true);
    QStringList names, marks;
    for (const QString& c : cols) {
        names << quotedName(c);
        marks << u"?"_qs;
    }
    QSqlDatabase& db = sqlDb();
    Transaction tx(db);
    QSqlQuery q(db);
    q.prepare(cols.isEmpty() ? u"INSERT INTO %1 DEFAULT VALUES"_qs.arg(quotedName(m_updateTable))
                             : u"INSERT INTO %1 (%2) VALUES (%3)"_qs.arg(
                                   quotedName(m_updateTable), names.join(u", "_qs), marks.join(u", "_qs)));
    for (const QString& c : cols)
        q.addBindValue(toStorage(row.values.value(fieldByName(c).index())));
    if (!q.exec())
        throw DatabaseError::fromSql(q.lastError().text());
    const qint64 rowid = q.lastInsertId().toLongLong();
    refillFoldedKeys(db, m_updateTable);
    tx.commit();
    Row stored = reread(rowid, row.pos);
    if (stored.values.isEmpty())
        stored = row;
    stored.rowid = rowid;
    Cached c;
    c.row = stored;
    m_rows.push_back(c);
    row = stored;
}

void Query::updateRow(const Row& old, Row& row)
{
    requireLive();
    if (old.pos < 0 || old.pos >= qint64(m_rows.size()))
        throw DatabaseError(u"Запись не найдена"_qs);
    Cached& c = m_rows[size_t(old.pos)];
    row.pos = old.pos;
    row.rowid = old.rowid;
    if (m_cached) {
        if (c.change == Change::None) {
            c.original = old;
            c.change = Change::Modified;
        }
        c.row = row;
        return;
    }
    const QStringList cols = writableColumns(row, false);
    QStringList sets;
    for (const QString& col : cols)
        sets << quotedName(col) + u" = ?"_qs;
    if (!sets.isEmpty()) {
        QSqlDatabase& db = sqlDb();
        Transaction tx(db);
        QSqlQuery q(db);
        q.prepare(u"UPDATE %1 SET %2 WHERE rowid = ?"_qs.arg(quotedName(m_updateTable), sets.join(u", "_qs)));
        for (const QString& col : cols)
            q.addBindValue(toStorage(row.values.value(fieldByName(col).index())));
        q.addBindValue(old.rowid);
        if (!q.exec())
            throw DatabaseError::fromSql(q.lastError().text());
        if (q.numRowsAffected() != 1)
            throw DatabaseError(u"Запись не найдена: она была удалена"_qs);
        refillFoldedKeys(db, m_updateTable);
        tx.commit();
    }
    Row stored = reread(old.rowid, old.pos);
    if (!stored.values.isEmpty()) {
        // Columns that are not the table's keep what the query returned.
        for (int i = 0; i < dataFieldCount(); ++i)
            if (fields()[size_t(i)]->readOnly() && fields()[size_t(i)]->type() != FieldType::AutoInc)
                stored.values[i] = row.values.value(i);
        row = stored;
    }
    c.row = row;
}

void Query::deleteRow(const Row& row)
{
    requireLive();
    if (row.pos < 0 || row.pos >= qint64(m_rows.size()))
        throw DatabaseError(u"Запись не найдена"_qs);
    Cached& c = m_rows[size_t(row.pos)];
    if (m_cached) {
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
    QSqlQuery q(db);
    q.prepare(u"DELETE FROM %1 WHERE rowid = ?"_qs.arg(quotedName(m_updateTable)));
    q.addBindValue(row.rowid);
    if (!q.exec())
        throw DatabaseError::fromSql(q.lastError().text());
    tx.commit();
    c.gone = true;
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
    QSqlQuery q(sqlDb());
    if (!q.prepare(text))
        throw DatabaseError::fromSql(q.lastError().text());
    for (const QString& n : names) {
        const bool old = n.startsWith(u"OLD_"_qs, Qt::CaseInsensitive);
        const QString fieldName = old ? n.mid(4) : n;
        const Field* f = findField(fieldName);
        if (!f)
            throw DatabaseError(u"Параметр '%1' не соответствует ни одному полю"_qs.arg(n));
        q.addBindValue(toStorage((old ? original : row).values.value(f->index())));
    }
    if (!q.exec())
        throw DatabaseError::fromSql(q.lastError().text());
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
    int n = 0;
    for (const Cached& c : m_rows)
        if (!c.gone && c.change != Change::Deleted)
            ++n;
    return n;
}

} // namespace kestrel::data
