/*
 * Builds and runs the statements that insert, update, delete and look for single rows of one
 * table. Field values pass through storedColumns(), which refuses bad ones and gives quoted names
 * with bindable values; the SQL text made from the names is also the key under which prepared()
 * keeps the statement. A write that stored columns ends in refillKeys(), unless deferKeys() has
 * put that off until finishBatch().
 */
#include "data/SqlWriter.h"

#include "data/BadValue.h"
#include "data/Currency.h"
#include "data/Error.h"
#include "data/Field.h"
#include "data/FoldedKeys.h"
#include "data/Format.h"
#include "data/Statement.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace kestrel::data {

QString quoteIdentifier(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), u"\"\""_s) + QLatin1Char('"');
}

QVariant storageValue(FieldType type, const QVariant& v)
{
    (void)type; // every value of a field holds its type's form (Field::coerce); the variant tells
    if (isNullValue(v))
        return {};
    if (isBadValue(v))
        return v.value<BadValue>().stored;
    // The type id of Currency is only known at run time, so it cannot be a case label below. An
    // amount of 12.50 goes out as 125000.
    if (v.metaType() == QMetaType::fromType<Currency>())
        return QVariant(qlonglong(v.value<Currency>().raw()));
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return QVariant(v.toDate().toString(u"yyyy-MM-dd"_s));
    case QMetaType::Bool:
        return QVariant(v.toBool() ? 1 : 0);
    default:
        return v;
    }
}

SqlWriter::SqlWriter(DbHandle db, QString table) : m_db(db), m_table(std::move(table)) {}

// Defined here because the header only declares FoldedKeyFiller, and deleting m_keys needs the
// complete type.
SqlWriter::~SqlWriter() = default;

namespace {

// Runs a kept statement to its end and resets it, a failed one too: a statement left standing would
// keep the caller's transaction from rolling back.
int execKept(Statement& st)
{
    try {
        const int changed = st.exec();
        st.reset();
        return changed;
    } catch (...) {
        st.reset();
        throw;
    }
}

} // namespace

// Two writes with the same columns in the same order share a statement; another order makes
// another text and so another statement. The purpose counts only on the first call for a text.
Statement& SqlWriter::prepared(const QString& sql, const QString& purpose)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end())
        it = m_statements.insert(sql, std::make_shared<Statement>(m_db, sql, purpose));
    else
        (*it)->reset();
    return **it;
}

void SqlWriter::refillKeys()
{
    if (m_deferKeys)
        return;
    // Made at first need and then kept, so a writer that only deletes rows never creates one.
    if (!m_keys)
        m_keys = std::make_unique<FoldedKeyFiller>(m_db, m_table);
    m_keys->refill();
}

// Throws before any SQL is run, so one bad value keeps the whole row from being written. Names and
// values stay in step, which the positional "?" marks rely on.
SqlWriter::Stored SqlWriter::storedColumns(const QList<FieldValue>& columns) const
{
    Stored out;
    for (const FieldValue& c : columns) {
        if (isBadValue(c.value))
            throw DatabaseError(u"Таблица %1, поле %2: %3; значение не записано"_s.arg(
                m_table, c.field->fieldName(), c.value.value<BadValue>().reason));
        out.names << quoteIdentifier(c.field->fieldName());
        out.values << storageValue(c.field->type(), c.value);
    }
    return out;
}

void SqlWriter::finishBatch()
{
    // The flag must be cleared first, as refillKeys() returns at once while it is set. Later
    // writes fill their keys themselves again.
    m_deferKeys = false;
    refillKeys();
}

qint64 SqlWriter::insert(const QList<FieldValue>& columns)
{
    const Stored s = storedColumns(columns);
    QStringList marks;
    for (qsizetype i = 0; i < s.names.size(); ++i)
        marks << u"?"_s;
    // SQL has no empty column list, so a row made of defaults alone needs its own form. Two
    // columns give two marks: (?, ?).
    const QString sql = s.names.isEmpty() ? u"INSERT INTO %1 DEFAULT VALUES"_s.arg(quoteIdentifier(m_table))
                                          : u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(quoteIdentifier(m_table),
                                                                                     s.names.join(u", "_s),
                                                                                     marks.join(u", "_s));
    Statement& st = prepared(sql, u"Запись новой строки таблицы %1"_s.arg(m_table));
    st.bind(s.values);
    execKept(st);
    // Read before refillKeys(): SQLite keeps this number per connection, and a later insert would
    // replace it.
    const qint64 rowid = st.lastInsertRowid();
    refillKeys();
    return rowid;
}

bool SqlWriter::update(qint64 rowid, const QList<FieldValue>& columns)
{
    const Stored s = storedColumns(columns);
    if (s.names.isEmpty())
        return exists(rowid);
    QStringList sets;
    for (const QString& n : s.names)
        sets << n + u" = ?"_s;
    Statement& st =
        prepared(u"UPDATE %1 SET %2 WHERE rowid = ?"_s.arg(quoteIdentifier(m_table), sets.join(u", "_s)),
                 u"Запись изменений строки таблицы %1"_s.arg(m_table));
    // The row id goes last, to match the "?" of the WHERE clause that follows those of the SET
    // list.
    st.bind(s.values + QList<QVariant>{rowid});
    if (execKept(st) != 1)
        return false;
    refillKeys();
    return true;
}

bool SqlWriter::remove(qint64 rowid)
{
    Statement& st = prepared(u"DELETE FROM %1 WHERE rowid = ?"_s.arg(quoteIdentifier(m_table)),
                             u"Удаление строки таблицы %1"_s.arg(m_table));
    st.bind({rowid});
    return execKept(st) == 1;
}

// One step tells whether the row is there. The reset then ends the read that a found row leaves
// open.
bool SqlWriter::exists(qint64 rowid)
{
    Statement& st = prepared(u"SELECT 1 FROM %1 WHERE rowid = ?"_s.arg(quoteIdentifier(m_table)),
                             u"Чтение таблицы %1"_s.arg(m_table));
    st.bind({rowid});
    bool found = false;
    try {
        found = st.step();
    } catch (...) {
        st.reset();
        throw;
    }
    st.reset();
    return found;
}

} // namespace kestrel::data
