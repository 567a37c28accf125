// A writer process killed at random points loses no acknowledged order, never stores part of a write
// batch and never leaves a damaged file.
#include "TestSupport.h"
#include "data/Engine.h"
#include "data/Schema.h"
#include "data/Upgrade.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

using namespace kestrel;

namespace {

struct Acknowledged
{
    int no = 0;
    qsizetype remLength = 0;
};

QString integrityCheck(data::Database& db)
{
    QSqlQuery q(db.sql());
    if (!q.exec(u"PRAGMA integrity_check"_s))
        return u"integrity_check did not run"_s;
    QStringList lines;
    while (q.next())
        lines << q.value(0).toString();
    return lines.join(u'\n');
}

// Every acknowledged order, read back through the storage engine; returns the first difference.
QString missingOrders(const std::map<qint64, Acknowledged>& acked)
{
    data::Table plat(u"PLAT.DB"_s);
    plat.open();
    for (const auto& [id, ack] : acked) {
        if (!plat.findKey(id))
            return u"order %1 is gone"_s.arg(id);
        const int no = plat.fieldByName(u"No"_s).asInteger();
        const qsizetype rem = plat.fieldByName(u"Rem"_s).asString().size();
        if (no != ack.no || rem != ack.remLength)
            return u"order %1 reads No %2, remark of %3 characters; acknowledged No %4, %5 characters"_s
                .arg(id)
                .arg(no)
                .arg(rem)
                .arg(ack.no)
                .arg(ack.remLength);
    }
    return {};
}

// A batch that names its size (DurabilityWriter) is in the file whole or not at all; returns the
// first one that is not.
QString partialBatch(data::Database& db)
{
    QSqlQuery q(db.sql());
    if (!q.exec(u"SELECT SrcName, count(*) FROM PLAT WHERE SrcName LIKE 'Пакет %' GROUP BY SrcName"_s))
        return u"the batches could not be read"_s;
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (name.section(u' ', -1).toInt() != q.value(1).toInt())
            return u"%1: %2 orders stored"_s.arg(name).arg(q.value(1).toInt());
    }
    return {};
}

} // namespace

TEST(Durability, KilledWriterLosesNoAcknowledgedOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + u"/DB"_s;
    data::Database::create(folder);

    constexpr int Runs = 300;
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE("seed " + std::to_string(seed));
    QRandomGenerator random(seed);
    std::map<qint64, Acknowledged> acked;
    int killedBeforeFirstAck = 0;
    int batchedRuns = 0;

    for (int run = 0; run < Runs; ++run) {
        QProcess writer;
        // Every other run writes its orders in write batches: a batch is stored whole or not at all.
        QStringList args{folder, QString::number(random.generate())};
        if (run % 2 == 1) {
            args << u"batch"_s;
            ++batchedRuns;
        }
        writer.start(QString::fromUtf8(KESTREL_DURABILITY_WRITER), args);
        ASSERT_TRUE(writer.waitForStarted()) << writer.errorString().toStdString();
        // Some kills land while the writer opens the database (and recovers the last kill's journal),
        // most while it is posting.
        if (random.bounded(5) == 0) {
            QThread::usleep(random.bounded(30000));
            if (writer.bytesAvailable() == 0)
                ++killedBeforeFirstAck;
        } else {
            ASSERT_TRUE(writer.waitForReadyRead(20000)) << writer.readAllStandardError().toStdString();
            QThread::usleep(random.bounded(25000));
        }
        ::kill(pid_t(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished(20000));
        ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit)
            << "the writer stopped by itself: " << writer.readAllStandardError().toStdString();

        const QList<QByteArray> lines = writer.readAllStandardOutput().split('\n');
        // The last piece is empty or an unfinished line: neither acknowledges anything.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QList<QByteArray> parts = lines[i].split(' ');
            ASSERT_EQ(parts.size(), 3) << lines[i].toStdString();
            acked[parts[0].toLongLong()] = Acknowledged{parts[1].toInt(), parts[2].toLongLong()};
        }

        if (run % 50 == 49 || run == Runs - 1) {
            data::Database db;
            db.setPath(folder);
            db.open();
            ASSERT_EQ(integrityCheck(db), u"ok"_s) << "after run " << run;
            ASSERT_EQ(missingOrders(acked), QString()) << "after run " << run;
            ASSERT_EQ(partialBatch(db), QString()) << "after run " << run;
        }
    }
    // The test is only as good as the spread of its kills: some while opening, most among the posts.
    EXPECT_GT(killedBeforeFirstAck, 0);
    EXPECT_GE(acked.size(), size_t(Runs / 2));
    EXPECT_EQ(batchedRuns, Runs / 2);
}

