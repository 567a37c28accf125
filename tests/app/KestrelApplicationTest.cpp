// Runs under the program's own application object, so it has its own entry point.
#include "app/KestrelApplication.h"

#include "ScriptedPrompter.h"
#include "data/Error.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kestrel;

TEST(KestrelApplication, FailureInEventIsShownAndLoopGoesOn)
{
    test::ScriptedPrompter prompter;
    QPushButton button(QStringLiteral("Сохранить"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        if (++clicks == 1)
            throw Error(QStringLiteral("Таблица не найдена"));
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(prompter.informed, QStringList{QStringLiteral("Таблица не найдена")});

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(button.isVisible());
    EXPECT_EQ(prompter.informed.size(), 1);
}

TEST(KestrelApplication, StandardButtonsReadRussian)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Kestrel"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    const auto caption = [&](QMessageBox::StandardButton b) {
        return box.button(b)->text().remove(QLatin1Char('&'));
    };
    EXPECT_EQ(caption(QMessageBox::Yes), QStringLiteral("Да"));
    EXPECT_EQ(caption(QMessageBox::No), QStringLiteral("Нет"));
    EXPECT_EQ(caption(QMessageBox::Cancel), QStringLiteral("Отмена"));
}

TEST(KestrelApplication, FileDialogsAndCalendarsFollowTheRussianLocale)
{
    EXPECT_EQ(QLocale().language(), QLocale::Russian);
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const auto* accept = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->text().remove(QLatin1Char('&')), QStringLiteral("Сохранить"));
    QCalendarWidget calendar;
    EXPECT_EQ(calendar.locale().standaloneMonthName(2), QStringLiteral("февраль"));
    EXPECT_EQ(QLocale().toString(QDate(2026, 2, 27), u"d MMMM yyyy"), QStringLiteral("27 февраля 2026"));
    // The dialog's list of files: types by Qt's texts, dates by the system's locale.
    EXPECT_EQ(QFileIconProvider().type(QFileInfo(QDir::tempPath())), QStringLiteral("Папка"));
    EXPECT_EQ(QLocale::system().toString(QDate(2026, 2, 27), QLocale::ShortFormat),
              QStringLiteral("27.02.2026"));
}

int main(int argc, char** argv)
{
    KestrelApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
