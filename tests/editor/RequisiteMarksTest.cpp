// The editor marks a field whose requisite check fails, as the user types, and says why in its hint.
#include "editor/RequisiteMarks.h"

#include "EditorFixture.h"
#include "QtPrint.h"
#include "cli/CliCommands.h"
#include "controls/DBEdit.h"
#include "data/Currency.h"

#include <QAction>
#include <QRegularExpression>

namespace kestrel::test {

namespace {

// Drives the main window through its edits and actions, then reads the outcome from its
// RequisiteMarks object, the edits' hints and the stored rows. Both lookups search below form, so
// openForm() has to come first.
class RequisiteMarksTest : public EditorFixture
{
protected:
    // Finds an edit by the database field it is bound to, not by object name, and takes the first
    // match. A miss records a failure but still returns null, so callers assert the result before
    // using it.
    DBEdit* edit(const QString& field)
    {
        for (auto* e : form->findChildren<DBEdit*>())
            if (e->dataField() == field)
                return e;
        ADD_FAILURE() << "no edit of " << field.toStdString();
        return nullptr;
    }
    RequisiteMarks* marks() { return form->findChild<RequisiteMarks*>(); }
};

} // namespace

TEST_F(RequisiteMarksTest, AWrongInnIsMarkedAsTypedAndClearedWhenRight)
{
    openForm();
    waitUntilOnScreen();
    ASSERT_TRUE(marks());
    DBEdit* inn = edit(u"SrcINN"_s);
    ASSERT_TRUE(inn);
    // Kept before typing, because a mark replaces the hint and clearing it must bring back this
    // exact text.
    const QString hint = inn->toolTip();
    QCoreApplication::processEvents();
    EXPECT_EQ(marks()->findings().size(), 0) << "a new order is not all red for what is not filled in yet";
    EXPECT_FALSE(marks()->isMarked(inn));

    inn->setFocus();
    // The control digit comes from the first nine: 1*2 + 2*4 + 3*10 + 4*3 + 5*5 + 6*9 + 7*4 + 8*6
    // + 9*8 = 279, and 279 mod 11 = 4. The last digit here is 5, so the check fails.
    typeText(inn, u"1234567895"_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(marks()->isMarked(inn));
    EXPECT_EQ(inn->toolTip(), u"ИНН плательщика: неверное контрольное число: 10-я цифра должна быть 4"_s);
    EXPECT_FALSE(inn->styleSheet().isEmpty());

    // Only the wrong last digit goes; typing 4 makes 1234567894, which passes.
    QTest::keyClick(inn, Qt::Key_Backspace);
    typeText(inn, u"4"_s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(marks()->isMarked(inn));
    EXPECT_EQ(inn->toolTip(), hint) << "the field's own hint comes back";
    EXPECT_TRUE(inn->styleSheet().isEmpty());
}

TEST_F(RequisiteMarksTest, TheWarningNeverStopsASave)
{
    openForm();
    waitUntilOnScreen();
    DBEdit* kbk = edit(u"KBK"_s);
    ASSERT_TRUE(kbk);
    kbk->setFocus();
    // Five characters of the required 20, so the mark is certain to be present when the save is
    // triggered.
    typeText(kbk, u"18201"_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(marks()->isMarked(kbk));
    EXPECT_TRUE(kbk->toolTip().startsWith(u"КБК (поле 104): должен состоять из 20 знаков"_s))
        << kbk->toolTip().toStdString();
    action(*form, u"PostItm"_s)->trigger();
    EXPECT_FALSE(form->Plat.inEditState());
    EXPECT_EQ(storedOrders(), 1);
    // The save goes through without even a confirmation: the row is stored and the mark stays a
    // hint.
    EXPECT_TRUE(prompter.asked.isEmpty());
}

} // namespace kestrel::test

namespace kestrel::test {

namespace {

// A complete ordinary payment: nothing missing, so that check-orders lists only what is wrong.
QVariantMap completeOrder(int no)
{
    return {{u"No"_s, no},
            {u"Date"_s, QDate(2026, 12, 1)},
            {u"Total"_s, Currency::parse(u"1500").toVariant()},
            {u"OpKind"_s, u"01"_s},
            {u"PlatOrder"_s, u"5"_s},
            {u"Rem"_s, u"Оплата по договору 7"_s},
            {u"SrcINN"_s, u"1234567894"_s},
            {u"SrcKPP"_s, u"123401001"_s},
            {u"SrcBIK"_s, u"049999001"_s},
            {u"SrcAcc"_s, u"40702810500000000123"_s},
            {u"SrcKorAcc"_s, u"30101810900000000001"_s},
            {u"DstINN"_s, u"7830002293"_s},
            {u"DstKPP"_s, u"987601001"_s},
            {u"DstBik"_s, u"049999002"_s},
            {u"DstAcc"_s, u"40702810300000000456"_s},
            {u"DstKorAcc"_s, u"30101810200000000002"_s},
            {u"OKATO"_s, u"45378000"_s}};
}

// Works on its own copy of the order. A key already present is replaced, so in nested calls the
// outermost changes win.
QVariantMap with(QVariantMap order, const QVariantMap& changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        order.insert(it.key(), it.value());
    return order;
}

} // namespace

// The window's marks and kestrel-cli check-orders judge the same stored orders the same way: blanks
// another program left around a value, an ordinary payment's OKATO, a code out of force.
TEST_F(RequisiteMarksTest, TheWindowAndCheckOrdersAgreeOnStoredOrders)
{
    // Turns the ordinary payment into a budget one. Its seven-digit OKATO breaks the rule of 8 or
    // 11 digits, which the third order shows is not applied to an ordinary payment.
    const QVariantMap budget{{u"PayerStatus"_s, u"01"_s}, {u"KBK"_s, u"18201061201010000510"_s},
                             {u"PayBase"_s, u"0"_s},      {u"TaxPeriod"_s, u"0"_s},
                             {u"DocNo"_s, u"0"_s},        {u"OKATO"_s, u"4537800"_s}};
    // In turn: blanks around good values, a wrong control digit, a short OKATO on an ordinary
    // payment, a budget payment with two faults, and a status code no longer in force on the
    // order's date. The last one restores an eight-digit OKATO so that the status is its only
    // finding.
    const QList<QVariantMap> orders{
        with(completeOrder(1), {{u"SrcINN"_s, u"1234567894 "_s}, {u"DstAcc"_s, u" 40702810300000000456"_s}}),
        with(completeOrder(2), {{u"SrcINN"_s, u"1234567895"_s}}),
        with(completeOrder(3), {{u"OKATO"_s, u"4537800"_s}}),
        with(with(completeOrder(4), budget), {{u"UIN"_s, u"0000"_s}}),
        with(with(completeOrder(5), budget), {{u"PayerStatus"_s, u"09"_s}, {u"OKATO"_s, u"45378000"_s}}),
    };
    QList<int> ids;
    for (const QVariantMap& o : orders)
        ids << addRow(u"PLAT.DB"_s, o);

    QString out, err;
    QTextStream o(&out), e(&err);
    cli::run({u"check-orders"_s, folder}, o, e);
    // The stream buffers its text, so out is complete only after the flush.
    o.flush();
    QHash<int, QStringList> byCli;
    int current = 0;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        // A line ending in "(ID=12):" makes 12 the current order, and the lines indented by two
        // blanks after it are that order's findings. An order without findings gets no entry, and
        // value() then yields an empty list.
        static const QRegularExpression title(u"\\(ID=(\\d+)\\):$"_s);
        if (const auto m = title.match(line); m.hasMatch())
            current = m.captured(1).toInt();
        else if (line.startsWith(u"  "_s))
            byCli[current] << line.trimmed();
    }
    EXPECT_EQ(byCli.value(ids[0]), QStringList()) << "the blanks are not part of the values";
    EXPECT_EQ(byCli.value(ids[1]),
              QStringList(u"ИНН плательщика: неверное контрольное число: 10-я цифра должна быть 4"_s));
    EXPECT_EQ(byCli.value(ids[2]), QStringList()) << "an ordinary payment's OKATO fails nothing";
    EXPECT_EQ(
        byCli.value(ids[3]),
        QStringList({u"УИН (поле 22 «Код»): не может состоять из одних нулей (если УИН нет, ставится «0»)"_s,
                     u"ОКТМО (поле 105): должен состоять из 8 или 11 цифр или быть «0»"_s}));
    EXPECT_EQ(byCli.value(ids[4]),
              QStringList(u"Статус составителя (поле 101): код «09» действовал по 24.04.2017"_s));

    openForm();
    waitUntilOnScreen();
    // Queued before the move, since leaving the unsaved new order raises the question at once.
    prompter.answer(QMessageBox::No); // the new order of the start is dropped
    action(*form, u"FirstItm"_s)->trigger();
    for (int i = 0; i < ids.size(); ++i) {
        // Ties the row on screen to the index, so that the findings compared below belong to the
        // same order.
        ASSERT_EQ(order(u"ID"_s).asInteger(), ids[i]);
        // Run directly, so the findings can be read without first processing events.
        marks()->recheck();
        QStringList shown;
        for (const exchange::Finding& f : marks()->findings())
            shown << f.message;
        // Lists are compared whole: the same messages, in the same sequence.
        EXPECT_EQ(shown, byCli.value(ids[i])) << "order " << i + 1;
        action(*form, u"NextItm"_s)->trigger();
    }
}

TEST_F(RequisiteMarksTest, TheUinBoxIsStoredTrimmedAndMarkedWhenWrong)
{
    openForm();
    waitUntilOnScreen();
    DBEdit* uin = edit(u"UIN"_s);
    ASSERT_TRUE(uin);
    // The lookup by field and the lookup by object name must reach the same control.
    EXPECT_EQ(uin, part<DBEdit>(*form, u"UINEd"_s));
    EXPECT_EQ(uin->toolTip(), u"Уникальный идентификатор начисления (УИН), 0 — если его нет"_s);
    EXPECT_EQ(uin->maxLength(), 25);
    uin->setFocus();
    typeText(uin, u"000"_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(marks()->isMarked(uin));
    // Typing then replaces the rejected zeros instead of adding to them. With its two blanks the
    // new text has 22 characters, within the limit of 25.
    uin->selectAll();
    typeText(uin, u" 18209965194320187310 "_s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(marks()->isMarked(uin));
    action(*form, u"PostItm"_s)->trigger();
    // Reads the row through a table of its own, so the check sees what was stored and not what the
    // window displays.
    data::Table t(u"PLAT.DB"_s);
    t.open();
    t.last();
    EXPECT_EQ(t.fieldByName(u"UIN"_s).asString(), u"18209965194320187310"_s) << "stored without the blanks";
}

} // namespace kestrel::test
