// kestrel-cli migrate: a whole database into an empty one in one transaction, checked before commit.
#include "DatabaseFixture.h"
#include "data/Engine.h"
#include "tools/Generator.h"

#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace kestrel::test {
namespace {

struct CliRun
{
    int code = -1;
    QString out, err;
};

CliRun migrate(const QString& from, const QString& to)
{
    QProcess p;
    p.setProgram(QStringLiteral(KESTREL_BIN_DIR "/kestrel-cli"));
    p.setArguments({u"migrate"_s, from, to});
    p.start();
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Every table's rows in key (else storage) order, each value with its storage class, as one text.
QString dump(const QString& folder)
{
    data::Database db(u"dump"_s);
    db.setPath(folder);
    db.setReadOnlyRequested(true);
    db.open();
    QString text;
    for (const auto& t : data::schemaTables()) {
        QSqlQuery q(db.sql());
        const QString order = t.primaryKey.isEmpty() ? u"rowid"_s : data::quoteIdentifier(t.primaryKey);
        EXPECT_TRUE(q.exec(u"SELECT * FROM %1 ORDER BY %2"_s.arg(data::quoteIdentifier(t.name), order)));
        while (q.next()) {
            text += t.name + u':';
            for (int i = 0; i < q.record().count(); ++i)
                text += QString::fromLatin1(q.value(i).typeName()) + u"="_s + q.value(i).toString() + u'|';
            text += u'\n';
        }
    }
    return text;
}

// The number of rows of every table, read through the data layer (either engine).
QList<int> rowCounts(const QString& path)
{
    data::Database db(u"count"_s);
    db.setPath(path);
    db.open();
    QList<int> counts;
    for (const auto& t : data::schemaTables()) {
        data::Table table(t.fileName, u"count"_s);
        table.open();
        counts << table.recordCount();
    }
    return counts;
}

// A new empty database: a folder on SQLite, a schema of its own on the test server.
QString emptyTarget(const QString& folder)
{
    const QString target = onServer() ? freshServerTarget() : folder;
    data::Database::create(target);
    return target;
}

class MigrateTest : public DatabaseFixture
{
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        db.reset();
        source = tempPath(u"source"_s);
        data::generateDatabase(source, {.orders = 120, .enterprises = 12, .banks = 4, .seed = 7});
        data::Database s(u"fill"_s);
        s.setPath(source);
        s.open();
        QSqlQuery q(s.sql());
        // A template, a deleted order's gap in the IDs and a text with quotes and a line break.
        ASSERT_TRUE(q.exec(u"INSERT INTO TTemplates (Name, \"Order\") VALUES ('Аренда', 5)"_s));
        ASSERT_TRUE(q.exec(u"DELETE FROM PLAT WHERE ID = 60"_s));
        ASSERT_TRUE(q.exec(u"UPDATE PLAT SET Rem = 'за \"май\"' || char(10) || 'и июнь' WHERE ID = 7"_s));
    }
    QString source;
};

TEST_F(MigrateTest, CopiesEveryRowWithItsIdentifiersAndNewRowsContinueAfterThem)
{
    // On the test server: the file to the server and back into a new file.
    const QString target = onServer() ? freshServerTarget() : tempPath(u"target"_s);
    const CliRun r = migrate(source, target);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(u"PLAT.DB: строк 119"_s)) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(u"печатная форма платежек 1,"_s)) << r.out.toStdString();
    if (!onServer()) {
        EXPECT_EQ(dump(target), dump(source));
    }

    // The way back, into an empty database made beforehand, gives the same rows again.
    const QString back = tempPath(u"back"_s);
    data::Database::create(back);
    ASSERT_EQ(migrate(target, back).code, 0);
    EXPECT_EQ(dump(back), dump(source));

    db = std::make_unique<data::Database>();
    db->setPath(target);
    db->open();
    data::Table plat(u"PLAT.DB"_s);
    plat.open();
    plat.append();
    plat.post();
    EXPECT_EQ(plat.fieldByName(u"ID"_s).asInteger(), 121) << "a new order follows the copied ones";
}

TEST_F(MigrateTest, RefusesAFilledTargetAndLeavesNothingOfAFailedCopy)
{
    struct Case
    {
        const char* name;
        QString spoil; // SQL run on the source first
        bool filledTarget;
        QString message;
    };
    const Case cases[] = {
        {"filled target", {}, true, u"не пуста: PLAT.DB (строк: 1)"_s},
        {"value that does not fit", u"UPDATE PLAT SET No = 4294967297 WHERE ID = 90"_s, false,
         u"значение 4294967297 вне допустимого диапазона"_s},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = emptyTarget(tempPath(u"target%1"_s.arg(++n)));
        if (c.filledTarget) {
            data::Database t;
            t.setPath(target);
            t.open();
            addRow(u"PLAT.DB"_s, {{u"No"_s, 1}});
        } else {
            data::Database s(u"spoil"_s);
            s.setPath(source);
            s.open();
            QSqlQuery q(s.sql());
            ASSERT_TRUE(q.exec(c.spoil));
        }
        const QList<int> before = rowCounts(target);
        const CliRun r = migrate(source, target);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_EQ(rowCounts(target), before) << "nothing of the copy is stored";
    }
}

} // namespace
} // namespace kestrel::test
