// The main window's frame: colour marking, tool bar, hints, keys, dialogs, archive, placement.

#include "EditorFixture.h"
#include "controls/DBDateEdit.h"
#include "controls/DBEdit.h"
#include "controls/DBLookupBox.h"
#include "controls/DBMemo.h"
#include "controls/DBNumberEdit.h"
#include "controls/TZfDBLookupComboBox.h"
#include "editor/TSpeedBar.h"
#include "editor/TSpeedBarSetup.h"
#include "editor/ToolGlyphs.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Keeps the colours and the two marking actions comparable in one call, also across a closing and
// reopening of the window. The helpers work on form, the window open at the time.
class MainWindowTest : public EditorFixture
{
protected:
    using Colours = std::array<QColor, 3>;
    // Header, payer, recipient, in the same order as marked() and plain(), so that whole arrays
    // can be compared.
    Colours colours() const
    {
        return {form->header().palette().color(QPalette::Window),
                form->payer().palette().color(QPalette::Window),
                form->recipient().palette().color(QPalette::Window)};
    }
    static Colours marked()
    {
        return {TMainForm::headerColor(true), QColor(192, 220, 192), QColor(240, 202, 166)};
    }
    // Asked from the application's palette at run time, because the face colour depends on the
    // style and system in use.
    static Colours plain()
    {
        const QColor face = QApplication::palette().color(QPalette::Button);
        return {face, face, face};
    }
    // Tool state, menu state and colours are checked separately, since after a restart the colours
    // can differ from what the two toggles say.
    void expectToggles(bool down, bool checked, const Colours& c)
    {
        EXPECT_EQ(action(*form, u"ColorItm"_s)->isChecked(), down);
        EXPECT_EQ(action(*form, u"ColorMI"_s)->isChecked(), checked);
        EXPECT_EQ(colours(), c);
    }
    // The No is queued for the question about the unsaved order. A reference to the earlier window
    // is of no use after this call; the tests go on with *form. A failed ASSERT leaves only this
    // helper, not the test that called it.
    void reopen()
    {
        prompter.answer(QMessageBox::No);
        ASSERT_TRUE(closeForm());
        openForm();
    }
    // Sends the event that Qt sends when the mouse enters a widget with a status tip. sendEvent()
    // delivers it at once, so the label can be read on the next line without a real mouse.
    QString statusAfterTip(QWidget* w)
    {
        QStatusTipEvent tip(w->statusTip());
        QApplication::sendEvent(w, &tip);
        return part<QLabel>(*form, u"StatusText"_s)->text();
    }
};

TEST_F(MainWindowTest, ColourMarkingTogglesFromToolAndMenu)
{
    TMainForm& f = openForm();
    // If a style's face colour were equal to the marking, the checks below could not tell the two
    // states apart.
    ASSERT_NE(marked(), plain());
    expectToggles(true, true, marked());
    action(f, u"ColorItm"_s)->trigger();
    expectToggles(false, false, plain());
    action(f, u"ColorItm"_s)->trigger(); // twice: back to the marking
    expectToggles(true, true, marked());
    action(f, u"ColorMI"_s)->trigger();
    expectToggles(false, false, plain());
    action(f, u"ColorMI"_s)->trigger();
    expectToggles(true, true, marked());
    // The tool and the menu item switch one shared state: one trigger of each makes two changes
    // and ends where it began.
    action(f, u"ColorItm"_s)->trigger();
    action(f, u"ColorMI"_s)->trigger();
    expectToggles(true, true, marked());
}

TEST_F(MainWindowTest, StoredMarkingOffRestoresTheTogglesButNotTheColours)
{
    // The reference from openForm() is not kept, because reopen() replaces the window.
    action(openForm(), u"ColorItm"_s)->trigger();
    reopen();
    expectToggles(false, false, marked());
    // After the restart the toggles are off while the panels are coloured. The first trigger
    // therefore changes the toggles alone, and the second switches toggles and colours off
    // together.
    action(*form, u"ColorItm"_s)->trigger(); // goes down: stays coloured
    expectToggles(true, true, marked());
    action(*form, u"ColorItm"_s)->trigger();
    expectToggles(false, false, plain());
    reopen();
    expectToggles(false, false, marked());
}

