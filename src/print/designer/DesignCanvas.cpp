/*
 * Draws the page being designed and turns pointer, key, wheel and drop events into document
 * operations. The document's changed signal rebuilds m_items, one item per object, and render
 * paints the selected ones over a cached background that holds the rest. A mouse gesture shares
 * m_mode, m_pressMm and m_nowMm across its events: the press chooses the mode, moves update the
 * preview, and the release hands the result to the document in one call. The template does not
 * change during the drag itself. Positions are kept in sheet millimetres, and toPx and toMm
 * convert between them and widget pixels.
 */
#include "print/designer/DesignCanvas.h"

#include "print/engine/ReportPainter.h"
#include "print/engine/TextFitter.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace kestrel::designer {

using namespace Qt::StringLiterals;
using report::DrawItem;
using report::Mm;
using report::ObjectKind;
using report::ReportObject;

namespace {

constexpr int Ruler = 22;  // px of each ruler
constexpr int Border = 30; // px around the sheet
constexpr double HandlePx = 6;

QColor selectionColor()
{
    return QColor(0, 90, 200);
}

} // namespace

DesignCanvas::DesignCanvas(DesignDocument& doc, QWidget* parent) : QWidget(parent), m_doc(doc)
{
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Items come first, because painting looks selected objects up in them. The sheet size may
    // have changed too, so the widget is resized before the background is declared stale.
    connect(&m_doc, &DesignDocument::changed, this, [this] {
        rebuildItems();
        updateGeometry();
        resize(sizeHint());
        invalidate();
    });
    // The background leaves out the selected objects, so a new selection makes it stale even
    // though the template is the same.
    connect(&m_doc, &DesignDocument::selectionChanged, this, &DesignCanvas::invalidate);
    rebuildItems();
    resize(sizeHint());
}

double DesignCanvas::pxPerMm() const
{
    return logicalDpiX() / 25.4 * m_zoom;
}

// The sheet's corner stands 52 px (ruler 22 and border 30) from the widget's corner at any zoom.
// At 96 dpi and zoom 1, x = 10 mm is at 52 + 37.8 = 89.8 px.
QPointF DesignCanvas::toPx(QPointF mm) const
{
    return {Ruler + Border + mm.x() * pxPerMm(), Ruler + Border + mm.y() * pxPerMm()};
}

QPointF DesignCanvas::toMm(QPointF px) const
{
    return {(px.x() - Ruler - Border) / pxPerMm(), (px.y() - Ruler - Border) / pxPerMm()};
}

// Rounded up so that the last fraction of a pixel fits: at 96 dpi and zoom 1 a sheet 210 mm wide
// takes 793.7, hence 794, plus 104 px around it.
QSize DesignCanvas::sizeHint() const
{
    const QSizeF sheet = m_doc.page().sheetMm();
    return {int(std::ceil(sheet.width() * pxPerMm())) + 2 * (Ruler + Border),
            int(std::ceil(sheet.height() * pxPerMm())) + 2 * (Ruler + Border)};
}

// The limits also catch what the zoomToFit methods return for a small viewport: once the fixed 104
// px are taken off, their result can be tiny or negative.
void DesignCanvas::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.2, 8.0);
    resize(sizeHint());
    invalidate();
}

double DesignCanvas::zoomToFitPage(QSize viewport) const
{
    const QSizeF sheet = m_doc.page().sheetMm();
    const double unit = logicalDpiX() / 25.4;
    const double w = (viewport.width() - 2 * (Ruler + Border)) / (sheet.width() * unit);
    const double h = (viewport.height() - 2 * (Ruler + Border)) / (sheet.height() * unit);
    return std::min(w, h);
}

double DesignCanvas::zoomToFitWidth(int viewportWidth) const
{
    return (viewportWidth - 2 * (Ruler + Border)) / (m_doc.page().sheetMm().width() * logicalDpiX() / 25.4);
}

void DesignCanvas::setGrid(Mm step)
{
    m_grid = step;
    invalidate();
}

