#include "print/engine/Barcode.h"

#include <memory>
#include <zint.h>

namespace kestrel::report {

using namespace Qt::StringLiterals;

BarcodeMatrix encodeBarcode(Symbology symbology, const QString& data)
{
    BarcodeMatrix m;
    if (data.isEmpty())
        return m;
    const std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol)
        throw BarcodeError(u"штрихкод не построен: не хватает памяти"_s);
    QByteArray bytes;
    switch (symbology) {
    case Symbology::Qr:
        symbol->symbology = BARCODE_QRCODE;
        symbol->input_mode = DATA_MODE; // the UTF-8 bytes as they are: payment readers expect no ECI
        symbol->option_1 = 2;           // error correction level M
        bytes = data.toUtf8();
        m.quietZone = 4;
        break;
    case Symbology::Code128:
        symbol->symbology = BARCODE_CODE128;
        symbol->input_mode = UNICODE_MODE;
        bytes = data.toUtf8();
        m.quietZone = 10;
        break;
    case Symbology::Ean13:
        symbol->symbology = BARCODE_EANX;
        symbol->input_mode = DATA_MODE;
        bytes = data.toLatin1();
        m.quietZone = 10;
        break;
    }
    const int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                   int(bytes.size()));
    if (rc >= ZINT_ERROR)
        throw BarcodeError(u"штрихкод не построен: %1"_s.arg(QString::fromLatin1(symbol->errtxt)));
    // A linear symbol may carry guard rows of its own (EAN-13's add-on space); its bars are those of
    // the first row.
    const bool linear = symbology != Symbology::Qr;
    m.rows = linear ? 1 : symbol->rows;
    m.columns = symbol->width;
    m.dark.resize(size_t(m.rows) * size_t(m.columns));
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.columns; ++c)
            m.dark[size_t(r) * size_t(m.columns) + size_t(c)] =
                (symbol->encoded_data[r][c >> 3] >> (c & 7)) & 1;
    return m;
}

} // namespace kestrel::report
