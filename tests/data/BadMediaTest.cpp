// Files and media that are not what the program hopes for: damaged data, an empty file, an
// interrupted init, read-only media and a full disk.

#include "StorageFixture.h"
#include "cli/CliCommands.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <sqlite3.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::data;
using kestrel::test::StorageFixture;
using kestrel::test::Unwritable;

namespace {

// Brings a database into a bad state, then looks at it from outside: check runs the command line's
// check inside the test process and hands back its exit code and error text, while openFailure
// returns the message of a failed open. Tests that damage the file close the fixture's connection
// first, so that the bytes are changed under no open database. Others kill a real init process,
// ask for the failure messages directly, or take away the right to write and try both reading and
// writing.
int check(const QString& folder, QString* errText = nullptr)
{
    QString o, e;
    QTextStream out(&o), err(&e);
    const int rc = cli::run({u"check"_s, folder}, out, err);
    err.flush();
    if (errText)
        *errText = e;
    return rc;
}

// Opens the folder on a connection of its own name, apart from the fixture's, and turns the thrown
// Error into its message. An empty result means the open succeeded, so a test looking for the file
// name in it then fails.
QString openFailure(const QString& folder)
{
    Database d(u"probe"_s);
    d.setPath(folder);
    try {
        d.open();
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

class BadMediaTest : public StorageFixture
{
protected:
    // Needs the fixture's database open. No runs from 1 to n while the number in Rem starts at 0,
    // and each row is posted by itself.
    void addOrders(int n)
    {
        Table t(u"PLAT.DB"_s);
        t.open();
        for (int i = 0; i < n; ++i) {
            t.append();
            t.fieldByName(u"No"_s).setValue(i + 1);
            t.fieldByName(u"Rem"_s).setValue(u"Оплата по счету %1 от поставщика"_s.arg(i));
            t.post();
        }
    }
    QString file() const { return Database::fileIn(folder); }
};

TEST_F(BadMediaTest, CheckFindsValuesTheirFieldsCannotHold)
{
    KESTREL_SQLITE_ONLY();
    addOrders(3);
    addEnterprise(u"Восток"_s);
    db->close();
    // The undamaged data must pass first, or a later exit code of 1 would prove nothing about the
    // damage.
    ASSERT_EQ(check(folder), 0);
    // Several values are wrong only on a closer look: 4294967297 is 2^32 + 1 and would become a
    // harmless 1 if cut to 32 bits, and 2024-02-30 has the form of a date but names no real day.
    // SQLite stores them all because a column's declared type does not bind its values.
    const struct
    {
        const char* damage;
        const char* report;
    } cases[] = {
        {"UPDATE PLAT SET No = 'abc' WHERE ID = 1", "PLAT.DB.No: 1 value(s) not a 32-bit integer"},
        {"UPDATE PLAT SET No = 4294967297 WHERE ID = 2", "PLAT.DB.No: 1 value(s) not a 32-bit integer"},
        {"UPDATE PLAT SET Date = '2024-02-30' WHERE ID = 1", "PLAT.DB.Date: 1 value(s) not a date"},
        {"UPDATE PLAT SET Total = 'много' WHERE ID = 3", "PLAT.DB.Total: 1 value(s) not an amount"},
        {"UPDATE PLAT SET Total = 12.5 WHERE ID = 1", "PLAT.DB.Total: 1 value(s) not an amount"},
        {"UPDATE PLAT SET Rem = x'00ff' WHERE ID = 2", "PLAT.DB.Rem: 1 value(s) not a text"},
        {"UPDATE Enterprise SET IsSrc = 7", "Enterprise.DB.IsSrc: 1 value(s) not a flag"},
        {"UPDATE Enterprise SET ShortName_fold = 'запад'",
         "Enterprise.DB.ShortName_fold: 1 stale folded key"},
    };
    for (const auto& c : cases) {
        // Another tool writes what the program never would.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(file()).constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, c.damage, nullptr, nullptr, nullptr), SQLITE_OK) << c.damage;
        // Closed before the check, so that this connection holds no lock on the file the check is
        // about to read.
        sqlite3_close(raw);
        QString err;
        EXPECT_EQ(check(folder, &err), 1) << c.damage;
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.report))) << c.damage << "\n" << err.toStdString();
        // Mended for the next case; the emptied key is computed again by the program.
        db->open();
        // Resets every PLAT column that a case touches, whichever case has just run; No = ID
        // brings back the 1, 2, 3 that addOrders wrote.
        exec(u"UPDATE PLAT SET No = ID, Date = NULL, Total = NULL, Rem = NULL"_s);
        exec(u"UPDATE Enterprise SET IsSrc = 1, ShortName_fold = NULL"_s);
        db->close();
        // Proves the mending worked, so the next case's report can come only from its own damage.
        ASSERT_EQ(check(folder, &err), 0) << err.toStdString();
    }
}

