// The amount's hint, the VAT line, the calculator and the money display of the main window.

#include "EditorFixture.h"
#include "controls/CalculatorDialog.h"
#include "controls/DBEdit.h"
#include "controls/DBMemo.h"
#include "controls/DBNumberEdit.h"
#include "data/Format.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusTipEvent>
#include <QTest>
#include <QTextCursor>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Adds typing by key events and a scripted calculator to the editor fixture. The tests type a rate
// or an amount into the main window and compare what reaches the order's fields with what the
// boxes show.
class AmountVatTest : public EditorFixture
{
protected:
    // Replaces the box's text by typing, as the user does.
    static void retype(QWidget* box, const QString& text)
    {
        // Key events make the box react as it does to a user, at every step. The box is empty in
        // between, so code that follows the typing also sees an empty value; an empty text leaves
        // it that way.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        typeText(box, text);
    }

    // Reads the order's field, not the box on the screen, so the tests can compare the two.
    QString line() { return order(u"NDSSTR"_s).asString(); }

    // The calculator answers `value` (confirmed) and reports the value it was started with.
    void calculatorAnswers(std::optional<double> value, double* startedWith = nullptr)
    {
        // Both values are captured by copy because the handler runs later, when the action opens
        // the calculator. The variable behind startedWith has to live until then.
        prompter.onExec = [value, startedWith](QDialog& d) {
            auto& calc = dynamic_cast<CalculatorDialog&>(d);
            // Read before setValue below replaces it. No value in `value` means the user rejects
            // the calculator, and the start value is still reported.
            if (startedWith)
                *startedWith = calc.value();
            if (!value)
                return int(QDialog::Rejected);
            calc.setValue(*value);
            return int(QDialog::Accepted);
        };
    }
};

TEST_F(AmountVatTest, TypingTheRateBuildsTheLineByTheFormat)
{
    TMainForm& f = openForm();
    struct Typing
    {
        QString text;
        QString line;
    };
    // An empty rate counts as zero, and the default format rounds to whole per cents, so 9.6 reads
    // as 10%.
    for (const Typing& t :
         {Typing{u"18"_s, u"НДС 18%"_s}, Typing{u"0"_s, u"Нет НДС"_s}, Typing{u"10"_s, u"НДС 10%"_s},
          Typing{QString(), u"Нет НДС"_s}, Typing{u"9.6"_s, u"НДС 10%"_s}}) {
        SCOPED_TRACE(t.text.toStdString());
        retype(&f.lower().NDSEd(), t.text);
        EXPECT_EQ(line(), t.line);
        EXPECT_EQ(part<DBMemo>(f, u"NDSSTREd"_s)->toPlainText(), t.line);
    }
    // The rate is the only argument and is used twice: %.2f takes it in order and %0:1.0f asks for
    // argument 0 again, so 20 gives "20,00%" and "20", with the locale's decimal point. The
    // doubled %% prints one per cent sign.
    props->NDSFmtEd->setText(u"в т.ч. НДС %.2f%% - %0:1.0f"_s);
    props->EmptyNDSFmtEd->setText(u"без налога"_s);
    retype(&f.lower().NDSEd(), u"20"_s);
    EXPECT_EQ(line(), u"в т.ч. НДС 20"_s + QLocale().decimalPoint() + u"00% - 20"_s);
    retype(&f.lower().NDSEd(), u"0"_s);
    EXPECT_EQ(line(), u"без налога"_s);
    EXPECT_TRUE(prompter.informed.isEmpty());
}

TEST_F(AmountVatTest, AFormatThatDoesNotFitANumberIsReportedAndTheLineKept)
{
    TMainForm& f = openForm();
    retype(&f.lower().NDSEd(), u"7"_s);
    ASSERT_EQ(line(), u"НДС 7%"_s);
    // %d wants an integer while the rate is a floating number, so the line cannot be built.
    props->NDSFmtEd->setText(u"НДС %d"_s);
    // Added to the 7 without clearing the box, as retype would pass through an empty rate and
    // write the zero text. The one key makes 72, which is stored as the rate, while the line stays
    // that of 7.
    typeText(&f.lower().NDSEd(), u"2"_s);
    EXPECT_EQ(prompter.informed, QStringList{u"Формат 'НДС %d' неверен или не подходит для числа"_s});
    EXPECT_EQ(line(), u"НДС 7%"_s);
    EXPECT_EQ(order(u"NDS"_s).asFloat(), 72.0);
}

