#pragma once
// The list form of the lookup control: a box that shows consecutive records of the lookup data set
// as rows, in columns or as one delimited text, highlights the row of the current key and moves
// the selection by keys, mouse and scroll bar. An optional empty row (DisplayEmpty) comes first
// and stands for "no key". The box holds 1 to 50 whole rows; only the rows on display are read.

#include "controls/TZFLookupControl.h"

#include <QBasicTimer>

class QScrollBar;

namespace kestrel {

class TZFDBLookupList : public TZFLookupControl
{
    Q_OBJECT
public:
    explicit TZFDBLookupList(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    int rowCount() const { return m_rowCount; }
    void SetRowCount(int count);
    // A sunken frame, or a plain line (the drop-down list of a combo box).
    void set3D(bool on);

    // The width that shows every list field whole: their display widths in "M"s, 4 pixels each
    // and a scroll bar; at most the screen width.
    int GetWIndowWidth() const;
    QSize sizeHint() const override;
    int recordIndex() const { return m_recordIndex; }
    int recordCount() const { return m_recordCount; }
    int rowHeight() const;
    int borderSize() const;
    // The client area the rows are drawn in (without border and scroll bar).
    QRect clientRect() const;
    QScrollBar* scrollBar() const { return m_scrollBar; }
    bool tracking() const { return m_tracking; }
    // The auto-scroll interval in milliseconds while its timer runs, else -1.
    int autoScrollInterval() const { return m_timer.isActive() ? m_timerInterval : -1; }

    // Moves the selection for an arrow, page, Home or End key and selects the record reached.
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Typed search by the display field, for a list that has the keyboard focus.
    void ProcessSearchKey(QChar key);

protected:
    virtual void DrawItemText(QPainter& painter, const QRect& rect, bool isEmpty, bool selected);

    void KeyValueChanged() override;
    void ListLinkActiveChanged() override;
    void ListLinkDataChanged() override;
    void UpdateDisplayEmpty(const QString& text) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    int emptyRows() const { return displayEmpty().isEmpty() ? 0 : 1; }
    void SelectCurrent();
    void StopTracking();

private:
    void boundsChanged();
    void layOutScrollBar();
    void UpdateBufferCount();
    void UpdateBufferState();
    void UpdateScrollBar();
    int GetKeyIndex() const;
    void SelectItemAt(int y);
    void TimerScroll();
    void scrollAction(int action);
    void thumbReleased();
    void moveList(int distance);
    void paintRow(QPainter& painter, int row);

    QScrollBar* m_scrollBar = nullptr;
    int m_recordIndex = 0;
    int m_recordCount = 0;
    int m_rowCount = 7;
    bool m_keySelected = false;
    bool m_tracking = false;
    bool m_lockPosition = false;
    bool m_selectEmpty = false;
    bool m_snapping = false;
    int m_mousePos = 0;
    QBasicTimer m_timer;
    int m_timerInterval = 0;
    const data::Row* m_paintRow = nullptr; // the record DrawItemText draws
};

} // namespace kestrel