TEST_F(MainWindowTest, DoubleClickOnThePayerPanelChoosesItsColour)
{
    TMainForm& f = openForm();
    int opened = 0;
    QColor offered;
    // Picks red every time but accepts only the first dialog, so one handler serves both the
    // choice and the cancelled attempt.
    prompter.onExec = [&](QDialog& d) {
        ++opened;
        auto& dialog = dynamic_cast<QColorDialog&>(d);
        offered = dialog.currentColor();
        dialog.setCurrentColor(Qt::red);
        return opened == 1 ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    // A point two pixels from the corner lies on the panel itself and not on one of its controls.
    QTest::mouseDClick(&f.payer(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(offered, QColor(192, 220, 192));
    EXPECT_EQ(f.payer().palette().color(QPalette::Window), QColor(Qt::red));
    QTest::mouseDClick(&f.payer(), Qt::LeftButton, {}, QPoint(2, 2)); // cancelled
    EXPECT_EQ(f.payer().palette().color(QPalette::Window), QColor(Qt::red));
    // The edit box keeps the double click to itself, so the count stays at the 2 of the panel
    // clicks.
    QTest::mouseDClick(part<DBEdit>(f, u"SrcKPPEd"_s), Qt::LeftButton); // a control, not the panel
    EXPECT_EQ(opened, 2);
    // The labels are the panel's background too, not only the few pixels around them.
    const QList<QLabel*> labels = f.payer().findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    for (QLabel* label : labels) {
        SCOPED_TRACE(label->text().toStdString());
        // Counted anew for each label, so that one label that fails does not make the following
        // ones fail too.
        const int before = opened;
        QTest::mouseDClick(label, Qt::LeftButton);
        EXPECT_EQ(opened, before + 1);
    }
    // Off and on again brings back the standard marking; the chosen red does not outlast the
    // toggle.
    action(f, u"ColorItm"_s)->trigger();
    action(f, u"ColorItm"_s)->trigger();
    EXPECT_EQ(f.payer().palette().color(QPalette::Window), QColor(192, 220, 192));
}

TEST_F(MainWindowTest, ToolBarHasFourSectionsAndKeepsTheUsersLayout)
{
    TMainForm& f = openForm();
    EXPECT_EQ(part<TSpeedBar>(f, u"SpeedBar1"_s)->sections(),
              (QStringList{u"Файл"_s, u"Настройка"_s, u"Платежки"_s, u"Инструменты"_s}));
    // These counts belong to the standard layout: 12 commands in this section and 20 buttons shown
    // in all, with the printer setup offered but not shown. Adding a command to the bar means
    // changing them.
    EXPECT_EQ(part<TSpeedBar>(f, u"SpeedBar1"_s)->sectionItems(u"Платежки"_s).size(), 12);
    EXPECT_FALSE(part<TSpeedBar>(f, u"SpeedBar1"_s)->isShown(action(f, u"PrintSetBut"_s)));
    EXPECT_EQ(part<TSpeedBar>(f, u"SpeedBar1"_s)->shownItems().size(), 20);
    EXPECT_EQ(part<TSpeedBar>(f, u"SpeedBar1"_s)->buttonOf(action(f, u"NewPlat"_s))->size(), QSize(30, 23));
    // The menu hangs on the button's default action, and InstantPopup opens it on a press, without
    // running a command first.
    auto* fromTemplate = qobject_cast<QToolButton*>(
        part<TSpeedBar>(f, u"SpeedBar1"_s)->buttonOf(action(f, u"FromTemplateBut"_s)));
    EXPECT_EQ(fromTemplate->defaultAction()->menu(), part<QMenu>(f, u"TemplatesPopup"_s));
    EXPECT_EQ(fromTemplate->popupMode(), QToolButton::InstantPopup);

    int opened = 0;
    prompter.onExec = [&](QDialog& d) {
        ++opened;
        auto& setup = dynamic_cast<TSpeedBarSetup&>(d);
        // The second opening accepts the dialog untouched, which must leave the layout as it is.
        if (opened > 1)
            return int(QDialog::Accepted);
        setup.SectionList->setCurrentRow(0);                   // "Файл"
        setup.ItemList->item(1)->setCheckState(Qt::Checked);   // "Настройка принтера"
        setup.ItemList->item(3)->setCheckState(Qt::Unchecked); // "Выход"
        // The newly checked command stands at the end of the shown list. One step up puts it
        // before the last, which is why PrintSetBut is expected at size - 2 and CalcBut at the
        // end.
        setup.ShownList->setCurrentRow(setup.ShownList->count() - 1);
        setup.UpBtn->click();
        return int(QDialog::Accepted);
    };
    action(f, u"SpeedBarItm"_s)->trigger();
    ASSERT_EQ(opened, 1);
    // Read from the bar after the dialog, and used at the end as the layout that the reopened
    // window must show.
    QStringList expected = part<TSpeedBar>(f, u"SpeedBar1"_s)->layoutNames();
    EXPECT_FALSE(expected.contains(u"ExitBut"_s));
    EXPECT_EQ(expected.at(expected.size() - 2), u"PrintSetBut"_s);
    EXPECT_EQ(expected.last(), u"CalcBut"_s);

    // Three pixels from the right edge the bar is free of buttons; a double click there opens the
    // setup just as the menu command does.
    QTest::mouseDClick(part<TSpeedBar>(f, u"SpeedBar1"_s), Qt::LeftButton, {},
                       QPoint(part<TSpeedBar>(f, u"SpeedBar1"_s)->width() - 3, 3));
    EXPECT_EQ(opened, 2);
    reopen();
    EXPECT_EQ(part<TSpeedBar>(*form, u"SpeedBar1"_s)->layoutNames(), expected);
}

// At its default size the customisation dialog shows every caption whole, in every section, and
// still fits a 1024 px screen.
TEST_F(MainWindowTest, ToolBarSetupShowsWholeCaptions)
{
    TMainForm& f = openForm();
    TSpeedBarSetup setup(*part<TSpeedBar>(f, u"SpeedBar1"_s));
    setup.show();
    // The widths of the lists are settled only when the dialog has been laid out and shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
    EXPECT_LE(setup.width(), 1024);
    // sizeHintForColumn(0) is the width the widest entry asks for. It is held against the
    // viewport, which leaves out the frame and a vertical scroll bar.
    const auto fits = [](QListWidget* list) {
        return list->sizeHintForColumn(0) <= list->viewport()->width();
    };
    EXPECT_TRUE(fits(setup.SectionList));
    EXPECT_TRUE(fits(setup.ShownList));
    // ItemList is filled for the selected section, so each section has to be selected to have its
    // captions measured.
    for (int r = 0; r < setup.SectionList->count(); ++r) {
        setup.SectionList->setCurrentRow(r);
        EXPECT_TRUE(fits(setup.ItemList)) << setup.SectionList->item(r)->text().toStdString();
    }
}

TEST_F(MainWindowTest, StatusBarShowsTheLongPartOfEveryHint)
{
    TMainForm& f = openForm();
    // showStatusText() sends the action's status tip to the given widget, as pointing at the menu
    // item would, without opening a menu.
    action(f, u"PostItm"_s)->showStatusText(f.menuBar());
    EXPECT_EQ(part<QLabel>(f, u"StatusText"_s)->text(), u"Записать платежку в базу данных"_s);
    action(f, u"DelItm"_s)->showStatusText(f.menuBar());
    EXPECT_EQ(part<QLabel>(f, u"StatusText"_s)->text(),
              u"Удаление всех сведений о платежке из базы данных"_s);

    QWidget* post = part<TSpeedBar>(f, u"SpeedBar1"_s)->buttonOf(action(f, u"PostBut"_s));
    // A hint can have two parts: the short one becomes the tooltip, the long one goes to the
    // status bar.
    EXPECT_EQ(post->toolTip(), u"Записать"_s);
    EXPECT_EQ(statusAfterTip(post), u"Запись платежки в базу данных"_s);
    // This button has no long part, so the status bar must be emptied and not keep the text of the
    // button before.
    EXPECT_EQ(statusAfterTip(part<TSpeedBar>(f, u"SpeedBar1"_s)->buttonOf(action(f, u"RefreshContrsBut"_s))),
              QString());
    // A hint in one part serves as both the tooltip and the status text.
    EXPECT_EQ(statusAfterTip(part<DBEdit>(f, u"OpKindEd"_s)), u"Вид операции"_s);
    EXPECT_EQ(part<DBEdit>(f, u"OpKindEd"_s)->toolTip(), u"Вид операции"_s);
    EXPECT_EQ(part<DBDateEdit>(f, u"PlatDateEd"_s)->calendarButton()->toolTip(), u"Календарик"_s);
    EXPECT_EQ(statusAfterTip(part<DBDateEdit>(f, u"PlatDateEd"_s)->calendarButton()),
              u"Нажмите на кнопку с изображением календаря для выбора даты из календарика"_s);
    EXPECT_EQ(statusAfterTip(part<DBDateEdit>(f, u"DateEd"_s)), u"Дата платежки"_s);

    // Tooltips show below the header, never in it.
    const auto tipShown = [](QWidget* w) {
        // The text is compared as well, because a tooltip of another widget may still be visible.
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(w, &help);
        return QToolTip::isVisible() && QToolTip::text() == w->toolTip();
    };
    EXPECT_FALSE(tipShown(part<DBDateEdit>(f, u"DateEd"_s)));
    EXPECT_FALSE(tipShown(part<DBDateEdit>(f, u"DateEd"_s)->calendarButton()));
    EXPECT_TRUE(tipShown(part<DBEdit>(f, u"OpKindEd"_s)));
    // The tooltip is one for the whole application; left open, it would reach into later tests.
    QToolTip::hideText();
}

// The first-step hint of an empty directory rests in the status bar between other hints and goes
// once an enterprise is added.
TEST_F(MainWindowTest, TheRestingHintFollowsTheEnterpriseDirectory)
{
    TMainForm& f = openForm();
    const QString first = u"Справочник предприятий пуст."_s;
    // Asks the database on each call, so the answer changes as soon as an enterprise exists. One
    // row is enough to know that, hence LIMIT 1. The text is captured by value, as the window
    // keeps the function for later.
    f.setRestingHint([first] {
        data::Query q;
        q.setSql(u"SELECT ID FROM Enterprise LIMIT 1"_s);
        q.open();
        return q.isEmpty() ? first : QString();
    });
    f.updateRestingHint();
    EXPECT_EQ(part<QLabel>(f, u"StatusText"_s)->text(), first);
    EXPECT_EQ(statusAfterTip(part<DBDateEdit>(f, u"DateEd"_s)), u"Дата платежки"_s);
    // An empty status tip is what Qt sends when the pointer leaves. The resting hint must then
    // return instead of a blank bar.
    QStatusTipEvent left{QString()}; // the mouse left the box
    QApplication::sendEvent(part<DBDateEdit>(f, u"DateEd"_s), &left);
    EXPECT_EQ(part<QLabel>(f, u"StatusText"_s)->text(), first);

    // Adds the enterprise while the directory window counts as open, so the hint has to be worked
    // out again after that window closes.
    prompter.onExec = [this](QDialog&) {
        addRow(u"Enterprise.DB"_s, {{u"ShortName"_s, u"Ромашка"_s}, {u"IsSrc"_s, true}});
        return int(QDialog::Accepted);
    };
    action(f, u"ClientsBut"_s)->trigger();
    EXPECT_EQ(part<QLabel>(f, u"StatusText"_s)->text(), QString());
    // Leaving a box once more shows that the old hint was not merely covered but is really gone.
    QApplication::sendEvent(part<DBDateEdit>(f, u"DateEd"_s), &left);
    EXPECT_EQ(part<QLabel>(f, u"StatusText"_s)->text(), QString());
}

// A payer status chosen by mistake is taken back: by the empty row of the list, or by Delete or
// Backspace in the box.
TEST_F(MainWindowTest, ThePayerStatusCanBeTakenBack)
{
    addRow(u"TAuthorStatus.db"_s, {{u"FCode"_s, u"01"_s}, {u"FDesc"_s, u"налогоплательщик"_s}});
    TMainForm& f = openForm();
    DBLookupBox* box = part<DBLookupBox>(f, u"PayerStatusLkp"_s);
    box->reload();
    // One stored status gives two rows, since the list starts with the empty row.
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), u"<нет>"_s);
    EXPECT_EQ(box->currentText(), u"<нет>"_s);
    const auto status = [&f] { return f.Plat.fieldByName(u"PayerStatus"_s); };
    box->selectRow(1);
    EXPECT_EQ(status().asString(), u"01"_s);
    // The empty row must store null, not an empty text.
    box->selectRow(0);
    EXPECT_TRUE(status().isNull());
    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        // Each key gets a chosen status to clear; without this the second pass would start from
        // null and prove nothing.
        box->selectRow(1);
        QTest::keyClick(box, key);
        EXPECT_TRUE(status().isNull()) << key;
        EXPECT_EQ(box->currentText(), u"<нет>"_s);
    }
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(u"<нет>"_s)) << "the empty row's text shows";
}

