#include "viewer/row_source.h"

#include "viewer/kavelin_error.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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
        // A position past what a file can hold reads as the end of the file.
        const std::uint64_t At = Position + Done;
        if (At < Position || At > static_cast<std::uint64_t>(INT64_MAX))
            break;
        const ssize_t Got = ::pread(FHandle, Buffer + Done, Count - Done, static_cast<off_t>(At));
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
