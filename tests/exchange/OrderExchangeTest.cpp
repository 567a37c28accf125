// Orders to the bank client's file and back: the exact bytes, the links to the directory, and the
// refusals (values the file cannot hold, malformed files, orders the database cannot hold).
#include "exchange/OrderExchange.h"

#include "FailingDevice.h"
#include "QtPrint.h"
#include "TestSupport.h"
#include "cli/CliCommands.h"
#include "cli/ExchangeCommands.h"
#include "data/Clock.h"
#include "data/Database.h"
#include "data/Statement.h"
#include "data/TextFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::exchange;

namespace {

// The fixture serves in both directions: the text an export must produce and the input that
// imports read. It is encoded in windows-1251, so tests that edit it as text decode it first, and
// tests that edit its bytes encode their search strings.
const QString Fixture = QStringLiteral(KESTREL_EXCHANGE_FIXTURES "/two-orders-1251.txt");

// A constant creation time keeps the exported bytes independent of the clock; without it no
// comparison with the fixture could hold.
QDateTime created()
{
    return QDateTime(QDate(2025, 1, 20), QTime(10, 30, 0));
}

// The directory the orders refer to: payment kinds and the payer with its account.
int fillDirectory()
{
    // The order of these two inserts matters. SetUp passes 1 and 2 to addOrders as the IDs of the
    // blank kind and of «Электронно», which holds while they are the first rows of a new table.
    test::addRow(u"PlatKind"_s, {{u"PK_Name"_s, QString()}});
    test::addRow(u"PlatKind"_s, {{u"PK_Name"_s, u"Электронно"_s}});
    const int payer = test::addRow(u"Enterprise"_s, {{u"ShortName"_s, u"Образец"_s},
                                                     {u"Name"_s, u"ООО \"Образец\""_s},
                                                     {u"INN"_s, u"1234567894"_s},
                                                     {u"Code"_s, u"OBR"_s},
                                                     {u"IsSrc"_s, true}});
    // The number equals SrcAcc in payerFields, so the account in the orders is one the directory
    // knows.
    test::addRow(u"Account"_s, {{u"Enterprise"_s, payer}, {u"No"_s, u"40702810500000000123"_s}});
    return payer;
}

// These are the payer's details as copied into an order. Both orders start from this map, and the
// link to the directory row is added separately as Src.
QVariantMap payerFields()
{
    return {{u"SrcName"_s, u"ООО \"Образец\""_s},
            {u"SrcShortName"_s, u"Образец"_s},
            {u"SrcCode"_s, u"OBR"_s},
            {u"SrcINN"_s, u"1234567894"_s},
            {u"SrcKPP"_s, u"123401001"_s},
            {u"SrcBank"_s, u"АО \"ТЕСТБАНК\" г. Энск"_s},
            {u"SrcBIK"_s, u"049999001"_s},
            {u"SrcAcc"_s, u"40702810500000000123"_s},
            {u"SrcKorAcc"_s, u"30101810900000000001"_s}};
}

// Two orders with every field the file carries: an ordinary one and a budget payment.
void addOrders(int payer, int emptyKind, int kind)
{
    QVariantMap a = payerFields();
    // Inserting a map into a map merges the two, so the order holds the payer's copied fields
    // together with its own.
    a.insert({{u"No"_s, 17},
              {u"Date"_s, QDate(2025, 1, 15)},
              {u"Total"_s, Currency::parse(u"1234.50").toVariant()},
              {u"Src"_s, payer},
              {u"DstName"_s, u"ООО \"Пример\""_s},
              {u"DstShortName"_s, u"Пример"_s},
              {u"DstINN"_s, u"9876543210"_s},
              {u"DstKPP"_s, u"987601001"_s},
              {u"DstBank"_s, u"АО \"ТЕСТБАНК-2\" г. Энск"_s},
              {u"DstBik"_s, u"049999002"_s},
              {u"DstAcc"_s, u"40702810300000000456"_s},
              {u"DstKorAcc"_s, u"30101810200000000002"_s},
              {u"PlatKind"_s, kind},
              {u"PlatNazn"_s, u"1"_s},
              {u"OpKind"_s, u"01"_s},
              {u"PlatOrder"_s, u"5"_s},
              {u"PlatDate"_s, QDate(2025, 1, 17)},
              {u"Rem"_s, u"Оплата по счету № 5 от 10.01.2025 за тестовые услуги."_s},
              {u"NDSSTR"_s, u"В т.ч. НДС (20%) 205-75"_s},
              {u"NDS"_s, 20.0},
              // the recipient's, copied into the order: an ordinary payment keeps it and sends nothing
              {u"OKATO"_s, u"45378000"_s}});
    test::addRow(u"PLAT"_s, a);
    // The budget order uses the blank payment kind and sets neither PlatNazn nor the VAT fields.
    // Its KBK has 10 characters and its PayType is «0»: the exchange file carries both, but the
    // order check warns about them, and the CommandLine test relies on those two warnings.
    QVariantMap b = payerFields();
    b.insert({{u"No"_s, 18},
              {u"Date"_s, QDate(2025, 1, 16)},
              {u"Total"_s, Currency::parse(u"70000").toVariant()},
              {u"Src"_s, payer},
              {u"DstName"_s, u"Казначейство России (ФНС России)"_s},
              {u"DstShortName"_s, u"Казначейство"_s},
              {u"DstINN"_s, u"7727406020"_s},
              {u"DstKPP"_s, u"770801001"_s},
              {u"DstBank"_s, u"ОКЦ № 2 ГУ Банка России по ЦФО//УФК по Тульской области г. Тула"_s},
              {u"DstBik"_s, u"017003983"_s},
              {u"DstAcc"_s, u"03100643000000018500"_s},
              {u"DstKorAcc"_s, u"40102810445370000059"_s},
              {u"PlatKind"_s, emptyKind},
              {u"OpKind"_s, u"01"_s},
              {u"PlatOrder"_s, u"5"_s},
              {u"Rem"_s, u"Единый налоговый платеж"_s},
              {u"PayerStatus"_s, u"01"_s},
              {u"KBK"_s, u"1820106120"_s},
              {u"OKATO"_s, u"45378000"_s},
              {u"PayBase"_s, u"ТП"_s},
              {u"TaxPeriod"_s, u"МС.01.2025"_s},
              {u"DocNo"_s, u"0"_s},
              {u"DocDate"_s, QDate(2025, 1, 10)},
              {u"PayType"_s, u"0"_s}});
    test::addRow(u"PLAT"_s, b);
}

// What the amount parser says about a text it refuses.
QString parseFailure(const QString& amount)
{
    // Taking the wording from the parser keeps the expected import line in step with it. If the
    // parser accepted the text, the result would be empty and the expected line would stop after
    // its colon.
    try {
        Currency::parse(amount, 2);
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

// Options not set here keep their defaults, so tests differ in the code page alone.
ExportOptions fixedOptions(CodePage page = CodePage::Windows)
{
    ExportOptions o;
    o.codePage = page;
    o.created = created();
    return o;
}

// The columns of PLAT but its ID, as an INSERT … SELECT copying rows names them.
QString platColumnsAfterId()
{
    QStringList names;
    const auto& fields = data::findTable(u"PLAT"_s)->fields;
    // Starting at 1 leaves out the first field, the ID, so that copied rows get new keys instead
    // of clashing with the rows they come from.
    for (qsizetype i = 1; i < fields.size(); ++i)
        names << u'"' + fields[i].name + u'"';
    return names.join(u", "_s);
}

int orderCount(data::Database& db)
{
    data::Statement st(data::rawHandle(db.sql()), u"SELECT count(*) FROM PLAT"_s);
    st.step();
    // The count is read before the reset, while the statement still stands on its row.
    const int n = int(st.columnInt(0));
    st.reset();
    return n;
}

// GoogleTest builds a new object of this class for each test, so every test has its own temporary
// folder and database, and changes made in one are not seen by the next.
class OrderExchangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = test::freshDatabase(dir.path() + u"/db"_s);
        // The payer has to exist before the orders are added, because its ID goes into their Src
        // field.
        payer = fillDirectory();
        addOrders(payer, 1, 2);
    }
    // The range covers both orders, dated 15 and 16 January, and leaves out the later orders that
    // some tests import.
    QByteArray exportAll(CodePage page = CodePage::Windows)
    {
        return exportOrders(readOrdersBetween(*db, QDate(2025, 1, 1), QDate(2025, 1, 31)),
                            fixedOptions(page));
    }
    // The same directory in a second database, connected under the program's name.
    void reopenEmpty()
    {
        // The old database is closed before the new one is made. With the assignment alone, the
        // new database would be opened while the old one was still alive. Rows still needed from
        // the old one must be read before this call.
        db.reset();
        db = test::freshDatabase(dir.path() + u"/db2"_s);
        fillDirectory();
    }
    // Members are destroyed in reverse order, so db, declared after dir, closes before the folder
    // with its files is removed.
    QTemporaryDir dir;
    std::unique_ptr<data::Database> db;
    int payer = 0;
};

} // namespace

