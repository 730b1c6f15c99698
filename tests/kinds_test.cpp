// Every kind of BMP file: a table of header sizes, depths, compressions and
// row orders, each a small picture of known colours, shown at 1:1, fitted by
// sampling and by smoothing, and through a view; files of each family that
// end early; run-length codes that move, end the picture early, or end with
// the file.

#include "explore/explore.h"
#include "loader_checks.h"
#include "viewer/bmp/run_index.h"
#include "viewer/pixel_probe.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace checks;

constexpr Rgb White = MakeRgb(255, 255, 255);
constexpr Rgb Black = MakeRgb(0, 0, 0);

struct Kind
{
    const char* Name;
    std::uint32_t InfoSize;
    int Bits;
    std::uint32_t Compression;
    std::array<std::uint32_t, 4> Masks; // red, green, blue, alpha of bit fields
    int PaletteSize;                    // entries the file gives, up to 8 bits
    bool Alpha;                         // the picture keeps its alpha channel
};

constexpr std::array<std::uint32_t, 4> NoMasks{};

const Kind Kinds[] = {
    {"OS/2 1.x, 1 bit", 12, 1, 0, NoMasks, 2, false},
    {"OS/2 1.x, 4 bits", 12, 4, 0, NoMasks, 16, false},
    {"OS/2 1.x, 8 bits", 12, 8, 0, NoMasks, 256, false},
    {"OS/2 1.x, 24 bits", 12, 24, 0, NoMasks, 0, false},
    {"OS/2 2.x of 16 bytes, 8 bits of 20 colours", 16, 8, 0, NoMasks, 20, false},
    {"OS/2 2.x of 64 bytes, 4 bits of 9 colours", 64, 4, 0, NoMasks, 9, false},
    {"OS/2 2.x of 64 bytes, RLE8", 64, 8, 1, NoMasks, 200, false},
    {"40 bytes, 1 bit", 40, 1, 0, NoMasks, 2, false},
    {"40 bytes, 2 bits", 40, 2, 0, NoMasks, 4, false},
    {"40 bytes, 2 bits of 3 colours", 40, 2, 0, NoMasks, 3, false},
    {"40 bytes, 4 bits", 40, 4, 0, NoMasks, 16, false},
    {"40 bytes, 8 bits", 40, 8, 0, NoMasks, 256, false},
    {"40 bytes, 8 bits of 100 colours", 40, 8, 0, NoMasks, 100, false},
    {"40 bytes, RLE8", 40, 8, 1, NoMasks, 256, false},
    {"40 bytes, RLE4", 40, 4, 2, NoMasks, 16, false},
    {"40 bytes, RLE4 of 5 colours", 40, 4, 2, NoMasks, 5, false},
    {"40 bytes, 16 bits 5-5-5", 40, 16, 0, NoMasks, 0, false},
    {"40 bytes, 16 bits 5-6-5", 40, 16, 3, {0xF800, 0x07E0, 0x001F, 0}, 0, false},
    {"40 bytes, 16 bits 1-5-5-5 with alpha", 40, 16, 6, {0x7C00, 0x03E0, 0x001F, 0x8000}, 0, true},
    {"40 bytes, 24 bits", 40, 24, 0, NoMasks, 0, false},
    {"40 bytes, 32 bits: the fourth byte is not alpha", 40, 32, 0, NoMasks, 0, false},
    {"40 bytes, 32 bits, bit fields", 40, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0}, 0, false},
    {"40 bytes, 32 bits, bit fields with alpha", 40, 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, 0, true},
    {"52 bytes, 16 bits 4-4-4", 52, 16, 3, {0x0F00, 0x00F0, 0x000F, 0}, 0, false},
    {"56 bytes, 32 bits RGBA from the top byte", 56, 32, 3, {0xFF000000u, 0xFF0000, 0xFF00, 0xFF}, 0, true},
    {"108 bytes, 32 bits A8R8G8B8", 108, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, 0, true},
    {"108 bytes, 16 bits 4-4-4-4", 108, 16, 3, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0, true},
    {"124 bytes, 8 bits", 124, 8, 0, NoMasks, 256, false},
    {"124 bytes, 32 bits 10-10-10-2", 124, 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000u}, 0, true},
    {"124 bytes, 32 bits with a 32-bit green and no red", 124, 32, 3, {0, 0xFFFFFFFFu, 0x00FF0000, 0}, 0, false},
    {"124 bytes, plain 32 bits: masks unused", 124, 32, 0, {0xFF, 0xFF00, 0xFF0000, 0xFF000000u}, 0, false},
    {"124 bytes, 32 bits 7-7-6 with 12 bits of alpha", 124, 32, 3, {0xFE000000u, 0x01FC0000, 0x0003F000, 0x00000FFF}, 0, true},
    {"124 bytes, 32 bits 17-bit red, 3-bit green, 12-bit blue", 124, 32, 3, {0xFFFF8000u, 0x7000, 0x0FFF, 0}, 0, false},
    {"124 bytes, 32 bits 18-bit red, 6-bit green, 6-bit blue, 2 of alpha", 124, 32, 3,
     {0xFFFFC000u, 0x3F00, 0x00FC, 0x0003}, 0, true},
    {"124 bytes, 16 bits 6-5-5", 124, 16, 3, {0xFC00, 0x03E0, 0x001F, 0}, 0, false},
};

