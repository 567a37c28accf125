// The VAT line's format function with its one floating-point argument.

#include "editor/core/FloatFormat.h"

#include "TestSupport.h"
#include "data/Error.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace kestrel;
using namespace Qt::StringLiterals;

namespace {

// Checks how formatWithFloat() puts one number into a format string. Valid formats are rows of
// this struct, run under a fixed locale because the separators depend on it; invalid ones must
// throw ConvertError with the format quoted in its message.
struct Formatted
{
    QString format;
    double value;
    QString expected; // "," stands for the locale's decimal point, " " for its group separator here
};

TEST(FloatFormatTest, DirectivesForOneNumber)
{
    // Halves round away from zero, so 0.125 with two decimals gives 0.13. Without a precision %f
    // writes two decimals, and an index of 0 lets several directives use the same number.
    const Formatted cases[] = {
        {u"НДС %1.0f%%"_s, 18, u"НДС 18%"_s},
        {u"НДС %1.0f%%"_s, 18.5, u"НДС 19%"_s}, // half away from zero
        {u"НДС %1.0f%%"_s, -2.5, u"НДС -3%"_s},
        {u"%f"_s, 10, u"10.00"_s},
        {u"%.2f"_s, 0.125, u"0.13"_s},
        {u"[%6.1f]"_s, 2.25, u"[   2.3]"_s},
        {u"[%-6.1f]"_s, 2.25, u"[2.3   ]"_s},
        {u"%n"_s, 1234567.5, u"1,234,567.50"_s},
        {u"%.0n"_s, -1234, u"-1,234"_s},
        {u"%e"_s, 18, u"1.80000000000000E+001"_s},
        {u"%.3e"_s, 0.00123, u"1.23E-003"_s},
        {u"%g"_s, 18, u"18"_s},
        {u"%g"_s, 0.5, u"0.5"_s},
        {u"%g"_s, 1e20, u"1E+20"_s},
        {u"%0:f и %0:.0f"_s, 7, u"7.00 и 7"_s},
        {u"без директив"_s, 5, u"без директив"_s},
        {u"100%%"_s, 5, u"100%"_s},
    };
    {
        // The inner block ends this locale before the Russian one is set.
        const test::ScopedLocale c(QLocale::c());
        for (const Formatted& f : cases) {
            SCOPED_TRACE(f.format.toStdString());
            EXPECT_EQ(formatWithFloat(f.format, f.value), f.expected);
        }
    }
    const test::ScopedLocale russian(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(formatWithFloat(u"НДС %1.1f%%"_s, 10), u"НДС 10,0%"_s);
}

TEST(FloatFormatTest, DirectivesThatDoNotFitANumberFail)
{
    // Some of these ask for another type, some for a second argument, and the last two end before
    // a type letter.
    for (const QString& format : {u"%d"_s, u"НДС %s"_s, u"%x"_s, u"%u"_s, u"%p"_s, u"%f %f"_s, u"%1:f"_s,
                                  u"%*f"_s, u"%.*f"_s, u"100%"_s, u"%5"_s}) {
        SCOPED_TRACE(format.toStdString());
        try {
            formatWithFloat(format, 18);
            ADD_FAILURE() << "no error";
        } catch (const ConvertError& e) {
            EXPECT_EQ(e.message(), u"Формат '%1' неверен или не подходит для числа"_s.arg(format));
        }
    }
}

} // namespace
