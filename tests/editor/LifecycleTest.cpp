// The order's lifecycle in the main window: commands, the questions they ask, and what they leave.

#include "EditorFixture.h"
#include "LifecycleCases.h"
#include "controls/DBDateEdit.h"
#include "controls/DBEdit.h"
#include "controls/DBLookupBox.h"
#include "controls/TZfDBLookupComboBox.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

using namespace kestrel;
using namespace kestrel::test;
using data::DataSetState;
using Button = QMessageBox::StandardButton;
using namespace kestrel::test::lifecycle;

namespace {

// Each instance runs one Case: its stored orders, its steps and the outcome to expect all come
// from the parameter. The window is driven through its actions, so a case covers the wiring of the
// command as well as the data set behind it.
class LifecycleTest : public EditorFixture, public ::testing::WithParamInterface<Case>
{
protected:
    // Gives true only for a Cmd::Close that closeForm() reports as done; the other commands leave
    // the switch and reach the false at the end.
    bool run(TMainForm& f, const Step& step)
    {
        // The answers are queued before the command, because trigger() runs the connected code
        // before it returns and a question asked in there needs its reply already waiting.
        for (Questions::Answer a : step.answers)
            prompter.answer(static_cast<Button>(a));
        switch (step.cmd) {
        case Cmd::New:
            action(f, u"NewPlat"_s)->trigger();
            break;
        case Cmd::Save:
            action(f, u"PostBut"_s)->trigger();
            break;
        case Cmd::Delete:
            action(f, u"DelBut"_s)->trigger();
            break;
        case Cmd::First:
            action(f, u"FirstBut"_s)->trigger();
            break;
        case Cmd::Prior:
            action(f, u"PrevBut"_s)->trigger();
            break;
        case Cmd::Next:
            action(f, u"NextBut"_s)->trigger();
            break;
        case Cmd::Last:
            action(f, u"LastBut"_s)->trigger();
            break;
        case Cmd::Close:
            return closeForm();
        case Cmd::Type:
            // The old text is selected first so that the typed 01 replaces it instead of being
            // inserted into it.
            part<DBEdit>(f, u"OpKindEd"_s)->setFocus();
            part<DBEdit>(f, u"OpKindEd"_s)->selectAll();
            typeText(part<DBEdit>(f, u"OpKindEd"_s), u"01"_s);
            break;
        case Cmd::Edit:
            // Goes to the data set directly: the order enters the edit state without any text
            // having been typed.
            f.Plat.edit();
            break;
        }
        return false;
    }
};

TEST_P(LifecycleTest, CommandSequence)
{
    const Case& c = GetParam();
    // Orders 1 to c.stored exist before the window opens; with 0 the loop does nothing and the
    // window starts without stored orders.
    for (int no = 1; no <= c.stored; ++no)
        storeOrder(no);
    TMainForm& f = openForm();
    bool closed = false;
    // run() stands to the left of || on purpose. The other way round, the steps after a successful
    // close would be skipped, since || does not evaluate its right side once the left is true.
    for (const Step& step : c.steps)
        closed = run(f, step) || closed;

    EXPECT_EQ(prompter.asked, c.questions);
    // An answer left over means that fewer questions were asked than the steps provided for.
    EXPECT_EQ(prompter.pendingAnswers(), 0);
    EXPECT_TRUE(prompter.informed.isEmpty()) << prompter.informed.join(u'\n').toStdString();
    EXPECT_EQ(f.Plat.state(), c.state);
    EXPECT_EQ(describe(f.Plat), c.current);
    EXPECT_EQ(part<DBEdit>(f, u"OpKindEd"_s)->text(),
              f.Plat.fieldByName(u"OpKind"_s).asString()); // the controls follow
    // Compared apart from the current order, because f.Plat can show a new or changed order that
    // has not been posted.
    EXPECT_EQ(storedDescriptions(), c.afterward);
    EXPECT_EQ(closed, c.closed);
}

// Replaces GoogleTest's running index in the test name. The names must be unique and made of ASCII
// letters, digits and underscores, which binds every name added to Cases.
std::string caseName(const ::testing::TestParamInfo<Case>& i)
{
    return i.param.name;
}

INSTANTIATE_TEST_SUITE_P(Editor, LifecycleTest, ::testing::ValuesIn(Cases), caseName);

class NewOrderTest : public EditorFixture
{
};

TEST_F(NewOrderTest, FirstStartGetsDefaultsInOrder)
{
    // Two kinds are stored so that the default has something to choose from. The expected one was
    // added first and also comes first by name.
    const int kind = addRow(u"PlatKind.db"_s, {{u"PK_Name"_s, u"почтой"_s}});
    addRow(u"PlatKind.db"_s, {{u"PK_Name"_s, u"электронно"_s}});
    // The settings are filled in before openForm(), since the new order takes its defaults while
    // the window opens. DefPlatDate counts days from today: 5 gives Today.addDays(5).
    props->DefOpKind->setText(u"01"_s);
    props->DefPlatDate->setValue(5);
    props->DefPlatOrder->setText(u"6"_s);
    TMainForm& f = openForm();

    EXPECT_EQ(f.Plat.state(), DataSetState::Insert);
    EXPECT_TRUE(order(u"No"_s).isNull());
    EXPECT_EQ(order(u"Date"_s).asDate(), Today);
    EXPECT_EQ(order(u"PlatKind"_s).asInteger(), kind);
    EXPECT_EQ(part<DBLookupBox>(f, u"PlatKindLkp"_s)->currentText(), u"почтой"_s);
    EXPECT_EQ(order(u"OpKind"_s).asString(), u"01"_s);
    EXPECT_EQ(order(u"PlatDate"_s).asDate(), Today.addDays(5));
    EXPECT_EQ(order(u"PlatOrder"_s).asString(), u"6"_s);
    // Fields without a default must be null, which a zero amount or an empty text would not be.
    for (const char* empty : {"Total", "Src", "Dst", "NDS", "NDSSTR", "PlatNazn", "Rem", "KBK", "PayBase"})
        EXPECT_TRUE(order(QString::fromLatin1(empty)).isNull()) << empty;
    EXPECT_EQ(props->aliasLab(), folder);
    EXPECT_TRUE(prompter.informed.isEmpty());
}

TEST_F(NewOrderTest, DefaultPayerIsCheckedAsIfTyped)
{
    // Восток and Восход share the beginning "Вос", so that probe fits two names. Заря is a
    // recipient only and must not be accepted as payer, although its name matches in full.
    addEnterprise(u"Восток"_s);
    const int payer = addEnterprise(u"Восход"_s);
    addEnterprise(u"Заря"_s, false, true);
    exec(u"UPDATE Enterprise SET Bank = %1"_s.arg(addRow(u"BANK"_s, {{u"Name"_s, u"Северный банк"_s}})));
    struct Probe
    {
        QString defLab;
        QVariant src; // null: the payer-not-found dialog opens
    };
    // Only the exact name fills the payer; another case, a mere beginning and an enterprise that
    // is no payer each lead to the dialog.
    for (const Probe& p :
         {Probe{u"Восход"_s, payer}, Probe{u"восход"_s, {}}, Probe{u"Вос"_s, {}}, Probe{u"Заря"_s, {}}}) {
        SCOPED_TRACE(p.defLab.toStdString());
        props->DefLab->setText(p.defLab);
        QStringList dialogs;
        prompter.onExec = [&](QDialog& d) {
            dialogs << d.windowTitle();
            // The dialog opens over the main window once that is on the screen, not before it.
            EXPECT_TRUE(form->windowHandle()->isExposed());
            EXPECT_EQ(d.parentWidget(), form.get());
            return int(QDialog::Rejected);
        };
        TMainForm& f = openForm();
        EXPECT_TRUE(dialogs.isEmpty()) << "nothing is asked while the window is being shown";
        // The payer is checked once the window is up, so its result can be judged only after this
        // wait.
        waitUntilOnScreen();
        EXPECT_EQ(order(u"Src"_s).value(), p.src);
        if (p.src.isValid()) {
            EXPECT_EQ(order(u"SrcShortName"_s).asString(), p.defLab) << "the payer is filled";
            EXPECT_EQ(prompter.informed, QStringList{});
            EXPECT_TRUE(dialogs.isEmpty());
        } else {
            EXPECT_EQ(dialogs, QStringList{u"Плательщик не найден"_s});
        }
        // A widget has the focus only in an active window, so the check also passes where the
        // platform does not activate the window.
        EXPECT_TRUE(f.recipient().DstLkp().hasFocus() || !f.isActiveWindow())
            << "the focus moves on to the recipient";
        // The handler refers to the dialogs list of this pass, which is destroyed at the closing
        // brace.
        prompter.onExec = nullptr;
    }
}

TEST_F(NewOrderTest, ALastNumberOfTheLargestIntegerCannotBeFollowed)
{
    // 2147483647 is the largest 32-bit signed integer; the next number, 2147483648, has no place
    // in the field, so No stays null and the user is told.
    storeOrder(2147483647);
    openForm();
    EXPECT_EQ(prompter.informed, QStringList{IntegerOverflowError().message()});
    EXPECT_TRUE(order(u"No"_s).isNull());
    EXPECT_EQ(order(u"Date"_s).asDate(), Today); // the other defaults still come
}

TEST_F(NewOrderTest, AFailedStoreStopsTheCommandAndKeepsTheOrder)
{
    storeOrder(1);
    TMainForm& f = openForm();
    // The new order got number 2. The text 99 is no date, and the complaint comes when a command
    // tries to store the order.
    part<DBDateEdit>(f, u"DateEd"_s)->lineEdit()->setFocus();
    part<DBDateEdit>(f, u"DateEd"_s)->lineEdit()->selectAll();
    typeText(part<DBDateEdit>(f, u"DateEd"_s)->lineEdit(), u"99"_s);

    // Yes asks for the store, which fails on the date. The move to the prior order must then not
    // happen: still inserting, still number 2, still one stored order.
    prompter.answer(Button::Yes);
    action(f, u"PrevBut"_s)->trigger();
    EXPECT_EQ(prompter.informed, QStringList{ConvertError::notDate(u"99"_s).message()});
    EXPECT_EQ(f.Plat.state(), DataSetState::Insert);
    EXPECT_EQ(order(u"No"_s).asInteger(), 2);
    EXPECT_EQ(storedOrders(), 1);

    // The wrong date is still in the box, so closing asks again, fails again with a second message
    // and leaves the window open.
    prompter.answer(Button::Yes);
    EXPECT_FALSE(closeForm());
    EXPECT_EQ(prompter.informed.size(), 2);
    EXPECT_EQ(storedOrders(), 1);
}

} // namespace
