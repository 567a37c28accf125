#include "settings/PropsStorage.h"

#include "data/Error.h"
#include "data/IniFile.h"
#include "words/DateUtilities.h"

#include <algorithm>
#include <cmath>

namespace kestrel::PropsStorage {

QString fileName()
{
    return QStringLiteral("Kestrel21.INI");
}

QString section()
{
    return QStringLiteral("Properties");
}

QString filePath()
{
    return settingsFile(fileName());
}

QString Item::key() const
{
    switch (kind) {
    case Kind::Text:
        return control + QStringLiteral("_Text");
    case Kind::Caption:
        return control + QStringLiteral("_Caption");
    case Kind::Checked:
        return control + QStringLiteral("_Checked");
    case Kind::ItemIndex:
        return control + QStringLiteral("_ItemIndex");
    case Kind::Value:
        return control + QStringLiteral("_Value");
    case Kind::Lines:
        return control + QStringLiteral("_Lines");
    }
    return control;
}

QString Item::section() const
{
    return kind == Kind::Lines ? PropsStorage::section() + u'.' + key() : PropsStorage::section();
}

namespace {

Item text(const char* control, const QString& initial, Kind kind = Kind::Text)
{
    return {QString::fromLatin1(control), kind, initial};
}

Item checked(const char* control, bool initial)
{
    return {QString::fromLatin1(control), Kind::Checked, initial};
}

// A choice of `count` items; -1 is none chosen.
Item choice(const char* control, int initial, int count)
{
    return {QString::fromLatin1(control), Kind::ItemIndex, initial, -1, count - 1};
}

} // namespace

const std::vector<Item>& items()
{
    static const std::vector<Item> all = {
        text("DefLab", QString(), Kind::Caption),
        text("ArcEdit", QStringLiteral("rar")),
        text("ArcParamsEdit", QStringLiteral("a A:\\platdb %s\\*.*")),
        checked("CopyMakesNewPlat", false),
        text("DefOpKind", QString()),
        {QStringLiteral("DefPlatDate"), Kind::Value, 0, 0, 9999},
        text("DefPlatOrder", QString()),
        choice("YearDigits", 0, 3),
        text("rub1", QStringLiteral("рубль")),
        text("rub2", QStringLiteral("рубля")),
        text("rub3", QStringLiteral("рублей")),
        choice("RubSex", 0, 2),
        text("PrnDateFmt", QStringLiteral("dd mmmm yyyy")),
        text("kop1", QStringLiteral("копейка")),
        text("kop2", QStringLiteral("копейки")),
        text("kop3", QStringLiteral("копеек")),
        choice("kopSex", 1, 2),
        {QStringLiteral("Monthes"), Kind::Lines, builtInMonthes()},
        text("TotalFmt", QStringLiteral("%Р-%к")),
        text("SPDateFormat", QStringLiteral("dd.mm.yyyy")),
        checked("PrintZeroKops", true),
        text("NDSFmtEd", QStringLiteral("НДС %1.0f%%")),
        text("EmptyNDSFmtEd", QStringLiteral("Нет НДС")),
        checked("CalcNDSBySum", false),
        {QStringLiteral("NDSExpr"), Kind::Lines, QStringList()},
        checked("RefreshContragentsAttributesWhenCopy", false),
    };
    return all;
}

const Item& item(const QString& control)
{
    const std::vector<Item>& all = items();
    const auto it = std::find_if(all.begin(), all.end(), [&](const Item& i) { return i.control == control; });
    if (it == all.end())
        throw InvalidOperationError(
            QStringLiteral("Параметр «%1» не хранится в файле настроек").arg(control));
    return *it;
}

QString ndsLanguage()
{
    return QStringLiteral("VBScript");
}

std::optional<QVariant> read(const IniFile& ini, const Item& item)
{
    const QString section = item.section();
    const QString key = item.key();
    if (item.kind == Kind::Lines) {
        const QStringList lines = ini.readStrings(section);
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
        return std::clamp(ini.readInteger(section, key, item.initial.toInt()), item.low, item.high);
    case Kind::Value: {
        const double value = ini.readFloat(section, key, item.initial.toInt());
        if (std::isnan(value))
            return item.low;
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
        std::optional<QVariant> value;
        try {
            value = read(ini, item);
        } catch (const BrokenSettingError& e) {
            if (!broken)
                broken = e;
        }
        if (value)
            take(item, *value);
    }
    if (broken)
        throw *broken;
}

} // namespace kestrel::PropsStorage
