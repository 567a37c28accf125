/*
 * Shows the records of a list data set in whole rows and hands the chosen record's key to the
 * lookup control. Keys and mouse move the data set first, then SelectCurrent takes the key of the
 * record it stands on; the scroll bar moves it without choosing. UpdateBufferState copies the
 * active record and the record count from the list link, and both painting and hit testing read
 * those copies. When emptyRows() is 1, an extra row stands above the records, so window rows and
 * buffer rows differ by one. m_lockPosition keeps a choice made here from moving the data set
 * again.
 */
#include "controls/TZFDBLookupList.h"

#include "controls/FieldText.h"
#include "controls/Prompter.h"
#include "controls/TypedText.h"
#include "data/DataSet.h"
#include "data/Field.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {
constexpr int MaxRows = 50;
constexpr int MaxSearchText = 32;
constexpr qint64 SearchPause = 2000;

// When the previous character of a typed search came; one time serves all lists.
qint64& lastSearchKeyTime()
{
    static qint64 time = 0;
    return time;
}
} // namespace

TZFDBLookupList::TZFDBLookupList(QWidget* parent, Qt::WindowFlags flags) : TZFLookupControl(parent)
{
    if (flags)
        setWindowFlags(flags);
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setFocusPolicy(Qt::NoFocus);
    // Without tracking the bar's value stands still during a drag; thumbReleased reads the slider
    // position once the thumb is let go.
    m_scrollBar->setTracking(false);
    m_scrollBar->setRange(0, 0);
    m_scrollBar->hide();
    // This signal comes before the bar takes over its new value, so scrollAction can move the data
    // set and then set the thumb to match it.
    connect(m_scrollBar, &QScrollBar::actionTriggered, this, &TZFDBLookupList::scrollAction);
    connect(m_scrollBar, &QScrollBar::sliderReleased, this, &TZFDBLookupList::thumbReleased);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    resize(121, 7 * rowHeight() + borderSize());
}

QSize TZFDBLookupList::sizeHint() const
{
    return QSize(121, m_rowCount * rowHeight() + borderSize());
}

// ---------------------------------------------------------------- sizes

int TZFDBLookupList::rowHeight() const
{
    return fontMetrics().height();
}

int TZFDBLookupList::borderSize() const
{
    return 2 * frameWidth();
}

QRect TZFDBLookupList::clientRect() const
{
    QRect r = contentsRect();
    // isVisibleTo also answers for a list that is itself still hidden, so the width is right
    // before the first show.
    if (m_scrollBar->isVisibleTo(this))
        r.setRight(r.right() - m_scrollBar->sizeHint().width());
    return r;
}

void TZFDBLookupList::SetRowCount(int count)
{
    count = std::clamp(count, 1, MaxRows);
    resize(width(), count * rowHeight() + borderSize());
    // A hidden widget gets its resize event no earlier than when it is shown, so the new bounds
    // are taken over here directly.
    boundsChanged();
}

void TZFDBLookupList::set3D(bool on)
{
    // A new frame can change the border and with it the rows that fit; the old count is kept and
    // the height adapted to it.
    const int rows = m_rowCount;
    setFrameStyle(on ? (QFrame::StyledPanel | QFrame::Sunken) : (QFrame::Box | QFrame::Plain));
    setLineWidth(1);
    SetRowCount(rows);
}

// Any change of bounds: whole rows only, the buffer sized to them.
void TZFDBLookupList::boundsChanged()
{
    // The resize below comes back here through resizeEvent; the flag ends that inner call.
    if (m_snapping)
        return;
    // A height of 100 with a border of 4 and rows of 15 holds 6 rows, so the height becomes 94.
    // There is at least one row, so a very low window grows instead.
    const int rows = std::clamp((height() - borderSize()) / rowHeight(), 1, MaxRows);
    const bool changed = rows != m_rowCount;
    m_rowCount = rows;
    UpdateBufferCount();
    if (changed)
        updateGeometry();
    const int snapped = borderSize() + m_rowCount * rowHeight();
    if (snapped != height()) {
        m_snapping = true;
        resize(width(), snapped);
        m_snapping = false;
    }
    // Done last, when the final height is known.
    layOutScrollBar();
}

