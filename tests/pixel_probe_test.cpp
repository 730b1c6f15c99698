// The file pixel under a point of the display and its value as the file
// holds it: for every kind of file, known pixels read back through the row
// decoders, counted from the top left whatever the row order; pixels a file
// that ends early lacks and pixels run-length codes skip; one read of one row
// at most; and the pixel under a display point is the one the display shows
// there, for fitted, zoomed, enlarged and fragment views.

#include "loader_checks.h"
#include "texts/messages.h"
#include "viewer/bmp/run_index.h"
#include "viewer/loaders.h"
#include "viewer/pixel_probe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace checks;

namespace {

// A palette of Count colours, entry I of them (I * 16, 255 - I, I * 3).
std::vector<Rgb> Colours(int Count)
{
    std::vector<Rgb> Palette;
    for (int I = 0; I < Count; ++I)
        Palette.push_back(MakeRgb(I * 16, 255 - I, I * 3));
    return Palette;
}

// The text of an index and its colour in Colours.
std::string IndexText(const char* Word, int Index, Rgb Colour)
{
    return std::string(Word) + " " + std::to_string(Index) + " (R " + std::to_string(RedOf(Colour)) + " G " +
           std::to_string(GreenOf(Colour)) + " B " + std::to_string(BlueOf(Colour)) + ")";
}

struct Known
{
    FilePixel At; // column, row from the top
    std::string Text;
};

struct ProbeCase
{
    const char* Name;
    Bytes File;
    std::vector<Known> Pixels;
};

fixture::Bmp Indexed(int Bits, int W, int H, std::vector<Rgb> Palette,
                     std::function<std::uint32_t(int, int)> Pixel)
{
    fixture::Bmp Spec;
    Spec.Width = W;
    Spec.Height = H;
    Spec.Bits = Bits;
    Spec.Palette = std::move(Palette);
    Spec.ClrUsed = static_cast<std::uint32_t>(Spec.Palette.size());
    Spec.Pixel = std::move(Pixel);
    return Spec;
}

fixture::Bmp Direct(int Bits, std::uint32_t InfoSize, std::array<std::uint32_t, 4> Masks,
                    std::function<std::uint32_t(int, int)> Pixel)
{
    fixture::Bmp Spec;
    Spec.Width = 5;
    Spec.Height = 4;
    Spec.Bits = Bits;
    Spec.InfoSize = InfoSize;
    Spec.Compression = 3;
    Spec.Masks = Masks;
    Spec.Pixel = std::move(Pixel);
    return Spec;
}

// Run-length codes of an 8 x 3 picture, stored from the bottom: row 0 (the
// bottom row, 2 from the top) a run, then a move right 2 and up 1 into row 1
// (whose first five pixels no code sets), a literal of three there, the end
// of the row; in row 2 (the top row) a run of two, then the end of the
// picture. Rle4: the same with two indices a byte.
Bytes MovingCodes(bool Rle4)
{
    fixture::Bmp Spec;
    Spec.Width = 8;
    Spec.Height = 3;
    Spec.Bits = Rle4 ? 4 : 8;
    Spec.Compression = Rle4 ? 2 : 1;
    Spec.Palette = Colours(16);
    Spec.ClrUsed = 16;
    const Bytes Codes = Rle4 ? Bytes{4, 0x12, 0, 2, 1, 1, 0, 3, 0x34, 0x50, 0, 0, 2, 0x66, 0, 1}
                             : Bytes{3, 5, 0, 2, 2, 1, 0, 3, 7, 8, 9, 0, 0, 0, 2, 10, 0, 1};
    return fixture::WithPixelData(Spec, Codes);
}

std::vector<ProbeCase> Cases()
{
    const std::vector<Rgb> Two = {MakeRgb(200, 10, 10), MakeRgb(10, 20, 230)};
    const std::vector<Rgb> Sixteen = Colours(16);
    const std::string NotSet = "not set by the file's run-length codes";
    std::vector<ProbeCase> All;
    All.push_back({"1 bit",
                   fixture::Encode(Indexed(1, 13, 3, Two, [](int X, int Y) { return static_cast<std::uint32_t>((X * 3 + Y) % 2); })),
                   {{{0, 0}, IndexText("bit", 0, Two[0])}, {{1, 0}, IndexText("bit", 1, Two[1])},
                    {{12, 2}, IndexText("bit", (12 * 3 + 2) % 2, Two[0])}, {{9, 1}, IndexText("bit", 0, Two[0])}}});
    All.push_back({"2 bits",
                   fixture::Encode(Indexed(2, 7, 3, Colours(4), [](int X, int Y) { return static_cast<std::uint32_t>((X + Y) % 4); })),
                   {{{0, 0}, IndexText("index", 0, Colours(4)[0])}, {{3, 0}, IndexText("index", 3, Colours(4)[3])},
                    {{6, 2}, IndexText("index", 0, Colours(4)[0])}, {{5, 1}, IndexText("index", 2, Colours(4)[2])}}});
    All.push_back({"4 bits",
                   fixture::Encode(Indexed(4, 9, 4, Sixteen, [](int X, int Y) { return static_cast<std::uint32_t>((X + 3 * Y) % 16); })),
                   {{{0, 0}, IndexText("index", 0, Sixteen[0])}, {{8, 3}, IndexText("index", 1, Sixteen[1])},
                    {{7, 2}, IndexText("index", 13, Sixteen[13])}}});
    // 100 colours: an index past them shows black, and is said as it is.
    All.push_back({"8 bits of 100 colours",
                   fixture::Encode(Indexed(8, 6, 3, Colours(100), [](int X, int Y) { return static_cast<std::uint32_t>(X * 40 + Y); })),
                   {{{1, 2}, IndexText("index", 42, Colours(100)[42])}, {{5, 0}, IndexText("index", 200, MakeRgb(0, 0, 0))},
                    {{0, 0}, IndexText("index", 0, Colours(100)[0])}}});
    All.push_back({"RLE8 with a move",
                   MovingCodes(false),
                   {{{0, 2}, IndexText("index", 5, Sixteen[5])}, {{2, 2}, IndexText("index", 5, Sixteen[5])},
                    {{3, 2}, NotSet}, {{4, 1}, NotSet}, {{5, 1}, IndexText("index", 7, Sixteen[7])},
                    {{7, 1}, IndexText("index", 9, Sixteen[9])}, {{1, 0}, IndexText("index", 10, Sixteen[10])},
                    {{2, 0}, NotSet}}});
    All.push_back({"RLE4 with a move",
                   MovingCodes(true),
                   {{{0, 2}, IndexText("index", 1, Sixteen[1])}, {{3, 2}, IndexText("index", 2, Sixteen[2])},
                    {{4, 2}, NotSet}, {{5, 1}, IndexText("index", 3, Sixteen[3])},
                    {{7, 1}, IndexText("index", 5, Sixteen[5])}, {{0, 0}, IndexText("index", 6, Sixteen[6])},
                    {{2, 0}, NotSet}}});
    All.push_back({"16 bits 5-6-5",
                   fixture::Encode(Direct(16, 40, {0xF800, 0x07E0, 0x001F, 0}, [](int X, int Y) {
                       const std::uint32_t Pixels[] = {0xF800, 0x07E0, 0x001F, 0x8410, 0xFFFF};
                       return Y == 3 && X == 3 ? 0x1963u : Pixels[X];
                   })),
                   // The channels widened as the browsers show them: 3 of 5
                   // bits is 24, 11 of 6 bits is 44 (rounded, 25 and 45).
                   {{{0, 1}, "R 255 G 0 B 0"}, {{1, 3}, "R 0 G 255 B 0"}, {{2, 0}, "R 0 G 0 B 255"},
                    {{3, 2}, "R 132 G 130 B 132"}, {{4, 0}, "R 255 G 255 B 255"}, {{3, 3}, "R 24 G 44 B 24"}}});
    All.push_back({"32-bit bit fields with alpha",
                   fixture::Encode(Direct(32, 108, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, [](int X, int Y) {
                       return static_cast<std::uint32_t>(X * 60) << 24 | (0xFF4020u - static_cast<std::uint32_t>(Y));
                   })),
                   {{{2, 0}, "R 255 G 64 B 32 A 120"}, {{0, 3}, "R 255 G 64 B 29 A 0"}, {{4, 1}, "R 255 G 64 B 31 A 240"}}});
    // 10-bit channels: the file's own values beside the 8-bit ones.
    All.push_back({"32 bits 10-10-10-2",
                   fixture::Encode(Direct(32, 124, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000u}, [](int X, int Y) {
                       return 1023u << 20 | static_cast<std::uint32_t>(512 + X) << 10 | static_cast<std::uint32_t>(Y) |
                              1u << 30;
                   })),
                   {{{0, 0}, "R 255 G 128 B 0 A 85 (raw R 1023 G 512 B 0 A 1)"},
                    {{3, 2}, "R 255 G 128 B 0 A 85 (raw R 1023 G 515 B 2 A 1)"},
                    // A 10-bit 3 keeps its top 8 bits, 0 (rounded, 1).
                    {{1, 3}, "R 255 G 128 B 0 A 85 (raw R 1023 G 513 B 3 A 1)"}}});
    return All;
}

} // namespace

