#include "viewer/row_source.h"

#include "texts/texts.h"
#include "viewer/kavelin_error.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemReason(int Code)
{
    return QString::fromLocal8Bit(std::strerror(Code));
}

KavelinError NotRegularFile(const QString& Path)
{
    return KavelinError(FormatText(sNotRegularFile, QFileInfo(Path).fileName()));
}

} // namespace

FileSource::FileSource(const QString& Path) : FileSource(QFile::encodeName(Path)) {}

FileSource::FileSource(const QByteArray& NativePath) : FPath(QFile::decodeName(NativePath))
{
    // Opening a FIFO waits for a writer, a socket cannot be opened, and opening
    // a device may act on it: what is not a regular file is not opened. The
    // open itself does not wait, and the file opened is checked again, in case
    // something else took the name's place in between.
    struct stat Info;
    if (::stat(NativePath.constData(), &Info) == 0 && !S_ISREG(Info.st_mode))
        throw NotRegularFile(FPath);
    do
        FHandle = ::open(NativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (FHandle < 0 && errno == EINTR);
    if (FHandle < 0)
        throw KavelinError(QStringLiteral("Cannot open file \"%1\". %2").arg(FPath, SystemReason(errno)));
    if (::fstat(FHandle, &Info) != 0 || !S_ISREG(Info.st_mode)) {
        ::close(FHandle);
        throw NotRegularFile(FPath);
    }
    FSize = static_cast<std::uint64_t>(Info.st_size);
    ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_NONBLOCK); // reads wait for the disk again
}

FileSource::~FileSource()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

std::size_t FileSource::ReadAt(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count)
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
        const ssize_t Got = ::pread(FHandle, Buffer + Done, Want, static_cast<off_t>(At));
        if (Got < 0) {
            if (errno == EINTR)
                continue;
            throw KavelinError(QStringLiteral("Read error in file \"%1\". %2").arg(FPath, SystemReason(errno)));
        }
        if (Got == 0)
            break;
        Done += static_cast<std::size_t>(Got);
    }
    return Done;
}

void FileSource::WillNeed(std::uint64_t Position, std::uint64_t Count)
{
    // The kernel starts reading the range in the background; a failure only
    // means that the later read waits for the disk.
    if (Position <= static_cast<std::uint64_t>(INT64_MAX) && Count <= static_cast<std::uint64_t>(INT64_MAX))
        ::posix_fadvise(FHandle, static_cast<off_t>(Position), static_cast<off_t>(Count), POSIX_FADV_WILLNEED);
}

std::size_t MemorySource::ReadAt(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count)
{
    if (Position >= FBytes.size())
        return 0;
    const std::size_t Got = std::min<std::uint64_t>(Count, FBytes.size() - Position);
    std::memcpy(Buffer, FBytes.data() + Position, Got);
    return Got;
}

std::uint64_t PhysicalMemoryBytes()
{
    const long Pages = ::sysconf(_SC_PHYS_PAGES);
    const long PageSize = ::sysconf(_SC_PAGESIZE);
    return Pages > 0 && PageSize > 0 ? static_cast<std::uint64_t>(Pages) * static_cast<std::uint64_t>(PageSize) : 0;
}
