// Reading the payment QR code of an invoice: an A4 page scanned at 300 dpi with one code, and the
// same page given straight to the QR reader once (the baseline: no second try, no other
// threshold). The page's code is drawn by qrencode, as a supplier's program would print it.
#include "BenchTiming.h"
#include "exchange/scan/InvoiceScan.h"

#include <QCoreApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <ZXing/ReadBarcode.h>
#include <benchmark/benchmark.h>

namespace {

double g_baselineNs = 0;

QImage invoicePage()
{
    static const QImage page = [] {
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("code.png"));
        QProcess p;
        p.start(QStringLiteral("qrencode"),
                {QStringLiteral("-8"), QStringLiteral("-s"), QStringLiteral("4"), QStringLiteral("-o"), png});
        p.waitForStarted();
        p.write(
            QStringLiteral("ST00012|Name=ООО «Кедр»|PersonalAcc=40702810938000012345|BankName=ПАО Сбербанк|"
                           "BIC=044525225|CorrespAcc=30101810400000000225|PayeeINN=7707083893|KPP=770701001|"
                           "Sum=1530040|Purpose=Оплата по счету № 77 от 14.12.2026 за бумагу офисную, "
                           "в т.ч. НДС 20% 2550,07")
                .toUtf8());
        p.closeWriteChannel();
        p.waitForFinished();
        const QImage code(png);
        const double px = 300 / 25.4;
        QImage a4(int(210 * px), int(297 * px), QImage::Format_RGB32);
        a4.fill(Qt::white);
        QPainter painter(&a4);
        // Lines of an invoice's table, and the code at its foot.
        for (int row = 0; row < 40; ++row)
            painter.drawLine(QPointF(15 * px, (40 + row * 5) * px), QPointF(195 * px, (40 + row * 5) * px));
        painter.drawImage(QRectF(20 * px, 250 * px, 30 * px, 30 * px), code);
        return a4;
    }();
    return page;
}

void DecodeBaseline(benchmark::State& state)
{
    const QImage grey = invoicePage().convertToFormat(QImage::Format_Grayscale8);
    kestrel::bench::Stopwatch watch;
    for (auto _ : state) {
        const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                    int(grey.bytesPerLine()));
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        benchmark::DoNotOptimize(ZXing::ReadBarcodes(view, hints));
    }
    g_baselineNs = watch.perIteration(state);
}

void DecodeA4Page300Dpi(benchmark::State& state)
{
    const QImage page = invoicePage();
    kestrel::bench::Stopwatch watch;
    size_t found = 0;
    for (auto _ : state)
        found = size_t(kestrel::exchange::readCodes(page).size());
    if (found != 1)
        state.SkipWithError("the page's code was not read");
    kestrel::bench::reportRatio(state, watch.perIteration(state), g_baselineNs);
}

} // namespace

BENCHMARK(DecodeBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeA4Page300Dpi)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