bool RunLength(const Kind& K) { return K.Compression == 1 || K.Compression == 2; }

// The channel of Pixel that Mask holds, widened to 8 bits: bit 7 - i of the
// level is bit Bits - 1 - (i mod Bits) of the channel where it has fewer than
// 8 bits (its bits repeated from the top down), its top 8 bits where it has
// more.
int Level(std::uint32_t Pixel, std::uint32_t Mask)
{
    if (Mask == 0)
        return 0;
    const int Shift = std::countr_zero(Mask);
    const int Bits = 32 - std::countl_zero(Mask) - Shift;
    const std::uint32_t Value = (Pixel & Mask) >> Shift;
    if (Bits >= 8)
        return static_cast<int>(Value >> (Bits - 8));
    int Level = 0;
    for (int I = 0; I < 8; ++I)
        Level |= static_cast<int>(Value >> (Bits - 1 - I % Bits) & 1) << (7 - I);
    return Level;
}

// A test picture of a kind: its raw pixel values and the colours they show.
struct KindPicture
{
    Kind K;
    int W = 13;
    int H = 9;
    bool TopDown = false;
    std::vector<Rgb> Palette;

    explicit KindPicture(const Kind& Of, bool Down = false) : K(Of), TopDown(Down)
    {
        Palette = LoudPalette(K.PaletteSize);
    }

    // The value of the pixel at column X of row Y, counted from the top.
    std::uint32_t Raw(int X, int Y) const
    {
        if (K.Bits <= 8) {
            const std::uint32_t Most = 1u << K.Bits;
            // Runs on the left for run-length files; indices past the
            // palette where it has fewer entries than the depth allows.
            if (RunLength(K) && X < 6)
                return static_cast<std::uint32_t>(Y % 4);
            return static_cast<std::uint32_t>(X * 5 + Y * 3 + X / 4) % Most;
        }
        const std::uint32_t Mixed = static_cast<std::uint32_t>(X) * 0x9E3779B1u ^ static_cast<std::uint32_t>(Y) * 0x85EBCA77u;
        return K.Bits == 16 ? Mixed >> 16 : Mixed;
    }

    // The colour that pixel shows.
    Rgb Colour(int X, int Y) const
    {
        const std::uint32_t V = Raw(X, Y);
        if (K.Bits <= 8)
            return V < Palette.size() ? Palette[V] : Black;
        if (K.Bits == 24)
            return V | 0xFF000000u;
        std::array<std::uint32_t, 4> M = K.Masks;
        if (K.Compression == 0)
            M = K.Bits == 16 ? std::array<std::uint32_t, 4>{0x7C00, 0x03E0, 0x1F, 0}
                             : std::array<std::uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, 0};
        return MakeArgb(K.Alpha ? Level(V, M[3]) : 255, Level(V, M[0]), Level(V, M[1]), Level(V, M[2]));
    }

    // The colour of file pixel (C, R), R counted from the bottom.
    Rgb ColourAt(std::int64_t C, std::int64_t R) const { return Colour(static_cast<int>(C), H - 1 - static_cast<int>(R)); }

    Bytes Encode() const
    {
        fixture::Bmp Spec;
        Spec.Width = W;
        Spec.Height = TopDown ? -H : H;
        Spec.Bits = K.Bits;
        Spec.Compression = K.Compression;
        Spec.InfoSize = K.InfoSize;
        Spec.Masks = K.Masks;
        Spec.Palette = Palette;
        Spec.DefaultPalette = false;
        Spec.ClrUsed = K.PaletteSize < (1 << std::min(K.Bits, 16)) ? static_cast<std::uint32_t>(K.PaletteSize) : 0;
        Spec.Pixel = [this](int X, int Y) { return Raw(X, Y); };
        return fixture::Encode(Spec);
    }
};

