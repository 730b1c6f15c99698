// The core's operating-system calls on Windows. Paths arrive as UTF-8 and
// are handed to the system's wide-character calls as UTF-16.

#include "platform/platform.h"

#include "texts/messages.h"
#include "viewer/kavelin_error.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>
#include <io.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

namespace platform {

namespace {

KavelinError NotRegularFile(const std::string& Path)
{
    return KavelinError(FormatText(Message(TextId::sNotRegularFile), FileNameOf(Path)));
}

HANDLE Native(std::intptr_t Handle) { return reinterpret_cast<HANDLE>(Handle); }

std::wstring Utf16(const std::string& Text)
{
    const int Length = static_cast<int>(std::min<std::size_t>(Text.size(), INT_MAX));
    const int Needed = ::MultiByteToWideChar(CP_UTF8, 0, Text.data(), Length, nullptr, 0);
    std::wstring Result(static_cast<std::size_t>(std::max(Needed, 0)), L'\0');
    if (Needed > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, Text.data(), Length, Result.data(), Needed);
    return Result;
}

std::string Utf8(const wchar_t* Text, std::size_t Size)
{
    const int Length = static_cast<int>(std::min<std::size_t>(Size, INT_MAX));
    const int Needed = ::WideCharToMultiByte(CP_UTF8, 0, Text, Length, nullptr, 0, nullptr, nullptr);
    std::string Result(static_cast<std::size_t>(std::max(Needed, 0)), '\0');
    if (Needed > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, Text, Length, Result.data(), Needed, nullptr, nullptr);
    return Result;
}

// The system's text for an error code of the Windows API.
std::string SystemText(DWORD Code)
{
    wchar_t* Buffer = nullptr;
    const DWORD Length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, Code,
        0, reinterpret_cast<wchar_t*>(&Buffer), 0, nullptr);
    std::string Text = Length > 0 ? Utf8(Buffer, Length) : "Error " + std::to_string(Code) + ".";
    ::LocalFree(Buffer);
    while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r' || Text.back() == ' '))
        Text.pop_back();
    return Text;
}

// Opens an existing path without reading or writing it; INVALID_HANDLE_VALUE
// on failure.
HANDLE OpenExisting(const std::wstring& Path, DWORD Access)
{
    return ::CreateFileW(Path.c_str(), Access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The folder part of Path with its last delimiter, or nothing.
std::wstring FolderOf(const std::wstring& Path)
{
    const std::size_t Slash = Path.find_last_of(L"/\\:");
    return Slash == std::wstring::npos ? std::wstring() : Path.substr(0, Slash + 1);
}

// The path of the file a link points to; Path itself when it names no link
// or cannot be resolved.
std::wstring FinalPath(const std::wstring& Path)
{
    const HANDLE File = OpenExisting(Path, 0);
    if (File == INVALID_HANDLE_VALUE)
        return Path;
    std::wstring Result(MAX_PATH, L'\0');
    DWORD Length = ::GetFinalPathNameByHandleW(File, Result.data(), static_cast<DWORD>(Result.size()), 0);
    if (Length >= Result.size()) {
        Result.resize(Length);
        Length = ::GetFinalPathNameByHandleW(File, Result.data(), static_cast<DWORD>(Result.size()), 0);
    }
    ::CloseHandle(File);
    if (Length == 0 || Length >= Result.size())
        return Path;
    Result.resize(Length);
    return Result;
}

} // namespace

std::string ErrorText(int Code) { return std::strerror(Code); }

ReadOnlyFile::ReadOnlyFile(const std::string& Path) : FPath(Path)
{
    // Only a file on a disk is opened: a folder cannot be read, and a pipe or
    // a device is refused as on other systems. The file opened is checked
    // again, in case something else took the name's place in between.
    const std::wstring Name = Utf16(Path);
    const DWORD Attributes = ::GetFileAttributesW(Name.c_str());
    if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY))
        throw NotRegularFile(Path);
    const HANDLE File = OpenExisting(Name, GENERIC_READ);
    if (File == INVALID_HANDLE_VALUE)
        throw KavelinError("Cannot open file \"" + Path + "\". " + SystemText(::GetLastError()));
    BY_HANDLE_FILE_INFORMATION Info;
    if (::GetFileType(File) != FILE_TYPE_DISK || !::GetFileInformationByHandle(File, &Info) ||
        (Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::CloseHandle(File);
        throw NotRegularFile(Path);
    }
    FHandle = reinterpret_cast<std::intptr_t>(File);
    FSpare = std::make_unique<Spare>();
    FSize = static_cast<std::uint64_t>(Info.nFileSizeHigh) << 32 | Info.nFileSizeLow;
    const std::uint64_t Written =
        static_cast<std::uint64_t>(Info.ftLastWriteTime.dwHighDateTime) << 32 | Info.ftLastWriteTime.dwLowDateTime;
    FStamp = {{Info.dwVolumeSerialNumber, static_cast<std::uint64_t>(Info.nFileIndexHigh) << 32 | Info.nFileIndexLow},
              FSize,
              static_cast<std::int64_t>(Written) * 100};
}

// A handle opened for reads that wait takes one read at a time, whatever the
// threads that ask for them: reads made side by side each hold a handle of
// their own while they last, the file's own or one more opened for the same
// file (ReOpenFile, which cannot open another file of the name) when first
// needed. A read that finds them all held goes through the file's own.
struct ReadOnlyFile::Spare
{
    static constexpr std::size_t Count = 4;
    std::array<std::atomic<bool>, Count> Held{};
    std::array<HANDLE, Count> Handle{}; // [0]: none, the file's own is used