void TZFDBLookupList::layOutScrollBar()
{
    const QRect r = contentsRect();
    const int w = m_scrollBar->sizeHint().width();
    // QRect::right() is the last pixel inside, hence the +1: with right 101 and a width of 16 the
    // bar starts at 86 and covers 86 to 101.
    m_scrollBar->setGeometry(r.right() - w + 1, r.top(), w, r.height());
}

int TZFDBLookupList::GetWIndowWidth() const
{
    const int m = fontMetrics().horizontalAdvance(QLatin1Char('M'));
    int width = 0;
    // The same column width as in DrawItemText. Fields of 10 and 20 characters with an M of 9
    // pixels need 94 and 184; a scroll bar of 16 makes 294. The result is limited to the screen's
    // width.
    for (const data::Field* f : listFields())
        width += f->displayWidth() * m + 4;
    width += m_scrollBar->sizeHint().width();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    return screen ? std::min(width, screen->geometry().width()) : width;
}

void TZFDBLookupList::resizeEvent(QResizeEvent* event)
{
    TZFLookupControl::resizeEvent(event);
    boundsChanged();
}

void TZFDBLookupList::changeEvent(QEvent* event)
{
    TZFLookupControl::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        boundsChanged(); // the pixel height stays; whole rows of the new font
}

void TZFDBLookupList::UpdateBufferCount()
{
    // The empty row takes one of the visible rows, so the buffer holds one record less.
    listLink().setBufferCount(m_rowCount - emptyRows());
}

void TZFDBLookupList::UpdateDisplayEmpty(const QString& text)
{
    // Goes by the text passed in and does not ask emptyRows().
    listLink().setBufferCount(m_rowCount - (text.isEmpty() ? 0 : 1));
}

// ---------------------------------------------------------------- key value and buffer state

void TZFDBLookupList::KeyValueChanged()
{
    // Brings the data set to the record of the new key, or to the first one when there is none.
    // While m_lockPosition is set, the key came from the current record and the data set must
    // stay.
    if (listActive() && !m_lockPosition && !LocateKey())
        listDataSet()->first();
    UpdateBufferState();
}

void TZFDBLookupList::ListLinkActiveChanged()
{
    // Must run whether or not the inherited handling throws, so that the copied record state never
    // outlives a change of the link. An exception is passed on afterwards.
    auto afterwards = [this] {
        if (listActive() && !m_lockPosition)
            KeyValueChanged();
        else
            UpdateBufferState();
    };
    try {
        TZFLookupControl::ListLinkActiveChanged();
    } catch (...) {
        afterwards();
        throw;
    }
    afterwards();
}

void TZFDBLookupList::ListLinkDataChanged()
{
    UpdateBufferState();
}

void TZFDBLookupList::UpdateBufferState()
{
    if (listActive()) {
        m_recordIndex = listLink().activeRecord();
        m_recordCount = listLink().recordCount();
        // False when there is no key and the data set is at its beginning; paintRow then puts the
        // focus frame on the first row.
        m_keySelected = !(keyIsEmpty() && listDataSet()->bof());
    } else {
        m_recordIndex = 0;
        m_recordCount = 0;
        m_keySelected = false;
    }
    UpdateScrollBar();
    update();
}

void TZFDBLookupList::UpdateScrollBar()
{
    // The bar is shown when the records fill the buffer: 7 rows with 7 records have it, 7 rows
    // with 5 do not.
    const bool full = listActive() && m_rowCount - emptyRows() == m_recordCount;
    // The thumb knows five places and says nothing about record numbers: 0 is the beginning, 4 the
    // end, 2 anywhere between. 1 and 3 come from dragging and mean one page.
    const int maximum = full ? 4 : 0;
    // The range goes before the value, because a value outside the range is cut to it.
    if (m_scrollBar->maximum() != maximum)
        m_scrollBar->setRange(0, maximum);
    int position = 0;
    if (full && !listDataSet()->bof())
        position = listDataSet()->eof() ? 4 : 2;
    if (m_scrollBar->sliderPosition() != position)
        m_scrollBar->setValue(position);
    // Showing or hiding the bar also changes clientRect().
    if (m_scrollBar->isVisibleTo(this) != full) {
        m_scrollBar->setVisible(full);
        layOutScrollBar();
    }
}

