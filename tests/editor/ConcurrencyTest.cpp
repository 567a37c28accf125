// Eight bookkeepers posting at once, each a process of its own on the same database: no order lost,
// no number given twice, no directory edit laid over another one unnoticed.
// KESTREL_CONCURRENCY_ORDERS sets the orders per client (100 by default; 1000 for a full run). On
// the test server (KESTREL_TEST_PG) the clients share a server database instead of a file.

#include "TestSupport.h"
#include "data/Engine.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace kestrel::test {
namespace {

TEST(Concurrency, EightClientsLoseNothingAndNumberWithoutDuplicates)
{
    constexpr int Clients = 8;
    const int perClient = qEnvironmentVariableIsSet("KESTREL_CONCURRENCY_ORDERS")
                              ? qEnvironmentVariableIntValue("KESTREL_CONCURRENCY_ORDERS")
                              : 100;
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/DB"_s;
    auto db = freshDatabase(folder);
    const int payer = addRow(u"Enterprise.DB"_s, {{u"ShortName"_s, u"Плательщик"_s}, {u"IsSrc"_s, true}});
    QStringList shared;
    for (const QString& name : {u"Банк"_s, u"Налоговая"_s, u"Поставщик"_s})
        shared << QString::number(addRow(u"Enterprise.DB"_s, {{u"ShortName"_s, name}, {u"Code"_s, u"0"_s}}));
    // The numbering starts from 0, so that the proposals of both rules are numbers.
    addRow(u"PLAT.DB"_s, {{u"No"_s, 0}, {u"Src"_s, payer}});
    const QString target = db->path(); // the folder, or the test server's database
    db.reset();

    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<QProcess>> clients;
    for (int c = 0; c < Clients; ++c) {
        auto p = std::make_unique<QProcess>();
        p->setProgram(QStringLiteral(KESTREL_CONCURRENCY_CLIENT));
        p->setArguments(
            QStringList{target, QString::number(c), QString::number(perClient), QString::number(payer)} +
            shared);
        p->start();
        clients.push_back(std::move(p));
    }
    std::map<int, int> acknowledged; // order ID -> its number
    std::map<int, int> edits;        // enterprise ID -> edits stored
    int conflicts = 0, busy = 0, renumbered = 0;
    for (auto& p : clients) {
        ASSERT_TRUE(p->waitForFinished(600000));
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> w = line.split(' ');
            if (w[0] == "order")
                EXPECT_TRUE(acknowledged.emplace(w[1].toInt(), w[2].toInt()).second) << "one ID twice";
            else if (w[0] == "edited")
                ++edits[w[1].toInt()];
            else if (w[0] == "conflict")
                ++conflicts;
            else if (w[0] == "busy")
                ++busy;
            else if (w[0] == "renumbered")
                ++renumbered;
            else
                EXPECT_TRUE(line.isEmpty()) << line.toStdString();
        }
    }
    const qint64 elapsed = timer.elapsed();
    std::printf("%d clients x %d orders: %lld ms; %d conflicts reported, %d busy waits, %d renumbered\n",
                Clients, perClient, qint64(elapsed), conflicts, busy, renumbered);

    db = std::make_unique<data::Database>();
    db->setPath(target);
    db->open();
    ASSERT_EQ(int(acknowledged.size()), Clients * perClient);
    data::Table plat(u"PLAT.DB"_s);
    plat.open();
    EXPECT_EQ(plat.recordCount(), Clients * perClient + 1) << "no order lost, none stored twice";
    for (const auto& [id, no] : acknowledged) {
        ASSERT_TRUE(plat.findKey(id)) << "order " << id << " is gone";
        EXPECT_EQ(plat.fieldByName(u"No"_s).asInteger(), no) << "order " << id;
    }
    QList<int> numbers;
    for (plat.first(); !plat.eof(); plat.next())
        numbers << plat.fieldByName(u"No"_s).asInteger();
    std::sort(numbers.begin(), numbers.end());
    for (int i = 0; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], i) << "the numbers run 0.." << Clients * perClient
                                 << " without a repeat or gap";

    // Every raise of a counter that was stored counts: one laid over another unnoticed would be lost.
    data::Table enterprise(u"Enterprise.DB"_s);
    enterprise.open();
    int total = 0;
    for (const QString& id : shared) {
        ASSERT_TRUE(enterprise.findKey(id.toInt()));
        EXPECT_EQ(enterprise.fieldByName(u"Code"_s).asString().toInt(), edits[id.toInt()])
            << "enterprise " << id.toStdString();
        total += edits[id.toInt()];
    }
    EXPECT_EQ(total, Clients * perClient) << "each client stored each of its edits, after the conflicts";
}

} // namespace
} // namespace kestrel::test
