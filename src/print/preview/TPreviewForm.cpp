#include "print/preview/TPreviewForm.h"

#include "controls/Prompter.h"
#include "print/engine/ReportPainter.h"
#include "print/preview/Calibration.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace kestrel::print {

using namespace Qt::StringLiterals;

namespace {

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
    auto add = [&](const QString& text, QKeySequence key, auto slot) {
        QAction* a = bar->addAction(text);
        a->setShortcut(key);
        a->setToolTip(key.isEmpty() ? text : u"%1 (%2)"_s.arg(text, key.toString(QKeySequence::NativeText)));
        connect(a, &QAction::triggered, this, [this, slot] { guarded([&] { (this->*slot)(); }, this); });
        return a;
    };
    add(u"Страница целиком"_s, {}, &TPreviewForm::zoomWholePage);
    add(u"По ширине"_s, {}, &TPreviewForm::zoomPageWidth);
    QAction* real = bar->addAction(u"100 %"_s);
    connect(real, &QAction::triggered, this, [this] { setZoom(1.0); });
    add(u"Крупнее"_s, QKeySequence::ZoomIn, &TPreviewForm::zoomIn);
    add(u"Мельче"_s, QKeySequence::ZoomOut, &TPreviewForm::zoomOut);
    bar->addSeparator();
    add(u"Первая"_s, Qt::Key_Home, &TPreviewForm::firstPage);
    add(u"Предыдущая"_s, Qt::Key_PageUp, &TPreviewForm::priorPage);
    add(u"Следующая"_s, Qt::Key_PageDown, &TPreviewForm::nextPage);
    add(u"Последняя"_s, Qt::Key_End, &TPreviewForm::lastPage);
    bar->addSeparator();
    add(u"Печать"_s, QKeySequence(Qt::CTRL | Qt::Key_P), &TPreviewForm::print);
    add(u"Сдвиг принтера…"_s, {}, &TPreviewForm::calibrate);
    add(u"В PDF"_s, {}, &TPreviewForm::exportPdf);
    add(u"В PNG"_s, {}, &TPreviewForm::exportPng);
    bar->addSeparator();
    QAction* exit = bar->addAction(u"Закрыть"_s);
    connect(exit, &QAction::triggered, this, &QDialog::reject);

    m_sheet = new QLabel(this);
    m_sheet->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_sheet);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->viewport()->installEventFilter(this);
    m_status = new QLabel(this);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(bar);
    box->addWidget(m_scroll, 1);
    box->addWidget(m_status);

    layOutUpTo(0);
    render();
}

TPreviewForm::~TPreviewForm() = default;

bool TPreviewForm::layOutUpTo(int index)
{
    while (int(m_pages.size()) <= index) {
        if (m_layout->atEnd())
            return false;
        m_pages.push_back(m_layout->nextPage());
    }
    return true;
}

void TPreviewForm::layOutAll()
{
    while (!m_layout->atEnd())
        m_pages.push_back(m_layout->nextPage());
}

bool TPreviewForm::allLaidOut()
{
    return m_layout->atEnd();
}

report::LaidReport TPreviewForm::laidReport()
{
    layOutAll();
    return report::LaidReport{m_title, m_pages, m_layout->warnings()};
}

QString TPreviewForm::statusText() const
{
    if (m_pages.empty())
        return u"Нет страниц"_s;
    const bool known = m_layout->atEnd();
    return known ? u"Страница %1 из %2"_s.arg(m_index + 1).arg(m_pages.size())
                 : u"Страница %1"_s.arg(m_index + 1);
}

void TPreviewForm::showPage(int index)
{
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
    return logicalDpiX() / 25.4;
}

void TPreviewForm::zoomWholePage()
{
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
    m_fit = Fit::None;
    m_zoom = std::clamp(zoom, MinZoom, MaxZoom);
    render();
}

bool TPreviewForm::eventFilter(QObject* watched, QEvent* e)
{
    // A fitted zoom follows the view's size, known only once the window is laid out.
    if (watched == m_scroll->viewport() && e->type() == QEvent::Resize && m_fit != Fit::None)
        render();
    return QDialog::eventFilter(watched, e);
}

void TPreviewForm::render()
{
    m_status->setText(statusText());
    if (m_pages.empty()) {
        m_sheet->clear();
        return;
    }
    const report::LaidPage& p = m_pages[size_t(m_index)];
    const QSize view = m_scroll->viewport()->size() - QSize(16, 16);
    const double wide = p.sizeMm.width() * pixelsPerMm(), high = p.sizeMm.height() * pixelsPerMm();
    if (m_fit == Fit::WholePage)
        m_zoom = std::clamp(std::min(view.width() / wide, view.height() / high), MinZoom, MaxZoom);
    else if (m_fit == Fit::PageWidth) {
        // The sheet is taller than the view then: leave room for the vertical scroll bar.
        const int bar = m_scroll->verticalScrollBar()->isVisible()
                            ? 0
                            : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
        m_zoom = std::clamp((view.width() - bar) / wide, MinZoom, MaxZoom);
    }
    const double ratio = devicePixelRatioF();
    QImage image = report::renderPage(p, int(std::lround(logicalDpiX() * m_zoom * ratio)));
    image.setDevicePixelRatio(ratio);
    m_sheet->setPixmap(QPixmap::fromImage(image));
}

void TPreviewForm::print()
{
    layOutAll();
    if (m_pages.empty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(m_pages.front().sizeMm, QPageSize::Millimeter));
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
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(to, printer.toPage() > 0 ? printer.toPage() : to);
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = m_index + 1;
    }
    // The spooler makes the copies when it can; otherwise they are drawn here.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    const QPointF offset = printerOffset ? printerOffset(printer.printerName()) : QPointF();
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error(u"Печать на принтер «%1» не началась."_s.arg(printer.printerName()));
    bool first = true;
    for (int copy = 0; copy < copies; ++copy)
        for (int i = from; i <= to; ++i) {
            if (!first)
                printer.newPage();
            first = false;
            report::paintPage(painter, m_pages[size_t(i - 1)], offset);
        }
    painter.end();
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
    const QString name = printer.printerName();
    const QPointF now = printerOffset ? printerOffset(name) : QPointF();
    printer.setFullPage(true);
    {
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
    const std::optional<QPointF> offset = parseOffset(*answer);
    if (!offset)
        throw Error(u"Сдвиг «%1» не понят: нужны два числа в мм через «;», не больше 50 по модулю, "
                    u"например 1,5; -0,5."_s.arg(*answer));
    if (savePrinterOffset)
        savePrinterOffset(name, *offset);
}

void TPreviewForm::exportPdf()
{
    const QString file = Prompter::instance().saveFileName(this, u"Сохранить в PDF"_s, m_title + u".pdf"_s,
                                                           u"Документ PDF (*.pdf)"_s);
    if (file.isEmpty())
        return;
    report::writePdf(laidReport(), file);
}

void TPreviewForm::exportPng()
{
    const QString file = Prompter::instance().saveFileName(this, u"Сохранить в PNG"_s, m_title + u".png"_s,
                                                           u"Рисунки PNG (*.png)"_s);
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    report::writePng(laidReport(), info.absolutePath(), info.completeBaseName(), 300);
}

} // namespace kestrel::print
