#include "ui/settings_store.h"

#include "folder/paths.h"
#include "platform/platform.h"
#include "texts/texts.h"

#include <QFile>

#include <cstdint>
#include <cstdio>

namespace {

// A settings file larger than this is not read: the window's fifteen values
// take a few hundred bytes, and the store reads its file whole, twice over.
constexpr std::uint64_t MostBytes = 64 * 1024;

QString& SettingsFile()
{
    static QString Path;
    return Path;
}

// The settings file that the last read found unreadable: writing keeps it
// before replacing it.
QString& FoundUnreadable()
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

// Says Problem on standard error, and hands it on.
SettingsProblem Reported(SettingsProblem Problem)
{
    std::fprintf(stderr, "kavelin: %s\n", NativePath(SettingsProblemText(Problem)).c_str());
    return Problem;
}

// The name a settings file at Path that cannot be read is kept under: the
// first of Path.unreadable, Path.unreadable.2, ... that no file has; empty
// when none of the first thousand is free.
QString KeptName(const QString& Path)
{
    for (int N = 1; N <= 1000; ++N) {
        QString Name = Path + QStringLiteral(".unreadable");
        if (N > 1)
            Name += QLatin1Char('.') + QString::number(N);
        if (platform::KindOf(NativePath(Name)) == platform::PathKind::Missing)
            return Name;
    }
    return {};
}

// The INI file at Path, a regular file or none, read; none, with the
// problem, when it cannot be read.
OpenedSettings ReadStoreFile(const QString& Path)
{
    const platform::PathStatus Status = platform::StatusOf(NativePath(Path));
    if (Status.Kind == platform::PathKind::RegularFile) {
        if (Status.Size > MostBytes)
            return {nullptr, SettingsProblem{TextId::sSettingsTooLarge,
                                             {Path, QString::number(MostBytes / 1024), KeptName(Path)}}};
        QFile File(Path);
        if (!File.open(QIODevice::ReadOnly))
            return {nullptr, SettingsProblem{TextId::sSettingsUnreadable, {Path, File.errorString(), KeptName(Path)}}};
    }
    auto Store = std::make_unique<QSettings>(Path, QSettings::IniFormat);
    Store->allKeys(); // the store parses a section when it is first asked for
    if (Store->status() == QSettings::FormatError)
        return {nullptr, SettingsProblem{TextId::sSettingsNotIni, {Path, KeptName(Path)}}};
    return {std::move(Store), std::nullopt};
}

} // namespace

QString SettingsProblemText(const SettingsProblem& Problem)
{
    return FormatText(QString::fromStdString(Message(Problem.Text)), Problem.Args);
}

std::optional<SettingsProblem> SyncSettings(QSettings& Store)
{
    Store.sync();
    if (Store.status() == QSettings::NoError)
        return std::nullopt;
    return Reported({TextId::sSettingsNotWritten, {Store.fileName()}});
}

void UseSettingsFile(const QString& Path) { SettingsFile() = Path; }

const QString& TestSettingsFile() { return SettingsFile(); }

OpenedSettings OpenSettingsFile(const QString& Path, SettingsUse Use)
{
    const bool Reading = Use == SettingsUse::Read;
    if (const QString Odd = NotRegularStoreFile(Path); !Odd.isEmpty())
        return {nullptr, Reported({Reading ? TextId::sSettingsNotRead : TextId::sSettingsNotSaved, {Odd}})};
    if (Reading || FoundUnreadable() != Path) {
        OpenedSettings Read = ReadStoreFile(Path);
        if (Reading) {
            FoundUnreadable() = Read.Problem ? Path : QString();
            if (Read.Problem)
                Reported(*Read.Problem);
        }
        if (Reading || !Read.Problem)
            return Read;
    }
    // A file that cannot be read is kept, under a name of its own, before
    // the settings replace it.
    if (platform::KindOf(NativePath(Path)) != platform::PathKind::Missing) {
        const QString Kept = KeptName(Path);
        if (Kept.isEmpty() || !QFile::rename(Path, Kept))
            return {nullptr, Reported({TextId::sSettingsNotWritten, {Path}})};
    }
    FoundUnreadable().clear();
    return {std::make_unique<QSettings>(Path, QSettings::IniFormat), std::nullopt};
}