// A hint written on two lines shows on one: the status bar keeps its height and the form below
// it does not jump whenever the payer box is pointed at.
TEST_F(MainWindowTest, ATwoLineHintShowsOnOneLineOfTheStatusBar)
{
    TMainForm& f = openForm();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // A one-line hint comes first, to give the height that the two-line hint is compared with.
    EXPECT_EQ(statusAfterTip(part<DBDateEdit>(f, u"DateEd"_s)), u"Дата платежки"_s);
    QCoreApplication::processEvents();
    const int height = f.statusBar()->sizeHint().height();
    // The line break of the hint has become a space between "плательщика" and "Наберите".
    EXPECT_EQ(statusAfterTip(&f.payer().SrcLkp()),
              u"Краткое наименование плательщика Наберите здесь первые буквы его имени"_s);
    // The size hint is what the window's layout goes by, so a second line of text would show here
    // first.
    EXPECT_EQ(f.statusBar()->sizeHint().height(), height);
}

// The purpose-text button is reached by Tab, between the document date and the purpose text, and
// Space on it opens the purpose texts.
TEST_F(MainWindowTest, ThePurposeTextButtonIsReachedByKeyboard)
{
    TMainForm& f = openForm();
    f.show();
    f.activateWindow();
    // Tab moves the focus, and focusWidget() reports it, only in the active window; without this
    // wait the key presses would have no sure target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    part<DBEdit>(f, u"UINEd"_s)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), part<QToolButton>(f, u"SelectNaznPlatBtn"_s));
    // Counts the clicks that Space causes. keyClick() presses and releases the key, and a button
    // clicks on the release.
    QSignalSpy clicked(part<QToolButton>(f, u"SelectNaznPlatBtn"_s), &QToolButton::clicked);
    QTest::keyClick(part<QToolButton>(f, u"SelectNaznPlatBtn"_s), Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 1);
    prompter.informed.clear(); // this suite has no purpose texts window: the command says so
    // Also shows that the focus was still on the button after Space.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &f.lower().RemarksMemo());
}

