#pragma once
// Copying a payer's or recipient's details into an order, reading one of an enterprise, and telling
// a blank order.

#include <QString>
#include <QVariant>
#include <optional>

namespace kestrel {

namespace data {
class DataSet;
}

// Copies one side's details from the current row of `query` (an enterprise joined with its bank)
// into the current row of `table`, which must be in edit state. `prefix` is "Src" or "Dst".
// A query without a row empties every copied field. For the recipient, an empty purpose text takes
// the enterprise's default one.
void SetPlatClient(data::DataSet& table, data::DataSet& query, const QString& prefix);

// A column of enterprise `id` in the directory; nullopt when `id` is empty or names no enterprise.
std::optional<QString> enterpriseColumn(const QVariant& id, const QString& column);

// True when the order's recipient name is empty.
bool IsBlankPlat(data::DataSet& table);

} // namespace kestrel
