// Text columns that an earlier version declared too short for their contents (KBK held 10
// characters, a budget classification code has 20) are widened in place on the first writable open.
#include "StorageFixture.h"
#include "data/Schema.h"
#include "data/Statement.h"
#include "data/Upgrade.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

using namespace kestrel;
using namespace kestrel::data;

namespace {

// Twenty digits, so the value fills VARCHAR(20) exactly and is ten too many for the narrow column.
const QString Kbk20 = u"18210102010011000110"_s;

class TextWidthUpgradeTest : public kestrel::test::StorageFixture
{
protected:
    // PLAT as the versions before made it, KBK declared VARCHAR(10), with one budget order; the
    // file says it has had the two steps before this one.
    void makeNarrowKbk()
    {
        // SQLite drops a table's indexes with it, so the statements below can make both the table
        // and its indexes again under the same names.
        sql(u"DROP TABLE PLAT"_s);
        for (QString statement : createStatements(*findTable(u"PLAT"_s))) {
            // This matches the exact text of the declaration. If the schema spelled it
            // differently, nothing would be replaced and the table would come out wide, which the
            // first checks of the widening test would report.
            statement.replace(u"\"KBK\" VARCHAR(20)"_s, u"\"KBK\" VARCHAR(10)"_s);
            sql(statement);
        }
        // The ID is given rather than assigned, so the tests can look for row 4 and expect the
        // table's ID counter to stand at 4. The KBK has ten characters, all that the old
        // declaration allows.
        sql(u"INSERT INTO PLAT (ID, No, Total, KBK, OKATO) VALUES (4, 7, 12345600, '1821010201', '45397000')"_s);
        sql(u"PRAGMA user_version = 2"_s);
    }
    // Opens a table of its own, so the answer comes from the database and not from a row the
    // caller's table still holds. A failed locate is reported without ending the helper, since
    // googletest's ASSERT macros need a function that returns void.
    QString kbkOf(int id)
    {
        Table plat(u"PLAT.DB"_s);
        plat.open();
        EXPECT_TRUE(plat.locate(u"ID"_s, id));
        return plat.fieldByName(u"KBK"_s).asString();
    }
};

} // namespace

TEST_F(TextWidthUpgradeTest, KbkTakesTwentyDigits)
{
    KESTREL_SQLITE_ONLY();
    const FieldDef* kbk = findTable(u"PLAT"_s)->field(u"KBK"_s);
    ASSERT_TRUE(kbk);
    EXPECT_EQ(kbk->size, 20);
    EXPECT_FALSE(needsWiderTextColumns(db->sql())) << "a new database has the width already";
    Table plat(u"PLAT.DB"_s);
    plat.open();
    plat.append();
    plat.fieldByName(u"KBK"_s).setValue(Kbk20);
    plat.post();
    // The ID was assigned by the database, so it is read back from the posted row before that row
    // is looked up again.
    EXPECT_EQ(kbkOf(plat.fieldByName(u"ID"_s).asInteger()), Kbk20);
}

