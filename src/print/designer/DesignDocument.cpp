/*
 * Holds the template being designed and changes it by whole-copy steps. An operation copies m_t,
 * edits the copy, works out the selection that fits it and calls commit, which pushes a
 * SnapshotCommand; the push runs redo, and apply puts the state in place and emits the signals.
 * Until then m_t keeps the old state, so geometry read through objectRect and bandTop is that of
 * before the change. An ObjRef is a pair of indexes on the current page and goes stale when
 * objects change places, which is why each step carries its own selection.
 */
#include "print/designer/DesignDocument.h"

#include "print/engine/TemplateFile.h"

#include <QMimeData>
#include <algorithm>
#include <map>

namespace kestrel::designer {

using namespace Qt::StringLiterals;
using report::Band;
using report::Mm;
using report::ObjectKind;
using report::ReportObject;
using report::ReportTemplate;

// Rounds to the nearest multiple of the step, halves away from zero: with a step of 100
// hundredths, 127 gives 100 and -150 gives -200. A step of zero or less returns the value as it
// is, which is how snapping is switched off.
Mm snapped(Mm v, Mm step)
{
    if (step.hundredths <= 0)
        return v;
    const double steps = std::round(double(v.hundredths) / step.hundredths);
    return Mm::fromHundredths(qint32(steps) * step.hundredths);
}

// A step of the history: the whole template and selection before and after it. A template of a
// bank form is a few hundred objects, so a copy per step is cheap and undo restores exactly.
class SnapshotCommand : public QUndoCommand
{
public:
    // Must be built before the document changes, since it reads the earlier state from the
    // document itself. The stored page index lets undo return to the page where the change was
    // made.
    SnapshotCommand(DesignDocument& doc, const QString& text, ReportTemplate after, Selection selAfter,
                    int mergeId)
        : QUndoCommand(text), m_doc(doc), m_before(doc.m_t), m_after(std::move(after)),
          m_selBefore(doc.m_sel), m_selAfter(std::move(selAfter)), m_page(doc.m_page), m_mergeId(mergeId)
    {
    }
    void undo() override { restore(m_before, m_selBefore); }
    void redo() override { restore(m_after, m_selAfter); }
    int id() const override { return m_mergeId; }
    bool mergeWith(const QUndoCommand* other) override
    {
        // Qt calls this when the ids are equal and not -1, so the cast meets another snapshot.
        // Merging keeps the first step's earlier state and takes the last step's result: ten arrow
        // presses are undone in one go. A selection changed in between starts a new step.
        const auto* next = static_cast<const SnapshotCommand*>(other);
        if (next->m_selBefore != m_selAfter || next->m_page != m_page)
            return false;
        m_after = next->m_after;
        m_selAfter = next->m_selAfter;
        return true;
    }

private:
    void restore(const ReportTemplate& t, const Selection& sel)
    {
        // The page goes first: the selection holds indexes on that page, and listeners of apply's
        // signals read both.
        m_doc.m_page = m_page;
        m_doc.apply(t, sel);
    }
    DesignDocument& m_doc;
    ReportTemplate m_before, m_after;
    Selection m_selBefore, m_selAfter;
    int m_page;
    int m_mergeId;
};

DesignDocument::DesignDocument(ReportTemplate t, QObject* parent) : QObject(parent)
{
    reset(std::move(t));
}

void DesignDocument::reset(ReportTemplate t)
{
    // The rest of the class needs at least one page, so an empty template gets one. The history is
    // cleared because its steps hold copies of the previous template, and an undo would bring that
    // back.
    if (t.pages.empty())
        t.pages.emplace_back();
    m_t = std::move(t);
    m_page = 0;
    m_sel.clear();
    m_undo.clear();
    emit changed();
    emit selectionChanged();
}

void DesignDocument::setPageIndex(int page)
{
    // An index out of range is ignored, as is the present one. Changing pages is no undo step; the
    // selection is dropped because its indexes would point at other objects on the new page.
    if (page < 0 || page >= int(m_t.pages.size()) || page == m_page)
        return;
    m_page = page;
    m_sel.clear();
    emit changed();
    emit selectionChanged();
}

const ReportObject& DesignDocument::object(ObjRef r) const
{
    return band(r.band).objects.at(size_t(r.index));
}

Band& DesignDocument::bandOf(ReportTemplate& t, int b) const
{
    return t.pages.at(size_t(m_page)).bands.at(size_t(b));
}

ReportObject& DesignDocument::objectOf(ReportTemplate& t, ObjRef r) const
{
    return bandOf(t, r.band).objects.at(size_t(r.index));
}

void DesignDocument::apply(const ReportTemplate& t, const Selection& sel)
{
    m_t = t;
    m_sel = sel;
    emit changed();
    emit selectionChanged();
}

void DesignDocument::commit(const QString& text, ReportTemplate next, Selection nextSel, int mergeId)
{
    // An operation that changed nothing, such as giving equal widths to objects that have them,
    // adds no step to undo; just the selection is taken over. Otherwise push() runs redo at once,
    // and that is what puts the new template in place.
    if (next == m_t) {
        select(std::move(nextSel));
        return;
    }
    m_undo.push(new SnapshotCommand(*this, text, std::move(next), std::move(nextSel), mergeId));
}

// ---------------------------------------------------------------- geometry

double DesignDocument::bandTop(int b) const
{
    double y = page().margins.top.mm();
    for (int i = 0; i < b; ++i)
        y += band(i).height.mm();
    return y;
}

QRectF DesignDocument::bandRect(int b) const
{
    const QSizeF sheet = page().sheetMm();
    const double left = page().margins.left.mm();
    return {left, bandTop(b), sheet.width() - left - page().margins.right.mm(), band(b).height.mm()};
}

QRectF DesignDocument::objectRect(ObjRef r) const
{
    // A line may have a negative width or height, so the box is normalized: its left and top are
    // the visible ones and not necessarily the object's x and y.
    const ReportObject& ob = object(r);
    return QRectF(page().margins.left.mm() + ob.x.mm(), bandTop(r.band) + ob.y.mm(), ob.width.mm(),
                  ob.height.mm())
        .normalized();
}

int DesignDocument::bandAt(double yMm) const
{
    const int n = int(page().bands.size());
    // With band 0 from 10 to 40 and band 1 from 40 to 90, y = 5 gives -1, 40 gives 1 and 200 also
    // gives 1: places below the last band count as part of it.
    if (n == 0 || yMm < bandTop(0))
        return -1;
    for (int b = 0; b < n; ++b)
        if (yMm < bandTop(b) + band(b).height.mm())
            return b;
    return n - 1;
}

// Searches backwards from the last object of the last band, because a later object lies on top of
// an earlier one, and returns the first hit.
std::optional<ObjRef> DesignDocument::objectAt(QPointF p) const
{
    // A line is hit within half a millimetre of it.
    for (int b = int(page().bands.size()) - 1; b >= 0; --b)
        for (int i = int(band(b).objects.size()) - 1; i >= 0; --i)
            if (objectRect({b, i}).adjusted(-0.5, -0.5, 0.5, 0.5).contains(p))
                return ObjRef{b, i};
    return std::nullopt;
}

Selection DesignDocument::objectsTouching(const QRectF& r) const
{
    Selection out;
    const QRectF area = r.normalized();
    for (int b = 0; b < int(page().bands.size()); ++b)
        for (int i = 0; i < int(band(b).objects.size()); ++i) {
            const QRectF o = objectRect({b, i});
            // QRectF reports no intersection with a rectangle of zero width or height, so a
            // horizontal line would be missed without the extra 0.01 mm.
            if (area.intersects(o.adjusted(-0.01, -0.01, 0.01, 0.01)))
                out.push_back({b, i});
        }
    return out;
}

// ---------------------------------------------------------------- selection

void DesignDocument::select(Selection s)
{
    // Drops duplicates and references outside the page but keeps the order, which matters: the
    // first object is the model for makeSameSize and gives paste its band. An unchanged list sends
    // no signal.
    Selection valid;
    for (ObjRef r : s)
        if (r.band >= 0 && r.band < int(page().bands.size()) && r.index >= 0 &&
            r.index < int(band(r.band).objects.size()) &&
            std::find(valid.begin(), valid.end(), r) == valid.end())
            valid.push_back(r);
    if (valid == m_sel)
        return;
    m_sel = std::move(valid);
    emit selectionChanged();
}

void DesignDocument::toggle(ObjRef r)
{
    Selection s = m_sel;
    const auto it = std::find(s.begin(), s.end(), r);
    if (it != s.end())
        s.erase(it);
    else
        s.push_back(r);
    select(std::move(s));
}

void DesignDocument::selectAll()
{
    Selection s;
    for (int b = 0; b < int(page().bands.size()); ++b)
        for (int i = 0; i < int(band(b).objects.size()); ++i)
            s.push_back({b, i});
    select(std::move(s));
}

// ---------------------------------------------------------------- changes

QString DesignDocument::uniqueName(const ReportTemplate& t, const QString& stem) const
{
    // Names are collected from t and not from m_t, so names given earlier in the same step count.
    // A number is added even to a free stem: "Total" gives Total1, then Total2.
    QSet<QString> taken;
    for (const auto& p : t.pages)
        for (const Band& b : p.bands)
            for (const ReportObject& ob : b.objects)
                taken.insert(ob.name);
    for (int n = 1;; ++n) {
        const QString name = stem + QString::number(n);
        if (!taken.contains(name))
            return name;
    }
}

Selection DesignDocument::appendObjects(ReportTemplate& t, int b, std::vector<ReportObject> objects) const
{
    Band& target = bandOf(t, b);
    Selection sel;
    for (ReportObject& ob : objects) {
        sel.push_back({b, int(target.objects.size())});
        target.objects.push_back(std::move(ob));
    }
    return sel;
}

namespace {

// A picture needs a picture: a new one shows a framed placeholder until the user loads a file.
QByteArray placeholderSvg()
{
    return QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\">"
                             "<rect x=\"0.5\" y=\"0.5\" width=\"19\" height=\"19\" fill=\"none\" "
                             "stroke=\"#808080\"/><path d=\"M2 17 L8 9 L12 14 L15 11 L18 17 Z\" "
                             "fill=\"#c0c0c0\"/></svg>");
}

QString nameStem(ObjectKind kind)
{
    QString n = report::TemplateFile::kindName(kind);
    if (!n.isEmpty())
        n[0] = n[0].toUpper();
    return n.isEmpty() ? u"Object"_s : n;
}

} // namespace

