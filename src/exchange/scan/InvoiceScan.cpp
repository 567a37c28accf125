/*
 * Finds QR codes in pictures and PDF files and returns their raw bytes with page numbers.
 * readCodesInFile looks at the first bytes of a file and either hands it to readPdf, which renders
 * the pages, or loads it as a picture; both ways end in readCodes. That turns the picture grey and
 * tries `decode` on several variants until one gives a code. A file that cannot be read ends in an
 * Error through `unreadable`, while one without codes gives an empty list.
 */
#include "exchange/scan/InvoiceScan.h"

#include "data/Error.h"
#include "data/SelfContainedSvg.h"
#include "data/TextFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <ZXing/ReadBarcode.h>
#include <algorithm>

namespace kestrel::exchange {

using namespace Qt::StringLiterals;

namespace {

// A page larger than this (in pixels a side) is a poster, not an invoice: it is scaled down first.
constexpr int MaxSide = 8000;

// The image must hold one grey byte per pixel, as greyOf leaves it, and must outlive the view,
// which refers to its pixels without copying them.
QList<QByteArray> decode(const QImage& grey, ZXing::Binarizer binarizer)
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setTryDownscale(true);
    hints.setBinarizer(binarizer);
    // QImage pads its rows to a multiple of four bytes, so the row length is passed too: a row 101
    // pixels wide takes 104 bytes, and without it the picture would shear.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    QList<QByteArray> out;
    for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints)) {
        if (!r.isValid())
            continue;
        const ZXing::ByteArray& b = r.bytes();
        // Bytes are kept rather than text, because the encoding is named inside the payment code
        // itself.
        QByteArray bytes(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
        // A payload met twice in one picture is kept once.
        if (!out.contains(bytes))
            out.append(bytes);
    }
    return out;
}

QImage greyOf(const QImage& image)
{
    QImage img = image;
    if (img.hasAlphaChannel()) {
        // A transparent background is paper, not black.
        QImage paper(img.size(), QImage::Format_RGB32);
        paper.fill(Qt::white);
        // The painter is a temporary that ends with this statement, so painting is finished before
        // `paper` is assigned.
        QPainter(&paper).drawImage(0, 0, img);
        img = paper;
    }
    // The proportions stay: 16000×4000 becomes 8000×2000.
    if (img.width() > MaxSide || img.height() > MaxSide)
        img = img.scaled(MaxSide, MaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return img.convertToFormat(QImage::Format_Grayscale8);
}

// A 3×3 median: the specks of a dusty scan go, the modules' edges stay.
QImage despeckled(const QImage& grey)
{
    // Starts as a copy, so the border pixels, which lack a full neighbourhood, keep their values.
    // Reading from `grey` and writing to `out` keeps filtered pixels from feeding into their
    // neighbours.
    QImage out = grey;
    for (int y = 1; y < grey.height() - 1; ++y) {
        const uchar* rows[3] = {grey.constScanLine(y - 1), grey.constScanLine(y), grey.constScanLine(y + 1)};
        uchar* dst = out.scanLine(y);
        for (int x = 1; x < grey.width() - 1; ++x) {
            uchar v[9];
            int n = 0;
            for (const uchar* row : rows)
                for (int dx = -1; dx <= 1; ++dx)
                    v[n++] = row[x + dx];
            // Index 4 is the middle of nine sorted values: one black speck (0) among eight white
            // pixels (255) becomes 255.
            std::nth_element(v, v + 4, v + 9);
            dst[x] = v[4];
        }
    }
    return out;
}

// Being noreturn, it lets the cases in readPdf do without a break. The sentence adds its own full
// stop, so `why` comes without one.
[[noreturn]] void unreadable(const QString& path, const QString& why)
{
    throw Error(u"Файл «%1» не прочитан: %2."_s.arg(QFileInfo(path).fileName(), why));
}

QList<FoundCode> readPdf(const QString& path)
{
    QPdfDocument doc;
    doc.load(path);
    switch (doc.error()) {
    case QPdfDocument::Error::None:
        break;
    case QPdfDocument::Error::IncorrectPassword:
        unreadable(path, u"PDF защищен паролем"_s);
    case QPdfDocument::Error::FileNotFound:
        unreadable(path, u"файла нет"_s);
    case QPdfDocument::Error::InvalidFileFormat:
        unreadable(path, u"это не PDF или он поврежден"_s);
    default:
        unreadable(path, u"PDF не открывается"_s);
    }
    QList<FoundCode> out;
    for (int page = 0; page < doc.pageCount(); ++page) {
        const QSizeF points = doc.pagePointSize(page);
        QList<FoundCode> found;
        // A small code on a page may need the finer rendering.
        for (int dpi : {PdfDpi, 2 * PdfDpi}) {
            // Page sizes are in points, 72 to the inch: a page of 595×842 points becomes 1653×2339
            // pixels at 200 dpi.
            QSize pixels = (points * dpi / 72.0).toSize();
            if (pixels.isEmpty())
                break;
            pixels = pixels.boundedTo(QSize(MaxSide, MaxSide));
            const QImage image = doc.render(page, pixels);
            if (image.isNull())
                break;
            // The finer rendering runs when the first gave no code at all. Pages count from 0 in
            // QPdfDocument and from 1 in the result.
            found = readCodes(image, page + 1);
            if (!found.isEmpty())
                break;
        }
        out += found;
    }
    return out;
}

} // namespace

