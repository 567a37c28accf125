#include "cli/MigrateCommand.h"

#include "cli/PrintCommand.h"
#include "data/Engine.h"
#include "data/PgSql.h"
#include "data/SqlWriter.h"
#include "data/Statement.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace kestrel::cli {

namespace {

const char MigrateUsage[] = "usage: kestrel-cli migrate SOURCE TARGET\n";
// The target is the program's own connection name: the print form reads the orders through it,
// inside the copy's transaction.
const QString SourceName = u"kestrel-migrate-source"_s;
const QString TargetName = QString::fromLatin1(data::Database::DefaultName);

struct TableSummary
{
    qint64 rows = 0;
    QList<qint64> sums; // of the table's amount fields, in ten-thousandths
    QByteArray digest;  // of every row's values, whatever order the rows are read in
    bool operator==(const TableSummary&) const = default;
};

QList<const data::FieldDef*> moneyFields(const data::TableDef& t)
{
    QList<const data::FieldDef*> out;
    for (const auto& f : t.fields)
        if (f.type == data::FieldType::Money)
            out << &f;
    return out;
}

qint64 scalarOf(data::Query& q, int column)
{
    return q.fieldByNumber(column).isNull() ? 0 : q.fieldByNumber(column).value().toLongLong();
}

// A digest of a table's rows whatever order they come in: each row's stored values hashed, the
// hashes sorted.
class RowDigest
{
public:
    explicit RowDigest(const data::TableDef& t) : m_table(t) {}
    void add(const data::DataSet& row)
    {
        QByteArray line;
        for (const auto& f : m_table.fields) {
            const QVariant v = data::storageValue(f.type, row.fieldByName(f.name).value());
            line += v.isNull() ? QByteArray("\x01") : v.toString().toUtf8();
            line += '\x1f';
        }
        m_rows.push_back(QCryptographicHash::hash(line, QCryptographicHash::Sha256));
    }
    QByteArray result()
    {
        std::sort(m_rows.begin(), m_rows.end());
        QCryptographicHash all(QCryptographicHash::Sha256);
        for (const QByteArray& r : m_rows)
            all.addData(r);
        return all.result();
    }

private:
    const data::TableDef& m_table;
    std::vector<QByteArray> m_rows;
};

// The row count and amount sums as the engine counts them, and, when asked, the rows' digest.
TableSummary summarize(const QString& connection, const data::TableDef& t, bool withDigest)
{
    TableSummary s;
    QStringList columns{u"count(*)"_s};
    for (const auto* f : moneyFields(t))
        columns << u"sum(%1)"_s.arg(data::quoteIdentifier(f->name));
    data::Query q(connection);
    q.setSql(u"SELECT %1 FROM %2"_s.arg(columns.join(u", "_s), data::quoteIdentifier(t.name)));
    q.open();
    s.rows = scalarOf(q, 0);
    for (int i = 1; i < columns.size(); ++i)
        s.sums << scalarOf(q, i);
    q.close();
    if (!withDigest)
        return s;
    data::Table table(t.fileName, connection);
    table.open();
    RowDigest digest(t);
    for (table.first(); !table.eof(); table.next())
        digest.add(table);
    s.digest = digest.result();
    return s;
}

// Copies the source's rows of `t`; the rows read, and their digest (the one read of the source's
// rows serves both).
std::pair<qint64, QByteArray> copyTable(const data::TableDef& t, data::Database& target)
{
    data::Table in(t.fileName, SourceName);
    in.open();
    RowDigest digest(t);
    data::SqlWriter writer(data::rawHandle(target.sql()), t.name);
    writer.deferKeys();
    QList<data::FieldValue> columns;
    qint64 copied = 0;
    for (in.first(); !in.eof(); in.next()) {
        columns.clear();
        for (const auto& f : t.fields) {
            const data::Field& field = in.fieldByName(f.name);
            // A stored value that does not fit its field fails here, naming the table, row and field.
            const QVariant v = field.value();
            if (f.type == data::FieldType::AutoInc && isNullValue(v))
                continue;
            columns.append({&field, v});
        }
        writer.insert(columns);
        digest.add(in);
        ++copied;
    }
    writer.finishBatch();
    return {copied, digest.result()};
}

// Up to three orders spread over the table: the first, the middle and the last by ID.
QString sampleOrders(const QString& connection)
{
    data::Query q(connection);
    q.setSql(u"SELECT ID FROM PLAT ORDER BY ID"_s);
    q.open();
    QList<qint64> ids;
    const int count = q.recordCount();
    for (int at : {0, count / 2, count - 1}) {
        if (at < 0 || at >= count)
            continue;
        q.first();
        q.moveBy(at);
        const qint64 id = q.fieldByNumber(0).value().toLongLong();
        if (!ids.contains(id))
            ids << id;
    }
    QStringList texts;
    for (qint64 id : ids)
        texts << QString::number(id);
    return texts.join(u',');
}

void requireEmpty(data::Database& target)
{
    QStringList filled;
    for (const auto& t : data::schemaTables()) {
        data::Query q(target.name());
        q.setSql(u"SELECT count(*) FROM %1"_s.arg(data::quoteIdentifier(t.name)));
        q.open();
        if (const qint64 n = scalarOf(q, 0); n > 0)
            filled << u"%1 (строк: %2)"_s.arg(t.fileName).arg(n);
    }
    if (!filled.isEmpty())
        throw Error(u"База данных %1 не пуста: %2. Переносить можно только в пустую базу данных "
                    u"(kestrel-cli init … --empty)"_s.arg(target.path(), filled.join(u", "_s)));
}

} // namespace

int migrateCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 2) {
        err << MigrateUsage;
        return 2;
    }
    const QString& from = args[0];
    const QString& to = args[1];
    if (from == to || (QFileInfo(from).exists() &&
                       QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath())) {
        err << "kestrel-cli: " << u"база данных не переносится сама в себя: %1"_s.arg(from) << "\n";
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    // The source's printed orders come first, read through the program's own connection name as
    // the print form wants it; the target takes that name afterwards.
    QString samples;
    QByteArray printedBefore;
    {
        data::Database source(TargetName);
        source.setPath(from);
        source.setReadOnlyRequested(true);
        source.open();
        samples = sampleOrders(TargetName);
        if (!samples.isEmpty())
            printedBefore = printedForm(samples, err);
    }
    data::Database source(SourceName);
    source.setPath(from);
    source.setReadOnlyRequested(true);
    source.open();

    data::Database target(TargetName);
    target.setPath(to);
    if (data::isConnectionString(to)) {
        // A server database without the program's tables gets them; when that fails too, the
        // first failure is the one that says why.
        try {
            target.open();
        } catch (const Error& first) {
            try {
                data::Database::create(to);
            } catch (const Error&) {
                throw first;
            }
            target.open();
        }
    } else {
        if (!QFileInfo::exists(data::Database::fileIn(to)))
            data::Database::create(to);
        target.open();
    }
    target.requireWritable();
    requireEmpty(target);

    struct Copied
    {
        const data::TableDef* table;
        qint64 rows;
        QByteArray sourceDigest;
        TableSummary summary;
    };
    QList<Copied> copied;
    const auto refused = [&](const QStringList& why) {
        err << "kestrel-cli: " << u"перенос отменен, в базу данных %1 ничего не записано:"_s.arg(to) << "\n";
        for (const QString& d : why)
            err << "  " << d << "\n";
        return 1;
    };
    try {
        data::Transaction tx(target.sql());
        for (const auto& t : data::schemaTables()) {
            const auto [rows, digest] = copyTable(t, target);
            copied.append({&t, rows, digest, {}});
        }
        QStringList differences;
        for (Copied& c : copied) {
            const TableSummary before = summarize(SourceName, *c.table, false);
            c.summary = summarize(TargetName, *c.table, true);
            if (before.rows != c.summary.rows || before.rows != c.rows)
                differences << u"%1: строк в исходной базе %2, перенесено %3, в новой базе %4"_s
                                   .arg(c.table->fileName)
                                   .arg(before.rows)
                                   .arg(c.rows)
                                   .arg(c.summary.rows);
            else if (before.sums != c.summary.sums)
                differences << u"%1: суммы различаются"_s.arg(c.table->fileName);
            else if (c.sourceDigest != c.summary.digest)
                differences << u"%1: содержимое строк различается"_s.arg(c.table->fileName);
        }
        if (differences.isEmpty() && !samples.isEmpty() && printedForm(samples, err) != printedBefore)
            differences << u"печатная форма платежек %1 различается"_s.arg(samples);
        if (!differences.isEmpty())
            return refused(differences);
        tx.commit();
    } catch (const Error& e) {
        return refused({e.message()});
    }

    out << u"перенесено из %1 в %2 (%3 мс):"_s.arg(from, to).arg(timer.elapsed()) << "\n";
    for (const Copied& c : copied) {
        out << "  " << c.table->fileName << ": " << u"строк %1"_s.arg(c.rows);
        const auto money = moneyFields(*c.table);
        for (int i = 0; i < money.size(); ++i)
            out << ", sum(" << money[i]->name << ") " << Currency::fromRaw(c.summary.sums[i]).toString();
        out << "\n";
    }
    out << u"проверено: число строк и суммы каждой таблицы, содержимое всех строк"_s
        << (samples.isEmpty() ? QString() : u", печатная форма платежек %1"_s.arg(samples)) << "\n";
    return 0;
}

} // namespace kestrel::cli
