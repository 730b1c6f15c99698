#pragma once

// What the loader tests share: test pictures given by a function of column
// and file row, a source that records reads, a progress that records row
// reports, and the pixels the loaders must show, worked out from the colour of
// each file pixel (column, file row counted from the bottom), never from the
// bytes a loader read.

#include "bmp_fixture.h"
#include "viewer/bmp/bmp_header.h"
#include "viewer/bmp/run_index.h"
#include "viewer/loaders.h"
#include "viewer/row_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace checks {

using Bytes = std::vector<std::uint8_t>;
using Value = std::function<std::uint32_t(std::int64_t C, std::int64_t R)>;

// A test picture: the value of the file pixel at column C of file row R
// (0 is the bottom row) is a colour for 24 bits and an index for 8 and 1 bit.
// (Named apart from the core's Picture, which the loaders build.)
struct TestPicture
{
    int W = 1;
    int H = 1;
    int Bits = 24;
    Value Of = [](std::int64_t C, std::int64_t R) { return fixture::Pattern(static_cast<int>(C), static_cast<int>(R)); };
    std::vector<Rgb> Palette; // empty: the fixture's grey scale or black, white
    bool TopDown = false;
    std::uint32_t InfoSize = 40;
    std::uint32_t ClrUsed = 0;

    // The colour the file gives the pixel.
    Rgb ColourAt(std::int64_t C, std::int64_t R) const
    {
        const std::uint32_t V = Of(C, R);
        if (Bits == 24)
            return MakeRgb(RedOf(V), GreenOf(V), BlueOf(V));
        if (!Palette.empty())
            return Palette.at(V);
        if (Bits == 8)
            return MakeRgb(V, V, V);
        return V ? MakeRgb(255, 255, 255) : MakeRgb(0, 0, 0);
    }

    Bytes Encode() const
    {
        fixture::Bmp Layout;
        Layout.Width = W;
        Layout.Height = TopDown ? -H : H;
        Layout.Bits = Bits;
        Layout.Palette = Palette;
        Layout.InfoSize = InfoSize;
        Layout.ClrUsed = ClrUsed;
        const int Rows = H;
        const Value F = Of;
        Layout.Pixel = [Rows, F](int X, int Y) { return F(X, Rows - 1 - Y); };
        return fixture::Encode(Layout);
    }
};

// The geometry of a file that passes the header check, a run-length file
// indexed (keeping Kept row starts: RunIndex::Build).
ImageGeometry GeometryFromBytes(const Bytes& File, std::int64_t Kept = RunIndex::MostKept);

// Passes reads on and remembers where they went.
class RecordingSource final : public RowSource
{
public:
    struct Read
    {
        std::uint64_t Position;
        std::size_t Count;
    };

    explicit RecordingSource(RowSource& Inner) : FInner(Inner) {}

    std::size_t ReadAt(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count) override
    {
        Reads.push_back({Position, Count});
        return FInner.ReadAt(Position, Buffer, Count);
    }

    std::uint64_t Size() const override { return FInner.Size(); }

    void WillNeed(std::uint64_t Position, std::uint64_t Count) override
    {
        Hints.push_back({Position, static_cast<std::size_t>(Count)});
    }

    std::vector<Read> Reads;
    std::vector<Read> Hints; // announced reads, in order

private:
    RowSource& FInner;
};

// Remembers every row report; returns false from report number StopAfter on.
class RowRecorder final : public LoadProgress
{
public:
    struct Call
    {
        std::int64_t Y;
        std::int64_t Height;
        bool Percent;
    };

    explicit RowRecorder(std::size_t StopAfter = SIZE_MAX) : LoadProgress(std::chrono::milliseconds(0)), FStopAfter(StopAfter) {}

    bool RowDone(std::int64_t Y, std::int64_t Height, bool Percent) override
    {
        Calls.push_back({Y, Height, Percent});
        return Calls.size() < FStopAfter;
    }

    std::vector<Call> Calls;

private:
    std::size_t FStopAfter;
};

// Sampling: display column (or row, counted from the bottom) I of D shows
// source column (row) I * stepX / 65536, stepX = S * 65536 div D.
std::int64_t Sampled(std::int64_t I, std::int64_t S, std::int64_t D);

// Smoothing: the blend at display pixel (X, K) of a W x H source in a w x h
// display. Sample point (X * stepX, K * stepY) in 15-bit fixed point with
// stepX = (W - 1) * 32768 div w; weights as the loaders define them; the
// upper row of the pair is the lower one again when it would be row H - 1.
// Alpha is blended as the colours are (255 for an opaque picture).
Rgb Smoothed(std::int64_t X, std::int64_t K, std::int64_t W, std::int64_t H, std::int64_t Wd, std::int64_t Hd,
              const std::function<Rgb(std::int64_t, std::int64_t)>& Colour);

// Compares every display pixel with Expected(x, k), k counted up from the
// bottom; reports the number of differences and the first one.
::testing::AssertionResult PixelsAre(const ::Picture& Display, const std::function<Rgb(int X, int K)>& Expected);

// The same for the indices of an 8-bit or 1-bit display.
::testing::AssertionResult IndicesAre(const ::Picture& Display, const std::function<int(int X, int K)>& Expected);

// A palette whose neighbouring entries have very different colours.
std::vector<Rgb> LoudPalette(int Size = 256);

Rgb Pattern(std::int64_t C, std::int64_t R);

// A 1-bit picture of black lines on white: the rows (counted from the top)
// and columns where Row and Column say so, a scanned drawing or a map.
struct LinePicture
{
    int W = 1;
    int H = 1;
    std::function<bool(std::int64_t Y)> Row;
    std::function<bool(std::int64_t X)> Column;

    TestPicture Test() const;

    // The share of white in columns C0 to C1 - 1 of rows Y0 to Y1 - 1.
    double WhiteIn(std::int64_t C0, std::int64_t C1, std::int64_t Y0, std::int64_t Y1) const;

    // For each row of a display of Tw x Th pixels that shows the picture
    // averaged, each pixel (Tx, Ty) of level Level(Tx, Ty) (0 black to 1
    // white): how far its pixels lie from the shares of white of their areas
    // at most (area (Tx, Ty) holding columns Tx * W / Tw up to
    // (Tx + 1) * W / Tw and the rows alike).
    std::vector<double> RowErrors(int Tw, int Th, const std::function<double(int Tx, int Ty)>& Level) const;
};

} // namespace checks
