#pragma once
// Finding the QR codes on an invoice: a picture (PNG, JPEG, BMP, TIFF, … as Qt reads them) or a PDF
// whose pages are rendered for the purpose. Every page is scanned and every code on it is kept, in
// the order of the pages and, on a page, as the reader finds them. Scans of 150 to 300 dpi that are
// rotated, scaled, slightly blurred or JPEG-compressed read; a page that gives nothing at the
// first resolution is tried again finer (a small code) and with other thresholds (a grey scan).
//
// Only the pixels are read: a PDF's links, scripts and attachments are not followed.

#include "exchange/scan/entry/InvoiceScanner.h"

namespace kestrel::exchange {

// The codes of one picture.
QList<FoundCode> readCodes(const QImage& image, int page = 1);
// The codes of a file: a PDF when its first bytes say so, otherwise a picture. Throws Error with a
// message naming the file when it cannot be read.
QList<FoundCode> readCodesInFile(const QString& path);
// The resolution PDF pages are rendered at first, in dots per inch.
constexpr int PdfDpi = 200;

} // namespace kestrel::exchange
