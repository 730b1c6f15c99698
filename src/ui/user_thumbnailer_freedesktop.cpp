#include "ui/user_thumbnailer_freedesktop.h"

#include "folder/paths.h"
#include "platform/platform.h"
#include "texts/texts.h"
#include "viewer/kavelin_error.h"

#include <QByteArray>
#include <QDir>
#include <QMap>
#include <QUrl>
#include <QtEndian>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const QString& Text) { throw KavelinError(Text.toStdString()); }

// An environment variable's value as the path its bytes name.
QString PathVariable(const char* Name)
{
    const QByteArray Value = qgetenv(Name);
    return PathFromNative(std::string_view(Value.constData(), static_cast<std::size_t>(Value.size())));
}

// Only a path from the root counts: a relative one would name a folder that
// depends on where the program was started (Qt would also take ":..." for
// one of its resources).
bool IsAbsolute(const QString& Path) { return !Path.startsWith(QLatin1Char(':')) && QDir::isAbsolutePath(Path); }

// An XDG base folder: what Variable holds when that is an absolute path,
// else Fallback in the home folder (a relative value is ignored, as the XDG
// rules ask).
QString XdgFolder(const char* Variable, const char* Fallback)
{
    const QString Set = PathVariable(Variable);
    if (IsAbsolute(Set))
        return QDir::cleanPath(Set);
    const QString Home = PathVariable("HOME");
    if (!IsAbsolute(Home))
        Fail(sHomeUnknown);
    return QDir::cleanPath(Home + QLatin1Char('/') + QLatin1String(Fallback));
}

// A value as a key file holds it: backslashes and the characters that would
// break its line escaped.
QString KeyFileValue(const QString& Value)
{
    QString Escaped;
    for (const QChar C : Value) {
        switch (C.unicode()) {
        case u'\\': Escaped += QStringLiteral("\\\\"); break;
        case u'\n': Escaped += QStringLiteral("\\n"); break;
        case u'\r': Escaped += QStringLiteral("\\r"); break;
        case u'\t': Escaped += QStringLiteral("\\t"); break;
        default: Escaped += C; break;
        }
    }
    return Escaped;
}

// A path as one argument of an Exec line: in double quotes, inside which the
// characters that stay special there (" ` $ \) are escaped; and "%" doubled,
// since a single one starts a field code.
QString ExecArgument(const QString& Path)
{
    QString Quoted = QStringLiteral("\"");
    for (const QChar C : Path) {
        if (C == u'"' || C == u'`' || C == u'$' || C == u'\\')
            Quoted += QLatin1Char('\\');
        else if (C == u'%')
            Quoted += QLatin1Char('%');
        Quoted += C;
    }
    return Quoted + QLatin1Char('"');
}

// A compressed text of a PNG file (a zlib stream), inflated; empty when it
// is too long to be a record's text or broken.
QByteArray Inflated(const QByteArray& Stream)
{
    constexpr qsizetype MostBytes = 4096; // an URI; this keeps what inflating makes small
    if (Stream.size() > MostBytes)
        return {};
    // qUncompress takes the stream behind the size it is expected to have,
    // which is only where it starts.
    QByteArray Framed(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(Stream.size() * 4), Framed.data());
    return qUncompress(Framed + Stream);
}

// The texts of a PNG file (its tEXt, zTXt and iTXt chunks), by key; none
// when Bytes is no PNG file. Read chunk by chunk, without decoding a picture.
QMap<QString, QString> PngTexts(const QByteArray& Bytes)
{
    QMap<QString, QString> Texts;
    static const QByteArray Signature("\x89PNG\r\n\x1a\n", 8);
    if (!Bytes.startsWith(Signature))
        return Texts;
    for (qsizetype At = Signature.size(); At + 12 <= Bytes.size();) {
        const quint32 Length = qFromBigEndian<quint32>(Bytes.constData() + At);
        const QByteArray Type = Bytes.mid(At + 4, 4);
        if (Length > static_cast<quint32>(Bytes.size() - At - 12))
            break; // cut off
        const QByteArray Data = Bytes.mid(At + 8, Length);
        At += 12 + Length;
        if (Type == "IEND")
            break;
        // Every text chunk starts with its key and a zero byte.
        const qsizetype End = Data.indexOf('\0');
        if (End <= 0)
            continue;
        const QString Key = QString::fromLatin1(Data.left(End));
        if (Type == "tEXt") {
            Texts[Key] = QString::fromLatin1(Data.mid(End + 1));
        } else if (Type == "zTXt" && Data.size() > End + 1 && Data[End + 1] == 0) {
            Texts[Key] = QString::fromLatin1(Inflated(Data.mid(End + 2)));
        } else if (Type == "iTXt" && Data.size() > End + 2 && Data[End + 2] == 0) {
            // After the compression flag and method, the language and the
            // translated key, each ended by a zero byte.
            const bool Compressed = Data[End + 1] != 0;
            const qsizetype Language = Data.indexOf('\0', End + 3);
            const qsizetype Translated = Language < 0 ? -1 : Data.indexOf('\0', Language + 1);
            if (Translated >= 0) {
                const QByteArray Text = Data.mid(Translated + 1);
                Texts[Key] = QString::fromUtf8(Compressed ? Inflated(Text) : Text);
            }
        }
    }
    return Texts;
}

