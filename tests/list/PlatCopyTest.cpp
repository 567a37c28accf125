/*
 * Checks copyPlatFields between two tables opened on PLAT.DB, one standing on a pattern order and
 * one on another order put into edit. The ID stays, the other checked fields take the pattern's
 * values, and keepNumber decides whose number remains.
 */
#include "list/PlatCopy.h"

#include "ListFixture.h"

namespace kestrel::test {

namespace {

class PlatCopyTest : public ListFixture
{
};

} // namespace

TEST_F(PlatCopyTest, EveryFieldButTheIdIsCopiedInOrderAndTheNumberOnlyWhenAsked)
{
    const int pattern = addRow(u"PLAT.DB"_s, {{u"No"_s, 12},
                                              {u"Total"_s, 150.5},
                                              {u"DstName"_s, u"Заря"_s},
                                              {u"NDSSTR"_s, u"НДС 20%"_s},
                                              {u"NDS"_s, 20.0},
                                              {u"UIN"_s, u"18209965245312345678"_s}});
    // KBK and SrcName are filled here but not in the pattern, so the copy has to clear them, not
    // just skip the nulls of its source.
    const int other =
        addRow(u"PLAT.DB"_s, {{u"No"_s, 40}, {u"KBK"_s, u"182"_s}, {u"SrcName"_s, u"Старое"_s}});
    for (const bool keepNumber : {false, true}) {
        SCOPED_TRACE(keepNumber);
        data::Table source(u"PLAT.DB"_s), target(u"PLAT.DB"_s);
        source.open();
        target.open();
        ASSERT_TRUE(source.findKey(pattern));
        ASSERT_TRUE(target.findKey(other));
        target.edit();
        copyPlatFields(source, target, keepNumber);
        EXPECT_EQ(target.fieldByName(u"ID"_s).asInteger(), other);
        EXPECT_EQ(target.fieldByName(u"No"_s).asInteger(), keepNumber ? 40 : 12);
        EXPECT_EQ(target.fieldByName(u"DstName"_s).asString(), u"Заря"_s);
        EXPECT_EQ(target.fieldByName(u"NDSSTR"_s).asString(), u"НДС 20%"_s);
        EXPECT_EQ(target.fieldByName(u"UIN"_s).asString(), u"18209965245312345678"_s)
            << "a template carries it";
        EXPECT_TRUE(target.fieldByName(u"KBK"_s).isNull()) << "an empty source value empties the field";
        EXPECT_TRUE(target.fieldByName(u"SrcName"_s).isNull());
        // Dropping the edit leaves the stored row as it was, so the second round starts again from
        // number 40 and a filled KBK.
        target.cancel();
    }
    const QStringList& order = platCopyFields();
    EXPECT_EQ(order.size(), 41);
    EXPECT_LT(order.indexOf(u"NDSSTR"_s), order.indexOf(u"NDS"_s)) << "the rate after its line";
}

} // namespace kestrel::test
