#include "settings/StoredSettings.h"

#include "data/IniFile.h"
#include "settings/PropsStorage.h"

using namespace Qt::StringLiterals;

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
    return value(u"PrnDateFmt"_s).toString();
}
QString StoredSettings::spDateFormat() const
{
    return value(u"SPDateFormat"_s).toString();
}
QStringList StoredSettings::monthes() const
{
    return value(u"Monthes"_s).toStringList();
}
int StoredSettings::yearDigits() const
{
    return value(u"YearDigits"_s).toInt();
}
QString StoredSettings::defOpKind() const
{
    return value(u"DefOpKind"_s).toString();
}
int StoredSettings::defPlatDate() const
{
    return value(u"DefPlatDate"_s).toInt();
}
QString StoredSettings::defPlatOrder() const
{
    return value(u"DefPlatOrder"_s).toString();
}
bool StoredSettings::refreshContragentsAttributesWhenCopy() const
{
    return value(u"RefreshContragentsAttributesWhenCopy"_s).toBool();
}
bool StoredSettings::copyMakesNewPlat() const
{
    return value(u"CopyMakesNewPlat"_s).toBool();
}
QString StoredSettings::arcEdit() const
{
    return value(u"ArcEdit"_s).toString();
}
QString StoredSettings::arcParamsEdit() const
{
    return value(u"ArcParamsEdit"_s).toString();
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
    return value(u"rub1"_s).toString();
}
QString StoredSettings::rub2Text() const
{
    return value(u"rub2"_s).toString();
}
QString StoredSettings::rub3Text() const
{
    return value(u"rub3"_s).toString();
}
int StoredSettings::rubSex() const
{
    return value(u"RubSex"_s).toInt();
}
QString StoredSettings::kop1Text() const
{
    return value(u"kop1"_s).toString();
}
QString StoredSettings::kop2Text() const
{
    return value(u"kop2"_s).toString();
}
QString StoredSettings::kop3Text() const
{
    return value(u"kop3"_s).toString();
}
int StoredSettings::kopSexIndex() const
{
    return value(u"kopSex"_s).toInt();
}
bool StoredSettings::printZeroKops() const
{
    return value(u"PrintZeroKops"_s).toBool();
}
QString StoredSettings::totalFmt() const
{
    return value(u"TotalFmt"_s).toString();
}
QString StoredSettings::ndsFmtEd() const
{
    return value(u"NDSFmtEd"_s).toString();
}
QString StoredSettings::emptyNdsFmtEd() const
{
    return value(u"EmptyNDSFmtEd"_s).toString();
}
bool StoredSettings::calcNdsBySum() const
{
    return value(u"CalcNDSBySum"_s).toBool();
}
QString StoredSettings::ndsLang() const
{
    return PropsStorage::ndsLanguage();
}
QString StoredSettings::ndsExpr() const
{
    // As the window's memo gives it: the lines joined.
    return value(u"NDSExpr"_s).toStringList().join(u'\n');
}
QString StoredSettings::defLab() const
{
    return value(u"DefLab"_s).toString();
}

void StoredSettings::setDefLab(const QString& shortName)
{
    const PropsStorage::Item& item = PropsStorage::item(u"DefLab"_s);
    IniFile ini(PropsStorage::filePath());
    PropsStorage::write(ini, item, shortName);
    ini.save();
    m_values[indexOf(item)] = shortName;
}

} // namespace kestrel