class NoStop final : public LoadProgress
{
public:
    NoStop() : LoadProgress(std::chrono::milliseconds(0)) {}
    bool RowDone(std::int64_t, std::int64_t, bool) override { return true; }
};

Picture LoadWith(LoaderKind Loader, const Bytes& File, const ImageGeometry& G, Size Client)
{
    MemorySource Source(File);
    NoStop Progress;
    Picture Display;
    EXPECT_EQ(RunLoader(Loader, {G, WholeImage(G), Client}, Source, Display, Progress), LoadResult::Done);
    return Display;
}

} // namespace

TEST(EveryKind, ShowsItsColoursAtEveryScaleAndThroughAView)
{
    for (const Kind& K : Kinds)
        for (const bool TopDown : {false, true}) {
            SCOPED_TRACE(std::string(K.Name) + (TopDown ? ", top-down" : ""));
            if (K.InfoSize == 12 && TopDown)
                continue; // an OS/2 1.x header has no sign for the height
            const KindPicture P(K, TopDown);
            const Bytes File = P.Encode();
            const ImageGeometry G = GeometryFromBytes(File);
            ASSERT_EQ(G.Width, P.W);
            ASSERT_EQ(G.Height, P.H);
            auto Colour = [&](std::int64_t C, std::int64_t R) { return P.ColourAt(C, R); };
            const bool Indexed = K.Bits <= 8;

            // 1:1.
            const Picture Full = LoadWith(ChooseLoader(K.Bits, true, false), File, G, Size(P.W, P.H));
            EXPECT_EQ(Full.Format(), K.Bits == 1 ? PixelFormat::Mono
                                     : Indexed   ? PixelFormat::Indexed8
                                     : K.Alpha   ? PixelFormat::Bgra32
                                                 : PixelFormat::Bgr24);
            EXPECT_TRUE(PixelsAre(Full, [&](int X, int R) { return Colour(X, R); }));
            EXPECT_EQ(MissingRows(G, File.size()), 0);

            if (K.Bits == 1) {
                // Fitted, a 1-bit picture's pixels are blends of its colours:
                // at its own size each is one of the two.
                const Picture Blended = LoadWith(LoaderKind::MonoFitted, File, G, Size(P.W, P.H));
                EXPECT_EQ(Blended.Format(), PixelFormat::Indexed8);
                EXPECT_TRUE(PixelsAre(Blended, [&](int X, int R) { return Colour(X, R); }));
                continue;
            }

            // Fitted by sampling and by smoothing.
            const Size Client(5, 5);
            const Picture Sampled = LoadWith(ChooseLoader(K.Bits, false, false), File, G, Client);
            ASSERT_EQ(Sampled.Size(), Size(5, 3));
            EXPECT_TRUE(PixelsAre(Sampled, [&](int X, int R) {
                return Colour(checks::Sampled(X, P.W, 5), checks::Sampled(R, P.H, 3));
            }));
            const Picture Smooth = LoadWith(ChooseLoader(K.Bits, false, true), File, G, Client);
            EXPECT_EQ(Smooth.Format(), K.Alpha ? PixelFormat::Bgra32 : PixelFormat::Bgr24);
            ASSERT_EQ(Smooth.Size(), Size(5, 3));
            EXPECT_TRUE(PixelsAre(Smooth, [&](int X, int R) { return Smoothed(X, R, P.W, P.H, 5, 3, Colour); }));

            // A view at twice the size from column 3 and row 2 (from the
            // top), as the wheel shows it.
            const View Zoomed = ViewOf(G, Size(8, 6), 3, 2, 2, false);
            ASSERT_EQ(Zoomed.Display, Size(8, 6));
            MemorySource Source(File);
            NoStop Progress;
            ToneChain None;
            Picture Viewed;
            ASSERT_EQ(UpdateView(G, {}, Zoomed, Viewed, None, Source, Progress), LoadResult::Done);
            EXPECT_TRUE(PixelsAre(Viewed, [&](int X, int R) {
                const int Y = 5 - R;
                return P.ColourAt(static_cast<std::int64_t>((Zoomed.Left + static_cast<std::uint64_t>(X) * Zoomed.StepX) >> 16),
                                  static_cast<std::int64_t>((Zoomed.Top - static_cast<std::uint64_t>(Y) * Zoomed.StepY) >> 16));
            }));
        }
}

