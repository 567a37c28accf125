/*
 * Shows a report one page at a time, pulling pages from the layout into m_pages as they are needed
 * and painting the current one into a label. Navigation, zoom and search change the page index,
 * the zoom state or the match, and render() then redraws from that shared state. Printing,
 * exporting and saving need the whole report, so they finish the layout first. Opening a prepared
 * report replaces the pages and drops the layout; from then on m_layout is null, which the code
 * treats as a report fully laid out, with its warnings in m_warnings.
 */
#include "print/preview/TPreviewForm.h"

#include "controls/GlyphIcon.h"
#include "controls/Prompter.h"
#include "print/engine/PreparedReportFile.h"
#include "print/engine/ReportExport.h"
#include "print/engine/ReportPainter.h"
#include "print/engine/TextFitter.h"
#include "print/preview/Calibration.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace kestrel::print {

using namespace Qt::StringLiterals;

namespace {

// The upper bound also limits the image render() has to make: at 96 dpi a zoom of 8 means 768 dpi,
// about 6350 by 8980 pixels for an A4 page.
constexpr double MinZoom = 0.1, MaxZoom = 8.0;

} // namespace

TPreviewForm::TPreviewForm(std::unique_ptr<report::ReportLayout> layout, const QString& title,
                           QWidget* parent)
    : QDialog(parent), m_layout(std::move(layout)), m_title(title)
{
    setObjectName(u"PreviewForm"_s);
    setWindowTitle(title);
    resize(1150, 1000);
    auto* bar = new QToolBar(this);
    // Every action is the window's too, so that its key works wherever its button is.
    auto action = [this](const QString& text, QKeySequence key, auto slot, const char* glyph = nullptr) {
        auto* a = new QAction(text, this);
        a->setShortcut(key);
        // The key is shown in the tooltip, as in "Печать (Ctrl+P)"; an action without a key shows
        // its text alone.
        a->setToolTip(key.isEmpty() ? text : u"%1 (%2)"_s.arg(text, key.toString(QKeySequence::NativeText)));
        if (glyph)
            a->setIcon(glyphIcon(QString::fromLatin1(glyph)));
        connect(a, &QAction::triggered, this, [this, slot] { guarded([&] { (this->*slot)(); }, this); });
        addAction(a);
        return a;
    };
    auto add = [&](const QString& text, QKeySequence key, auto slot, const char* glyph = nullptr) {
        QAction* a = action(text, key, slot, glyph);
        bar->addAction(a);
        return a;
    };
    // A button with a menu of actions.
    auto menuButton = [&](const QString& text, const std::vector<QAction*>& actions) {
        auto* menu = new QMenu(this);
        for (QAction* a : actions)
            menu->addAction(a);
        auto* button = new QToolButton(bar);
        button->setText(text);
        button->setMenu(menu);
        // The button has no action of its own, so a click opens the menu at once.
        button->setPopupMode(QToolButton::InstantPopup);
        bar->addWidget(button);
    };
    add(u"Печать"_s, QKeySequence(Qt::CTRL | Qt::Key_P), &TPreviewForm::print, "print");
    menuButton(u"Экспорт"_s, {action(u"В PDF…"_s, {}, &TPreviewForm::exportPdf),
                              action(u"В PNG…"_s, {}, &TPreviewForm::exportPng),
                              action(u"В HTML…"_s, {}, &TPreviewForm::exportHtml),
                              action(u"В CSV…"_s, {}, &TPreviewForm::exportCsv),
                              action(u"В текст…"_s, {}, &TPreviewForm::exportText)});
    add(u"Открыть…"_s, QKeySequence(Qt::CTRL | Qt::Key_O), &TPreviewForm::loadReport);
    add(u"Сохранить…"_s, QKeySequence(Qt::CTRL | Qt::Key_S), &TPreviewForm::saveReport);
    bar->addSeparator();
    // Larger and smaller are in the zoom menu (and on their keys): the bar keeps to a 1024 px screen.
    menuButton(u"Масштаб"_s, {action(u"Страница целиком"_s, {}, &TPreviewForm::zoomWholePage),
                              action(u"По ширине"_s, {}, &TPreviewForm::zoomPageWidth),
                              action(u"100 %"_s, {}, &TPreviewForm::zoomRealSize),
                              action(u"Крупнее"_s, QKeySequence::ZoomIn, &TPreviewForm::zoomIn),
                              action(u"Мельче"_s, QKeySequence::ZoomOut, &TPreviewForm::zoomOut)});
    bar->addSeparator();
    add(u"Первая"_s, Qt::Key_Home, &TPreviewForm::firstPage, "first");
    add(u"Предыдущая"_s, Qt::Key_PageUp, &TPreviewForm::priorPage, "prior");
    add(u"Следующая"_s, Qt::Key_PageDown, &TPreviewForm::nextPage, "next");
    add(u"Последняя"_s, Qt::Key_End, &TPreviewForm::lastPage, "last");
    bar->addSeparator();
    add(u"Найти…"_s, QKeySequence(Qt::CTRL | Qt::Key_F), &TPreviewForm::find);
    add(u"Далее"_s, Qt::Key_F3, &TPreviewForm::findNext);
    add(u"Ранее"_s, QKeySequence(Qt::SHIFT | Qt::Key_F3), &TPreviewForm::findPrevious);
    bar->addSeparator();
    add(u"Сдвиг принтера…"_s, {}, &TPreviewForm::calibrate);
    add(u"Справка"_s, Qt::Key_F1, &TPreviewForm::help);
    QAction* exit = bar->addAction(glyphIcon(u"exit"_s), u"Закрыть"_s);
    exit->setToolTip(u"Закрыть (Esc)"_s);
    // Made without the helper and without a shortcut: QDialog itself turns Esc into reject().
    connect(exit, &QAction::triggered, this, &QDialog::reject);

    m_sheet = new QLabel(this);
    m_sheet->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_sheet);
    // The label fills the view when the page is smaller, which lets its alignment centre the page,
    // and outgrows the view when the page is larger, which brings up the scroll bars.
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->viewport()->installEventFilter(this);
    m_status = new QLabel(this);
    m_cuts = new QLabel(this);
    m_cuts->setObjectName(u"CutsLabel"_s);
    m_cuts->setStyleSheet(u"color: #a00000"_s);
    m_cuts->setTextFormat(Qt::PlainText);
    // A long warning is elided to the room there is: it never widens the window past its screen.
    m_cuts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_cuts->installEventFilter(this);
    m_cuts->hide();
    m_cutsButton = new QToolButton(this);
    m_cutsButton->setText(u"Подробнее…"_s);
    m_cutsButton->setToolTip(u"Что не поместилось на страницы"_s);
    m_cutsButton->setAutoRaise(true);
    m_cutsButton->hide();
    connect(m_cutsButton, &QToolButton::clicked, this, [this] { guarded([this] { showCuts(); }, this); });

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(bar);
    box->addWidget(m_scroll, 1);
    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(4, 0, 4, 0);
    statusRow->addWidget(m_status);
    statusRow->addSpacing(16);
    statusRow->addWidget(m_cuts, 1);
    statusRow->addWidget(m_cutsButton);
    box->addLayout(statusRow);

    // Only the first page is laid out here, so a long report opens quickly. An exception from the
    // layout leaves the constructor, before the window is shown.
    layOutUpTo(0);
    render();
}

