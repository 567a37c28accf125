#pragma once
// The QR codes of an invoice as the windows reach them. The reader renders PDF pages with Qt PDF and
// reads codes with ZXing, whose libraries (and Qt's network library under Qt PDF) most start-ups
// never use: it lives in a module in the program's folder (modules/libkestrel_scan.so), loaded when
// the first invoice is read. The command-line tool links the reader itself (InvoiceScan.h).

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace kestrel::exchange {

struct FoundCode
{
    int page = 1;     // 1-based; a picture is page 1
    QByteArray bytes; // the code's bytes as the symbol holds them
};

class InvoiceScanner
{
public:
    virtual ~InvoiceScanner() = default;
    // As readCodes() and readCodesInFile() of InvoiceScan.h.
    virtual QList<FoundCode> readCodes(const QImage& image, int page) = 0;
    virtual QList<FoundCode> readCodesInFile(const QString& path) = 0;
};

// The reader of the module, loaded once from the program's own folder; Error when the module is
// missing or broken.
InvoiceScanner& invoiceScanner();

// The name of the module's entry point: `InvoiceScanner* kestrel_scan_reader()`, the reader for the
// whole run.
inline constexpr const char* ScanEntryPoint = "kestrel_scan_reader";

} // namespace kestrel::exchange
