#include "folder/paths.h"

#include "folder/file_uri.h"
#include "platform/platform.h"

#include <QDir>
#include <optional>

namespace {

// A byte that is no part of valid UTF-8 (0x80 to 0xFF) is kept as the lone
// surrogate EscapeBase plus the byte.
constexpr char16_t EscapeBase = 0xDC00;
constexpr char16_t FirstEscape = EscapeBase + 0x80;
constexpr char16_t LastEscape = EscapeBase + 0xFF;

bool IsDelimiter(QChar C)
{
#ifdef Q_OS_WIN
    return C == QLatin1Char('/') || C == QLatin1Char('\\') || C == QLatin1Char(':');
#else
    return C == QLatin1Char('/');
#endif
}

qsizetype LastDelimiter(const QString& Path)
{
    for (qsizetype I = Path.size() - 1; I >= 0; --I)
        if (IsDelimiter(Path[I]))
            return I;
    return -1;
}

// The length of the valid UTF-8 sequence that starts at Text[At], or 0 when
// none does there: a stray continuation byte, a sequence cut short or too
// long for its character, a surrogate, or a character past U+10FFFF.
std::size_t ValidSequence(std::string_view Text, std::size_t At)
{
    const auto Byte = [&](std::size_t I) { return static_cast<unsigned char>(Text[I]); };
    const unsigned char Lead = Byte(At);
    if (Lead < 0x80)
        return 1;
    std::size_t Length = 0;
    unsigned char Low = 0x80, High = 0xBF; // the range of the second byte
    if (Lead >= 0xC2 && Lead <= 0xDF) {
        Length = 2;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Length = 3;
        Low = Lead == 0xE0 ? 0xA0 : 0x80;
        High = Lead == 0xED ? 0x9F : 0xBF;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Length = 4;
        Low = Lead == 0xF0 ? 0x90 : 0x80;
        High = Lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (Text.size() - At < Length || Byte(At + 1) < Low || Byte(At + 1) > High)
        return 0;
    for (std::size_t K = 2; K < Length; ++K)
        if ((Byte(At + K) & 0xC0) != 0x80)
            return 0;
    return Length;
}

void AppendUtf8(std::string& Bytes, char32_t Code)
{
    if (Code < 0x80) {
        Bytes += static_cast<char>(Code);
    } else if (Code < 0x800) {
        Bytes += static_cast<char>(0xC0 | Code >> 6);
        Bytes += static_cast<char>(0x80 | (Code & 0x3F));
    } else if (Code < 0x10000) {
        Bytes += static_cast<char>(0xE0 | Code >> 12);
        Bytes += static_cast<char>(0x80 | (Code >> 6 & 0x3F));
        Bytes += static_cast<char>(0x80 | (Code & 0x3F));
    } else {
        Bytes += static_cast<char>(0xF0 | Code >> 18);
        Bytes += static_cast<char>(0x80 | (Code >> 12 & 0x3F));
        Bytes += static_cast<char>(0x80 | (Code >> 6 & 0x3F));
        Bytes += static_cast<char>(0x80 | (Code & 0x3F));
    }
}

// What the character at Path[I] is: a code point (a surrogate pair read as
// one) of Length units, or the byte an escape stands for.
struct Unit
{
    char32_t Code;
    qsizetype Length;
    bool Escape;
};

Unit UnitAt(const QString& Path, qsizetype I)
{
    const char16_t C = Path[I].unicode();
    if (QChar::isHighSurrogate(C) && I + 1 < Path.size() && QChar::isLowSurrogate(Path[I + 1].unicode()))
        return {QChar::surrogateToUcs4(C, Path[I + 1].unicode()), 2, false};
    if (C >= FirstEscape && C <= LastEscape)
        return {static_cast<char32_t>(C - EscapeBase), 1, true};
    return {QChar::isSurrogate(C) ? char32_t(QChar::ReplacementCharacter) : char32_t(C), 1, false};
}

} // namespace

std::string NativePath(const QString& Path)
{
    std::string Bytes;
    Bytes.reserve(static_cast<std::size_t>(Path.size()));
    for (qsizetype I = 0; I < Path.size();) {
        const Unit U = UnitAt(Path, I);
        if (U.Escape)
            Bytes += static_cast<char>(U.Code);
        else
            AppendUtf8(Bytes, U.Code);
        I += U.Length;
    }
    return Bytes;
}

QString PathFromNative(std::string_view Native)
{
    // Decoded here, not by Qt, which drops a byte order mark at the start
    // (a character of the name like any other).
    QString Path;
    Path.reserve(static_cast<qsizetype>(Native.size()));
    for (std::size_t I = 0; I < Native.size();) {
        const auto Byte = static_cast<unsigned char>(Native[I]);
        const std::size_t Length = ValidSequence(Native, I);
        if (Length == 0) {
            Path += QChar(static_cast<char16_t>(EscapeBase + Byte));
            ++I;
            continue;
        }
        char32_t Code = Length == 1 ? Byte : Byte & (0xFF >> (Length + 1));
        for (std::size_t K = 1; K < Length; ++K)
            Code = Code << 6 | (static_cast<unsigned char>(Native[I + K]) & 0x3F);
        Path += QChar::fromUcs4(Code);
        I += Length;
    }
    return Path;
}

QString ShownPath(const QString& Path)
{
    QString Shown = Path;
    for (qsizetype I = 0; I < Shown.size();) {
        const Unit U = UnitAt(Shown, I);
        if (U.Escape)
            Shown[I] = QChar::ReplacementCharacter;
        I += U.Length;
    }
    return Shown;
}

QString PathOfUrl(const QUrl& Url)
{
    if (!Url.isLocalFile())
        return {};
    // Qt would read the escaped bytes as text; the core keeps them, and
    // refuses what names no local file (another machine, an escaped "/").
    const std::optional<std::string> Local = LocalPathOfUri(Url.toEncoded().toStdString());
#ifdef Q_OS_WIN
    if (!Local && !Url.host().isEmpty())
        return Url.toLocalFile(); // a share on another machine, \\server\share
#endif
    return Local ? PathFromNative(*Local) : QString();
}

QString AbsolutePath(const QString& Path)
{
    // Text only: QFileInfo would turn the path into bytes and back as text,
    // and so does Qt's current folder, whose name need be no text either.
    if (QDir::isAbsolutePath(Path))
        return QDir::cleanPath(Path);
    const std::string Folder = platform::CurrentFolder();
    return Folder.empty() ? QString() : QDir::cleanPath(AddBackslash(PathFromNative(Folder)) + Path);
}

bool IsFile(const QString& Path)
{
    const platform::PathKind Kind = platform::KindOf(NativePath(Path));
    return Kind != platform::PathKind::Missing && Kind != platform::PathKind::Directory;
}

bool FileMissing(const QString& Path) { return !IsFile(Path); }

bool IsDirectory(const QString& Path) { return platform::KindOf(NativePath(Path)) == platform::PathKind::Directory; }

bool NameUnreadable(const QString& Path)
{
    return Path.contains(QChar::ReplacementCharacter) &&
           platform::KindOf(NativePath(Path)) == platform::PathKind::Missing;
}

QString AddBackslash(const QString& Path)
{
    if (Path.isEmpty() || IsDelimiter(Path.back()))
        return Path;
    return Path + QLatin1Char('/');
}

QString NamePart(const QString& Path) { return Path.mid(LastDelimiter(Path) + 1); }

QString FolderPart(const QString& Path) { return Path.left(LastDelimiter(Path) + 1); }
