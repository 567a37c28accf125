/*
 * Keeps one value per stored setting in memory, in the order of PropsStorage::items(). A reload
 * starts from the initial values and overlays what the file holds, while setDefLab() writes a
 * single value through to the file.
 */
#include "settings/StoredSettings.h"

#include "data/IniFile.h"
#include "settings/PropsStorage.h"

using namespace Qt::StringLiterals;

namespace kestrel {

namespace {

size_t indexOf(const PropsStorage::Item& item)
{
    // Pointer arithmetic: `item` must be an element of items() itself, not a copy.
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
    // Resetting first makes a key since removed from the file fall back to its initial value.
    for (const PropsStorage::Item& item : PropsStorage::items())
        m_values[indexOf(item)] = item.initial;
    m_problem.reset();
    try {
        PropsStorage::readAll(ini, [this](const PropsStorage::Item& item, const QVariant& stored) {
            m_values[indexOf(item)] = stored;
        });
    } catch (const ConvertError& e) {
        // Values taken before the failure remain.
        m_problem = e;
    }
}

void StoredSettings::setDefLab(const QString& shortName)
{
    const PropsStorage::Item& item = PropsStorage::item(SettingId::DefLab);
    IniFile ini(PropsStorage::filePath());
    PropsStorage::write(ini, item, shortName);
    ini.save();
    // Updated last, so an exception while saving leaves the old value.
    m_values[indexOf(item)] = shortName;
}

} // namespace kestrel
