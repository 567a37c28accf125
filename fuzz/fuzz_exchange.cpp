// A bank exchange file over any bytes: reading ends with its sections or a FormatError naming a
// line, never a crash. What reads writes back out in its code page to a file that reads to the
// same sections, and no value that reads holds a control character.
#include "FuzzSupport.h"
#include "exchange/ExchangeFile.h"

using namespace kestrel::exchange;

namespace {
bool clean(const KeyValues& values)
{
    for (const auto& [key, value] : values)
        for (const QString* s : {&key, &value})
            for (QChar c : *s)
                if (c.category() == QChar::Other_Control && c != u'\t')
                    return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ExchangeFile file;
    try {
        file = parseExchange(bytes);
    } catch (const FormatError& e) {
        KESTREL_FUZZ_CHECK(e.line() >= 1 && !e.message().isEmpty());
        return 0;
    }
    KESTREL_FUZZ_CHECK(clean(file.header));
    for (const ExchangeSection& s : file.documents)
        KESTREL_FUZZ_CHECK(clean(s.values));
    QByteArray written;
    try {
        written = encodeExchange(file);
    } catch (const kestrel::Error&) {
        return 0; // a character of a UTF-8 file that the code page it names lacks
    }
    try {
        const ExchangeFile again = parseExchange(written);
        KESTREL_FUZZ_CHECK(again.documents.size() == file.documents.size());
        KESTREL_FUZZ_CHECK(encodeExchange(again) == written);
    } catch (const FormatError& e) {
        fprintf(stderr, "a written file does not read: %s\n", e.what());
        std::abort();
    }
    return 0;
}
