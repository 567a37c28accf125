// The Bank of Russia's directory loaded into the bank table: changed, added and closed banks, IDs
// kept, the XML as published and inside its zip.
#include "exchange/BankDirectory.h"

#include "QtPrint.h"
#include "TestSupport.h"
#include "cli/CliCommands.h"
#include "data/Database.h"
#include "data/Statement.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::exchange;

namespace {

QByteArray ed807(const QString& entries, const char* infoType = "FIRR")
{
    // Both values go into one arg() call, which replaces the markers in a single pass, so a
    // percent sign followed by a digit in the entries is not taken for a marker.
    const QString xml =
        u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
        u"<ED807 xmlns=\"urn:cbr-ru:ed:v2.0\" EDNo=\"1\" EDDate=\"2025-01-15\" InfoTypeCode=\"%1\">\n"
        u"%2</ED807>\n"_s.arg(QString::fromLatin1(infoType), entries);
    QStringEncoder e("windows-1251");
    return e(xml);
}

// The name is escaped because bank names contain double quotes, which would end the attribute. The
// town goes in raw, which lets a test write "&#10;" there: as a character reference the line break
// survives XML's attribute normalisation. `extra` is ready-made attribute text, such as a DateOut.
QString entry(const char* bik, const char* name, const char* town, const QString& accounts,
              const char* extra = "", const char* ptType = "20")
{
    return u"<BICDirectoryEntry BIC=\"%1\"><ParticipantInfo NameP=\"%2\" Tnp=\"г\" Nnp=\"%3\" PtType=\"%4\" "
           u"ParticipantStatus=\"PSAC\" %5/>%6</BICDirectoryEntry>\n"_s.arg(
               QString::fromUtf8(bik), QString::fromUtf8(name).toHtmlEscaped(), QString::fromUtf8(town),
               QString::fromUtf8(ptType), QString::fromUtf8(extra), accounts);
}

// The defaults describe a working correspondent account. `inner` is raw XML placed inside the
// element, used by the sample for the restriction that names a successor bank.
QString account(const char* number, const char* type = "CRSA", const char* status = "ACAC",
                const QString& inner = {})
{
    return u"<Accounts Account=\"%1\" RegulationAccountType=\"%2\" CK=\"00\" AccountCBRBIC=\"044525000\" "
           u"DateIn=\"2000-01-01\" AccountStatus=\"%3\">%4</Accounts>"_s.arg(
               QString::fromUtf8(number), QString::fromUtf8(type), QString::fromUtf8(status), inner);
}

// Appends the low byte first, as zip stores its numbers: 0x04034b50 in four bytes comes out as 50
// 4b 03 04, that is "PK" followed by 3 and 4. `bytes` must not exceed 4, because shifting a 32-bit
// value by 32 or more is undefined.
void le(QByteArray& b, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}

QByteArray deflated(const QByteArray& data)
{
    QByteArray body;
    z_stream z{};
    // Negative window bits give a bare deflate stream without zlib's header and checksum, which is
    // what a zip entry of method 8 holds.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream, so it follows deflateInit2. With a buffer of that
    // size a single deflate call with Z_FINISH completes the stream and no loop is needed.
    body.resize(qsizetype(deflateBound(&z, uLong(data.size()))));
    // next_in is declared non-const unless zlib is built for const input; deflate only reads from
    // it, so the cast changes nothing in `data`.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(body.data());
    z.avail_out = uInt(body.size());
    deflate(&z, Z_FINISH);
    // Cuts the buffer from the upper bound down to the bytes really written.
    body.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return body;
}

// `total` blanks deflated, made piece by piece: the archive of a "directory" far too large.
QByteArray deflatedBlanks(qint64 total)
{
    // One block of 1 MiB is fed again and again, so hundreds of megabytes are compressed without
    // ever being in memory whole.
    const QByteArray piece(1 << 20, ' ');
    QByteArray out, buffer(1 << 16, '\0');
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The input comes in whole pieces, so a total that is not a multiple of 1 MiB is rounded up.
    // The 300 << 20 used below takes exactly 300 turns.
    for (qint64 done = 0; done < total; done += piece.size()) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.constData()));
        z.avail_in = uInt(piece.size());
        // Only the last piece may carry Z_FINISH, since it ends the stream. For 300 MiB that is
        // the turn with `done` at 299 MiB.
        const int flush = done + piece.size() >= total ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled output buffer means deflate may still have more to give, so it is
        // called again. Once it leaves room, the piece has been consumed and the next can be set.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            // avail_out is the unused part of the buffer; the rest of it is this call's output.
            out.append(buffer.constData(), buffer.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// A zip archive with one file: `body` stored (method 0) or deflated (8), declaring `size` unpacked.
QByteArray zipEntry(const QByteArray& body, quint32 method, quint32 crc, quint32 size);

// A zip archive with one file, stored or deflated, as the published directory comes.
QByteArray zipOf(const QByteArray& data, bool deflate)
{
    // Zip keeps the checksum and the size of the unpacked data, so both are taken from `data` and
    // not from the deflated body.
    const quint32 crc =
        quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
    return zipEntry(deflate ? deflated(data) : data, deflate ? 8 : 0, crc, quint32(data.size()));
}

// Writes the three parts of an archive in order: the file's local header with name and body, the
// central directory, and the end record that points back to it. `crc` and `size` are written as
// given, never compared with `body`, so a test can declare a false size.
QByteArray zipEntry(const QByteArray& body, quint32 method, quint32 crc, quint32 size)
{
    // The refusal messages for the two damaged archives quote this name, so it must change
    // together with them.
    const QByteArray name = "20250115_ED807_full.xml";
    QByteArray zip;
    le(zip, 0x04034b50, 4);
    le(zip, 20, 2);
    le(zip, 0, 2);
    le(zip, method, 2);
    le(zip, 0, 4);
    le(zip, crc, 4);
    le(zip, quint32(body.size()), 4);
    le(zip, size, 4);
    le(zip, quint32(name.size()), 2);
    le(zip, 0, 2);
    zip += name + body;
    // The archive is built from offset 0, so its length at this point is the offset at which the
    // central directory starts. The end record needs it.
    const quint32 cd = quint32(zip.size());
    le(zip, 0x02014b50, 4);
    le(zip, 20, 2);
    le(zip, 20, 2);
    le(zip, 0, 2);
    // Method, checksum and both sizes repeat the local header's values, so a reader sees the same
    // figures whichever header it goes by.
    le(zip, method, 2);
    le(zip, 0, 4);
    le(zip, crc, 4);
    le(zip, quint32(body.size()), 4);
    le(zip, size, 4);
    le(zip, quint32(name.size()), 2);
    le(zip, 0, 2);
    le(zip, 0, 2);
    le(zip, 0, 2);
    le(zip, 0, 2);
    le(zip, 0, 4);
    // Offset of the local header: zero, because the archive begins with it.
    le(zip, 0, 4);
    zip += name;
    // Must be taken before the end record is appended, or the record would be counted into the
    // directory's size.
    const quint32 cdSize = quint32(zip.size()) - cd;
    le(zip, 0x06054b50, 4);
    le(zip, 0, 2);
    le(zip, 0, 2);
    // The number of entries is written twice, for this disk and for the whole archive; there is
    // one file, so both are 1.
    le(zip, 1, 2);
    le(zip, 1, 2);
    le(zip, cdSize, 4);
    le(zip, cd, 4);
    le(zip, 0, 2);
    return zip;
}

// A row as the test compares it. Equality covers all four fields, and GoogleTest finds PrintTo by
// argument lookup, so a mismatch prints readable rows instead of raw bytes.
struct BankRow
{
    int id;
    QString name, bik, kor;
    friend bool operator==(const BankRow&, const BankRow&) = default;
    friend void PrintTo(const BankRow& r, std::ostream* os)
    {
        *os << r.id << " " << r.name.toStdString() << " " << r.bik.toStdString() << " "
            << r.kor.toStdString();
    }
};

// Sorting by ID makes the result comparable with a literal list and shows at once if a row was
// renumbered or lost.
QList<BankRow> banks(data::Database& db)
{
    data::Statement st(data::rawHandle(db.sql()), u"SELECT ID, Name, BIK, KorAcc FROM BANK ORDER BY ID"_s);
    QList<BankRow> out;
    while (st.step())
        out.append(BankRow{int(st.columnInt(0)), st.column(1, data::FieldType::String).toString(),
                           st.column(2, data::FieldType::String).toString(),
                           st.column(3, data::FieldType::String).toString()});
    st.reset();
    return out;
}

// Three banks in the table; the directory changes one, keeps one, closes one and lists two new ones.
QByteArray sampleDirectory()
{
    // The order counts, as the tests read banks[2] and banks[3]. Against the rows of SetUp the
    // first entry differs in the letter case of its name, the second matches its row, and the
    // fourth has no row and is added. The third, with a closed account, and the fifth, with a
    // DateOut, have no rows either and are reported as closed.
    return ed807(
        entry("044525225", "ПАО Сбербанк", "Москва", account("30101810400000000225")) +
        entry("049999001", "АО \"ТЕСТБАНК\"", "Энск", account("30101810900000000001")) +
        entry(
            "049999002", "АО \"ТЕСТБАНК-2\"", "Энск",
            account(
                "30101810200000000002", "CRSA", "ACDL",
                u"<AccRstrList AccRstr=\"CLRS\" AccRstrDate=\"2024-12-01\" SuccessorBIC=\"049999001\"/>"_s)) +
        entry("017003983", "ОКЦ № 2 ГУ Банка России по ЦФО//УФК по Тульской области", "Тула",
              account("03100643000000018500", "TRSA") + account("40102810445370000059", "UTRA"), "", "52") +
        entry("049999003", "АО \"ЗАКРЫТЫЙ\"", "Энск", account("30101810500000000003"),
              "DateOut=\"2024-06-01\""));
}

class BankDirectoryTest : public ::testing::Test
{
protected:
    // The database must exist before rows are added. The rows get IDs 1, 2 and 3 in this order,
    // which the expected lists rely on.
    void SetUp() override
    {
        db = test::freshDatabase(dir.path() + u"/db"_s);
        test::addRow(u"BANK"_s, {{u"Name"_s, u"ПАО СБЕРБАНК г. Москва"_s},
                                 {u"BIK"_s, u"044525225"_s},
                                 {u"KorAcc"_s, u"30101810400000000225"_s}});
        test::addRow(u"BANK"_s, {{u"Name"_s, u"АО \"ТЕСТБАНК\" г. Энск"_s},
                                 {u"BIK"_s, u"049999001"_s},
                                 {u"KorAcc"_s, u"30101810900000000001"_s}});
        // This BIK is not in the sample directory and the row has no KorAcc: it is the bank a full
        // directory reports as missing, and it must stay in the table.
        test::addRow(u"BANK"_s, {{u"Name"_s, u"Старый банк"_s}, {u"BIK"_s, u"049999777"_s}});
    }
    // Declared before `db` and so destroyed after it: the database is closed before its folder is
    // removed.
    QTemporaryDir dir;
    std::unique_ptr<data::Database> db;
};

} // namespace

