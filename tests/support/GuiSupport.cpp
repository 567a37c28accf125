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

} // namespace kestrel::test
