#pragma once
// The properties of a template object as the designer edits them: each has a Russian title, the
// object kinds it applies to, and a value read and written as a QVariant (lengths as double mm,
// colours as "#rrggbb" text, an absent fill as empty text, choices as their index).

#include "print/engine/ReportTemplate.h"

#include <QString>
#include <QVariant>
#include <vector>

namespace kestrel::designer {

enum class Prop {
    Name,
    X,
    Y,
    Width,
    Height,
    Text,
    FontFamily,
    FontSize,
    Bold,
    Italic,
    Underline,
    TextColor,
    HAlign,
    VAlign,
    WordWrap,
    ShrinkToFit,
    GrowBand,
    MinFontSize,
    Padding,
    FrameLeft,
    FrameTop,
    FrameRight,
    FrameBottom,
    FrameWidth,
    Fill,
    LineWidth,
    LineStyle,
    LineColor,
    CornerRadius,
    KeepAspect,
    Expression,
    Mark,
};

enum class PropType { Text, Length, Number, Flag, Color, Choice };

struct PropInfo
{
    Prop prop;
    QString title;
    PropType type;
    QStringList choices = {}; // Choice: the titles of the values, by index
};

const std::vector<PropInfo>& allProps();
const PropInfo& propInfo(Prop p);

bool applies(Prop p, report::ObjectKind kind);
QVariant propValue(const report::ReportObject& ob, Prop p);
// Sets a value; false when the property does not apply to the object or the value is refused.
bool setPropValue(report::ReportObject& ob, Prop p, const QVariant& value);

// The palette's title of an object kind; a kind this designer has no title for is shown by the
// name the template file gives it.
QString kindTitle(report::ObjectKind kind);

} // namespace kestrel::designer