TEST(PixelProbe, KnownPixelsOfEveryKind)
{
    for (const ProbeCase& Case : Cases()) {
        SCOPED_TRACE(Case.Name);
        const ImageGeometry G = GeometryFromBytes(Case.File);
        MemorySource Source(Case.File);
        for (const Known& Pixel : Case.Pixels) {
            SCOPED_TRACE(std::to_string(Pixel.At.X) + ", " + std::to_string(Pixel.At.Y));
            EXPECT_EQ(PixelValueText(G, ProbePixel(G, Source, Pixel.At)), Pixel.Text);
        }
    }
}

// Rows stored from the top or from the bottom: the pixel counted from the
// top left is the same; so is its stored value and colour.
TEST(PixelProbe, CountsFromTheTopLeftInEitherRowOrder)
{
    for (const int Bits : {24, 8}) {
        for (const bool TopDown : {false, true}) {
            SCOPED_TRACE(std::to_string(Bits) + (TopDown ? " bits, top-down" : " bits, bottom-up"));
            fixture::Bmp Spec;
            Spec.Width = 11;
            Spec.Height = TopDown ? -7 : 7;
            Spec.Bits = Bits;
            Spec.Pixel = [Bits](int X, int Y) {
                return Bits == 24 ? fixture::Pattern(X, Y) : static_cast<std::uint32_t>(X * 16 + Y);
            };
            const Bytes File = fixture::Encode(Spec);
            const ImageGeometry G = GeometryFromBytes(File);
            MemorySource Source(File);
            for (int Y = 0; Y < 7; ++Y)
                for (int X = 0; X < 11; ++X) {
                    const PixelProbe Pixel = ProbePixel(G, Source, {X, Y});
                    ASSERT_EQ(Pixel.What, PixelProbe::State::Held);
                    if (Bits == 24) {
                        EXPECT_EQ(Pixel.Colour, fixture::Pattern(X, Y)) << X << ", " << Y;
                    } else {
                        EXPECT_EQ(Pixel.Stored, static_cast<std::uint32_t>(X * 16 + Y)) << X << ", " << Y;
                        EXPECT_EQ(Pixel.Colour, MakeRgb(X * 16 + Y, X * 16 + Y, X * 16 + Y)); // the grey palette
                    }
                }
        }
    }
}

