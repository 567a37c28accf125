#pragma once
// The preview window of a prepared report: one page at a time at a chosen zoom, page by page with
// PgUp/PgDn and Home/End, printing through the system's print dialog (copies, page range) with the
// printer's feed offset, export to PDF and PNG, Esc closes. Pages are laid out as they are first
// shown, so the window opens at the first page of a long report at once; printing, export and End
// lay out the rest.

#include "print/engine/ReportLayout.h"

#include <QDialog>
#include <QPointF>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPrinter;
class QScrollArea;

namespace kestrel::print {

class TPreviewForm : public QDialog
{
    Q_OBJECT
public:
    // `layout` reads its data sets while pages are shown: they must outlive the window.
    TPreviewForm(std::unique_ptr<report::ReportLayout> layout, const QString& title,
                 QWidget* parent = nullptr);
    ~TPreviewForm() override;

    // The feed offset (x, y) in mm of the named printer, applied to printing only, and where a
    // calibrated one is kept.
    std::function<QPointF(const QString& printerName)> printerOffset;
    std::function<void(const QString& printerName, QPointF offset)> savePrinterOffset;

    int pageIndex() const { return m_index; } // from 0
    int pagesLaidOut() const { return int(m_pages.size()); }
    bool allLaidOut();
    const report::LaidPage& page(int index) const { return m_pages.at(size_t(index)); }
    // 1.0 is 100 %: the sheet at its real size on the screen.
    double zoom() const { return m_zoom; }
    QString statusText() const;

    void showPage(int index); // clamped to the pages there are
    void firstPage() { showPage(0); }
    void priorPage() { showPage(m_index - 1); }
    void nextPage() { showPage(m_index + 1); }
    void lastPage();

    void zoomWholePage();
    void zoomPageWidth();
    void setZoom(double zoom);
    void zoomIn() { setZoom(m_zoom * 1.25); }
    void zoomOut() { setZoom(m_zoom / 1.25); }

    void print();
    // Draws the chosen pages and copies on a printer that the print dialog has set up.
    void printTo(QPrinter& printer);
    // Prints the calibration page on a printer the user chooses and asks for its offset.
    void calibrate();
    void exportPdf();
    void exportPng();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    enum class Fit { None, WholePage, PageWidth };
    bool layOutUpTo(int index);
    void layOutAll();
    report::LaidReport laidReport();
    void render();
    double pixelsPerMm() const;

    std::unique_ptr<report::ReportLayout> m_layout;
    QString m_title;
    std::vector<report::LaidPage> m_pages;
    int m_index = 0;
    double m_zoom = 1.0;
    Fit m_fit = Fit::WholePage;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_sheet = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace kestrel::print