TEST_F(OrderExchangeTest, ExportMatchesTheFixtureByteForByte)
{
    const QByteArray bytes = exportAll();
    const QByteArray expected = test::readFile(Fixture);
    if (bytes != expected) {
        test::writeFile(dir.path() + u"/actual.txt"_s, bytes);
        // Keeps the temporary folder after the test, so that the written file can be compared with
        // the fixture by hand.
        dir.setAutoRemove(false);
        FAIL() << "differs from " << Fixture.toStdString() << "; written: " << dir.path().toStdString()
               << "/actual.txt";
    }
}

TEST_F(OrderExchangeTest, ImportBringsBackEveryFieldAndExportsTheSameBytes)
{
    // Read before reopenEmpty, which closes the database these orders come from. The list then
    // serves as the reference for the imported rows.
    const QList<StoredOrder> before = readOrdersBetween(*db, QDate(2025, 1, 1), QDate(2025, 1, 31));
    reopenEmpty();
    const ImportReport r = importOrders(*db, test::readFile(Fixture));
    EXPECT_EQ(r.imported, 2);
    // The numbers in brackets are the lines of the fixture on which the two document sections
    // begin.
    EXPECT_EQ(r.lines, QStringList({u"Платежка № 17 от 15.01.2025 (строка 12): загружена"_s,
                                    u"Платежка № 18 от 16.01.2025 (строка 44): загружена"_s}));
    EXPECT_EQ(r.notes, QStringList());
    const QList<StoredOrder> after = readOrdersBetween(*db, QDate(2025, 1, 1), QDate(2025, 1, 31));
    ASSERT_EQ(after.size(), 2);
    for (int i = 0; i < 2; ++i)
        for (auto it = before[i].values.begin(); it != before[i].values.end(); ++it) {
            // The database assigns the ID on insert, so it is no part of what the file has to
            // bring back.
            if (it.key() == u"ID"_s)
                continue;
            // the recipients are not in the directory: no link, the copied name shows as short name
            if (it.key() == u"Dst"_s || it.key() == u"DstShortName"_s)
                continue;
            // the ordinary payment's OKATO did not go to the bank
            if (i == 0 && it.key() == u"OKATO"_s)
                continue;
            // A field missing after the import reads as an invalid value here, so a lost field
            // fails the comparison just as a changed one does.
            EXPECT_EQ(after[i].values.value(it.key()), it.value())
                << "order " << i << " field " << it.key().toStdString();
        }
    EXPECT_TRUE(after[0].values.value(u"Dst"_s).isNull());
    EXPECT_TRUE(after[0].values.value(u"OKATO"_s).isNull());
    // The file has no link to a directory entry to take «Пример» from, so the full name stands in
    // for the short one.
    EXPECT_EQ(after[0].text(u"DstShortName"_s), u"ООО \"Пример\""_s);
    // The differences skipped above do not reach the file: exporting the imported orders gives the
    // very bytes they were read from.
    EXPECT_EQ(exportOrders(after, fixedOptions()), test::readFile(Fixture));
}

