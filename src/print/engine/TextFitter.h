#pragma once
// Fitting a text into its cell. Text is measured at a fixed high resolution without hinting, so the
// lines broken here are the lines every device draws. What does not fit is never cut silently:
// 1. the text at its own size, wrapped at word boundaries when the object wraps;
// 2. with shrink-to-fit, the same at sizes 0.5 pt smaller each down to the legible minimum;
// 3. then wrapped even when the object does not wrap;
// 4. and when even that is too high, the lines that fit, the last holding the rest (its line
//    breaks as blanks) ended with "…" (cut = true: text was lost) unless the rest fits it whole.
//    A single line higher than its cell is kept whole, running over the cell's bottom.
// A growing object takes the height its text needs at its own size instead.

#include "print/engine/ReportTemplate.h"

#include <QFont>
#include <QString>
#include <vector>

class QPaintDevice;

namespace kestrel::report {

struct FitRequest
{
    QString text;
    FontDef font;
    double widthMm = 0;  // inside the padding
    double heightMm = 0; // inside the padding; ignored when growing
    bool wordWrap = false;
    bool shrinkToFit = false;
    bool grow = false;
    double minFontPt = 6;
};

struct FittedText
{
    double fontPt = 0;
    std::vector<QString> lines;
    double lineHeightMm = 0;
    bool cut = false;
    double heightMm() const { return double(lines.size()) * lineHeightMm; }
};

FittedText fitText(const FitRequest& r);

// The font of a definition at a size, set up the same way for measuring and for drawing.
QFont reportFont(const FontDef& def, double sizePt);
// The device the layout measures on (1200 dpi).
QPaintDevice* measuringDevice();
constexpr double MeasuringDpi = 1200;

} // namespace kestrel::report