// Looks through the buffered records alone, so -1 can also mean that the key's record is scrolled
// out of view.
int TZFDBLookupList::GetKeyIndex() const
{
    if (keyIsEmpty() || !keyField())
        return -1;
    for (int i = 0; i < listLink().recordCount(); ++i)
        if (rowText(*keyField(), listLink().row(i)) == keyValue())
            return i;
    return -1;
}

// ---------------------------------------------------------------- selecting

void TZFDBLookupList::moveList(int distance)
{
    if (distance != 0 && listActive())
        listDataSet()->moveBy(distance);
}

void TZFDBLookupList::SelectCurrent()
{
    // Choosing the key can come back as KeyValueChanged, which would search for a record the data
    // set already stands on. Both flags last for one choice and are cleared on an exception too.
    m_lockPosition = true;
    try {
        if (m_selectEmpty)
            ResetField();
        else
            SelectKeyValue(keyField() ? keyField()->asString() : QString());
    } catch (...) {
        m_lockPosition = false;
        m_selectEmpty = false;
        throw;
    }
    m_lockPosition = false;
    m_selectEmpty = false;
}

void TZFDBLookupList::KeyDown(int key, Qt::KeyboardModifiers)
{
    m_selectEmpty = false;
    const int e = emptyRows();
    if (!canModify())
        return;
    int delta = 0;
    bool home = false;
    bool end = false;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        delta = -1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        delta = 1;
        break;
    case Qt::Key_PageUp:
        // A page keeps one row in common: 7 rows with an empty row hold 6 records, so the step is
        // 5 either way.
        delta = 1 - (m_rowCount - e);
        break;
    case Qt::Key_PageDown:
        delta = (m_rowCount - e) - 1;
        break;
    case Qt::Key_Home:
        home = true;
        break;
    case Qt::Key_End:
        end = true;
        break;
    default:
        return;
    }
    // With a single record row a page step comes to 0, and the key does nothing.
    if (delta == 0 && !home && !end)
        return;
    const bool upward = delta < 0 || home;
    // With no key the selection is already on the empty row, so an upward key stays there.
    if (keyIsEmpty() && e == 1 && upward)
        m_selectEmpty = true;
    m_searchText.clear();
    data::DataSet& list = *listDataSet();
    if (home) {
        list.first();
    } else if (end) {
        list.last();
    } else {
        const int keyIndex = GetKeyIndex();
        if (keyIndex >= 0) {
            // Steps count from the key's record, not from where scrolling has left the data set.
            // With the key in buffer row 4 and record 1 active, the list first moves by 3 and then
            // by the key's own step.
            moveList(keyIndex - m_recordIndex);
        } else {
            KeyValueChanged(); // back to the key's record, or the first one
            delta = 0;
        }
        moveList(delta);
    }
    // Reaching the beginning on the way up goes on to the empty row above the first record;
    // SelectCurrent then resets the field.
    if (upward && e == 1 && list.bof())
        m_selectEmpty = true;
    SelectCurrent();
}

void TZFDBLookupList::ProcessSearchKey(QChar key)
{
    if (!displayField())
        return;
    // Tab and Escape end the search without touching the selection.
    if (key == QLatin1Char('\t') || key == QChar(27)) {
        m_searchText.clear();
        return;
    }
    const bool backspace = key == QChar(8);
    if (!backspace && key.unicode() < 32)
        return;
    if (!canModify())
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // After a pause of more than two seconds an ordinary list starts a new text: "b", a wait, then
    // "c" looks for "c" and not "bc". A popup list keeps its text however long the pause.
    if (!isPopup() && now - lastSearchKeyTime() > SearchPause)
        m_searchText.clear();
    lastSearchKeyTime() = now;
    QString candidate;
    if (m_searchText.size() < MaxSearchText)
        candidate = backspace ? m_searchText.left(m_searchText.size() - 1) : m_searchText + key;
    if (!candidate.isEmpty()) {
        if (Locate(displayField(), candidate, false)) {
            SelectKeyValue(keyField()->asString());
            // The text takes the spelling of the record found: "ban" that finds "Banana" is kept
            // as "Ban". When nothing matches, m_searchText stays as it was, and the next letter is
            // tried in place of the failed one.
            m_searchText = displayField()->asString().left(candidate.size());
        }
        return;
    }
    // Backspace over the last remaining letter comes here: with nothing left to search for, the
    // first record is chosen.
    listDataSet()->first();
    SelectKeyValue(keyField()->asString());
    m_searchText.clear();
}

