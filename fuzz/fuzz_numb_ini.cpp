// The spelling rules loader over any file: it either loads or fails with the program's error, and
// the engine then spells with whatever words it loaded.
#include "FuzzSupport.h"
#include "data/Error.h"
#include "words/NumbSpell.h"
#include "words/NumbSpellLoading.h"

using namespace Qt::StringLiterals;

using namespace kestrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = fuzz::scratchFile("Numb.ini");
    fuzz::writeScratch(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    restoreBuiltInWords();
    try {
        NumbSpellLoading::fromFile(path);
    } catch (const Error& e) {
        KESTREL_FUZZ_CHECK(!e.message().isEmpty());
    }
    const NounForms forms{u"рубль"_s, u"рубля"_s, u"рублей"_s};
    for (const qint64 n : {qint64(0), qint64(1), qint64(21), qint64(1234567), qint64(999999999999999)}) {
        NumberToWords(Gender::Male, forms, n);
        NumberToWords(Gender::Female, forms, n);
    }
    return 0;
}
