#include "GuiSupport.h"

#include <QTest>
#include <QWidget>

namespace kestrel::test {

void typeText(QWidget* w, const QString& text)
{
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void pressDelete(QWidget* w)
{
    const QString del(QChar(0x7f));
    QTest::sendKeyEvent(QTest::Press, w, Qt::Key_Delete, del, Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, w, Qt::Key_Delete, del, Qt::NoModifier);
}

} // namespace kestrel::test