TEST_F(BankDirectoryTest, ChangedAddedAndClosedBanks)
{
    // The bare XML, the stored archive and the deflated one must all give the same five banks.
    for (const QByteArray& file :
         {sampleDirectory(), zipOf(sampleDirectory(), false), zipOf(sampleDirectory(), true)}) {
        const BankDirectory d = parseBankDirectory(file, QDate(2025, 1, 15));
        ASSERT_EQ(d.banks.size(), 5);
        EXPECT_EQ(d.banks[3].corrAccount, u"40102810445370000059"_s)
            << "a Treasury unit's single treasury account";
        EXPECT_EQ(d.banks[2].corrAccount, QString()) << "a closed account is not taken";
    }
    std::vector<std::pair<int, int>> progress;
    {
        data::Transaction tx(db->sql());
        const BankLoadReport r = loadBankDirectory(
            data::rawHandle(db->sql()), parseBankDirectory(sampleDirectory(), QDate(2025, 1, 15)),
            [&](int done, int total) { progress.emplace_back(done, total); });
        tx.commit();
        // Of five entries one is added, one changed and one unchanged; the other two are in the
        // closed list.
        EXPECT_EQ(r.added, 1);
        EXPECT_EQ(r.changed, 1);
        EXPECT_EQ(r.unchanged, 1);
        // Closed banks come in the order of the directory, followed by table rows the directory
        // does not have. That is why the list has three lines although only two entries are
        // closed.
        EXPECT_EQ(r.closed,
                  QStringList(
                      {u"БИК 049999002 «АО \"ТЕСТБАНК-2\" г. Энск»: корсчет закрыт (CLRS), правопреемник БИК "
                       u"049999001"_s,
                       u"БИК 049999003 «АО \"ЗАКРЫТЫЙ\" г. Энск»: исключен из справочника с 01.06.2024"_s,
                       u"БИК 049999777 «Старый банк»: нет в справочнике"_s}));
    }
    // Progress counts the directory's entries, five of them, not the rows of the table.
    EXPECT_EQ(progress.back(), std::make_pair(5, 5));
    EXPECT_EQ(banks(*db),
              QList<BankRow>({{1, u"ПАО Сбербанк г. Москва"_s, u"044525225"_s, u"30101810400000000225"_s},
                              {2, u"АО \"ТЕСТБАНК\" г. Энск"_s, u"049999001"_s, u"30101810900000000001"_s},
                              {3, u"Старый банк"_s, u"049999777"_s, QString()},
                              {4, u"ОКЦ № 2 ГУ Банка России по ЦФО//УФК по Тульской области г. Тула"_s,
                               u"017003983"_s, u"40102810445370000059"_s}}))
        << "rows keep their IDs, nothing is deleted, closed banks are not added";
    // The load folds the search keys of the rows it wrote once, at its end.
    data::Statement keys(data::rawHandle(db->sql()),
                         u"SELECT ID, Name_fold FROM BANK WHERE ID IN (2, 4) ORDER BY ID"_s);
    // Row 2 was reported as unchanged and row 4 as added; both must have a key in lower case, with
    // quotes, slashes and the number sign kept.
    QStringList folded;
    while (keys.step())
        folded << keys.column(1, data::FieldType::String).toString();
    keys.reset();
    EXPECT_EQ(folded, QStringList({u"ао \"тестбанк\" г. энск"_s,
                                   u"окц № 2 гу банка россии по цфо//уфк по тульской области г. тула"_s}));
}

