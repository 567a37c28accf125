// The database module: the folder rule, createSQL and getPlatByID.

#include "app/Datab.h"

#include "data/Dirs.h"
#include "data/Engine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestrel;

TEST(DatabTest, FolderRule)
{
    const QString def = OriginDir() + u"DB"_qs;
    EXPECT_EQ(TDatabases::databaseFolder({}), def);
    EXPECT_EQ(TDatabases::databaseFolder({u"/data/orders"_qs}), u"/data/orders"_qs);
    EXPECT_EQ(TDatabases::databaseFolder({u"rel/dir/"_qs}), u"rel/dir/"_qs) << "taken as it is";
    EXPECT_EQ(TDatabases::databaseFolder({u"/a"_qs, u"/b"_qs}), def) << "two arguments: the default folder";
}

TEST(DatabTest, OpensTheFolderAndFetchesOrders)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/orders"_qs;
    data::Database::create(folder);
    TDatabases dbs({folder});
    EXPECT_TRUE(dbs.db.isConnected());
    EXPECT_EQ(dbs.db.path(), folder);
    EXPECT_EQ(dbs.db.name(), u"aKestrel"_qs);

    data::Table plat(u"PLAT.DB"_qs);
    plat.open();
    for (int n : {10, 20}) {
        plat.append();
        plat.fieldByName(u"No"_qs).setValue(n);
        plat.post();
    }
    auto q = dbs.getPlatByID(2);
    EXPECT_EQ(q->fieldByName(u"No"_qs).asInteger(), 20);
    for (int id : {0, 3}) {
        try {
            dbs.getPlatByID(id);
            FAIL() << id;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(),
                      u"Не найдена платежка с идентификатором %1 возможно она была удалена"_qs.arg(id));
        }
    }
    EXPECT_THROW(dbs.createSQL(u"select * from nowhere"_qs), DatabaseError);
}

TEST(DatabTest, MissingFolderFailsWithItsName)
{
    QTemporaryDir dir;
    try {
        TDatabases dbs({dir.path() + u"/absent"_qs});
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"absent"_qs));
    }
}

TEST(DatabTest, FirstStepHintWhileTheEnterpriseDirectoryIsEmpty)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/orders"_qs;
    data::Database::create(folder);
    TDatabases dbs({folder});
    EXPECT_EQ(dbs.firstStepHint(), u"Справочник предприятий пуст. Начните с него: добавьте свое предприятие "
                                   u"в «Настройка» → «Предприятия» (F9)."_qs);
    data::Table enterprises(u"Enterprise.DB"_qs);
    enterprises.open();
    enterprises.append();
    enterprises.fieldByName(u"ShortName"_qs).setValue(u"Ромашка"_qs);
    enterprises.post();
    EXPECT_TRUE(dbs.firstStepHint().isEmpty());
}
