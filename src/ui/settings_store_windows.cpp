// The settings on Windows: the registry key of the user,
// HKEY_CURRENT_USER\Software\Norvast\Kavelin, whose integers are REG_DWORD
// values and texts REG_SZ values. Values of another type are read as absent;
// a key that cannot be written is told by SyncSettings.

#include "ui/settings_store.h"

OpenedSettings OpenSettings(SettingsUse Use)
{
    if (!TestSettingsFile().isEmpty())
        return OpenSettingsFile(TestSettingsFile(), Use);
    return {std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Norvast"),
                                        QStringLiteral("Kavelin")),
            std::nullopt};
}
