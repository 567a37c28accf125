#pragma once
// Settings for tests without a settings window: plain values, with the window's defaults where the
// editor reads them.

#include "settings/Settings.h"

namespace kestrel::test {

class FakeSettings : public Settings
{
public:
    // What the editor reads; the defaults are those of an empty settings file.
    QString DefLab;
    QString DefOpKind;
    int DefPlatDate = 0;
    QString DefPlatOrder;
    QString NDSFmtEd = QStringLiteral("НДС %1.0f%%");
    QString EmptyNDSFmtEd = QStringLiteral("Нет НДС");
    bool CalcNDSBySum = false;
    QString NDSLang = QStringLiteral("VBScript");
    QString NDSExpr;
    QString AliasLab;

    QString prnDateFmt() const override { return {}; }
    QString spDateFormat() const override { return {}; }
    QStringList monthes() const override { return {}; }
    int yearDigits() const override { return 0; }
    QString defOpKind() const override { return DefOpKind; }
    int defPlatDate() const override { return DefPlatDate; }
    QString defPlatOrder() const override { return DefPlatOrder; }
    bool refreshContragentsAttributesWhenCopy() const override { return false; }
    bool copyMakesNewPlat() const override { return false; }
    QString arcEdit() const override { return {}; }
    QString arcParamsEdit() const override { return {}; }
    QString aliasLab() const override { return AliasLab; }
    void setAliasLab(const QString& folder) override { AliasLab = folder; }
    QString rub1Text() const override { return {}; }
    QString rub2Text() const override { return {}; }
    QString rub3Text() const override { return {}; }
    int rubSex() const override { return 0; }
    QString kop1Text() const override { return {}; }
    QString kop2Text() const override { return {}; }
    QString kop3Text() const override { return {}; }
    int kopSexIndex() const override { return 1; }
    bool printZeroKops() const override { return true; }
    QString totalFmt() const override { return {}; }
    QString ndsFmtEd() const override { return NDSFmtEd; }
    QString emptyNdsFmtEd() const override { return EmptyNDSFmtEd; }
    bool calcNdsBySum() const override { return CalcNDSBySum; }
    QString ndsLang() const override { return NDSLang; }
    QString ndsExpr() const override { return NDSExpr; }
    QString defLab() const override { return DefLab; }
    void setDefLab(const QString& shortName) override { DefLab = shortName; }
};

} // namespace kestrel::test