QList<FoundCode> readCodes(const QImage& image, int page)
{
    QList<FoundCode> out;
    if (image.isNull())
        return out;
    const QImage grey = greyOf(image);
    // The attempts run from the plain one to the altered pictures, each made when those before it
    // found nothing, so an easily read picture costs one pass.
    QList<QByteArray> codes = decode(grey, ZXing::Binarizer::LocalAverage);
    if (codes.isEmpty())
        codes = decode(grey, ZXing::Binarizer::GlobalHistogram);
    // A blurred scan reads better smaller, a coarse one larger.
    if (codes.isEmpty())
        codes = decode(grey.scaled(grey.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                       ZXing::Binarizer::LocalAverage);
    // Doubling must stay within MaxSide: a side of 4000 pixels is still enlarged, one of 4001 is
    // not.
    if (codes.isEmpty() && grey.width() * 2 <= MaxSide && grey.height() * 2 <= MaxSide)
        codes = decode(grey.scaled(grey.size() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                       ZXing::Binarizer::LocalAverage);
    if (codes.isEmpty())
        codes = decode(despeckled(grey), ZXing::Binarizer::LocalAverage);
    for (const QByteArray& c : codes)
        out.append({page, c});
    return out;
}

QList<FoundCode> readCodesInFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        unreadable(path, u"файла нет"_s);
    // A FIFO or a device would never end (opening a FIFO waits for a writer): only ordinary files.
    if (!info.isFile())
        unreadable(path, u"это не обычный файл"_s);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        unreadable(path, u"нет прав на чтение"_s);
    // The content decides, not the file name: a PDF named as a picture still goes to readPdf. A
    // file shorter than five bytes does not match and is tried as a picture.
    const QByteArray start = file.read(5);
    file.close();
    if (start == "%PDF-")
        return readPdf(path);
    QImageReader reader(path);
    // Applies the orientation stored in a photo, so that the pixels arrive upright.
    reader.setAutoTransform(true);
    QImage image;
    if (reader.format().startsWith("svg")) {
        // Drawn from what it carries: an invoice's references to files of this computer are not read.
        QBuffer svg;
        // The data is set before the buffer is opened, as QBuffer requires, and the buffer is
        // declared ahead of the reader that uses it.
        svg.setData(selfContainedSvg(readFileBytes(path)));
        svg.open(QIODevice::ReadOnly);
        QImageReader inside(&svg, "svg");
        image = inside.read();
    } else {
        image = reader.read();
    }
    if (image.isNull())
        unreadable(path, u"это не PDF и не рисунок, который программа умеет читать (%1)"_s.arg(
                             reader.errorString()));
    return readCodes(image, 1);
}

} // namespace kestrel::exchange
