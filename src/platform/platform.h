#pragma once

// What the core asks of the operating system, behind one small interface:
// platform_posix.cpp and platform_windows.cpp implement it. Paths are the
// bytes the system names files by (UTF-8 on Windows).

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A file open for reading, with 64-bit positions. Opening refuses anything
// that is not a regular file (a FIFO, a socket, a device) at once, without
// waiting on it; failures raise KavelinError with the system's reason.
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
    // A hint that the bytes will be read soon; it may be ignored.
    void WillNeed(std::uint64_t Position, std::uint64_t Count);

private:
    std::string FPath;
    std::intptr_t FHandle = -1;
    std::uint64_t FSize = 0;
};

// What a path names.
enum class PathKind { Missing, Directory, RegularFile, Other };
PathKind KindOf(const std::string& Path);

// Hands bytes on to be written.
using WriteBytes = std::function<void(const std::uint8_t* Bytes, std::size_t Count)>;

// Writes the bytes Produce hands to its argument to Path, through a temporary
// file beside it that replaces Path only when everything was written, so a
// failed write leaves an existing file as it was. A replaced file keeps its
// permissions; one the user may not write is refused. A link to a regular
// file replaces the file it points to; a path that names something else that
// is not a regular file (a FIFO, a device) is refused. Raises KavelinError
// ("Cannot write ...") on failure; an error Produce raises passes through,
// the temporary file removed.
void WriteFileReplacing(const std::string& Path, const std::function<void(const WriteBytes&)>& Produce);

// Memory for pixels with every byte set to Fill, on large pages where the
// system has them and the block is large; null when it cannot be had.
std::shared_ptr<std::uint8_t[]> AllocatePixels(std::size_t Bytes, std::uint8_t Fill);

// The machine's physical memory in bytes; 0 when it cannot be told.
std::uint64_t PhysicalMemoryBytes();

// The part of Path after its last folder delimiter.
std::string FileNameOf(const std::string& Path);

// The program's arguments as the system's path bytes (on Windows read as
// UTF-16 and turned into UTF-8, whatever the code page).
std::vector<std::string> Arguments(int Count, char** Values);

// Whether Stream is a terminal (for a progress bar).
bool IsTerminal(std::FILE* Stream);

// The system's text for an error number of the C library.
std::string ErrorText(int Code);

} // namespace platform
