/*
 * Fills a newly created database with made-up directories, banks, enterprises, accounts and
 * payment orders. Rows are written through the raw SQLite handle of the Qt connection, in one
 * transaction and with the indexes dropped until the end. Banks and enterprises are also kept in
 * memory, because each order copies their details and refers to them by row number. All random
 * values come from one generator, so the same build gives the same data for the same seed and
 * options, and adding, removing or moving a draw changes what follows it.
 */
#include "tools/Generator.h"

#include "data/Currency.h"
#include "data/Database.h"
#include "data/Error.h"
#include "data/FoldedKeys.h"
#include "data/Schema.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStringList>
#include <random>
#include <sqlite3.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace kestrel::data {

namespace {

// Enterprise names cycle through these 52 roots, so changing their number shifts the names
// generated from the end of the first round on.
const char* const Roots[] = {
    "Восток",   "Восход",  "Альфа",    "Берёзка", "Вектор",  "Гранит",     "Дельта",     "Енисей",
    "Жемчуг",   "Заря",    "Изумруд",  "Кедр",    "Ладога",  "Магистраль", "Нева",       "Омега",
    "Полюс",    "Рассвет", "Сибирь",   "Таймыр",  "Урал",    "Фрегат",     "Хлебозавод", "Цемент",
    "Чайка",    "Шторм",   "Электрон", "Юпитер",  "Янтарь",  "Агроторг",   "Балтика",    "Волга",
    "Горизонт", "Дон",     "Ермак",    "Звезда",  "Импульс", "Кристалл",   "Луч",        "Меридиан",
    "Новатор",  "Орион",   "Прогресс", "Ромашка", "Спектр",  "Титан",      "Уют",        "Феникс",
    "Холод",    "Штурман", "Эталон",   "Ясень"};
// KindNames must stay in step with this list, because one drawn index serves both. Index 4, the
// sole trader, is also tested by number when INN and KPP are made.
const char* const Kinds[] = {"ООО", "АО", "ПАО", "ЗАО", "ИП"};
const char* const KindNames[] = {"Общество с ограниченной ответственностью", "Акционерное общество",
                                 "Публичное акционерное общество", "Закрытое акционерное общество",
                                 "Индивидуальный предприниматель"};
const char* const BankWords[] = {"Сбережений", "Развития", "Кредит", "Инвест",    "Торговый", "Промышленный",
                                 "Народный",   "Северный", "Южный",  "Земельный", "Деловой",  "Столичный"};
const char* const Cities[] = {"г. Москва",        "г. Санкт-Петербург", "г. Новосибирск", "г. Екатеринбург",
                              "г. Казань",        "г. Нижний Новгород", "г. Самара",      "г. Омск",
                              "г. Ростов-на-Дону"};
// Each text needs its %1, which takes a random number; the orders use the texts in turn.
const char* const Purposes[] = {"Оплата по счету №%1 за товары. ",   "Предоплата по договору поставки №%1. ",
                                "Оплата услуг связи по счету №%1. ", "Аренда помещения по договору №%1. ",
                                "Возврат займа по договору №%1. ",   "Оплата транспортных услуг, счет №%1. "};

// The engine's sequence for a seed is fixed by the C++ standard, but the way
// uniform_int_distribution maps it to a range is not, so another standard library may give other
// data.
class Rng
{
public:
    explicit Rng(std::uint64_t seed) : m_gen(seed) {}
    // Both ends are included, and lo must not exceed hi; callers keep empty lists away from it.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_gen); }
    // Draws 1 to 100, so 30 is true for 1 to 30, 0 is false each time and 100 true each time.
    bool chance(int percent) { return between(1, 100) <= percent; }
    // Returns text, not a number, so leading zeros survive and the length is exactly n.
    QString digits(int n)
    {
        QString s(n, QLatin1Char('0'));
        for (int i = 0; i < n; ++i)
            s[i] = QLatin1Char(char('0' + between(0, 9)));
        return s;
    }
    template <size_t N> QString pick(const char* const (&list)[N])
    {
        return QString::fromUtf8(list[between(0, int(N) - 1)]);
    }

private:
    std::mt19937_64 m_gen;
};

// Owns one prepared statement for its lifetime. Parameters are bound by 1-based position in
// chained calls, then run() executes the row and makes the statement ready for the next. Copying
// is disabled because two owners would finalize the same statement.
class LiteStatement
{
public:
    LiteStatement(sqlite3* db, const QString& sql) : m_db(db)
    {
        // If this throws, the destructor does not run, but nothing leaks: SQLite leaves the
        // statement null when preparing fails.
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_stmt, nullptr) != SQLITE_OK)
            throw DatabaseError::fromSql(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~LiteStatement() { sqlite3_finalize(m_stmt); }
    LiteStatement(const LiteStatement&) = delete;
    LiteStatement& operator=(const LiteStatement&) = delete;

    LiteStatement& text(int i, const QString& v)
    {
        const QByteArray u = v.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because the encoded bytes die
        // when this method returns. A null QString is bound as empty text, not as NULL.
        sqlite3_bind_text(m_stmt, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Bytes that outlive the step (pre-encoded directory values).
    LiteStatement& utf8(int i, const QByteArray& v)
    {
        // SQLITE_STATIC keeps only the pointer, which saves a copy per value but forbids changing
        // or freeing the bytes while they are bound.
        sqlite3_bind_text(m_stmt, i, v.constData(), int(v.size()), SQLITE_STATIC);
        return *this;
    }
    LiteStatement& integer(int i, qint64 v)
    {
        sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    LiteStatement& real(int i, double v)
    {
        sqlite3_bind_double(m_stmt, i, v);
        return *this;
    }
    LiteStatement& null(int i)
    {
        sqlite3_bind_null(m_stmt, i);
        return *this;
    }
    void run()
    {
        // Anything but SQLITE_DONE counts as an error, so this suits statements that return no
        // rows.
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        // The reset keeps the bindings. A parameter that is not bound again would repeat the
        // previous row's value, so each row has to bind all of them, NULLs included.
        sqlite3_reset(m_stmt);
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

void exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // The message is copied before sqlite3_free releases the buffer, which belongs to SQLite.
        const QString msg = QString::fromUtf8(err ? err : "sqlite error");
        sqlite3_free(err);
        throw DatabaseError(msg);
    }
}

struct Bank
{
    QString name, bik, korAcc;
    QByteArray u8name, u8bik, u8korAcc; // encoded once: every order copies them
};

struct Enterprise
{
    QString shortName, name, inn, kpp, okato, code;
    // Position in the bank list counted from 1, as stored in the row; 0 stands for no bank.
    int bank;
    // The first of the enterprise's accounts, the one its orders use.
    QString account;
    QByteArray u8shortName, u8name, u8inn, u8kpp, u8code, u8account;
};

} // namespace

void generateDatabase(const QString& folder, const GeneratorOptions& o)
{
    Database::create(folder);
    Database database(u"kestrel-generate"_s);
    database.setPath(folder);
    database.open();
    // The driver's handle variant holds a sqlite3*, and data() points at that pointer, hence the
    // extra level. The connection stays owned by Qt, so statements on it must be finalized before
    // database.close(); the blocks below see to that.
    const QVariant handle = database.sql().driver()->handle();
    sqlite3* db = *static_cast<sqlite3* const*>(handle.data());
    // A fresh file filled in one go needs no journal; the normal settings come back at the end.
    exec(db, "PRAGMA journal_mode=OFF");
    exec(db, "PRAGMA synchronous=OFF");
    // A negative size is counted in KiB, so this allows a cache of 256 MiB.
    exec(db, "PRAGMA cache_size=-262144");
    // Indexes are built once the rows are in: far quicker than keeping them up to date row by row.
    for (const auto& t : schemaTables())
        for (const auto& i : t.indexes)
            exec(db, (u"DROP INDEX \""_s + i.name + u"\""_s).toUtf8().constData());
    // One transaction for everything, which spares a commit per row.
    exec(db, "BEGIN");
    Rng rng(o.seed);

    for (const char* k : {"Почтой", "Телеграфом", "Электронно", "Срочно"})
        LiteStatement(db, u"INSERT INTO PlatKind (PK_Name) VALUES (?)"_s).text(1, QString::fromUtf8(k)).run();
    const char* statuses[][2] = {{"01", "Налогоплательщик - юридическое лицо"},
                                 {"02", "Налоговый агент"},
                                 {"08", "Плательщик страховых взносов"},
                                 {"09", "Индивидуальный предприниматель"}};
    for (auto& s : statuses)
        LiteStatement(db, u"INSERT INTO TAuthorStatus (FCode, FDesc) VALUES (?, ?)"_s)
            .text(1, QString::fromUtf8(s[0]))
            .text(2, QString::fromUtf8(s[1]))
            .run();
    const char* bases[][2] = {{"ТП", "Платежи текущего года"},
                              {"ЗД", "Добровольное погашение задолженности"},
                              {"ТР", "Погашение по требованию"},
                              {"АП", "Погашение по акту проверки"}};
    for (auto& s : bases)
        LiteStatement(db, u"INSERT INTO TPayBase (FCode, FDesc) VALUES (?, ?)"_s)
            .text(1, QString::fromUtf8(s[0]))
            .text(2, QString::fromUtf8(s[1]))
            .run();
    const char* types[][2] = {{"НС", "Уплата налога или сбора"},
                              {"ПЕ", "Уплата пени"},
                              {"ПЦ", "Уплата процентов"},
                              {"ШТ", "Уплата штрафа"}};
    for (auto& s : types)
        LiteStatement(db, u"INSERT INTO TPayType (FCode, FDesc) VALUES (?, ?)"_s)
            .text(1, QString::fromUtf8(s[0]))
            .text(2, QString::fromUtf8(s[1]))
            .run();
    const char* purposes[][2] = {{"01", "Оплата товаров"},
                                 {"02", "Оплата услуг"},
                                 {"03", "Заработная плата"},
                                 {"04", "Налоги и сборы"},
                                 {"05", "Возврат займа"}};
    for (auto& s : purposes)
        LiteStatement(db, u"INSERT INTO PlatNazn (Code, Description) VALUES (?, ?)"_s)
            .text(1, QString::fromUtf8(s[0]))
            .text(2, QString::fromUtf8(s[1]))
            .run();
    for (const char* t : {"Оплата по счету", "Предоплата по договору",
                          "Возврат излишне перечисленных средств", "Оплата аренды", "НДС не облагается"})
        LiteStatement(db, u"INSERT INTO NaznPlat (Descr) VALUES (?)"_s).text(1, QString::fromUtf8(t)).run();

    std::vector<Bank> banks;
    banks.reserve(size_t(std::max(o.banks, 1)));
    {
        LiteStatement ins(db, u"INSERT INTO BANK (Name, BIK, KorAcc) VALUES (?, ?, ?)"_s);
        // With a count of 0 or less nothing is added, and the enterprises below get bank 0.
        for (int i = 0; i < o.banks; ++i) {
            // The BIK has 2 fixed and 7 random digits, 9 in all; the account has 8 and 12, 20 in
            // all. Type, word and city give only 216 combinations, so names may repeat; from i =
            // 100 on the branch number makes each one distinct.
            Bank b{u"%1 банк «%2» %3"_s.arg(rng.chance(50) ? u"АО"_s : u"ПАО"_s, rng.pick(BankWords),
                                            rng.pick(Cities)) +
                       (i >= 100 ? u" филиал %1"_s.arg(i) : QString()),
                   u"04"_s + rng.digits(7),
                   u"30101810"_s + rng.digits(12),
                   {},
                   {},
                   {}};
            ins.text(1, b.name).text(2, b.bik).text(3, b.korAcc).run();
            b.u8name = b.name.toUtf8();
            b.u8bik = b.bik.toUtf8();
            b.u8korAcc = b.korAcc.toUtf8();
            banks.push_back(b);
        }
    }

    std::vector<Enterprise> ents;
    ents.reserve(size_t(std::max(o.enterprises, 0)));
    {
        LiteStatement ins(
            db, u"INSERT INTO Enterprise (Bank, ShortName, INN, Name, IsDst, IsSrc, Code, PlatAIm, KPP, "
                "OKATO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
        LiteStatement acc(db, u"INSERT INTO Account (Enterprise, No) VALUES (?, ?)"_s);
        constexpr int rootCount = int(std::size(Roots));
        for (int i = 0; i < o.enterprises; ++i) {
            const int k = rng.between(0, int(std::size(Kinds)) - 1);
            // Names repeat their roots with a number, so typing a few letters meets many enterprises.
            const QString root = QString::fromUtf8(Roots[i % rootCount]);
            // The first 52 enterprises get the bare root. After that i = 52 gives root 0 with
            // "-1", and i = 105 gives root 1 with "-2".
            const QString shortName = i < rootCount ? root : u"%1-%2"_s.arg(root).arg(i / rootCount);
            Enterprise e;
            e.shortName = shortName;
            e.name = QString::fromUtf8(KindNames[k]) + u" «"_s + shortName + u"»"_s;
            // A sole trader (index 4) gets a 12-digit INN and an empty KPP, the other kinds 10 and
            // 9 digits.
            e.inn = rng.digits(k == 4 ? 12 : 10);
            e.kpp = k == 4 ? QString() : rng.digits(9);
            e.okato = rng.digits(11);
            e.code = QString::number(1000 + i);
            // Banks were inserted into an empty table, so a 1-based position in the vector matches
            // the row number SQLite gave.
            e.bank = banks.empty() ? 0 : rng.between(1, int(banks.size()));
            ins.integer(1, e.bank).text(2, e.shortName).text(3, e.inn).text(4, e.name);
            ins.integer(5, rng.chance(85) ? 1 : 0).integer(6, rng.chance(70) ? 1 : 0).text(7, e.code);
            if (rng.chance(30))
                ins.text(8, u"Оплата по договору с %1"_s.arg(e.shortName));
            else
                ins.null(8);
            ins.text(9, e.kpp).text(10, e.okato).run();
            const int accounts = rng.between(1, 3);
            for (int a = 0; a < accounts; ++a) {
                const QString no = u"40702810"_s + rng.digits(12);
                if (a == 0)
                    e.account = no;
                // The enterprise's row number, again its position plus 1.
                acc.integer(1, i + 1).text(2, no).run();
            }
            e.u8shortName = e.shortName.toUtf8();
            e.u8name = e.name.toUtf8();
            e.u8inn = e.inn.toUtf8();
            e.u8kpp = e.kpp.toUtf8();
            e.u8code = e.code.toUtf8();
            e.u8account = e.account.toUtf8();
            // The last use of e in this pass. Once the loop ends the vector is left unchanged, so
            // the orders can hold references into it and bind its bytes without copying.
            ents.push_back(std::move(e));
        }
    }

    // Without enterprises there would be nobody to draw as payer or payee, and the range 0 to -1
    // is not valid for the generator.
    if (o.orders > 0 && !ents.empty()) {
        LiteStatement ins(
            db, u"INSERT INTO PLAT (No, Date, Total, OpKind, PlatDate, PlatOrder, Rem, Src, SrcCode, "
                "SrcShortName, SrcName, SrcINN, SrcBank, SrcBIK, SrcAcc, SrcKorAcc, DstCode, Dst, "
                "DstShortName, DstName, DstINN, DstBank, DstBik, DstAcc, DstKorAcc, PlatKind, PlatNazn, "
                "NDS, NDSSTR, SrcKPP, DstKPP) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
        const QDate start(2021, 1, 11);
        const int span = int(start.daysTo(QDate(2026, 12, 18)));
        int number = 0;
        for (int i = 0; i < o.orders; ++i) {
            // Spreads the orders evenly and in date order over the 2167 days: with 1000 orders,
            // number 500 falls 1083 days after the start, on 2023-12-30. The 64-bit product is
            // needed, since 2167 times a million already exceeds an int.
            const QDate date = start.addDays(qint64(span) * i / std::max(o.orders, 1));
            // Numbering starts again when an order falls on 1 January. The test for more than 50
            // keeps the next orders of that day from restarting too: the first gets 1, the second
            // goes on with 2.
            if (date.dayOfYear() <= 1 && number > 50)
                number = 0;
            ++number;
            // Payer and payee are drawn independently, so an order may have the same enterprise on
            // both sides.
            const int s = rng.between(0, int(ents.size()) - 1);
            const int d = rng.between(0, int(ents.size()) - 1);
            const Enterprise& src = ents[size_t(s)];
            const Enterprise& dst = ents[size_t(d)];
            // Static, so that its empty byte arrays outlive the bindings that point at them; an
            // enterprise without a bank gets empty texts.
            static const Bank noBank{};
            const Bank& sb = src.bank > 0 ? banks[size_t(src.bank - 1)] : noBank;
            const Bank& db2 = dst.bank > 0 ? banks[size_t(dst.bank - 1)] : noBank;
            const int roubles = rng.between(100, 5000000);
            // The raw value counts ten-thousandths of a rouble: 123 roubles 45 kopecks is 12345
            // kopecks, times 100 is 1234500. The cast comes first because 5000000 roubles would
            // not fit an int at this scale.
            const Currency total = Currency::fromRaw((qint64(roubles) * 100 + rng.between(0, 99)) * 100);
            // The second draw happens only when the first fails, so about 60% of the orders get
            // 20, 20% get 10 and 20% get 0.
            const int nds = rng.chance(60) ? 20 : (rng.chance(50) ? 10 : 0);
            ins.integer(1, number)
                .text(2, date.toString(Qt::ISODate))
                .integer(3, total.raw())
                .text(4, u"01"_s);
            ins.text(5, date.addDays(rng.between(0, 5)).toString(Qt::ISODate)).text(6, u"5"_s);
            ins.text(7, QString::fromUtf8(Purposes[i % std::size(Purposes)]).arg(rng.between(1, 999)));
            // Row number of the payer, position plus 1; the payee's at parameter 18 is made the
            // same way. The copied details are bound by pointer to the bytes encoded earlier.
            ins.integer(8, s + 1)
                .utf8(9, src.u8code)
                .utf8(10, src.u8shortName)
                .utf8(11, src.u8name)
                .utf8(12, src.u8inn);
            ins.utf8(13, sb.u8name).utf8(14, sb.u8bik).utf8(15, src.u8account).utf8(16, sb.u8korAcc);
            ins.utf8(17, dst.u8code).integer(18, d + 1).utf8(19, dst.u8shortName).utf8(20, dst.u8name);
            ins.utf8(21, dst.u8inn).utf8(22, db2.u8name).utf8(23, db2.u8bik).utf8(24, dst.u8account);
            // The kind refers to one of the first three PlatKind rows, and the code runs from 01
            // to 05, matching the PlatNazn codes inserted above.
            ins.utf8(25, db2.u8korAcc)
                .integer(26, rng.between(1, 3))
                .text(27, u"0%1"_s.arg(rng.between(1, 5)));
            // The rate itself is stored as the number, with a matching text: 20 gives "В т.ч. НДС
            // 20%", where the last percent sign is literal.
            ins.real(28, nds).text(29, nds ? u"В т.ч. НДС %1%"_s.arg(nds) : u"НДС не облагается"_s);
            ins.utf8(30, src.u8kpp).utf8(31, dst.u8kpp).run();
        }
    }
    // The rows went in through raw SQL, so the folded keys are filled here in one pass, on the
    // same connection and therefore inside the open transaction.
    refillFoldedKeys(database.sql());
    // Walks the same schema list as the DROP loop, so each index dropped there is created again.
    for (const auto& t : schemaTables())
        for (const auto& i : t.indexes)
            exec(db, indexStatement(t, i).toUtf8().constData());
    exec(db, "COMMIT");
    // Run after the indexes exist, so the planner's statistics cover them.
    exec(db, "ANALYZE");
    // Must wait for COMMIT, as the journal mode cannot change inside a transaction.
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=FULL");
    database.close();
}

} // namespace kestrel::data
