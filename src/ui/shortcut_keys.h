#pragma once

// The key by which a key press is matched against the menu shortcuts. Letter
// shortcuts act by the physical key, as they would in the Latin layout, so
// that they work in any keyboard layout.

#include <QString>
#include <cstdint>

// The layout-independent code a platform gives with each key press.
enum class NativeKeyCodes
{
    None,    // none is known
    Xkb,     // X11 and Wayland: the XKB key code (the evdev scan code plus 8)
    Windows, // Windows: the virtual-key code, 'A' to 'Z' for the letter keys
};

// The codes of the platform Qt runs on, by its name
// (QGuiApplication::platformName()).
NativeKeyCodes NativeKeyCodesOf(const QString& PlatformName);

// Key is the Qt key of the press; ScanCode and VirtualKey its native codes. A
// Latin letter stays as it is, so a Latin layout keeps its own letters (A on
// the key where AZERTY has it). A key that types a letter of another script
// (Cyrillic, Greek, ...) or no known character is taken as the letter its
// physical key has in the US layout, when it is a letter key there. Every
// other key stays as it is.
int ShortcutKey(int Key, NativeKeyCodes Codes, std::uint32_t ScanCode, std::uint32_t VirtualKey);