// The rectangle is relative to the band's corner and not to the sheet.
ObjRef DesignDocument::place(ObjectKind kind, int b, const QRectF& rect)
{
    ReportTemplate t = m_t;
    ReportObject ob;
    ob.kind = kind;
    ob.name = uniqueName(t, nameStem(kind));
    ob.x = Mm::fromMm(rect.x());
    ob.y = Mm::fromMm(rect.y());
    ob.width = Mm::fromMm(rect.width());
    ob.height = Mm::fromMm(rect.height());
    switch (kind) {
    case ObjectKind::Text:
        ob.text = u"Текст"_s;
        break;
    case ObjectKind::Picture:
        ob.pictureFormat = report::PictureFormat::Svg;
        ob.pictureData = placeholderSvg();
        break;
    default:
        break;
    }
    const Selection sel = appendObjects(t, b, {std::move(ob)});
    commit(u"размещение объекта «%1»"_s.arg(kindTitle(kind)), std::move(t), sel);
    return sel.front();
}

ObjRef DesignDocument::insertField(const QString& dataSet, const QString& field, int b, QPointF pos)
{
    ReportTemplate t = m_t;
    ReportObject ob;
    ob.name = uniqueName(t, field);
    // For data set Plats and field Total this gives [Plats."Total"], a reference the template
    // resolves through the data set's name.
    ob.text = u"[%1.\"%2\"]"_s.arg(dataSet, field);
    ob.x = Mm::fromMm(pos.x());
    ob.y = Mm::fromMm(pos.y());
    ob.width = Mm::fromMm(40);
    ob.height = Mm::fromMm(5);
    ob.shrinkToFit = true;
    const Selection sel = appendObjects(t, b, {std::move(ob)});
    commit(u"вставка поля «%1»"_s.arg(field), std::move(t), sel);
    return sel.front();
}

