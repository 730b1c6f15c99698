// The settings on Windows: the registry key of the user,
// HKEY_CURRENT_USER\Software\Norvast\Kavelin, whose integers are REG_DWORD
// values and texts REG_SZ values.

#include "ui/settings_store.h"

std::unique_ptr<QSettings> OpenSettings(TextId Refusal)
{
    if (!TestSettingsFile().isEmpty())
        return OpenSettingsFile(TestSettingsFile(), Refusal);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Norvast"),
                                       QStringLiteral("Kavelin"));
}
