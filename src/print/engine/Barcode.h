#pragma once
// Barcodes through libzint: the data of a barcode object becomes a matrix of modules, which the
// layout keeps and the painters draw as filled squares (QR) or bars (Code 128, EAN-13). A QR code
// takes the data's UTF-8 bytes as they are (byte mode, no ECI marker), error correction level M.

#include "data/Error.h"
#include "print/engine/ReportTemplate.h"

#include <QString>
#include <vector>

namespace kestrel::report {

class BarcodeError : public Error
{
public:
    using Error::Error;
};

struct BarcodeMatrix
{
    int rows = 0;           // 1 for a linear code: its bars run the object's whole height
    int columns = 0;        // modules across
    std::vector<bool> dark; // rows × columns, row by row

    bool empty() const { return rows == 0 || columns == 0; }
    bool isDark(int row, int column) const { return dark[size_t(row) * size_t(columns) + size_t(column)]; }
    // The blank modules a reader needs around the symbol, on every side (QR: 4; linear codes: 10).
    int quietZone = 0;
};

// The smallest module a matrix symbol (QR) is printed with: a phone's camera or a 150-dpi scan
// still reads it. A symbol whose data needs more modules than its object's size allows at this
// size is printed larger (ReportLayout).
inline constexpr double MinModuleMm = 0.4;

// Throws BarcodeError with libzint's reason when the data cannot be encoded in the symbology.
// Empty data gives an empty matrix.
BarcodeMatrix encodeBarcode(Symbology symbology, const QString& data);

} // namespace kestrel::report