void DesignDocument::moveSelection(Mm dx, Mm dy, bool merge)
{
    if (m_sel.empty())
        return;
    ReportTemplate t = m_t;
    const int bands = int(page().bands.size());
    // Where each selected object goes: its band and its new place there.
    std::map<ObjRef, std::pair<int, ReportObject>> moved;
    for (ObjRef r : m_sel) {
        ReportObject ob = object(r);
        // The band is chosen by the object's upper edge after the move; min covers lines that run
        // upwards. Above the first band bandAt gives -1, and the clamp keeps the object in band 0
        // with a negative y.
        const double top = bandTop(r.band) + std::min(ob.y.mm(), (ob.y + ob.height).mm()) + dy.mm();
        int to = std::clamp(bandAt(top), 0, bands - 1);
        ob.x = ob.x + dx;
        ob.y = ob.y + dy;
        // Changing bands must not shift the object on the sheet. With band tops 10 and 40, y = 25
        // moved down by 10 is 35 in band 0, or 45 on the sheet, and becomes 35 + 10 - 40 = 5 in
        // band 1.
        if (to != r.band)
            ob.y = Mm::fromMm(ob.y.mm() + bandTop(r.band) - bandTop(to));
        moved[r] = {to, std::move(ob)};
    }
    // Objects that stay in their band keep their place in its order; the others go on top of their
    // new band.
    Selection sel;
    std::map<ObjRef, ObjRef> newRef;
    std::vector<std::vector<ReportObject>> objects{size_t(bands)};
    for (int b = 0; b < bands; ++b)
        for (int i = 0; i < int(band(b).objects.size()); ++i) {
            const auto it = moved.find({b, i});
            if (it == moved.end()) {
                objects[size_t(b)].push_back(band(b).objects[size_t(i)]);
            } else if (it->second.first == b) {
                newRef[{b, i}] = {b, int(objects[size_t(b)].size())};
                objects[size_t(b)].push_back(it->second.second);
            }
        }
    // Objects that change bands are added after the loop above has filled the lists; going to the
    // end, they leave the indexes already noted in newRef right.
    for (ObjRef r : m_sel) {
        auto& [to, ob] = moved[r];
        if (to != r.band) {
            newRef[r] = {to, int(objects[size_t(to)].size())};
            objects[size_t(to)].push_back(ob);
        }
    }
    for (int b = 0; b < bands; ++b)
        bandOf(t, b).objects = std::move(objects[size_t(b)]);
    for (ObjRef r : m_sel)
        sel.push_back(newRef[r]);
    commit(u"перемещение"_s, std::move(t), std::move(sel), merge ? 1 : -1);
}