TPreviewForm::~TPreviewForm() = default;

// Pulls pages until the one at the index exists: with one page laid out, index 3 takes three more.
// False means the report ended first; the pages gained on the way stay in m_pages.
bool TPreviewForm::layOutUpTo(int index)
{
    while (int(m_pages.size()) <= index) {
        if (!m_layout || m_layout->atEnd())
            return false;
        m_pages.push_back(m_layout->nextPage());
    }
    return true;
}

void TPreviewForm::layOutAll()
{
    while (m_layout && !m_layout->atEnd())
        m_pages.push_back(m_layout->nextPage());
}

bool TPreviewForm::allLaidOut()
{
    return !m_layout || m_layout->atEnd();
}

report::LaidReport TPreviewForm::laidReport()
{
    // Must come before the warnings are read below, so that they cover the pages not yet visited
    // too.
    layOutAll();
    return report::LaidReport{m_title, m_pages, m_layout ? m_layout->warnings() : m_warnings};
}

QString TPreviewForm::statusText() const
{
    if (m_pages.empty())
        return u"Нет страниц"_s;
    // The total is given only when the layout has ended, since the pages laid out so far are no
    // total: "Страница 3" becomes "Страница 3 из 3" once nothing follows.
    const bool known = !m_layout || m_layout->atEnd();
    return known ? u"Страница %1 из %2"_s.arg(m_index + 1).arg(m_pages.size())
                 : u"Страница %1"_s.arg(m_index + 1);
}

