#pragma once
// The settings from start-up on. Building the settings window is a good part of start-up and most
// runs never open it, so start-up reads the stored settings (as the window restores them) and puts
// them in force with what the window's restore would push (money words, month names, the year
// width); the window is made when first asked for (propsForm()), restores the same file and is in
// force from then on, with the folder of the open database.

#include "settings/StoredSettings.h"

#include <memory>

namespace kestrel {

class TPropsForm;

class SettingsInForce
{
public:
    // Reads the settings file; a value it cannot read is shown as the window shows it, and the
    // start goes on. FileError when the file exists but cannot be read.
    SettingsInForce();
    // The window goes (storing the settings), then the settings leave force.
    ~SettingsInForce();
    SettingsInForce(const SettingsInForce&) = delete;
    SettingsInForce& operator=(const SettingsInForce&) = delete;

    // The settings window, made on the first call.
    TPropsForm& window();
    bool hasWindow() const { return m_window != nullptr; }

private:
    StoredSettings m_stored;
    std::unique_ptr<TPropsForm> m_window;
};

} // namespace kestrel