void DesignCanvas::invalidate()
{
    m_backgroundValid = false;
    update();
}

// ---------------------------------------------------------------- drawing

void DesignCanvas::rebuildItems()
{
    // The objects as the engine draws them, their field references shown as written.
    m_items.clear();
    // m_items mirrors the bands and their objects index for index. Painting finds an item by
    // ObjRef, so each object must add exactly one item, even when its kind is not drawn here.
    for (int b = 0; b < int(m_doc.page().bands.size()); ++b) {
        auto& items = m_items.emplace_back();
        const QPointF origin(m_doc.page().margins.left.mm(), m_doc.bandTop(b));
        for (const ReportObject& ob : m_doc.band(b).objects) {
            DrawItem d = report::drawnShape(ob);
            // Objects are stored relative to their band's corner, but drawing needs sheet
            // coordinates. With a left margin of 20 and a band top of 40, an object at (5, 3)
            // lands at (25, 43).
            d.rectMm.translate(origin);
            d.fromMm += origin;
            d.toMm += origin;
            switch (ob.kind) {
            case ObjectKind::Text: {
                const double pad = ob.padding.mm();
                report::FitRequest fr;
                fr.text = ob.text;
                fr.font = ob.font;
                fr.widthMm = std::max(0.0, ob.width.mm() - 2 * pad);
                fr.heightMm = std::max(0.0, ob.height.mm() - 2 * pad);
                fr.wordWrap = ob.wordWrap;
                fr.shrinkToFit = ob.shrinkToFit;
                fr.minFontPt = ob.minFontPt;
                report::FittedText f = report::fitText(fr);
                const QRectF inner = d.rectMm.adjusted(pad, pad, -pad, -pad);
                double top = inner.top();
                if (ob.vAlign == report::VAlign::Center)
                    top += (inner.height() - f.heightMm()) / 2;
                else if (ob.vAlign == report::VAlign::Bottom)
                    top += inner.height() - f.heightMm();
                // Text that had to be cut starts at the top of the box whatever its alignment, so
                // its beginning stays in view.
                d.textRectMm = QRectF(inner.left(), f.cut ? inner.top() : top, inner.width(), f.heightMm());
                d.lines = std::move(f.lines);
                d.font = ob.font;
                d.font.sizePt = f.fontPt;
                d.textColor = ob.textColor;
                d.hAlign = ob.hAlign;
                d.lineHeightMm = f.lineHeightMm;
                break;
            }
            case ObjectKind::Line:
            case ObjectKind::Rectangle:
            case ObjectKind::Picture:
                break;
            case ObjectKind::CheckBox:
                d.checked = true;
                break;
            default: {
                // A kind this designer does not draw itself: a dashed box with the kind's name.
                d.kind = ObjectKind::Text;
                report::Stroke dashed;
                dashed.style = report::LineStyle::Dash;
                dashed.color = Qt::darkGray;
                d.frame = {dashed, dashed, dashed, dashed};
                d.font.sizePt = 7;
                d.lines = {kindTitle(ob.kind)};
                d.textColor = Qt::darkGray;
                d.hAlign = report::HAlign::Center;
                d.lineHeightMm = 3;
                d.textRectMm = QRectF(d.rectMm.left(), d.rectMm.center().y() - 1.5, d.rectMm.width(), 3);
                break;
            }
            }
            items.push_back(std::move(d));
        }
    }
}

void DesignCanvas::paintItems(QPainter& p, const std::vector<DrawItem>& items, QPointF offsetMm)
{
    // The painter maps mm to device units by the device's resolution; the zoom and the sheet's
    // place in the widget are put on top of that.
    report::LaidPage page{m_doc.page().sheetMm(), items};
    p.save();
    p.translate(toPx({0, 0}));
    // The zoom alone is applied here. Scaling by pxPerMm would count the resolution twice: at 96
    // dpi and zoom 2, paintPage gives 3.78 px per mm and this scale makes it 7.56.
    p.scale(m_zoom, m_zoom);
    report::paintPage(p, page, offsetMm);
    p.restore();
}

