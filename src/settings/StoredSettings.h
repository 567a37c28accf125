#pragma once
// The settings as they are stored, read without the settings window: each setting the file holds,
// read as the window restores it (PropsStorage), and the window's default for every other one. What
// the command-line tool and code running without the window read through settings().

#include "data/Error.h"
#include "settings/Settings.h"

#include <QVariant>
#include <optional>
#include <vector>

namespace kestrel {

class IniFile;

class StoredSettings : public Settings
{
public:
    // The defaults: the settings when nothing is stored. Nothing is read yet.
    StoredSettings();
    // Made and read from the settings file at once.
    static StoredSettings fromFile();

    // Reads the settings file (PropsStorage::filePath()) again; FileError when it exists but cannot
    // be read.
    void reload();
    // Reads `ini`: every setting starts at its default, then takes its stored value, in the order the
    // window restores them. An unreadable value stops the reading there and the settings after it
    // keep their defaults, as in the window; a broken list keeps its default. Either is kept as
    // problem(), never thrown.
    void reload(const IniFile& ini);
    // Why the last reading did not take every stored value; nullopt when it took them all.
    const std::optional<ConvertError>& problem() const { return m_problem; }

    QVariant value(SettingId id) const override { return m_values[size_t(id)]; }
    // Not stored: the folder of the database open in this run, empty until one is set.
    QString aliasLab() const override { return m_aliasLab; }
    void setAliasLab(const QString& folder) override { m_aliasLab = folder; }
    // Writes the default payer into the settings file at once (that key alone). FileError.
    void setDefLab(const QString& shortName) override;

protected:
    // Changes a value in memory only (tests without a settings file).
    void set(SettingId id, const QVariant& value) { m_values[size_t(id)] = value; }

private:
    std::vector<QVariant> m_values; // by the index of PropsStorage::items()
    std::optional<ConvertError> m_problem;
    QString m_aliasLab;
};

} // namespace kestrel
