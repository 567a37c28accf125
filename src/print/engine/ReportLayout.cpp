/*
 * Lays the bands of a template out on pages, one page at a time as they are asked for. The
 * constructor binds the texts and master bands to the data sets, so a wrong name fails before any
 * page is made. After that fill() drives one PageBuilder per template page, whose step() places
 * bands until a finished page lands in the queue of Output. atEnd(), nextPage() and run() all go
 * through fill(). The builder walks the data sets themselves, so nothing else may move them until
 * the last page is out.
 */
#include "print/engine/ReportLayout.h"

#include "print/engine/ReportDataSet.h"
#include "print/engine/RichText.h"
#include "print/engine/TextFitter.h"

#include <deque>
#include <map>

namespace kestrel::report {

// Copies what does not depend on data. Places are still relative to the band; place() moves them
// onto the page.
DrawItem drawnShape(const ReportObject& ob)
{
    DrawItem d;
    d.kind = ob.kind;
    d.objectName = ob.name;
    d.rectMm = QRectF(ob.x.mm(), ob.y.mm(), ob.width.mm(), ob.height.mm());
    d.frame = ob.frame;
    d.fill = ob.fill;
    d.line = ob.line;
    switch (ob.kind) {
    case ObjectKind::Line:
        d.fromMm = d.rectMm.topLeft();
        d.toMm = d.rectMm.topLeft() + QPointF(ob.width.mm(), ob.height.mm());
        // The ends keep the direction of the line while the rectangle is made upright: from (10,
        // 20) with width 30 and height -5 the line goes to (40, 15), and the rectangle spans 15 to
        // 20 mm.
        d.rectMm = QRectF(d.fromMm, d.toMm).normalized();
        break;
    case ObjectKind::Rectangle:
        d.cornerRadius = ob.cornerRadius;
        break;
    case ObjectKind::Picture:
        d.pictureFormat = ob.pictureFormat;
        d.pictureData = ob.pictureData;
        d.keepAspect = ob.keepAspect;
        break;
    case ObjectKind::CheckBox:
        d.mark = ob.mark;
        break;
    default:
        break;
    }
    return d;
}

using namespace Qt::StringLiterals;

namespace {

// Works on the text of the value: empty, "0", "false" and "нет" (in any letter case, blanks around
// ignored) are no, anything else is yes.
bool isTrue(const QString& value)
{
    const QString v = value.trimmed();
    return !v.isEmpty() && v != "0"_L1 && v.compare("false"_L1, Qt::CaseInsensitive) != 0 &&
           v.compare(u"нет"_s, Qt::CaseInsensitive) != 0;
}

QString bandTitle(const Band& b)
{
    return b.name.isEmpty() ? u"без имени"_s : b.name;
}

} // namespace

// Empty lines at the start add nothing, but one in the middle still brings its blank: "a", "", "b"
// give two blanks between the letters.
QString DrawItem::text() const
{
    QString out;
    for (const QString& l : lines) {
        if (!out.isEmpty())
            out += u' ';
        out += l;
    }
    return out;
}

// Mirrors the template by index: pages[i][j].texts[k] belongs to object k of band j on page i.
// PageBuilder relies on the two staying parallel.
struct ReportLayout::Bound
{
    struct BandBinding
    {
        // Set for master bands only; null for every other kind.
        ReportDataSet* dataSet = nullptr;
        std::vector<BoundText> texts; // per object: its text, or a check box's expression
    };
    std::vector<std::vector<BandBinding>> pages;
};

// The binder must get the list before the move empties it, and members are initialised in the
// order of their declaration, not of this list. The data set pointers are used until the last
// page, so the data sets must outlive the layout.
ReportLayout::ReportLayout(const ReportTemplate& t, std::vector<ReportDataSet*> dataSets)
    : m_template(t), m_binder(dataSets), m_dataSets(std::move(dataSets)), m_bound(std::make_unique<Bound>()),
      m_out(std::make_unique<Output>())
{
    for (const ReportPage& page : t.pages) {
        auto& bands = m_bound->pages.emplace_back();
        for (const Band& band : page.bands) {
            auto& b = bands.emplace_back();
            if (band.kind == BandKind::MasterData) {
                b.dataSet = m_binder.findDataSet(band.dataSet);
                if (!b.dataSet)
                    throw BindError(
                        u"Полоса «%1»: набор данных «%2» не найден."_s.arg(bandTitle(band), band.dataSet));
            }
            for (const ReportObject& ob : band.objects) {
                // A hidden object is bound too: a template naming a missing field fails whether or
                // not the object is shown.
                const QString& source = ob.kind == ObjectKind::CheckBox ? ob.expression : ob.text;
                // One entry per object, hidden or not, which also keeps the indices in step with
                // band.objects.
                b.texts.push_back(m_binder.bind(source, ob.name));
            }
        }
    }
}

ReportLayout::~ReportLayout() = default;

struct ReportLayout::Output
{
    // Finished pages not yet taken. A queue, since one step can finish two pages: a summary that
    // does not fit closes the current page and then its own.
    std::deque<LaidPage> ready;
    QStringList warnings;
    // Counts pages already handed out too, across all template pages, so finished + 1 is the
    // number of the page being filled.
    int finished = 0; // pages finished so far
};

// Fills the pages of one template page, one step at a time: the title, then one row of a master
// band per step, then the summary.
class ReportLayout::PageBuilder
{
public:
    PageBuilder(const ReportPage& page, const std::vector<Bound::BandBinding>& bindings, Output& out)
        : m_page(page), m_bindings(bindings), m_out(out), m_sheet(page.sheetMm())
    {
        // Footers take their declared height off the body in advance, before any of them is drawn.
        for (const Band& b : page.bands)
            if (b.kind == BandKind::PageFooter)
                m_footerMm += b.height.mm();
    }