TEST_F(MainWindowTest, KeysReachTheirCommands)
{
    TMainForm& f = openForm();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    part<DBEdit>(f, u"NoEd"_s)->setFocus();
    int dialogs = 0;
    // Only counts and rejects, so that a dialog opened by a key cannot block the test.
    prompter.onExec = [&](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    };
    // F2 ends the insertion that the window opened with, and F6 begins a new one, so the state
    // must go to Browse and back to Insert.
    QTest::keyClick(&f, Qt::Key_F2);
    EXPECT_EQ(f.Plat.state(), data::DataSetState::Browse);
    QTest::keyClick(&f, Qt::Key_F6);
    EXPECT_EQ(f.Plat.state(), data::DataSetState::Insert);
    prompter.answer(QMessageBox::No);
    QTest::keyClick(&f, Qt::Key_F8);
    // value(0) gives an empty string when nothing was asked, so a dead F8 fails the comparison
    // instead of reading past the end of the list.
    EXPECT_EQ(prompter.asked.value(0), u"Вы действительно хотите удалить эту платежку ?"_s);
    QTest::keyClick(&f, Qt::Key_F12);
    EXPECT_FALSE(action(f, u"ColorItm"_s)->isChecked());
    // F11 and Ctrl+F9 open one dialog each, which makes the 2 expected below.
    QTest::keyClick(&f, Qt::Key_F11);
    QTest::keyClick(&f, Qt::Key_F9, Qt::ControlModifier);
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(prompter.informed.isEmpty());
}

