#include "filters/levels.h"

#include "viewer/kavelin_error.h"

#include <cstddef>
#include <optional>
#include <utility>

namespace {

// Num / Den rounded to the nearest integer, an exact half to the even one.
// Den is not 0.
std::int64_t RoundedQuotient(std::int64_t Num, std::int64_t Den)
{
    // A descending stretch passes a negative Den. Moving the sign to Num keeps the remainder test
    // below valid.
    if (Den < 0) {
        Num = -Num;
        Den = -Den;
    }
    // Floor division: Num = Q * Den + R with 0 <= R < Den.
    std::int64_t Q = Num / Den;
    std::int64_t R = Num % Den;
    // C++ division truncates toward zero, so a negative Num can leave a negative remainder: -7 / 2
    // gives Q = -3, R = -1, corrected here to Q = -4, R = 1.
    if (R < 0) {
        Q -= 1;
        R += Den;
    }
    // On an exact half only an odd Q moves up: 5 / 2 stays 2, 7 / 2 becomes 4.
    if (2 * R > Den || (2 * R == Den && (Q & 1) != 0))
        ++Q;
    return Q;
}

// The colour of each index of an 8-bit picture; an index past its colour
// table is black.
std::array<Rgb, 256> ColoursOf(const Picture& Indexed)
{
    std::array<Rgb, 256> Colours{};
    const std::vector<Rgb>& Table = Indexed.Palette();
    for (std::size_t I = 0; I < 256; ++I)
        Colours[I] = I < Table.size() ? Table[I] : MakeRgb(0, 0, 0);
    return Colours;
}

} // namespace

std::uint8_t ClampByte(std::int64_t Value)
{
    if (Value < 0)
        return 0;
    if (Value > 255)
        return 255;
    return static_cast<std::uint8_t>(Value);
}

void SmoothHistogram(Histogram& Hist, std::uint8_t N)
{
    if (N == 0)
        return;
    const int Half = N / 2;
    const std::uint32_t Divisor = N;
    // The sum of bins From to To of the counts on entry, wrapping at 32 bits.
    auto Sum = [&Hist](int From, int To) {
        std::uint32_t S = 0;
        for (int I = From; I <= To; ++I)
            S += Hist[static_cast<std::size_t>(I)];
        return S;
    };
    // Built apart from Hist, because Sum must keep reading the counts on entry while the bins are
    // being replaced.
    Histogram Smoothed{};
    // A window centred on an outer bin would reach past the array, so these bins share one mean.
    // With N = 7, seven pixels in bin 6 alone give bins 0 to 2 a count of 1.
    const std::uint32_t LowEnd = Sum(0, N - 1) / Divisor;
    const std::uint32_t HighEnd = Sum(256 - N, 255) / Divisor;
    for (int I = 0; I < Half; ++I)
        Smoothed[static_cast<std::size_t>(I)] = LowEnd;
    for (int I = 256 - Half; I < 256; ++I)
        Smoothed[static_cast<std::size_t>(I)] = HighEnd;
    for (int I = Half; I <= 255 - Half; ++I)
        Smoothed[static_cast<std::size_t>(I)] = Sum(I - Half, I + Half) / Divisor;
    Hist = Smoothed;
}

void BuildStretchTable(std::uint8_t High, std::uint8_t Low, ToneTable& Table)
{
    // Equal levels would make the divisor zero.
    if (Low == High) {
        for (int I = 0; I < 256; ++I)
            Table[static_cast<std::size_t>(I)] = static_cast<std::uint8_t>(I);
        return;
    }
    const std::int64_t Span = static_cast<std::int64_t>(High) - Low;
    Table[0] = 0;
    Table[255] = 255;
    // With Low = 50 and High = 200, level 125 gives 19125 / 150 = 127.5, rounded to 128, while
    // level 20 gives -51 and is clamped to 0.
    for (int I = 1; I < 255; ++I)
        Table[static_cast<std::size_t>(I)] = ClampByte(RoundedQuotient((static_cast<std::int64_t>(I) - Low) * 255, Span));
}

LevelRange FindLevelRange(const Histogram& Hist)
{
    LevelRange Range;
    Range.High = 255;
    while (Hist[static_cast<std::size_t>(Range.High)] == 0 && Range.High > 0)
        --Range.High;
    Range.Low = 0;
    while (Hist[static_cast<std::size_t>(Range.Low)] == 0 && Range.Low < 255)
        ++Range.Low;
    return Range;
}

bool ToTrueColour(Picture& Shown)
{
    if (Shown.IsNull() || Shown.Format() == PixelFormat::Mono)
        return false;
    if (Shown.Format() == PixelFormat::Indexed8) {
        // Each index becomes the colour of its table entry; an index past the
        // table is black.
        Picture Converted(Shown.Width(), Shown.Height(), PixelFormat::Bgr24);
        if (Converted.IsNull())
            throw PictureMemoryError(Shown.Width(), Shown.Height());
        const std::array<Rgb, 256> Colours = ColoursOf(Shown);
        const Picture& Indexed = Shown;
        for (int Y = 0; Y < Indexed.Height(); ++Y) {
            const std::uint8_t* In = Indexed.Row(Y);
            std::uint8_t* Out = Converted.Row(Y);
            for (int X = 0; X < Indexed.Width(); ++X, Out += 3) {
                const Rgb C = Colours[In[X]];
                Out[0] = static_cast<std::uint8_t>(BlueOf(C));
                Out[1] = static_cast<std::uint8_t>(GreenOf(C));
                Out[2] = static_cast<std::uint8_t>(RedOf(C));
            }
        }
        Shown = std::move(Converted);
    }
    return true;
}

