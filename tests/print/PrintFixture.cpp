/*
 * Builds small report templates in code and reads finished PDF files back with poppler's tools.
 * The builders set the given properties and leave the rest at their defaults; objects go into a
 * band and bands into a page. For reading, run() starts a tool and returns its output, and
 * readPdf() turns the XML into page sizes and word boxes that PdfText searches. A failure is
 * reported to the running test, not thrown.
 */
#include "PrintFixture.h"

#include <QProcess>
#include <QXmlStreamReader>

namespace kestrel::test {

using namespace report;
using namespace Qt::StringLiterals;

ReportObject textObject(const QString& name, const QString& text, Mm x, Mm y, Mm w, Mm h)
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.name = name;
    o.text = text;
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    return o;
}

ReportPage a4Page()
{
    ReportPage p;
    p.name = u"Page1"_s;
    p.margins = {20_mm, 10_mm, 10_mm, 10_mm};
    return p;
}

Band band(BandKind kind, const QString& name, Mm height, std::vector<ReportObject> objects)
{
    Band b;
    b.kind = kind;
    b.name = name;
    b.height = height;
    b.objects = std::move(objects);
    return b;
}

namespace {

QByteArray run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted()) {
        ADD_FAILURE() << program.toStdString() << " is not available (Debian package poppler-utils)";
        return {};
    }
    // The exit code and the full output are there only once the process has ended.
    p.waitForFinished();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// A PDF point is 1/72 inch, so an A4 width of 595 points gives about 209.9 mm.
constexpr double PtToMm = 25.4 / 72.0;

} // namespace

PdfText readPdf(const QString& fileName)
{
    PdfText out;
    QXmlStreamReader xml(run(u"pdftotext"_s, {u"-bbox-layout"_s, fileName, u"-"_s}));
    auto num = [&](const char* name) { return xml.attributes().value(QLatin1StringView(name)).toDouble(); };
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == "page"_L1) {
            out.pagesMm.emplace_back(num("width") * PtToMm, num("height") * PtToMm);
        } else if (xml.name() == "word"_L1) {
            PdfWord w;
            // A page element precedes its words, so the page added last is the current one; the
            // first gets index 0.
            w.page = int(out.pagesMm.size()) - 1;
            const QPointF from(num("xMin") * PtToMm, num("yMin") * PtToMm);
            const QPointF to(num("xMax") * PtToMm, num("yMax") * PtToMm);
            w.boxMm = QRectF(from, to);
            // Moves the reader to the closing tag, so the attributes have to be read before it.
            w.text = xml.readElementText();
            out.words.push_back(w);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

QString PdfText::pageText(int page) const
{
    QStringList found;
    for (const PdfWord& w : this->words)
        if (w.page == page)
            found << w.text;
    return found.join(u' ');
}

const PdfWord* PdfText::find(int page, const QString& text) const
{
    for (const PdfWord& w : words)
        if (w.page == page && w.text == text)
            return &w;
    ADD_FAILURE() << "no word \"" << text.toStdString() << "\" on page " << page + 1 << ": "
                  << pageText(page).toStdString();
    return nullptr;
}

QString pdfFonts(const QString& fileName)
{
    return QString::fromUtf8(run(u"pdffonts"_s, {fileName}));
}

} // namespace kestrel::test