TEST_F(OrderExchangeTest, ALongPeriodIsWrittenAsItIsReadWithTheSameSections)
{
    // 8,192 orders: copies of the two, more than the export keeps in memory before it spills.
    for (int i = 0; i < 12; ++i)
        data::execSql(data::rawHandle(db->sql()),
                      u"INSERT INTO PLAT (%1) SELECT %1 FROM PLAT"_s.arg(platColumnsAfterId()));
    const QString out = dir.path() + u"/long.txt"_s;
    // Orders are handed over one at a time from the reading callback, and the file is produced by
    // writeTo after the last of them. No list of all orders is built on the way.
    OrderExport exported(fixedOptions());
    forEachOrderBetween(*db, QDate(2025, 1, 1), QDate(2025, 1, 31),
                        [&](const StoredOrder& o) { exported.add(o); });
    exported.writeTo(out);
    EXPECT_EQ(exported.count(), 8192);
    const ExchangeFile fixture = parseExchange(test::readFile(Fixture));
    const ExchangeFile file = parseExchange(test::readFile(out));
    // The header must be that of the two-order file: it depends on the options and the period, not
    // on how many documents follow.
    EXPECT_EQ(file.header, fixture.header);
    ASSERT_EQ(file.documents.size(), 8192);
    // Orders come out by date, so the 4096 copies of No 17 (15 January) precede those of No 18 (16
    // January). ASSERT stops at the first mismatch instead of reporting thousands.
    for (qsizetype i = 0; i < file.documents.size(); ++i)
        ASSERT_EQ(file.documents[i].values, fixture.documents[i < 4096 ? 0 : 1].values) << "document " << i;
}

TEST_F(OrderExchangeTest, DosCodePageRoundTrip)
{
    const QByteArray dos = exportAll(CodePage::Dos);
    QStringDecoder d("IBM866");
    QString text = d(dos);
    // Checked before the comparison below, whose replace changes the text in place.
    EXPECT_TRUE(text.contains(u"Кодировка=DOS\r\n"_s));
    QStringDecoder w("windows-1251");
    // The bytes of the two code pages differ for Cyrillic, so the files are compared as decoded
    // text, once the header line that names the code page has been made equal.
    EXPECT_EQ(text.replace(u"Кодировка=DOS"_s, u"Кодировка=Windows"_s), QString(w(test::readFile(Fixture))))
        << "the same text in the other code page";
    reopenEmpty();
    EXPECT_EQ(importOrders(*db, dos).imported, 2);
    // Exporting to Windows after an import from DOS gives the fixture again, so the code page of
    // the source file leaves no trace in the stored orders.
    EXPECT_EQ(exportAll(), test::readFile(Fixture));
}

