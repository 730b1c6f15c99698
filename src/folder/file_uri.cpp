#include "folder/file_uri.h"

#include <cstddef>

namespace {

bool IsLetter(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }

char Lower(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

// Lowered must already be in lower case, and From must not exceed Text.size(), or the unsigned
// subtraction wraps. Only a prefix is compared; text may follow it.
bool SameIgnoringCase(const std::string& Text, std::size_t From, const std::string& Lowered)
{
    if (Text.size() - From < Lowered.size())
        return false;
    for (std::size_t I = 0; I < Lowered.size(); ++I)
        if (Lower(Text[From + I]) != Lowered[I])
            return false;
    return true;
}

// The value of one hexadecimal digit, or -1.
int HexValue(char C)
{
    if (IsDigit(C))
        return C - '0';
    const char L = Lower(C);
    return L >= 'a' && L <= 'f' ? L - 'a' + 10 : -1;
}

} // namespace

bool IsUri(const std::string& Text)
{
    if (Text.empty() || !IsLetter(Text[0]))
        return false;
    std::size_t I = 1;
    // Stops at the first character no scheme may hold: index 4 in "file:/tmp". A plain "x.bmp"
    // runs to the end, where compare is still allowed and finds no match.
    while (I < Text.size() && (IsLetter(Text[I]) || IsDigit(Text[I]) || Text[I] == '+' || Text[I] == '-' ||
                               Text[I] == '.'))
        ++I;
    // "file:/tmp/x.bmp": a file URI without an authority.
    return Text.compare(I, 3, "://") == 0 || (I == 4 && SameIgnoringCase(Text, 0, "file:/"));
}

std::optional<std::string> LocalPathOfUri(const std::string& Uri)
{
    const std::string Scheme = "file:";
    if (!SameIgnoringCase(Uri, 0, Scheme))
        return std::nullopt;
    // The path follows the scheme at once ("file:/tmp/x.bmp"), or an
    // authority after "//" that names this machine.
    std::size_t PathStart = Scheme.size();
    if (Uri.compare(PathStart, 2, "//") == 0) {
        const std::size_t HostStart = PathStart + 2;
        PathStart = Uri.find('/', HostStart);
        if (PathStart == std::string::npos)
            return std::nullopt;
        const std::size_t HostLength = PathStart - HostStart;
        if (HostLength != 0 && !(HostLength == 9 && SameIgnoringCase(Uri, HostStart, "localhost")))
            return std::nullopt;
    } else if (Uri.compare(PathStart, 1, "/") != 0) {
        return std::nullopt;
    }

    std::string Path;
    for (std::size_t I = PathStart; I < Uri.size(); ++I) {
        const char C = Uri[I];
        // Tested before decoding, so "%23" still puts a "#" into the name.
        if (C == '#')
            return std::nullopt;
        if (C != '%') {
            Path += C;
            continue;
        }
        if (I + 2 >= Uri.size())
            return std::nullopt;
        const int High = HexValue(Uri[I + 1]);
        const int Low = HexValue(Uri[I + 2]);
        if (High < 0 || Low < 0)
            return std::nullopt;
        // "%E9" gives 14 * 16 + 9 = 233, kept as one raw byte.
        const char Byte = static_cast<char>(High * 16 + Low);
        if (Byte == '\0' || Byte == '/')
            return std::nullopt;
        Path += Byte;
        // Skips the two digits; the loop's own step passes the "%".
        I += 2;
    }
#ifdef _WIN32
    // "/C:/dir/x.bmp": the drive's path.
    if (Path.size() >= 3 && IsLetter(Path[1]) && Path[2] == ':')
        Path.erase(0, 1);
#endif
    return Path;
}