// A file that ends early: the pixels it holds are read, those past its end
// are said to be missing; in a run-length file, those after the codes end.
TEST(PixelProbe, APixelPastTheEndOfTheFileIsMissing)
{
    const std::string Missing = "missing: the file ends before it";
    for (const bool TopDown : {false, true}) {
        SCOPED_TRACE(TopDown ? "top-down" : "bottom-up");
        fixture::Bmp Spec;
        Spec.Width = 10;
        Spec.Height = TopDown ? -6 : 6;
        Spec.Pixel = [](int X, int Y) { return fixture::Pattern(X, Y); };
        Bytes File = fixture::Encode(Spec);
        const ImageGeometry Whole = GeometryFromBytes(File);
        File.resize(Whole.OffBits + 2 * Whole.Stride + 5); // two rows, a pixel and two bytes of the next
        const ImageGeometry G = GeometryFromBytes(File);
        MemorySource Source(File);
        // The rows the file holds: the first two it stores, and a pixel of
        // the third.
        const int First = TopDown ? 0 : 5, Step = TopDown ? 1 : -1;
        EXPECT_EQ(ProbePixel(G, Source, {9, First}).Colour, fixture::Pattern(9, First));
        EXPECT_EQ(ProbePixel(G, Source, {3, First + Step}).Colour, fixture::Pattern(3, First + Step));
        EXPECT_EQ(ProbePixel(G, Source, {0, First + 2 * Step}).Colour, fixture::Pattern(0, First + 2 * Step));
        EXPECT_EQ(PixelValueText(G, ProbePixel(G, Source, {1, First + 2 * Step})), Missing);
        EXPECT_EQ(PixelValueText(G, ProbePixel(G, Source, {4, First + 4 * Step})), Missing);
    }
    // RLE8: row 0 whole, then three pixels of row 1, and the file ends.
    fixture::Bmp Spec;
    Spec.Width = 6;
    Spec.Height = 3;
    Spec.Bits = 8;
    Spec.Compression = 1;
    Spec.Palette = Colours(16);
    Spec.ClrUsed = 16;
    const Bytes File = fixture::WithPixelData(Spec, {6, 4, 0, 0, 3, 9});
    const ImageGeometry G = GeometryFromBytes(File);
    MemorySource Source(File);
    EXPECT_EQ(PixelValueText(G, ProbePixel(G, Source, {5, 2})), IndexText("index", 4, Colours(16)[4]));
    EXPECT_EQ(PixelValueText(G, ProbePixel(G, Source, {2, 1})), IndexText("index", 9, Colours(16)[9]));
    EXPECT_EQ(PixelValueText(G, ProbePixel(G, Source, {3, 1})), Missing);
    EXPECT_EQ(PixelValueText(G, ProbePixel(G, Source, {0, 0})), Missing);
}

