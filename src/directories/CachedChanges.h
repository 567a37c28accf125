#pragma once
// The changes a query holds in its cache of updates, noted as they are made. Reopening a query drops
// its cache, so a window that reopens one (to sort it anew) makes the noted changes again in the
// reopened query; they are still only in the cache then.

#include <QList>
#include <QString>
#include <QVariant>
#include <map>
#include <set>

namespace kestrel::data {
class Query;
}

namespace kestrel {

class CachedChanges
{
public:
    // Notes the query's posts and deletes from now on; `keyField` identifies stored rows.
    CachedChanges(data::Query& query, QString keyField);
    CachedChanges(const CachedChanges&) = delete;
    CachedChanges& operator=(const CachedChanges&) = delete;

    bool empty() const { return m_inserted.empty() && m_modified.empty() && m_deleted.empty(); }
    void clear();
    // In the reopened query: deletes, changes and appends again what was noted.
    void replay();

private:
    using Values = QList<std::pair<QString, QVariant>>;
    void noteOfPost();
    void noteOfDelete();
    Values values() const;
    void write(const Values& values);
    bool locateKey(qint64 key);

    data::Query& m_query;
    QString m_keyField;
    std::map<qint64, Values> m_inserted; // by position in the query: new rows have no key yet
    std::map<qint64, Values> m_modified; // by key
    std::set<qint64> m_deleted;          // keys
};

} // namespace kestrel