TEST_F(OrderExchangeTest, UnwritableValuesAreReportedAndNoFileIsLeft)
{
    {
        // The inner block ends the life of both update statements before the orders are read back.
        data::Statement st(data::rawHandle(db->sql()),
                           u"UPDATE PLAT SET Rem = ?, NDSSTR = NULL WHERE No = 17"_s);
        // The length is 9 + 205 = 214 characters: «Оплата», a space, the Chinese character and
        // another space, then the filler. NDSSTR is cleared so that the purpose consists of Rem
        // alone and the reported length is exactly this.
        st.bind({u"Оплата 中 "_s + QString(205, u'ы')});
        st.exec();
        data::Statement name(data::rawHandle(db->sql()), u"UPDATE PLAT SET DstName = ? WHERE No = 18"_s);
        name.bind({u"Получатель €"_s});
        name.exec();
    }
    const QList<StoredOrder> orders = readOrdersBetween(*db, QDate(2025, 1, 1), QDate(2025, 1, 31));
    const QString out = dir.path() + u"/out.txt"_s;
    try {
        exportOrdersToFile(orders, fixedOptions(), out);
        ADD_FAILURE() << "exported";
    } catch (const ExportError& e) {
        // Both faults of the one field are listed, so checking goes on after the first problem.
        // Order 18 is absent although its name has a euro sign, which windows-1251 can hold.
        EXPECT_EQ(e.problems(),
                  QStringList(
                      {u"Платежка № 17 от 15.01.2025, поле «НазначениеПлатежа»: знак «中» нельзя записать в "
                       u"кодировке Windows (1251)"_s,
                       u"Платежка № 17 от 15.01.2025, поле «НазначениеПлатежа»: значение длиннее 210 знаков "
                       u"(214)"_s}));
    }
    EXPECT_FALSE(QFile::exists(out));

    // The euro sign is in windows-1251 but not in CP866; an earlier file stays as it was.
    test::writeFile(out, "earlier");
    try {
        // Dropping the first order leaves No 18, whose only fault is the euro sign. One stored
        // name gives two problems, because it is written under two keys, «Получатель» and
        // «Получатель1».
        exportOrdersToFile(orders.mid(1), fixedOptions(CodePage::Dos), out);
        ADD_FAILURE() << "exported";
    } catch (const ExportError& e) {
        EXPECT_EQ(
            e.problems(),
            QStringList(
                {u"Платежка № 18 от 16.01.2025, поле «Получатель»: знак «€» нельзя записать в кодировке "
                 u"DOS (866)"_s,
                 u"Платежка № 18 от 16.01.2025, поле «Получатель1»: знак «€» нельзя записать в "
                 u"кодировке DOS (866)"_s}));
    }
    EXPECT_EQ(test::readFile(out), QByteArray("earlier"));
    // The same order in the Windows code page goes through and replaces the earlier file, so the
    // refusal came from the code page and not from the order.
    exportOrdersToFile(orders.mid(1), fixedOptions(), out);
    EXPECT_TRUE(test::readFile(out).startsWith("1CClientBankExchange\r\n"));
}

TEST_F(OrderExchangeTest, SkippedDocumentsAreReportedWhy)
{
    // SetUp has already stored both fixture orders, and this test does not empty the database.
    // That is why No 17 is refused as a duplicate.
    QStringDecoder w("windows-1251");
    QString text = w(test::readFile(Fixture));
    // the second order with a KBK longer than the order's field, then three more documents
    text.replace(u"ПоказательКБК=1820106120"_s, u"ПоказательКБК=1820106120101000051012345"_s);
    text.replace(u"КонецФайла\r\n"_s,
                 u"СекцияДокумент=Платежное требование\r\nНомер=3\r\nКонецДокумента\r\n"
                 u"СекцияДокумент=Платежное "
                 u"поручение\r\nНомер=20\r\nДата=31.02.2025\r\nСумма=5.00\r\nКонецДокумента\r\n"
                 u"СекцияДокумент=Платежное "
                 u"поручение\r\nНомер=21\r\nДата=20.01.2025\r\nСумма=5,001\r\nКонецДокумента\r\n"
                 u"СекцияДокумент=Платежное "
                 u"поручение\r\nНомер=22\r\nДата=20.01.2025\r\nСумма=7.00\r\nКод=18209965194320187310\r\n"
                 u"ВидПлатежа=Срочно\r\nКонецДокумента\r\n"
                 u"КонецФайла\r\n"_s);
    QStringEncoder e("windows-1251");
    const ImportReport r = importOrders(*db, e(text));
    EXPECT_EQ(r.imported, 1);
    // A refused document does not stop the import: each one gets its own line, in file order. No
    // 18 is also in the database already, but the reason given is the 25-character KBK. The
    // impossible date 31.02.2025 is repeated in the title as it was written.
    EXPECT_EQ(
        r.lines,
        QStringList(
            {u"Платежка № 17 от 15.01.2025 (строка 12): пропущена — такая платежка уже есть в базе данных "
             u"(тот же "
             u"номер, дата, счет плательщика и сумма)"_s,
             u"Платежка № 18 от 16.01.2025 (строка 44): пропущена — поле «ПоказательКБК»: значение из 25 "
             u"знаков длиннее допустимых 20"_s,
             u"Документ на строке 82: пропущен — документ вида «Платежное требование» не загружается"_s,
             u"Платежка № 20 от 31.02.2025 (строка 85): пропущена — поле «Дата»: «31.02.2025» — неверная "
             u"дата "
             u"(нужна ДД.ММ.ГГГГ)"_s,
             u"Платежка № 21 от 20.01.2025 (строка 90): пропущена — сумма «5,001»: "_s +
                 parseFailure(u"5,001"_s),
             u"Платежка № 22 от 20.01.2025 (строка 95): загружена"_s}));
    // The file has six documents: five refused and No 22 stored.
    EXPECT_EQ(r.skipped, 5);
    // An unknown payment kind is no reason to refuse an order. The field stays empty and a note
    // says so.
    EXPECT_EQ(r.notes,
              QStringList(
                  {u"Платежка № 22 от 20.01.2025 (строка 95): вида платежа «Срочно» нет в справочнике, поле "
                   u"«Вид пл.» оставлено пустым"_s}));
    // Two orders from SetUp plus No 22.
    EXPECT_EQ(orderCount(*db), 3);
    // No other stored order has the date 20 January, so this range picks out the newly imported
    // one.
    const QList<StoredOrder> stored = readOrdersBetween(*db, QDate(2025, 1, 20), QDate(2025, 1, 20));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].text(u"UIN"_s), u"18209965194320187310"_s) << "«Код» is the order's UIN";
}

