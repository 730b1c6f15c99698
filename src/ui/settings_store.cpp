#include "ui/settings_store.h"

#include "folder/paths.h"
#include "platform/platform.h"

#include <cstdio>

namespace {

QString& SettingsFile()
{
    static QString Path;
    return Path;
}

// The file at Path, or the lock file beside it, that is there and is no
// regular file; empty when there is none.
QString NotRegularStoreFile(const QString& Path)
{
    for (const QString& Name : {Path, Path + QStringLiteral(".lock")}) {
        const platform::PathKind Kind = platform::KindOf(NativePath(Name));
        if (Kind != platform::PathKind::Missing && Kind != platform::PathKind::RegularFile)
            return Name;
    }
    return {};
}

} // namespace

void UseSettingsFile(const QString& Path) { SettingsFile() = Path; }

const QString& TestSettingsFile() { return SettingsFile(); }

std::unique_ptr<QSettings> OpenSettingsFile(const QString& Path, TextId Refusal)
{
    if (const QString Odd = NotRegularStoreFile(Path); !Odd.isEmpty()) {
        std::fprintf(stderr, "kavelin: %s\n", FormatText(Message(Refusal), NativePath(Odd)).c_str());
        return nullptr;
    }
    return std::make_unique<QSettings>(Path, QSettings::IniFormat);
}
