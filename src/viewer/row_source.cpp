#include "viewer/row_source.h"

#include "viewer/kavelin_error.h"

#include <QCoreApplication>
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

} // namespace

FileSource::FileSource(const QString& Path) : FPath(Path)
{
    const QByteArray Native = Path.toLocal8Bit();
    do
        FHandle = ::open(Native.constData(), O_RDONLY | O_CLOEXEC);
    while (FHandle < 0 && errno == EINTR);
    if (FHandle < 0)
        throw KavelinError(QStringLiteral("Cannot open file \"%1\". %2").arg(Path, SystemReason(errno)));
    struct stat Status;
    if (::fstat(FHandle, &Status) == 0 && Status.st_size > 0)
        FSize = static_cast<std::uint64_t>(Status.st_size);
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