void TPreviewForm::showPage(int index)
{
    // Any index may be passed. One past the end fails in layOutUpTo(), which has laid out
    // everything by then, so the size gives the true last page. With no pages that yields -1,
    // which the second max() lifts to 0.
    index = std::max(0, index);
    if (!layOutUpTo(index))
        index = int(m_pages.size()) - 1;
    m_index = std::max(0, index);
    render();
}

void TPreviewForm::lastPage()
{
    layOutAll();
    showPage(int(m_pages.size()) - 1);
}

double TPreviewForm::pixelsPerMm() const
{
    // At 96 dpi this is about 3.78 pixels per mm, the scale of zoom 1.
    return logicalDpiX() / 25.4;
}

void TPreviewForm::zoomWholePage()
{
    // Only the mode is stored; render() works out the zoom itself, and does so again when the view
    // is resized.
    m_fit = Fit::WholePage;
    render();
}

void TPreviewForm::zoomPageWidth()
{
    m_fit = Fit::PageWidth;
    render();
}

void TPreviewForm::setZoom(double zoom)
{
    // Leaving the fitted mode first keeps render() and later resizes from replacing the zoom set
    // here.
    m_fit = Fit::None;
    m_zoom = std::clamp(zoom, MinZoom, MaxZoom);
    render();
}

bool TPreviewForm::eventFilter(QObject* watched, QEvent* e)
{
    // A fitted zoom follows the view's size, known only once the window is laid out.
    if (watched == m_scroll->viewport() && e->type() == QEvent::Resize && m_fit != Fit::None)
        render();
    if (watched == m_cuts && e->type() == QEvent::Resize)
        showCutsLine();
    // The events are only watched, not consumed, so the widgets still handle their own resizing.
    return QDialog::eventFilter(watched, e);
}

QStringList TPreviewForm::warnings() const
{
    return m_layout ? m_layout->warnings() : m_warnings;
}

void TPreviewForm::showCutsLine()
{
    const QString line = cutsText();
    // The text is elided to the label's present width, which is why eventFilter() calls this again
    // when the label is resized.
    m_cuts->setText(m_cuts->fontMetrics().elidedText(line, Qt::ElideRight, std::max(0, m_cuts->width())));
}

QString TPreviewForm::cutsText() const
{
    const QStringList all = warnings();
    if (all.isEmpty())
        return {};
    constexpr qsizetype Shown = 160; // a long value is quoted whole in the warning
    QString first = all.front();
    first.replace(u'\n', u' ');
    // A warning of 200 characters keeps its first 159 and the ellipsis, 160 in all. The tooltip
    // and showCuts() use the full text.
    if (first.size() > Shown)
        first = first.left(Shown - 1) + u'…';
    // The count is filled in first and the quoted value last, so a value that happens to contain
    // "%1" is not taken for a placeholder.
    return all.size() == 1 ? u"Не поместилось: %1"_s.arg(first)
                           : u"Не поместилось (%1): %2"_s.arg(all.size()).arg(first);
}

void TPreviewForm::showCuts()
{
    const QStringList all = warnings();
    if (!all.isEmpty())
        Prompter::instance().inform(this, all.join(u'\n'), Prompter::Warning, u"Не поместилось"_s);
}