TEST_F(BankDirectoryTest, ChangesOnlyFileClosesNothingElse)
{
    // One entry equals its row, the other carries ChangeType "DLTD". Bank 049999777 is not
    // mentioned at all, and in a file of changes that must not count as closed.
    const QByteArray changes =
        ed807(entry("049999001", "АО \"ТЕСТБАНК\"", "Энск", account("30101810900000000001")) +
                  u"<BICDirectoryEntry BIC=\"044525225\" ChangeType=\"DLTD\"><ParticipantInfo NameP=\"ПАО "
                  u"Сбербанк\"/>"
                  u"</BICDirectoryEntry>\n"_s,
              "SIRR");
    data::Transaction tx(db->sql());
    const BankLoadReport r =
        loadBankDirectory(data::rawHandle(db->sql()), parseBankDirectory(changes, QDate(2025, 1, 15)));
    tx.commit();
    // The message shows the name as the table has it, in capitals, not the spelling of the file.
    // With no DateOut in the entry it ends without a date.
    EXPECT_EQ(r.closed, QStringList(u"БИК 044525225 «ПАО СБЕРБАНК г. Москва»: исключен из справочника"_s));
    EXPECT_EQ(banks(*db).size(), 3);
}

TEST_F(BankDirectoryTest, LongNamesKeepTheTownAndBrokenFilesAreNamed)
{
    DirectoryBank b;
    b.name = QString(120, u'Б');
    b.town = u"г. Энск"_s;
    const QString name = bankRowName(b, 100);
    // The blank and the town take 8 characters, so 92 of the 120 letters stay. This name has no
    // blanks, so there is no word boundary to cut at.
    EXPECT_EQ(name.size(), 100);
    EXPECT_TRUE(name.endsWith(u" г. Энск"_s));
    // A name too long for its town beside it is cut between words, never inside one.
    b.name = u"Акционерное общество коммерческий банк «Межрегиональный инвестиционный банк»"_s;
    // A limit of 60 leaves 52 characters for the name. Its first four words take 38 and the fifth
    // would bring it to 55, so it is cut after the fourth, giving 46 with the town.
    EXPECT_EQ(bankRowName(b, 60), u"Акционерное общество коммерческий банк г. Энск"_s);
    EXPECT_EQ(bankRowName(b, 160), b.name + u" г. Энск"_s);

    // The type is trimmed and gets a full stop unless it has one. Without a type the name stands
    // alone; without a name the result is empty, whatever the type.
    const struct
    {
        const char16_t *type, *name, *town;
    } towns[] = {{u"г", u"Тверь", u"г. Тверь"},
                 {u"г.", u"Тверь", u"г. Тверь"},
                 {u" пгт. ", u"Ильинский", u"пгт. Ильинский"},
                 {u"", u"Тверь", u"Тверь"},
                 {u"г", u"", u""}};
    for (const auto& t : towns)
        EXPECT_EQ(townOf(QString::fromUtf16(t.type), QString::fromUtf16(t.name)), QString::fromUtf16(t.town));

    const struct
    {
        QByteArray bytes;
        // Compared as a prefix, so the detail a message adds after it, such as the XML reader's
        // own words, is left open.
        const char* message;
    } cases[] = {
        {ed807(u"<BICDirectoryEntry BIC=\"1\">"_s), "Справочник БИК поврежден: строка 3: "},
        {"<?xml version=\"1.0\"?><ED999/>", "Это не справочник БИК: корневой элемент «ED999», а не ED807"},
        {"PK\x03\x04garbage", "Архив справочника БИК поврежден: нет оглавления"},
        // Values that do not fit the table are refused before anything is stored.
        {ed807(u"<!-- -->\n"_s + entry("0445252251234567890123456789012345678901234", "Банк", "Москва",
                                       account("30101810400000000225"))),
         "Справочник БИК поврежден: строка 4: БИК «0445252251234567890123456789012345678901…» — не 9 цифр"},
        {ed807(entry("044525225", "Банк", "Москва", account("301018104000000002251"))),
         "Справочник БИК поврежден: строка 3: БИК 044525225: корсчет «301018104000000002251» — не 20 цифр"},
        {ed807(entry("044525225", "Банк", "Москва&#10;Два", account("30101810400000000225"))),
         "Справочник БИК поврежден: строка 3: БИК 044525225: в названии или населенном пункте управляющий "
         "знак"},
        // Inflating stops at a size far above a real directory, and never trusts the declared one.
        {zipEntry(deflatedBlanks(300 << 20), 8, 0, 300u << 20),
         "Архив справочника БИК отклонен: файл 20250115_ED807_full.xml в нем больше 256 МБ"},
        {zipEntry(deflated("<ED807/>"), 8, 0, 0xFFFFFFF0u),
         "Архив справочника БИК поврежден: файл 20250115_ED807_full.xml внутри не распаковывается"},
    };
    for (const auto& c : cases) {
        try {
            parseBankDirectory(c.bytes, QDate(2025, 1, 15));
            // Reached only if the parser accepts the bytes; the expected message then tells which
            // case it was.
            ADD_FAILURE() << c.message;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
}

TEST_F(BankDirectoryTest, CommandLine)
{
    const QString file = dir.path() + u"/bik.zip"_s;
    test::writeFile(file, zipOf(sampleDirectory(), true));
    // The command opens the same database itself, so the test closes its own first.
    db.reset();
    QString o, e;
    QTextStream out(&o), err(&e);
    // The other tests pass the date to parseBankDirectory; the command is given none, so today is
    // pinned to the same day.
    test::ScopedToday day(QDate(2025, 1, 15));
    ASSERT_EQ(cli::run({u"import-banks"_s, test::databasePath(dir.path() + u"/db"_s), file}, out, err), 0)
        << e.toStdString();
    // The first four counts add up to 6, not 5: the three banks not working include the table's
    // row that the directory lacks.
    EXPECT_TRUE(o.contains(
        u"банки: добавлено 1, изменено 1, без изменений 1, не работают 3 (записей справочника: 5"_s))
        << o.toStdString();
}