    ~Spare()
    {
        for (const HANDLE H : Handle)
            if (H && H != INVALID_HANDLE_VALUE)
                ::CloseHandle(H);
    }

    // A handle of the file held for one read.
    class Hold
    {
    public:
        Hold(HANDLE Own, Spare& Of) : FOf(Of), FHandle(Own)
        {
            while (FSlot < Count && Of.Held[FSlot].exchange(true, std::memory_order_acquire))
                ++FSlot;
            if (FSlot == 0 || FSlot == Count)
                return;
            HANDLE& More = Of.Handle[FSlot];
            if (!More)
                More = ::ReOpenFile(Own, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
            if (More != INVALID_HANDLE_VALUE)
                FHandle = More;
        }
        ~Hold()
        {
            if (FSlot < Count)
                FOf.Held[FSlot].store(false, std::memory_order_release);
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        HANDLE Get() const { return FHandle; }

    private:
        Spare& FOf;
        HANDLE FHandle;
        std::size_t FSlot = 0;
    };
};

ReadOnlyFile::~ReadOnlyFile() { ::CloseHandle(Native(FHandle)); }

std::uint64_t ReadOnlyFile::SizeNow() const
{
    LARGE_INTEGER Bytes;
    return ::GetFileSizeEx(Native(FHandle), &Bytes) ? static_cast<std::uint64_t>(Bytes.QuadPart) : FSize;
}

std::size_t ReadOnlyFile::ReadAt(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count)
{
    const Spare::Hold File(Native(FHandle), *FSpare);
    std::size_t Done = 0;
    while (Done < Count) {
        // A position past what a file can hold reads as the end of the file;
        // so does the part of a read that would reach past it. One call reads
        // at most what a DWORD counts.
        constexpr std::uint64_t Largest = static_cast<std::uint64_t>(INT64_MAX);
        const std::uint64_t At = Position + Done;
        if (At < Position || At >= Largest)
            break;
        const DWORD Want = static_cast<DWORD>(std::min<std::uint64_t>({Count - Done, Largest - At, 1u << 30}));
        OVERLAPPED Where{};
        Where.Offset = static_cast<DWORD>(At);
        Where.OffsetHigh = static_cast<DWORD>(At >> 32);
        DWORD Got = 0;
        if (!::ReadFile(File.Get(), Buffer + Done, Want, &Got, &Where)) {
            const DWORD Code = ::GetLastError();
            if (Code == ERROR_HANDLE_EOF)
                break;
            throw KavelinError("Read error in file \"" + FPath + "\". " + SystemText(Code));
        }
        if (Got == 0)
            break;
        Done += Got;
    }
    return Done;
}

void ReadOnlyFile::WillNeed(std::uint64_t, std::uint64_t)
{
    // Windows reads ahead on its own for reads in file order; there is no
    // hint for a range of a file that is read without mapping it.
}

// Windows does not tell whether a read found its bytes in memory.
bool ReadOnlyFile::TellsHeld() { return false; }

std::size_t ReadOnlyFile::ReadHeld(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count, bool& Held)
{
    Held = false;
    return ReadAt(Position, Buffer, Count);
}

PathStatus StatusOf(const std::string& Path)
{
    const std::wstring Name = Utf16(Path);
    const DWORD Attributes = Path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(Name.c_str());
    if (Attributes == INVALID_FILE_ATTRIBUTES)
        return {};
    // The attributes are a link's own: what it leads to is opened, without
    // access to the contents (a folder too, with backup semantics). Devices
    // such as NUL have attributes as well: only what lies on a disk is a
    // regular file.
    const HANDLE File = ::CreateFileW(Name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool Folder = (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (File == INVALID_HANDLE_VALUE) {
        switch (::GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return {}; // a link to nothing
        case ERROR_CANT_RESOLVE_FILENAME: return {PathKind::Unresolved, 0, std::nullopt};
        default:
            // In use without sharing, say: reading or writing it says why not.
            return {Folder ? PathKind::Directory : PathKind::RegularFile, 0, std::nullopt};
        }
    }
    PathStatus Status;
    BY_HANDLE_FILE_INFORMATION Info;
    if (::GetFileType(File) != FILE_TYPE_DISK) {
        Status.Kind = Folder ? PathKind::Directory : PathKind::Other;
    } else if (::GetFileInformationByHandle(File, &Info)) {
        const bool IsFolder = (Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        Status.Kind = IsFolder ? PathKind::Directory : PathKind::RegularFile;
        Status.Size = IsFolder ? 0 : static_cast<std::uint64_t>(Info.nFileSizeHigh) << 32 | Info.nFileSizeLow;
        Status.Identity = FileIdentity{Info.dwVolumeSerialNumber,
                                       static_cast<std::uint64_t>(Info.nFileIndexHigh) << 32 | Info.nFileIndexLow};
    } else {
        Status.Kind = Folder ? PathKind::Directory : PathKind::RegularFile;
    }
    ::CloseHandle(File);
    return Status;
}

std::vector<std::string> RegularFilesIn(const std::string& Folder)
{
    std::vector<std::string> Names;
    if (Folder.empty())
        return Names;
    const std::string Prefix = Folder.back() == '/' || Folder.back() == '\\' ? Folder : Folder + '\\';
    WIN32_FIND_DATAW Entry;
    const HANDLE Search =
        ::FindFirstFileExW(Utf16(Prefix + '*').c_str(), FindExInfoBasic, &Entry, FindExSearchNameMatch, nullptr, 0);
    if (Search == INVALID_HANDLE_VALUE)
        return Names;
    do {
        // A link is followed to what it leads to.
        const std::string Name = Utf8(Entry.cFileName, std::wcslen(Entry.cFileName));
        if (!(Entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            (!(Entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || KindOf(Prefix + Name) == PathKind::RegularFile))
            Names.push_back(Name);
    } while (::FindNextFileW(Search, &Entry));
    ::FindClose(Search);
    return Names;
}

void WriteFileReplacing(const std::string& Path, const std::function<void(const WriteBytes&)>& Produce)
{
    auto Fail = [&](const std::string& Reason) { throw KavelinError("Cannot write \"" + Path + "\". " + Reason); };
    // The temporary file is moved over whatever is at the target, so a device
    // would be replaced by a file: such a target is refused. A link to a
    // regular file has that file replaced, and stays a link.
    std::wstring Target = Utf16(Path);
    switch (KindOf(Path)) {
    case PathKind::Missing:
        // A link to nothing stays as it is: the file it names is not made
        // (someone else chose where it points), nor is the link replaced.
        if (const DWORD Own = ::GetFileAttributesW(Target.c_str());
            Own != INVALID_FILE_ATTRIBUTES && (Own & FILE_ATTRIBUTE_REPARSE_POINT))
            throw KavelinError(FormatText(Message(TextId::sWriteDanglingLink), Path));
        break;
    case PathKind::Directory:
        Fail(ErrorText(EISDIR));
        break;
    case PathKind::Other:
        throw KavelinError(FormatText(Message(TextId::sWriteNotRegularFile), Path));
    case PathKind::Unresolved:
        Fail(SystemText(ERROR_CANT_RESOLVE_FILENAME));
        break;
    case PathKind::RegularFile:
        // A read-only file stays as it is, as it would were it opened for
        // writing.
        if (::GetFileAttributesW(Target.c_str()) & FILE_ATTRIBUTE_READONLY)
            Fail(SystemText(ERROR_ACCESS_DENIED));
        Target = FinalPath(Target);
        break;
    }
    // A name of its own beside the target: the first of this process's
    // names that is not taken yet.
    std::wstring Temporary;
    HANDLE File = INVALID_HANDLE_VALUE;
    for (int Attempt = 0; File == INVALID_HANDLE_VALUE; ++Attempt) {
        Temporary = FolderOf(Target) + L".kavelin-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                    std::to_wstring(Attempt);
        File = ::CreateFileW(Temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD Code = ::GetLastError();
        if (File == INVALID_HANDLE_VALUE && (Code != ERROR_FILE_EXISTS || Attempt == 100))
            Fail(SystemText(Code));
    }
    // Whatever ends the write early removes the temporary file.
    struct Cleanup
    {
        HANDLE File;
        const std::wstring& Name;
        bool Done = false;
        ~Cleanup()
        {
            if (!Done) {
                ::CloseHandle(File);
                ::DeleteFileW(Name.c_str());
            }
        }
    } Guard{File, Temporary};
    auto Write = [&](const std::uint8_t* Bytes, std::size_t Count) {
        for (std::size_t Written = 0; Written < Count;) {
            const DWORD Want = static_cast<DWORD>(std::min<std::size_t>(Count - Written, 1u << 30));
            DWORD Wrote = 0;
            if (!::WriteFile(File, Bytes + Written, Want, &Wrote, nullptr))
                Fail(SystemText(::GetLastError()));
            if (Wrote == 0)
                Fail(SystemText(ERROR_DISK_FULL));
            Written += Wrote;
        }
    };
    // Small pieces (a picture's rows and their padding) are gathered into
    // writes of up to a megabyte; a large one is written as it lies.
    constexpr std::size_t Gathered = 1 << 20;
    constexpr std::size_t Small = 64 << 10;
    std::vector<std::uint8_t> Pending;
    Pending.reserve(Gathered);
    auto Gather = [&](const std::uint8_t* Bytes, std::size_t Count) {
        const bool Large = Count >= Small;
        if (Large || Pending.size() + Count > Gathered) {
            Write(Pending.data(), Pending.size());
            Pending.clear();
        }
        if (Large)
            Write(Bytes, Count);
        else
            Pending.insert(Pending.end(), Bytes, Bytes + Count);
    };
    Produce(WriteBytes{Gather, Gather});
    Write(Pending.data(), Pending.size());
    if (!::FlushFileBuffers(File))
        Fail(SystemText(::GetLastError()));
    Guard.Done = true;
    const bool Closed = ::CloseHandle(File);
    const DWORD CloseError = ::GetLastError();
    if (!Closed || !::MoveFileExW(Temporary.c_str(), Target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD Code = !Closed ? CloseError : ::GetLastError();
        ::DeleteFileW(Temporary.c_str());
        Fail(SystemText(Code));
    }
}

std::shared_ptr<std::uint8_t[]> AllocatePixels(std::size_t Bytes, std::optional<std::uint8_t> Fill)
{
    // Large blocks come straight from the system, already zeroed, and go back
    // to it whole when the picture is freed.
    constexpr std::size_t Large = 2 << 20;
    if (Bytes == 0)
        return {};
    std::shared_ptr<std::uint8_t[]> Block;
    if (Bytes >= Large) {
        if (void* Pages = ::VirtualAlloc(nullptr, Bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE))
            Block.reset(static_cast<std::uint8_t*>(Pages), [](std::uint8_t* P) { ::VirtualFree(P, 0, MEM_RELEASE); });
    } else if (void* Memory = Fill == 0 ? std::calloc(Bytes, 1) : std::malloc(Bytes)) {
        Block.reset(static_cast<std::uint8_t*>(Memory), [](std::uint8_t* P) { std::free(P); });
    }
    if (Block && Fill && *Fill != 0)
        std::memset(Block.get(), *Fill, Bytes);
    return Block;
}

std::uint64_t PhysicalMemoryBytes()
{
    MEMORYSTATUSEX Status{};
    Status.dwLength = sizeof Status;
    return ::GlobalMemoryStatusEx(&Status) ? Status.ullTotalPhys : 0;
}

std::string FileNameOf(const std::string& Path)
{
    const std::size_t Slash = Path.find_last_of("/\\:");
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

std::string CurrentFolder()
{
    const DWORD Needed = ::GetCurrentDirectoryW(0, nullptr);
    if (Needed == 0)
        return {};
    std::wstring Folder(Needed, L'\0');
    const DWORD Length = ::GetCurrentDirectoryW(Needed, Folder.data());
    return Length == 0 || Length >= Needed ? std::string() : Utf8(Folder.data(), Length);
}

std::vector<std::string> Arguments(int Count, char** Values)
{
    // The C library's arguments are in the ANSI code page, which cannot name
    // every file: the command line is read again in UTF-16.
    int WideCount = 0;
    wchar_t** Wide = ::CommandLineToArgvW(::GetCommandLineW(), &WideCount);
    if (!Wide)
        return {Values, Values + Count};
    std::vector<std::string> Result;
    for (int I = 0; I < WideCount; ++I)
        Result.push_back(Utf8(Wide[I], std::wcslen(Wide[I])));
    ::LocalFree(Wide);
    return Result;
}

bool IsTerminal(std::FILE* Stream) { return ::_isatty(::_fileno(Stream)) != 0; }

} // namespace platform