TEST_F(MainWindowTest, CommandsArePresentAndEnabled)
{
    TMainForm& f = openForm();
    // This one is a submenu and not an action of its own, so it is checked apart from the list
    // below.
    EXPECT_TRUE(part<QMenu>(f, u"FromTemplateItem"_s)->isEnabled());
    EXPECT_FALSE(action(f, u"PrintSetItm"_s)->isVisible());
    for (
        QAction* a :
        {action(f, u"NewPlat"_s),         action(f, u"PostBut"_s),           action(f, u"DelBut"_s),
         action(f, u"FirstBut"_s),        action(f, u"PrevBut"_s),           action(f, u"NextBut"_s),
         action(f, u"LastBut"_s),         action(f, u"NewNoBut"_s),          action(f, u"CalcBut"_s),
         action(f, u"ColorItm"_s),        action(f, u"ExitBut"_s),           action(f, u"ArcItm"_s),
         action(f, u"PropsN"_s),          action(f, u"SpeedBarItm"_s),       action(f, u"N11"_s),
         action(f, u"ClientsBut"_s),      action(f, u"BanksBut"_s),          action(f, u"RefreshContrsBut"_s),
         action(f, u"ClientsItm"_s),      action(f, u"BanksItm"_s),          action(f, u"PlatKindItm"_s),
         action(f, u"PlatNaznItm"_s),     action(f, u"AuthorStatusesItm"_s), action(f, u"PayBasesItm"_s),
         action(f, u"PayTypesItm"_s),     action(f, u"RefreshContrsItm"_s),  action(f, u"SelectSrcItm"_s),
         action(f, u"SelectDstItm"_s),    action(f, u"PlatListBut"_s),       action(f, u"CopyBut"_s),
         action(f, u"FromTemplateBut"_s), action(f, u"EditTemplatesItem"_s), action(f, u"PlatListItm"_s),
         action(f, u"CopyItm"_s),         action(f, u"QueryItm"_s),          action(f, u"EditFormBut"_s),
         action(f, u"EditFormItm"_s)})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
}

TEST_F(MainWindowTest, DialogsAndApplicationCommandsGoThroughTheirSeams)
{
    TMainForm& f = openForm();
    QStringList opened;
    // The printer dialog is made by the command and is recognised by its type; the settings window
    // exists already and is recognised by its address.
    prompter.onExec = [&](QDialog& d) {
        if (dynamic_cast<QPrintDialog*>(&d))
            opened << u"printer"_s;
        if (&d == props.get())
            opened << u"settings"_s;
        return int(QDialog::Rejected);
    };
    action(f, u"PrintSetBut"_s)->trigger();
    action(f, u"PropsN"_s)->trigger();
    EXPECT_EQ(opened, (QStringList{u"printer"_s, u"settings"_s}));

    // The window does not show these three itself: it emits a signal and leaves the rest to
    // whoever is connected, so a count of one is the whole effect to check.
    QSignalSpy about(&f, &TMainForm::aboutRequested);
    QSignalSpy readMe(&f, &TMainForm::readMeRequested);
    QSignalSpy mail(&f, &TMainForm::mailMeRequested);
    action(f, u"N11"_s)->trigger();
    action(f, u"ShowReadMeItm"_s)->trigger();
    action(f, u"MailMeItm"_s)->trigger();
    EXPECT_EQ(about.count(), 1);
    EXPECT_EQ(readMe.count(), 1);
    EXPECT_EQ(mail.count(), 1);
}

TEST_F(MainWindowTest, ArchiveRunsTheProgramOfTheSettingsOnTheDatabaseFolder)
{
    QTemporaryDir tools;
    const QString script = tools.path() + u"/arc"_s;
    writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\nexit 3\n");
    // Without the execute permission the script could not be started.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    props->ArcEdit->setText(script);
    TMainForm& f = openForm();
    if (onServer()) {
        // A connection string is no folder to pack: the archiver is not started.
        action(f, u"ArcItm"_s)->trigger();
        ASSERT_EQ(prompter.informed.size(), 1);
        EXPECT_TRUE(prompter.informed[0].startsWith(u"База данных находится на сервере"_s))
            << prompter.informed[0].toStdString();
        EXPECT_FALSE(QFile::exists(tools.path() + u"/args.txt"_s));
        return;
    }

    // Starts as true, so the check below also fails if the timer never fired while the archiver
    // was running.
    bool enabledWhileRunning = true;
    // The timer fires in the event loop that runs inside trigger() while the archiver works, the
    // one moment at which the disabled command can be seen.
    QTimer::singleShot(0, &f, [&] { enabledWhileRunning = action(f, u"ArcItm"_s)->isEnabled(); });
    action(f, u"ArcItm"_s)->trigger();
    EXPECT_FALSE(enabledWhileRunning) << "no second archiver while the first runs";
    EXPECT_TRUE(action(f, u"ArcItm"_s)->isEnabled());
    // An exit code other than 0 still counts as a finished run; the code is passed on to the user
    // in the message.
    EXPECT_EQ(prompter.informed, QStringList{u"Архивация выполнена. Код завершения = 3"_s});
    // Three arguments in this order: the command a, the archive A:\platdb, and all files of the
    // database folder.
    EXPECT_EQ(QString::fromUtf8(readFile(tools.path() + u"/args.txt"_s)),
              u"a\nA:\\platdb\n"_s + folder + u"\\*.*\n"_s);

    // A program that cannot be started must give a message of its own. value(1) is the second
    // message of the test, or an empty string if there was none.
    props->ArcEdit->setText(tools.path() + u"/missing"_s);
    action(f, u"ArcItm"_s)->trigger();
    EXPECT_EQ(prompter.informed.value(1), u"Ошибка запуска файла"_s);
}