// The status line's probe of a file pixel decodes it as the view does: the
// same colour for every pixel of every kind (the common layouts have row
// routines of their own; the probe takes the file's masks as they are).
TEST(EveryKind, TheProbeGivesEachPixelsColourAsTheViewShowsIt)
{
    for (const Kind& K : Kinds) {
        SCOPED_TRACE(K.Name);
        const KindPicture P(K);
        const Bytes File = P.Encode();
        const ImageGeometry G = GeometryFromBytes(File);
        MemorySource Source(File);
        for (int Y = 0; Y < P.H; ++Y)
            for (int X = 0; X < P.W; ++X) {
                const PixelProbe Pixel = ProbePixel(G, Source, {X, Y});
                ASSERT_EQ(Pixel.What, PixelProbe::State::Held) << X << ", " << Y;
                EXPECT_EQ(Pixel.Colour, P.Colour(X, Y)) << X << ", " << Y;
            }
    }
}

// A channel of every width from 1 to 32 bits, at the bottom of the pixel and
// at its top: 0 shows as 0 and the largest value as 255; a narrower channel
// than 8 bits repeats its bits from the top down until 8 are filled, a wider
// one keeps its top 8, as Windows and the web browsers show them (rounding
// would give the values noted one more or less).
TEST(ChannelMask, WidensEveryWidthTo8Bits)
{
    struct Case
    {
        int Bits;
        std::uint32_t Middle;
        int Level;
    };
    const Case Cases[] = {
        {1, 0x1u, 255},
        {2, 0x1u, 85},
        {3, 0x2u, 73},
        {4, 0x5u, 85},
        {5, 0x3u, 24}, // rounded: 25
        {6, 0xBu, 44}, // rounded: 45
        {7, 0x2Au, 84},
        {8, 0x5Au, 90},
        {9, 0xB5u, 90},
        {10, 0x103u, 64}, // rounded from here on: 65
        {11, 0x207u, 64},
        {12, 0x40Fu, 64},
        {13, 0x81Fu, 64},
        {14, 0x103Fu, 64},
        {15, 0x207Fu, 64},
        {16, 0x40FFu, 64},
        {17, 0x81FFu, 64},
        {18, 0x103FFu, 64},
        {19, 0x207FFu, 64},
        {20, 0x40FFFu, 64},
        {21, 0x81FFFu, 64},
        {22, 0x103FFFu, 64},
        {23, 0x207FFFu, 64},
        {24, 0x40FFFFu, 64},
        {25, 0x81FFFFu, 64},
        {26, 0x103FFFFu, 64},
        {27, 0x207FFFFu, 64},
        {28, 0x40FFFFFu, 64},
        {29, 0x81FFFFFu, 64},
        {30, 0x103FFFFFu, 64},
        {31, 0x207FFFFFu, 64},
        {32, 0x40FFFFFFu, 64},
    };
    for (const Case& C : Cases)
        for (const int Shift : {0, 32 - C.Bits}) {
            SCOPED_TRACE(std::to_string(C.Bits) + " bits from bit " + std::to_string(Shift));
            const std::uint32_t Max = C.Bits == 32 ? 0xFFFFFFFFu : (1u << C.Bits) - 1;
            const ChannelMask Channel = ChannelMask::Of(Max << Shift);
            EXPECT_EQ(Channel.Bits, C.Bits);
            EXPECT_EQ(Channel.Level(0), 0);
            EXPECT_EQ(Channel.Level(Max << Shift), 255);
            EXPECT_EQ(Channel.Raw(C.Middle << Shift), C.Middle);
            EXPECT_EQ(Channel.Level(C.Middle << Shift), C.Level);
            // The bits around the channel do not count.
            EXPECT_EQ(Channel.Level(C.Middle << Shift | ~(Max << Shift)), C.Level);
            EXPECT_EQ(Level(C.Middle << Shift, Max << Shift), C.Level); // the tests' own rule agrees
        }
    EXPECT_EQ(ChannelMask::Of(0).Level(0xFFFFFFFFu), 0);
}

