#include "ui/shortcut_keys.h"

#include <Qt>
#include <iterator>

namespace {

// The letters of the US layout by XKB key code, from Q (24) on.
constexpr char XkbLetters[] = "QWERTYUIOP"  // 24 to 33
                              "\0\0\0\0"    // 34 to 37: brackets, Return, Control
                              "ASDFGHJKL"   // 38 to 46
                              "\0\0\0\0\0"  // 47 to 51: punctuation, Shift, backslash
                              "ZXCVBNM";    // 52 to 58
constexpr std::uint32_t FirstXkbLetter = 24;

// The letter of the US layout on the physical key, or 0.
int PhysicalLetter(NativeKeyCodes Codes, std::uint32_t ScanCode, std::uint32_t VirtualKey)
{
    switch (Codes) {
    case NativeKeyCodes::Xkb:
        if (ScanCode >= FirstXkbLetter && ScanCode - FirstXkbLetter < std::size(XkbLetters) - 1)
            return XkbLetters[ScanCode - FirstXkbLetter];
        return 0;
    case NativeKeyCodes::Windows:
        return VirtualKey >= 'A' && VirtualKey <= 'Z' ? static_cast<int>(VirtualKey) : 0;
    case NativeKeyCodes::None: break;
    }
    return 0;
}

// A key that types a letter of a script other than Latin, or nothing known.
bool NonLatinOrUnknown(int Key)
{
    if (Key == 0 || Key == Qt::Key_unknown)
        return true;
    if (Key < 0 || Key > 0x10FFFF)
        return false; // a key that types no character: Escape, F1, the arrows, ...
    const auto Character = static_cast<char32_t>(Key);
    return QChar::isLetter(Character) && QChar::script(Character) != QChar::Script_Latin;
}

} // namespace

NativeKeyCodes NativeKeyCodesOf(const QString& PlatformName)
{
    if (PlatformName == QLatin1String("xcb") || PlatformName.startsWith(QLatin1String("wayland")))
        return NativeKeyCodes::Xkb;
    if (PlatformName == QLatin1String("windows"))
        return NativeKeyCodes::Windows;
    return NativeKeyCodes::None;
}

int ShortcutKey(int Key, NativeKeyCodes Codes, std::uint32_t ScanCode, std::uint32_t VirtualKey)
{
    if (!NonLatinOrUnknown(Key))
        return Key;
    const int Letter = PhysicalLetter(Codes, ScanCode, VirtualKey);
    return Letter ? Qt::Key_A + (Letter - 'A') : Key;
}
