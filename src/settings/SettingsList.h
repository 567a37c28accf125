#pragma once
// Every stored setting, declared once: the type its accessor returns, the accessor, the settings
// window's control (which also names the stored key, "<control>_<property>"), the kind of stored
// value, the value when nothing is stored, and the range of a choice or a number (a stored value
// outside is taken as the nearest). The order is the order the settings window restores them in.
// From this list come the accessors of Settings, the stored items of PropsStorage (and so the
// stored reader, StoredSettings) and the initial values of the settings window's controls: a new
// setting is one line here and its control in the window.

#include <QString>
#include <QStringList>

// X(type, accessor, control, kind, initial, low, high)
#define KESTREL_SETTINGS(X)                                                                                  \
    X(QString, defLab, DefLab, Caption, QString(), 0, 0)                                                     \
    X(QString, arcEdit, ArcEdit, Text, QStringLiteral("rar"), 0, 0)                                          \
    X(QString, arcParamsEdit, ArcParamsEdit, Text, QStringLiteral("a A:\\platdb %s\\*.*"), 0, 0)             \
    X(bool, copyMakesNewPlat, CopyMakesNewPlat, Checked, false, 0, 0)                                        \
    X(QString, defOpKind, DefOpKind, Text, QString(), 0, 0)                                                  \
    X(int, defPlatDate, DefPlatDate, Value, 0, 0, 9999)                                                      \
    X(QString, defPlatOrder, DefPlatOrder, Text, QString(), 0, 0)                                            \
    X(int, yearDigits, YearDigits, ItemIndex, 0, -1, 2)                                                      \
    X(QString, rub1Text, rub1, Text, QStringLiteral("рубль"), 0, 0)                                          \
    X(QString, rub2Text, rub2, Text, QStringLiteral("рубля"), 0, 0)                                          \
    X(QString, rub3Text, rub3, Text, QStringLiteral("рублей"), 0, 0)                                         \
    X(int, rubSex, RubSex, ItemIndex, 0, -1, 1)                                                              \
    X(QString, prnDateFmt, PrnDateFmt, Text, QStringLiteral("dd mmmm yyyy"), 0, 0)                           \
    X(QString, kop1Text, kop1, Text, QStringLiteral("копейка"), 0, 0)                                        \
    X(QString, kop2Text, kop2, Text, QStringLiteral("копейки"), 0, 0)                                        \
    X(QString, kop3Text, kop3, Text, QStringLiteral("копеек"), 0, 0)                                         \
    X(int, kopSexIndex, kopSex, ItemIndex, 1, -1, 1)                                                         \
    X(QStringList, monthes, Monthes, Lines, kestrel::builtInMonthes(), 0, 0)                                 \
    X(QString, totalFmt, TotalFmt, Text, QStringLiteral("%Р-%к"), 0, 0)                                      \
    X(QString, spDateFormat, SPDateFormat, Text, QStringLiteral("dd.mm.yyyy"), 0, 0)                         \
    X(bool, printZeroKops, PrintZeroKops, Checked, true, 0, 0)                                               \
    X(QString, ndsFmtEd, NDSFmtEd, Text, QStringLiteral("НДС %1.0f%%"), 0, 0)                                \
    X(QString, emptyNdsFmtEd, EmptyNDSFmtEd, Text, QStringLiteral("Нет НДС"), 0, 0)                          \
    X(bool, calcNdsBySum, CalcNDSBySum, Checked, false, 0, 0)                                                \
    X(QString, ndsExpr, NDSExpr, Lines, QStringList(), 0, 0)                                                 \
    X(bool, refreshContragentsAttributesWhenCopy, RefreshContragentsAttributesWhenCopy, Checked, false, 0, 0)

namespace kestrel {

// A stored setting, by its control's name.
enum class SettingId {
#define KESTREL_SETTING_ID(type, accessor, control, kind, initial, low, high) control,
    KESTREL_SETTINGS(KESTREL_SETTING_ID)
#undef KESTREL_SETTING_ID
};

} // namespace kestrel