    // False once the last page of this template page is finished.
    bool step()
    {
        if (!m_started) {
            startPage(true);
            m_started = true;
            return true;
        }
        while (m_band < m_page.bands.size()) {
            const Band& band = m_page.bands[m_band];
            if (band.kind != BandKind::MasterData) {
                ++m_band;
                continue;
            }
            ReportDataSet* ds = m_bindings[m_band].dataSet;
            if (!m_bandStarted) {
                // Each master band rewinds its data set, so two bands may print the same one in
                // turn.
                ds->first();
                m_row = 0;
                m_bandStarted = true;
            }
            // Rows used up, or none at all: go on to the next band within the same step.
            if (ds->eof()) {
                ++m_band;
                m_bandStarted = false;
                continue;
            }
            // The first row stays on the current page; otherwise the page holding the title would
            // end without data.
            if (band.newPagePerRow && m_row > 0) {
                finishPage();
                startPage(false);
            }
            // The texts are read from the current row, so the band must be placed before next().
            place(m_band);
            ds->next();
            ++m_row;
            return true;
        }
        // By now the master bands have walked their data sets past the last row, and the summary
        // texts are read in that state.
        placeAll(BandKind::ReportSummary);
        finishPage();
        // The builder is spent after this; fill() drops it and must not call step() again.
        return false;
    }

private:
    // The lowest edge for body bands, from the top of the sheet: 297 mm with a bottom margin of 10
    // and footers of 8 gives 279.
    double bodyBottom() const { return m_sheet.height() - m_page.margins.bottom.mm() - m_footerMm; }

    void startPage(bool first)
    {
        m_current = LaidPage{m_sheet, {}};
        m_y = m_page.margins.top.mm();
        m_hasBody = false;
        if (first)
            placeAll(BandKind::ReportTitle);
        // Page headers do not count as body. They never break the page, or a tall one would call
        // startPage() again without end.
        placeAll(BandKind::PageHeader, false);
    }