TEST_F(TextWidthUpgradeTest, NarrowKbkOfAnEarlierFileIsWidenedOnOpenAndKeepsItsRows)
{
    KESTREL_SQLITE_ONLY();
    makeNarrowKbk();
    // Checked before the reopening to prove that the narrow table was really made; otherwise the
    // rest would pass with nothing to upgrade.
    EXPECT_TRUE(needsWiderTextColumns(db->sql()));
    EXPECT_TRUE(missingSchemaItems(db->sql()).contains(
        u"field PLAT.DB.KBK of type VARCHAR(20) (found VARCHAR(10))"_s))
        << missingSchemaItems(db->sql()).join(u"\n"_s).toStdString();
    // The upgrade runs inside open(), so the connection has to be closed first.
    db->close();
    db->open();

    EXPECT_FALSE(db->upgradeBackup().isEmpty()) << "a copy is made before the change";
    EXPECT_EQ(storedSchemaVersion(db->sql()), schemaVersion());
    // Asks SQLite for the declared type, independently of the program's own field definitions.
    EXPECT_EQ(scalar(u"SELECT type FROM pragma_table_info('PLAT') WHERE name = 'KBK'"_s).toString(),
              u"VARCHAR(20)"_s);
    EXPECT_EQ(missingSchemaItems(db->sql()), QStringList()) << "check agrees with the schema";
    EXPECT_EQ(scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
    // In SQL, joining with NULL gives NULL, so losing any one of the four values fails this single
    // comparison.
    EXPECT_EQ(scalar(u"SELECT KBK || ' ' || OKATO || ' ' || Total || ' ' || No FROM PLAT WHERE ID = 4"_s)
                  .toString(),
              u"1821010201 45397000 12345600 7"_s);
    // SQLite keeps the highest ID given out in sqlite_sequence and deletes that entry when the
    // table is dropped. An upgrade that lost it could give a deleted order's ID to a new one.
    EXPECT_EQ(scalar(u"SELECT seq FROM sqlite_sequence WHERE name = 'PLAT'"_s).toInt(), 4);
    EXPECT_EQ(
        scalar(u"SELECT count(*) FROM sqlite_master WHERE tbl_name = 'PLAT' AND type = 'index'"_s).toInt(),
        findTable(u"PLAT"_s)->indexes.size());

    Table plat(u"PLAT.DB"_s);
    plat.open();
    ASSERT_TRUE(plat.locate(u"ID"_s, 4));
    plat.edit();
    plat.fieldByName(u"KBK"_s).setValue(Kbk20);
    plat.post();
    EXPECT_EQ(kbkOf(4), Kbk20);
    EXPECT_FALSE(needsWiderTextColumns(db->sql()));
}

// A file that had the three earlier steps: bank names of 100 characters, basis document numbers of 12
// and no UIN column. The two steps after them widen the columns and add the UIN, keeping every row.
TEST_F(TextWidthUpgradeTest, BankNamesAreWidenedAndTheUinAddedToAFileOfTheVersionBefore)
{
    KESTREL_SQLITE_ONLY();
    sql(u"DROP TABLE PLAT"_s);
    sql(u"DROP TABLE BANK"_s);
    for (const char* table : {"PLAT", "BANK"})
        for (QString statement : createStatements(*findTable(QString::fromLatin1(table)))) {
            statement.replace(u"\"SrcBank\" VARCHAR(160)"_s, u"\"SrcBank\" VARCHAR(100)"_s);
            statement.replace(u"\"DstBank\" VARCHAR(160)"_s, u"\"DstBank\" VARCHAR(100)"_s);
            statement.replace(u"\"Name\" VARCHAR(160)"_s, u"\"Name\" VARCHAR(100)"_s);
            statement.replace(u"\"DocNo\" VARCHAR(15)"_s, u"\"DocNo\" VARCHAR(12)"_s);
            // The comma in front goes with the column, which leaves a valid column list. A
            // replacement whose text does not occur in a statement leaves that statement as it
            // was, so both tables can share all five.
            statement.replace(u", \"UIN\" VARCHAR(25)"_s, QString());
            sql(statement);
        }
    sql(u"INSERT INTO PLAT (ID, No, Total, DstBank) VALUES (9, 3, 10000, 'АО \"ТЕСТБАНК\" г. Энск')"_s);
    sql(u"INSERT INTO BANK (ID, Name, BIK) VALUES (2, 'АО \"ТЕСТБАНК\" г. Энск', '049999001')"_s);
    sql(u"PRAGMA user_version = 3"_s);
    EXPECT_TRUE(needsUinColumn(db->sql()));
    EXPECT_TRUE(needsWiderTextColumns(db->sql()));

    db->close();
    db->open();
    EXPECT_FALSE(db->upgradeBackup().isEmpty()) << "a copy is made before the change";
    EXPECT_EQ(storedSchemaVersion(db->sql()), schemaVersion());
    EXPECT_EQ(missingSchemaItems(db->sql()), QStringList());
    EXPECT_FALSE(needsUinColumn(db->sql()));
    // Without ifnull the empty UIN would turn the whole joined text into NULL, and the bank name
    // could not be compared.
    EXPECT_EQ(scalar(u"SELECT DstBank || '|' || ifnull(UIN, 'null') FROM PLAT WHERE ID = 9"_s).toString(),
              u"АО \"ТЕСТБАНК\" г. Энск|null"_s);
    EXPECT_EQ(scalar(u"SELECT Name FROM BANK WHERE ID = 2"_s).toString(), u"АО \"ТЕСТБАНК\" г. Энск"_s);
    EXPECT_EQ(
        scalar(u"SELECT count(*) FROM sqlite_master WHERE tbl_name = 'BANK' AND type = 'index'"_s).toInt(),
        1);

    // 150 letters and a town of nine characters padded to ten make 160, the full width of the
    // column. The padding is a trailing space, so the length read back below also shows that it is
    // not trimmed.
    const QString name160 = QString(150, u'Б') + u" г. Тверь"_s.leftJustified(10, u' ');
    Table plat(u"PLAT.DB"_s);
    plat.open();
    ASSERT_TRUE(plat.locate(u"ID"_s, 9));
    plat.edit();
    plat.fieldByName(u"DstBank"_s).setValue(name160);
    plat.fieldByName(u"UIN"_s).setValue(u"1820996519432018731012345"_s);
    plat.fieldByName(u"DocNo"_s).setValue(u"123456789012345"_s);
    plat.post();
    // SQLite's length() counts characters of a text, not bytes, so Cyrillic letters count once
    // each. The UIN of 25 digits and the document number of 15 fill their columns exactly too.
    EXPECT_EQ(
        scalar(u"SELECT length(DstBank) || ' ' || UIN || ' ' || DocNo FROM PLAT WHERE ID = 9"_s).toString(),
        u"160 1820996519432018731012345 123456789012345"_s);
}
