/*
 * Names the settings file, its sections and keys, holds the ordered table of stored items, and
 * loads the money words from that file without a window. An Item turns its control name and Kind
 * into a section and key. restoreMoneyWords() walks the table in order and passes the few values
 * that matter to the Dig2Str setters. The other typed values are read just so that a bad one fails
 * here as it does in the window.
 */
#include "words/PropsStorage.h"

#include "data/IniFile.h"
#include "words/Dig2Str.h"

#include <optional>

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

// A Lines item gets a section to itself, such as "Properties.Monthes_Lines"; the other kinds share
// "Properties". The call must stay qualified: inside Item a plain section() would be this very
// method and recurse without end.
QString Item::section() const
{
    return kind == Kind::Lines ? PropsStorage::section() + u'.' + key() : PropsStorage::section();
}

// Built on the first call and kept until the program ends, so the reference stays valid. The
// control names must equal the object names in TPropsForm, which looks its widgets up by them.
// Order matters too: an unreadable value ends the reading, and the items after it are not applied.
const std::vector<Item>& items()
{
    static const std::vector<Item> all = {
        {QStringLiteral("DefLab"), Kind::Caption},
        {QStringLiteral("ArcEdit"), Kind::Text},
        {QStringLiteral("ArcParamsEdit"), Kind::Text},
        {QStringLiteral("CopyMakesNewPlat"), Kind::Checked},
        {QStringLiteral("DefOpKind"), Kind::Text},
        {QStringLiteral("DefPlatDate"), Kind::Value},
        {QStringLiteral("DefPlatOrder"), Kind::Text},
        {QStringLiteral("YearDigits"), Kind::ItemIndex},
        {QStringLiteral("rub1"), Kind::Text},
        {QStringLiteral("rub2"), Kind::Text},
        {QStringLiteral("rub3"), Kind::Text},
        {QStringLiteral("RubSex"), Kind::ItemIndex},
        {QStringLiteral("PrnDateFmt"), Kind::Text},
        {QStringLiteral("kop1"), Kind::Text},
        {QStringLiteral("kop2"), Kind::Text},
        {QStringLiteral("kop3"), Kind::Text},
        {QStringLiteral("kopSex"), Kind::ItemIndex},
        {QStringLiteral("Monthes"), Kind::Lines},
        {QStringLiteral("TotalFmt"), Kind::Text},
        {QStringLiteral("SPDateFormat"), Kind::Text},
        {QStringLiteral("PrintZeroKops"), Kind::Checked},
        {QStringLiteral("NDSFmtEd"), Kind::Text},
        {QStringLiteral("EmptyNDSFmtEd"), Kind::Text},
        {QStringLiteral("CalcNDSBySum"), Kind::Checked},
        {QStringLiteral("NDSExpr"), Kind::Lines},
        {QStringLiteral("RefreshContragentsAttributesWhenCopy"), Kind::Checked},
    };
    return all;
}

namespace {

// Item index of a two-item choice of gender; -1 (none chosen) changes nothing and an index past
// the last item is the last item, as the window's choice clamps it.
void applyGender(int index, void (*setter)(Gender))
{
    // With -1 neither branch runs and the gender stays; 0 gives Male, and 1 or, say, 7 gives
    // Female.
    if (index == 0)
        setter(Gender::Male);
    else if (index >= 1)
        setter(Gender::Female);
}

// Text items without a setter in the table, such as "TotalFmt", match nothing and are dropped
// quietly.
void applyText(const QString& control, const QString& text)
{
    static const std::vector<std::pair<QString, void (*)(const QString&)>> setters = {
        {QStringLiteral("rub1"), setRub1}, {QStringLiteral("rub2"), setRub2},
        {QStringLiteral("rub3"), setRub3}, {QStringLiteral("kop1"), setKop1},
        {QStringLiteral("kop2"), setKop2}, {QStringLiteral("kop3"), setKop3},
    };
    for (const auto& [name, setter] : setters) {
        if (name == control)
            setter(text);
    }
}

} // namespace

void restoreMoneyWords(const IniFile& ini)
{
    std::optional<BrokenSettingError> broken; // as the window: the rest is read, then reported
    for (const Item& item : items()) {
        if (item.kind == Kind::Lines) {
            try {
                ini.readStrings(item.section()); // read for its failure only
            } catch (const BrokenSettingError& e) {
                if (!broken)
                    broken = e;
            }
            continue;
        }
        // Absent keys are skipped before any read, so the fallback values passed below do not
        // reach Dig2Str in place of a setting that was not stored.
        if (!ini.contains(item.section(), item.key()))
            continue;
        switch (item.kind) {
        case Kind::Text:
            applyText(item.control, ini.readString(item.section(), item.key()));
            break;
        case Kind::Caption:
            break;
        case Kind::Checked: {
            // Read before the name is checked, so an unreadable value of another check box stops
            // the loop as well.
            const bool on = ini.readBool(item.section(), item.key(), false);
            if (item.control == u"PrintZeroKops")
                setPrintZeroKops(on);
            break;
        }
        case Kind::ItemIndex: {
            const int index = ini.readInteger(item.section(), item.key(), -1);
            if (item.control == u"RubSex")
                applyGender(index, setRubSex);
            else if (item.control == u"kopSex")
                applyGender(index, setKopSex);
            break;
        }
        case Kind::Value:
            // The number is discarded; the call is made for the exception that an unreadable value
            // raises.
            ini.readFloat(item.section(), item.key(), 0);
            break;
        case Kind::Lines:
            break;
        }
    }
    // Reached when the loop has run to its end. A conversion error leaves the function earlier,
    // and a broken list noted before it then goes unreported.
    if (broken)
        throw *broken;
}

} // namespace kestrel::PropsStorage
