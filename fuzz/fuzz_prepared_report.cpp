// A prepared report (.kpr) over any text: loading ends with pages or a PreparedReportError, never a
// crash. Loaded pages save to a text that loads to the same text again, and each page paints.
#include "FuzzSupport.h"
#include "print/engine/PreparedReportFile.h"
#include "print/engine/ReportPainter.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;
using namespace kestrel::report;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    LaidReport report;
    try {
        report = PreparedReportFile::parse(text, u"fuzz.kpr"_s);
    } catch (const PreparedReportError& e) {
        KESTREL_FUZZ_CHECK(!e.message().isEmpty());
        return 0;
    }
    const QByteArray saved = PreparedReportFile::serialize(report);
    try {
        KESTREL_FUZZ_CHECK(PreparedReportFile::serialize(PreparedReportFile::parse(saved, u"fuzz.kpr"_s)) ==
                           saved);
    } catch (const PreparedReportError& e) {
        fprintf(stderr, "a saved report does not load: %s\n", e.what());
        std::abort();
    }
    for (size_t i = 0; i < report.pages.size() && i < 3; ++i)
        (void)renderPage(report.pages[i], 6);
    return 0;
}
