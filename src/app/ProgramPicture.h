#pragma once
// The program picture of the splash window and the About box: an order form with a stamp.

#include <QPixmap>

class QLabel;
class QWidget;

namespace kestrel {

QPixmap programPicture(int side);
// The product title "Kestrel" in blue bold italic, `pixelSize` high.
QLabel* productTitle(QWidget* parent, int pixelSize);

} // namespace kestrel
