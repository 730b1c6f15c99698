// The core's operating-system calls on Linux and other POSIX systems.

#include "platform/platform.h"

#include "texts/messages.h"
#include "viewer/kavelin_error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace platform {

namespace {

KavelinError NotRegularFile(const std::string& Path)
{
    return KavelinError(FormatText(Message(TextId::sNotRegularFile), FileNameOf(Path)));
}

int Descriptor(std::intptr_t Handle) { return static_cast<int>(Handle); }

} // namespace

std::string ErrorText(int Code) { return std::strerror(Code); }

ReadOnlyFile::ReadOnlyFile(const std::string& Path) : FPath(Path)
{
    // Opening a FIFO waits for a writer, a socket cannot be opened, and opening
    // a device may act on it: what is not a regular file is not opened. The
    // open itself does not wait, and the file opened is checked again, in case
    // something else took the name's place in between.
    struct stat Info;
    if (::stat(Path.c_str(), &Info) == 0 && !S_ISREG(Info.st_mode))
        throw NotRegularFile(Path);
    int Handle;
    do
        Handle = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (Handle < 0 && errno == EINTR);
    if (Handle < 0)
        throw KavelinError("Cannot open file \"" + Path + "\". " + ErrorText(errno));
    if (::fstat(Handle, &Info) != 0 || !S_ISREG(Info.st_mode)) {
        ::close(Handle);
        throw NotRegularFile(Path);
    }
    FHandle = Handle;
    FSize = static_cast<std::uint64_t>(Info.st_size);
    FStamp = {{static_cast<std::uint64_t>(Info.st_dev), static_cast<std::uint64_t>(Info.st_ino)},
              FSize,
              static_cast<std::int64_t>(Info.st_mtim.tv_sec) * 1000000000 + Info.st_mtim.tv_nsec};
    ::fcntl(Handle, F_SETFL, ::fcntl(Handle, F_GETFL) & ~O_NONBLOCK); // reads wait for the disk again
}

// pread takes reads from several threads side by side through one descriptor.
struct ReadOnlyFile::Spare
{
};

ReadOnlyFile::~ReadOnlyFile() { ::close(Descriptor(FHandle)); }

std::uint64_t ReadOnlyFile::SizeNow() const
{
    struct stat Info;
    return ::fstat(Descriptor(FHandle), &Info) == 0 ? static_cast<std::uint64_t>(Info.st_size) : FSize;
}

std::size_t ReadOnlyFile::ReadAt(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count)
{
    std::size_t Done = 0;
    while (Done < Count) {
        // A position past what a file can hold reads as the end of the file;
        // so does the part of a read that would reach past it.
        constexpr std::uint64_t Largest = static_cast<std::uint64_t>(INT64_MAX);
        const std::uint64_t At = Position + Done;
        if (At < Position || At >= Largest)
            break;
        const std::size_t Want = static_cast<std::size_t>(std::min<std::uint64_t>(Count - Done, Largest - At));
        const ssize_t Got = ::pread(Descriptor(FHandle), Buffer + Done, Want, static_cast<off_t>(At));
        if (Got < 0) {
            if (errno == EINTR)
                continue;
            throw KavelinError("Read error in file \"" + FPath + "\". " + ErrorText(errno));
        }
        if (Got == 0)
            break;
        Done += static_cast<std::size_t>(Got);
    }
    return Done;
}

void ReadOnlyFile::WillNeed(std::uint64_t Position, std::uint64_t Count)
{
    // The kernel starts reading the range in the background; a failure only
    // means that the later read waits for the disk.
#ifdef POSIX_FADV_WILLNEED
    if (Position <= static_cast<std::uint64_t>(INT64_MAX) && Count <= static_cast<std::uint64_t>(INT64_MAX))
        ::posix_fadvise(Descriptor(FHandle), static_cast<off_t>(Position), static_cast<off_t>(Count),
                        POSIX_FADV_WILLNEED);
#else
    (void)Position, (void)Count;
#endif
}

#ifdef RWF_NOWAIT
bool ReadOnlyFile::TellsHeld() { return true; }

std::size_t ReadOnlyFile::ReadHeld(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count, bool& Held)
{
    // A read that may not wait gets what memory holds (nothing, EAGAIN, when
    // its first bytes are not there); the rest is read as ReadAt does.
    Held = false;
    if (Count == 0 || Position > static_cast<std::uint64_t>(INT64_MAX) - Count)
        return ReadAt(Position, Buffer, Count);
    iovec Into{Buffer, Count};
    const ssize_t Got = ::preadv2(Descriptor(FHandle), &Into, 1, static_cast<off_t>(Position), RWF_NOWAIT);
    if (Got < 0)
        return ReadAt(Position, Buffer, Count);
    const std::size_t Done = static_cast<std::size_t>(Got);
    Held = Done == Count;
    return Held ? Done : Done + ReadAt(Position + Done, Buffer + Done, Count - Done);
}
#else
bool ReadOnlyFile::TellsHeld() { return false; }

std::size_t ReadOnlyFile::ReadHeld(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count, bool& Held)
{
    Held = false;
    return ReadAt(Position, Buffer, Count);
}
#endif