// With "Форматировать NDS по выражению" the line is the value of the user's VBScript expression,
// which sees the amount as it stood when the rate last changed; a script error is told once and the
// line is kept; an endless loop ends with an error instead of freezing the window.
TEST_F(AmountVatTest, TheLineByExpressionRunsTheUsersScript)
{
    TMainForm& f = openForm();
    props->CalcNDSBySum->setChecked(true);
    props->NDSExpr->setPlainText(u"\"В т.ч. НДС \" & FormatNumber(Total * NDS / (100 + NDS), 2)"_s);
    // The amount has to be typed before the rate, as the change of the rate is what runs the
    // script: 1180 * 18 / 118 = 180.
    retype(&f.header().TotalEd(), u"1180"_s);
    retype(&f.lower().NDSEd(), u"18"_s);
    EXPECT_EQ(line(), u"В т.ч. НДС "_s + QLocale().toString(180.0, 'f', 2));
    // At this amount the script would give 360, so a line still at 180 shows that it did not run.
    retype(&f.header().TotalEd(), u"2360"_s);
    EXPECT_EQ(line(), u"В т.ч. НДС "_s + QLocale().toString(180.0, 'f', 2))
        << "the amount alone rebuilds nothing";
    retype(&f.lower().NDSEd(), u"0"_s);
    EXPECT_EQ(line(), u"Нет НДС"_s) << "a zero rate takes the zero text, not the script";
    EXPECT_TRUE(prompter.informed.isEmpty());

    const QString good = props->NDSExpr->toPlainText();
    for (const QString& broken : {u"1 +"_s, u"Undefined(1)"_s, u"Eval(\"Do : Loop\")"_s}) {
        SCOPED_TRACE(broken.toStdString());
        props->NDSExpr->setPlainText(good);
        // Each round first builds a line with the good expression, so `kept` never comes from an
        // earlier round's failure.
        retype(&f.lower().NDSEd(), u"10"_s);
        const QString kept = line();
        props->NDSExpr->setPlainText(broken);
        prompter.informed.clear();
        // One key means one run of the script, and so exactly one message.
        typeText(&f.lower().NDSEd(), u"0"_s); // 100
        EXPECT_EQ(prompter.informed.size(), 1);
        EXPECT_EQ(line(), kept);
    }
}

TEST_F(AmountVatTest, ShowingOtherOrdersLeavesTheirLinesAlone)
{
    // Lines that the format would never give for 10 or 20 per cent, so a rebuild while moving
    // between orders would be noticed. Browse at the end shows that the moves edited nothing
    // either.
    storeOrder(1, 0, {{u"NDS"_s, 10.0}, {u"NDSSTR"_s, u"особая строка"_s}});
    storeOrder(2, 0, {{u"NDS"_s, 20.0}, {u"NDSSTR"_s, u"другая"_s}});
    TMainForm& f = openForm();
    prompter.answer(QMessageBox::No);
    action(f, u"PrevBut"_s)->trigger();
    EXPECT_EQ(f.lower().NDSEd().value(), 20.0);
    EXPECT_EQ(line(), u"другая"_s);
    action(f, u"FirstBut"_s)->trigger();
    EXPECT_EQ(f.lower().NDSEd().value(), 10.0);
    EXPECT_EQ(line(), u"особая строка"_s);
    EXPECT_EQ(f.Plat.state(), data::DataSetState::Browse);
}

TEST_F(AmountVatTest, ANewOrderAfterARateGetsTheZeroText)
{
    storeOrder(1, 0, {{u"NDS"_s, 18.0}, {u"NDSSTR"_s, u"НДС 18%"_s}});
    storeOrder(2);
    TMainForm& f = openForm(); // the cursor opened on order 1, with its rate
    // The new order has no rate where order 1 had 18, and that change writes the zero text.
    // Further down the new order follows one without a rate: nothing changes, and the field stays
    // null.
    EXPECT_EQ(line(), u"Нет НДС"_s);
    prompter.answer(QMessageBox::No);
    action(f, u"LastBut"_s)->trigger(); // order 2 has no rate
    action(f, u"NewPlat"_s)->trigger();
    EXPECT_TRUE(order(u"NDSSTR"_s).isNull());
}

TEST_F(AmountVatTest, TheAmountHintSpellsTheAmount)
{
    TMainForm& f = openForm();
    const QString none = u"Сумма платежа не задана"_s;
    EXPECT_EQ(f.header().TotalEd().statusTip(), none);
    // Typed with a point here and with a comma further down: the box takes both, whatever the
    // locale's own sign is.
    retype(&f.header().TotalEd(), u"1234.56"_s);
    EXPECT_EQ(f.header().TotalEd().statusTip(), u"Одна тысяча двести тридцать четыре рубля 56 копеек"_s);
    EXPECT_EQ(order(u"Total"_s).asFloat(), 1234.56);

    // Sends the event that Qt sends when the mouse enters the box, so the path to the status line
    // is tested without a mouse.
    QStatusTipEvent tip(f.header().TotalEd().statusTip());
    QApplication::sendEvent(&f.header().TotalEd(), &tip);
    EXPECT_EQ(part<QLabel>(f, u"StatusText"_s)->text(), f.header().TotalEd().statusTip());
    EXPECT_TRUE(f.header().TotalEd().toolTip().isEmpty()); // the header shows no tooltips

    // Through a double the kopecks of this one came out as 55.
    retype(&f.header().TotalEd(), u"98765432109876,54"_s);
    EXPECT_TRUE(f.header().TotalEd().statusTip().endsWith(u" рублей 54 копейки"_s))
        << f.header().TotalEd().statusTip().toStdString();
    EXPECT_EQ(order(u"Total"_s).asCurrency(), Currency::parse(u"98765432109876.54"));

    retype(&f.header().TotalEd(), u"0"_s);
    EXPECT_EQ(f.header().TotalEd().statusTip(), none);
    EXPECT_TRUE(prompter.informed.isEmpty());
}

