// The text of the payment QR code: header, separator, requisites, cleaning and the separator that
// no value holds.
#include "print/PaymentQr.h"

#include "PrintFixture.h"

#include <QRegularExpression>

using namespace kestrel::print;
using namespace Qt::StringLiterals;

namespace {

// `what` also becomes the test's name once its punctuation is replaced, so two cases must still
// differ without it.
struct PayloadCase
{
    const char* what;
    std::vector<PaymentQr::Requisite> requisites;
    QString payload;
};

class PaymentQrPayload : public ::testing::TestWithParam<PayloadCase>
{
};

const QString name = u"ООО «Ромашка»"_s;

} // namespace

TEST_P(PaymentQrPayload, HeaderSeparatorAndRequisitesInOrder)
{
    EXPECT_EQ(PaymentQr::payload(GetParam().requisites), GetParam().payload);
}

// Together the cases show the fallback: | is tried first, then #, then ;, and * is taken once the
// other seven stand in values. With the eighth taken too, | is the separator again, so a value's
// own | has to change.
INSTANTIATE_TEST_SUITE_P(
    PaymentQr, PaymentQrPayload,
    ::testing::Values(
        PayloadCase{
            "in the given order",
            {{"Name"_L1, name}, {"PersonalAcc"_L1, u"40702810900000000001"_s}, {"Sum"_L1, u"123456"_s}},
            u"ST00012|Name=ООО «Ромашка»|PersonalAcc=40702810900000000001|Sum=123456"_s},
        PayloadCase{"empty values left out",
                    {{"Name"_L1, name}, {"KPP"_L1, QString()}, {"CBC"_L1, u"18210102010011000110"_s}},
                    u"ST00012|Name=ООО «Ромашка»|CBC=18210102010011000110"_s},
        PayloadCase{"a value holding |",
                    {{"Name"_L1, name}, {"Purpose"_L1, u"Оплата | аванс"_s}},
                    u"ST00012#Name=ООО «Ромашка»#Purpose=Оплата | аванс"_s},
        PayloadCase{"values holding | and #",
                    {{"Name"_L1, u"ООО #1"_s}, {"Purpose"_L1, u"a|b"_s}},
                    u"ST00012;Name=ООО #1;Purpose=a|b"_s},
        PayloadCase{"the separator is chosen over every value",
                    {{"Name"_L1, u"|#;"_s}, {"Purpose"_L1, u":^~!"_s}},
                    u"ST00012*Name=|#;*Purpose=:^~!"_s},
        PayloadCase{"every candidate taken: | inside values becomes /",
                    {{"Name"_L1, u"a|b#c;d"_s}, {"Purpose"_L1, u":^~!*"_s}},
                    u"ST00012|Name=a/b#c;d|Purpose=:^~!*"_s},
        PayloadCase{"no requisites", {}, u"ST00012"_s}),
    [](const auto& param) {
        // GoogleTest takes letters, digits and underscores in a name: "a value holding |" becomes
        // a_value_holding_.
        QString n = QString::fromLatin1(param.param.what);
        n.replace(QRegularExpression(u"[^A-Za-z0-9]+"_s), u"_"_s);
        return n.toStdString();
    });

TEST(PaymentQr, ValuesAreCleanedAndCutToTheirLength)
{
    EXPECT_EQ(PaymentQr::cleaned(u"  Оплата\r\nпо счету\t№ 5  "_s), u"Оплата по счету № 5"_s);
    EXPECT_EQ(PaymentQr::cleaned(u"a\u0001b"_s), u"a b"_s) << "a control character is a blank";
    EXPECT_EQ(PaymentQr::cleaned(u"a    b"_s), u"a b"_s);
    EXPECT_EQ(PaymentQr::cleaned(QString(300, u'Ж'), 210), QString(210, u'Ж')) << "one long word is cut";
    // The four letters kept are followed by a blank, so the first word stays whole.
    EXPECT_EQ(PaymentQr::cleaned(u"один два"_s, 4), u"один"_s) << "the cut falls at a word's end";
    // The one blank in the first eight characters is at index 1; cutting there would leave a
    // single letter, so the long word is split.
    EXPECT_EQ(PaymentQr::cleaned(u"а длинноеслово"_s, 8), u"а длинно"_s) << "no word ends in the second half";
    // The first ten characters end in the blank after the closing quote, which is trimmed, leaving
    // nine.
    EXPECT_EQ(PaymentQr::cleaned(u"АО «Банк» г. Москва"_s, 10), u"АО «Банк»"_s) << "no blank left at the cut";
    // Holds for a null or an empty result, since QString compares them as equal.
    EXPECT_EQ(PaymentQr::cleaned(QString()), QString());
}
