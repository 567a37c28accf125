/*
 * Serves the program's settings from the stored file until the settings window exists and from the
 * window afterwards. Reads go through current(), which picks the source at each call. The
 * constructor installs hooks that capture this object, so the destructor has to take them down.
 */
#include "app/SettingsInForce.h"

#include "controls/Prompter.h"
#include "settings/window/PropsForm.h"
#include "words/DateUtilities.h"

namespace kestrel {

SettingsInForce::SettingsInForce() : m_stored(StoredSettings::fromFile())
{
    setMonthes([this] { return m_stored.monthes(); });
    restoreMoneyWords(m_stored);
    TPropsForm::applyYearDigits(m_stored.yearDigits());
    setSettings(this);
    makePropsForm = [this] { return &window(); };
    if (m_stored.problem())
        showError(*m_stored.problem());
}

SettingsInForce::~SettingsInForce()
{
    // The factory goes first, so that it cannot build a new window while the old one is being
    // destroyed.
    makePropsForm = nullptr;
    m_window.reset();
    // Another object may have been put in force meanwhile; its registration is left alone.
    if (settingsInForce(this))
        setSettings(nullptr);
    setMonthes(nullptr);
}

TPropsForm& SettingsInForce::window()
{
    if (!m_window) {
        // The window restores the file anew; what is not stored comes with it.
        m_window = std::make_unique<TPropsForm>();
        m_window->setAliasLab(m_stored.aliasLab());
        PropsForm = m_window.get();
    }
    return *m_window;
}

const Settings& SettingsInForce::current() const
{
    if (m_window)
        return *m_window;
    return m_stored;
}

QVariant SettingsInForce::value(SettingId id) const
{
    return current().value(id);
}

QString SettingsInForce::aliasLab() const
{
    return current().aliasLab();
}

void SettingsInForce::setAliasLab(const QString& folder)
{
    // m_stored keeps the folder for a window made later, while an existing window is what
    // current() reads.
    m_stored.setAliasLab(folder);
    if (m_window)
        m_window->setAliasLab(folder);
}

void SettingsInForce::setDefLab(const QString& shortName)
{
    if (m_window)
        m_window->setDefLab(shortName);
    else
        m_stored.setDefLab(shortName);
}

} // namespace kestrel