// Whether a failure record (a PNG file) is that of a BMP file: by the type
// that its maker noted, else by the name of the file it names.
bool IsBmpFailure(const QByteArray& Record)
{
    const QMap<QString, QString> Texts = PngTexts(Record);
    const QString Uri = Texts.value(QStringLiteral("Thumb::URI"));
    if (Uri.isEmpty())
        return false; // no failure record of a file
    const QString Type = Texts.value(QStringLiteral("Thumb::Mimetype")).toLower();
    if (!Type.isEmpty())
        return Type == u"image/bmp" || Type == u"image/x-bmp" || Type == u"image/x-ms-bmp";
    const QString Name = QUrl(Uri).path(QUrl::FullyDecoded);
    return Name.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive) ||
           Name.endsWith(QLatin1String(".dib"), Qt::CaseInsensitive);
}

// What a name is, its last part not followed.
enum class EntryKind { Missing, Link, File, Folder, Other };

EntryKind KindOfEntry(const std::string& Path)
{
    struct stat Info;
    if (::lstat(Path.c_str(), &Info) != 0)
        return EntryKind::Missing;
    return S_ISLNK(Info.st_mode)   ? EntryKind::Link
           : S_ISREG(Info.st_mode) ? EntryKind::File
           : S_ISDIR(Info.st_mode) ? EntryKind::Folder
                                   : EntryKind::Other;
}

bool IsProgram(const std::string& Path)
{
    return platform::KindOf(Path) == platform::PathKind::RegularFile && ::access(Path.c_str(), X_OK) == 0;
}

QString SystemReason() { return QString::fromLocal8Bit(platform::ErrorText(errno).c_str()); }

// Removes the name Path (a link, not what it leads to).
void RemoveName(const std::string& Path)
{
    if (::unlink(Path.c_str()) != 0)
        Fail(FormatText(sCannotRemove, {ShownPath(PathFromNative(Path)), SystemReason()}));
}

// Makes Folder and the folders above it that are missing, for the user
// alone, as the XDG rules ask of folders that a program makes there.
void MakeFolders(const std::string& Folder)
{
    struct stat Info;
    if (Folder.empty() || ::stat(Folder.c_str(), &Info) == 0)
        return; // something that is no folder fails the write that follows
    const std::size_t Slash = Folder.find_last_of('/');
    if (Slash != std::string::npos && Slash > 0)
        MakeFolders(Folder.substr(0, Slash));
    if (::mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST)
        Fail(FormatText(sCannotMakeFolder, {ShownPath(PathFromNative(Folder)), SystemReason()}));
}