// Paints from bottom to top: sheet, grid, margin frame, bands, unselected objects. The order
// matters, since the band fill is opaque and would cover objects or labels drawn before it.
void DesignCanvas::paintBackground()
{
    const qreal dpr = devicePixelRatioF();
    m_background = QPixmap(size() * dpr);
    m_background.setDevicePixelRatio(dpr);
    m_background.fill(QColor(0xb0, 0xb0, 0xb0));
    QPainter p(&m_background);
    const QSizeF sheet = m_doc.page().sheetMm();
    const QRectF sheetPx(toPx({0, 0}), toPx({sheet.width(), sheet.height()}));
    p.fillRect(sheetPx.translated(3, 3), QColor(0x80, 0x80, 0x80));
    p.fillRect(sheetPx, Qt::white);

    const auto& m = m_doc.page().margins;
    const QRectF inner(toPx({m.left.mm(), m.top.mm()}),
                       toPx({sheet.width() - m.right.mm(), sheet.height() - m.bottom.mm()}));
    // The grid: a dot at every step where the dots stay at least 4 px apart, lines every 10 mm.
    if (m_grid.hundredths > 0) {
        // The drawn step alone is widened; snapping keeps m_grid. At 96 dpi and zoom 1 a 1 mm step
        // is 3.78 px, under 4, so dots appear every 2 mm, 7.56 px apart.
        double step = m_grid.mm();
        while (step * pxPerMm() < 4)
            step *= 2;
        p.setPen(QPen(QColor(0xc8, 0xc8, 0xc8), 0));
        std::vector<QPointF> dots;
        for (double y = 0; y <= sheet.height() + 1e-6; y += step)
            for (double x = 0; x <= sheet.width() + 1e-6; x += step)
                dots.push_back(toPx({x, y}));
        p.drawPoints(dots.data(), int(dots.size()));
        p.setPen(QPen(QColor(0xe4, 0xe4, 0xf0), 0));
        for (double x = 10; x < sheet.width(); x += 10)
            p.drawLine(toPx({x, 0}), toPx({x, sheet.height()}));
        for (double y = 10; y < sheet.height(); y += 10)
            p.drawLine(toPx({0, y}), toPx({sheet.width(), y}));
    }
    p.setPen(QPen(QColor(0x90, 0x90, 0xd0), 0, Qt::DashLine));
    p.drawRect(inner);

    // Bands: a tinted strip, the name at the top left, the bottom edge to pull.
    QFont label = font();
    label.setPointSizeF(7.5);
    p.setFont(label);
    for (int b = 0; b < int(m_doc.page().bands.size()); ++b) {
        const QRectF r(toPx(m_doc.bandRect(b).topLeft()), toPx(m_doc.bandRect(b).bottomRight()));
        p.fillRect(r, QColor(255, 250, 225));
        p.setPen(QPen(QColor(0xc0, 0x90, 0x40), 0, Qt::DashLine));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        const report::Band& band = m_doc.band(b);
        const QString title = band.name.isEmpty() ? u"Полоса %1"_s.arg(b + 1) : band.name;
        // The name and height stand in the margin beside the band, clear of its objects.
        p.setPen(QColor(0x90, 0x60, 0x10));
        const QString text = title + u"\n%1 мм"_s.arg(band.height.mm(), 0, 'f', 1);
        // This is the left margin's width on screen. At 96 dpi and zoom 1 a 20 mm margin is 75.6
        // px and takes name and height; a 10 mm one is 37.8 px, so the name alone goes inside the
        // band.
        const double gutter = toPx({m.left.mm(), 0}).x() - sheetPx.left();
        if (gutter >= 40) {
            p.drawText(QRectF(sheetPx.left() + 2, r.top() + 1, gutter - 4, std::max(r.height() - 2, 24.0)),
                       Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap, text);
        } else {
            p.drawText(QRectF(r.left() + 2, r.top() + 1, r.width(), 14), Qt::AlignLeft | Qt::AlignTop, title);
        }
    }

    // Selected objects are left out, or a drag would show them twice, at the old place and at the
    // new one. They therefore appear above their neighbours while selected, whatever their order
    // in the band.
    std::vector<DrawItem> rest;
    const auto& sel = m_doc.selection();
    for (int b = 0; b < int(m_items.size()); ++b)
        for (int i = 0; i < int(m_items[size_t(b)].size()); ++i)
            if (std::find(sel.begin(), sel.end(), ObjRef{b, i}) == sel.end())
                rest.push_back(m_items[size_t(b)][size_t(i)]);
    paintItems(p, rest, {});
    m_backgroundValid = true;
}