TEST_F(OrderExchangeTest, NothingIsStoredFromAFileThatFails)
{
    reopenEmpty();
    QStringEncoder e("windows-1251");
    QByteArray bytes = test::readFile(Fixture);
    // The replacement works on encoded bytes, so both the search text and its substitute are
    // encoded in the file's code page first.
    const QByteArray end = e(u"КонецФайла\r\n"_s);
    const QByteArray cut = e(u"СекцияДокумент=Платежное поручение\r\nНомер=30\r\nКонецФайла\r\n"_s);
    bytes.replace(end, cut);
    try {
        importOrders(*db, bytes);
        ADD_FAILURE() << "imported";
    } catch (const FormatError& err) {
        // A fault in the file's structure raises an exception for the whole file, unlike a bad
        // value, which costs just its own document.
        EXPECT_EQ(err.message(), u"строка 84: секция со строки 82 не закрыта"_s);
    }
    EXPECT_EQ(orderCount(*db), 0) << "the two good orders before the fault are not stored either";
}

TEST_F(OrderExchangeTest, CommandLine)
{
    const QString folder = test::databasePath(dir.path() + u"/db"_s);
    const QString file = dir.path() + u"/dos.txt"_s;
    // The fixture lets go of the database before the command line opens it by its path.
    db.reset();
    QString o, e;
    QTextStream out(&o), err(&e);
    // IDs follow the order of insertion, so 2 is No 18 and 1 is No 17. Asking for «2,1» reverses
    // them, which shows that the file follows the option and not the dates.
    ASSERT_EQ(cli::run({u"export"_s, folder, u"--ids"_s, u"2,1"_s, u"--out"_s, file, u"--dos"_s}, out, err),
              0)
        << e.toStdString();
    EXPECT_TRUE(o.contains(u"выгружено платежек: 2"_s)) << o.toStdString();
    // Warnings only: the export is written all the same.
    EXPECT_EQ(
        e,
        u"предупреждение: Платежка № 18 от 16.01.2025 (ID=2): КБК (поле 104): должен состоять из 20 знаков "
        u"(цифр или букв) или быть «0», а в нем 10\n"
        u"предупреждение: Платежка № 18 от 16.01.2025 (ID=2): Тип платежа (поле 110): код «0» действовал "
        u"по 27.03.2016\n"_s);
    QStringDecoder d("IBM866");
    const QString text = d(test::readFile(file));
    EXPECT_LT(text.indexOf(u"Номер=18"_s), text.indexOf(u"Номер=17"_s)) << "in the order of --ids";

    const QString other = dir.path() + u"/other"_s;
    ASSERT_EQ(cli::run({u"init"_s, other}, out, err), 0);
    // The streams append to these strings, so a string is cleared before a step whose output is
    // compared.
    o.clear();
    e.clear();
    ASSERT_EQ(cli::run({u"import"_s, other, file}, out, err), 0) << e.toStdString();
    EXPECT_TRUE(o.endsWith(u"загружено документов: 2 из 2\n"_s)) << o.toStdString();
    EXPECT_TRUE(e.startsWith(u"предупреждение: Платежка № 18 от 16.01.2025 (строка "_s)) << e.toStdString();
    // The same orders again: every one skipped, nothing stored, and the exit code says so.
    o.clear();
    EXPECT_EQ(cli::run({u"import"_s, other, file}, out, err), cli::ImportPartly);
    EXPECT_TRUE(o.endsWith(u"загружено документов: 0 из 2, пропущено: 2\n"_s)) << o.toStdString();

    // The second line has no «=», which makes the file malformed. The command then returns
    // ImportRefused, a different code from the ImportPartly given for skipped documents.
    test::writeFile(dir.path() + u"/bad.txt"_s, "1CClientBankExchange\r\nX\r\n");
    e.clear();
    EXPECT_EQ(cli::run({u"import"_s, other, dir.path() + u"/bad.txt"_s}, out, err), cli::ImportRefused);
    EXPECT_EQ(
        e,
        u"kestrel-cli: Файл \"%1\" не загружен: строка 2: ожидалась строка вида «Ключ=Значение»: «X»\n"_s.arg(
            dir.path() + u"/bad.txt"_s));

    o.clear();
    // The result is 1 because an order fails the check. The warnings that did not prevent export
    // or import count as failures here.
    EXPECT_EQ(cli::run({u"check-orders"_s, other}, out, err), 1);
    // imported in the order of the file: the budget payment first
    EXPECT_EQ(
        o, u"Платежка № 18 от 16.01.2025 (ID=1):\n  КБК (поле 104): должен состоять из 20 знаков (цифр или "
           u"букв) или быть «0», а в нем 10\n  Тип платежа (поле 110): код «0» действовал по 27.03.2016\n"
           u"не прошли проверку платежек: 1 из 2\n"_s);
}

