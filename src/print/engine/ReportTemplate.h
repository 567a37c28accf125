#pragma once
// The template of a report: pages with their paper, bands stacked on a page and the objects placed
// on the bands. Every length is in millimetres (Mm); font sizes are in typographic points. Object
// positions are relative to the top-left corner of their band, whose left edge is the page's left
// margin. The model is plain data: TemplateFile reads and writes it, ReportLayout lays it out.

#include "print/engine/Mm.h"

#include <QByteArray>
#include <QColor>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

namespace kestrel::report {

enum class LineStyle { Solid, Dash, Dot, DashDot, DashDotDot };

struct Stroke
{
    Mm width = Mm::fromHundredths(18); // 0.5 pt
    LineStyle style = LineStyle::Solid;
    QColor color = Qt::black;
    friend bool operator==(const Stroke&, const Stroke&) = default;
};

// The lines drawn along the sides of an object's rectangle; a side without a line is empty.
struct Frame
{
    std::optional<Stroke> left, top, right, bottom;
    bool any() const { return left || top || right || bottom; }
    friend bool operator==(const Frame&, const Frame&) = default;
};

struct FontDef
{
    QString family = QStringLiteral("Times New Roman");
    double sizePt = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    friend bool operator==(const FontDef&, const FontDef&) = default;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

enum class ObjectKind { Text, Line, Rectangle, Picture, CheckBox, Barcode, RichText };
enum class PictureFormat { Png, Svg };
enum class CheckMark { Cross, Tick };
// The symbologies the barcode object draws (through libzint).
enum class Symbology { Qr, Code128, Ean13 };

// One object of a band. The members that apply depend on the kind; the others keep their defaults.
struct ReportObject
{
    ObjectKind kind = ObjectKind::Text;
    QString name;
    Mm x, y, width, height; // a line runs from (x, y) to (x + width, y + height)
    // A hidden object stays in the template and takes no part in the layout: nothing is drawn and
    // its band does not grow for it.
    bool visible = true;

    // Text: static text mixed with field references such as [Plats."SrcINN"]. Barcode: the data to
    // encode, written the same way. Rich text: markup of the subset RichText.h allows, with field
    // references; font, colour, alignment, padding, frame, fill and growBand apply to it too (it
    // always wraps).
    QString text;
    FontDef font;
    QColor textColor = Qt::black;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = false;
    bool shrinkToFit = false; // shrink the font down to minFontPt before cutting
    bool growBand = false;    // grow the object, and a growing band with it, to show all the text
    double minFontPt = 6;
    Mm padding;

    // Text, picture and check box: lines along the sides, fill behind.
    Frame frame;
    std::optional<QColor> fill;

    // Line: its stroke. Rectangle and check box: the border (width 0: none).
    Stroke line;
    Mm cornerRadius; // rectangle

    // Picture: the file's bytes, kept in the template.
    PictureFormat pictureFormat = PictureFormat::Png;
    QByteArray pictureData;
    bool keepAspect = true;

    // Check box: checked when the text of the expression (field references allowed) is neither
    // empty nor "0", "false" or "нет".
    QString expression;
    CheckMark mark = CheckMark::Cross;

    // Barcode: the symbology; the modules are black on the fill (white when none is given).
    Symbology symbology = Symbology::Qr;

    friend bool operator==(const ReportObject&, const ReportObject&) = default;
};

enum class BandKind { ReportTitle, PageHeader, MasterData, PageFooter, ReportSummary };

struct Band
{
    BandKind kind = BandKind::MasterData;
    QString name;
    Mm height;
    bool growing = false;       // the band grows with objects that grow
    QString dataSet;            // master data: the data set whose rows repeat the band
    bool newPagePerRow = false; // master data: every row after the first starts a new page
    std::vector<ReportObject> objects;
    friend bool operator==(const Band&, const Band&) = default;
};

enum class Orientation { Portrait, Landscape };

struct Margins
{
    Mm left, top, right, bottom;
    friend bool operator==(const Margins&, const Margins&) = default;
};

struct ReportPage
{
    QString name;
    QString paper = QStringLiteral("A4"); // A3, A4, A5, Letter, or "custom" with paperWidth/Height
    Mm paperWidth, paperHeight;           // portrait size of a custom paper
    Orientation orientation = Orientation::Portrait;
    Margins margins;
    std::vector<Band> bands;

    // The sheet as placed: width and height in mm after the orientation.
    QSizeF sheetMm() const;
    friend bool operator==(const ReportPage&, const ReportPage&) = default;
};

struct ReportTemplate
{
    QString title;
    std::vector<ReportPage> pages;
    friend bool operator==(const ReportTemplate&, const ReportTemplate&) = default;
};

// The portrait size of a named paper in mm; an empty size for a name that is not known.
QSizeF namedPaperMm(const QString& paper);

} // namespace kestrel::report