void TPreviewForm::render()
{
    // The status and warning lines are updated before the check for pages, so they are right for
    // an empty report too, where the function returns early.
    m_status->setText(statusText());
    const QString cuts = cutsText();
    m_cuts->setToolTip(warnings().join(u'\n'));
    m_cuts->setVisible(!cuts.isEmpty());
    m_cutsButton->setVisible(!cuts.isEmpty());
    showCutsLine();
    if (m_pages.empty()) {
        m_sheet->clear();
        return;
    }
    const report::LaidPage& p = m_pages[size_t(m_index)];
    // Leaves a small margin around a fitted page.
    const QSize view = m_scroll->viewport()->size() - QSize(16, 16);
    const double wide = p.sizeMm.width() * pixelsPerMm(), high = p.sizeMm.height() * pixelsPerMm();
    // The tighter side decides. An A4 page at 96 dpi is about 794 by 1123 pixels; in a view of
    // 1134 by 900 the ratios are 1.43 and 0.80, so the zoom is 0.80.
    if (m_fit == Fit::WholePage)
        m_zoom = std::clamp(std::min(view.width() / wide, view.height() / high), MinZoom, MaxZoom);
    else if (m_fit == Fit::PageWidth) {
        // The sheet is taller than the view then: leave room for the vertical scroll bar.
        const int bar = m_scroll->verticalScrollBar()->isVisible()
                            ? 0
                            : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
        // When the scroll bar is already visible the viewport has been narrowed by it, so its
        // width must not be taken off a second time.
        m_zoom = std::clamp((view.width() - bar) / wide, MinZoom, MaxZoom);
    }
    const double ratio = devicePixelRatioF();
    // The screen's pixel ratio is part of the resolution, so the page stays sharp on a dense
    // screen: 96 dpi at zoom 1 and ratio 2 renders at 192 dpi.
    const int dpi = int(std::lround(logicalDpiX() * m_zoom * ratio));
    QImage image = report::renderPage(p, dpi);
    if (m_match && m_match->page == m_index) {
        const double px = dpi / 25.4;
        const QRectF r = matchRectMm();
        QPainter painter(&image);
        // Multiplying colours the white paper yellow and leaves black characters black, so the
        // mark can be painted over the finished page.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.fillRect(QRectF(r.left() * px, r.top() * px, r.width() * px, r.height() * px),
                         QColor(255, 225, 0));
    }
    // Set only after the mark is painted: its rectangle is in image pixels, and a painter on an
    // image that already had a ratio would scale it again. With ratio 2 the doubled pixels then
    // show at the intended size.
    image.setDevicePixelRatio(ratio);
    m_sheet->setPixmap(QPixmap::fromImage(image));
}

void TPreviewForm::print()
{
    // The dialog's page range needs the final page count.
    layOutAll();
    if (m_pages.empty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(m_pages.front().sizeMm, QPageSize::Millimeter));
    // The page's own width and height already express its orientation; Portrait keeps the printer
    // from swapping them.
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(m_title);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(u"Печать"_s);
    dialog.setMinMax(1, int(m_pages.size()));
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage);
    if (Prompter::instance().exec(dialog) != QDialog::Accepted)
        return;
    printTo(printer);
}

void TPreviewForm::printTo(QPrinter& printer)
{
    layOutAll();
    if (m_pages.empty())
        return;
    int from = 1, to = int(m_pages.size());
    // QPrinter reports 0 for a page that is not set, which here means no limit. The range is cut
    // to the report: pages 3 to 9 of a five-page report print 3, 4 and 5.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(to, printer.toPage() > 0 ? printer.toPage() : to);
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        // Printer pages count from 1, m_index from 0.
        from = to = m_index + 1;
    }
    // The spooler makes the copies when it can; otherwise they are drawn here.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    const QPointF offset = printerOffset ? printerOffset(printerKey(printer)) : QPointF();
    // Puts the origin at the paper's edge instead of the printable area's corner. Page positions
    // and the offset are measured from the sheet, so without this everything would shift by the
    // printer's margins.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error(u"Печать на принтер «%1» не началась."_s.arg(printer.printerName()));
    bool first = true;
    for (int copy = 0; copy < copies; ++copy)
        for (int i = from; i <= to; ++i) {
            // A new sheet is started before each page but the very first, across copies as well,
            // so no blank sheet trails the job. Two copies of three pages come out as 1, 2, 3, 1,
            // 2, 3 with five calls.
            if (!first)
                printer.newPage();
            first = false;
            report::paintPage(painter, m_pages[size_t(i - 1)], offset);
        }
    painter.end();
}

QString TPreviewForm::printerKey(const QPrinter& printer)
{
    // The print dialog's file printer has no name of its own; its pages are often printed on
    // blanks later, so it keeps an offset like any printer, under the name the dialog shows.
    if (printer.outputFormat() == QPrinter::PdfFormat || printer.printerName().isEmpty())
        return FilePrinterName.toString();
    return printer.printerName();
}