void TZFDBLookupList::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        guarded([&] { KeyDown(event->key(), event->modifiers()); }, this);
        event->accept();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        m_searchText.clear();
        // An ignored key goes on to the parent, which can move the focus or close with it.
        event->ignore();
        return;
    case Qt::Key_Backspace:
        // Backspace is passed on as character 8, the form in which ProcessSearchKey knows it.
        guarded([&] { ProcessSearchKey(QChar(8)); }, this);
        event->accept();
        return;
    default:
        break;
    }
    const QString text = typedText(event);
    if (!text.isEmpty()) {
        guarded([&] { ProcessSearchKey(text.at(0)); }, this);
        event->accept();
        return;
    }
    TZFLookupControl::keyPressEvent(event);
}

// ---------------------------------------------------------------- mouse

void TZFDBLookupList::SelectItemAt(int y)
{
    // A pointer above or below the rows counts as the first or last row. The inner max keeps the
    // upper limit from falling below 0, which std::clamp does not allow.
    y = std::clamp(y, 0, std::max(0, clientRect().height() - 1));
    const int row = y / rowHeight();
    if (row == 0 && emptyRows() == 1)
        m_selectEmpty = true;
    else
        moveList(row - m_recordIndex - emptyRows());
    SelectCurrent();
}

void TZFDBLookupList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        TZFLookupControl::mousePressEvent(event);
        return;
    }
    m_searchText.clear();
    // A popup list works without the focus. An ordinary one asks for it and gives up the click
    // when it does not get it.
    if (!isPopup()) {
        setFocus(Qt::MouseFocusReason);
        if (!hasFocus())
            return;
    }
    if (!canModify())
        return;
    // Set before the first selection; from now on moves and the release belong to this drag.
    m_tracking = true;
    guarded([&] { SelectItemAt(int(event->position().y()) - clientRect().top()); }, this);
}

void TZFDBLookupList::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !canModify())
        return;
    const int row = (int(event->position().y()) - clientRect().top()) / rowHeight();
    if (row == m_recordIndex)
        emit doubleClicked();
}

void TZFDBLookupList::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_tracking) {
        TZFLookupControl::mouseMoveEvent(event);
        return;
    }
    const int y = int(event->position().y()) - clientRect().top();
    guarded(
        [&] {
            SelectItemAt(y);
            // Kept unclamped, since TimerScroll needs to know how far outside the rows the pointer
            // is.
            m_mousePos = y;
            TimerScroll();
        },
        this);
}

void TZFDBLookupList::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tracking) {
        TZFLookupControl::mouseReleaseEvent(event);
        return;
    }
    // The timer is stopped first, so no tick can move the list after the final choice.
    StopTracking();
    guarded([&] { SelectItemAt(int(event->position().y()) - clientRect().top()); }, this);
}

void TZFDBLookupList::StopTracking()
{
    m_timer.stop();
    m_tracking = false;
}

void TZFDBLookupList::hideEvent(QHideEvent* event)
{
    // A list hidden in the middle of a drag must not go on scrolling by its timer.
    StopTracking();
    TZFLookupControl::hideEvent(event);
}

// Beyond the top or the bottom, one record per tick, faster the farther the pointer is.
void TZFDBLookupList::TimerScroll()
{
    const int clientHeight = clientRect().height();
    int delta = 0;
    int distance = 0;
    if (m_mousePos < 0) {
        delta = -1;
        distance = -m_mousePos;
    } else if (m_mousePos >= clientHeight) {
        delta = 1;
        // The +1 makes the first pixel below the rows a distance of 1, like the first pixel above
        // them.
        distance = m_mousePos - clientHeight + 1;
    } else {
        m_timer.stop();
        return;
    }
    moveList(delta);
    SelectCurrent();
    // A distance of 4 gives 200 - 60 = 140 milliseconds; from 14 on the interval is 0. The timer
    // is started anew after each step, so the speed follows the pointer.
    m_timerInterval = std::max(0, 200 - 15 * distance);
    m_timer.start(m_timerInterval, this);
}

