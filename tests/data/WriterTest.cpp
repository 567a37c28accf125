// Writing rows: what a post stores, values that do not fit their fields, checked statements and
// their messages, and writes beside another copy of the program on the same file.

#include "StorageFixture.h"
#include "data/BadValue.h"
#include "data/RowSource.h"
#include "data/SqlWriter.h"

#include <chrono>
#include <future>
#include <sqlite3.h>
#include <thread>

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::data;
using kestrel::test::StorageFixture;

namespace {

// Another copy of the program in the middle of a write: it holds the write lock for a while, having
// stored a bank already, then commits.
class OtherCopyWriting
{
public:
    // Returns once the other thread has run its insert, so whatever the test does next meets a
    // write in progress. The thread uses a bare SQLite handle, apart from the program's own
    // connections.
    OtherCopyWriting(const QString& file, int holdMs)
    {
        std::promise<void> locked;
        auto ready = locked.get_future();
        // The thread outlives the constructor, so it takes copies of the file name and the time;
        // the promise is taken by reference and used only before the sleep.
        m_thread = std::thread([file, holdMs, &locked] {
            sqlite3* h = nullptr;
            sqlite3_open(file.toUtf8().constData(), &h);
            // BEGIN IMMEDIATE takes the write lock at once instead of at the first write. The new
            // bank stays invisible to other connections until the COMMIT.
            sqlite3_exec(h, "BEGIN IMMEDIATE; INSERT INTO BANK (Name) VALUES ('Чужой банк')", nullptr,
                         nullptr, nullptr);
            locked.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(h);
        });
        // Without this wait the test could post before the lock is taken and would prove nothing
        // about waiting.
        ready.wait();
    }
    // Joining waits out the hold, the commit and the closing of the handle, so the write is over
    // when the object's scope ends. A std::thread destroyed without a join would end the process.
    ~OtherCopyWriting() { m_thread.join(); }

private:
    std::thread m_thread;
};

class WriterTest : public StorageFixture
{
protected:
    // Banks "Банк 001" … in name order.
    void storeBanks(int count)
    {
        QStringList rows;
        // Padding to three digits makes the order of names the order of numbers: "Банк 002" comes
        // before "Банк 010". A count of zero would leave VALUES without rows, which is an SQL
        // error.
        for (int i = 1; i <= count; ++i)
            rows << u"('Банк %1')"_s.arg(i, 3, 10, QLatin1Char('0'));
        exec(u"INSERT INTO BANK (Name) VALUES "_s + rows.join(u", "_s));
    }
    // Opens one more connection to the fixture's folder. Tables and queries choose it by the name
    // given to their constructors, so names must differ among connections that are open together.
    // The caller owns it and has to keep it as long as the data sets that use it; declaring it
    // before them does that.
    std::unique_ptr<Database> connect(const QString& name, int busyMs = 5000)
    {
        auto d = std::make_unique<Database>(name);
        d->setPath(folder);
        d->setBusyTimeout(busyMs);
        d->open();
        return d;
    }
    // The bank window's list: opened and read only in part.
    static void openPartly(Query& list, int rows)
    {
        list.setSql(u"SELECT * FROM Bank ORDER BY %ORDER"_s);
        list.setMacro(u"ORDER"_s, u"Name"_s);
        list.open();
        // Opening stands on the first row, so the list ends on row number rows + 1: three steps
        // leave it on "Банк 004".
        for (int i = 0; i < rows; ++i)
            list.next();
    }
    // Hides the fixture's function of the same name: this one returns text and can ask through any
    // connection, which shows what that connection itself reads.
    static QString scalar(const QString& sql, const QString& connection = QString::fromLatin1("aKestrel"))
    {
        Query q(connection);
        q.setSql(sql);
        q.open();
        return q.fieldByNumber(0).asString();
    }
};

// In SQLite a connection that is still reading keeps the snapshot it began with, and cannot write
// from it once another connection has committed. A busy timeout does not help there, because
// waiting does not renew the snapshot, so the unread list must not hold it during a post.
TEST_F(WriterTest, AnUnreadQueryDoesNotRefuseWritesAfterAnotherCopyWrote)
{
    KESTREL_SQLITE_ONLY();
    storeBanks(200);
    auto mine = connect(u"mine"_s);
    auto other = connect(u"other"_s);
    Query list(u"mine"_s);
    openPartly(list, 3);
    EXPECT_EQ(list.fieldByName(u"Name"_s).asString(), u"Банк 004"_s);

    Table theirs(u"BANK"_s, u"other"_s);
    theirs.open();
    theirs.append();
    theirs.fieldByName(u"Name"_s).setValue(u"Юг-банк"_s);
    theirs.post();

    Table ours(u"BANK"_s, u"mine"_s);
    ours.open();
    ours.edit();
    ours.fieldByName(u"BIK"_s).setValue(u"044525225"_s);
    ours.post(); // refused at once while the list kept its old snapshot
    ours.append();
    ours.fieldByName(u"Name"_s).setValue(u"Яблоко-банк"_s);
    ours.post();

    // The list reads on from where it stood, in the database as it is now.
    QStringList rest;
    // Steps before the first reading, because the fourth row was checked above.
    for (list.next(); !list.eof(); list.next())
        rest << list.fieldByName(u"Name"_s).asString();
    ASSERT_FALSE(rest.isEmpty());
    EXPECT_EQ(rest.first(), u"Банк 005"_s);
    EXPECT_EQ(rest.size(), 196 + 2) << "the rows after the fourth, and both new banks";
    // Both new names sort after each "Банк", so they fall in the part of the list still to be
    // read.
    EXPECT_EQ(rest.mid(rest.size() - 2), (QStringList{u"Юг-банк"_s, u"Яблоко-банк"_s}));
}

TEST_F(WriterTest, AWriteBesideAnUnreadQueryWaitsForTheOtherCopy)
{
    KESTREL_SQLITE_ONLY();
    storeBanks(100);
    const QString file = Database::fileIn(folder);
    struct Case
    {
        int busyMs, holdMs;
        bool waits;
    };
    // In the first case the lock is held for 300 ms and the post may wait 5000, so it succeeds. In
    // the second the post gives up after 150 ms while the lock is held for 1000.
    for (const Case c : {Case{5000, 300, true}, Case{150, 1000, false}}) {
        const QString name = u"mine%1"_s.arg(c.busyMs);
        auto mine = connect(name, c.busyMs);
        Query list(name);
        openPartly(list, 2);
        Table ours(u"BANK"_s, name);
        ours.open();
        ours.edit();
        // The case's own timeout serves as the value, so the check at the end cannot be satisfied
        // by what the other case stored.
        ours.fieldByName(u"BIK"_s).setValue(QString::number(c.busyMs));
        {
            // The edit was begun before the lock is taken, so only the post meets the other copy.
            OtherCopyWriting other(file, c.holdMs);
            if (c.waits) {
                EXPECT_NO_THROW(ours.post()) << "waits while the other copy writes";
            } else {
                try {
                    ours.post();
                    ADD_FAILURE() << "posted while another copy held the database longer than the wait";
                } catch (const DatabaseError& e) {
                    EXPECT_TRUE(e.message().startsWith(
                        u"База данных занята другой копией программы. Повторите действие позже"_s))
                        << e.what();
                    EXPECT_EQ(ours.state(), DataSetState::Edit) << "the change is kept";
                }
            }
        }
        // The other copy has been joined by now and its lock is gone. In the second case this
        // stores the change that the refused post kept.
        ours.post();
        EXPECT_EQ(scalar(u"SELECT BIK FROM Bank WHERE ID = 1"_s, name), QString::number(c.busyMs));
        list.next();
        // Two steps left the list on the third bank, so the next is the fourth. The other copy's
        // "Чужой банк" sorts after all of them and does not shift it.
        EXPECT_EQ(list.fieldByName(u"Name"_s).asString(), u"Банк 004"_s) << c.busyMs;
    }
}

TEST_F(WriterTest, ALiveQueryReadsOnAfterItsOwnWritesWithoutLosingARow)
{
    storeBanks(40);
    Query live;
    live.setSql(u"SELECT * FROM Bank ORDER BY ID"_s);
    live.setLive(true);
    live.open();
    // Four forward and two back leave the query on the third bank with rows beyond it already
    // read, so the deletion falls among the rows it holds.
    live.moveBy(4);
    live.moveBy(-2);
    ASSERT_EQ(live.fieldByName(u"Name"_s).asString(), u"Банк 003"_s);
    live.deleteRecord();
    QStringList names;
    for (; !live.eof(); live.next())
        names << live.fieldByName(u"Name"_s).asString();
    // Of 40 banks two lie behind the position and the third is deleted, which leaves 37. Going on
    // by a count of rows would skip one here, since the deletion moves each later row up a place.
    ASSERT_EQ(names.size(), 37) << names.join(u","_s).toStdString();
    EXPECT_EQ(names.first(), u"Банк 004"_s);
    EXPECT_EQ(names[3], u"Банк 007"_s) << "the first row read after the write";
    EXPECT_EQ(names.last(), u"Банк 040"_s);
}

// A row that a hand edit or an import left with values its fields cannot hold.
class BadRowTest : public WriterTest
{
protected:
    void SetUp() override
    {
        WriterTest::SetUp();
        KESTREL_SQLITE_ONLY(); // values of another type in a column
        Table t(u"PLAT"_s);
        t.open();
        // The first row is spoiled below; the second stays good, to show that one bad row does not
        // block the others.
        for (int n : {1, 2}) {
            t.append();
            t.fieldByName(u"No"_s).setValue(n);
            t.post();
        }
        // 4294967297 is 2^32 + 1, so cut to 32 bits it would pass for 1, the number the row had
        // before. The date has the right form but names a day that does not exist, and the blob
        // stands in a text column.
        exec(u"UPDATE PLAT SET No = 4294967297, Total = 'много', Date = '2024-02-30', Rem = X'00FF10' "
             "WHERE ID = 1"_s);
    }
    // The stored values of the bad row, as SQLite holds them.
    QString storedRow()
    {
        // typeof tells a number from a text that prints the same, hex makes the blob readable, and
        // ifnull keeps an empty PlatOrder from turning the whole result into NULL. The answer is a
        // single text, so no bad field has to be read for it.
        return scalar(
            u"SELECT typeof(No) || ':' || No || '|' || typeof(Total) || ':' || Total || '|' || Date "
            "|| '|' || hex(Rem) || '|' || ifnull(PlatOrder, '') FROM PLAT WHERE ID = 1"_s);
    }
};

TEST_F(BadRowTest, ValuesThatDoNotFitAreErrorsNamingTableRowAndField)
{
    KESTREL_SQLITE_ONLY();
    Table t(u"PLAT"_s);
    t.open();
    struct Case
    {
        const char* field;
        QString message;
    };
    const Case cases[] = {
        {"No", u"Таблица PLAT, запись ID=1, поле No: значение 4294967297 вне допустимого диапазона"_s},
        {"Total", u"Таблица PLAT, запись ID=1, поле Total: значение «много» не является числом"_s},
        {"Date", u"Таблица PLAT, запись ID=1, поле Date: значение «2024-02-30» не является датой"_s},
        {"Rem", u"Таблица PLAT, запись ID=1, поле Rem: двоичные данные (байтов: 3) вместо текста"_s},
    };
    for (const Case& c : cases) {
        // The table stands on the bad row after opening, and the same field object is asked in
        // each way below: reading the value throws, while the display text gives the marker.
        Field& f = t.fieldByName(QString::fromLatin1(c.field));
        try {
            (void)f.value();
            ADD_FAILURE() << c.field << " read as " << f.displayText().toStdString();
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_THROW((void)f.asString(), DatabaseError) << c.field;
        EXPECT_TRUE(f.isBad()) << c.field;
        // A bad value must not pass for an empty one, or the data in the row would seem to be
        // missing.
        EXPECT_FALSE(f.isNull()) << c.field;
        EXPECT_EQ(f.displayText(), errorMarker()) << "a grid shows the marker in place of " << c.field;
    }
    // The rest of the table stays usable.
    const auto rows = t.rowSource().rows(*t.rowSource().positionOf(t.bookmark().row), 6);
    // Six rows are asked for and the two that exist are returned. The assertion also guards the
    // use of rows[1] below.
    ASSERT_EQ(rows.size(), 2u);
    // Takes the value from the fetched row by the field's index, without moving the table off the
    // bad row.
    EXPECT_EQ(t.fieldByName(u"No"_s).textOf(DataSet::rowValue(rows[1], t.fieldByName(u"No"_s).index())),
              u"2"_s);
    EXPECT_TRUE(t.locate(u"No"_s, 2));
    EXPECT_EQ(t.fieldByName(u"ID"_s).asInteger(), 2);
    t.first();
    EXPECT_EQ(t.fieldByName(u"ID"_s).asInteger(), 1);
    // The difference is 1, which is what 4294967297 becomes when cut to 32 bits. A search
    // comparing cut values would find the bad row here.
    EXPECT_FALSE(t.locate(u"No"_s, 4294967297.0 - 4294967296.0)) << "a bad value is no other value";
}

TEST_F(BadRowTest, APostStoresOnlyTheFieldsThatChanged)
{
    KESTREL_SQLITE_ONLY();
    const QString before = storedRow();
    EXPECT_EQ(before, u"integer:4294967297|text:много|2024-02-30|00FF10|"_s);
    // Runs the same edit on a table and on a live query. SrcShortName is set and then emptied
    // again, so the post must leave NULL in it and not an empty text; the bad fields are not
    // touched.
    auto changeOrder = [&](DataSet& ds, const QString& order) {
        ds.open();
        ds.edit();
        ds.fieldByName(u"PlatOrder"_s).setValue(order);
        ds.fieldByName(u"SrcShortName"_s).setValue(u"Восток"_s);
        ds.fieldByName(u"SrcShortName"_s).setValue(QVariant());
        ds.post();
        EXPECT_EQ(ds.fieldByName(u"PlatOrder"_s).asString(), order);
        EXPECT_TRUE(ds.fieldByName(u"No"_s).isBad()) << "re-read as stored";
    };
    Table table(u"PLAT"_s);
    changeOrder(table, u"5"_s);
    // PlatOrder comes last in the joined text and was empty, so the expected row is the old one
    // with the digit added. A post that wrote all fields back would alter the part before it.
    EXPECT_EQ(storedRow(), before + u"5"_s) << "a table post";
    Query live;
    live.setSql(u"SELECT * FROM Plat ORDER BY ID"_s);
    live.setLive(true);
    changeOrder(live, u"3"_s);
    EXPECT_EQ(storedRow(), before + u"3"_s) << "a live query post";
    EXPECT_EQ(scalar(u"SELECT typeof(SrcShortName) FROM PLAT WHERE ID = 1"_s), u"null"_s);

    // Writing a field replaces its bad value; reading a bad value into another field is refused.
    // The table reads the live query's change first: a post over a row it read before would be
    // refused as another user's change.
    table.refresh();
    table.edit();
    // The exception comes from reading the date, before setValue is called. SrcShortName gets
    // nothing, and the edit goes on to the next assignment.
    EXPECT_THROW(table.fieldByName(u"SrcShortName"_s).setValue(table.fieldByName(u"Date"_s).value()),
                 DatabaseError);
    table.fieldByName(u"No"_s).setValue(7);
    table.post();
    EXPECT_EQ(table.fieldByName(u"No"_s).asInteger(), 7);
    // Only No was replaced; the post left the bad Total beside it as it was.
    EXPECT_TRUE(table.fieldByName(u"Total"_s).isBad());
}

TEST_F(WriterTest, TheSortMacroTakesOnlyAColumnOfTheResult)
{
    storeBanks(3);
    struct Case
    {
        QString clause;
        QString first; // empty: refused
    };
    // A column may be written in any letter case, in double quotes, and with DESC. A text in
    // single quotes, a second statement and a further sort term are refused, as is a properly
    // quoted name that the result does not have.
    const Case cases[] = {
        {u"Name"_s, u"Банк 001"_s},
        {u"Name DESC"_s, u"Банк 003"_s},
        {u"name desc"_s, u"Банк 003"_s},
        {u"\"Name\""_s, u"Банк 001"_s},
        {u"NoSuch"_s, {}},
        {u"'Name'"_s, {}},
        {u"Name; DROP TABLE Bank"_s, {}},
        {u"Name DESC, (SELECT 1)"_s, {}},
        {u"\"Na\"\"me\""_s, {}},
    };
    for (const Case& c : cases) {
        Query q;
        q.setSql(u"SELECT * FROM Bank ORDER BY %ORDER"_s);
        q.setMacro(u"ORDER"_s, c.clause);
        if (c.first.isEmpty()) {
            // The clause is refused when the query is opened; setMacro above takes it without
            // complaint.
            EXPECT_THROW(q.open(), DatabaseError) << c.clause.toStdString();
            EXPECT_FALSE(q.active());
        } else {
            q.open();
            EXPECT_EQ(q.fieldByName(u"Name"_s).asString(), c.first) << c.clause.toStdString();
        }
    }
    // All three banks are still there, so the clause with DROP TABLE was not carried out.
    EXPECT_EQ(scalar(u"SELECT count(*) FROM Bank"_s), u"3"_s);
    Query q;
    q.setSql(u"SELECT * FROM Bank ORDER BY %ORDER"_s);
    // A near miss for the existing column BIK.
    q.setMacro(u"ORDER"_s, u"BIC"_s);
    try {
        q.open();
        FAIL();
    } catch (const DatabaseError& e) {
        // SQLite would read an unknown quoted name as a text and sort by it; a server refuses the
        // statement itself.
        if (test::onServer())
            EXPECT_TRUE(e.message().contains(u"bic"_s, Qt::CaseInsensitive)) << e.message().toStdString();
        else
            EXPECT_EQ(e.message(), u"Нельзя упорядочить по полю «BIC»: в запросе нет такого поля"_s);
    }
    // A double quote inside a name is doubled, so it cannot end the quoted name early.
    EXPECT_EQ(quoteIdentifier(u"Na\"me"_s), u"\"Na\"\"me\""_s);
}

TEST_F(WriterTest, FailuresSayWhatFailedInRussianAndKeepSQLitesText)
{
    KESTREL_SQLITE_ONLY();
    struct Case
    {
        QString engine, user;
    };
    // Qt's driver adds its own words, such as "Unable to fetch row", after SQLite's text. They are
    // cut off, and SQLite's part is kept behind the Russian sentence; the last case has no such
    // ending.
    const Case cases[] = {
        {u"database is locked Unable to fetch row"_s,
         u"База данных занята другой копией программы. Повторите действие позже — database is locked"_s},
        {u"UNIQUE constraint failed: PLAT.ID Unable to execute statement"_s,
         u"Нарушено ограничение целостности данных — UNIQUE constraint failed: PLAT.ID"_s},
        {u"attempt to write a readonly database Unable to commit transaction"_s,
         u"База данных доступна только для чтения — attempt to write a readonly database"_s},
        {u"database or disk is full"_s, u"Диск переполнен — database or disk is full"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DatabaseError::fromSql(c.engine).message(), c.user);

    exec(u"INSERT INTO PLAT (ID, No) VALUES (5, 1)"_s);
    try {
        exec(u"INSERT INTO PLAT (ID, No) VALUES (5, 2)"_s);
        FAIL();
    } catch (const DatabaseError& e) {
        // Behind the name of the action the Russian sentence goes on in lower case, unlike the
        // same sentence standing alone above.
        EXPECT_EQ(
            e.message(),
            u"Выполнение запроса: нарушено ограничение целостности данных — UNIQUE constraint failed: PLAT.ID"_s);
    }
    EXPECT_THROW(exec(u"UPDATE PLAT SET No = 3; DELETE FROM PLAT"_s), DatabaseError)
        << "a second statement is refused, not dropped";
    // The one order is still there, so the DELETE behind the semicolon did not run.
    EXPECT_EQ(scalar(u"SELECT count(*) FROM PLAT"_s), u"1"_s);

    // A statement that cannot be prepared says what it was for.
    Table banks(u"BANK"_s);
    // Opened while the table still exists, so the failures below come from the later statements
    // and not from open().
    banks.open();
    exec(u"DROP TABLE BANK"_s);
    try {
        banks.recordCount();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), u"Чтение таблицы BANK: ошибка в SQL-запросе — no such table: BANK"_s);
    }
    // Nothing fails until the post, whose message names the writing of a new row where the count
    // above named the reading of the table.
    banks.append();
    banks.fieldByName(u"Name"_s).setValue(u"Новый"_s);
    try {
        banks.post();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(),
                  u"Запись новой строки таблицы BANK: ошибка в SQL-запросе — no such table: BANK"_s);
    }
}

TEST_F(WriterTest, ClosingTheDatabaseClosesItsDataSets)
{
    storeBanks(50);
    Table t(u"BANK"_s);
    t.open();
    // Both data sets are left in the middle of their rows, so the closing meets reads that are not
    // finished.
    t.next();
    Query q;
    openPartly(q, 2);
    db->close();
    EXPECT_FALSE(t.active());
    EXPECT_FALSE(q.active());
    EXPECT_THROW(Database::byName(u"aKestrel"_s), DatabaseError);
    db->open();
    t.open();
    // Opened without setting the text or the macro again: closing the database ends the reading
    // but keeps the query's definition. It starts from the first row, not from where it stood.
    q.open();
    EXPECT_EQ(t.recordCount(), 50);
    EXPECT_EQ(q.fieldByName(u"Name"_s).asString(), u"Банк 001"_s);
}

} // namespace