// A folder opened by its name in Parent, a link in its place not followed,
// and the names in it.
class OpenFolder
{
public:
    OpenFolder(int Parent, const std::string& Name)
    {
        const int Handle = ::openat(Parent, Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        FListing = Handle < 0 ? nullptr : ::fdopendir(Handle);
        if (Handle >= 0 && !FListing)
            ::close(Handle);
    }
    ~OpenFolder()
    {
        if (FListing)
            ::closedir(FListing);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    explicit operator bool() const { return FListing != nullptr; }
    int Handle() const { return ::dirfd(FListing); }
    std::vector<std::string> Names()
    {
        std::vector<std::string> Found;
        while (const dirent* Entry = ::readdir(FListing)) {
            const std::string_view Name = Entry->d_name;
            if (Name != "." && Name != "..")
                Found.emplace_back(Name);
        }
        return Found;
    }

private:
    DIR* FListing = nullptr;
};

// The bytes of Name in Folder when it is a regular file of this user, of a
// failure record's size at most: a link is not followed, and a FIFO or a
// device is never opened. None otherwise.
std::optional<QByteArray> OwnRecord(int Folder, const std::string& Name)
{
    constexpr off_t MostBytes = 64 * 1024; // a record is a 1 x 1 picture and a few texts
    struct stat Info;
    if (::fstatat(Folder, Name.c_str(), &Info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(Info.st_mode) ||
        Info.st_uid != ::geteuid() || Info.st_size > MostBytes)
        return std::nullopt;
    const int Handle = ::openat(Folder, Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (Handle < 0)
        return std::nullopt;
    // The file opened must be the one looked at.
    struct stat Opened;
    std::optional<QByteArray> Bytes;
    if (::fstat(Handle, &Opened) == 0 && S_ISREG(Opened.st_mode) && Opened.st_dev == Info.st_dev &&
        Opened.st_ino == Info.st_ino) {
        Bytes.emplace(static_cast<qsizetype>(MostBytes), '\0');
        qsizetype Got = 0;
        while (Got < Bytes->size()) {
            const ssize_t Read = ::read(Handle, Bytes->data() + Got, static_cast<std::size_t>(Bytes->size() - Got));
            if (Read < 0 && errno == EINTR)
                continue;
            if (Read <= 0)
                break;
            Got += Read;
        }
        Bytes->truncate(Got);
    }
    ::close(Handle);
    return Bytes;
}


} // namespace

QString UserThumbnailerPath()
{
    return XdgFolder("XDG_DATA_HOME", ".local/share") + QStringLiteral("/thumbnailers/kavelin.thumbnailer");
}

QString CacheHome() { return XdgFolder("XDG_CACHE_HOME", ".cache"); }

QString ThumbnailerEntryText(const QString& RenderPath)
{
    return QStringLiteral("# Kavelin's thumbnailer for this account; kavelin --thumbnails off removes it.\n"
                          "[Thumbnailer Entry]\n"
                          "TryExec=") +
           KeyFileValue(RenderPath) + QStringLiteral("\nExec=") + KeyFileValue(ExecArgument(RenderPath)) +
           QStringLiteral(" --thumbnail %s %u %o\n"
                          "MimeType=image/bmp;image/x-bmp;\n");
}

QString ThumbnailerReport(const ThumbnailerChange& Change)
{
    const QString Entry = ShownPath(Change.EntryPath);
    const QString Done = Change.On       ? FormatText(sThumbnailsOn, {Entry, ShownPath(Change.RenderPath)})
                         : Change.WasThere ? FormatText(sThumbnailsOff, Entry)
                                           : FormatText(sThumbnailsWereOff, Entry);
    return Done + QLatin1Char('\n') + FormatText(sThumbnailFailuresCleared, QString::number(Change.FailuresCleared));
}

bool UserThumbnailerPresent()
{
    try {
        const EntryKind Kind = KindOfEntry(NativePath(UserThumbnailerPath()));
        return Kind == EntryKind::File || Kind == EntryKind::Link;
    } catch (const KavelinError&) {
        return false; // no home folder: no entry there either
    }
}

ThumbnailerChange ChooseThumbnailer(bool On, const QString& ProgramFolder)
{
    ThumbnailerChange Change;
    Change.On = On;
    Change.EntryPath = UserThumbnailerPath();
    const QString Cache = CacheHome(); // known before anything changes
    const std::string Entry = NativePath(Change.EntryPath);
    const EntryKind Kind = KindOfEntry(Entry);
    Change.WasThere = Kind != EntryKind::Missing;
    if (Kind == EntryKind::Folder)
        Fail(FormatText(sIsFolder, ShownPath(Change.EntryPath)));
    if (Kind == EntryKind::Other)
        Fail(FormatText(sNotRegularFile, ShownPath(Change.EntryPath)));
    if (On) {
        Change.RenderPath = QDir::cleanPath(ProgramFolder + QStringLiteral("/kavelin-render"));
        if (!IsProgram(NativePath(Change.RenderPath)))
            Fail(FormatText(sRenderNotFound, ShownPath(Change.RenderPath)));
        // A key file holds text only: a path of other bytes cannot be named.
        if (ShownPath(Change.RenderPath) != Change.RenderPath)
            Fail(FormatText(sPathNotText, ShownPath(Change.RenderPath)));
        MakeFolders(NativePath(FolderPart(Change.EntryPath).chopped(1)));
        // A link in the entry's place (to the system's entry, say) would
        // have the file it leads to written: the entry becomes a file of
        // its own.
        if (Kind == EntryKind::Link)
            RemoveName(Entry);
        const QByteArray Text = ThumbnailerEntryText(Change.RenderPath).toUtf8();
        platform::WriteFileReplacing(Entry, [&](const platform::WriteBytes& Write) {
            Write(reinterpret_cast<const std::uint8_t*>(Text.constData()), static_cast<std::size_t>(Text.size()));
        });
    } else if (Change.WasThere) {
        RemoveName(Entry);
    }
    Change.FailuresCleared = ClearBmpThumbnailFailures(Cache);
    return Change;
}

int ClearBmpThumbnailFailures(const QString& CacheHome)
{
    OpenFolder Failures(AT_FDCWD, NativePath(CacheHome + QStringLiteral("/thumbnails/fail")));
    if (!Failures)
        return 0;
    int Cleared = 0;
    // One folder per program that made the records.
    for (const std::string& Maker : Failures.Names()) {
        OpenFolder Records(Failures.Handle(), Maker);
        if (!Records)
            continue; // a file, or a link
        for (const std::string& Name : Records.Names()) {
            const std::optional<QByteArray> Record = OwnRecord(Records.Handle(), Name);
            if (Record && IsBmpFailure(*Record) && ::unlinkat(Records.Handle(), Name.c_str(), 0) == 0)
                ++Cleared;
        }
    }
    return Cleared;
}

