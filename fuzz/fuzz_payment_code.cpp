// The payment QR code of an invoice: any bytes a QR code can hold, read into an order's fields.
// A code is read whole or refused with a message; a read one holds only values its fields can store.
#include "FuzzSupport.h"
#include "data/Error.h"
#include "data/Schema.h"
#include "exchange/PaymentCode.h"

using namespace Qt::StringLiterals;

using namespace kestrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const exchange::CodeOrder order = exchange::orderOfCode(exchange::parsePaymentCode(bytes));
        const data::TableDef* plat = data::findTable(u"PLAT"_s);
        for (const auto& [name, value] : order.fields) {
            const data::FieldDef* field = plat->field(name);
            KESTREL_FUZZ_CHECK(field != nullptr);
            KESTREL_FUZZ_CHECK(field->size == 0 || value.toString().size() <= field->size);
        }
        KESTREL_FUZZ_CHECK(!order.text(u"DstName"_s).isEmpty() && !order.text(u"DstAcc"_s).isEmpty());
    } catch (const Error& e) {
        KESTREL_FUZZ_CHECK(!e.message().isEmpty());
    }
    return 0;
}
