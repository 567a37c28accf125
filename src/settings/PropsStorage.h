#pragma once
// Where and under which keys the settings are kept, what each one is when nothing is stored, and how
// a stored value is read: the ini file "Kestrel21.INI" in the settings folder, section "Properties",
// one key per control property of the settings window ("rub1_Text", "RubSex_ItemIndex"), line
// lists in sections of their own ("Properties.Monthes_Lines").
// The items come from the one list of settings (SettingsList.h), for the settings window and for the
// stored settings read without it.

#include "settings/SettingsList.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

namespace kestrel {

class IniFile;

namespace PropsStorage {

QString fileName(); // "Kestrel21.INI"
QString section();  // "Properties"
QString filePath(); // the file in the settings folder

enum class Kind {
    Text,      // an edit's text: "<control>_Text"
    Caption,   // a label's caption: "<control>_Caption"
    Checked,   // a check box: "<control>_Checked", "True" or "False"
    ItemIndex, // a choice: "<control>_ItemIndex", decimal; -1 is none chosen
    Value,     // a whole number: "<control>_Value", read with "." as decimal point
    Lines,     // a line list: section "Properties.<control>_Lines" with "Count" and "ItemN"
};

struct Item
{
    QString control;
    Kind kind;
    // What the setting is when nothing is stored: a QString (Text, Caption), a bool (Checked), an
    // int (ItemIndex, Value) or a QStringList (Lines).
    QVariant initial;
    // The values an ItemIndex or a Value can take; a stored one outside is taken as the nearest.
    int low = 0;
    int high = 0;

    QString key() const;     // "<control>_<property>"
    QString section() const; // the section holding the item's value(s)
};

// Every stored setting, in the order the settings window restores them (its placement comes first
// and is not listed here); items()[size_t(id)] is the item of the SettingId id.
const std::vector<Item>& items();
const Item& item(SettingId id);
// The item of `control`; InvalidOperationError when it is none of items().
const Item& item(const QString& control);

// The stored value of `item`, of the type of its `initial`, or nullopt when nothing is stored for
// it (a missing key, an empty list). A value that cannot be read as the item's type fails with
// ConvertError; a broken list with BrokenSettingError.
std::optional<QVariant> read(const IniFile& ini, const Item& item);
void write(IniFile& ini, const Item& item, const QVariant& value);

// Reads the stored items in restore order and hands each stored value to `take`. An unreadable value
// (ConvertError) stops the reading there; a broken list is skipped (its setting keeps what it has),
// the rest is read and the first such failure is thrown at the end.
void readAll(const IniFile& ini, const std::function<void(const Item&, const QVariant&)>& take);

} // namespace PropsStorage
} // namespace kestrel