// A probe reads the pixel's bytes of its row, once; of a run-length file the
// codes of its row from the start the index keeps below it, however few it
// keeps, nothing past the row's end.
TEST(PixelProbe, ReadsOneRowAtMost)
{
    fixture::Bmp Spec;
    Spec.Width = 3001;
    Spec.Height = 40;
    Spec.Pixel = [](int X, int Y) { return fixture::Pattern(X, Y); };
    const Bytes Plain = fixture::Encode(Spec);
    const ImageGeometry G = GeometryFromBytes(Plain);
    MemorySource Memory(Plain);
    RecordingSource Source(Memory);
    EXPECT_EQ(ProbePixel(G, Source, {2999, 17}).Colour, fixture::Pattern(2999, 17));
    ASSERT_EQ(Source.Reads.size(), 1u);
    EXPECT_EQ(Source.Reads[0].Position, G.RowOffset(40 - 1 - 17) + 2999 * 3);
    EXPECT_EQ(Source.Reads[0].Count, 3u);

    // Run-length: 64 rows, a row start kept every 16 of them.
    fixture::Bmp Runs;
    Runs.Width = 50;
    Runs.Height = 64;
    Runs.Bits = 8;
    Runs.Compression = 1;
    Runs.Palette = Colours(64);
    Runs.ClrUsed = 64;
    Runs.Pixel = [](int X, int Y) { return static_cast<std::uint32_t>((X / 7 + Y) % 64); };
    const Bytes Coded = fixture::Encode(Runs);
    for (const std::int64_t Kept : {RunIndex::MostKept, std::int64_t{4}}) {
        SCOPED_TRACE(Kept);
        const ImageGeometry R = GeometryFromBytes(Coded, Kept);
        MemorySource CodedMemory(Coded);
        for (const int Y : {0, 30, 63}) {
            RecordingSource Reads(CodedMemory);
            const PixelProbe Pixel = ProbePixel(R, Reads, {45, Y});
            EXPECT_EQ(Pixel.Stored, static_cast<std::uint32_t>((45 / 7 + Y) % 64)) << Y;
            const std::optional<RunIndex::RowStart> Start = R.Runs->StartOf(R.StoredRow(64 - 1 - Y));
            ASSERT_TRUE(Start);
            EXPECT_FALSE(Reads.Reads.empty());
            for (const RecordingSource::Read& Read : Reads.Reads) {
                EXPECT_GE(Read.Position, Start->Offset);
                EXPECT_LE(Read.Position + Read.Count, Start->End);
            }
        }
    }
}