// The palette: as many entries as the header says (2^bits where it says
// none, or more than the depth has), none past the first pixel; an index past
// them shows black.
TEST(EveryKind, PaletteEntriesFromTheHeader)
{
    struct Case
    {
        const char* What;
        int Bits;
        std::uint32_t ClrUsed;
        int Written;
        std::size_t Entries;
    };
    const Case Cases[] = {
        {"8 bits, none said", 8, 0, 256, 256},
        {"8 bits, 3 said", 8, 3, 3, 3},
        {"4 bits, 300 said: all 16", 4, 300, 16, 16},
        {"4 bits, 16 said, 10 before the pixels", 4, 16, 10, 10},
        {"1 bit, 1 said", 1, 1, 1, 1},
        {"2 bits, none said, 4 written", 2, 0, 4, 4},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        fixture::Bmp Spec;
        Spec.Bits = C.Bits;
        Spec.ClrUsed = C.ClrUsed;
        Spec.Palette = LoudPalette(C.Written);
        const Bytes File = fixture::Encode(Spec);
        MemorySource Source(File);
        const HeaderCheck Check = CheckHeader(Source);
        ASSERT_EQ(Check.Refusal, HeaderRefusal::None);
        EXPECT_EQ(Check.Layout.Palette.size(), C.Entries);
        EXPECT_EQ(Check.Layout.Palette, std::vector<Rgb>(Spec.Palette.begin(), Spec.Palette.begin() + static_cast<std::ptrdiff_t>(C.Entries)));
    }
}

// A file that ends early shows the pixels it holds and the background for
// the rest, at every scale; it says how many rows it lacks.
TEST(EndsEarly, EachFamilyShowsWhatItHolds)
{
    struct Case
    {
        const char* What;
        Kind K;
        bool TopDown;
    };
    const Case Cases[] = {
        {"4 bits", {"", 40, 4, 0, NoMasks, 16, false}, false},
        {"4 bits, top-down", {"", 40, 4, 0, NoMasks, 16, false}, true},
        {"8 bits, 256 colours", {"", 40, 8, 0, NoMasks, 256, false}, false},
        {"16 bits", {"", 40, 16, 0, NoMasks, 0, false}, false},
        {"24 bits, top-down", {"", 40, 24, 0, NoMasks, 0, false}, true},
        {"32 bits with alpha", {"", 108, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}, 0, true}, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        const KindPicture P(C.K, C.TopDown);
        Bytes File = P.Encode();
        const ImageGeometry Whole = GeometryFromBytes(File);
        // The file ends 5 bytes into its fourth stored row.
        File.resize(Whole.OffBits + 3 * Whole.Stride + 5);
        const ImageGeometry G = GeometryFromBytes(File);
        EXPECT_EQ(MissingRows(G, File.size()), P.H - 3);
        // The background: white, or the colour nearest to it in a palette
        // that leaves no room for white.
        Rgb Background = White;
        if (C.K.PaletteSize == 256) {
            auto Distance = [](Rgb X) { return (255 - RedOf(X)) * (255 - RedOf(X)) + (255 - GreenOf(X)) * (255 - GreenOf(X)) + (255 - BlueOf(X)) * (255 - BlueOf(X)); };
            for (const Rgb X : P.Palette)
                if (Distance(X) < Distance(Background) || Background == White)
                    Background = X;
        }
        const int HeldInFourth = 5 * 8 / C.K.Bits; // whole pixels of the cut row
        auto Colour = [&](std::int64_t X, std::int64_t R) {
            const std::int64_t Stored = C.TopDown ? P.H - 1 - R : R;
            return Stored < 3 || (Stored == 3 && X < HeldInFourth) ? P.ColourAt(X, R) : Background;
        };
        const Picture Full = LoadWith(ChooseLoader(C.K.Bits, true, false), File, G, Size(P.W, P.H));
        EXPECT_TRUE(PixelsAre(Full, [&](int X, int R) { return Colour(X, R); }));
        const Picture Sampled = LoadWith(ChooseLoader(C.K.Bits, false, false), File, G, Size(5, 5));
        EXPECT_TRUE(PixelsAre(Sampled, [&](int X, int R) {
            return Colour(checks::Sampled(X, P.W, 5), checks::Sampled(R, P.H, 3));
        }));
        const Picture Smooth = LoadWith(ChooseLoader(C.K.Bits, false, true), File, G, Size(5, 5));
        EXPECT_TRUE(PixelsAre(Smooth, [&](int X, int R) { return Smoothed(X, R, P.W, P.H, 5, 3, Colour); }));
    }
}