void TZFDBLookupList::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId()) {
        // A tick that comes after the drag has ended just stops the timer.
        if (!m_tracking) {
            m_timer.stop();
            return;
        }
        guarded([this] { TimerScroll(); }, this);
        return;
    }
    TZFLookupControl::timerEvent(event);
}

// ---------------------------------------------------------------- scroll bar

void TZFDBLookupList::scrollAction(int action)
{
    m_searchText.clear();
    guarded(
        [&] {
            switch (action) {
            case QAbstractSlider::SliderSingleStepSub:
                // The distance runs from the active record to the one just above the first
                // buffered row: with record 3 active it is -4.
                moveList(-(m_recordIndex + 1));
                break;
            case QAbstractSlider::SliderSingleStepAdd:
                // To the first record below the buffer: with 7 records and record 3 active that is
                // 4.
                moveList(m_recordCount - m_recordIndex);
                break;
            case QAbstractSlider::SliderPageStepSub:
                // With 7 records and record 3 active this is -9, so the target is row -6; from
                // there seven rows reach down to the old first row.
                moveList(1 - m_recordIndex - m_recordCount);
                break;
            case QAbstractSlider::SliderPageStepAdd:
                // The mirror of the page up: 14 - 3 - 2 = 9 leads to row 12, and seven rows ending
                // there begin with the old last row, 6.
                moveList(2 * m_recordCount - m_recordIndex - 2);
                break;
            case QAbstractSlider::SliderToMinimum:
                if (listActive())
                    listDataSet()->first();
                break;
            case QAbstractSlider::SliderToMaximum:
                if (listActive())
                    listDataSet()->last();
                break;
            default:
                return; // dragging the thumb counts when it is let go
            }
        },
        this);
    // Puts the thumb where the data set now stands, whatever place the action gave it.
    UpdateScrollBar();
}

void TZFDBLookupList::thumbReleased()
{
    m_searchText.clear();
    guarded(
        [&] {
            // The ends go to the first or last record, and 1 and 3 move by a page as in
            // scrollAction. Place 2 moves nothing, and UpdateScrollBar then sets the thumb to 0, 2
            // or 4.
            switch (m_scrollBar->sliderPosition()) {
            case 0:
                if (listActive())
                    listDataSet()->first();
                break;
            case 1:
                moveList(1 - m_recordIndex - m_recordCount);
                break;
            case 3:
                moveList(2 * m_recordCount - m_recordIndex - 2);
                break;
            case 4:
                if (listActive())
                    listDataSet()->last();
                break;
            default:
                break;
            }
        },
        this);
    UpdateScrollBar();
}

// ---------------------------------------------------------------- painting

void TZFDBLookupList::paintEvent(QPaintEvent* event)
{
    TZFLookupControl::paintEvent(event); // the frame
    QPainter painter(this);
    painter.setClipRect(clientRect());
    painter.setFont(font());
    for (int i = 0; i < m_rowCount; ++i)
        paintRow(painter, i);
    // The pointer leads into the link's buffer and is good for this painting alone.
    m_paintRow = nullptr;
}

