#pragma once
// The designer's document: the template being designed, the selected objects and every change as
// an undoable command on a QUndoStack. The window and the canvas only call these operations, so
// tests drive the designer through them without mouse events. Coordinates given to the document
// are in mm; "page" coordinates start at the sheet's top-left corner, with the bands stacked from
// the top margin in the template's order, as the designer shows them.

#include "print/designer/ObjectProperties.h"
#include "print/engine/ReportTemplate.h"

#include <QByteArray>
#include <QObject>
#include <QRectF>
#include <QUndoStack>
#include <compare>
#include <functional>
#include <optional>
#include <vector>

class QMimeData;

namespace kestrel::designer {

// An object of the current page: its band and its place in the band's list (which is also its
// drawing order, the last on top).
struct ObjRef
{
    int band = -1;
    int index = -1;
    friend auto operator<=>(const ObjRef&, const ObjRef&) = default;
};
using Selection = std::vector<ObjRef>; // kept sorted

enum class Align { Left, Right, Top, Bottom, HCenter, VCenter };
enum class Size { Width, Height };
enum class Spread { Horizontal, Vertical };

// The clipboard's type for template objects: the JSON of a template file with one band holding them.
inline constexpr auto ObjectsMimeType = "application/x-kestrel-report-objects";

class DesignDocument : public QObject
{
    Q_OBJECT
public:
    explicit DesignDocument(report::ReportTemplate t = {}, QObject* parent = nullptr);

    const report::ReportTemplate& tmpl() const { return m_t; }
    // A template just loaded or saved elsewhere: the history starts over, nothing is modified.
    void reset(report::ReportTemplate t);
    QUndoStack& undoStack() { return m_undo; }
    bool isModified() const { return !m_undo.isClean(); }
    void markSaved() { m_undo.setClean(); }

    int pageIndex() const { return m_page; }
    void setPageIndex(int page);
    const report::ReportPage& page() const { return m_t.pages.at(size_t(m_page)); }
    const report::Band& band(int b) const { return page().bands.at(size_t(b)); }
    const report::ReportObject& object(ObjRef r) const;

    // --- where things are on the sheet, in mm
    double bandTop(int b) const;
    QRectF bandRect(int b) const;
    QRectF objectRect(ObjRef r) const; // normalised, a line's too
    // The band under a height on the sheet: the last band when below all, -1 when above the first.
    int bandAt(double yMm) const;
    // The topmost object under a point, if any.
    std::optional<ObjRef> objectAt(QPointF pageMm) const;
    Selection objectsTouching(const QRectF& pageMm) const;

    // --- selection (not a change of the template: no undo step)
    const Selection& selection() const { return m_sel; }
    void select(Selection s);
    void toggle(ObjRef r);
    void selectAll();

    // --- changes, each one step of the history
    // A new object of `kind` at `rectInBand` with the kind's defaults; it becomes the selection.
    ObjRef place(report::ObjectKind kind, int band, const QRectF& rectInBand);
    // A text object showing the field `field` of the data set `dataSet`.
    ObjRef insertField(const QString& dataSet, const QString& field, int band, QPointF posInBand);
    // Moves the selection; an object whose top goes into another band moves to that band.
    // Consecutive moves with `merge` make one step (arrow keys).
    void moveSelection(report::Mm dx, report::Mm dy, bool merge = false);
    void setGeometry(ObjRef r, report::Mm x, report::Mm y, report::Mm w, report::Mm h);
    void align(Align how);
    void makeSameSize(Size what);
    void distribute(Spread how);
    void bringToFront();
    void sendToBack();
    void deleteSelection();
    void duplicate();
    // The selected objects, ready for the clipboard; empty when nothing is selected.
    QByteArray copySelection() const;
    QMimeData* mimeForSelection() const;
    // Pastes objects copied by any designer into `band` (the first selected object's band by default);
    // refused data throws TemplateError. The pasted objects become the selection.
    void paste(const QByteArray& objectsJson, int band = -1);
    // Sets a property of every selected object it applies to; false when it applies to none or
    // the value is refused.
    bool setProperty(Prop p, const QVariant& value);
    // A property of the selection when all the selected objects it applies to share one value.
    QVariant sharedValue(Prop p) const;
    bool appliesToSelection(Prop p) const;
    void setBandHeight(int band, report::Mm height);
    void setBandName(int band, const QString& name);
    void setPageSetup(const QString& paper, report::Mm customWidth, report::Mm customHeight,
                      report::Orientation orientation, report::Margins margins);

signals:
    void changed();          // the template changed (also on undo and redo)
    void selectionChanged(); // after every change of the selection

private:
    friend class SnapshotCommand;
    void apply(const report::ReportTemplate& t, const Selection& sel);
    // One step: the template and the selection after it.
    void commit(const QString& text, report::ReportTemplate next, Selection nextSel, int mergeId = -1);
    report::Band& bandOf(report::ReportTemplate& t, int b) const;
    report::ReportObject& objectOf(report::ReportTemplate& t, ObjRef r) const;
    QString uniqueName(const report::ReportTemplate& t, const QString& stem) const;
    // Puts objects into band `b` of `t` (after the others) and returns their references.
    Selection appendObjects(report::ReportTemplate& t, int b,
                            std::vector<report::ReportObject> objects) const;
    void pasteAs(const QByteArray& objectsJson, int band, const QString& text);

    report::ReportTemplate m_t;
    Selection m_sel;
    int m_page = 0;
    QUndoStack m_undo;
};

// Rounds a length to a grid step (none when the step is zero).
report::Mm snapped(report::Mm v, report::Mm step);

} // namespace kestrel::designer