namespace {

// A file of one order written by hand in the format, as another program writes it; `extra` lines
// replace the keys they name.
QByteArray handWritten(const QList<std::pair<QString, QString>>& extra, CodePage page = CodePage::Windows)
{
    QList<std::pair<QString, QString>> keys{
        {u"Номер"_s, u"41"_s},
        {u"Дата"_s, u"14.12.2026"_s},
        {u"Сумма"_s, u"15000.00"_s},
        {u"ПлательщикСчет"_s, u"40702810500000000123"_s},
        {u"ПлательщикИНН"_s, u"1234567894"_s},
        {u"Плательщик1"_s, u"ООО \"Образец\""_s},
        {u"ПлательщикБанк1"_s, u"АО \"ТЕСТБАНК\""_s},
        {u"ПлательщикБанк2"_s, u"г. Энск"_s},
        {u"ПлательщикБИК"_s, u"049999001"_s},
        {u"ПлательщикКорсчет"_s, u"30101810900000000001"_s},
        {u"ПолучательСчет"_s, u"40702810300000000456"_s},
        {u"ПолучательИНН"_s, u"7830002293"_s},
        {u"Получатель1"_s, u"ООО \"Пример\""_s},
        {u"ПолучательБанк1"_s, u"АО \"ТЕСТБАНК-2\""_s},
        {u"ПолучательБанк2"_s, u"г. Энск"_s},
        {u"ПолучательБИК"_s, u"049999002"_s},
        {u"ПолучательКорсчет"_s, u"30101810200000000002"_s},
        {u"ВидОплаты"_s, u"01"_s},
        {u"Код"_s, u"0"_s},
        {u"НазначениеПлатежа"_s, u"Оплата по договору 7. Без налога (НДС)"_s},
        {u"ПлательщикКПП"_s, u"123401001"_s},
        {u"ПолучательКПП"_s, u"987601001"_s},
        {u"Очередность"_s, u"5"_s},
    };
    for (const auto& [key, value] : extra) {
        // A known key keeps its place and changes its value; an unknown one goes to the end of the
        // document. An empty value does not remove the key: it is written as «Ключ=».
        const auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.first == key; });
        if (it != keys.end())
            it->second = value;
        else
            keys.append({key, value});
    }
    // A UTF-8 file made here still says «Кодировка=Windows», so its header does not reveal the
    // real encoding to the importer.
    QString text =
        u"1CClientBankExchange\r\nВерсияФормата=1.03\r\nКодировка=%1\r\nОтправитель=Другая "
        u"программа\r\nДатаНачала=14.12.2026\r\nДатаКонца=14.12.2026\r\n"
        u"СекцияДокумент=Платежное поручение\r\n"_s.arg(page == CodePage::Dos ? u"DOS"_s : u"Windows"_s);
    for (const auto& [key, value] : keys)
        text += key + u'=' + value + u"\r\n"_s;
    text += u"КонецДокумента\r\nКонецФайла\r\n"_s;
    if (page == CodePage::Utf8)
        return text.toUtf8();
    QStringEncoder e(codecName(page));
    return e(text);
}

} // namespace

// What export would refuse is not stored: the document is skipped with the reason, the others stay.
TEST_F(OrderExchangeTest, ImportRefusesWhatExportWouldRefuse)
{
    reopenEmpty();
    const struct
    {
        // The reason is the tail of the expected report line, and the title before it is put
        // together in the loop.
        QString key, value, reason;
        CodePage page = CodePage::Windows;
    } cases[] = {
        {u"Получатель1"_s, u"ООО 中"_s,
         u"поле «Получатель1»: знак «中» нельзя записать в кодировке Windows (1251)"_s, CodePage::Utf8},
        {u"НазначениеПлатежа"_s, QString(300, u'ж'),
         u"поле «НазначениеПлатежа»: значение из 300 знаков длиннее допустимых 210"_s},
        {u"ПлательщикИНН"_s, u"1234567894123"_s,
         u"поле «ПлательщикИНН»: значение из 13 знаков длиннее допустимых 12"_s},
        {u"ПолучательСчет"_s, u"407028103000000004561"_s,
         u"поле «ПолучательСчет»: значение из 21 знака длиннее допустимых 20"_s},
        {u"Номер"_s, u"1234567"_s, u"поле «Номер»: значение из 7 знаков длиннее допустимых 6"_s},
        {u"Код"_s, QString(26, u'1'), u"поле «Код»: значение из 26 знаков длиннее допустимых 25"_s},
        {u"ПолучательБанк1"_s, QString(161, u'б'),
         u"поле «ПолучательБанк1»: значение из 161 знака длиннее допустимых 160"_s},
    };
    for (const auto& c : cases) {
        // The cases share one database. As none of them is stored, a later one is never refused as
        // a duplicate of an earlier one.
        const ImportReport r = importOrders(*db, handWritten({{c.key, c.value}}, c.page));
        EXPECT_EQ(r.imported, 0) << c.key.toStdString();
        EXPECT_EQ(r.skipped, 1);
        // The title repeats the number as the file gives it, so when «Номер» itself is too long
        // the title shows the long value instead of 41.
        EXPECT_EQ(r.lines.value(0), u"Платежка № %1 от 14.12.2026 (строка 7): пропущена — "_s.arg(
                                        c.key == u"Номер"_s ? c.value : u"41"_s) +
                                        c.reason);
    }
    EXPECT_EQ(orderCount(*db), 0);
}

