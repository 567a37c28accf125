/*
 * Checks the splash window's layout and the progress value that setSplashPos and addSplashPos
 * move. Both functions work on the global SplashForm pointer and leave an unregistered form alone,
 * so the second test points it at its own form and resets it before that form is destroyed.
 */
#include "app/SplashForm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace kestrel;

TEST(SplashForm, ShownCentredWithEveryTextWhole)
{
    TSplashForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
    EXPECT_EQ(form.findChild<QLabel*>(u"VersionLabel"_s)->text(), QStringLiteral(KESTREL_VERSION));
    // Nothing is cut off: every text fits its label and every label and the bar lie inside the window.
    const QRect inside = form.rect();
    const QList<QWidget*> parts = form.findChildren<QWidget*>();
    for (const QWidget* w : parts) {
        if (!w->isVisible())
            continue;
        const QRect at(w->mapTo(&form, QPoint()), w->size());
        EXPECT_TRUE(inside.contains(at)) << w->metaObject()->className() << " sticks out";
        // Labels that show a picture are left out, since the width check is about text.
        if (const auto* label = qobject_cast<const QLabel*>(w); label && label->pixmap().isNull()) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString() << " is cut";
        }
    }
    EXPECT_TRUE(form.Progress->isVisible());
    form.hide();
}

TEST(SplashForm, ProgressClamps)
{
    TSplashForm form;
    setSplashPos(50); // no splash yet: nothing to move
    EXPECT_EQ(form.Progress->value(), 0);

    SplashForm = &form;
    // Each step starts from the value the last one left: 40, then 40 + 30 = 70, then 70 + 45 = 115
    // held at 100. Later -5 gives 0, 150 gives 100, and 100 - 130 gives 0.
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