void TPreviewForm::calibrate()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(u"Калибровка принтера"_s);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(u"Калибровка принтера"_s);
    if (Prompter::instance().exec(dialog) != QDialog::Accepted)
        return;
    const QString name = printerKey(printer);
    // The test sheet is printed with the offset in force, and the answer replaces that offset
    // rather than adding to it. With 1.5 mm stored and the frame measured at 12 mm from the left,
    // the user enters 2 + 1.5 = 3,5.
    const QPointF now = printerOffset ? printerOffset(name) : QPointF();
    printer.setFullPage(true);
    {
        // The inner block ends the painter, and with it the print job, before the question
        // appears, so the user can measure the sheet while the dialog waits.
        QPainter painter;
        if (!painter.begin(&printer))
            throw Error(u"Печать на принтер «%1» не началась."_s.arg(name));
        report::paintPage(painter, calibrationPage(), now);
    }
    const std::optional<QString> answer = Prompter::instance().inputText(
        this, u"Сдвиг принтера"_s,
        u"Сдвиг принтера «%1» в мм (вправо; вниз), сейчас %2:"_s.arg(name, offsetText(now)), offsetText(now));
    if (!answer)
        return;
    // Nothing is stored until the answer has been parsed: cancelling or mistyping leaves the old
    // offset in place.
    const std::optional<QPointF> offset = parseOffset(*answer);
    if (!offset)
        throw Error(u"Сдвиг «%1» не понят: нужны два числа в мм через «;», не больше 50 по модулю, "
                    u"например 1,5; -0,5."_s.arg(*answer));
    if (savePrinterOffset)
        savePrinterOffset(name, *offset);
}

void TPreviewForm::exportTo(const QString& caption, const QString& suffix, const QString& filter,
                            const std::function<void(const report::LaidReport&, const QString&)>& write)
{
    QString file = Prompter::instance().saveFileName(this, caption, m_title + u'.' + suffix, filter);
    if (file.isEmpty())
        return;
    // A suffix the user typed is kept, whatever it is; "plat" becomes "plat.pdf", while "plat.txt"
    // stays.
    if (QFileInfo(file).suffix().isEmpty())
        file += u'.' + suffix;
    // The rest of the report is laid out only now, so cancelling the file dialog costs nothing.
    write(laidReport(), file);
}

void TPreviewForm::exportPdf()
{
    exportTo(u"Сохранить в PDF"_s, u"pdf"_s, u"Документ PDF (*.pdf)"_s, report::writePdf);
}

void TPreviewForm::exportPng()
{
    exportTo(u"Сохранить в PNG"_s, u"png"_s, u"Рисунки PNG (*.png)"_s,
             [](const report::LaidReport& r, const QString& file) {
                 // The writer takes a folder and a base name instead of a file. completeBaseName()
                 // drops only the last suffix: "plat.2.png" gives "plat.2".
                 const QFileInfo info(file);
                 report::writePng(r, info.absolutePath(), info.completeBaseName(), 300);
             });
}

void TPreviewForm::exportHtml()
{
    exportTo(u"Сохранить в HTML"_s, u"html"_s, u"Страница HTML (*.html *.htm)"_s, report::writeHtml);
}

void TPreviewForm::exportCsv()
{
    exportTo(u"Сохранить в CSV"_s, u"csv"_s, u"Таблица CSV (*.csv)"_s, report::writeCsv);
}

void TPreviewForm::exportText()
{
    exportTo(u"Сохранить в текст"_s, u"txt"_s, u"Текст (*.txt)"_s, report::writeText);
}

// ---------------------------------------------------------------- finding text

std::vector<TPreviewForm::Match> TPreviewForm::matchesOn(int page, const QString& text) const
{
    std::vector<Match> out;
    const auto& items = m_pages.at(size_t(page)).items;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind != report::ObjectKind::Text && items[i].kind != report::ObjectKind::RichText)
            continue;
        for (size_t l = 0; l < items[i].lines.size(); ++l) {
            const QString& line = items[i].lines[l];
            // Lines are searched one by one, and stepping by a single character finds overlapping
            // places too: "11" is in "111" at 0 and 1. The results come out in the order
            // position() compares, which findText() relies on when it takes the first accepted
            // one.
            for (qsizetype at = line.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
                 at = line.indexOf(text, at + 1, Qt::CaseInsensitive))
                out.push_back({page, int(i), int(l), int(at), int(text.size())});
        }
    }
    return out;
}

