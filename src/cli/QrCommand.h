#pragma once
// kestrel-cli from-qr: the payment QR codes of an invoice (a PDF or a picture) read into orders.

#include <QStringList>
#include <QTextStream>

namespace kestrel::cli {

// from-qr FOLDER FILE [--store]
int fromQrCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace kestrel::cli
