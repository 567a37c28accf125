#pragma once
// Shared helpers for the widget tests.

#include "TestSupport.h"

#include <QString>

class QWidget;

namespace kestrel::test {

// Types `text` into `w` one character at a time (QTest::keyClicks cannot send Cyrillic).
void typeText(QWidget* w, const QString& text);

// Types `text` where the keyboard is, one key at a time, following the focus as it moves (into a
// cell editor that the first key opens).
void typeWhereFocused(const QString& text);

// Presses and releases Delete as an X11 keyboard sends it, with the text U+007F.
void pressDelete(QWidget* w);

} // namespace kestrel::test
