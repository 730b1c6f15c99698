#pragma once

// Things at a path that are not regular files, made by the tests themselves:
// a FIFO, a socket, a character device; a file whose name is no valid text;
// and a guard that turns a test that would block for ever into a failing one.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace fixture {

inline bool MakeFifo(const QString& Path) { return ::mkfifo(QFile::encodeName(Path).constData(), 0600) == 0; }

// A socket bound to Path; its file stays when the socket is closed.
inline bool MakeSocket(const QString& Path)
{
    const QByteArray Native = QFile::encodeName(Path);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(Native.size()) >= sizeof Address.sun_path)
        return false;
    std::memcpy(Address.sun_path, Native.constData(), static_cast<std::size_t>(Native.size()));
    const int Socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (Socket < 0)
        return false;
    const bool Bound = ::bind(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0;
    ::close(Socket);
    return Bound;
}

// A character device like /dev/null (major 1, minor 3) at Path; false where
// the user may not make one (root may).
inline bool MakeNullDevice(const QString& Path)
{
    return ::mknod(QFile::encodeName(Path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// The type bits of what Path names itself (a link is not followed); 0 when
// nothing is there.
inline mode_t TypeAt(const QString& Path)
{
    struct stat Info;
    return ::lstat(QFile::encodeName(Path).constData(), &Info) == 0 ? (Info.st_mode & S_IFMT) : 0;
}

// A file named "bad\xff.bmp", bytes that are no valid UTF-8, in Folder;
// removed again at the end of its scope (Qt does not see the name, so a
// QTemporaryDir cannot remove it).
class BadNamedFile
{
public:
    BadNamedFile(const QString& Folder, const std::vector<std::uint8_t>& Bytes)
        : FPath(QFile::encodeName(Folder) + "/bad\xff.bmp")
    {
        std::FILE* File = std::fopen(FPath.constData(), "wb");
        if (File) {
            FWritten = std::fwrite(Bytes.data(), 1, Bytes.size(), File) == Bytes.size();
            FWritten = std::fclose(File) == 0 && FWritten;
        }
    }
    ~BadNamedFile() { ::unlink(FPath.constData()); }
    BadNamedFile(const BadNamedFile&) = delete;
    BadNamedFile& operator=(const BadNamedFile&) = delete;

    bool Written() const { return FWritten; }
    // The path in the file system's bytes, and as Qt reads it.
    const QByteArray& NativePath() const { return FPath; }
    QString Path() const { return QFile::decodeName(FPath); }

private:
    QByteArray FPath;
    bool FWritten = false;
};

// Ends the process with SIGALRM unless the scope is left within Seconds: an
// open that waits for ever fails the test instead of hanging it. The limit is
// far beyond what the work needs; it measures nothing.
class HangGuard
{
public:
    explicit HangGuard(unsigned Seconds = 60) { ::alarm(Seconds); }
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

} // namespace fixture
