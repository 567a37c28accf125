#pragma once
// Shared helpers for the tests: temporary folders, typing non-Latin text into widgets.

#include "data/Database.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

class QWidget;

namespace kestrel::test {

// A new empty database in `folder`, connected as "aKestrel".
std::unique_ptr<data::Database> freshDatabase(const QString& folder);

// Types `text` into `w` one character at a time (QTest::keyClicks cannot send Cyrillic).
void typeText(QWidget* w, const QString& text);

// Presses and releases Delete as an X11 keyboard sends it, with the text U+007F.
void pressDelete(QWidget* w);

// Writes `bytes` to `path`, creating folders; fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

} // namespace kestrel::test
