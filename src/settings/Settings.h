#pragma once
// The program's settings as other code reads them: the one narrow way in. While the settings window
// exists its controls are the settings and this reads them at the moment of the call; without it
// (the command-line tool, tests) the stored values are read, with the window's defaults for what is
// not stored. Callers never know which.

#include "settings/SettingsList.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace kestrel {

namespace detail {
template <typename T> T settingAs(const QVariant& v)
{
    return v.value<T>();
}
// A memo's lines read as one text, as the memo shows them.
template <> inline QString settingAs<QString>(const QVariant& v)
{
    return v.typeId() == QMetaType::QStringList ? v.toStringList().join(u'\n') : v.toString();
}
} // namespace detail

class Settings
{
public:
    virtual ~Settings() = default;

    // One accessor per stored setting (SettingsList.h): "Макет" prnDateFmt, spDateFormat, monthes;
    // "Вид" yearDigits (the item index of the year-width choice); "Новая платежка" defOpKind,
    // defPlatDate, defPlatOrder, refreshContragentsAttributesWhenCopy, copyMakesNewPlat;
    // "Инструменты" arcEdit, arcParamsEdit; "Валюта" rub1Text … rub3Text, rubSex (0 male, 1 female),
    // kop1Text … kop3Text, kopSexIndex, printZeroKops, totalFmt; "НДС" ndsFmtEd, emptyNdsFmtEd,
    // calcNdsBySum, ndsExpr (the lines joined); defLab, the short name of the default payer.
#define KESTREL_SETTING_ACCESSOR(type, accessor, control, kind, initial, low, high)                          \
    type accessor() const                                                                                    \
    {                                                                                                        \
        return detail::settingAs<type>(value(SettingId::control));                                           \
    }
    KESTREL_SETTINGS(KESTREL_SETTING_ACCESSOR)
#undef KESTREL_SETTING_ACCESSOR

    // The value of a stored setting as it stands at the moment of the call, of the type its stored
    // kind has (PropsStorage::Item::initial).
    virtual QVariant value(SettingId id) const = 0;

    // Not stored: the folder of the database open in this run, as the settings window shows it.
    virtual QString aliasLab() const = 0;
    virtual void setAliasLab(const QString& folder) = 0;
    // The language of the VAT expression: shown, never changed, not stored.
    QString ndsLang() const
    {
        return QStringLiteral("VBScript");
    }
    // Sets the default payer and stores it at once.
    virtual void setDefLab(const QString& shortName) = 0;
};

// The settings in force: those put in force by setSettings() (the settings window's while it
// exists), otherwise the stored ones as the settings file holds them at the moment of the call,
// with the window's defaults for what it does not hold (see StoredSettings). FileError when the
// file exists but cannot be read.
Settings& settings();
// Start-up and tests put a source in force (nullptr falls back to the stored settings); the caller
// keeps it alive while it is in force.
void setSettings(Settings* source);
// Whether `source` is the one in force.
bool settingsInForce(const Settings* source);

// Pushes the currency and kopeck forms, their genders and the zero-kopecks switch of `s` into
// Dig2Str, which spells every amount with them (a gender of -1, none chosen, changes nothing). The
// settings window pushes each one itself the moment its control changes.
void restoreMoneyWords(const Settings& s);

} // namespace kestrel
