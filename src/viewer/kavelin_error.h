#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// The one error type of the program: it carries the text that the user sees,
// in UTF-8. Raised by file access and by allocations that cannot be had;
// caught at every entry point from the window into the program and shown in a
// box titled "Kavelin", and printed by the command-line programs.
class KavelinError : public std::runtime_error
{
public:
    explicit KavelinError(const std::string& Text) : std::runtime_error(Text) {}
};

// The error of a picture of W x H pixels whose memory cannot be had.
inline KavelinError PictureMemoryError(std::int64_t W, std::int64_t H)
{
    return KavelinError("Not enough memory for a picture of " + std::to_string(W) + " x " + std::to_string(H) +
                        " pixels.");
}
