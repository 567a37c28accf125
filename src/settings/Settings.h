#pragma once
// The program's settings as other code reads them: the one narrow way in. While the settings window
// exists its controls are the settings and this reads them at the moment of the call; without it
// (the command-line tool, tests) the stored values are read, with the window's defaults for what is
// not stored. Callers never know which.

#include <QString>
#include <QStringList>

namespace kestrel {

class Settings
{
public:
    virtual ~Settings() = default;

    // "Макет"
    virtual QString prnDateFmt() const = 0;
    virtual QString spDateFormat() const = 0;
    virtual QStringList monthes() const = 0;
    // "Вид"
    virtual int yearDigits() const = 0; // item index of the year-width choice
    // "Новая платежка"
    virtual QString defOpKind() const = 0;
    virtual int defPlatDate() const = 0;
    virtual QString defPlatOrder() const = 0;
    virtual bool refreshContragentsAttributesWhenCopy() const = 0;
    virtual bool copyMakesNewPlat() const = 0;
    // "Инструменты"
    virtual QString arcEdit() const = 0;
    virtual QString arcParamsEdit() const = 0;
    virtual QString aliasLab() const = 0;
    virtual void setAliasLab(const QString& folder) = 0;
    // "Валюта"
    virtual QString rub1Text() const = 0;
    virtual QString rub2Text() const = 0;
    virtual QString rub3Text() const = 0;
    virtual int rubSex() const = 0; // item index: 0 male, 1 female
    virtual QString kop1Text() const = 0;
    virtual QString kop2Text() const = 0;
    virtual QString kop3Text() const = 0;
    virtual int kopSexIndex() const = 0;
    virtual bool printZeroKops() const = 0;
    virtual QString totalFmt() const = 0;
    // "НДС"
    virtual QString ndsFmtEd() const = 0;
    virtual QString emptyNdsFmtEd() const = 0;
    virtual bool calcNdsBySum() const = 0;
    virtual QString ndsLang() const = 0;
    virtual QString ndsExpr() const = 0;
    // The short name of the default payer; setting it stores it at once.
    virtual QString defLab() const = 0;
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