namespace {

auto position(const TPreviewForm::Match& m)
{
    // Tuples compare from left to right, so a match on an earlier page comes first, then one in an
    // earlier item, line and character. The length plays no part.
    return std::tuple(m.page, m.item, m.line, m.from);
}

} // namespace

bool TPreviewForm::findText(const QString& text, bool forward)
{
    if (text.isEmpty())
        return false;
    // Remembered before searching, so the next-and-previous commands repeat this text even if it
    // is not found now.
    m_findText = text;
    // Where the search starts: after (before) the place found last when it is on the page shown,
    // else at the start (end) of the page shown.
    const Match from = m_match && m_match->page == m_index ? *m_match
                       : forward                           ? Match{m_index, -1, 0, 0, 0}
                                 : Match{m_index, std::numeric_limits<int>::max(), 0, 0, 0};
    // To the end (the start) of the report, then once round from the other end back to where the
    // search started.
    std::optional<Match> found;
    // layOutUpTo() in the condition lays out pages only as the search reaches them, and ends the
    // loop at the report's end. Testing found there as well makes the wrap-around call do nothing
    // after a hit.
    auto forwardFrom = [&](int first, int last, auto accepts) {
        for (int p = first; !found && p <= last && layOutUpTo(p); ++p)
            for (const Match& m : matchesOn(p, text))
                if (accepts(m)) {
                    found = m;
                    break;
                }
    };
    // Sees only pages already laid out, hence the layOutAll() before the wrap-around. Matches are
    // walked in reverse so that the nearest one before the start wins.
    auto backwardFrom = [&](int first, int last, auto accepts) {
        for (int p = std::min(first, int(m_pages.size()) - 1); !found && p >= last; --p) {
            const std::vector<Match> all = matchesOn(p, text);
            for (auto m = all.rbegin(); m != all.rend(); ++m)
                if (accepts(*m)) {
                    found = *m;
                    break;
                }
        }
    };
    if (forward) {
        // Strictly after the start, so a repeated search moves on from the current match. With no
        // match on the page the start has item -1, which sorts before every real item, so the
        // whole page counts.
        forwardFrom(from.page, std::numeric_limits<int>::max(),
                    [&](const Match& m) { return position(m) > position(from); });
        // The starting page is searched again for the places before the start. The comparison
        // includes the start itself, so a text that occurs once is found again instead of being
        // reported missing.
        forwardFrom(0, from.page, [&](const Match& m) { return position(m) <= position(from); });
    } else {
        // The mirror of the forward case: without a match on the page the start has the largest
        // item number, so everything on that page lies before it.
        backwardFrom(from.page, 0, [&](const Match& m) { return position(m) < position(from); });
        if (!found)
            layOutAll();
        backwardFrom(int(m_pages.size()) - 1, from.page,
                     [&](const Match& m) { return position(m) >= position(from); });
    }
    if (!found) {
        Prompter::instance().inform(this, u"Текст «%1» не найден."_s.arg(text), Prompter::Information,
                                    u"Найти"_s);
        return false;
    }
    // Set before showPage(), because render() reads it to paint the mark.
    m_match = found;
    showPage(found->page);
    return true;
}

void TPreviewForm::find()
{
    const std::optional<QString> text =
        Prompter::instance().inputText(this, u"Найти"_s, u"Найти текст:"_s, m_findText);
    if (!text || text->isEmpty())
        return;
    // A newly entered text is searched from the start of the page shown, not from after the
    // previous match.
    m_match.reset();
    findText(*text);
}

void TPreviewForm::findNext()
{
    if (m_findText.isEmpty())
        find();
    else
        findText(m_findText, true);
}

void TPreviewForm::findPrevious()
{
    if (m_findText.isEmpty())
        find();
    else
        findText(m_findText, false);
}