TEST_F(MainWindowTest, PlacementIsStoredWithTheWindow)
{
    TMainForm& f = openForm();
    EXPECT_TRUE(f.windowState() & Qt::WindowMaximized); // first run
    // A maximised window takes its size from the screen, so it is made normal before a size of its
    // own is given.
    f.setWindowState(Qt::WindowNoState);
    // A little above the minimum, so that the layout does not force another size and the stored
    // one can be compared exactly.
    const QSize size = f.minimumSizeHint() + QSize(40, 30);
    f.resize(size);
    reopen();
    EXPECT_FALSE(form->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form->size(), size);
    // Written when the first window closed. Both toggles were never touched, so both must be
    // stored as True.
    const IniFile ini(settingsFile(QString::fromLatin1(TMainForm::SettingsFile)));
    EXPECT_EQ(ini.readString(u"MainForm"_s, u"ColorItm_Down"_s), u"True"_s);
    EXPECT_EQ(ini.readString(u"MainForm"_s, u"ColorMI_Checked"_s), u"True"_s);
}

TEST_F(MainWindowTest, ABrokenPlacementIsToldAndTheFirstRunPlacementAndTheRestApply)
{
    const QString path = settingsFile(QString::fromLatin1(TMainForm::SettingsFile));
    // Written before the window opens. The width, 2147483647, is the only value here that cannot
    // be used, yet the whole placement is given up for it.
    writeFile(path,
              "[MainForm]\nState=Normal\nLeft=0\nTop=0\nWidth=2147483647\nHeight=300\nColorItm_Down=False\n");
    TMainForm& f = openForm();
    EXPECT_EQ(prompter.informed,
              QStringList{u"Неверное положение окна в файле настроек \"%1\": раздел [MainForm], ключ "
                          u"Width=2147483647. Оставлено положение по умолчанию."_s.arg(path)});
    // Maximised although the file says State=Normal; the colour toggle in the same section is
    // still taken from the file.
    EXPECT_TRUE(f.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(action(f, u"ColorItm"_s)->isChecked());
}

// Preview, Print and the form designer refuse an order without amount and store nothing; with an amount the
// order is stored and its ID goes to the print command (here without a form in the test's program folder, so
// the command's own error about the form is what comes back).
TEST_F(MainWindowTest, PreviewAndPrintCheckTheAmountAndStoreTheOrderFirst)
{
    TMainForm& f = openForm();
    for (QAction* command :
         {action(f, u"PreviewBut"_s), action(f, u"PrintItm"_s), action(f, u"EditFormBut"_s)}) {
        SCOPED_TRACE(command->objectName().toStdString());
        ASSERT_TRUE(command->isEnabled());
        // Emptied for each command, so that exactly one message must come from this one.
        prompter.informed.clear();
        command->trigger();
        EXPECT_EQ(prompter.informed, QStringList{u"Сумма не задана !"_s});
        EXPECT_EQ(storedOrders(), 0);
    }
    f.header().TotalEd().setFocus();
    // Typed into the box and not set in the field, so the command has to bring the text from the
    // control into the order before it checks the amount.
    typeText(&f.header().TotalEd(), u"150"_s);
    prompter.informed.clear();
    action(f, u"PreviewItm"_s)->trigger();
    // The order is stored even though the preview itself then fails on its form.
    EXPECT_EQ(storedOrders(), 1);
    ASSERT_EQ(prompter.informed.size(), 1);
    EXPECT_TRUE(prompter.informed.first().contains(u"Plat.frf"_s)) << prompter.informed.first().toStdString();
    prompter.informed.clear();
    action(f, u"EditFormItm"_s)->trigger();
    ASSERT_EQ(prompter.informed.size(), 1);
    EXPECT_TRUE(prompter.informed.first().contains(u"Plat.frf"_s)) << prompter.informed.first().toStdString();
}

// A 1024 x 768 screen, less a task bar, holds the whole window with every field whole; from 1280
// up the budget fields keep to one row as before.
TEST_F(MainWindowTest, FitsASmallScreenWithEveryFieldWhole)
{
    TMainForm& f = openForm();
    // The first start is maximised; the sizes given below need a normal window.
    f.showNormal();
    // Takes the larger value in each direction, as both the layout's minimum and a minimum set on
    // the window limit how small it gets.
    const QSize min = f.minimumSizeHint().expandedTo(f.minimumSize());
    EXPECT_LE(min.width(), 1024);
    EXPECT_LE(min.height(), 768 - 48);

    const QList<QWidget*> fields{part<DBEdit>(f, u"NoEd"_s),
                                 part<DBDateEdit>(f, u"DateEd"_s),
                                 part<DBLookupBox>(f, u"PlatKindLkp"_s),
                                 &f.header().TotalEd(),
                                 part<DBLookupBox>(f, u"PayerStatusLkp"_s),
                                 &f.payer().SrcLkp(),
                                 part<DBEdit>(f, u"SrcKPPEd"_s),
                                 part<DBEdit>(f, u"SrcINNEd"_s),
                                 part<DBEdit>(f, u"SrcBankEd"_s),
                                 &f.payer().SrcAccLkp(),
                                 part<DBEdit>(f, u"SrcBIKEd"_s),
                                 &f.recipient().DstLkp(),
                                 part<DBEdit>(f, u"DstKPPEd"_s),
                                 part<DBEdit>(f, u"DstINNEd"_s),
                                 part<DBEdit>(f, u"DstBankEd"_s),
                                 &f.recipient().DstAccLkp(),
                                 part<DBEdit>(f, u"DstBikEd"_s),
                                 &f.lower().NazPlatEd(),
                                 part<DBEdit>(f, u"OpKindEd"_s),
                                 part<DBEdit>(f, u"PlatOrderEd"_s),
                                 part<DBDateEdit>(f, u"PlatDateEd"_s),
                                 &f.lower().NDSEd(),
                                 part<DBEdit>(f, u"KBKEd"_s),
                                 part<DBEdit>(f, u"OKATOEd"_s),
                                 part<DBEdit>(f, u"TaxPeriodEd"_s),
                                 part<DBEdit>(f, u"DocNoEd"_s),
                                 part<DBDateEdit>(f, u"DocDateEd"_s),
                                 part<DBLookupBox>(f, u"PayBaseLkp"_s),
                                 part<DBLookupBox>(f, u"PayTypeLkp"_s),
                                 part<DBEdit>(f, u"UINEd"_s),
                                 &f.lower().RemarksMemo()};
    for (const int width : {1024 - 8, 1280})
        for (QWidget* w : fields) {
            SCOPED_TRACE(width);
            f.resize(width, 700);
            // Lets the layout place the fields for the new size before their geometry is read.
            QApplication::processEvents();
            // The fields lie in nested panels, so their position is first converted to the
            // coordinates of the window.
            const QRect inWindow(w->mapTo(&f, QPoint(0, 0)), w->size());
            EXPECT_TRUE(f.rect().contains(inWindow)) << qPrintable(w->objectName());
            if (w->minimumWidth() != w->maximumWidth()) { // a width of its own is no squeezing
                EXPECT_GE(w->width(), w->minimumSizeHint().width()) << qPrintable(w->objectName());
            }
        }
    const QFontMetrics digits = part<DBEdit>(f, u"SrcKPPEd"_s)->fontMetrics();
    f.resize(1024 - 8, 700);
    QApplication::processEvents();
    // The number of digits each box must show in full, measured as that many zeros in the font of
    // the KPP box: 9 for KPP and BIK, 12 for INN, 20 for an account.
    const struct
    {
        QWidget* w;
        int chars;
    } numbers[] = {{part<DBEdit>(f, u"SrcKPPEd"_s), 9},  {part<DBEdit>(f, u"SrcINNEd"_s), 12},
                   {part<DBEdit>(f, u"SrcBIKEd"_s), 9},  {part<DBEdit>(f, u"DstKPPEd"_s), 9},
                   {part<DBEdit>(f, u"DstINNEd"_s), 12}, {part<DBEdit>(f, u"DstBikEd"_s), 9},
                   {&f.payer().SrcAccLkp(), 20},         {&f.recipient().DstAccLkp(), 20}};
    // Strictly wider than the digits, because the box's frame needs some room too.
    for (const auto& [w, chars] : numbers)
        EXPECT_GT(w->width(), digits.horizontalAdvance(QString(chars, u'0'))) << qPrintable(w->objectName());
    for (const QSize size : {QSize(1280, 900), f.sizeHint()}) {
        f.resize(size);
        QApplication::processEvents();
        // Two fields count as being in one row when the middle of the one lies between the top and
        // bottom of the other. With KBKEd from 500 to 524, a middle of 512 passes, and 540, a row
        // lower, does not.
        const int typeMiddle = part<DBLookupBox>(f, u"PayTypeLkp"_s)
                                   ->mapTo(&f, part<DBLookupBox>(f, u"PayTypeLkp"_s)->rect().center())
                                   .y();
        const int kbkTop = part<DBEdit>(f, u"KBKEd"_s)->mapTo(&f, QPoint(0, 0)).y();
        EXPECT_TRUE(typeMiddle > kbkTop && typeMiddle < kbkTop + part<DBEdit>(f, u"KBKEd"_s)->height())
            << "one row on a large screen and at the window's own size " << size.width();
    }
}

} // namespace

