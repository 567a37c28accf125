#pragma once
// Window titles, made in one place: a window's title is its caption as it stands ("Клиенты"); a box
// asked without a caption is titled with the program's name. Dialogs get no maximise or minimise
// button.

#include <QString>

class QWidget;

namespace kestrel {

inline constexpr char ProgramTitle[] = "Kestrel";

// The title shown for `caption`: the caption itself, the program's name for none.
QString windowCaption(const QString& caption);
// Sets the title of `window` to windowCaption(caption); a dialog also loses the maximise and
// minimise buttons (only the close button stays).
void setCaption(QWidget& window, const QString& caption);

// The width `window` needs for its whole title to show in a title bar: the text in bold, with
// room for the bar's icon and buttons.
int titleBarWidth(const QWidget& window);

} // namespace kestrel