TEST_F(BadMediaTest, CheckFailsOnAFileWithEveryFifthPageOverwritten)
{
    KESTREL_SQLITE_ONLY();
    addOrders(600);
    db->close();
    ASSERT_EQ(check(folder), 0);
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray head = f.read(100);
    // The SQLite header keeps the page size in bytes 16 and 17, high byte first: 0x10 0x00 gives
    // 4096. The uchar casts keep a byte above 0x7F from turning negative.
    const int pageSize = (uchar(head[16]) << 8) | uchar(head[17]);
    const qint64 pages = f.size() / pageSize;
    ASSERT_GT(pages, 20);
    // Pages count from 0 here, so the one with the file header is spared and the file still looks
    // like a database. With 21 pages, the fewest allowed above, pages 4, 9, 14 and 19 are
    // overwritten.
    for (qint64 p = 4; p < pages; p += 5) {
        f.seek(p * pageSize);
        f.write(QByteArray(pageSize, char(0xA5)));
    }
    f.close();
    QString err;
    EXPECT_EQ(check(folder, &err), 1);
    EXPECT_TRUE(err.contains(u"integrity"_s) || err.contains(u"поврежден"_s)) << err.toStdString();
}

TEST_F(BadMediaTest, AFileThatIsNoDatabaseIsReportedAndLeftAlone)
{
    KESTREL_SQLITE_ONLY();
    db->close();
    // An empty file, plain junk, and junk behind a genuine signature. The length 16 is given
    // because the signature includes its closing zero byte, which a plain C string would drop.
    const struct
    {
        QByteArray bytes;
        const char* why;
    } cases[] = {
        {QByteArray(), "он пуст"},
        {QByteArray(8192, 'x'), ""},
        {QByteArray("SQLite format 3\0", 16) + QByteArray(8176, char(0x5A)), ""},
    };
    for (const auto& c : cases) {
        QFile::remove(file());
        kestrel::test::writeFile(file(), c.bytes);
        const QString msg = openFailure(folder);
        EXPECT_TRUE(msg.contains(file())) << msg.toStdString();
        EXPECT_TRUE(msg.contains(u"не является базой данных"_s) || msg.contains(u"поврежден"_s))
            << msg.toStdString();
        EXPECT_TRUE(msg.contains(QString::fromUtf8(c.why))) << msg.toStdString();
        QString err;
        EXPECT_EQ(check(folder, &err), 1);
        EXPECT_TRUE(err.contains(u"не является базой данных"_s) || err.contains(u"поврежден"_s))
            << err.toStdString();
        // Compared after both the open and the check have run. SQLite itself takes an empty file
        // for a new database, so the first case would change if anything were written through it.
        EXPECT_EQ(kestrel::test::readFile(file()), c.bytes) << "the file is not turned into a database";
    }
}

TEST(InitTest, AKilledInitLeavesNoDatabaseAndCanBeRunAgain)
{
    QTemporaryDir dir;
    const QString cli = QStringLiteral(KESTREL_BIN_DIR "/kestrel-cli");
    ASSERT_TRUE(QFileInfo::exists(cli));
    int killedBeforeTheEnd = 0;
    for (int round = 0; round < 25; ++round) {
        const QString folder = dir.path() + u"/db%1"_s.arg(round);
        QProcess p;
        p.start(cli, {u"init"_s, folder});
        ASSERT_TRUE(p.waitForStarted());
        // Waits between 2 and just under 40 milliseconds, so that over 25 rounds the kill lands at
        // different points of init.
        QThread::usleep(QRandomGenerator::global()->bounded(2000, 40000));
        ::kill(pid_t(p.processId()), SIGKILL);
        // The process must be gone before its folder is examined, or it could still be changing
        // the files.
        p.waitForFinished();
        const QString file = Database::fileIn(folder);
        // A database under its final name must already be complete, which the check below demands.
        // When there is none, init runs again over whatever the killed run left in the folder.
        if (!QFileInfo::exists(file)) {
            ++killedBeforeTheEnd;
            QString o, e;
            QTextStream out(&o), err(&e);
            ASSERT_EQ(cli::run({u"init"_s, folder}, out, err), 0) << e.toStdString();
        }
        EXPECT_EQ(check(folder), 0) << "round " << round;
        // Holds for both outcomes: a finished init leaves no such file, and a repeated one must
        // not leave the killed run's behind.
        EXPECT_FALSE(QFileInfo::exists(file + u".new"_s));
    }
    EXPECT_GT(killedBeforeTheEnd, 0) << "no kill came early enough to test anything";
}