namespace kestrel {
TEST(ToolGlyphs, EveryToolBarGlyphHasItsPicture)
{
    // Relies on Preview and Calculator being the first and last glyphs and on values without gaps
    // between them. A glyph added after Calculator would need a new upper end here.
    for (int g = int(Glyph::Preview); g <= int(Glyph::Calculator); ++g)
        EXPECT_FALSE(glyph(Glyph(g)).pixmap(16, 16).isNull()) << g;
}
// The first start is maximised, and even where nothing maximises the window (no window manager)
// it fills the screen's room; a placement stored on a larger screen comes back on the screen whole.
TEST_F(MainWindowTest, OpensMaximisedFirstAndFitsAStoredPlacementToTheScreen)
{
    // The available geometry leaves out task bars and the like, so it is less than the full screen
    // where there are any.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    {
        TMainForm& f = openForm();
        EXPECT_TRUE(f.isMaximized());
        // The size the window returns to when it is no longer maximised. It must lie on the screen
        // and nearly fill it, up to 16 pixels in width and 40 in height.
        const QRect normal = f.normalGeometry();
        EXPECT_TRUE(area.contains(normal)) << normal.width() << "x" << normal.height();
        EXPECT_GE(normal.width(), area.width() - 16);
        EXPECT_GE(normal.height(), area.height() - 40);
        prompter.answer(QMessageBox::No);
        ASSERT_TRUE(closeForm());
    }
    IniFile ini(settingsFile(QString::fromLatin1(TMainForm::SettingsFile)));
    // Written after the window has closed, because closing stores the window's own placement. On a
    // screen 1280 pixels wide the right edge would be at 1900, so the window has to be both moved
    // and made smaller.
    ini.writePlacement(u"MainForm"_s,
                       WindowPlacement{QRect(area.left() + 300, area.top() + 200, 1600, 1200)});
    ini.save();
    TMainForm& f = openForm();
    EXPECT_FALSE(f.isMaximized());
    // The frame geometry includes the title bar and borders, so these have to be on the screen as
    // well.
    EXPECT_TRUE(area.contains(f.frameGeometry()))
        << f.frameGeometry().x() << "," << f.frameGeometry().y() << " " << f.frameGeometry().width() << "x"
        << f.frameGeometry().height();
    EXPECT_GE(f.width(), area.width() - 16) << "as large as the screen allows";
}

} // namespace kestrel

