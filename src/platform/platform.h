#pragma once

// What the core asks of the operating system, behind one small interface:
// platform_posix.cpp and platform_windows.cpp implement it. Paths are the
// bytes the system names files by (UTF-8 on Windows).

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What tells one file from another whatever names lead to it (other
// spellings, hard and symbolic links): the device and inode number on POSIX
// systems, the volume serial number and file index on Windows.
struct FileIdentity
{
    std::uint64_t Volume = 0;
    std::uint64_t Index = 0;
    bool operator==(const FileIdentity&) const = default;
};

// Which file, of what size, as last written: what tells that a file is no
// longer the one that was read, whether it was written over, replaced by
// another under its name, cut or grown.
struct FileStamp
{
    FileIdentity Identity;
    std::uint64_t Size = 0;
    std::int64_t Modified = 0; // nanoseconds since the epoch (100 ns steps on Windows)
    bool operator==(const FileStamp&) const = default;
};

// A file open for reading, with 64-bit positions. Opening refuses anything
// that is not a regular file (a FIFO, a socket, a device) at once, without
// waiting on it; failures raise KavelinError with the system's reason. Reads
// may be made from several threads at once, and go on side by side.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const std::string& Path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Reads up to Count bytes at Position; fewer only at the end of the file
    // (a position past what a file can hold is the end too).
    std::size_t ReadAt(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count);
    // The file's size when it was opened.
    std::uint64_t Size() const { return FSize; }
    // The open file's stamp when it was opened.
    const FileStamp& Stamp() const { return FStamp; }
    // Its size now, which another program may have changed since.
    std::uint64_t SizeNow() const;
    // A hint that the bytes will be read soon; it may be ignored.
    void WillNeed(std::uint64_t Position, std::uint64_t Count);
    // Reads as ReadAt does and sets Held to whether the bytes were all in
    // memory already (the system's cache), so that the read waited for no
    // disk. TellsHeld: whether the system can tell; where it cannot, Held is
    // always false.
    static bool TellsHeld();
    std::size_t ReadHeld(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count, bool& Held);

private:
    // What reads side by side need beyond the file's handle: on Windows,
    // where a handle takes one read at a time, further handles of the file.
    struct Spare;

    std::string FPath;
    std::intptr_t FHandle = -1;
    std::uint64_t FSize = 0;
    FileStamp FStamp;
    std::unique_ptr<Spare> FSpare;
};

// What a path names, links followed: nothing, a folder, a regular file,
// something else (a FIFO, a socket, a device), or a name that is there but
// cannot be followed to what it names (a loop of symbolic links, a folder on
// the way that may not be entered), which opening it explains.
enum class PathKind { Missing, Directory, RegularFile, Other, Unresolved };

// What Path names, as one look at it that never waits on what it finds: its
// kind, its size in bytes (of a regular file), and its identity where the
// system tells it.
struct PathStatus
{
    PathKind Kind = PathKind::Missing;
    std::uint64_t Size = 0;
    std::optional<FileIdentity> Identity;
};
PathStatus StatusOf(const std::string& Path);
inline PathKind KindOf(const std::string& Path) { return StatusOf(Path).Kind; }

// The names of the regular files in Folder and of the links in it to
// regular files, hidden ones included, as the system's bytes, in no
// particular order; none when Folder cannot be listed. A FIFO, a socket or a
// device is left out (opening one may wait or act on it), and so is a folder.
std::vector<std::string> RegularFilesIn(const std::string& Folder);

// Hands bytes on to be written, in two ways: as a call, bytes that need
// last only the call; through Keep, bytes that stay as they are until the
// production that hands them on (WriteFileReplacing's Produce) returns, so
// that they can be written where they lie, without a copy (a picture's rows).
struct WriteBytes
{
    using Piece = std::function<void(const std::uint8_t* Bytes, std::size_t Count)>;
    Piece Copy;
    Piece Keep;
    void operator()(const std::uint8_t* Bytes, std::size_t Count) const { Copy(Bytes, Count); }
};

// Writes the bytes Produce hands to its argument to Path, through a temporary
// file beside it that replaces Path only when everything was written, so a
// failed write leaves an existing file as it was. A replaced file keeps its
// permissions; one the user may not write is refused. A link to a regular
// file replaces the file it points to; a path that names something else that
// is not a regular file (a FIFO, a device) is refused, and so is a link that
// leads to nothing (neither replaced by a file nor followed to make one where
// it points, which its maker, not the user, chose). Raises KavelinError
// ("Cannot write ...") on failure; an error Produce raises passes through,
// the temporary file removed.
void WriteFileReplacing(const std::string& Path, const std::function<void(const WriteBytes&)>& Produce);

// Memory for pixels with every byte set to Fill, on large pages where the
// system has them and the block is large; null when it cannot be had.
// Without a Fill the bytes are left as the memory holds them, for pixels that
// are all written next: a large block is then not written twice.
std::shared_ptr<std::uint8_t[]> AllocatePixels(std::size_t Bytes, std::optional<std::uint8_t> Fill);

// The machine's physical memory in bytes; 0 when it cannot be told.
std::uint64_t PhysicalMemoryBytes();

// The part of Path after its last folder delimiter.
std::string FileNameOf(const std::string& Path);

// The process's current folder as the system names it (UTF-8 on Windows);
// empty when the system cannot tell it (it was removed).
std::string CurrentFolder();

// The program's arguments as the system's path bytes (on Windows read as
// UTF-16 and turned into UTF-8, whatever the code page).
std::vector<std::string> Arguments(int Count, char** Values);

// Whether Stream is a terminal (for a progress bar).
bool IsTerminal(std::FILE* Stream);

// The system's text for an error number of the C library.
std::string ErrorText(int Code);

} // namespace platform
