// Runs under the program's own application object, so it has its own entry point.
#include "app/KestrelApplication.h"

#include "ScriptedPrompter.h"
#include "data/Error.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace kestrel;

// The error leaves the click handler as a C++ exception and has to be caught before it reaches
// mouseClick, or the test would end there. The prompter receives the message in place of a real
// message box, which would wait for a user.
TEST(KestrelApplication, FailureInEventIsShownAndLoopGoesOn)
{
    test::ScriptedPrompter prompter;
    QPushButton button(u"Сохранить"_s);
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        // Only the first click throws. The second shows that events are still delivered, with
        // clicks at 2 and the list of messages still at 1.
        if (++clicks == 1)
            throw Error(u"Таблица не найдена"_s);
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(prompter.informed, QStringList{u"Таблица не найдена"_s});

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(button.isVisible());
    EXPECT_EQ(prompter.informed.size(), 1);
}

TEST(KestrelApplication, StandardButtonsReadRussian)
{
    QMessageBox box(QMessageBox::Question, u"Kestrel"_s, u"?"_s,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Button texts may carry an ampersand that marks the keyboard mnemonic, so it is removed
    // before comparing.
    const auto caption = [&](QMessageBox::StandardButton b) {
        return box.button(b)->text().remove(QLatin1Char('&'));
    };
    EXPECT_EQ(caption(QMessageBox::Yes), u"Да"_s);
    EXPECT_EQ(caption(QMessageBox::No), u"Нет"_s);
    EXPECT_EQ(caption(QMessageBox::Cancel), u"Отмена"_s);
}

TEST(KestrelApplication, FileDialogsAndCalendarsFollowTheRussianLocale)
{
    EXPECT_EQ(QLocale().language(), QLocale::Russian);
    // The search for the button box below depends on this attribute: a native dialog is drawn by
    // the platform and has no such child widget to find.
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
    QFileDialog dialog;
    // Must come before the lookup, because a file dialog is in open mode by default and then has
    // no Save button.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const auto* accept = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->text().remove(QLatin1Char('&')), u"Сохранить"_s);
    QCalendarWidget calendar;
    // Russian has two forms of a month name: the calendar's heading needs the standalone one,
    // февраль, while a date with a day takes the genitive, февраля, as the next check shows.
    EXPECT_EQ(calendar.locale().standaloneMonthName(2), u"февраль"_s);
    EXPECT_EQ(QLocale().toString(QDate(2026, 2, 27), u"d MMMM yyyy"), u"27 февраля 2026"_s);
    // The dialog's list of files: types by Qt's texts, dates by the system's locale.
    EXPECT_EQ(QFileIconProvider().type(QFileInfo(QDir::tempPath())), u"Папка"_s);
    EXPECT_EQ(QLocale::system().toString(QDate(2026, 2, 27), QLocale::ShortFormat), u"27.02.2026"_s);
}

// Qt names only some keys in Russian; a menu would read "Ctrl+PgUp" beside "Ctrl+Вверх".
TEST(KestrelApplication, ShortcutLabelsReadInOneLanguage)
{
    const struct
    {
        const char* keys;
        QString label;
    } cases[] = {{"Ctrl+PgUp", u"Ctrl+PgUp"_s}, {"Ctrl+Up", u"Ctrl+Up"_s},
                 {"Ctrl+Down", u"Ctrl+Down"_s}, {"Ctrl+PgDown", u"Ctrl+PgDown"_s},
                 {"Alt+X", u"Alt+X"_s},         {"Ctrl+F9", u"Ctrl+F9"_s},
                 {"Space", u"Space"_s}};
    for (const auto& c : cases)
        EXPECT_EQ(QKeySequence(QString::fromLatin1(c.keys)).toString(QKeySequence::NativeText), c.label)
            << c.keys;
}

// Every window the program shows is fitted to its screen: a dialog made larger than a 1024×768
// screen comes up on it whole, frame included; one placed partly off the screen is moved onto it.
TEST(KestrelApplication, EveryWindowIsFittedToItsScreenAsItIsShown)
{
    // The test needs a second screen of exactly 1024×768 available pixels. value(1) gives null
    // instead of reading past the list when there is only one, and the assertion then stops the
    // test.
    QScreen* small = QGuiApplication::screens().value(1);
    ASSERT_NE(small, nullptr);
    const QRect area = small->availableGeometry();
    ASSERT_EQ(area.size(), QSize(1024, 768));
    QWidget main;
    main.setScreen(small);
    // Leaves the main window 684×428, well inside the small screen, so that the dialog parented to
    // it opens on that screen.
    main.setGeometry(area.adjusted(40, 40, -300, -300));
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    {
        QDialog large(&main);
        // Larger than the screen in both directions, so moving alone cannot help and the dialog
        // has to shrink. frameGeometry is checked because the title bar and borders take room
        // beyond the widget's own size.
        large.resize(1250, 900);
        large.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&large));
        EXPECT_TRUE(area.contains(large.frameGeometry()))
            << large.frameGeometry().width() << "x" << large.frameGeometry().height();
    }
    QWidget placed;
    // Starts 823 pixels from the left edge and is 700 wide, so it reaches 499 pixels past the
    // right edge. It would fit the screen if moved, and having no parent it depends on its own
    // position alone.
    placed.setGeometry(area.right() - 200, area.top() + 100, 700, 500);
    placed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&placed));
    EXPECT_TRUE(area.contains(placed.frameGeometry())) << placed.frameGeometry().x();
}

int main(int argc, char** argv)
{
    // Widgets need an application object, so it is made before any test runs and outlives them
    // all. The tests share it, with its locale and attributes, and no exec() is called: events are
    // handled within the QTest calls.
    KestrelApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
