#pragma once
// A window that is hidden and shown again (the settings window, the kept classifier windows)
// comes back with its frame where it was. Left alone, the window system is given the client
// area's old position, which window managers that place frames take for the frame's: the window
// then moves by its frame's size at every showing.

class QWidget;

namespace kestrel {

void keepFramePosition(QWidget& window);

} // namespace kestrel