namespace {

constexpr int UpgradeRows = 20000;

// One query's first number, through a connection of its own that neither upgrades nor finishes an
// upgrade; -1 when it fails.
qint64 rawNumber(const QString& file, const char* sql)
{
    sqlite3* raw = nullptr;
    qint64 n = -1;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        data::Database::registerCollation(raw);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    return n;
}

QString rawText(const QString& file, const char* sql)
{
    sqlite3* raw = nullptr;
    QString text;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    return text;
}

// A database as the version before exact amounts left it: PLAT's "Total" declared MONEY, holding
// REAL roubles, many orders with long remarks, so that an upgrade takes long enough to be killed
// at many points.
void makeOldDatabase(const QString& folder)
{
    data::Database::create(folder);
    const QString file = data::Database::fileIn(folder);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &raw), SQLITE_OK);
    auto run = [&](const QString& sql) {
        ASSERT_EQ(sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sql.toStdString() << ": " << sqlite3_errmsg(raw);
    };
    run(u"BEGIN"_s);
    run(u"DROP TABLE PLAT"_s);
    for (QString statement : data::createStatements(*data::findTable(u"PLAT"_s))) {
        statement.replace(u"\"Total\" "_s + QLatin1String(data::MoneyDeclaredType), u"\"Total\" MONEY"_s);
        run(statement);
    }
    run(u"INSERT INTO PLAT (No, Date, Total, Rem) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
        "FROM n WHERE i < %1) SELECT i, '2024-03-05', i + 0.25, printf('%%.400c', 'р') FROM n"_s.arg(
            UpgradeRows));
    run(u"PRAGMA user_version = 1"_s);
    run(u"COMMIT"_s);
    run(u"PRAGMA journal_mode=DELETE"_s); // one file, to be copied back as it is
    sqlite3_close(raw);
}

} // namespace

// An upgrade killed at any point leaves the file as it was or upgraded, whole, and never more than
// the one copy of it: a stopped copy is made again in its place, a copy of a committed upgrade is
// given its name by the next open.
TEST(Durability, KilledUpgradeLeavesTheOldOrTheNewFileAndOneCopy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + u"/DB"_s;
    makeOldDatabase(folder);
    const QString file = data::Database::fileIn(folder);
    const QString pristine = dir.path() + u"/old.sqlite"_s;
    ASSERT_TRUE(QFile::copy(file, pristine));
    const auto restoreOld = [&] {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(file + QLatin1String(suffix));
        ASSERT_TRUE(QFile::copy(pristine, file));
    };
    const auto copies = [&](const QString& pattern) {
        return QDir(folder)
            .entryList({pattern}, QDir::Files)
            .filter(QRegularExpression(u"(?<!-wal|-shm|-journal)$"_s));
    };
    const qint64 exactSum =
        rawNumber(pristine, "SELECT sum(CAST(round(Total * 10000) AS INTEGER)) FROM PLAT");

    // How long a whole upgrade takes here: the kills are spread over it and a little beyond.
    QElapsedTimer clock;
    clock.start();
    {
        QProcess whole;
        whole.start(QString::fromUtf8(KESTREL_DURABILITY_WRITER), {folder, u"open"_s});
        ASSERT_TRUE(whole.waitForFinished(120000));
        ASSERT_EQ(whole.exitCode(), 0) << whole.readAllStandardError().toStdString();
    }
    const qint64 wholeMicros = clock.nsecsElapsed() / 1000;
    ASSERT_EQ(copies(u"kestrel.sqlite.bak-*"_s).size(), 1);
    for (const QString& c : copies(u"kestrel.sqlite.bak-*"_s))
        QFile::remove(folder + u'/' + c);
    restoreOld();

    constexpr int Runs = 40;
    int killedOld = 0, killedNew = 0, killedFinishing = 0;
    for (int run = 0; run < Runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        QProcess upgrader;
        upgrader.start(QString::fromUtf8(KESTREL_DURABILITY_WRITER), {folder, u"open"_s});
        ASSERT_TRUE(upgrader.waitForStarted());
        QThread::usleep(static_cast<unsigned long>(wholeMicros * 12 / 10 * run / Runs));
        ::kill(pid_t(upgrader.processId()), SIGKILL);
        ASSERT_TRUE(upgrader.waitForFinished(20000));

        ASSERT_EQ(rawText(file, "PRAGMA integrity_check"), u"ok"_s);
        ASSERT_EQ(rawNumber(file, "SELECT count(*) FROM PLAT"), UpgradeRows);
        const qint64 version = rawNumber(file, "PRAGMA user_version");
        if (version == 1) {
            ++killedOld;
            ASSERT_EQ(rawNumber(file, "SELECT count(*) FROM PLAT WHERE typeof(Total) = 'real'"), UpgradeRows);
        } else {
            ASSERT_EQ(version, data::schemaVersion());
            ++killedNew;
            killedFinishing += copies(u"kestrel.sqlite.bak-upgrade"_s).size() == 1;
            ASSERT_EQ(rawNumber(file, "SELECT sum(Total) FROM PLAT"), exactSum);
        }
        ASSERT_LE(copies(u"kestrel.sqlite.bak-upgrade"_s).size(), 1);
        ASSERT_LE(copies(u"kestrel.sqlite.bak-*"_s).size(), 1) << copies(u"*"_s).join(u' ').toStdString();
        if (version != 1) {
            // The file as the old version would have it again, with what the kill left beside it.
            for (const QString& c : copies(u"kestrel.sqlite.bak-2*"_s))
                QFile::remove(folder + u'/' + c);
            restoreOld();
        }
    }
    EXPECT_GT(killedOld, 0);
    EXPECT_GT(killedNew, 0);
    RecordProperty("upgrade_ms", int(wholeMicros / 1000));
    RecordProperty("killed_old", killedOld);
    RecordProperty("killed_new", killedNew);
    RecordProperty("killed_while_compacting", killedFinishing);

    data::Database db;
    db.setPath(folder);
    db.open();
    EXPECT_EQ(copies(u"kestrel.sqlite.bak-*"_s), QStringList{QFileInfo(db.upgradeBackup()).fileName()});
    EXPECT_EQ(rawNumber(db.upgradeBackup(), "SELECT count(*) FROM PLAT WHERE typeof(Total) = 'real'"),
              UpgradeRows);
}
