#include "app/SplashForm.h"

#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace kestrel;

TEST(SplashForm, LayoutAndProgressClamps)
{
    TSplashForm form;
    EXPECT_EQ(form.size(), QSize(289, 199));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form.Progress->objectName(), u"Progress"_s);
    EXPECT_EQ(form.findChild<QLabel*>(u"VersionLabel"_s)->text(), QStringLiteral(KESTREL_VERSION));

    setSplashPos(50); // no splash yet: nothing to move
    EXPECT_EQ(form.Progress->value(), 0);

    SplashForm = &form;
    const struct
    {
        bool add;
        int value;
        int expected;
    } steps[] = {{false, 40, 40}, {true, 30, 70},    {true, 45, 100},
                 {false, -5, 0},  {false, 150, 100}, {true, -130, 0}};
    for (const auto& s : steps) {
        s.add ? addSplashPos(s.value) : setSplashPos(s.value);
        EXPECT_EQ(form.Progress->value(), s.expected) << s.add << " " << s.value;
    }
    SplashForm = nullptr;
}