void DesignDocument::setGeometry(ObjRef r, Mm x, Mm y, Mm w, Mm h)
{
    ReportTemplate t = m_t;
    ReportObject& ob = objectOf(t, r);
    const bool isLine = ob.kind == ObjectKind::Line;
    ob.x = x;
    ob.y = y;
    // A negative size is the direction of a line; other objects stop at zero when an edge is
    // pulled past its opposite.
    ob.width = isLine ? w : std::max(w, Mm{});
    ob.height = isLine ? h : std::max(h, Mm{});
    Selection sel = m_sel;
    if (std::find(sel.begin(), sel.end(), r) == sel.end())
        sel = {r};
    commit(u"изменение размера"_s, std::move(t), std::move(sel));
}

void DesignDocument::align(Align how)
{
    // Every object moves to the edge (or the centre line) of the box around the whole selection.
    auto shiftBy = [](ReportObject& ob, double dx, double dy) {
        ob.x = Mm::fromMm(ob.x.mm() + dx);
        ob.y = Mm::fromMm(ob.y.mm() + dy);
    };
    if (m_sel.size() < 2)
        return;
    ReportTemplate t = m_t;
    // Boxes come from m_t, which does not change in the loop, so objects already shifted in t do
    // not affect the rest. Shifting by a difference also suits lines of negative width: box right
    // 120 and object right 100 give +20.
    QRectF all;
    for (ObjRef r : m_sel)
        all = all.isNull() ? objectRect(r) : all.united(objectRect(r));
    for (ObjRef r : m_sel) {
        const QRectF o = objectRect(r);
        ReportObject& ob = objectOf(t, r);
        switch (how) {
        case Align::Left:
            shiftBy(ob, all.left() - o.left(), 0);
            break;
        case Align::Right:
            shiftBy(ob, all.right() - o.right(), 0);
            break;
        case Align::Top:
            shiftBy(ob, 0, all.top() - o.top());
            break;
        case Align::Bottom:
            shiftBy(ob, 0, all.bottom() - o.bottom());
            break;
        case Align::HCenter:
            shiftBy(ob, all.center().x() - o.center().x(), 0);
            break;
        case Align::VCenter:
            shiftBy(ob, 0, all.center().y() - o.center().y());
            break;
        }
    }
    commit(u"выравнивание"_s, std::move(t), m_sel);
}

