#pragma once
// Window titles, made in one place: every window shows its caption followed by " — Kestrel", so
// that a title tells the program as well as the window ("Клиенты — Kestrel"). The main window,
// whose caption is the program's name, and a caption that already ends with it keep theirs.
// Dialogs get no maximise or minimise button.

#include <QString>

class QWidget;

namespace kestrel {

inline constexpr char ProgramTitle[] = "Kestrel";

// The title shown for `caption`.
QString windowCaption(const QString& caption);
// Sets the title of `window` to windowCaption(caption); a dialog also loses the maximise and
// minimise buttons (only the close button stays).
void setCaption(QWidget& window, const QString& caption);

// The width `window` needs for its whole title to show in a title bar: the text in bold, with
// room for the bar's icon and buttons.
int titleBarWidth(const QWidget& window);

} // namespace kestrel