void TZFDBLookupList::paintRow(QPainter& painter, int i)
{
    const QRect client = clientRect();
    const int e = emptyRows();
    const QRect rect(client.left(), client.top() + i * rowHeight(), client.width(), rowHeight());
    QColor foreground = palette().color(QPalette::Text);
    QColor background = palette().color(QPalette::Base);
    bool selected = false;
    // With an empty row and 3 records, window rows 0 to 3 have contents; the rows below are just
    // filled with the background.
    if (i < e + m_recordCount) {
        const bool empty = i == 0 && e == 1;
        m_paintRow = nullptr;
        if (empty) {
            if (keyIsEmpty()) {
                foreground = palette().color(QPalette::HighlightedText);
                background = palette().color(QPalette::Highlight);
                selected = true;
            } else {
                background = emptyItemColor();
            }
        } else {
            m_paintRow = &listLink().row(i - e);
            // The highlight follows the key, not the active record, so scrolling leaves it on the
            // chosen row or out of view.
            if (!keyIsEmpty() && keyField() && rowText(*keyField(), *m_paintRow) == keyValue()) {
                foreground = palette().color(QPalette::HighlightedText);
                background = palette().color(QPalette::Highlight);
                selected = true;
            }
        }
        int margin = 0;
        // A margin left at 0 means no picture strip; with a margin the strip is kept even when the
        // picture is null, so the texts stay aligned.
        const QPixmap picture = GetPicture(selected, empty, margin);
        painter.fillRect(rect, background);
        // DrawItemText reads this colour back from the painter to choose the colour of its column
        // lines.
        painter.setBackground(background);
        painter.setPen(foreground);
        if (margin >= 1) {
            const QRect strip(rect.left(), rect.top(), margin, rect.height());
            if (!picture.isNull()) {
                // The size in logical pixels, so a picture made for a high-density screen is
                // centred properly.
                const QSize size = picture.deviceIndependentSize().toSize();
                painter.drawPixmap(strip.left() + (strip.width() - size.width()) / 2,
                                   strip.top() + (strip.height() - size.height()) / 2, picture);
            }
            DrawItemText(painter, rect.adjusted(margin, 0, 0, 0), empty, selected);
        } else {
            DrawItemText(painter, rect, empty, selected);
        }
    } else {
        painter.fillRect(rect, background);
    }
    // With no key and no empty row, the first row gets the focus frame but no highlight.
    if (!m_keySelected && e == 0 && i == 0)
        selected = true;
    if (selected && (hasFocus() || isPopup())) {
        painter.save();
        QPen pen(foreground, 1, Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // drawRect with a one-pixel pen reaches one pixel beyond the width and height, hence the
        // -1.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        painter.restore();
    }
}

void TZFDBLookupList::DrawItemText(QPainter& painter, const QRect& rect, bool isEmpty, bool)
{
    const QFontMetrics fm(font());
    // Centres the text between top and bottom: top 30, height 20 and a text height of 16 give 32.
    const int textTop = (rect.top() + rect.top() + rect.height() - fm.height()) / 2;
    const int baseline = textTop + fm.ascent();
    const QColor background = painter.background().color();
    if (listStyle() == TLookupListStyle::lsDelimited) {
        QStringList texts;
        if (!isEmpty && m_paintRow)
            for (const data::Field* f : listFields())
                texts << rowDisplayText(*f, *m_paintRow);
        const QString text = isEmpty ? displayEmpty() : texts.join(u", "_s);
        painter.save();
        // Keeps a long text inside its row; the restore below brings back the wider clip.
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.drawText(rect.left() + 2, baseline, text);
        painter.restore();
        return;
    }
    const int m = fm.horizontalAdvance(QLatin1Char('M'));
    // On a row with the button colour a line of that colour would vanish, so the darker one is
    // used there.
    const QColor lineColor = background == palette().color(QPalette::Button)
                                 ? palette().color(QPalette::Dark)
                                 : palette().color(QPalette::Button);
    int x = rect.left();
    const int right = rect.left() + rect.width();
    const auto& fields = listFields();
    for (int j = 0; j < fields.size() && x < right; ++j) {
        const data::Field* f = fields[j];
        const bool last = j == fields.size() - 1;
        // The last column takes whatever width is left, so its background and text reach the right
        // edge.
        const int width = last ? right - x : f->displayWidth() * m + 4;
        QString text;
        if (isEmpty)
            text = j == 0 ? displayEmpty() : QString();
        else if (m_paintRow)
            text = rowDisplayText(*f, *m_paintRow);
        const int textWidth = fm.horizontalAdvance(text);
        int textX = 2;
        // In a column of 94 a text of 40 starts at 51 when aligned right and at 27 when centred;
        // otherwise it starts at 2.
        if (f->alignment() & Qt::AlignRight)
            textX = width - textWidth - 3;
        else if (f->alignment() & Qt::AlignHCenter)
            textX = (width - textWidth) / 2;
        painter.save();
        painter.setClipRect(QRect(x, rect.top(), width, rect.height()).intersected(rect), Qt::IntersectClip);
        painter.drawText(x + textX, baseline, text);
        painter.restore();
        if (last)
            break;
        // The line needs its own colour, and the next column's text needs the row's pen back.
        const QPen textPen = painter.pen();
        painter.setPen(lineColor);
        painter.drawLine(x + width, rect.top(), x + width, rect.top() + rect.height() - 1);
        painter.setPen(textPen);
        // One pixel goes to the line: a column at 0 with a width of 94 has its line at 94, and the
        // next starts at 95.
        x += width + 1;
    }
}

} // namespace kestrel
