#pragma once
// Where a drop-down window opens: under its control, or above it when there is no room below, and
// moved sideways (and narrowed if need be) so that it stays on the control's screen whole.

class QWidget;

namespace kestrel {

void placePopup(QWidget& popup, const QWidget& anchor);

} // namespace kestrel