    void finishPage()
    {
        // Footers start at a fixed height however full the body is; several of them stack
        // downwards from there.
        m_y = bodyBottom();
        placeAll(BandKind::PageFooter, false);
        // The move leaves m_current used up, so startPage() must run before anything else is
        // placed.
        m_out.ready.push_back(std::move(m_current));
        ++m_out.finished;
    }

    void placeAll(BandKind kind, bool body = true)
    {
        for (size_t i = 0; i < m_page.bands.size(); ++i)
            if (m_page.bands[i].kind == kind)
                place(i, body);
    }

    // Lays out band `index` at the current position, on a new page when it does not fit this one.
    void place(size_t index, bool body = true)
    {
        const Band& band = m_page.bands[index];
        const auto& texts = m_bindings[index].texts;
        // The objects are drawn before the page is chosen, because only then is the height of a
        // growing band known.
        std::vector<DrawItem> items;
        std::vector<QString> cuts;
        double height = band.height.mm();
        for (size_t k = 0; k < band.objects.size(); ++k) {
            if (!band.objects[k].visible)
                continue;
            items.push_back(draw(band.objects[k], texts[k], band.growing, cuts));
            // The lowest edge of a visible object can make the band taller than declared, even
            // where the band does not grow.
            height = std::max(height, items.back().rectMm.bottom());
        }
        // A band is never split. With the body ending at 279 mm and m_y at 270, a band of 9 mm
        // stays and one of 10 mm moves on. The 0.01 mm absorbs rounding in the sums. On a page
        // with no body yet a break would gain no room, so the band stays.
        if (body && m_hasBody && m_y + height > bodyBottom() + 0.01) {
            finishPage();
            startPage(false);
        }
        const double top = m_page.margins.top.mm();
        if (body && height > bodyBottom() - top + 0.01)
            m_out.warnings << u"Полоса «%1» выше места на странице и выходит за ее край."_s.arg(
                bandTitle(band));
        // Turns band coordinates into page coordinates; all four places of an item have to move
        // together.
        const QPointF origin(m_page.margins.left.mm(), m_y);
        for (DrawItem& d : items) {
            d.rectMm.translate(origin);
            d.textRectMm.translate(origin);
            d.fromMm += origin;
            d.toMm += origin;
            m_current.items.push_back(std::move(d));
        }
        // Held back until here, since the page number is known only after a possible break.
        for (const QString& c : cuts)
            m_out.warnings << u"Страница %1: %2"_s.arg(m_out.finished + 1).arg(c);
        m_y += height;
        m_hasBody = m_hasBody || body;
    }

    DrawItem draw(const ReportObject& ob, const BoundText& text, bool bandGrows, std::vector<QString>& cuts)
    {
        DrawItem d = drawnShape(ob);
        switch (ob.kind) {
        case ObjectKind::Text:
            // Growth needs the consent of both the band and the object.
            fit(d, ob, text, bandGrows && ob.growBand, cuts);
            break;
        case ObjectKind::Line:
        case ObjectKind::Rectangle:
        case ObjectKind::Picture:
            break;
        case ObjectKind::CheckBox:
            d.checked = isTrue(text.evaluate());
            break;
        case ObjectKind::RichText:
            fitRich(d, ob, text, bandGrows && ob.growBand, cuts);
            break;
        case ObjectKind::Barcode:
            d.symbology = ob.symbology;
            d.barcodeData = text.evaluate();
            try {
                d.barcode = encodeBarcode(ob.symbology, d.barcodeData);
                growToModules(d);
            } catch (const BarcodeError& e) {
                // Data that cannot be encoded leaves an empty barcode and a warning; the report
                // goes on.
                cuts.push_back(u"объект «%1»: %2."_s.arg(ob.name, e.message()));
            }
            break;
        }
        return d;
    }

