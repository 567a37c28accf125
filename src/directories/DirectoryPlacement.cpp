/*
 * Each call opens the settings file anew for one window's section. Both directions run inside
 * guarded(), so a settings failure does not keep a window from opening or closing.
 */
#include "directories/DirectoryPlacement.h"

#include "controls/Prompter.h"
#include "controls/ScreenFit.h"
#include "data/IniFile.h"

#include <QWidget>

namespace kestrel {

QString directoriesIniPath()
{
    return settingsFile(QString::fromLatin1(DirectoriesIni));
}

void restoreFormPlacement(QWidget& window, const QString& section)
{
    guarded([&] {
        const IniFile ini(directoriesIniPath());
        // Without a stored placement the window stays where it is.
        if (const auto placement = ini.readPlacement(section))
            restorePlacement(window, *placement);
    });
}

void storeFormPlacement(const QWidget& window, const QString& section)
{
    guarded([&] {
        IniFile ini(directoriesIniPath());
        ini.writePlacement(section, placementOf(window));
        ini.save();
    });
}

} // namespace kestrel