TEST(OpenFailureTest, MessagesNameTheFileAndTheCause)
{
    const QString file = u"/media/cd/DB/kestrel.sqlite"_s;
    // The system's errno matters beside SQLite's code: a write error with ENOSPC has to be told as
    // a full disk, while a read error with EIO stays a disk error.
    const struct
    {
        int code, systemErrno;
        const char* cause;
    } cases[] = {
        {SQLITE_FULL, 0, "на диске нет свободного места"},
        {SQLITE_IOERR_WRITE, ENOSPC, "на диске нет свободного места"},
        {SQLITE_IOERR_SHMSIZE, ENOSPC, "на диске нет свободного места"},
        {SQLITE_IOERR_READ, EIO, "ошибка чтения или записи диска"},
        {SQLITE_NOTADB, 0, "не является базой данных"},
        {SQLITE_CORRUPT, 0, "повреждена"},
        {SQLITE_CANTOPEN, ENOENT, "Не удалось открыть файл базы данных"},
        {SQLITE_BUSY, 0, "занята другой копией программы"},
    };
    for (const auto& c : cases) {
        const QString text =
            Database::failureText(file, c.code, c.systemErrno, QString::fromUtf8(sqlite3_errstr(c.code)));
        EXPECT_TRUE(text.contains(file)) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.cause))) << c.code << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(sqlite3_errstr(c.code)))) << text.toStdString();
    }
}

TEST_F(BadMediaTest, ReadOnlyMediaOpenForReadingAndRefuseEveryWrite)
{
    KESTREL_SQLITE_ONLY();
    addEnterprise(u"Альфа"_s);
    addEnterprise(u"Восток"_s);
    addOrders(2);
    db->close();
    // The folder, the file, and the shared-memory file as a reader of a read-only file leaves it.
    for (const QString& target : {folder, file(), file() + u"-shm"_s}) {
        SCOPED_TRACE(target.toStdString());
        // The test lays down both side files itself, empty, before the lock, since the database
        // was closed and this round needs a -shm file to make unwritable.
        if (target.endsWith(u"-shm"_s)) {
            kestrel::test::writeFile(file() + u"-wal"_s, {});
            kestrel::test::writeFile(target, {});
        }
        Unwritable lock(target);
        if (!lock.ok())
            GTEST_SKIP() << "cannot make a file unwritable here";
        ASSERT_NO_THROW(db->open());
        EXPECT_TRUE(db->readOnly());
        {
            Table plat(u"PLAT.DB"_s);
            plat.open();
            plat.last();
            EXPECT_EQ(plat.fieldByName(u"No"_s).asInteger(), 2);
            EXPECT_FALSE(plat.fieldByName(u"No"_s).canModify());
            Table ent(u"Enterprise.DB"_s);
            ent.open();
            EXPECT_TRUE(ent.locate(u"ShortName"_s, u"вос"_s, LocateOptions{true, true, true}));

            // Passes only by the return inside the catch; a write that throws nothing falls
            // through to the failure. The message must name the file and say it is read-only.
            const auto refused = [&](const std::function<void()>& write) {
                try {
                    write();
                } catch (const Error& e) {
                    EXPECT_TRUE(e.message().contains(file())) << e.message().toStdString();
                    EXPECT_TRUE(e.message().contains(u"только для чтения"_s)) << e.message().toStdString();
                    return;
                }
                ADD_FAILURE() << "the write was not refused";
            };
            // append and edit must throw themselves, before any post, so that nobody fills in a
            // record that cannot be stored; the state check below confirms that no edit was begun.
            refused([&] { plat.append(); });
            refused([&] { plat.edit(); });
            refused([&] { plat.deleteRecord(); });
            refused([&] { exec(u"UPDATE PLAT SET No = 5"_s); });
            EXPECT_FALSE(plat.inEditState());
        } // the tables close before the connection does
        db->close();
        // In the -shm round the test made that file itself, so its absence can be asked for only
        // in the other two.
        if (!target.endsWith(u"-shm"_s)) {
            EXPECT_FALSE(QFileInfo::exists(file() + u"-shm"_s))
                << "a reader leaves no files a writer cannot use";
        }
    }
    db->open();
    EXPECT_FALSE(db->readOnly());
    Table plat(u"PLAT.DB"_s);
    plat.open();
    plat.append();
    plat.post();
    // Two orders from the start and the one just posted: none of the refused appends or deletes
    // left a trace, and the same Database object writes again once the locks are gone.
    EXPECT_EQ(plat.recordCount(), 3);
}

} // namespace
