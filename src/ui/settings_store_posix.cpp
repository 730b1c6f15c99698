// The settings on X11 and Wayland: an INI file in the user's configuration
// folder, where Qt keeps the settings of Norvast's Kavelin.

#include "ui/settings_store.h"

#include <QStandardPaths>

OpenedSettings OpenSettings(SettingsUse Use)
{
    const QString Path = !TestSettingsFile().isEmpty()
                             ? TestSettingsFile()
                             : QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                   QStringLiteral("/Norvast/Kavelin.conf");
    return OpenSettingsFile(Path, Use);
}
