// The database module: the folder rule, createSQL and getPlatByID.

#include "app/Datab.h"

#include "data/Dirs.h"
#include "data/Engine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace kestrel;

// One argument is taken as the folder, unchanged down to its trailing slash; with none or with two
// the DB folder under OriginDir() is used.
TEST(DatabTest, FolderRule)
{
    const QString def = OriginDir() + u"DB"_s;
    EXPECT_EQ(TDatabases::databaseFolder({}), def);
    EXPECT_EQ(TDatabases::databaseFolder({u"/data/orders"_s}), u"/data/orders"_s);
    EXPECT_EQ(TDatabases::databaseFolder({u"rel/dir/"_s}), u"rel/dir/"_s) << "taken as it is";
    EXPECT_EQ(TDatabases::databaseFolder({u"/a"_s, u"/b"_s}), def) << "two arguments: the default folder";
}

TEST(DatabTest, OpensTheFolderAndFetchesOrders)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/orders"_s;
    // The database has to exist before TDatabases is constructed, since the constructor throws for
    // a missing folder.
    data::Database::create(folder);
    TDatabases dbs({folder});
    EXPECT_TRUE(dbs.db.isConnected());
    EXPECT_EQ(dbs.db.path(), folder);
    EXPECT_EQ(dbs.db.name(), u"aKestrel"_s);

    // The table is given no folder, yet getPlatByID finds the rows posted here, so both work on
    // the database that dbs has opened.
    data::Table plat(u"PLAT.DB"_s);
    plat.open();
    for (int n : {10, 20}) {
        plat.append();
        plat.fieldByName(u"No"_s).setValue(n);
        plat.post();
    }
    // The argument is the record's identifier, not its No: the second row appended has identifier
    // 2 and No 20. With two rows, 0 and 3 lie just outside on either side.
    auto q = dbs.getPlatByID(2);
    EXPECT_EQ(q->fieldByName(u"No"_s).asInteger(), 20);
    for (int id : {0, 3}) {
        try {
            dbs.getPlatByID(id);
            FAIL() << id;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(),
                      u"Не найдена платежка с идентификатором %1 возможно она была удалена"_s.arg(id));
        }
    }
    // The error comes from createSQL itself, so a caller need not wait for the first use of the
    // query to learn that the table is unknown.
    EXPECT_THROW(dbs.createSQL(u"select * from nowhere"_s), DatabaseError);
}

TEST(DatabTest, MissingFolderFailsWithItsName)
{
    QTemporaryDir dir;
    try {
        TDatabases dbs({dir.path() + u"/absent"_s});
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"absent"_s));
    }
}

// The hint depends on the rows of Enterprise.DB at the moment of the call: the same dbs object
// gives it before the row is posted and an empty string after. One enterprise is enough to end it,
// even though the payment lists it also mentions have not been filled here.
TEST(DatabTest, FirstStepHintWhileTheEnterpriseDirectoryIsEmpty)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/orders"_s;
    data::Database::create(folder);
    TDatabases dbs({folder});
    EXPECT_EQ(dbs.firstStepHint(), u"Добавьте свое предприятие («Настройка» → «Предприятия», F9) и заполните "
                                   u"«Вид оплаты» и «Очередность платежа» («Настройка» → «Остальные...»)."_s);
    data::Table enterprises(u"Enterprise.DB"_s);
    enterprises.open();
    enterprises.append();
    enterprises.fieldByName(u"ShortName"_s).setValue(u"Ромашка"_s);
    enterprises.post();
    EXPECT_TRUE(dbs.firstStepHint().isEmpty());
}
