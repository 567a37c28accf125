#pragma once
// The program picture of the splash window and the About box: an order form with a stamp.

#include <QPixmap>

namespace kestrel {

QPixmap programPicture(int side);

} // namespace kestrel