// A file cut while it is read: the rows the reads do not get show the
// background, never bytes a buffer held from an earlier row.
TEST(EndsEarly, AFileCutWhileItIsReadShowsTheBackground)
{
    // The file as it was opened, and what reads get of it now.
    class CutSource final : public RowSource
    {
    public:
        CutSource(const Bytes& Opened, std::size_t Now) : FOpened(Opened.size()), FNow(Bytes(Opened.begin(), Opened.begin() + static_cast<std::ptrdiff_t>(Now))) {}
        std::size_t ReadAt(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count) override
        {
            return FNow.ReadAt(Position, Buffer, Count);
        }
        std::uint64_t Size() const override { return FOpened; }

    private:
        std::uint64_t FOpened;
        MemorySource FNow;
    };
    const KindPicture P({"", 40, 24, 0, NoMasks, 0, false});
    const Bytes File = P.Encode();
    const ImageGeometry G = GeometryFromBytes(File);
    const std::size_t Now = G.OffBits + 4 * G.Stride + 10; // 4 rows and 3 pixels of the fifth
    auto Colour = [&](std::int64_t X, std::int64_t R) { return R < 4 || (R == 4 && X < 3) ? P.ColourAt(X, R) : White; };
    for (const bool Smooth : {false, true}) {
        CutSource Source(File, Now);
        NoStop Progress;
        Picture Display;
        ASSERT_EQ(RunLoader(Smooth ? LoaderKind::Smooth24 : LoaderKind::Scaled24, {G, WholeImage(G), Size(7, 7)}, Source,
                            Display, Progress),
                  LoadResult::Done);
        ASSERT_EQ(Display.Size(), Size(7, 4));
        if (Smooth)
            EXPECT_TRUE(PixelsAre(Display, [&](int X, int R) { return Smoothed(X, R, P.W, P.H, 7, 4, Colour); }));
        else
            EXPECT_TRUE(PixelsAre(Display, [&](int X, int R) {
                return Colour(checks::Sampled(X, P.W, 7), checks::Sampled(R, P.H, 4));
            }));
    }
}

TEST(EndsEarly, MonoShowsTheColourNearerToWhite)
{
    for (const std::vector<Rgb>& Two : {std::vector<Rgb>{MakeRgb(250, 250, 240), MakeRgb(20, 0, 0)},
                                        std::vector<Rgb>{MakeRgb(0, 0, 90), MakeRgb(200, 200, 0)}}) {
        fixture::Bmp Spec;
        Spec.Width = 20;
        Spec.Height = 6;
        Spec.Bits = 1;
        Spec.Palette = Two;
        Spec.Pixel = [](int X, int Y) { return static_cast<std::uint32_t>((X + Y) % 2); };
        Bytes File = fixture::Encode(Spec);
        const ImageGeometry Whole = GeometryFromBytes(File);
        File.resize(Whole.OffBits + 2 * Whole.Stride); // the two bottom rows
        const ImageGeometry G = GeometryFromBytes(File);
        EXPECT_EQ(MissingRows(G, File.size()), 4);
        const Rgb Background = RedOf(Two[0]) > 128 ? Two[0] : Two[1];
        auto Colour = [&](int X, int R) { return R < 2 ? Two[static_cast<std::size_t>((X + 5 - R) % 2)] : Background; };
        const Picture Held = LoadWith(LoaderKind::Mono, File, G, Size(20, 6));
        EXPECT_TRUE(PixelsAre(Held, Colour));
        const Picture Fitted = LoadWith(LoaderKind::MonoFitted, File, G, Size(20, 6));
        EXPECT_TRUE(PixelsAre(Fitted, Colour));
    }
}