// The order of the points is a contract with the cursor choice and both resize computations: even
// numbers are corners, odd ones the middles of sides. Another order would make a handle pull the
// wrong edge.
std::vector<QRectF> DesignCanvas::handles(const QRectF& r) const
{
    const double h = HandlePx;
    const QPointF pts[] = {
        r.topLeft(),     {r.center().x(), r.top()},    r.topRight(),   {r.right(), r.center().y()},
        r.bottomRight(), {r.center().x(), r.bottom()}, r.bottomLeft(), {r.left(), r.center().y()}};
    std::vector<QRectF> out;
    for (QPointF c : pts)
        out.emplace_back(c.x() - h / 2, c.y() - h / 2, h, h);
    return out;
}

// The strips stand at the edges of the visible area while the ticks are placed by toPx, so they
// still match the sheet after scrolling. render calls this last, so the rulers cover whatever runs
// under them.
void DesignCanvas::paintRulers(QPainter& p, const QRect& area)
{
    const QSizeF sheet = m_doc.page().sheetMm();
    const QRect top(area.left(), area.top(), area.width(), Ruler);
    const QRect left(area.left(), area.top(), Ruler, area.height());
    p.fillRect(top, QColor(0xf0, 0xf0, 0xf0));
    p.fillRect(left, QColor(0xf0, 0xf0, 0xf0));
    QFont f = font();
    f.setPointSizeF(7);
    p.setFont(f);
    p.setPen(QPen(Qt::black, 0));
    const int labelEvery = pxPerMm() * 10 >= 30 ? 10 : 50;
    for (int mm = 0; mm <= int(sheet.width()); ++mm) {
        const double x = toPx({double(mm), 0}).x();
        const int len = mm % 10 == 0 ? 10 : mm % 5 == 0 ? 6 : 3;
        if (pxPerMm() < 2 && mm % 5 != 0)
            continue;
        p.drawLine(QPointF(x, top.bottom()), QPointF(x, top.bottom() - len));
        if (mm % labelEvery == 0)
            p.drawText(QPointF(x + 2, top.top() + 9), QString::number(mm));
    }
    for (int mm = 0; mm <= int(sheet.height()); ++mm) {
        const double y = toPx({0, double(mm)}).y();
        const int len = mm % 10 == 0 ? 10 : mm % 5 == 0 ? 6 : 3;
        if (pxPerMm() < 2 && mm % 5 != 0)
            continue;
        p.drawLine(QPointF(left.right(), y), QPointF(left.right() - len, y));
        if (mm % labelEvery == 0)
            p.drawText(QPointF(left.left() + 1, y + 9), QString::number(mm));
    }
    // The pointer's place on both rulers.
    p.setPen(QPen(Qt::red, 0));
    const QPointF at = toPx(m_nowMm);
    p.drawLine(QPointF(at.x(), top.top()), QPointF(at.x(), top.bottom()));
    p.drawLine(QPointF(left.left(), at.y()), QPointF(left.right(), at.y()));
    p.fillRect(QRect(area.topLeft(), QSize(Ruler, Ruler)), QColor(0xe0, 0xe0, 0xe0));
}

