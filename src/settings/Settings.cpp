#include "settings/Settings.h"

#include "data/Error.h"

namespace kestrel {

namespace {
Settings* g_source = nullptr;
} // namespace

Settings& settings()
{
    if (!g_source)
        throw Error(QStringLiteral("Параметры программы не загружены"));
    return *g_source;
}

void setSettings(Settings* source)
{
    g_source = source;
}

bool settingsInForce(const Settings* source)
{
    return g_source == source;
}

} // namespace kestrel
