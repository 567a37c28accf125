/*
 * Maps each setting to an ini section and key and converts between stored text and typed values.
 * The table built by items() drives everything: read() and write() take one of its entries and
 * switch on its kind, and readAll() walks the table in order, passing what it finds to a callback.
 * Values that are absent are reported as such, so callers decide when an item's initial value
 * applies.
 */
#include "settings/PropsStorage.h"

#include "data/Error.h"
#include "data/IniFile.h"
#include "words/DateUtilities.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kestrel::PropsStorage {

QString fileName()
{
    return u"Kestrel21.INI"_s;
}

QString section()
{
    return u"Properties"_s;
}

QString filePath()
{
    return settingsFile(fileName());
}

QString Item::key() const
{
    switch (kind) {
    case Kind::Text:
        return control + u"_Text"_s;
    case Kind::Caption:
        return control + u"_Caption"_s;
    case Kind::Checked:
        return control + u"_Checked"_s;
    case Kind::ItemIndex:
        return control + u"_ItemIndex"_s;
    case Kind::Value:
        return control + u"_Value"_s;
    case Kind::Lines:
        return control + u"_Lines"_s;
    }
    return control;
}

QString Item::section() const
{
    // Qualified because the member section() hides the namespace function of the same name.
    return kind == Kind::Lines ? PropsStorage::section() + u'.' + key() : PropsStorage::section();
}

const std::vector<Item>& items()
{
    // Built once from the same list as SettingId, so enum values double as indexes and references
    // to the entries stay valid.
    static const std::vector<Item> all = {
#define KESTREL_SETTING_ITEM(type, accessor, control, kind, initial, low, high)                              \
    Item{QStringLiteral(#control), Kind::kind, QVariant::fromValue(initial), low, high},
        KESTREL_SETTINGS(KESTREL_SETTING_ITEM)
#undef KESTREL_SETTING_ITEM
    };
    return all;
}

const Item& item(SettingId id)
{
    return items()[size_t(id)];
}

const Item& item(const QString& control)
{
    const std::vector<Item>& all = items();
    const auto it = std::find_if(all.begin(), all.end(), [&](const Item& i) { return i.control == control; });
    if (it == all.end())
        throw InvalidOperationError(u"Параметр «%1» не хранится в файле настроек"_s.arg(control));
    return *it;
}

std::optional<QVariant> read(const IniFile& ini, const Item& item)
{
    const QString section = item.section();
    const QString key = item.key();
    if (item.kind == Kind::Lines) {
        const QStringList lines = ini.readStrings(section);
        // An empty list counts as nothing stored.
        return lines.isEmpty() ? std::nullopt : std::optional<QVariant>(lines);
    }
    if (!ini.contains(section, key))
        return std::nullopt;
    switch (item.kind) {
    case Kind::Text:
    case Kind::Caption:
        return ini.readString(section, key);
    case Kind::Checked:
        return ini.readBool(section, key, item.initial.toBool());
    case Kind::ItemIndex:
        // For RubSex, with range -1 to 1, a stored 5 becomes 1.
        return std::clamp(ini.readInteger(section, key, item.initial.toInt()), item.low, item.high);
    case Kind::Value: {
        const double value = ini.readFloat(section, key, item.initial.toInt());
        // NaN passes through std::clamp unchanged and has no meaningful rounding, so it is caught
        // first.
        if (std::isnan(value))
            return item.low;
        // Clamping before rounding keeps the result within int. With DefPlatDate's range 0 to
        // 9999, 12000.7 gives 9999 and 2.5 gives 3.
        return int(std::lround(std::clamp(value, double(item.low), double(item.high))));
    }
    case Kind::Lines:
        break;
    }
    return std::nullopt;
}

void write(IniFile& ini, const Item& item, const QVariant& value)
{
    const QString section = item.section();
    const QString key = item.key();
    // Ranges are not checked here; read() clamps on the way back.
    switch (item.kind) {
    case Kind::Text:
    case Kind::Caption:
        ini.writeString(section, key, value.toString());
        break;
    case Kind::Checked:
        ini.writeBool(section, key, value.toBool());
        break;
    case Kind::ItemIndex:
    case Kind::Value:
        ini.writeInteger(section, key, value.toInt());
        break;
    case Kind::Lines:
        ini.writeStrings(section, value.toStringList());
        break;
    }
}

void readAll(const IniFile& ini, const std::function<void(const Item&, const QVariant&)>& take)
{
    std::optional<BrokenSettingError> broken;
    for (const Item& item : items()) {
        // Stays empty when read() throws, so a broken list never reaches `take`.
        std::optional<QVariant> value;
        try {
            value = read(ini, item);
        } catch (const BrokenSettingError& e) {
            if (!broken)
                broken = e;
        }
        // Called outside the try block, so an exception thrown by `take` itself is not held back.
        if (value)
            take(item, *value);
    }
    if (broken)
        throw *broken;
}

} // namespace kestrel::PropsStorage
