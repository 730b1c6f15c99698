#pragma once

// The level stretch and what the tone filters share: 256-entry tables applied
// to every colour channel byte of a true-colour picture (24 bits, or 32 with
// alpha, which the filters leave as it is).

#include "viewer/picture.h"

#include <array>
#include <cstdint>
#include <optional>

// The new value of a channel byte B is Table[B].
using ToneTable = std::array<std::uint8_t, 256>;

// Pixels counted by their channel mean (blue + green + red) div 3. Counts and
// sums wrap at 32 bits.
using Histogram = std::array<std::uint32_t, 256>;

// 0 below 0, 255 above 255, otherwise Value.
std::uint8_t ClampByte(std::int64_t Value);

// Replaces every bin by a truncated mean of the counts on entry, with
// Half = N div 2: bin I from Half to 255 - Half gets the sum of bins I - Half
// to I + Half divided by N, the lowest Half bins get the mean of bins 0 to
// N - 1 and the highest Half bins that of bins 256 - N to 255. N = 0 leaves
// the histogram as it is.
void SmoothHistogram(Histogram& Hist, std::uint8_t N);

// Maps levels Low to High linearly onto 0 to 255: Table[I] is
// (I - Low) * 255 / (High - Low) rounded to the nearest integer, an exact half
// to the even one, and clamped to a byte. Table[0] stays 0 and Table[255]
// stays 255. Low = High gives the identity; Low above High a descending table.
void BuildStretchTable(std::uint8_t High, std::uint8_t Low, ToneTable& Table);

// Lowest and highest level with a count; Low > High when every count is 0
// (the scans end at High = 0 and Low = 255).
struct LevelRange
{
    int Low = 0;
    int High = 255;
    bool Occupied() const { return Low <= High; }
};

LevelRange FindLevelRange(const Histogram& Hist);

// Makes Shown true colour for a tone filter: an 8-bit picture is converted to
// 24 bits through its colour table; a 24- or 32-bit one stays as it is.
// False, with Shown untouched, for a null or 1-bit picture.
// Raises KavelinError when memory for the converted picture cannot be had.
bool ToTrueColour(Picture& Shown);

// The histogram of the channel means of a true-colour picture.
Histogram MeanHistogram(const Picture& Shown);

// The levels of each colour channel of a picture, as it shows: what the file
// information plots. Counts wrap at 32 bits.
struct ChannelHistograms
{
    Histogram Red{};
    Histogram Green{};
    Histogram Blue{};
    // The three count alike, as in every picture of greys.
    bool Grey() const { return Red == Green && Green == Blue; }
    bool operator==(const ChannelHistograms&) const = default;
};

// The channel histograms of an 8-bit picture, through its colour table (an
// index past it is black, as ToTrueColour makes it), or of a true-colour one,
// alpha left out. None for a null or 1-bit picture.
std::optional<ChannelHistograms> ColourHistograms(const Picture& Shown);

// Table[B] for every colour channel byte B of a true-colour picture (alpha
// and row padding are left alone).
void ApplyToneTable(Picture& Shown, const ToneTable& Table);

// The table of the level stretch of a true-colour picture: its histogram of
// channel means smoothed over 7 bins, and the levels from its lowest to its
// highest occupied bin mapped onto 0 to 255. None when the range is already
// full or no bin is occupied (fewer than 7 pixels around every level).
std::optional<ToneTable> LevelsTable(const Picture& Shown);

// The level stretch: Shown is made true colour, its histogram of channel means
// smoothed over 7 bins, and the levels from its lowest to its highest occupied
// bin mapped onto 0 to 255. A picture whose range is already full, or that
// has no occupied bin at all (fewer than 7 pixels around every level), keeps
// its pixels. False, with nothing done, for a null or 1-bit picture.
bool AutoLevels(Picture& Shown);