// A file as another program writes it, ordinary and budget orders with UINs and long bank names, in
// each code page: every order stored, warned about as export warns, and written back the same.
TEST_F(OrderExchangeTest, HandWrittenFileRoundTripsInEachCodePage)
{
    // Today's date is pinned so that the expected warnings do not change with the day the test
    // runs.
    setTodayOverride(QDate(2026, 12, 21));
    const QString longBank =
        u"Публичное акционерное общество \"Межрегиональный коммерческий банк развития связи и "
        u"информатики\" (Северо-Западный филиал в городе)"_s;
    ASSERT_GT(longBank.size() + 12, 100) << "longer than the bank fields were";
    reopenEmpty();
    for (const CodePage page : {CodePage::Windows, CodePage::Dos, CodePage::Utf8}) {
        SCOPED_TRACE(int(page));
        // Each pass imports the same two orders. Without emptying the table, the second pass would
        // find them stored and skip them as duplicates.
        data::Statement(data::rawHandle(db->sql()), u"DELETE FROM PLAT"_s).exec();
        const QByteArray ordinary = handWritten({{u"ПолучательБанк1"_s, longBank},
                                                 {u"ПолучательБанк2"_s, u"г. Тверь"_s},
                                                 {u"ОКАТО"_s, QString()}},
                                                page);
        // Date, payer's account and amount are the same as in the ordinary order, so the number 42
        // is what keeps this one from being taken for a duplicate.
        const QByteArray budget = handWritten({{u"Номер"_s, u"42"_s},
                                               {u"ПолучательСчет"_s, u"03100643000000018500"_s},
                                               {u"ПолучательБИК"_s, u"017003983"_s},
                                               {u"ПолучательКорсчет"_s, u"40102810445370000059"_s},
                                               {u"ПолучательИНН"_s, u"7727406020"_s},
                                               {u"Код"_s, u"18209965194320187310"_s},
                                               {u"СтатусСоставителя"_s, u"20"_s},
                                               {u"ПоказательКБК"_s, u"18201061201010000510"_s},
                                               {u"ОКАТО"_s, u"45378000"_s},
                                               {u"ПоказательОснования"_s, u"0"_s},
                                               {u"ПоказательПериода"_s, u"0"_s},
                                               {u"ПоказательНомера"_s, u"202612140012345"_s},
                                               {u"ПоказательДаты"_s, u"0"_s},
                                               {u"ПоказательТипа"_s, QString()}},
                                              page);
        const ImportReport a = importOrders(*db, ordinary);
        const ImportReport b = importOrders(*db, budget);
        EXPECT_EQ(a.imported + b.imported, 2)
            << a.lines.join(u'\n').toStdString() << b.lines.join(u'\n').toStdString();
        EXPECT_EQ(a.warnings, QStringList());
        // The outdated status code gives a warning, but the order is still stored.
        EXPECT_EQ(b.warnings,
                  QStringList({u"Платежка № 42 от 14.12.2026 (строка 7): Статус составителя (поле "
                               u"101): код «20» действовал по 31.03.2026"_s}));
        const QList<StoredOrder> stored = readOrdersBetween(*db, QDate(2026, 12, 14), QDate(2026, 12, 14));
        ASSERT_EQ(stored.size(), 2);
        // The file splits the bank into name and place, while the order keeps them in one field
        // joined by a space. The export below has to split them again at the same point.
        EXPECT_EQ(stored[0].text(u"DstBank"_s), longBank + u" г. Тверь"_s);
        EXPECT_EQ(stored[1].text(u"UIN"_s), u"18209965194320187310"_s);
        EXPECT_EQ(stored[1].text(u"DocNo"_s), u"202612140012345"_s) << "field 108 holds 15 characters";
        EXPECT_EQ(stored[0].text(u"UIN"_s), QString()) << "«0» is no UIN";

        // Orders that came in as UTF-8 are sent back in the Windows code page, and the decoder has
        // to follow the same choice as the export.
        QStringDecoder d(codecName(page == CodePage::Utf8 ? CodePage::Windows : page));
        const QString back =
            d(exportOrders(stored, fixedOptions(page == CodePage::Utf8 ? CodePage::Windows : page)));
        EXPECT_TRUE(back.contains(u"ПолучательБанк1=%1\r\nПолучательБанк2=г. Тверь\r\n"_s.arg(longBank)));
        // The ordinary order was stored with an empty UIN, and the export turns that back into
        // «0». The budget order has its own number, hence exactly one match.
        EXPECT_EQ(back.count(u"Код=0\r\n"_s), 1);
        EXPECT_TRUE(back.contains(u"Код=18209965194320187310\r\n"_s));
        EXPECT_EQ(back.count(u"ОКАТО="_s), 1) << "only the budget payment carries field 105";
        EXPECT_TRUE(back.contains(u"ОКАТО=45378000\r\n"_s));
    }
    // Removes the pinned date, so that later tests in the same process see the real one.
    setTodayOverride(std::nullopt);
}