TEST_F(AmountVatTest, AnAmountTooLargeForMoneyIsReportedAndTheHintKept)
{
    TMainForm& f = openForm();
    // Focus events reach the boxes only in an active window, and the report tested below depends
    // on leaving the amount box.
    QApplication::setActiveWindow(&f); // the focus moves as for a user
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    retype(&f.header().TotalEd(), u"100000000000000"_s); // 10^14
    const QString hint = f.header().TotalEd().statusTip();
    ASSERT_TRUE(hint.startsWith(u"Сто триллионов"_s)) << hint.toStdString();
    f.header().TotalEd().setFocus();
    // The box now reads 10^15, while the hint still spells the last amount that fitted, 10^14.
    typeText(&f.header().TotalEd(), u"0"_s); // 10^15: beyond 922 337 203 685 477.5807
    EXPECT_TRUE(prompter.informed.isEmpty()) << "typing goes on undisturbed";
    EXPECT_EQ(f.header().TotalEd().statusTip(), hint);
    // Leaving the box reports it once; the box goes back to the stored amount, and saving stores
    // that without a second report.
    f.lower().RemarksMemo().setFocus();
    EXPECT_EQ(prompter.informed,
              QStringList{InvalidOperationError::amountOutOfRange(u"1000000000000000"_s).message()});
    EXPECT_EQ(f.header().TotalEd().amount(), Currency::fromUnits(100000000000000));
    // An amount the currency cannot hold is never stored as another one.
    EXPECT_EQ(order(u"Total"_s).asCurrency(), Currency::fromUnits(100000000000000));
    f.Plat.post();
    EXPECT_EQ(prompter.informed.size(), 1);
}

TEST_F(AmountVatTest, TheCalculatorInsertsIntoThePurposeTextAtTheCaret)
{
    TMainForm& f = openForm();
    f.lower().RemarksMemo().setFocus();
    typeText(&f.lower().RemarksMemo(), u"Сумма XX руб."_s);
    QTextCursor caret = f.lower().RemarksMemo().textCursor();
    // "Сумма " is six characters long, so 6 to 8 selects the XX. The amount has to replace the
    // selection, not just be added at the caret.
    caret.setPosition(6);
    caret.setPosition(8, QTextCursor::KeepAnchor); // "XX"
    f.lower().RemarksMemo().setTextCursor(caret);

    calculatorAnswers(1234.5);
    action(f, u"CalcBut"_s)->trigger();
    // In text the amount is written with a hyphen before the kopecks, so 1234.5 becomes 1234-50.
    // Total stays null: the focus decides where the result goes.
    EXPECT_EQ(f.lower().RemarksMemo().toPlainText(), u"Сумма 1234-50 руб."_s);
    EXPECT_EQ(order(u"Rem"_s).asString(), u"Сумма 1234-50 руб."_s);
    EXPECT_TRUE(order(u"Total"_s).isNull());

    // Far above the largest Currency value, about 9.2 * 10^14, so the conversion fails, the error
    // is told and the text stays as it was.
    calculatorAnswers(1e18); // no currency amount
    action(f, u"CalcItm"_s)->trigger();
    EXPECT_EQ(prompter.informed, QStringList{InvalidOperationError::amountOutOfRange().message()});
    EXPECT_EQ(f.lower().RemarksMemo().toPlainText(), u"Сумма 1234-50 руб."_s);
}

