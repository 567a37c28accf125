// The record locator: current record first, then the first match in the searched field's index order
// (or the current order), letters compared without regard to case; on no match the cursor stays.

#include "StorageFixture.h"
#include "data/Format.h"
#include "data/RowSource.h"

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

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
        for (const QString& n : {u"Восход"_s, u"Альфа"_s, u"Восток"_s, u"восточный"_s})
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
    Table t(u"Enterprise"_s);
    t.open();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.partial ? " partial" : " whole"));
        ASSERT_TRUE(t.locate(u"ShortName"_s, QString::fromUtf8(c.start), {}));
        const bool found = t.locate(u"ShortName"_s, QString::fromUtf8(c.text),
                                    LocateOptions{c.caseInsensitive, c.partial, c.indexSwitch});
        EXPECT_EQ(found, c.expected != nullptr);
        EXPECT_EQ(t.fieldByName(u"ShortName"_s).asString(),
                  QString::fromUtf8(c.expected ? c.expected : c.start));
    }
}

// A prefix of the short name in full-name order, as quick search asks it: every start row, with and
// without "from the current row", against the rows stepped one by one and against the filtered
// table, which reads whole rows. Full names tie, are empty or missing; short names differ only in
// case, in ё and е, or are missing.
TEST_F(LocateTest, PrefixInAnotherFieldsOrder)
{
    const std::pair<const char*, const char*> rows[] = {
        {"Восток", "Яхонт"}, {"восток", "Альфа"}, {"Ёлка", "Бета"},   {"елка", "Бета"}, {"Ель", nullptr},
        {nullptr, "Вега"},   {"Вост", ""},        {"ВОСХОД", "Бета"}, {"Ёж", "Яхонт"},  {"вост", "Альфа"},
    };
    {
        Table t(u"Enterprise"_s);
        t.open();
        for (const auto& [shortName, name] : rows) {
            t.append();
            if (shortName)
                t.fieldByName(u"ShortName"_s).setValue(QString::fromUtf8(shortName));
            if (name)
                t.fieldByName(u"Name"_s).setValue(QString::fromUtf8(name));
            t.post();
        }
    }
    const auto byName = [](bool filtered) {
        auto t = std::make_unique<Table>(u"Enterprise"_s);
        t->setIndexFieldNames(u"Name"_s);
        if (filtered)
            t->setFilter([](DataSet&) { return true; });
        t->open();
        return t;
    };
    struct Seen
    {
        qint64 id;
        QString shortName;
    };
    std::vector<Seen> order; // the rows as the table steps through them
    {
        auto t = byName(false);
        for (t->first(); !t->eof(); t->next())
            order.push_back({t->fieldByName(u"ID"_s).asInteger(), t->fieldByName(u"ShortName"_s).asString()});
    }
    ASSERT_EQ(order.size(), 14u);

    auto fast = byName(false), full = byName(true);
    const char* const texts[] = {"В", "вос", "ВОСТ", "востокх", "ё", "Ёл", "е", "ел", "я", ""};
    for (const bool fromCurrent : {false, true})
        for (const char* text : texts)
            for (size_t start = 0; start < order.size(); ++start) {
                const QString typed = QString::fromUtf8(text);
                SCOPED_TRACE(std::string(text) + " from row " + std::to_string(start) +
                             (fromCurrent ? " on" : " first"));
                const auto matches = [&](const Seen& r) {
                    return foldCase(r.shortName.left(typed.size())) == foldCase(typed);
                };
                std::optional<qint64> expected;
                if (matches(order[start]))
                    expected = order[start].id;
                for (size_t i = fromCurrent ? start : 0; !expected && i < order.size(); ++i)
                    if (matches(order[i]))
                        expected = order[i].id;
                for (Table* t : {fast.get(), full.get()}) {
                    ASSERT_TRUE(t->locate(u"ID"_s, order[start].id, {}));
                    EXPECT_EQ(t->rowSource().positionOf(t->bookmark().row), std::optional<qint64>(start));
                    LocateOptions o{true, true, false};
                    o.fromCurrent = fromCurrent;
                    EXPECT_EQ(t->locate(u"ShortName"_s, typed, o), expected.has_value());
                    EXPECT_EQ(t->fieldByName(u"ID"_s).asInteger(), expected.value_or(order[start].id))
                        << (t == full.get() ? "filtered" : "unfiltered");
                    const qint64 at = t->fieldByName(u"ID"_s).asInteger();
                    const auto seen =
                        std::find_if(order.begin(), order.end(), [&](const Seen& r) { return r.id == at; });
                    EXPECT_EQ(t->rowSource().positionOf(t->bookmark().row),
                              std::optional<qint64>(seen - order.begin()));
                }
            }
}

TEST_F(LocateTest, FiltersAndNonTextFields)
{
    Table t(u"Enterprise"_s);
    t.setFilter([](DataSet& d) { return d.fieldByName(u"ShortName"_s).asString() != u"Восток"_s; });
    t.open();
    EXPECT_TRUE(t.locate(u"ShortName"_s, u"вост"_s, LocateOptions{true, true, true}));
    EXPECT_EQ(t.fieldByName(u"ShortName"_s).asString(), u"восточный"_s) << "filtered rows are skipped";

    EXPECT_TRUE(t.locate(u"ID"_s, 2, {}));
    EXPECT_EQ(t.fieldByName(u"ShortName"_s).asString(), u"Альфа"_s);
    EXPECT_FALSE(t.locate(u"ID"_s, u"abc"_s, {})) << "a text that is no number finds nothing";
    EXPECT_THROW(t.locate(u"NoField"_s, u"x"_s, {}), DatabaseError);
}

TEST_F(LocateTest, PendingEditIsPostedFirst)
{
    Table t(u"Enterprise"_s);
    t.open();
    t.edit();
    t.fieldByName(u"ShortName"_s).setValue(u"Омега"_s);
    EXPECT_TRUE(t.locate(u"ShortName"_s, u"ом"_s, LocateOptions{true, true, true}));
    EXPECT_EQ(t.state(), DataSetState::Browse);
    Table check(u"Enterprise"_s);
    check.open();
    EXPECT_EQ(check.fieldByName(u"ShortName"_s).asString(), u"Омега"_s);
}

} // namespace