TEST_F(OrderExchangeTest, ImportTrimsAndKeepsABankNameOfFullLength)
{
    reopenEmpty();
    // 150 letters, 5 characters of « банк» and 5 more letters make 160, the longest name the field
    // accepts. With a space and the 7 characters of «г. Энск» it would need 168, so there is no
    // room for the place.
    const QString fullName = QString(150, u'Б') + u" банк"_s + QString(5, u'к');
    ASSERT_EQ(fullName.size(), 160);
    const ImportReport r = importOrders(
        *db, handWritten({{u"ПлательщикИНН"_s, u" 1234567894 "_s}, {u"ПолучательБанк1"_s, fullName}}));
    ASSERT_EQ(r.imported, 1) << r.lines.join(u'\n').toStdString();
    // The place is dropped with a note, rather than the name being cut or the order refused.
    EXPECT_EQ(r.notes, QStringList({u"Платежка № 41 от 14.12.2026 (строка 7): место банка «г. Энск» не "
                                    u"поместилось в поле банка получателя и не сохранено"_s}));
    const QList<StoredOrder> stored = readOrdersBetween(*db, QDate(2026, 12, 14), QDate(2026, 12, 14));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].text(u"DstBank"_s), fullName);
    // The spaces written around the number in the file are gone from the stored value.
    EXPECT_EQ(stored[0].text(u"SrcINN"_s), u"1234567894"_s);
}

TEST_F(OrderExchangeTest, UndefinedByteOfWindows1251IsReportedByLine)
{
    QByteArray bytes = handWritten({});
    const QByteArray priority = QStringEncoder("windows-1251")(u"Очередность=5"_s);
    // If the line were not found, the replace below would do nothing and the test would import an
    // unchanged file.
    ASSERT_TRUE(bytes.contains(priority));
    // The byte is added at the end of the «Очередность» line, the 30th of the file, so the error
    // must point there.
    bytes.replace(priority, priority + "\x98");
    try {
        importOrders(*db, bytes);
        ADD_FAILURE() << "imported";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.line(), 30);
        EXPECT_EQ(e.message(), u"строка 30: байт 0x98, не определенный в кодировке Windows (1251)"_s);
    }
}

TEST_F(OrderExchangeTest, AnExportThatFailsPartWayKeepsTheOldFileAndNamesTheCause)
{
    const QList<StoredOrder> orders = readOrdersBetween(*db, QDate(2025, 1, 1), QDate(2025, 1, 31));
    const QString path = dir.filePath(u"kl_to_1c.txt"_s);
    exportOrdersToFile(orders, fixedOptions(), path);
    // The size of a complete export of the same orders, from which the limits below are derived.
    const qint64 size = QFileInfo(path).size();
    // The three limits make the write fail at its very start, half way through, and with a single
    // byte still to go.
    for (const qint64 limit : {qint64(0), size / 2, size - 1}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(test::failedWrite(path, limit, [&] { exportOrdersToFile(orders, fixedOptions(), path); }),
                  u"Не удается сохранить файл \"%1\": на диске нет свободного места"_s.arg(path));
    }
}

// The command-line export opens a file only for reading, so a file of the version before has no UIN
// column: its orders are still read and sent, with «Код=0».
TEST_F(OrderExchangeTest, AFileWithoutTheUinColumnIsExportedWhenOpenedForReading)
{
    if (test::onServer())
        GTEST_SKIP() << "a file of an earlier version is an SQLite file";
    // Dropping the column and setting back the version number turn the current file into one of
    // the earlier layout.
    data::execSql(data::rawHandle(db->sql()), u"ALTER TABLE PLAT DROP COLUMN UIN"_s);
    data::execSql(data::rawHandle(db->sql()), u"PRAGMA user_version = 4"_s);
    db.reset();
    data::Database old(u"read-only"_s);
    old.setPath(dir.path() + u"/db"_s);
    // Read-only is requested before open, so the file is opened in that mode from the start and
    // keeps its old layout.
    old.setReadOnlyRequested(true);
    old.open();
    const QList<StoredOrder> orders = readOrdersBetween(old, QDate(2025, 1, 1), QDate(2025, 1, 31));
    ASSERT_EQ(orders.size(), 2);
    // The key is absent from the order, not present with a null value. The export has to cope with
    // that and still give the bytes of the fixture.
    EXPECT_FALSE(orders[0].values.contains(u"UIN"_s));
    EXPECT_EQ(exportOrders(orders, fixedOptions()), test::readFile(Fixture));
}