void DesignCanvas::render(QPainter& p, const QRect& area)
{
    // The size is compared in device pixels, by the same product as in paintBackground, so a
    // resize or a change of pixel ratio rebuilds the picture even without a call to invalidate.
    if (!m_backgroundValid || m_background.size() != size() * devicePixelRatioF())
        paintBackground();
    p.drawPixmap(
        area.topLeft(), m_background,
        QRectF(QPointF(area.topLeft()) * devicePixelRatioF(), QSizeF(area.size()) * devicePixelRatioF()));
    std::vector<DrawItem> selected;
    // at() throws when a reference points past the items, so rebuildItems must have run for the
    // current template before a paint.
    for (ObjRef r : m_doc.selection())
        selected.push_back(m_items.at(size_t(r.band)).at(size_t(r.index)));
    const QPointF offset = m_mode == Mode::Move ? m_moveMm : QPointF();
    paintItems(p, selected, offset);

    p.setPen(QPen(selectionColor(), 0, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    for (ObjRef r : m_doc.selection()) {
        const QRectF mm = m_doc.objectRect(r).translated(offset);
        const QRectF px(toPx(mm.topLeft()), toPx(mm.bottomRight()));
        p.setPen(QPen(selectionColor(), 0, Qt::DotLine));
        p.drawRect(px);
        p.setPen(QPen(selectionColor(), 0));
        for (const QRectF& h : handles(px))
            p.fillRect(h, m_doc.selection().size() == 1 ? selectionColor() : QColor(120, 160, 220));
    }
    if (m_mode == Mode::Rubber || m_mode == Mode::Place || m_mode == Mode::Resize) {
        p.setPen(QPen(selectionColor(), 0, Qt::DashLine));
        QRectF r(toPx(m_pressMm), toPx(m_nowMm));
        // The distance pulled is snapped, not the edge: on a 1 mm grid an edge at 12.3 mm pulled
        // by 2.2 mm is shown at 14.3.
        if (m_mode == Mode::Resize) {
            const QRectF o = m_doc.objectRect(m_resized);
            double l = o.left(), t = o.top(), rt = o.right(), b = o.bottom();
            const QPointF d(snap(Mm::fromMm(m_nowMm.x() - m_pressMm.x())).mm(),
                            snap(Mm::fromMm(m_nowMm.y() - m_pressMm.y())).mm());
            // A corner handle passes two of these four tests and moves two edges; a side handle
            // passes one. The release repeats the same tests, and both places must agree or the
            // preview would lie.
            if (m_handle == 0 || m_handle == 6 || m_handle == 7)
                l += d.x();
            if (m_handle >= 2 && m_handle <= 4)
                rt += d.x();
            if (m_handle <= 2)
                t += d.y();
            if (m_handle >= 4 && m_handle <= 6)
                b += d.y();
            r = QRectF(toPx({l, t}), toPx({rt, b}));
        }
        p.drawRect(r.normalized());
    }
    if (m_mode == Mode::Band && m_band >= 0) {
        p.setPen(QPen(Qt::red, 0, Qt::DashLine));
        const QRectF br = m_doc.bandRect(m_band);
        p.drawLine(toPx({br.left(), m_nowMm.y()}), toPx({br.right(), m_nowMm.y()}));
    }
    paintRulers(p, area);
}

void DesignCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A QScrollArea keeps its widget inside a viewport, so the scroll area is the grandparent, and
    // pos() is minus the scroll offset.
    QRect area = rect();
    // Inside a scroll area the rulers stay at the visible edges.
    if (auto* scroll = qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
        area = QRect(-pos(), scroll->viewport()->size()).intersected(rect());
    render(p, area);
}

// ---------------------------------------------------------------- mouse and keys

std::optional<std::pair<ObjRef, int>> DesignCanvas::handleAt(QPointF px) const
{
    // The catch area is 2 px wider on each side than the drawn handle. Where handles overlap, the
    // first object in selection order wins, and the resize acts on that object alone.
    for (ObjRef r : m_doc.selection()) {
        const QRectF mm = m_doc.objectRect(r);
        const auto hs = handles(QRectF(toPx(mm.topLeft()), toPx(mm.bottomRight())));
        for (int i = 0; i < 8; ++i)
            if (hs[size_t(i)].adjusted(-2, -2, 2, 2).contains(px))
                return std::pair{r, i};
    }
    return std::nullopt;
}

int DesignCanvas::bandEdgeAt(QPointF px) const
{
    for (int b = 0; b < int(m_doc.page().bands.size()); ++b) {
        const QRectF r = m_doc.bandRect(b);
        const QPointF edge = toPx({r.left(), r.bottom()});
        if (std::abs(px.y() - edge.y()) <= 3 && px.x() >= toPx(r.topLeft()).x() &&
            px.x() <= toPx(r.topRight()).x())
            return b;
    }
    return -1;
}

void DesignCanvas::mousePressEvent(QMouseEvent* e)
{
    setFocus();
    if (e->button() != Qt::LeftButton)
        return;
    const QPointF px = e->position();
    m_pressMm = m_nowMm = toMm(px);
    const bool adding = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    // The order of the tests decides what a press means where things overlap: a pending new object
    // first, then handles, band edges and objects. Shift or Ctrl skips handles and edges, so a
    // click there can still toggle the object below.
    if (m_placing) {
        m_mode = Mode::Place;
    } else if (const auto h = handleAt(px); h && !adding) {
        m_mode = Mode::Resize;
        m_resized = h->first;
        m_handle = h->second;
    } else if (const int b = bandEdgeAt(px); b >= 0 && !adding) {
        m_mode = Mode::Band;
        m_band = b;
    } else if (const auto hit = m_doc.objectAt(m_pressMm)) {
        const auto& sel = m_doc.selection();
        const bool selected = std::find(sel.begin(), sel.end(), *hit) != sel.end();
        if (adding) {
            m_doc.toggle(*hit);
            m_mode = Mode::None;
            return;
        }
        // An object that is already selected keeps the whole selection, so a group can be dragged
        // by any of its members.
        if (!selected)
            m_doc.select({*hit});
        beginMove(m_pressMm);
    } else {
        if (!adding)
            m_doc.select({});
        m_mode = Mode::Rubber;
    }
    update();
}

void DesignCanvas::beginMove(QPointF atMm)
{
    m_mode = Mode::Move;
    m_pressMm = m_nowMm = atMm;
    m_moveMm = {};
}

void DesignCanvas::moveTo(QPointF atMm)
{
    m_nowMm = atMm;
    if (m_mode != Mode::Move || m_doc.selection().empty())
        return;
    // The move goes by whole steps of the grid, so that objects placed to the 0.1 mm keep their
    // places relative to the grid and to each other: a field pulled 2 mm moves exactly 2 mm.
    const QPointF d = atMm - m_pressMm;
    m_moveMm = QPointF(snap(Mm::fromMm(d.x())).mm(), snap(Mm::fromMm(d.y())).mm());
    update();
}

void DesignCanvas::endMove()
{
    if (m_mode != Mode::Move)
        return;
    // Mode and offset are cleared before the document changes; otherwise a repaint of the moved
    // objects would add the offset a second time. A drag that snaps to zero leaves no step in the
    // history.
    m_mode = Mode::None;
    const QPointF d = m_moveMm;
    m_moveMm = {};
    if (!d.isNull())
        m_doc.moveSelection(Mm::fromMm(d.x()), Mm::fromMm(d.y()));
    update();
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* e)
{
    const QPointF px = e->position();
    const QPointF mm = toMm(px);
    if (m_mode == Mode::Move) {
        moveTo(mm);
    } else {
        m_nowMm = mm;
        if (m_mode == Mode::None) {
            if (handleAt(px)) {
                const int h = handleAt(px)->second;
                // Opposite handles share a remainder: 0 and 4 lie on one diagonal, 2 and 6 on the
                // other, 1 and 5 pull vertically, 3 and 7 horizontally.
                setCursor(h % 4 == 0   ? Qt::SizeFDiagCursor
                          : h % 4 == 2 ? Qt::SizeBDiagCursor
                          : h % 4 == 1 ? Qt::SizeVerCursor
                                       : Qt::SizeHorCursor);
            } else if (bandEdgeAt(px) >= 0) {
                setCursor(Qt::SplitVCursor);
            } else {
                setCursor(m_placing ? Qt::CrossCursor : Qt::ArrowCursor);
            }
        }
        update();
    }
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_nowMm = toMm(e->position());
    const Mode mode = m_mode;
    m_mode = Mode::None;
    switch (mode) {
    case Mode::Move:
        // endMove does nothing outside Mode::Move, so the mode cleared above is put back for it;
        // it clears the mode itself.
        m_mode = Mode::Move;
        endMove();
        break;
    case Mode::Resize: {
        const ReportObject& ob = m_doc.object(m_resized);
        // The pulled edges move by whole grid steps, as a move does.
        const QPointF d(snap(Mm::fromMm(m_nowMm.x() - m_pressMm.x())).mm(),
                        snap(Mm::fromMm(m_nowMm.y() - m_pressMm.y())).mm());
        // Work on the object's own corners (a line may run right to left or upwards).
        double l = ob.x.mm(), t = ob.y.mm(), r = l + ob.width.mm(), b = t + ob.height.mm();
        // For a line with x = 50 and width = -30, l is 50 and r is 20, so the visible left edge is
        // r. Pulling handle 7 by -5 makes r = 15 and the width -35, and the line keeps its
        // direction.
        const bool flipX = ob.width.hundredths < 0, flipY = ob.height.hundredths < 0;
        auto& left = flipX ? r : l;
        auto& right = flipX ? l : r;
        auto& top = flipY ? b : t;
        auto& bottom = flipY ? t : b;
        if (m_handle == 0 || m_handle == 6 || m_handle == 7)
            left += d.x();
        if (m_handle >= 2 && m_handle <= 4)
            right += d.x();
        if (m_handle <= 2)
            top += d.y();
        if (m_handle >= 4 && m_handle <= 6)
            bottom += d.y();
        if (d.manhattanLength() > 0)
            m_doc.setGeometry(m_resized, Mm::fromMm(l), Mm::fromMm(t), Mm::fromMm(r - l), Mm::fromMm(b - t));
        break;
    }
    case Mode::Rubber: {
        Selection sel =
            (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) ? m_doc.selection() : Selection{};
        for (ObjRef r : m_doc.objectsTouching(QRectF(m_pressMm, m_nowMm)))
            if (std::find(sel.begin(), sel.end(), r) == sel.end())
                sel.push_back(r);
        // A frame whose sides add up to 0.3 mm or less counts as a plain click and leaves the
        // selection as the press set it.
        if ((m_nowMm - m_pressMm).manhattanLength() > 0.3)
            m_doc.select(std::move(sel));
        break;
    }
    case Mode::Band: {
        // The change is snapped, not the height: a 42.5 mm band pulled by 3.2 mm on a 1 mm grid
        // becomes 45.5 mm.
        m_doc.setBandHeight(m_band,
                            m_doc.band(m_band).height + snap(Mm::fromMm(m_nowMm.y() - m_pressMm.y())));
        break;
    }
    case Mode::Place: {
        // The band is the one under the press, even if the drag ends in another. A press above the
        // first band goes to band 0; on a page without bands nothing is placed and the kind stays
        // pending.
        int b = m_doc.bandAt(m_pressMm.y());
        if (b < 0 && !m_doc.page().bands.empty())
            b = 0;
        if (b < 0)
            break;
        const QPointF origin(m_doc.page().margins.left.mm(), m_doc.bandTop(b));
        QRectF r = QRectF(m_pressMm, m_nowMm).normalized();
        if (r.width() < 1 && r.height() < 1) {
            const ObjectKind k = *m_placing;
            const QSizeF size = k == ObjectKind::Line       ? QSizeF(40, 0)
                                : k == ObjectKind::CheckBox ? QSizeF(4, 4)
                                : k == ObjectKind::Text     ? QSizeF(40, 5)
                                                            : QSizeF(30, 15);
            r = QRectF(m_pressMm, size);
        }
        // place() takes coordinates relative to the band: with left margin 20 and band top 40, a
        // rectangle at (30, 55) on the sheet becomes (10, 15).
        r.translate(-origin);
        // The corners land on the grid (a line keeps its exact end).
        const bool line = *m_placing == ObjectKind::Line;
        const Mm left = snap(Mm::fromMm(r.left())), top = snap(Mm::fromMm(r.top()));
        // On a 1 mm grid a box from 10.4 to 25.7 becomes 10 to 26, while a line from 10.4 with
        // length 15.3 starts at 10 and ends at 25.3.
        const Mm right = line ? left + Mm::fromMm(r.width()) : snap(Mm::fromMm(r.right()));
        const Mm bottom = line ? top + Mm::fromMm(r.height()) : snap(Mm::fromMm(r.bottom()));
        m_doc.place(*m_placing, b,
                    QRectF(left.mm(), top.mm(), std::max((right - left).mm(), 0.0),
                           std::max((bottom - top).mm(), 0.0)));
        m_placing.reset();
        emit placed();
        break;
    }
    case Mode::None:
        break;
    }
    update();
}

void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (const auto hit = m_doc.objectAt(toMm(e->position())))
        if (m_doc.object(*hit).kind == ObjectKind::Text) {
            m_doc.select({*hit});
            emit editTextRequested(*hit);
        }
}

void DesignCanvas::keyPressEvent(QKeyEvent* e)
{
    // Arrow keys ignore the grid, so an object can be set between its steps. The last argument
    // lets a run of presses merge into one undo step.
    const Mm step = Mm::fromMm(e->modifiers() & Qt::ShiftModifier ? 1.0 : 0.1);
    const Mm zero;
    switch (e->key()) {
    case Qt::Key_Left:
        m_doc.moveSelection(zero - step, zero, true);
        break;
    case Qt::Key_Right:
        m_doc.moveSelection(step, zero, true);
        break;
    case Qt::Key_Up:
        m_doc.moveSelection(zero, zero - step, true);
        break;
    case Qt::Key_Down:
        m_doc.moveSelection(zero, step, true);
        break;
    case Qt::Key_Escape:
        // Escape drops the gesture and the pending kind without touching the template, so there is
        // nothing to undo. With nothing to drop, the key is left to QWidget.
        if (m_mode != Mode::None || m_placing) {
            m_mode = Mode::None;
            m_placing.reset();
            update();
            break;
        }
        QWidget::keyPressEvent(e);
        return;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}

void DesignCanvas::wheelEvent(QWheelEvent* e)
{
    // Ctrl with the wheel zooms; the wheel alone scrolls.
    if (!(e->modifiers() & Qt::ControlModifier)) {
        QWidget::wheelEvent(e);
        return;
    }
    // The two factors are reciprocal, so one notch in and one out return to the same zoom unless a
    // limit was hit.
    setZoom(m_zoom * (e->angleDelta().y() > 0 ? 1.25 : 0.8));
    e->accept();
}

void DesignCanvas::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasFormat(QString::fromLatin1(FieldMimeType)))
        e->acceptProposedAction();
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent* e)
{
    if (e->mimeData()->hasFormat(QString::fromLatin1(FieldMimeType)))
        e->acceptProposedAction();
}

void DesignCanvas::dropEvent(QDropEvent* e)
{
    const QString field = QString::fromUtf8(e->mimeData()->data(QString::fromLatin1(FieldMimeType)));
    const QPointF at = toMm(e->position());
    int b = m_doc.bandAt(at.y());
    if (field.isEmpty() || m_doc.page().bands.empty())
        return;
    // A drop above the first band gives -1 and goes to band 0, where its y is then negative.
    b = std::max(b, 0);
    const QPointF inBand = at - QPointF(m_doc.page().margins.left.mm(), m_doc.bandTop(b));
    m_doc.insertField(m_dataSet, field, b,
                      QPointF(snap(Mm::fromMm(inBand.x())).mm(), snap(Mm::fromMm(inBand.y())).mm()));
    e->acceptProposedAction();
}

} // namespace kestrel::designer
