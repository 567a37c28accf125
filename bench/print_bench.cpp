// The report engine on a page laid out like a payment order (30 labels, 30 fields that shrink to
// fit, ruled cells): one page to PDF, 1,000 pages to PDF, and the first page of 1,000 as a preview
// would show it. The baseline is Qt drawing the same strings and rules straight into a PDF, so the
// last lines give the engine's cost as a multiple of the drawing it cannot avoid.
// The same three on the shipped payment order form over the print data set of the generated
// database (1,000,000 orders; generated once, as storage_bench does): form_pdf/1, form_pdf/1000 and
// form_first_page_of_1000; and form_with_qr_pdf/1, the form with its payment QR code switched on.
// Run offscreen: QT_QPA_PLATFORM=offscreen (scripts/bench sets it).

#include "BenchSupport.h"
#include "data/Database.h"
#include "print/TReportForm.h"
#include "print/engine/ReportDataSet.h"
#include "print/engine/ReportLayout.h"
#include "print/engine/ReportPainter.h"
#include "tools/Generator.h"
#include "words/DateUtilities.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

using namespace kestrel::report;
using namespace Qt::StringLiterals;

namespace {

QString g_pdf;
QString g_form = QStringLiteral(KESTREL_SOURCE_DIR "/src/print/Forms/Plat.frf");
using kestrel::bench::Orders;

// `n` identifiers spread over the whole table.
QString spreadIds(int n)
{
    QList<qint64> ids;
    for (int i = 0; i < n; ++i)
        ids << 1 + qint64(i) * (Orders / n);
    return kestrel::print::TReportForm::idList(ids);
}

ReportTemplate formLike()
{
    ReportTemplate t;
    ReportPage p;
    p.margins = {20_mm, 12_mm, 10_mm, 10_mm};
    Band b;
    b.kind = BandKind::MasterData;
    b.name = u"Order"_s;
    b.height = 200_mm;
    b.dataSet = u"Plats"_s;
    b.newPagePerRow = true;
    for (int i = 0; i < 60; ++i) {
        ReportObject o;
        o.name = u"Cell%1"_s.arg(i);
        o.x = Mm::fromMm(i % 3 * 60);
        o.y = Mm::fromMm(i / 3 * 9.5);
        o.width = 59.5_mm;
        o.height = 9_mm;
        o.padding = 0.5_mm;
        o.frame.bottom = Stroke{};
        o.frame.left = Stroke{};
        if (i % 2 == 0) {
            o.text = u"Банк получателя"_s;
        } else {
            o.text = u"[Plats.Name] [Plats.No]"_s;
            o.wordWrap = o.shrinkToFit = true;
        }
        b.objects.push_back(o);
    }
    p.bands.push_back(b);
    t.pages.push_back(p);
    return t;
}

MemoryDataSet orders(int n)
{
    MemoryDataSet ds(u"Plats"_s, {u"No"_s, u"Name"_s});
    for (int i = 0; i < n; ++i)
        ds.addRow({QString::number(i + 1),
                   u"ПУБЛИЧНОЕ АКЦИОНЕРНОЕ ОБЩЕСТВО \"БАНК № %1\" г. Москва"_s.arg(i % 97)});
    return ds;
}

void raw_qt_pdf_1(benchmark::State& st)
{
    const QString name = orders(1).displayText(1);
    for (auto _ : st) {
        QPdfWriter pdf(g_pdf);
        pdf.setResolution(1200);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&pdf);
        p.setFont(QFont(u"Times New Roman"_s, 10));
        const double mm = 1200 / 25.4;
        for (int i = 0; i < 60; ++i) {
            const QRectF r((20 + i % 3 * 60) * mm, (12 + i / 3 * 9.5) * mm, 59.5 * mm, 9 * mm);
            p.drawText(r, Qt::TextWordWrap, i % 2 == 0 ? u"Банк получателя"_s : name);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
        }
    }
}

void engine_pdf(benchmark::State& st)
{
    const ReportTemplate t = formLike();
    MemoryDataSet ds = orders(int(st.range(0)));
    for (auto _ : st)
        writePdf(ReportLayout(t, {&ds}).run(), g_pdf);
}

void engine_first_page_of_1000(benchmark::State& st)
{
    const ReportTemplate t = formLike();
    MemoryDataSet ds = orders(1000);
    for (auto _ : st) {
        ReportLayout layout(t, {&ds});
        const QImage shown = renderPage(layout.nextPage(), 96);
        benchmark::DoNotOptimize(shown.constBits());
    }
}

// The whole command as kestrel-cli print runs it: template read, query, print fields, layout, PDF.
void form_pdf(benchmark::State& st)
{
    const QString ids = spreadIds(int(st.range(0)));
    for (auto _ : st) {
        kestrel::print::TReportForm form(g_form);
        form.setList(ids);
        form.open();
        writePdf(form.prepare(), g_pdf);
    }
}

// The form with its payment QR code switched on, as the read-me says.
QString g_formWithQr;

void form_with_qr_pdf(benchmark::State& st)
{
    const QString ids = spreadIds(int(st.range(0)));
    for (auto _ : st) {
        kestrel::print::TReportForm form(g_formWithQr);
        form.setList(ids);
        form.open();
        writePdf(form.prepare(), g_pdf);
    }
}

// What the preview does before it shows anything.
void form_first_page_of_1000(benchmark::State& st)
{
    const QString ids = spreadIds(1000);
    for (auto _ : st) {
        kestrel::print::TReportForm form(g_form);
        form.setList(ids);
        form.open();
        auto layout = form.layout();
        const QImage shown = renderPage(layout->nextPage(), 96);
        benchmark::DoNotOptimize(shown.constBits());
    }
}

BENCHMARK(raw_qt_pdf_1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(engine_pdf)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(engine_pdf)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->Iterations(1)
    ->ReportAggregatesOnly(true);
BENCHMARK(engine_first_page_of_1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

BENCHMARK(form_pdf)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(form_pdf)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->Iterations(1)
    ->ReportAggregatesOnly(true);
BENCHMARK(form_first_page_of_1000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(form_with_qr_pdf)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    g_pdf = dir.filePath(u"bench.pdf"_s);
    {
        QFile shipped(g_form);
        QByteArray text = shipped.open(QIODevice::ReadOnly) ? shipped.readAll() : QByteArray();
        text.replace("\"visible\": false,", "");
        g_formWithQr = dir.filePath(u"PlatQr.frf"_s);
        QFile out(g_formWithQr);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
            return 1;
    }
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    kestrel::setMonthes([] { return kestrel::builtInMonthes(); });
    const QString folder = kestrel::bench::benchDatabase();
    kestrel::data::Database db;
    db.setPath(folder);
    db.setReadOnlyRequested(true);
    db.open();
    benchmark::Initialize(&argc, argv);
    kestrel::bench::MedianCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double raw = reporter.medians["raw_qt_pdf_1"];
    std::printf("\nname median_ms ratio_to_raw_qt_pdf_1\n");
    for (const auto& [name, ms] : reporter.medians)
        std::printf("%s %.2f %.2f\n", name.c_str(), ms, raw > 0 ? ms / raw : 0.0);
    return 0;
}