// Tab walks the form as it reads, panel by panel; the payer's button is no tab stop, the
// recipient's is.
TEST_F(MainWindowTest, TabWalksThePanelsInTheOrderOfTheForm)
{
    TMainForm& f = openForm();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // The four lists give the expected stops panel by panel, 36 in all. A field added to the form
    // has to be entered here at its place in the tab order.
    const QStringList header{u"NoEd"_s, u"DateEd"_s, u"PlatKindLkp"_s, u"TotalEd"_s, u"PayerStatusLkp"_s};
    const QStringList payer{u"SrcLkp"_s,    u"SrcKPPEd"_s,  u"SrcNameEd"_s, u"SrcINNEd"_s,
                            u"SrcBankEd"_s, u"SrcAccLkp"_s, u"SrcBIKEd"_s};
    const QStringList recipient{u"BitBtn2"_s,  u"DstLkp"_s,    u"DstKPPEd"_s,  u"DstNameEd"_s,
                                u"DstINNEd"_s, u"DstBankEd"_s, u"DstAccLkp"_s, u"DstBikEd"_s};
    const QStringList lower{
        u"NazPlatEd"_s,  u"OpKindEd"_s,   u"PlatOrderEd"_s, u"PlatDateEd"_s,  u"NDSEd"_s,
        u"NDSSTREd"_s,   u"KBKEd"_s,      u"OKATOEd"_s,     u"TaxPeriodEd"_s, u"DocNoEd"_s,
        u"DocDateEd"_s,  u"PayBaseLkp"_s, u"PayTypeLkp"_s,  u"UINEd"_s,       u"SelectNaznPlatBtn"_s,
        u"RemarksMemo"_s};
    const QStringList expected = header + payer + recipient + lower;
    part<DBEdit>(f, u"NoEd"_s)->setFocus();
    QStringList walked;
    // The name is noted before Tab is pressed, so the starting box is the first entry and the last
    // Tab, out of RemarksMemo, is not judged.
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QWidget* w = QApplication::focusWidget();
        // Stops the test here, because the key press below needs a widget to go to.
        ASSERT_NE(w, nullptr);
        // A date edit takes the focus in its line edit: the control is the nearest named one.
        QString name;
        for (QWidget* p = w; p && name.isEmpty(); p = p->parentWidget())
            name = p->objectName();
        walked.append(name);
        QTest::keyClick(w, Qt::Key_Tab);
    }
    // Compared as one string, so that a failure shows the whole walk beside the expected one.
    EXPECT_EQ(walked.join(u' ').toStdString(), expected.join(u' ').toStdString());
}
