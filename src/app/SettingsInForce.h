#pragma once
// The settings from start-up on. Building the settings window is a good part of start-up and most
// runs never open it, so start-up reads the stored settings (as the window restores them) and puts
// them in force with what the window's restore would push (money words, month names, the year
// width); the window is made when first asked for (propsForm()) and restores the same file. This
// object is what is in force all along and reads the window once it exists: code that keeps the
// settings it was given (the order editor) sees the window's changes.

#include "settings/StoredSettings.h"

#include <memory>

namespace kestrel {

class TPropsForm;

class SettingsInForce : public Settings
{
public:
    // Reads the settings file; a value it cannot read is shown as the window shows it, and the
    // start goes on. FileError when the file exists but cannot be read.
    SettingsInForce();
    // The window goes (storing the settings), then the settings leave force.
    ~SettingsInForce() override;
    SettingsInForce(const SettingsInForce&) = delete;
    SettingsInForce& operator=(const SettingsInForce&) = delete;

    // The settings window, made on the first call.
    TPropsForm& window();
    bool hasWindow() const { return m_window != nullptr; }

    QVariant value(SettingId id) const override;
    QString aliasLab() const override;
    void setAliasLab(const QString& folder) override;
    void setDefLab(const QString& shortName) override;

private:
    const Settings& current() const;

    StoredSettings m_stored;
    std::unique_ptr<TPropsForm> m_window;
};

} // namespace kestrel
