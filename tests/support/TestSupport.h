#pragma once
// Shared helpers for the tests: temporary folders, typing non-Latin text into widgets.

#include <QString>
#include <QTemporaryDir>

class QWidget;

namespace kestrel::test {

// Types `text` into `w` one character at a time (QTest::keyClicks cannot send Cyrillic).
void typeText(QWidget* w, const QString& text);

// Writes `bytes` to `path`, creating folders; fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

} // namespace kestrel::test