    // A matrix symbol holding more data needs more modules: it grows from its top-left corner until
    // they are MinModuleMm, kept within the printable width (moved left when it would run over).
    void growToModules(DrawItem& d) const
    {
        // A linear code keeps the size given in the template; its modules simply get narrower.
        const BarcodeMatrix& m = d.barcode;
        if (m.empty() || m.rows == 1)
            return;
        const QSizeF need((m.columns + 2 * m.quietZone) * MinModuleMm,
                          (m.rows + 2 * m.quietZone) * MinModuleMm);
        if (d.rectMm.width() >= need.width() && d.rectMm.height() >= need.height())
            return;
        d.rectMm.setSize(d.rectMm.size().expandedTo(need));
        // The rectangle is still relative to the band, which starts at the left margin. With 190
        // mm printable, a symbol 40 mm wide at 160 moves left to 150.
        const double printable = m_sheet.width() - m_page.margins.left.mm() - m_page.margins.right.mm();
        if (d.rectMm.right() > printable)
            d.rectMm.moveLeft(std::max(0.0, printable - d.rectMm.width()));
    }

    void fit(DrawItem& d, const ReportObject& ob, const BoundText& text, bool grow,
             std::vector<QString>& cuts)
    {
        const double pad = ob.padding.mm();
        FitRequest r;
        const QString value = text.evaluate();
        r.text = value;
        r.font = ob.font;
        r.widthMm = std::max(0.0, d.rectMm.width() - 2 * pad);
        r.heightMm = std::max(0.0, d.rectMm.height() - 2 * pad);
        r.wordWrap = ob.wordWrap;
        r.shrinkToFit = ob.shrinkToFit;
        r.grow = grow;
        r.minFontPt = ob.minFontPt;
        // A label's text is the same on every row: it is fitted once.
        FittedText f;
        // The cache is keyed by the object's address. That is enough because the box, the font and
        // the growth of an object do not change from row to row.
        if (!text.isStatic()) {
            f = fitText(r);
        } else if (auto known = m_staticFits.find(&ob); known != m_staticFits.end()) {
            f = known->second;
        } else {
            f = fitText(r);
            m_staticFits.emplace(&ob, f);
        }
        // Growing only adds height: 18 mm of text with 1 mm of padding need 20 mm, while a taller
        // object keeps its height.
        if (grow)
            d.rectMm.setHeight(std::max(d.rectMm.height(), f.heightMm() + 2 * pad));
        const QRectF inner = d.rectMm.adjusted(pad, pad, -pad, -pad);
        double top = inner.top();
        // With 10 mm of room and 4 mm of text, centred text starts 3 mm down and bottom-aligned
        // text 6 mm.
        if (ob.vAlign == VAlign::Center)
            top += (inner.height() - f.heightMm()) / 2;
        else if (ob.vAlign == VAlign::Bottom)
            top += inner.height() - f.heightMm();
        if (f.heightMm() > inner.height())
            top = inner.top(); // what runs over runs over the bottom, not the rule above
        if (f.cut) {
            cuts.push_back(u"объект «%1»: текст не поместился даже шрифтом %2 пт и обрезан: «%3»."_s.arg(
                ob.name, QString::number(f.fontPt), QString(value).replace(u'\n', u' ')));
        }
        // The rectangle starts at the first line and is as tall as the text, so line k lies k line
        // heights below its top; the exports count on this.
        d.textRectMm = QRectF(inner.left(), top, inner.width(), f.heightMm());
        d.lines = std::move(f.lines);
        d.font = ob.font;
        // The size the fitter settled on, which may be smaller than the template's.
        d.font.sizePt = f.fontPt;
        d.textColor = ob.textColor;
        d.hAlign = ob.hAlign;
        d.lineHeightMm = f.lineHeightMm;
    }

