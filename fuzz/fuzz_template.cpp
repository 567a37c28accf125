// A report template over any text: loading ends with a template or a TemplateError, never a crash.
// A template that loads saves to a text that loads to the same template, and its first pages lay
// out without data and paint.
#include "FuzzSupport.h"
#include "print/engine/ReportLayout.h"
#include "print/engine/ReportPainter.h"
#include "print/engine/TemplateFile.h"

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
    ReportTemplate t;
    try {
        t = TemplateFile::parse(text, u"fuzz.frf"_s);
    } catch (const TemplateError& e) {
        KESTREL_FUZZ_CHECK(!e.message().isEmpty());
        return 0;
    }
    const QByteArray saved = TemplateFile::serialize(t);
    try {
        KESTREL_FUZZ_CHECK(TemplateFile::serialize(TemplateFile::parse(saved, u"fuzz.frf"_s)) == saved);
    } catch (const TemplateError& e) {
        fprintf(stderr, "a saved template does not load: %s\n", e.what());
        std::abort();
    }
    try {
        ReportLayout layout(t, {});
        // Pages without data are few; a low resolution keeps the painting quick.
        for (int page = 0; page < 3 && !layout.atEnd(); ++page)
            (void)renderPage(layout.nextPage(), 6);
    } catch (const kestrel::Error& e) {
        KESTREL_FUZZ_CHECK(!e.message().isEmpty());
    }
    return 0;
}
