// The entry point of the invoice reading module (exchange/scan/entry/InvoiceScanner.h).
#include "exchange/scan/InvoiceScan.h"

namespace {

class ModuleScanner : public kestrel::exchange::InvoiceScanner
{
public:
    QList<kestrel::exchange::FoundCode> readCodes(const QImage& image, int page) override
    {
        return kestrel::exchange::readCodes(image, page);
    }
    QList<kestrel::exchange::FoundCode> readCodesInFile(const QString& path) override
    {
        return kestrel::exchange::readCodesInFile(path);
    }
};

} // namespace

extern "C" Q_DECL_EXPORT kestrel::exchange::InvoiceScanner* kestrel_scan_reader()
{
    // Kept until the process ends: the module is never unloaded.
    static ModuleScanner scanner;
    return &scanner;
}