QRectF TPreviewForm::matchRectMm() const
{
    if (!m_match)
        return {};
    // The match holds indexes into m_pages, so it is valid only for the pages it was found on.
    const report::DrawItem& d = m_pages.at(size_t(m_match->page)).items.at(size_t(m_match->item));
    if (d.kind == report::ObjectKind::RichText) // its characters are placed by the text document
        return d.textRectMm;
    const QString& line = d.lines.at(size_t(m_match->line));
    // Measured as the layout measures, so the mark sits where the painter draws the characters.
    const QFontMetricsF metrics(report::reportFont(d.font, d.font.sizePt), report::measuringDevice());
    const double toMm = 25.4 / report::MeasuringDpi;
    const double wide = std::min(metrics.horizontalAdvance(line) * toMm, d.textRectMm.width());
    const double start = d.hAlign == report::HAlign::Center
                             ? d.textRectMm.left() + (d.textRectMm.width() - wide) / 2
                         : d.hAlign == report::HAlign::Right ? d.textRectMm.right() - wide
                                                             : d.textRectMm.left();
    const double before = metrics.horizontalAdvance(line.left(m_match->from)) * toMm;
    const double width = metrics.horizontalAdvance(line.mid(m_match->from, m_match->length)) * toMm;
    return {start + before, d.textRectMm.top() + m_match->line * d.lineHeightMm, width, d.lineHeightMm};
}

// ---------------------------------------------------------------- prepared reports, help

void TPreviewForm::saveReport()
{
    const QString suffix = QLatin1StringView(report::PreparedReportFile::Suffix);
    QString file =
        Prompter::instance().saveFileName(this, u"Сохранить подготовленный отчет"_s, m_title + u'.' + suffix,
                                          u"Подготовленный отчет (*.%1)"_s.arg(suffix));
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += u'.' + suffix;
    saveReportTo(file);
}

void TPreviewForm::saveReportTo(const QString& fileName)
{
    // laidReport() finishes the layout first, so the file gets the whole report, not just the
    // pages visited.
    report::PreparedReportFile::save(laidReport(), fileName);
}

void TPreviewForm::loadReport()
{
    const QString suffix = QLatin1StringView(report::PreparedReportFile::Suffix);
    const QString file = Prompter::instance().openFileName(this, u"Открыть подготовленный отчет"_s, QString(),
                                                           u"Подготовленный отчет (*.%1)"_s.arg(suffix));
    if (!file.isEmpty())
        loadReportFrom(file);
}

void TPreviewForm::loadReportFrom(const QString& fileName)
{
    // Loaded into a local before anything is changed: if this throws, the window keeps the report
    // it was showing.
    report::LaidReport loaded = report::PreparedReportFile::load(fileName);
    // The pages come from the file now; the report that was being laid out is dropped.
    m_layout.reset();
    m_pages = std::move(loaded.pages);
    m_warnings = std::move(loaded.warnings);
    // The title also supplies the proposed file names and the print job's name, so an empty one
    // from the file does not replace it.
    m_title = loaded.title.isEmpty() ? m_title : loaded.title;
    // The old match points into the pages just replaced; left in place, render() could look up an
    // item that no longer exists.
    m_match.reset();
    m_index = 0;
    render();
}

QString TPreviewForm::helpText()
{
    // The keys and menu names repeat by hand what the constructor sets up, so a change there has
    // to be made here too. The file suffix is also spelled out, while saveReport() takes it from
    // PreparedReportFile::Suffix.
    return u"Окно предварительного просмотра.\n\n"
           "PgUp, PgDn — предыдущая и следующая страница; Home, End — первая и последняя.\n"
           "Ctrl+P — печать (копии и страницы выбираются в окне печати); «Сдвиг принтера…» "
           "печатает страницу с линейками и запоминает сдвиг бланка для выбранного принтера.\n"
           "Ctrl+F — найти текст; F3, Shift+F3 — найти далее и ранее (дойдя до конца, поиск "
           "продолжается с начала); найденное выделено.\n"
           "Ctrl+Плюс, Ctrl+Минус — крупнее и мельче; в меню «Масштаб» также «Страница целиком», "
           "«По ширине», «100 %».\n"
           "Если текст не поместился на свое место и обрезан, об этом говорит строка внизу окна; "
           "«Подробнее…» показывает все такие места.\n"
           "«Экспорт» — сохранить страницы в PDF, PNG, HTML, CSV или текст.\n"
           "Ctrl+S — сохранить подготовленный отчет (.kpr), Ctrl+O — открыть сохраненный.\n"
           "Esc — закрыть окно.\n\n"
           "Подробнее — в Readme.txt (меню «Справка» → «Документация»)."_s;
}

void TPreviewForm::help()
{
    Prompter::instance().inform(this, helpText(), Prompter::Information, u"Справка"_s);
}

} // namespace kestrel::print