    void fitRich(DrawItem& d, const ReportObject& ob, const BoundText& text, bool grow,
                 std::vector<QString>& cuts)
    {
        const double pad = ob.padding.mm();
        const double width = std::max(0.0, d.rectMm.width() - 2 * pad);
        // The markup is limited after the values are put in, so whatever the fields bring along
        // passes through the filter too.
        d.richHtml = sanitizedRichText(text.evaluate(true));
        const auto doc = richDocument(d.richHtml, ob.font, ob.hAlign, width);
        const double height = richHeightMm(*doc);
        if (grow)
            d.rectMm.setHeight(std::max(d.rectMm.height(), height + 2 * pad));
        const QRectF inner = d.rectMm.adjusted(pad, pad, -pad, -pad);
        if (height > inner.height() + 0.01)
            cuts.push_back(u"объект «%1»: форматированный текст выше своего места и обрезан: «%2»."_s.arg(
                ob.name, doc->toPlainText()));
        double top = inner.top();
        // Only text that fits is moved down; taller text starts at the top and loses its end.
        if (ob.vAlign == VAlign::Center && height < inner.height())
            top += (inner.height() - height) / 2;
        else if (ob.vAlign == VAlign::Bottom && height < inner.height())
            top += inner.height() - height;
        // Ends at the inner bottom edge at the latest, which is where the text is cut.
        d.textRectMm = QRectF(inner.left(), top, inner.width(), std::min(height, inner.bottom() - top));
        const QStringList lines = richLines(*doc);
        d.lines.assign(lines.begin(), lines.end());
        // Lines of rich text may differ in height, so this is their mean: 3 lines in 15 mm count
        // as 5 mm each. The check avoids dividing by zero.
        d.lineHeightMm = lines.isEmpty() ? 0 : height / double(lines.size());
        d.font = ob.font;
        d.textColor = ob.textColor;
        d.hAlign = ob.hAlign;
    }

    const ReportPage& m_page;
    const std::vector<Bound::BandBinding>& m_bindings;
    Output& m_out;
    QSizeF m_sheet;
    double m_footerMm = 0;
    LaidPage m_current;
    // Where the next band starts, in mm from the top of the sheet.
    double m_y = 0;
    // True once a body band stands on the current page; only then may place() break the page.
    bool m_hasBody = false;
    bool m_started = false;
    size_t m_band = 0;
    bool m_bandStarted = false;
    int m_row = 0;
    std::map<const ReportObject*, FittedText> m_staticFits;
};

bool ReportLayout::fill()
{
    if (!m_begun) {
        // Titles and page headers are placed before any master band rewinds its data set, so their
        // texts need the first row ready.
        for (ReportDataSet* ds : m_dataSets)
            ds->first();
        m_begun = true;
    }
    while (m_out->ready.empty()) {
        if (!m_builder) {
            // Stays false on every later call, since nothing resets the index.
            if (m_nextTemplatePage >= m_template.pages.size())
                return false;
            m_builder = std::make_unique<PageBuilder>(m_template.pages[m_nextTemplatePage],
                                                      m_bound->pages[m_nextTemplatePage], *m_out);
            ++m_nextTemplatePage;
        }
        if (!m_builder->step())
            m_builder.reset();
    }
    return true;
}

// Not a mere query: it lays out the next page if none is ready, so layout work and its errors can
// surface here.
bool ReportLayout::atEnd()
{
    return !fill();
}

LaidPage ReportLayout::nextPage()
{
    if (!fill())
        throw Error(u"Все страницы отчета уже подготовлены."_s);
    LaidPage page = std::move(m_out->ready.front());
    m_out->ready.pop_front();
    return page;
}

// Grows as pages are made, so the list is complete only once atEnd() is true.
const QStringList& ReportLayout::warnings() const
{
    return m_out->warnings;
}

// Continues from the present state: pages already taken with nextPage() are missing from the
// result, but their warnings are included.
LaidReport ReportLayout::run()
{
    LaidReport out;
    out.title = m_template.title;
    while (!atEnd())
        out.pages.push_back(nextPage());
    out.warnings = m_out->warnings;
    return out;
}

} // namespace kestrel::report