PathStatus StatusOf(const std::string& Path)
{
    struct stat Info;
    if (Path.empty())
        return {};
    if (::stat(Path.c_str(), &Info) != 0) {
        // Only a name that leads nowhere is missing (none such, or one no
        // file can have); a loop of links or a folder that may not be entered
        // is there, and opening it says so.
        const bool Nowhere = errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG;
        return {Nowhere ? PathKind::Missing : PathKind::Unresolved, 0, std::nullopt};
    }
    PathStatus Status;
    Status.Kind = S_ISDIR(Info.st_mode)   ? PathKind::Directory
                  : S_ISREG(Info.st_mode) ? PathKind::RegularFile
                                          : PathKind::Other;
    Status.Size = S_ISREG(Info.st_mode) ? static_cast<std::uint64_t>(Info.st_size) : 0;
    Status.Identity = FileIdentity{static_cast<std::uint64_t>(Info.st_dev), static_cast<std::uint64_t>(Info.st_ino)};
    return Status;
}

std::vector<std::string> RegularFilesIn(const std::string& Folder)
{
    std::vector<std::string> Names;
    DIR* Listing = Folder.empty() ? nullptr : ::opendir(Folder.c_str());
    if (!Listing)
        return Names;
    // The listing's own type spares a look at each plain file; a link (or an
    // entry of a file system that gives no type) is followed.
    while (const dirent* Entry = ::readdir(Listing)) {
        struct stat Info;
        if (Entry->d_type == DT_REG ||
            ((Entry->d_type == DT_LNK || Entry->d_type == DT_UNKNOWN) &&
             ::fstatat(::dirfd(Listing), Entry->d_name, &Info, 0) == 0 && S_ISREG(Info.st_mode)))
            Names.emplace_back(Entry->d_name);
    }
    ::closedir(Listing);
    return Names;
}

void WriteFileReplacing(const std::string& Path, const std::function<void(const WriteBytes&)>& Produce)
{
    auto Fail = [&](int Code) { throw KavelinError("Cannot write \"" + Path + "\". " + ErrorText(Code)); };
    // The temporary file is renamed over whatever is at the target, so a FIFO
    // or a device would become a regular file: such a target is refused. A
    // link to a regular file has that file replaced, and stays a link.
    std::string Target = Path;
    struct stat Info;
    const bool Exists = ::stat(Path.c_str(), &Info) == 0;
    if (!Exists) {
        // A link to nothing stays as it is, as cp leaves it: the file it
        // names is not made (someone else chose where it points), nor is the
        // link replaced. A loop of links says what it is.
        const int Reason = errno;
        struct stat Own;
        if (::lstat(Path.c_str(), &Own) == 0 && S_ISLNK(Own.st_mode)) {
            if (Reason == ENOENT)
                throw KavelinError(FormatText(Message(TextId::sWriteDanglingLink), Path));
            Fail(Reason);
        }
    }
    if (Exists) {
        if (S_ISDIR(Info.st_mode))
            Fail(EISDIR);
        if (!S_ISREG(Info.st_mode))
            throw KavelinError(FormatText(Message(TextId::sWriteNotRegularFile), Path));
        // A file the user may not write stays as it is, as it would were it
        // opened for writing.
        if (::access(Path.c_str(), W_OK) != 0)
            Fail(errno);
        if (char* Resolved = ::realpath(Path.c_str(), nullptr)) {
            Target = Resolved;
            std::free(Resolved);
        }
    }
    const std::size_t Slash = Target.find_last_of('/');
    std::string Temporary =
        (Slash == std::string::npos ? std::string() : Target.substr(0, Slash + 1)) + ".kavelin-XXXXXX";
    const int Handle = ::mkstemp(Temporary.data());
    if (Handle < 0)
        Fail(errno);
    // Whatever ends the write early removes the temporary file.
    struct Cleanup
    {
        int Handle;
        const std::string& Name;
        bool Done = false;
        ~Cleanup()
        {
            if (!Done) {
                ::close(Handle);
                ::unlink(Name.c_str());
            }
        }
    } Guard{Handle, Temporary};
    // The pieces are written where they lie, as many a call as one takes: a
    // kept one (a picture's row) from its own memory, without a copy; a
    // small one from a copy in Copied, a large one at once.
    std::vector<iovec> Pieces;
    Pieces.reserve(IOV_MAX);
    constexpr std::size_t CopiedBytes = 64 << 10;
    const std::unique_ptr<std::uint8_t[]> Copied(new std::uint8_t[CopiedBytes]);
    std::size_t CopiedUsed = 0;
    auto Write = [&] {
        iovec* Next = Pieces.data();
        std::size_t Left = Pieces.size();
        while (Left > 0) {
            const ssize_t Wrote = ::writev(Handle, Next, static_cast<int>(Left));
            if (Wrote < 0 && errno == EINTR)
                continue;
            if (Wrote <= 0)
                Fail(Wrote < 0 ? errno : ENOSPC);
            // On past the pieces written, into the one written in part.
            for (std::size_t Done = static_cast<std::size_t>(Wrote); Done > 0;) {
                const std::size_t Taken = std::min(Done, Next->iov_len);
                Next->iov_base = static_cast<std::uint8_t*>(Next->iov_base) + Taken;
                Next->iov_len -= Taken;
                Done -= Taken;
                if (Next->iov_len == 0) {
                    ++Next;
                    --Left;
                }
            }
        }
        Pieces.clear();
        CopiedUsed = 0;
    };
    auto Keep = [&](const std::uint8_t* Bytes, std::size_t Count) {
        if (Count == 0)
            return;
        if (Pieces.size() == IOV_MAX)
            Write();
        Pieces.push_back({const_cast<std::uint8_t*>(Bytes), Count});
    };
    auto Copy = [&](const std::uint8_t* Bytes, std::size_t Count) {
        if (Count == 0)
            return;
        if (Count > CopiedBytes - CopiedUsed || Pieces.size() == IOV_MAX)
            Write();
        if (Count >= CopiedBytes) {
            Pieces.push_back({const_cast<std::uint8_t*>(Bytes), Count});
            Write();
            return;
        }
        std::uint8_t* const At = Copied.get() + CopiedUsed;
        std::memcpy(At, Bytes, Count);
        CopiedUsed += Count;
        Pieces.push_back({At, Count});
    };
    Produce(WriteBytes{Copy, Keep});
    Write();
    // A new file gets the permissions the user's new files get; a replaced
    // one keeps its own, and its owner and group where the user may give
    // them (before the mode: a change of owner clears set-ID bits).
    mode_t Mode = 0;
    if (Exists) {
        if (::fchown(Handle, Info.st_uid, Info.st_gid) != 0) {
            // Another owner is not ours to give: the file becomes the user's.
        }
        Mode = Info.st_mode & 07777;
    } else {
        const mode_t Mask = ::umask(0);
        ::umask(Mask);
        Mode = 0666 & ~Mask;
    }
    if (::fchmod(Handle, Mode) != 0 || ::fsync(Handle) != 0)
        Fail(errno);
    Guard.Done = true;
    const int Closed = ::close(Handle);
    const int CloseError = errno;
    if (Closed != 0 || ::rename(Temporary.c_str(), Target.c_str()) != 0) {
        const int Code = Closed != 0 ? CloseError : errno;
        ::unlink(Temporary.c_str());
        Fail(Code);
    }
}