namespace {

// A run-length file of W x H pixels whose codes are Data, as they stand.
Bytes RunLengthFile(int W, int H, bool Rle4, const Bytes& Data, std::vector<Rgb> Palette)
{
    fixture::Bmp Spec;
    Spec.Width = W;
    Spec.Height = H;
    Spec.Bits = Rle4 ? 4 : 8;
    Spec.Compression = Rle4 ? 2 : 1;
    Spec.Palette = std::move(Palette);
    Spec.ClrUsed = static_cast<std::uint32_t>(Spec.Palette.size());
    return fixture::WithPixelData(Spec, Data);
}

} // namespace

// Pixels that the codes never set, skipped by a move or past the end of the
// picture's codes, show the background; a move may land inside a row; runs
// past a row's end are cut at it. So with every row start kept, and with
// only the first, every row decoded by walking the codes from there.
TEST(RunLength, MovesAndEndsLeaveTheBackground)
{
    const std::vector<Rgb> Palette = {MakeRgb(10, 20, 30), MakeRgb(200, 0, 0), MakeRgb(0, 200, 0), MakeRgb(0, 0, 200)};
    struct Case
    {
        const char* What;
        bool Rle4;
        Bytes Codes;
        std::vector<std::string> Rows; // from the bottom: an index digit, or . for the background
        std::int64_t Missing;
    };
    const Case Cases[] = {
        {"a move up and right, then the end", false,
         {2, 1, 0, 2, 3, 1, 2, 2, 0, 1},
         {"11......", ".....22.", "........"}, 0},
        {"a move within the row", false,
         {1, 3, 0, 2, 2, 0, 3, 1, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1},
         {"3..111..", "123.....", "........"}, 0},
        {"runs and literals past the row's end", false,
         {200, 2, 0, 0, 0, 9, 1, 2, 3, 1, 2, 3, 1, 2, 3, 0, 0, 1},
         {"22222222", "12312312", "........"}, 0},
        {"RLE4 runs take two indices in turns", true,
         {5, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 0, 0, 1},
         {"12121...", "312.....", "........"}, 0},
        {"a move far past the row's end, then up", false,
         {0, 2, 255, 0, 0, 2, 255, 0, 0, 2, 0, 1, 2, 1, 0, 0, 3, 2, 0, 1},
         {"........", "........", "222....."}, 0},
        {"a move up over a row, into the next", false,
         {1, 1, 0, 2, 4, 2, 2, 3, 0, 1},
         {"1.......", "........", ".....33."}, 0},
        {"a move past the picture ends it", true,
         {2, 0x33, 0, 2, 0, 5, 7, 0x11},
         {"33......", "........", "........"}, 0},
        // The second row has its pixels but not its end: it may have had more.
        {"no code for the last row", false,
         {8, 1, 0, 0, 8, 2},
         {"11111111", "22222222", "........"}, 2},
        {"the file ends inside a literal", false,
         {4, 3, 0, 0, 0, 5, 1, 2},
         {"3333....", "........", "........"}, 2},
    };
    for (const Case& C : Cases)
        for (const std::int64_t Kept : {RunIndex::MostKept, std::int64_t{1}}) {
            SCOPED_TRACE(std::string(C.What) + ", " + std::to_string(Kept) + " kept");
            const Bytes File = RunLengthFile(8, 3, C.Rle4, C.Codes, Palette);
            const ImageGeometry G = GeometryFromBytes(File, Kept);
            EXPECT_EQ(G.Runs->Spacing(), Kept == 1 ? 3 : 1);
            EXPECT_EQ(MissingRows(G, File.size()), C.Missing);
            auto Colour = [&](std::int64_t X, std::int64_t R) {
                const char Index = C.Rows[static_cast<std::size_t>(R)][static_cast<std::size_t>(X)];
                return Index == '.' ? White : Palette[static_cast<std::size_t>(Index - '0')];
            };
            const Picture Full = LoadWith(LoaderKind::Full8, File, G, Size(8, 3));
            EXPECT_TRUE(PixelsAre(Full, [&](int X, int R) { return Colour(X, R); }));
            const Picture Smooth = LoadWith(LoaderKind::Smooth8, File, G, Size(4, 4));
            ASSERT_EQ(Smooth.Size(), Size(4, 1));
            EXPECT_TRUE(PixelsAre(Smooth, [&](int X, int R) { return Smoothed(X, R, 8, 3, 4, 1, Colour); }));
        }
}