void DesignDocument::makeSameSize(Size what)
{
    // The first selected object gives the size.
    if (m_sel.size() < 2)
        return;
    const ReportObject& model = object(m_sel.front());
    ReportTemplate t = m_t;
    for (ObjRef r : m_sel) {
        ReportObject& ob = objectOf(t, r);
        if (what == Size::Width)
            ob.width = model.width;
        else
            ob.height = model.height;
    }
    commit(what == Size::Width ? u"одинаковая ширина"_s : u"одинаковая высота"_s, std::move(t), m_sel);
}

void DesignDocument::distribute(Spread how)
{
    // The outermost two stay; the others are placed so that the gaps between all are equal.
    if (m_sel.size() < 3)
        return;
    const bool h = how == Spread::Horizontal;
    Selection order = m_sel;
    std::sort(order.begin(), order.end(), [&](ObjRef a, ObjRef b) {
        return h ? objectRect(a).left() < objectRect(b).left() : objectRect(a).top() < objectRect(b).top();
    });
    const QRectF first = objectRect(order.front()), last = objectRect(order.back());
    double span = h ? last.right() - first.left() : last.bottom() - first.top();
    double sizes = 0;
    for (ObjRef r : order)
        sizes += h ? objectRect(r).width() : objectRect(r).height();
    // Widths 20, 10 and 30 over a span from 0 to 100 leave 40, so the gap is 20 and the objects
    // start at 0, 40 and 70. When the sizes exceed the span, the gap is negative and the objects
    // overlap evenly.
    const double gap = (span - sizes) / double(order.size() - 1);
    ReportTemplate t = m_t;
    double at = h ? first.left() : first.top();
    for (ObjRef r : order) {
        const QRectF o = objectRect(r);
        ReportObject& ob = objectOf(t, r);
        if (h)
            ob.x = Mm::fromMm(ob.x.mm() + at - o.left());
        else
            ob.y = Mm::fromMm(ob.y.mm() + at - o.top());
        at += (h ? o.width() : o.height()) + gap;
    }
    commit(u"распределение"_s, std::move(t), m_sel);
}

void DesignDocument::bringToFront()
{
    if (m_sel.empty())
        return;
    ReportTemplate t = m_t;
    Selection sel;
    for (int b = 0; b < int(page().bands.size()); ++b) {
        // Both groups keep their own order within the band: A B C D with A and C selected becomes
        // B D A C, and the selection points at places 2 and 3. Objects do not change bands.
        std::vector<ReportObject> rest, front;
        for (int i = 0; i < int(band(b).objects.size()); ++i)
            (std::find(m_sel.begin(), m_sel.end(), ObjRef{b, i}) != m_sel.end() ? front : rest)
                .push_back(band(b).objects[size_t(i)]);
        for (size_t k = 0; k < front.size(); ++k)
            sel.push_back({b, int(rest.size() + k)});
        rest.insert(rest.end(), front.begin(), front.end());
        bandOf(t, b).objects = std::move(rest);
    }
    commit(u"на передний план"_s, std::move(t), std::move(sel));
}

