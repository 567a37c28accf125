/*
 * Hooks itself into the query's post and delete events and keeps the latest values of each changed
 * row, split by whether the row has a key yet. replay() takes those notes out and makes the
 * changes again through the query, which fires the same hooks and so rebuilds the notes for the
 * next reopening. The hooks capture this object, so it must outlive any post or delete of the
 * query.
 */
#include "directories/CachedChanges.h"

#include "data/Query.h"

namespace kestrel {

CachedChanges::CachedChanges(data::Query& query, QString keyField)
    : m_query(query), m_keyField(std::move(keyField))
{
    auto afterPost = std::move(m_query.afterPost);
    m_query.afterPost = [this, afterPost](data::DataSet& ds) {
        noteOfPost();
        if (afterPost)
            afterPost(ds);
    };
    auto beforeDelete = std::move(m_query.beforeDelete);
    // The earlier handler goes first: if it throws to refuse the delete, nothing is noted. Noting
    // happens before the delete, while the row's key can still be read.
    m_query.beforeDelete = [this, beforeDelete](data::DataSet& ds) {
        if (beforeDelete)
            beforeDelete(ds);
        noteOfDelete();
    };
}

void CachedChanges::clear()
{
    m_inserted.clear();
    m_modified.clear();
    m_deleted.clear();
}

CachedChanges::Values CachedChanges::values() const
{
    Values out;
    for (const auto& f : m_query.fields())
        if (f->kind() == data::FieldKind::Data && !f->readOnly() && f->type() != data::FieldType::AutoInc &&
            f->fieldName().compare(m_keyField, Qt::CaseInsensitive) != 0)
            out.append({f->fieldName(), f->value()});
    return out;
}

void CachedChanges::noteOfPost()
{
    const data::Field& key = m_query.fieldByName(m_keyField);
    // A later post of the same new row has the same position and replaces its earlier values.
    if (key.isNull())
        m_inserted[m_query.bookmark().row.pos] = values();
    else
        m_modified[key.value().toLongLong()] = values();
}

void CachedChanges::noteOfDelete()
{
    const data::Field& key = m_query.fieldByName(m_keyField);
    if (key.isNull()) {
        m_inserted.erase(m_query.bookmark().row.pos);
        return;
    }
    const qint64 id = key.value().toLongLong();
    // A deleted row needs no edit in a replay, so its noted change is dropped.
    m_modified.erase(id);
    m_deleted.insert(id);
}

void CachedChanges::write(const Values& values)
{
    for (const auto& [name, value] : values)
        m_query.fieldByName(name).setValue(value);
    m_query.post();
}

bool CachedChanges::locateKey(qint64 key)
{
    return m_query.locate(m_keyField, QVariant(key));
}

void CachedChanges::replay()
{
    // The hooks note every change again as it is made.
    const auto inserted = std::exchange(m_inserted, {});
    // Emptying the members first also keeps the hooks from altering the maps being walked.
    const auto modified = std::exchange(m_modified, {});
    const auto deleted = std::exchange(m_deleted, {});
    for (const qint64 id : deleted)
        if (locateKey(id))
            m_query.deleteRecord();
    for (const auto& [id, values] : modified) {
        if (!locateKey(id))
            continue;
        m_query.edit();
        write(values);
    }
    for (const auto& [pos, values] : inserted) {
        m_query.append();
        write(values);
    }
    m_query.first();
}

} // namespace kestrel
