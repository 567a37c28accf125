#pragma once
// A window wider or taller than its screen is made to fit it, frame included, and moved so that
// it lies on the screen whole: on a 1024×768 screen every button of a large window stays reachable.
// The running program fits every window as it is shown (fitWindowsAsShown); a stored placement is
// fitted to the screen it is restored on (restorePlacement).

#include "data/IniFile.h"

class QApplication;
class QRect;
class QWidget;

namespace kestrel {

// Fits `window` into `area` (global coordinates): no larger, and, when it has been placed, moved
// onto it whole.
void fitOnScreen(QWidget& window, const QRect& area);
// The same with the available area of the screen a placed window lies on, or its parent's (the
// one it opens on). A maximised or full-screen window is the window manager's to fit.
void fitOnScreen(QWidget& window);

// The room of the screen that holds most of `frame`, or of the one nearest to it when it lies
// on none (a placement stored with a screen that is gone).
QRect screenAreaFor(const QRect& frame);
// applyPlacement, fitted to that screen.
void restorePlacement(QWidget& window, const WindowPlacement& placement);

// From now on every top-level window of `app` is fitted to its screen as it is shown.
void fitWindowsAsShown(QApplication& app);

} // namespace kestrel
