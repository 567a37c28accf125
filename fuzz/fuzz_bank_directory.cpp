// The BIC directory (ED807 XML, or a zip holding it; fuzz_bank_zip feeds this target zips) over any
// bytes: reading ends with its entries or an Error, never a crash; what reads is stored into a
// BANK table (rolled back after each input) and every stored row fits its fields.
#include "FuzzSupport.h"
#include "data/Schema.h"
#include "exchange/BankDirectory.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using namespace kestrel;

namespace {
sqlite3* db = nullptr;

void sql(const char* text)
{
    if (sqlite3_exec(db, text, nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort(); // the harness itself failed
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (sqlite3_open(":memory:", &db) != SQLITE_OK)
        std::abort();
    for (const QString& s : data::createStatements(*data::findTable(u"BANK"_s)))
        sql(s.toUtf8().constData());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    exchange::BankDirectory dir;
    try {
        dir = exchange::parseBankDirectory(bytes, QDate(2025, 1, 15));
    } catch (const kestrel::Error& e) {
        KESTREL_FUZZ_CHECK(!e.message().isEmpty());
        return 0;
    }
    sql("BEGIN");
    try {
        (void)exchange::loadBankDirectory(db, dir);
    } catch (const kestrel::Error& e) {
        KESTREL_FUZZ_CHECK(!e.message().isEmpty());
    }
    // A name fits the table's column as the schema declares it today.
    static const QByteArray check =
        "SELECT count(*) FROM BANK WHERE length(Name) > " +
        QByteArray::number(
            kestrel::data::findTable(QStringLiteral("BANK"))->field(QStringLiteral("Name"))->size) +
        " OR BIK NOT GLOB '[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]' OR (KorAcc <> '' AND "
        "(length(KorAcc) "
        "<> 20 OR KorAcc GLOB '*[^0-9]*'))";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, check.constData(), -1, &st, nullptr) != SQLITE_OK ||
        sqlite3_step(st) != SQLITE_ROW)
        std::abort();
    KESTREL_FUZZ_CHECK(sqlite3_column_int(st, 0) == 0);
    sqlite3_finalize(st);
    sql("ROLLBACK");
    return 0;
}
