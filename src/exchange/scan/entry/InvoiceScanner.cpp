#include "exchange/scan/entry/InvoiceScanner.h"

#include "data/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

using namespace Qt::StringLiterals;

namespace kestrel::exchange {

InvoiceScanner& invoiceScanner()
{
    static InvoiceScanner* scanner = nullptr;
    if (scanner)
        return *scanner;
    // Only the program's own folder is searched: a module is code, and no other folder is trusted.
    static QLibrary module;
    module.setFileName(QDir(QCoreApplication::applicationDirPath()).filePath(u"modules/libkestrel_scan"_s));
    if (!module.load())
        throw Error(u"Не удается загрузить модуль чтения QR-кодов: %1"_s.arg(module.errorString()));
    using Entry = InvoiceScanner* (*)();
    const auto entry = reinterpret_cast<Entry>(module.resolve(ScanEntryPoint));
    if (!entry)
        throw Error(u"Модуль чтения QR-кодов %1 поврежден: нет точки входа"_s.arg(module.fileName()));
    scanner = entry();
    return *scanner;
}

} // namespace kestrel::exchange
