// The record locator: current record first, then the first match in the searched field's index order
// (or the current order), letters compared without regard to case; on no match the cursor stays.

#include "StorageFixture.h"

using namespace kestrel;
using namespace kestrel::data;
using kestrel::test::StorageFixture;

namespace {

class LocateTest : public StorageFixture
{
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        // Stored (ID) order differs from name order on purpose.
        for (const QString& n : {u"Восход"_qs, u"Альфа"_qs, u"Восток"_qs, u"восточный"_qs})
            addEnterprise(n);
    }
};

struct LocateCase
{
    const char* start; // row to stand on first
    const char* text;
    bool partial;
    bool caseInsensitive;
    bool indexSwitch;
    const char* expected; // nullptr: not found, cursor stays on `start`
};

TEST_F(LocateTest, Rule)
{
    const LocateCase cases[] = {
        {"Альфа", "Вос", true, true, true, "Восток"},      // first in ShortName index order
        {"Альфа", "Вос", true, true, false, "Восход"},     // first in the current (ID) order
        {"Восход", "вос", true, true, true, "Восход"},     // the current record is tested first
        {"Альфа", "ВОСТ", true, true, true, "Восток"},     // Cyrillic capitals equal small letters
        {"Альфа", "вост", true, false, true, "восточный"}, // case-sensitive
        {"Альфа", "восток", false, true, true, "Восток"},  // whole value, case-insensitive
        {"Альфа", "Вост", false, true, true, nullptr},     // whole value must match
        {"Восток", "Бета", true, true, true, nullptr},     // no match: the cursor returns
        {"Альфа", "", true, true, true, "Альфа"},          // an empty prefix matches the current record
    };
    Table t(u"Enterprise"_qs);
    t.open();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.partial ? " partial" : " whole"));
        ASSERT_TRUE(t.locate(u"ShortName"_qs, QString::fromUtf8(c.start), {}));
        const bool found = t.locate(u"ShortName"_qs, QString::fromUtf8(c.text),
                                    LocateOptions{c.caseInsensitive, c.partial, c.indexSwitch});
        EXPECT_EQ(found, c.expected != nullptr);
        EXPECT_EQ(t.fieldByName(u"ShortName"_qs).asString(),
                  QString::fromUtf8(c.expected ? c.expected : c.start));
    }
}

TEST_F(LocateTest, FiltersAndNonTextFields)
{
    Table t(u"Enterprise"_qs);
    t.setFilter([](DataSet& d) { return d.fieldByName(u"ShortName"_qs).asString() != u"Восток"_qs; });
    t.open();
    EXPECT_TRUE(t.locate(u"ShortName"_qs, u"вост"_qs, LocateOptions{true, true, true}));
    EXPECT_EQ(t.fieldByName(u"ShortName"_qs).asString(), u"восточный"_qs) << "filtered rows are skipped";

    EXPECT_TRUE(t.locate(u"ID"_qs, 2, {}));
    EXPECT_EQ(t.fieldByName(u"ShortName"_qs).asString(), u"Альфа"_qs);
    EXPECT_FALSE(t.locate(u"ID"_qs, u"abc"_qs, {})) << "a text that is no number finds nothing";
    EXPECT_THROW(t.locate(u"NoField"_qs, u"x"_qs, {}), DatabaseError);
}

TEST_F(LocateTest, PendingEditIsPostedFirst)
{
    Table t(u"Enterprise"_qs);
    t.open();
    t.edit();
    t.fieldByName(u"ShortName"_qs).setValue(u"Омега"_qs);
    EXPECT_TRUE(t.locate(u"ShortName"_qs, u"ом"_qs, LocateOptions{true, true, true}));
    EXPECT_EQ(t.state(), DataSetState::Browse);
    Table check(u"Enterprise"_qs);
    check.open();
    EXPECT_EQ(check.fieldByName(u"ShortName"_qs).asString(), u"Омега"_qs);
}

} // namespace
