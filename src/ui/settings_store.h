#pragma once

// The per-user store of the window's settings, read once when the window is
// made and written once when it closes: the registry on Windows
// (HKEY_CURRENT_USER\Software\Norvast\Kavelin, settings_store_windows.cpp),
// an INI file elsewhere (Norvast/Kavelin.conf in the user's configuration
// folder, settings_store_posix.cpp).

#include "texts/messages.h"

#include <QSettings>
#include <QString>

#include <memory>

// The store; none when it cannot be used, and then the text Refusal says so
// on standard error (in English until the window has chosen its language):
// the settings are neither read nor written.
std::unique_ptr<QSettings> OpenSettings(TextId Refusal);

// Tests keep the settings in an INI file of their own, on every platform;
// an empty Path gives the platform's store back.
void UseSettingsFile(const QString& Path);

// For the platform files: the file tests named, or empty.
const QString& TestSettingsFile();

// The INI file at Path as the store; none, with Refusal said, when Path or
// the lock file the store writes beside it is there and is no regular file.
// The store waits on the files it opens: a FIFO there would hang the window
// for good, and every later start with it, the single-instance channel
// being claimed. One look at each never waits.
std::unique_ptr<QSettings> OpenSettingsFile(const QString& Path, TextId Refusal);
