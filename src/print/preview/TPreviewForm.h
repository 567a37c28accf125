#pragma once
// The preview window of a prepared report: one page at a time at a chosen zoom, page by page with
// PgUp/PgDn and Home/End, printing through the system's print dialog (copies, page range) with the
// printer's feed offset, export to PDF, PNG, HTML, CSV and plain text, finding text across pages
// (Ctrl+F, then F3 / Shift+F3 for the next and previous place; the place found is highlighted),
// saving the prepared pages to a file and opening such a file again (Ctrl+S, Ctrl+O), a short help
// (F1); Esc closes. Pages are laid out as they are first shown, so the window opens at the first
// page of a long report at once; printing, export, saving and End lay out the rest. The status bar
// says what did not fit its place and was cut, when anything was.

#include "print/engine/ReportLayout.h"

#include <QDialog>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPrinter;
class QScrollArea;
class QToolButton;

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
    // The name an offset is kept under: the printer's, or FilePrinterName for printing to a file.
    static QString printerKey(const QPrinter& printer);
    static constexpr QStringView FilePrinterName = u"Печать в файл (PDF)";

    int pageIndex() const { return m_index; } // from 0
    int pagesLaidOut() const { return int(m_pages.size()); }
    bool allLaidOut();
    const report::LaidPage& page(int index) const { return m_pages.at(size_t(index)); }
    // 1.0 is 100 %: the sheet at its real size on the screen.
    double zoom() const { return m_zoom; }
    QString statusText() const;
    // What did not fit its place on the pages laid out so far (or the file's), whole; and the
    // line the status bar shows of it, empty when nothing was lost.
    QStringList warnings() const;
    QString cutsText() const;
    // Shows every one of them in a box.
    void showCuts();

    void showPage(int index); // clamped to the pages there are
    void firstPage() { showPage(0); }
    void priorPage() { showPage(m_index - 1); }
    void nextPage() { showPage(m_index + 1); }
    void lastPage();

    void zoomWholePage();
    void zoomPageWidth();
    void setZoom(double zoom);
    void zoomRealSize() { setZoom(1.0); }
    void zoomIn() { setZoom(m_zoom * 1.25); }
    void zoomOut() { setZoom(m_zoom / 1.25); }

    void print();
    // Draws the chosen pages and copies on a printer that the print dialog has set up.
    void printTo(QPrinter& printer);
    // Prints the calibration page on a printer the user chooses and asks for its offset.
    void calibrate();
    void exportPdf();
    void exportPng();
    void exportHtml();
    void exportCsv();
    void exportText();

    // A place of found text: a line of a text object on a page, and the characters within it.
    struct Match
    {
        int page = 0, item = 0, line = 0, from = 0, length = 0;
    };
    // Asks for the text and finds it from the current page on.
    void find();
    // The next or previous place of `text` (without regard to letter case) after or before the
    // current one, laying out pages as the search goes; past the end (the start) of the report it
    // goes on once from the other end back to where it started. It shows that page and highlights
    // the place. When there is none it says so and keeps the current place; returns whether found.
    bool findText(const QString& text, bool forward = true);
    void findNext();
    void findPrevious();
    const std::optional<Match>& match() const { return m_match; }
    // The highlighted place on the sheet, in mm.
    QRectF matchRectMm() const;

    // Saves the laid-out pages (all of them) to a prepared-report file; opens one in place of the
    // pages shown. A file that is no prepared report is refused with a message naming it, and the
    // pages shown stay.
    void saveReport();
    void loadReport();
    void saveReportTo(const QString& fileName);
    void loadReportFrom(const QString& fileName);
    void help();
    static QString helpText();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    enum class Fit { None, WholePage, PageWidth };
    bool layOutUpTo(int index);
    void layOutAll();
    report::LaidReport laidReport();
    void render();
    void showCutsLine();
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
    QLabel* m_cuts = nullptr;
    QToolButton* m_cutsButton = nullptr;
    QStringList m_warnings; // of pages opened from a file
    QString m_findText;
    std::optional<Match> m_match;
    std::vector<Match> matchesOn(int page, const QString& text) const;
    void exportTo(const QString& caption, const QString& suffix, const QString& filter,
                  const std::function<void(const report::LaidReport&, const QString&)>& write);
};

} // namespace kestrel::print
