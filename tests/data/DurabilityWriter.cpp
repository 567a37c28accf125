// A writer for the durability test: appends payment orders to the database in FOLDER until it is
// killed, and prints "ID No RemLength" for each order once its post has returned. Every third order
// is edited again after its post, so that updates are interrupted as well as inserts.
// With "batch", the orders are written in write batches of one to eight orders, each order naming
// its batch and the batch's size as its payer ("Пакет SEED-N из SIZE"); an order is acknowledged
// once its batch has ended.
// With "open" in place of the seed, it only opens the database, which upgrades an older file, and
// ends.
#include "data/Engine.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

using namespace kestrel::data;

namespace {

void acknowledge(qint64 id, int no, qsizetype remLength)
{
    // One write() per line: a kill never leaves half a line that reads as an acknowledgement.
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%lld %d %lld\n", static_cast<long long>(id), no,
                                static_cast<long long>(remLength));
    if (::write(STDOUT_FILENO, line, size_t(n)) != n)
        std::_Exit(3);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3 && !(argc == 4 && QByteArray(argv[3]) == "batch")) {
        std::fprintf(stderr,
                     "usage: durability_writer FOLDER SEED [batch] | durability_writer FOLDER open\n");
        return 2;
    }
    try {
        Database db;
        db.setPath(QString::fromLocal8Bit(argv[1]));
        db.open();
        if (QByteArray(argv[2]) == "open")
            return 0; // the upgrade of an older file, run by the open, is what is killed

        const bool batched = argc == 4;
        QRandomGenerator random(QByteArray(argv[2]).toUInt());
        Table plat(u"PLAT.DB"_s);
        plat.open();
        struct Written
        {
            qint64 id;
            int no;
            qsizetype remLength;
        };
        int no = 0;
        for (int batchNo = 1;; ++batchNo) {
            const int size = batched ? 1 + int(random.bounded(8)) : 1;
            const QString payer =
                u"Пакет %1-%2 из %3"_s.arg(QString::fromLatin1(argv[2])).arg(batchNo).arg(size);
            std::optional<WriteBatch> batch;
            if (batched)
                batch.emplace();
            std::vector<Written> written;
            for (int k = 0; k < size; ++k) {
                ++no;
                // Long remarks spill into overflow pages, so a kill can land in the middle of one.
                QString rem(qsizetype(random.bounded(6000)), QChar(u'А' + no % 32));
                plat.append();
                plat.fieldByName(u"No"_s).setValue(no);
                plat.fieldByName(u"SrcName"_s).setValue(batched ? payer : u"Плательщик %1"_s.arg(no));
                plat.fieldByName(u"Rem"_s).setValue(rem);
                plat.post();
                const qint64 id = plat.fieldByName(u"ID"_s).value().toLongLong();
                if (no % 3 == 0) {
                    rem.append(QString(qsizetype(random.bounded(3000)), u'я'));
                    plat.edit();
                    plat.fieldByName(u"Rem"_s).setValue(rem);
                    plat.post();
                }
                written.push_back({id, no, rem.size()});
            }
            if (batch)
                batch->commit();
            for (const Written& w : written)
                acknowledge(w.id, w.no, w.remLength);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "durability_writer: %s\n", e.what());
        return 1;
    }
}
