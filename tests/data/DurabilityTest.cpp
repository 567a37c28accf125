// A writer process killed at random points loses no acknowledged order, never stores part of a write
// batch and never leaves a damaged file.
#include "TestSupport.h"
#include "data/Engine.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <map>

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
