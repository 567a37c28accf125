#pragma once
// Where and under which keys the settings window keeps its settings: the ini file "Kestrel21.INI"
// in the settings folder, section "Properties", one key per control property ("rub1_Text",
// "RubSex_ItemIndex"), line lists in sections of their own ("Properties.Monthes_Lines").
// The list of stored items, in the order they are restored, is kept here once, for the window and
// for programs without it (the command-line tool reads the money words the same way).

#include <QString>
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
    ItemIndex, // a choice: "<control>_ItemIndex", decimal
    Value,     // a number: "<control>_Value", "." as decimal point
    Lines,     // a line list: section "Properties.<control>_Lines" with "Count" and "ItemN"
};

struct Item
{
    QString control;
    Kind kind;
    QString key() const;     // "<control>_<property>"
    QString section() const; // the section holding the item's value(s)
};

// Every stored item of the settings window, in restore order (the window's state comes first and
// is not listed here).
const std::vector<Item>& items();

// Reads the stored items in turn as the window restores them and pushes the currency and kopeck
// forms, genders and the zero-kopecks switch into Dig2Str; missing keys change nothing. An
// unreadable value stops the reading there with ConvertError, as it stops the window's restore; a
// broken list does not stop it and is reported (BrokenSettingError) after the rest is read.
void restoreMoneyWords(const IniFile& ini);

} // namespace PropsStorage
} // namespace kestrel
