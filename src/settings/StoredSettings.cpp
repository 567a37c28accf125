#include "settings/StoredSettings.h"

#include "data/IniFile.h"
#include "settings/PropsStorage.h"

namespace kestrel {

namespace {

size_t indexOf(const PropsStorage::Item& item)
{
    return size_t(&item - PropsStorage::items().data());
}

} // namespace

StoredSettings::StoredSettings()
{
    for (const PropsStorage::Item& item : PropsStorage::items())
        m_values.push_back(item.initial);
}

StoredSettings StoredSettings::fromFile()
{
    StoredSettings s;
    s.reload();
    return s;
}

void StoredSettings::reload()
{
    reload(IniFile(PropsStorage::filePath()));
}

void StoredSettings::reload(const IniFile& ini)
{
    for (const PropsStorage::Item& item : PropsStorage::items())
        m_values[indexOf(item)] = item.initial;
    m_problem.reset();
    try {
        PropsStorage::readAll(ini, [this](const PropsStorage::Item& item, const QVariant& stored) {
            m_values[indexOf(item)] = stored;
        });
    } catch (const ConvertError& e) {
        m_problem = e;
    }
}

const QVariant& StoredSettings::value(const QString& control) const
{
    return m_values[indexOf(PropsStorage::item(control))];
}

QString StoredSettings::prnDateFmt() const
{
    return value(QStringLiteral("PrnDateFmt")).toString();
}
QString StoredSettings::spDateFormat() const
{
    return value(QStringLiteral("SPDateFormat")).toString();
}
QStringList StoredSettings::monthes() const
{
    return value(QStringLiteral("Monthes")).toStringList();
}
int StoredSettings::yearDigits() const
{
    return value(QStringLiteral("YearDigits")).toInt();
}
QString StoredSettings::defOpKind() const
{
    return value(QStringLiteral("DefOpKind")).toString();
}
int StoredSettings::defPlatDate() const
{
    return value(QStringLiteral("DefPlatDate")).toInt();
}
QString StoredSettings::defPlatOrder() const
{
    return value(QStringLiteral("DefPlatOrder")).toString();
}
bool StoredSettings::refreshContragentsAttributesWhenCopy() const
{
    return value(QStringLiteral("RefreshContragentsAttributesWhenCopy")).toBool();
}
bool StoredSettings::copyMakesNewPlat() const
{
    return value(QStringLiteral("CopyMakesNewPlat")).toBool();
}
QString StoredSettings::arcEdit() const
{
    return value(QStringLiteral("ArcEdit")).toString();
}
QString StoredSettings::arcParamsEdit() const
{
    return value(QStringLiteral("ArcParamsEdit")).toString();
}
QString StoredSettings::aliasLab() const
{
    return m_aliasLab;
}
void StoredSettings::setAliasLab(const QString& folder)
{
    m_aliasLab = folder;
}
QString StoredSettings::rub1Text() const
{
    return value(QStringLiteral("rub1")).toString();
}
QString StoredSettings::rub2Text() const
{
    return value(QStringLiteral("rub2")).toString();
}
QString StoredSettings::rub3Text() const
{
    return value(QStringLiteral("rub3")).toString();
}
int StoredSettings::rubSex() const
{
    return value(QStringLiteral("RubSex")).toInt();
}
QString StoredSettings::kop1Text() const
{
    return value(QStringLiteral("kop1")).toString();
}
QString StoredSettings::kop2Text() const
{
    return value(QStringLiteral("kop2")).toString();
}
QString StoredSettings::kop3Text() const
{
    return value(QStringLiteral("kop3")).toString();
}
int StoredSettings::kopSexIndex() const
{
    return value(QStringLiteral("kopSex")).toInt();
}
bool StoredSettings::printZeroKops() const
{
    return value(QStringLiteral("PrintZeroKops")).toBool();
}
QString StoredSettings::totalFmt() const
{
    return value(QStringLiteral("TotalFmt")).toString();
}
QString StoredSettings::ndsFmtEd() const
{
    return value(QStringLiteral("NDSFmtEd")).toString();
}
QString StoredSettings::emptyNdsFmtEd() const
{
    return value(QStringLiteral("EmptyNDSFmtEd")).toString();
}
bool StoredSettings::calcNdsBySum() const
{
    return value(QStringLiteral("CalcNDSBySum")).toBool();
}
QString StoredSettings::ndsLang() const
{
    return PropsStorage::ndsLanguage();
}
QString StoredSettings::ndsExpr() const
{
    // As the window's memo gives it: the lines joined.
    return value(QStringLiteral("NDSExpr")).toStringList().join(u'\n');
}
QString StoredSettings::defLab() const
{
    return value(QStringLiteral("DefLab")).toString();
}

void StoredSettings::setDefLab(const QString& shortName)
{
    const PropsStorage::Item& item = PropsStorage::item(QStringLiteral("DefLab"));
    IniFile ini(PropsStorage::filePath());
    PropsStorage::write(ini, item, shortName);
    ini.save();
    m_values[indexOf(item)] = shortName;
}

} // namespace kestrel