// The file pixel under a display point is the one whose colour the display
// shows there: the fitted picture, a zoomed view, one enlarged, a fragment,
// each placed in the client as the image view places it. Off the display
// there is none.
TEST(PixelProbe, ThePixelUnderAPointIsTheOneTheDisplayShows)
{
    fixture::Bmp Spec;
    Spec.Width = 1200;
    Spec.Height = 800;
    Spec.Pixel = [](int X, int Y) { return fixture::Pattern(X, Y); };
    const Bytes File = fixture::Encode(Spec);
    const ImageGeometry G = GeometryFromBytes(File);
    MemorySource Source(File);
    const Size Client{300, 220};
    const View Fitted = PartView(G, WholeImage(G), Client, false);
    const struct
    {
        const char* Name;
        View Shown;
    } Views[] = {
        {"fitted", Fitted},
        {"zoomed", ZoomView(Fitted, G, Client, {100, 70}, 2.7, false)},
        {"enlarged", ZoomView(Fitted, G, Client, {210, 150}, 30, false)},
        {"a fragment", PartView(G, {333, 222, 533, 322}, Client, false)},
        {"a fragment fitted", PartView(G, {10, 500, 710, 790}, Client, false)},
    };
    for (const auto& Case : Views) {
        SCOPED_TRACE(Case.Name);
        Picture Display;
        struct : LoadProgress
        {
            bool RowDone(std::int64_t, std::int64_t, bool) override { return true; }
        } Quiet;
        StartView(G, Case.Shown, Display);
        ASSERT_EQ(LoadViewStrip(G, Case.Shown, {0, 0, Case.Shown.Display.Width, Case.Shown.Display.Height}, Source,
                                Display, Quiet),
                  LoadResult::Done);
        const ClientRect Place = PictureAreaIn(Display.Size(), Client).Rect;
        int Wrong = 0;
        for (int Y = 0; Y < Client.Height; Y += 3)
            for (int X = 0; X < Client.Width; X += 3) {
                const std::optional<FilePixel> Under = PixelUnder(Case.Shown, G, Client, {X, Y});
                const bool OnDisplay = X >= Place.Left && X < Place.Right && Y >= Place.Top && Y < Place.Bottom;
                ASSERT_EQ(Under.has_value(), OnDisplay) << X << ", " << Y;
                if (Under)
                    Wrong += Display.Pixel(X - Place.Left, Y - Place.Top) !=
                             fixture::Pattern(static_cast<int>(Under->X), static_cast<int>(Under->Y));
            }
        EXPECT_EQ(Wrong, 0);
    }
}

TEST(PixelProbe, TheTextGivesColumnRowAndValue)
{
    EXPECT_EQ(PixelText({512, 3}, "R 1 G 2 B 3"), "512, 3: R 1 G 2 B 3");
    EXPECT_EQ(PixelText({0, 7}, ""), "0, 7");
    // In the message language.
    SetMessageLanguage(Language::Russian);
    const Bytes File = fixture::Encode(Indexed(4, 3, 1, Colours(16), [](int X, int) { return static_cast<std::uint32_t>(X + 2); }));
    const ImageGeometry G = GeometryFromBytes(File);
    MemorySource Source(File);
    EXPECT_EQ(PixelValueText(G, ProbePixel(G, Source, {1, 0})), IndexText("индекс", 3, Colours(16)[3]));
    SetMessageLanguage(Language::English);
}