namespace {

// Bytes of a pixel of a true-colour picture: 3, or 4 with alpha.
std::size_t PixelBytes(const Picture& Shown) { return Shown.Format() == PixelFormat::Bgra32 ? 4 : 3; }

// The one walk that counts a picture's pixels: Count(Pixel) for the bytes
// of every pixel, blue, green, red (and alpha) of a true-colour picture, the
// one index of an 8-bit picture.
template <class F> void CountPixels(const Picture& Shown, F&& Count)
{
    const std::size_t Bpp = Shown.Format() == PixelFormat::Indexed8 ? 1 : PixelBytes(Shown);
    const std::size_t RowBytes = static_cast<std::size_t>(Shown.Width()) * Bpp;
    for (int Y = 0; Y < Shown.Height(); ++Y) {
        const std::uint8_t* Pixel = Shown.Row(Y);
        const std::uint8_t* const End = Pixel + RowBytes;
        for (; Pixel != End; Pixel += Bpp)
            Count(Pixel);
    }
}

} // namespace

Histogram MeanHistogram(const Picture& Shown)
{
    Histogram Hist{};
    CountPixels(Shown, [&Hist](const std::uint8_t* Pixel) { ++Hist[(Pixel[0] + Pixel[1] + Pixel[2]) / 3]; });
    return Hist;
}

std::optional<ChannelHistograms> ColourHistograms(const Picture& Shown)
{
    if (Shown.IsNull() || Shown.Format() == PixelFormat::Mono)
        return std::nullopt;
    ChannelHistograms Counts;
    if (Shown.Format() != PixelFormat::Indexed8) {
        CountPixels(Shown, [&Counts](const std::uint8_t* Pixel) {
            ++Counts.Blue[Pixel[0]];
            ++Counts.Green[Pixel[1]];
            ++Counts.Red[Pixel[2]];
        });
        return Counts;
    }
    // Each index counted once a pixel, then its colour's levels by its count.
    Histogram Indices{};
    CountPixels(Shown, [&Indices](const std::uint8_t* Pixel) { ++Indices[Pixel[0]]; });
    const std::array<Rgb, 256> Colours = ColoursOf(Shown);
    for (std::size_t I = 0; I < 256; ++I) {
        Counts.Red[static_cast<std::size_t>(RedOf(Colours[I]))] += Indices[I];
        Counts.Green[static_cast<std::size_t>(GreenOf(Colours[I]))] += Indices[I];
        Counts.Blue[static_cast<std::size_t>(BlueOf(Colours[I]))] += Indices[I];
    }
    return Counts;
}

void ApplyToneTable(Picture& Shown, const ToneTable& Table)
{
    const std::size_t Bpp = PixelBytes(Shown);
    const std::size_t RowBytes = static_cast<std::size_t>(Shown.Width()) * Bpp;
    for (int Y = 0; Y < Shown.Height(); ++Y) {
        std::uint8_t* const Row = Shown.Row(Y);
        if (Bpp == 3) {
            for (std::size_t I = 0; I < RowBytes; ++I)
                Row[I] = Table[Row[I]];
            continue;
        }
        // The colour channels; alpha stays.
        for (std::size_t I = 0; I < RowBytes; I += 4) {
            Row[I] = Table[Row[I]];
            Row[I + 1] = Table[Row[I + 1]];
            Row[I + 2] = Table[Row[I + 2]];
        }
    }
}

std::optional<ToneTable> LevelsTable(const Picture& Shown)
{
    Histogram Hist = MeanHistogram(Shown);
    SmoothHistogram(Hist, 7);
    // Smoothing widens the range and drops sparse levels: 700 pixels in each of bins 50 and 200
    // give Low = 47 and High = 203, while six pixels alone in a window divide down to 0.
    const LevelRange Range = FindLevelRange(Hist);
    // Without an occupied bin the scans cross (Low 255, High 0), which would
    // build a descending table; such a picture keeps its pixels.
    if (!Range.Occupied() || (Range.Low == 0 && Range.High == 255))
        return std::nullopt;
    ToneTable Table;
    BuildStretchTable(static_cast<std::uint8_t>(Range.High), static_cast<std::uint8_t>(Range.Low), Table);
    return Table;
}

bool AutoLevels(Picture& Shown)
{
    if (!ToTrueColour(Shown))
        return false;
    // Without a table the result is still true, and an 8-bit picture stays converted to 24 bits.
    if (const std::optional<ToneTable> Table = LevelsTable(Shown))
        ApplyToneTable(Shown, *Table);
    return true;
}