std::shared_ptr<std::uint8_t[]> AllocatePixels(std::size_t Bytes, std::optional<std::uint8_t> Fill)
{
    // The first write to a fresh page costs a fault, and a display bitmap of a
    // few megabytes would otherwise take a thousand of them, which on some
    // machines costs more than reading the file rows: blocks of 1 MiB and more
    // (an 8-bit picture fitted into a screen of 1920 x 1080 has 1.5 MiB) are
    // backed with 2 MiB pages where Linux can, rounded up to whole ones.
    constexpr std::size_t LargePage = 2 << 20;
    constexpr std::size_t LargeBlock = LargePage / 2;
    if (Bytes == 0 || Bytes > SIZE_MAX - LargePage)
        return {};
    void* Block = nullptr;
    if (Bytes >= LargeBlock) {
        const std::size_t Rounded = (Bytes + LargePage - 1) / LargePage * LargePage;
        Block = std::aligned_alloc(LargePage, Rounded);
#ifdef MADV_HUGEPAGE
        if (Block)
            ::madvise(Block, Rounded, MADV_HUGEPAGE); // only a hint: small pages work too
#endif
    } else {
        Block = Fill == 0 ? std::calloc(Bytes, 1) : std::malloc(Bytes);
    }
    // Large blocks may be memory this process freed before: not zeroed.
    if (Block && Fill && (*Fill != 0 || Bytes >= LargeBlock))
        std::memset(Block, *Fill, Bytes);
    if (!Block)
        return {};
    return std::shared_ptr<std::uint8_t[]>(static_cast<std::uint8_t*>(Block), [](std::uint8_t* P) { std::free(P); });
}

std::uint64_t PhysicalMemoryBytes()
{
    const long Pages = ::sysconf(_SC_PHYS_PAGES);
    const long PageSize = ::sysconf(_SC_PAGESIZE);
    return Pages > 0 && PageSize > 0 ? static_cast<std::uint64_t>(Pages) * static_cast<std::uint64_t>(PageSize) : 0;
}

std::string FileNameOf(const std::string& Path)
{
    const std::size_t Slash = Path.find_last_of('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

std::string CurrentFolder()
{
    // A folder's name may be longer than any fixed buffer: grow until it fits.
    for (std::string Folder(256, '\0');; Folder.resize(Folder.size() * 2)) {
        if (::getcwd(Folder.data(), Folder.size())) {
            Folder.resize(std::strlen(Folder.c_str()));
            return Folder;
        }
        if (errno != ERANGE)
            return {};
    }
}

std::vector<std::string> Arguments(int Count, char** Values) { return {Values, Values + Count}; }

bool IsTerminal(std::FILE* Stream) { return ::isatty(::fileno(Stream)) == 1; }

} // namespace platform
