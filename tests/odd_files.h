#pragma once

// Things at a path that are not regular files, made by the tests themselves:
// a FIFO, a socket, a character device; a file whose name is no valid text
// (hang_guard.h keeps a test that opens one from waiting for ever).
//
// POSIX only: none of them exists on Windows, where this header declares
// nothing and the tests that use it are left out. Paths are the file system's
// own bytes (UTF-8 text for the tests' temporary folders).

#ifndef _WIN32

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace fixture {

inline bool MakeFifo(const std::string& Path) { return ::mkfifo(Path.c_str(), 0600) == 0; }

// A socket bound to Path; its file stays when the socket is closed.
inline bool MakeSocket(const std::string& Path)
{
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    if (Path.size() >= sizeof Address.sun_path)
        return false;
    std::memcpy(Address.sun_path, Path.data(), Path.size());
    const int Socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (Socket < 0)
        return false;
    const bool Bound = ::bind(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0;
    ::close(Socket);
    return Bound;
}

// A character device like /dev/null (major 1, minor 3) at Path; false where
// the user may not make one (root may).
inline bool MakeNullDevice(const std::string& Path)
{
    return ::mknod(Path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// The type bits of what Path names itself (a link is not followed); 0 when
// nothing is there.
inline mode_t TypeAt(const std::string& Path)
{
    struct stat Info;
    return ::lstat(Path.c_str(), &Info) == 0 ? (Info.st_mode & S_IFMT) : 0;
}

// A file named "bad\xff.bmp", bytes that are no valid UTF-8, in Folder;
// removed again at the end of its scope.
class BadNamedFile
{
public:
    BadNamedFile(const std::string& Folder, const std::vector<std::uint8_t>& Bytes)
        : FNativePath(Folder + "/bad\xff.bmp"), FPath(Folder + "/bad\xEF\xBF\xBD.bmp")
    {
        std::FILE* File = std::fopen(FNativePath.c_str(), "wb");
        if (File) {
            FWritten = std::fwrite(Bytes.data(), 1, Bytes.size(), File) == Bytes.size();
            FWritten = std::fclose(File) == 0 && FWritten;
        }
    }
    ~BadNamedFile() { ::unlink(FNativePath.c_str()); }
    BadNamedFile(const BadNamedFile&) = delete;
    BadNamedFile& operator=(const BadNamedFile&) = delete;

    bool Written() const { return FWritten; }
    // The path in the file system's bytes.
    const std::string& NativePath() const { return FNativePath; }
    // The path as a text reads it, in UTF-8: the byte that is no valid UTF-8
    // replaced by U+FFFD, as Qt decodes it (QString::fromStdString of it is
    // QFile::decodeName of NativePath()). Folder is taken to be valid UTF-8.
    const std::string& Path() const { return FPath; }

private:
    std::string FNativePath;
    std::string FPath;
    bool FWritten = false;
};

} // namespace fixture

#endif // _WIN32