TEST_F(AmountVatTest, TheCalculatorElsewhereSetsTheAmount)
{
    storeOrder(1, 0, {{u"Total"_s, 250.0}});
    TMainForm& f = openForm();
    prompter.answer(QMessageBox::No);
    action(f, u"LastBut"_s)->trigger();
    ASSERT_EQ(f.Plat.state(), data::DataSetState::Browse);
    // With the focus outside the purpose text the calculator works on the amount: it starts with
    // the stored 250 and its result goes to Total.
    part<DBEdit>(f, u"NoEd"_s)->setFocus();

    double startedWith = 0;
    calculatorAnswers(std::nullopt, &startedWith);
    action(f, u"CalcBut"_s)->trigger();
    EXPECT_EQ(startedWith, 250.0);
    EXPECT_EQ(f.Plat.state(), data::DataSetState::Browse); // not confirmed: nothing happens

    calculatorAnswers(99.5);
    action(f, u"CalcBut"_s)->trigger();
    // The confirmed value puts the browsed order into editing by itself, but does not post it.
    EXPECT_EQ(f.Plat.state(), data::DataSetState::Edit);
    EXPECT_EQ(order(u"Total"_s).asFloat(), 99.5);
    EXPECT_EQ(f.header().TotalEd().text(), QLocale().toString(99.5, 'f', 2));
    EXPECT_TRUE(prompter.informed.isEmpty());
}

TEST_F(AmountVatTest, MoneyShowsTwoDecimalsWhateverTheLocaleSays)
{
    setCurrencyDecimals(2); // as start-up fixes it
    for (const char* name : {"en_UG", "ar_TN"}) {
        SCOPED_TRACE(name);
        const QLocale locale(QString::fromLatin1(name));
        const ScopedLocale inLocale(locale);
        const QString currency = locale.toCurrencyString(1234.5);
        // Counts the characters after the decimal point in the locale's own money text, with no
        // point counting as 0. If that were 2, the locale would prove nothing, so the test stops
        // there.
        const qsizetype point = currency.lastIndexOf(locale.decimalPoint());
        ASSERT_NE(point < 0 ? 0 : currency.size() - point - 1, 2)
            << currency.toStdString(); // not 2 of its own
        storeOrder(1, 0, {{u"Total"_s, 1234.5}});
        TMainForm& f = openForm();
        prompter.answer(QMessageBox::No);
        action(f, u"LastBut"_s)->trigger();
        const QString expected =
            u"1"_s + locale.groupSeparator() + u"234"_s + locale.decimalPoint() + u"50"_s;
        EXPECT_EQ(f.header().TotalEd().text(), expected);
        EXPECT_EQ(order(u"Total"_s).displayText(), expected);
        // The window goes before its order is deleted, so that no open data set still stands on
        // the row. The next locale then starts with a new window and an empty table, where number
        // 1 is free again.
        form.reset();
        exec(u"DELETE FROM PLAT"_s);
    }
}

} // namespace

namespace {

// The leftmost column of the box's picture, past its frame, where the text has a dark pixel.
int firstInkColumn(QWidget* box)
{
    // Columns 0 to 2 and the upper and lower quarters are skipped to keep the frame out. Ink is a
    // grey value below 128, so dark text on a light box is assumed; -1 means no such pixel was
    // found.
    const QImage image = box->grab().toImage();
    for (int x = 3; x < image.width(); ++x)
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
            if (qGray(image.pixel(x, y)) < 128)
                return x;
    return -1;
}

TEST_F(AmountVatTest, TheAmountBoxShowsEveryDecimalAndTheWidestAmountInFull)
{
    storeOrder(1, 0, {{u"Total"_s, Currency::parse(u"1046610.7").toVariant()}});
    // The lowest Currency value is the widest text the box has to hold: all the digits, their
    // group separators and a minus sign.
    storeOrder(2, 0, {{u"Total"_s, Currency::min().toVariant()}});
    TMainForm& f = openForm();
    prompter.answer(QMessageBox::No);
    action(f, u"FirstBut"_s)->trigger();
    QApplication::setActiveWindow(&f);
    f.header().TotalEd().setFocus();
    // While it has the focus the box shows the number for editing, without group separators but
    // with both decimals, so .7 reads as 70.
    EXPECT_EQ(f.header().TotalEd().text(), u"1046610"_s + QLocale().decimalPoint() + u"70"_s);

    // The focus leaves the box so that the next order appears in the display form, with its
    // groups, which is wider than the form for editing.
    part<DBEdit>(f, u"NoEd"_s)->setFocus();
    action(f, u"NextBut"_s)->trigger();
    const QString widest = DBNumberEdit::formatNumber(Currency::min(), u",0.00"_s);
    ASSERT_EQ(f.header().TotalEd().text(), widest);
    EXPECT_EQ(f.header().TotalEd().amount(), Currency::min());
    // Right-aligned text that does not fit is cut at the left: its first ink would touch the frame.
    EXPECT_GT(firstInkColumn(&f.header().TotalEd()), 5);
    // The same box two digits narrower cuts it.
    f.header().TotalEd().setFixedWidth(f.header().TotalEd().width() -
                                       2 * f.header().TotalEd().fontMetrics().horizontalAdvance(u'0'));
    EXPECT_LE(firstInkColumn(&f.header().TotalEd()), 5);
}

} // namespace