// A run-length file that ends early: the rows its codes complete, then the
// background; the index holds the rows the codes reach, whatever the header
// claims.
TEST(RunLength, EndsEarlyAndClaimsCostNothing)
{
    const KindPicture P({"", 40, 8, 1, NoMasks, 256, false});
    const Bytes Whole = P.Encode();
    const ImageGeometry Full = GeometryFromBytes(Whole);
    // The codes of the bottom four rows: where the fifth row's begin.
    const Bytes Four = fixture::RunLengthCodes(P.W, 4, false, [&](int X, int Y) { return P.Raw(X, Y + P.H - 4); });
    const Bytes File(Whole.begin(), Whole.begin() + static_cast<std::ptrdiff_t>(Full.OffBits + Four.size()));
    const ImageGeometry G = GeometryFromBytes(File);
    EXPECT_EQ(MissingRows(G, File.size()), P.H - 4);
    const Rgb Background = IndexTableOf(G.Layout).Colours[IndexTableOf(G.Layout).Background];
    const Picture Shown = LoadWith(LoaderKind::Full8, File, G, Size(P.W, P.H));
    EXPECT_TRUE(PixelsAre(Shown, [&](int X, int R) { return R < 4 ? P.ColourAt(X, R) : Background; }));

    // A picture of 2^31 - 1 rows whose codes end after three: the index
    // holds three rows, and a view far up reads nothing.
    fixture::Bmp Claim;
    Claim.Width = 4;
    Claim.Height = INT32_MAX;
    Claim.Bits = 8;
    Claim.Compression = 1;
    const Bytes Huge = fixture::WithPixelData(Claim, {4, 7, 0, 0, 4, 8, 0, 0, 4, 9});
    const ImageGeometry H = GeometryFromBytes(Huge);
    ASSERT_TRUE(H.Runs);
    EXPECT_LT(H.Runs->Bytes(), 256u);
    EXPECT_EQ(MissingRows(H, Huge.size()), INT32_MAX - 2);
    EXPECT_FALSE(H.Runs->StartOf(1000).has_value());
    MemorySource Source(Huge);
    RecordingSource Reads(Source);
    NoStop Progress;
    Picture Display;
    ASSERT_EQ(RunLoader(LoaderKind::Full8, {H, {0, 0, 4, 100}, Size(4, 100)}, Reads, Display, Progress),
              LoadResult::Done);
    EXPECT_TRUE(Reads.Reads.empty()) << "the top rows have no codes to read";
}

// Each row's codes are read once for the rows a view shows, through the
// index: no other byte of the file, and no row read twice while sampling.
TEST(RunLength, ViewsReadOnlyTheRowsTheyShow)
{
    KindPicture P({"", 40, 8, 1, NoMasks, 256, false});
    P.W = 300;
    P.H = 200;
    const Bytes File = P.Encode();
    const ImageGeometry G = GeometryFromBytes(File);
    const LoadJob Job{G, WholeImage(G), Size(30, 20)};
    MemorySource Source(File);
    RecordingSource Reads(Source);
    NoStop Progress;
    Picture Display;
    ASSERT_EQ(RunLoader(LoaderKind::Scaled8, Job, Reads, Display, Progress), LoadResult::Done);
    std::vector<FileSpan> Made;
    for (const RecordingSource::Read& R : Reads.Reads)
        Made.push_back({R.Position, R.Count});
    const std::vector<FileSpan> Listed = LoadReads(LoaderKind::Scaled8, Job);
    ASSERT_EQ(Listed.size(), 20u);
    EXPECT_EQ(Made, Listed);
    EXPECT_TRUE(PixelsAre(Display, [&](int X, int R) {
        return P.ColourAt(checks::Sampled(X, 300, 30), checks::Sampled(R, 200, 20));
    }));
}
