#pragma once

// The per-user store of the window's settings, read once when the window is
// made and written once when it closes: the registry on Windows
// (HKEY_CURRENT_USER\Software\Norvast\Kavelin, settings_store_windows.cpp),
// an INI file elsewhere (Norvast/Kavelin.conf in the user's configuration
// folder, settings_store_posix.cpp).

#include "texts/messages.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// What the store could not do, for the window to say: a text of the table
// and what goes into its placeholders, in order.
struct SettingsProblem
{
    TextId Text;
    QStringList Args;
};

// The problem's text in the message language (the window's interface
// language once it has chosen one); names in it as they were given.
QString SettingsProblemText(const SettingsProblem& Problem);

enum class SettingsUse { Read, Write };

// The store opened to read the settings from, or to write them into.
struct OpenedSettings
{
    // None when there is nothing to read, or when the store cannot be used.
    std::unique_ptr<QSettings> Store;
    // Why the store could not be used; said on standard error as well.
    std::optional<SettingsProblem> Problem;
};

// The store, for Use.
OpenedSettings OpenSettings(SettingsUse Use);

// Writes what was put into Store (opened for writing); the problem when it
// did not reach the store.
std::optional<SettingsProblem> SyncSettings(QSettings& Store);

// Tests keep the settings in an INI file of their own, on every platform;
// an empty Path gives the platform's store back.
void UseSettingsFile(const QString& Path);

// For the platform files: the file tests named, or empty.
const QString& TestSettingsFile();

// The INI file at Path as the store.
//
// It is no store, and the problem says so, when Path or the lock file the
// store writes beside it is there and is no regular file: the store waits on
// the files it opens, and a FIFO there would hang the window for good, and
// every later start with it, the single-instance channel being claimed. One
// look at each never waits.
//
// A file that cannot be read (larger than 64 KiB, not readable, no INI file)
// is not read, and the problem says so. Writing then keeps it first, renamed
// beside itself to a name that no file has (Path.unreadable,
// Path.unreadable.2, ...), and writes the settings anew; so does writing a
// file that the last read found unreadable.
OpenedSettings OpenSettingsFile(const QString& Path, SettingsUse Use);
