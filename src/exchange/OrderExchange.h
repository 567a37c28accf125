#pragma once
// Payment orders to and from the bank client's exchange file (ExchangeFile.h): which key of a
// "Платежное поручение" section holds which field of an order, the export of stored orders and the
// import of a file into new orders.

#include "data/Error.h"
#include "exchange/ExchangeFile.h"
#include "exchange/Requisites.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringEncoder>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace kestrel::data {
class Database;
}

namespace kestrel::exchange {

// One order as stored: the fields of PLAT by name, as a field of their type holds them, and the name
// of its payment kind.
struct StoredOrder
{
    QHash<QString, QVariant> values;
    QString kindName;
    QString text(const QString& field) const;
    QDate date(const QString& field) const;
    int number() const;
    // The order as every check, the export and the print read it.
    data::OrderView view() const;
};

// The stored orders with these IDs, in that order; a missing ID is an error naming it.
QList<StoredOrder> readOrders(data::Database& db, const QList<int>& ids);
// The orders dated from `from` to `to` (both included), by date and number.
QList<StoredOrder> readOrdersBetween(data::Database& db, QDate from, QDate to);
// The same one at a time, none of them held.
void forEachOrder(data::Database& db, const QList<int>& ids,
                  const std::function<void(const StoredOrder&)>& each);
void forEachOrderBetween(data::Database& db, QDate from, QDate to,
                         const std::function<void(const StoredOrder&)>& each);
// Every stored order in ID order, one at a time.
void forEachOrder(data::Database& db, const std::function<void(const StoredOrder&)>& each);

// The export refused: every value that cannot be written, by order number and key.
class ExportError : public Error
{
public:
    explicit ExportError(QStringList problems);
    const QStringList& problems() const { return m_problems; }

private:
    QStringList m_problems;
};

struct ExportOptions
{
    CodePage codePage = CodePage::Windows;
    // The period named in the header; the orders' first and last dates when not given.
    QDate from, to;
    QDateTime created; // now when not given
};

// The section of one order; the purpose is the order's text followed by its VAT line.
ExchangeSection orderSection(const StoredOrder& order);

// An export made as the orders are read: each order is checked and encoded when it is added, then
// let go; only the header's accounts and dates are kept, and the encoded sections wait (past a few
// megabytes in a temporary file) until the header is known. A period of any length so takes the
// memory of one order. The checks and the bytes are exportOrders()'s.
class OrderExport
{
public:
    explicit OrderExport(ExportOptions options);
    ~OrderExport();
    OrderExport(const OrderExport&) = delete;
    OrderExport& operator=(const OrderExport&) = delete;

    void add(const StoredOrder& order);
    int count() const { return m_count; }
    // ExportError listing every problem (or saying there was no order) before the file is touched;
    // else the file is replaced whole, as exportOrdersToFile() does.
    void writeTo(const QString& path);
    QByteArray bytes();

private:
    struct Body;
    void keep(const QByteArray& bytes);
    QByteArray header() const;
    void requireWritable() const;
    template <typename Sink> void writeInto(Sink&& sink);

    ExportOptions m_options;
    QStringEncoder m_encoder;
    std::unique_ptr<Body> m_body;
    int m_count = 0;
    QDate m_first, m_last;
    QStringList m_accounts;
    QSet<QString> m_seenAccounts;
    QStringList m_problems;
};

// The whole file; ExportError lists every value that the code page cannot hold or that is longer
// than the format allows, by order number and key.
QByteArray exportOrders(const QList<StoredOrder>& orders, const ExportOptions& options);
// exportOrders() written to `path` through a temporary file renamed into place: a failed export
// leaves no file and an earlier file intact.
void exportOrdersToFile(const QList<StoredOrder>& orders, const ExportOptions& options, const QString& path);

struct ImportReport
{
    int imported = 0;
    int skipped = 0;      // documents not stored (another kind, a value that does not fit, ...)
    QStringList lines;    // one per document of the file: loaded, or skipped and why
    QStringList notes;    // what a stored order lost or left empty (a payment kind not in the table)
    QStringList warnings; // the requisite checks' findings on the stored orders, by order
};

// Reads payment-order sections of the file into new orders of `db`, numbers kept, in one
// transaction. An order whose payer (recipient) matches an enterprise with the same INN and that
// account gets the enterprise's link, short name and code. Documents of another kind, an order
// already stored (same number, date, payer account and amount) and orders with a value longer than
// the format or the order's field allows (what export would refuse) are skipped with the reason.
// Every stored order is checked as export checks it. A file that breaks the format throws
// FormatError before anything is stored.
ImportReport importOrders(data::Database& db, const QByteArray& bytes);

} // namespace kestrel::exchange