void DesignDocument::sendToBack()
{
    if (m_sel.empty())
        return;
    ReportTemplate t = m_t;
    Selection sel;
    for (int b = 0; b < int(page().bands.size()); ++b) {
        std::vector<ReportObject> rest, back;
        for (int i = 0; i < int(band(b).objects.size()); ++i)
            (std::find(m_sel.begin(), m_sel.end(), ObjRef{b, i}) != m_sel.end() ? back : rest)
                .push_back(band(b).objects[size_t(i)]);
        for (size_t k = 0; k < back.size(); ++k)
            sel.push_back({b, int(k)});
        back.insert(back.end(), rest.begin(), rest.end());
        bandOf(t, b).objects = std::move(back);
    }
    commit(u"на задний план"_s, std::move(t), std::move(sel));
}

void DesignDocument::deleteSelection()
{
    if (m_sel.empty())
        return;
    ReportTemplate t = m_t;
    Selection order = m_sel;
    // Highest index first, so an erase does not shift the objects still to be erased: with 1 and 3
    // selected, erasing 1 first would leave the other at 2.
    std::sort(order.rbegin(), order.rend());
    for (ObjRef r : order) {
        auto& objects = bandOf(t, r.band).objects;
        objects.erase(objects.begin() + r.index);
    }
    commit(u"удаление"_s, std::move(t), {});
}

QByteArray DesignDocument::copySelection() const
{
    if (m_sel.empty())
        return {};
    // A template of one page and one band, so that the engine's own reader checks what is pasted.
    ReportTemplate clip;
    clip.title = m_t.title;
    report::ReportPage& p = clip.pages.emplace_back();
    p.margins = page().margins;
    p.paper = page().paper;
    p.paperWidth = page().paperWidth;
    p.paperHeight = page().paperHeight;
    Band& b = p.bands.emplace_back();
    b.kind = report::BandKind::PageHeader;
    b.height = Mm::fromMm(1);
    // Sorted, the copies follow the order of the objects on the page and not that of clicking.
    // Their coordinates stay relative to their own bands, although all go into one band here.
    Selection order = m_sel;
    std::sort(order.begin(), order.end());
    for (ObjRef r : order)
        b.objects.push_back(object(r));
    return report::TemplateFile::serialize(clip);
}

QMimeData* DesignDocument::mimeForSelection() const
{
    auto* mime = new QMimeData;
    const QByteArray json = copySelection();
    mime->setData(QString::fromLatin1(ObjectsMimeType), json);
    // Other programs get the objects' texts.
    QStringList texts;
    for (ObjRef r : m_sel)
        if (!object(r).text.isEmpty())
            texts << object(r).text;
    mime->setText(texts.join(u'\n'));
    return mime;
}

void DesignDocument::paste(const QByteArray& json, int b)
{
    pasteAs(json, b, u"вставка"_s);
}

