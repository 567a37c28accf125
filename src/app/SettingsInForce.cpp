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
    setSettings(&m_stored);
    makePropsForm = [this] { return &window(); };
    if (m_stored.problem())
        showError(*m_stored.problem());
}

SettingsInForce::~SettingsInForce()
{
    makePropsForm = nullptr;
    m_window.reset();
    if (settingsInForce(&m_stored))
        setSettings(nullptr);
    setMonthes(nullptr);
}

TPropsForm& SettingsInForce::window()
{
    if (!m_window) {
        // The window restores the file anew; what is not stored comes with it.
        auto w = std::make_unique<TPropsForm>();
        w->setAliasLab(m_stored.aliasLab());
        PropsForm = w.get();
        setSettings(w.get());
        m_window = std::move(w);
    }
    return *m_window;
}

} // namespace kestrel
