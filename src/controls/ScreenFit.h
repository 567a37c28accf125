#pragma once
// A window wider or taller than its screen is made to fit it, frame included, and moved so that
// it lies on the screen whole: on a 1024×768 screen every button of a large window stays reachable.

class QRect;
class QWidget;

namespace kestrel {

// Fits `window` into `area` (global coordinates).
void fitOnScreen(QWidget& window, const QRect& area);
// The same with the available area of the window's screen (its parent's before it is shown).
void fitOnScreen(QWidget& window);

} // namespace kestrel
