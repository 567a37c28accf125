// Ini files: any file reads, its values survive being saved and read again, and every value read
// survives being written into another file and read back.
#include "FuzzSupport.h"
#include "data/Error.h"
#include "data/IniFile.h"
#include "data/TextFile.h"

#include <optional>

using namespace kestrel;

namespace {

// The value a reader sees for every section and key, keys that repeat (in any letter case) once.
struct Entry
{
    QString section;
    QString key;
    QString value;
};

std::vector<Entry> entries(const IniFile& ini)
{
    std::vector<Entry> all;
    for (const QString& section : ini.sections()) {
        QStringList seen;
        for (const QString& key : ini.keys(section)) {
            if (seen.contains(key, Qt::CaseInsensitive))
                continue;
            seen << key;
            all.push_back({section, key, ini.value(section, key).value_or(QString())});
        }
    }
    return all;
}

void expectSame(const std::vector<Entry>& written, const IniFile& back)
{
    for (const Entry& e : written) {
        const std::optional<QString> v = back.value(e.section, e.key);
        KESTREL_FUZZ_CHECK(v.has_value());
        KESTREL_FUZZ_CHECK(*v == e.value);
    }
}

// The typed readers and the list reader fail with the program's errors only, and within bounds.
void readTyped(const IniFile& ini, const std::vector<Entry>& all)
{
    for (const Entry& e : all) {
        try {
            ini.readInteger(e.section, e.key, 0);
        } catch (const Error&) {
        }
        try {
            ini.readBool(e.section, e.key, false);
        } catch (const Error&) {
        }
        try {
            ini.readFloat(e.section, e.key, 0);
        } catch (const Error&) {
        }
    }
    for (const QString& section : ini.sections()) {
        try {
            const QStringList lines = ini.readStrings(section);
            KESTREL_FUZZ_CHECK(lines.size() <= ini.keys(section).size());
        } catch (const BrokenSettingError&) {
        }
        try {
            ini.readPlacement(section);
        } catch (const BrokenSettingError&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = fuzz::scratchFile("read.ini");
    static const QString copyPath = fuzz::scratchFile("copy.ini");
    fuzz::writeScratch(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    std::optional<IniFile> ini;
    try {
        ini.emplace(path);
    } catch (const FileError&) {
        return 0; // a file marked as UTF-8 that is not: refused, nothing to compare
    }
    const std::vector<Entry> all = entries(*ini);
    readTyped(*ini, all);

    // Saved as it is and read again: the same sections, keys and values, nothing more.
    ini->save();
    const IniFile back(path);
    expectSame(all, back);
    KESTREL_FUZZ_CHECK(entries(back).size() == all.size());

    // Written value by value into a new file and read again.
    QFile::remove(copyPath);
    IniFile copy(copyPath);
    std::vector<Entry> written;
    for (const Entry& e : all) {
        try {
            copy.writeString(e.section, e.key, e.value);
            written.push_back(e);
        } catch (const Error&) {
            // a name the writer refuses (empty, or with control characters) is not written
        }
    }
    expectSame(written, copy);
    KESTREL_FUZZ_CHECK(entries(copy).size() == written.size());
    copy.save();
    const IniFile copyBack(copyPath);
    expectSame(written, copyBack);
    KESTREL_FUZZ_CHECK(entries(copyBack).size() == written.size());
    return 0;
}
