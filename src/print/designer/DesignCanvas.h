#pragma once
// The page of the designer: the sheet drawn to scale with its margins, grid, bands and objects,
// rulers in mm along the visible top and left edges, and the mouse and keyboard work on it (select,
// rubber band, move and resize with handles, band heights, placing new objects, arrow keys). Every
// change it makes is an operation of the DesignDocument.
//
// Painting keeps a picture of everything but the selection, redrawn when the template, the
// selection, the zoom or the grid changes; a drag repaints that picture and the selected objects
// only, which keeps it smooth on a full bank form.

#include "print/designer/DesignDocument.h"
#include "print/engine/ReportLayout.h"

#include <QPixmap>
#include <QWidget>
#include <optional>

namespace kestrel::designer {

inline constexpr auto FieldMimeType = "application/x-kestrel-report-field";

class DesignCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit DesignCanvas(DesignDocument& doc, QWidget* parent = nullptr);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    // The zoom at which the whole sheet, or its width, fits a viewport of this size.
    double zoomToFitPage(QSize viewport) const;
    double zoomToFitWidth(int viewportWidth) const;

    report::Mm grid() const { return m_grid; }
    void setGrid(report::Mm step); // zero: no grid, no snapping
    void setPlacing(std::optional<report::ObjectKind> kind) { m_placing = kind; }
    std::optional<report::ObjectKind> placing() const { return m_placing; }
    void setDataSetName(const QString& name) { m_dataSet = name; }

    QPointF toMm(QPointF px) const;
    QPointF toPx(QPointF mm) const;

    // A drag of the selection as the mouse makes it, in sheet mm (the benchmark drives these).
    void beginMove(QPointF atMm);
    void moveTo(QPointF atMm);
    void endMove();
    // Draws what the widget shows into `painter` (area in widget pixels).
    void render(QPainter& painter, const QRect& area);

    QSize sizeHint() const override;

signals:
    // A double-click on a text object: the window opens its text editor.
    void editTextRequested(ObjRef r);
    void placed();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    enum class Mode { None, Move, Resize, Rubber, Band, Place };
    double pxPerMm() const;
    void rebuildItems();
    void invalidate();
    void paintBackground();
    void paintRulers(QPainter& p, const QRect& area);
    void paintItems(QPainter& p, const std::vector<report::DrawItem>& items, QPointF offsetMm);
    // The handle (0..7, clockwise from the top-left) of a selected object under a point.
    std::optional<std::pair<ObjRef, int>> handleAt(QPointF px) const;
    std::vector<QRectF> handles(const QRectF& rectPx) const;
    int bandEdgeAt(QPointF px) const;
    report::Mm snap(report::Mm v) const { return snapped(v, m_grid); }

    DesignDocument& m_doc;
    double m_zoom = 1.0;
    report::Mm m_grid = report::Mm::fromMm(1);
    std::optional<report::ObjectKind> m_placing;
    QString m_dataSet = QStringLiteral("Plats");

    std::vector<std::vector<report::DrawItem>> m_items; // per object of each band, in sheet mm
    QPixmap m_background;
    bool m_backgroundValid = false;

    Mode m_mode = Mode::None;
    QPointF m_pressMm, m_nowMm;
    QPointF m_moveMm; // the drag's snapped offset
    ObjRef m_resized;
    int m_handle = -1;
    int m_band = -1;
};

} // namespace kestrel::designer
