#pragma once
// Settings for tests without a settings window or file: the defaults of an empty settings file, which
// a test changes with set(); the default payer is kept in memory.

#include "settings/StoredSettings.h"

namespace kestrel::test {

class FakeSettings : public StoredSettings
{
public:
    using StoredSettings::set;
    void setDefLab(const QString& shortName) override { set(SettingId::DefLab, shortName); }
};

} // namespace kestrel::test
