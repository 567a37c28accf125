/*
 * Sends key events straight to widgets, with the character carried as the event's text and not by
 * its key code.
 */
#include "GuiSupport.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace kestrel::test {

void typeText(QWidget* w, const QString& text)
{
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void typeWhereFocused(const QString& text)
{
    for (const QChar ch : text) {
        // Looked up again for each character, since the key before may have opened an editor that
        // took the focus.
        QWidget* w = QApplication::focusWidget();
        if (!w) {
            ADD_FAILURE() << "no focus for " << QString(ch).toStdString();
            return;
        }
        const Qt::Key key = ch == u' ' ? Qt::Key_Space : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, w, key, QString(ch), Qt::NoModifier);
        // The release goes to the widget that got the press, even if the focus has moved since.
        QTest::sendKeyEvent(QTest::Release, w, key, QString(ch), Qt::NoModifier);
    }
}

void pressDelete(QWidget* w)
{
    const QString del(QChar(0x7f));
    QTest::sendKeyEvent(QTest::Press, w, Qt::Key_Delete, del, Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, w, Qt::Key_Delete, del, Qt::NoModifier);
}

} // namespace kestrel::test