void DesignDocument::pasteAs(const QByteArray& json, int b, const QString& text)
{
    // The document is not touched before the commit at the end, so a clipboard that cannot be read
    // leaves it as it was. A negative band means that of the first selected object, or band 0
    // without a selection.
    const ReportTemplate clip = report::TemplateFile::parse(json, u"буфер обмена"_s);
    if (b < 0)
        b = m_sel.empty() ? 0 : m_sel.front().band;
    if (page().bands.empty() || b >= int(page().bands.size()))
        return;
    std::vector<ReportObject> objects;
    for (const Band& band : clip.pages.front().bands)
        objects.insert(objects.end(), band.objects.begin(), band.objects.end());
    if (objects.empty())
        return;
    // Objects pasted where their copies stand are moved aside a little so that both are seen.
    const auto& existing = band(b).objects;
    // One coinciding corner is enough to shift the whole group by 2 mm, which keeps the objects'
    // places relative to each other.
    const bool onTop = std::any_of(objects.begin(), objects.end(), [&](const ReportObject& ob) {
        return std::any_of(existing.begin(), existing.end(),
                           [&](const ReportObject& e) { return e.x == ob.x && e.y == ob.y; });
    });
    ReportTemplate t = m_t;
    for (ReportObject& ob : objects) {
        if (onTop) {
            ob.x = ob.x + Mm::fromMm(2);
            ob.y = ob.y + Mm::fromMm(2);
        }
        const QString stem = ob.name.isEmpty() ? nameStem(ob.kind) : ob.name;
        bool taken = false;
        for (const auto& p : t.pages)
            for (const Band& bb : p.bands)
                for (const ReportObject& o : bb.objects)
                    taken = taken || (!ob.name.isEmpty() && o.name == ob.name);
        if (ob.name.isEmpty() || taken) {
            // Digits at the end are cut, so a copy of Total3 gets the first free name of Total1,
            // Total2 and so on, and not Total31. A name of digits alone stays the stem: 12 gives
            // 121.
            QString base = stem;
            while (!base.isEmpty() && base.back().isDigit())
                base.chop(1);
            ob.name = uniqueName(t, base.isEmpty() ? stem : base);
        }
        // Each name is taken before the next object is named.
        appendObjects(t, b, {ob});
    }
    Selection sel;
    const int n = int(objects.size()), total = int(bandOf(t, b).objects.size());
    for (int i = total - n; i < total; ++i)
        sel.push_back({b, i});
    commit(text, std::move(t), std::move(sel));
}

void DesignDocument::duplicate()
{
    if (m_sel.empty())
        return;
    const QByteArray json = copySelection();
    pasteAs(json, m_sel.front().band, u"дублирование"_s);
}

bool DesignDocument::appliesToSelection(Prop p) const
{
    return std::any_of(m_sel.begin(), m_sel.end(), [&](ObjRef r) { return applies(p, object(r).kind); });
}

QVariant DesignDocument::sharedValue(Prop p) const
{
    // An invalid result means either that the values differ or that no selected object has the
    // property; appliesToSelection tells the two apart.
    QVariant shared;
    for (ObjRef r : m_sel) {
        if (!applies(p, object(r).kind))
            continue;
        const QVariant v = propValue(object(r), p);
        if (!shared.isValid())
            shared = v;
        else if (shared != v)
            return {};
    }
    return shared;
}

bool DesignDocument::setProperty(Prop p, const QVariant& value)
{
    ReportTemplate t = m_t;
    bool any = false;
    for (ObjRef r : m_sel) {
        ReportObject& ob = objectOf(t, r);
        if (!applies(p, ob.kind))
            continue;
        // A refused value discards the edited copy, so either all selected objects with the
        // property take it or none does.
        if (!setPropValue(ob, p, value))
            return false;
        any = true;
    }
    if (!any)
        return false;
    commit(u"изменение свойства «%1»"_s.arg(propInfo(p).title), std::move(t), m_sel);
    return true;
}

void DesignDocument::setBandHeight(int b, Mm height)
{
    ReportTemplate t = m_t;
    // A band keeps at least 0.1 mm, however far its edge is pulled up.
    bandOf(t, b).height = std::max(height, Mm::fromHundredths(10));
    commit(u"высота полосы «%1»"_s.arg(band(b).name), std::move(t), m_sel);
}

void DesignDocument::setBandName(int b, const QString& name)
{
    ReportTemplate t = m_t;
    bandOf(t, b).name = name;
    commit(u"имя полосы"_s, std::move(t), m_sel);
}

void DesignDocument::setPageSetup(const QString& paper, Mm customWidth, Mm customHeight,
                                  report::Orientation orientation, report::Margins margins)
{
    ReportTemplate t = m_t;
    report::ReportPage& p = t.pages.at(size_t(m_page));
    p.paper = paper;
    // A known paper name brings its own size, so the custom one is cleared and cannot linger in
    // the template; any other name uses the given width and height.
    const bool named = !report::namedPaperMm(paper).isEmpty();
    p.paperWidth = named ? Mm{} : customWidth;
    p.paperHeight = named ? Mm{} : customHeight;
    p.orientation = orientation;
    p.margins = margins;
    commit(u"параметры страницы"_s, std::move(t), m_sel);
}

} // namespace kestrel::designer
