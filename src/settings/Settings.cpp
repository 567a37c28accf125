#include "settings/Settings.h"

#include "settings/StoredSettings.h"
#include "words/Dig2Str.h"

namespace kestrel {

namespace {

Settings* g_source = nullptr;

// Item index of a two-item choice of gender; -1 (none chosen) changes nothing.
void applyGender(int index, void (*setter)(Gender))
{
    if (index == 0)
        setter(Gender::Male);
    else if (index >= 1)
        setter(Gender::Female);
}

} // namespace

Settings& settings()
{
    if (g_source)
        return *g_source;
    // Read again at every call: the file is the settings, and whoever writes it next (a settings
    // window, a test) is seen at once.
    static StoredSettings stored;
    stored.reload();
    return stored;
}

void setSettings(Settings* source)
{
    g_source = source;
}

bool settingsInForce(const Settings* source)
{
    return g_source == source;
}

void restoreMoneyWords(const Settings& s)
{
    setRub1(s.rub1Text());
    setRub2(s.rub2Text());
    setRub3(s.rub3Text());
    applyGender(s.rubSex(), setRubSex);
    setKop1(s.kop1Text());
    setKop2(s.kop2Text());
    setKop3(s.kop3Text());
    applyGender(s.kopSexIndex(), setKopSex);
    setPrintZeroKops(s.printZeroKops());
}

} // namespace kestrel
