/*
 * Answers reads from a vector of bytes, cut short at its end.
 */
#include "viewer/row_source.h"

#include <algorithm>
#include <cstring>

std::size_t MemorySource::ReadAt(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count)
{
    // Checked first, as the subtraction below would otherwise wrap.
    if (Position >= FBytes.size() || Count == 0)
        return 0;
    const std::size_t Got = static_cast<std::size_t>(std::min<std::uint64_t>(Count, FBytes.size() - Position));
    std::memcpy(Buffer, FBytes.data() + Position, Got);
    return Got;
}
