// The form designer with the whole shipped 0401060 form on its page: one frame of a drag of 20
// selected objects (the pointer moves, the canvas repaints its whole visible area) at 100 % and
// 200 %, the same frame with the picture of the unselected objects redrawn as well (what a repaint
// without that picture costs), and the drop that ends the drag (an undo step and the objects
// fitted again). The baseline is copying a ready picture of the same size onto the frame, the
// least any repaint costs; the last lines give each median as a multiple of it.
// Run offscreen: QT_QPA_PLATFORM=offscreen (scripts/bench sets it).

#include "BenchSupport.h"
#include "print/designer/DesignCanvas.h"
#include "print/designer/DesignDocument.h"
#include "print/engine/TemplateFile.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace kestrel::designer;
using namespace kestrel::report;
using namespace Qt::StringLiterals;

namespace {

const QString form = QStringLiteral(KESTREL_SOURCE_DIR "/src/print/Forms/Plat.frf");

// 20 objects of the form, spread over it: every fifth of the first hundred.
Selection twenty(const DesignDocument& d)
{
    Selection s;
    const int n = int(d.band(0).objects.size());
    for (int i = 0; i < n && s.size() < 20; i += std::max(1, n / 20))
        s.push_back({0, i});
    return s;
}

struct Scene
{
    explicit Scene(double zoom) : doc(TemplateFile::load(form)), canvas(doc)
    {
        canvas.setZoom(zoom);
        doc.select(twenty(doc));
        frame = QImage(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    }
    DesignDocument doc;
    DesignCanvas canvas;
    QImage frame;
};

void blit_page(benchmark::State& state)
{
    Scene s(state.range(0) / 100.0);
    QImage page(s.frame.size(), QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    for (auto _ : state) {
        QPainter p(&s.frame);
        p.drawImage(0, 0, page);
    }
}

// One step of the pointer per frame, along a path of 40 mm and back.
void drag(benchmark::State& state, bool redrawAll)
{
    Scene s(state.range(0) / 100.0);
    const QPointF start = s.doc.objectRect(s.doc.selection().front()).center();
    s.canvas.beginMove(start);
    int step = 0;
    for (auto _ : state) {
        const double t = (step++ % 80) / 2.0;
        s.canvas.moveTo(start + QPointF(t < 20 ? t : 40 - t, (t < 20 ? t : 40 - t) / 2));
        if (redrawAll)
            s.canvas.setGrid(s.canvas.grid()); // drops the picture of the rest
        QPainter p(&s.frame);
        s.canvas.render(p, s.frame.rect());
    }
    s.canvas.endMove();
}

void drag_20_frame(benchmark::State& state)
{
    drag(state, false);
}

void drag_20_frame_redrawing_all(benchmark::State& state)
{
    drag(state, true);
}

void drop_20(benchmark::State& state)
{
    Scene s(1);
    const QPointF start = s.doc.objectRect(s.doc.selection().front()).center();
    int step = 0;
    for (auto _ : state) {
        s.canvas.beginMove(start);
        s.canvas.moveTo(start + QPointF(step++ % 2 ? -1 : 1, 0));
        s.canvas.endMove();
    }
}

} // namespace

BENCHMARK(blit_page)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(drag_20_frame)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(drag_20_frame_redrawing_all)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(drop_20)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    kestrel::bench::MedianCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nname median_ms ratio_to_blit_page\n");
    for (const auto& [name, ms] : reporter.medians) {
        const auto slash = name.find('/');
        const std::string arg = slash == std::string::npos ? "100" : name.substr(slash + 1);
        const double base = reporter.medians["blit_page/" + arg];
        std::printf("%s %.2f %.2f\n", name.c_str(), ms, base > 0 ? ms / base : 0.0);
    }
    return 0;
}
