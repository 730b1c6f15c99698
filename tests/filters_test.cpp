// The tone filters: the clamp, the histogram smoothing, the stretch and
// contrast tables, and the level stretch and contrast steps on pictures.
//
// Expected values are worked out by hand or, for whole tables, by measuring
// which byte lies nearest the exact quotient, never by the filters' own table
// builders.

#include "filters/contrast.h"
#include "filters/levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A 24-bit pixel as its bytes lie in a row of a 24-bit picture.
struct Bgr
{
    // The members are declared blue first, so the braces used throughout read blue, green, red:
    // {0, 0, 255} is pure red, not pure blue.
    int B = 0;
    int G = 0;
    int R = 0;
    bool operator==(const Bgr&) const = default;
};

// With equal channels the mean is exactly V (3V / 3), so such a pixel is counted in bin V of the
// mean histogram with nothing lost to truncation.
Bgr Grey(int V) { return {V, V, V}; }

// Prints blue first, in the order of the initialisers, so a failure message can be compared
// directly with the expected values in the tests.
std::string Show(const Bgr& P)
{
    return "(" + std::to_string(P.B) + ", " + std::to_string(P.G) + ", " + std::to_string(P.R) + ")";
}

using PixelOf = std::function<Bgr(int X, int Y)>;

// A 24-bit picture; the byte after each row's pixels, where a row has
// padding, is set to 77 so that a pass over the padding shows.
Picture Picture24(int W, int H, const PixelOf& Of)
{
    Picture Image(W, H, PixelFormat::Bgr24);
    for (int Y = 0; Y < H; ++Y) {
        std::uint8_t* Row = Image.Row(Y);
        for (int X = 0; X < W; ++X) {
            const Bgr P = Of(X, Y);
            // The casts keep only the low eight bits, so Of has to give 0 to 255 for each channel;
            // 256 would be stored as 0 without a word.
            Row[3 * X] = static_cast<std::uint8_t>(P.B);
            Row[3 * X + 1] = static_cast<std::uint8_t>(P.G);
            Row[3 * X + 2] = static_cast<std::uint8_t>(P.R);
        }
        // The byte at 3 * W belongs to this row only when the stride is longer than the pixels.
        // Without the test, a row with no padding would have the mark written into the next row,
        // or past the end for the last one.
        if (Image.Stride() > 3 * static_cast<std::size_t>(W))
            Row[3 * W] = 77;
    }
    return Image;
}

Bgr PixelAt(const Picture& Image, int X, int Y)
{
    // Three bytes a pixel are assumed, so this reads sensible values from a 24-bit picture only;
    // ExpectPixels checks the format before it calls here.
    const std::uint8_t* Row = Image.Row(Y);
    return {Row[3 * X], Row[3 * X + 1], Row[3 * X + 2]};
}

// Every pixel of a 24-bit Image is Want(X, Y); with Padded, the padding byte
// that Picture24 set is untouched.
void ExpectPixels(const Picture& Image, int W, int H, const PixelOf& Want, const std::string& Name,
                  bool Padded = true)
{
    // These must come first: the loops below step three bytes a pixel over W by H, and a different
    // format or a smaller picture would send them outside the rows. A failed ASSERT leaves this
    // helper only; the calling test goes on.
    ASSERT_EQ(Image.Format(), PixelFormat::Bgr24) << Name;
    ASSERT_EQ(Image.Width(), W) << Name;
    ASSERT_EQ(Image.Height(), H) << Name;
    int Faults = 0;
    for (int Y = 0; Y < H; ++Y) {
        // Faults is counted over the whole picture, so after five wrong pixels no more are
        // compared, while the padding check below still runs for the remaining rows.
        for (int X = 0; X < W && Faults < 5; ++X) {
            const Bgr Got = PixelAt(Image, X, Y), Expected = Want(X, Y);
            if (!(Got == Expected)) {
                ++Faults;
                ADD_FAILURE() << Name << ": pixel " << X << ", " << Y << " is " << Show(Got) << ", expected "
                              << Show(Expected);
            }
        }
        // Padded has to be false for a picture converted from 8 bits: Picture24 did not build its
        // rows, so nothing put the 77 there.
        if (Padded && Image.Stride() > 3 * static_cast<std::size_t>(W)) {
            EXPECT_EQ(Image.Row(Y)[3 * W], 77) << Name << ": padding of row " << Y;
        }
    }
}

// The byte nearest to Num / Den (Den not 0), of two equally near the even one:
// found by comparing the distances of the candidates around the quotient.
int NearestByte(std::int64_t Num, std::int64_t Den)
{
    // Reached when a stretch runs downward. For Low 255, High 0 and level 100 the quotient is
    // -39525 / -255; both signs are turned and 39525 / 255 = 155 stays the same.
    if (Den < 0) {
        Num = -Num;
        Den = -Den;
    }
    // Floating point only picks where to look. The choice itself is made below in whole numbers,
    // and the candidates from one below to two above the guess leave room for a guess that is one
    // off.
    const auto Guess = static_cast<std::int64_t>(std::floor(static_cast<double>(Num) / static_cast<double>(Den)));
    std::int64_t Best = -1, BestGap = 0;
    for (std::int64_t C = Guess - 1; C <= Guess + 2; ++C) {
        // Each candidate is cut to a byte before its distance is taken, so a quotient far outside
        // the range ends on the nearer end: level 200 in the range 97 to 103 gives 26265 / 6 =
        // 4377.5, all four candidates become 255, and 255 is the answer.
        const std::int64_t B = C < 0 ? 0 : (C > 255 ? 255 : C);
        const std::int64_t Gap = std::llabs(B * Den - Num);
        // Best below 0 marks that no candidate has been taken yet. On a tie the even byte wins:
        // for 255 / 6 = 42.5, both 42 and 43 have a gap of 3 and 42 is kept; for 765 / 6 = 127.5,
        // 127 and 128 tie and 128 replaces 127.
        if (Best < 0 || Gap < BestGap || (Gap == BestGap && B % 2 == 0)) {
            Best = B;
            BestGap = Gap;
        }
    }
    return static_cast<int>(Best);
}

// The stretched level V for a range Low to High (Low < High).
int Stretched(int V, int Low, int High)
{
    // The two end levels are settled before the arithmetic. This matters when Low is above High:
    // for Low 255, High 0 the quotient would send level 0 to 255 and level 255 to 0, while the
    // table keeps both where they are.
    if (V == 0 || V == 255)
        return V;
    // Low must differ from High, since the difference is the divisor. EveryRangeRoundsHalvesToEven
    // also calls this with Low above High, where the divisor is negative and NearestByte turns the
    // signs.
    return NearestByte(static_cast<std::int64_t>(V - Low) * 255, High - Low);
}

// A histogram of zeros, or of Fill, with the listed bins set.
Histogram Bins(std::vector<std::pair<int, std::uint32_t>> Set, std::uint32_t Fill = 0)
{
    Histogram Hist;
    // The fill goes first so that the listed bins overwrite it; the other way round it would wipe
    // them out.
    Hist.fill(Fill);
    // A bin is set, not added to: if a list names the same bin twice, the later count stands.
    for (const auto& [Bin, Count] : Set)
        Hist[static_cast<std::size_t>(Bin)] = Count;
    return Hist;
}

// Bins From to To set to Count.
std::vector<std::pair<int, std::uint32_t>> SameCount(int From, int To, std::uint32_t Count)
{
    // Both ends are included, so SameCount(97, 103, 1) makes seven entries, the width of the
    // smoothing window used in most cases.
    std::vector<std::pair<int, std::uint32_t>> Set;
    for (int I = From; I <= To; ++I)
        Set.emplace_back(I, Count);
    return Set;
}

std::vector<std::pair<int, std::uint32_t>> Join(std::vector<std::pair<int, std::uint32_t>> A,
                                                const std::vector<std::pair<int, std::uint32_t>>& B)
{
    // A is the function's own copy, so appending to it leaves the caller's list alone. A bin named
    // in both lists stays in twice, and Bins then takes the count from B.
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// The range the level stretch finds in a 24-bit picture.
LevelRange RangeOf(const Picture& Image)
{
    // The order counts: smoothing first spreads a level over its neighbours and drops thin ones,
    // and the range is read from the result. Nine pixels of level 100 give 9 / 7 = 1 in bins 97 to
    // 103, so the range is 97 to 103 and not 100 to 100.
    Histogram Hist = MeanHistogram(Image);
    SmoothHistogram(Hist, 7);
    return FindLevelRange(Hist);
}

Picture MonoPicture()
{
    // Thirteen pixels need two bytes a row, with three bits of the second one unused, so the
    // picture has a partly filled byte at the end of each row.
    Picture Image(13, 5, PixelFormat::Mono);
    Image.SetPalette({MakeRgb(0, 0, 0), MakeRgb(255, 255, 255)});
    // The leftmost pixel in the most significant bit; the rest are 0.
    for (int Y = 0; Y < 5; ++Y)
        for (int X = 0; X < 13; ++X)
            if ((X + Y) % 3 == 0)
                Image.Row(Y)[X / 8] |= static_cast<std::uint8_t>(0x80 >> (X % 8));
    return Image;
}

// A 5 x 3 8-bit picture: index 0 on even (X + Y), index 1 on odd, with a
// colour table whose other entries are black.
Picture Indexed8Picture(Rgb Even, Rgb Odd)
{
    Picture Image(5, 3, PixelFormat::Indexed8);
    std::vector<Rgb> Table(256, MakeRgb(0, 0, 0));
    Table[0] = Even;
    Table[1] = Odd;
    Image.SetPalette(Table);
    // Of the 15 pixels, 8 have an even sum and get index 0, and 7 get index 1. The histogram tests
    // below rely on these counts.
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 5; ++X)
            Image.Row(Y)[X] = static_cast<std::uint8_t>((X + Y) % 2);
    return Image;
}

} // namespace

TEST(ClampByte, CutsToTheByteRange)
{
    // The value 2^40 has nothing but zeros in its low 32 bits, so narrowing it to 32 bits before
    // comparing would give 0 instead of 255.
    const std::vector<std::pair<std::int64_t, int>> Cases = {
        {-(std::int64_t(1) << 40), 0}, {-256, 0}, {-1, 0}, {0, 0},       {1, 1},
        {128, 128},                    {254, 254}, {255, 255}, {256, 255}, {std::int64_t(1) << 40, 255},
    };
    for (const auto& [Value, Expected] : Cases)
        EXPECT_EQ(ClampByte(Value), Expected) << Value;
}

// Each bin becomes the sum of N bins around it divided by N, cut to a whole number. Bins too near
// an end for a centred window take the mean of the first or last N bins instead. With N = 7, a
// count of 14 in bin 0 thus gives 2 in bins 0 to 2 from the edge rule and in bin 3 from its own
// centred window.
TEST(SmoothHistogram, TruncatedMeansOfTheCountsOnEntry)
{
    struct Case
    {
        const char* Name;
        int N;
        Histogram In;
        Histogram Out;
    };
    // The means have to come from the counts as they were on entry: with 7 in bins 100 and 101,
    // bin 98 sums 95 to 101 and gets 14 / 7 = 2, while bin 97 sees only bin 100 and gets 1. In the
    // wrapping case, seven times 0x80000000 leaves 0x80000000 in 32 bits, and 2147483648 / 7 is
    // cut to 306783378.
    const std::vector<Case> Cases = {
        {"seven at one level spread over seven bins", 7, Bins({{100, 7}}), Bins(SameCount(97, 103, 1))},
        {"six at one level vanish", 7, Bins({{100, 6}}), Bins({})},
        {"two neighbouring levels, every mean from the input", 7, Bins({{100, 7}, {101, 7}}),
         Bins(Join(SameCount(98, 103, 2), {{97, 1}, {104, 1}}))},
        {"lowest three bins take the mean of bins 0 to 6", 7, Bins({{0, 14}}), Bins(SameCount(0, 3, 2))},
        {"lowest bins and the centred means beside them", 7, Bins({{3, 7}, {4, 7}}),
         Bins(Join(SameCount(0, 6, 2), {{7, 1}}))},
        {"highest three bins take the mean of bins 249 to 255", 7, Bins({{255, 21}}), Bins(SameCount(252, 255, 3))},
        {"sums wrap at 32 bits", 7, Bins({}, 0x80000000u), Bins({}, 306783378u)},
        {"three bins", 3, Bins({{0, 3}, {255, 6}}), Bins({{0, 1}, {1, 1}, {254, 2}, {255, 2}})},
        {"one bin changes nothing", 1, Bins({{5, 3}, {200, 1}}), Bins({{5, 3}, {200, 1}})},
        {"nought bins change nothing", 0, Bins({{5, 3}, {200, 1}}), Bins({{5, 3}, {200, 1}})},
    };
    for (const Case& C : Cases) {
        // The histogram is smoothed in place, so a copy is worked on and the case table stays
        // constant.
        Histogram Hist = C.In;
        SmoothHistogram(Hist, static_cast<std::uint8_t>(C.N));
        for (int I = 0; I < 256; ++I)
            EXPECT_EQ(Hist[static_cast<std::size_t>(I)], C.Out[static_cast<std::size_t>(I)]) << C.Name << ", bin " << I;
    }
}

TEST(FindLevelRange, LowestAndHighestCountedLevel)
{
    struct Case
    {
        const char* Name;
        Histogram Hist;
        int Low;
        int High;
    };
    // An empty histogram is told by Low 255 above High 0. A single counted level gives equal ends,
    // which still counts as occupied, even at level 0 or 255.
    const std::vector<Case> Cases = {
        {"empty: the scans cross", Bins({}), 255, 0},
        {"only level 0", Bins({{0, 1}}), 0, 0},
        {"only level 255", Bins({{255, 4}}), 255, 255},
        {"two levels", Bins({{10, 1}, {200, 5}}), 10, 200},
        {"full", Bins({}, 1), 0, 255},
    };
    for (const Case& C : Cases) {
        const LevelRange Range = FindLevelRange(C.Hist);
        EXPECT_EQ(Range.Low, C.Low) << C.Name;
        EXPECT_EQ(Range.High, C.High) << C.Name;
        EXPECT_EQ(Range.Occupied(), C.Low <= C.High) << C.Name;
    }
}

TEST(BuildStretchTable, HandWorkedEntries)
{
    struct Case
    {
        int Low;
        int High;
        std::vector<std::pair<int, int>> Entries; // level, new level
    };
    const std::vector<Case> Cases = {
        // 255 / 6 = 42.5 per level: 42.5 -> 42, 127.5 -> 128, 212.5 -> 212.
        {97, 103, {{0, 0}, {50, 0}, {96, 0}, {97, 0}, {98, 42}, {99, 85}, {100, 128}, {101, 170}, {102, 212},
                   {103, 255}, {104, 255}, {200, 255}, {255, 255}}},
        // 25.5 per level: 25.5 -> 26, 76.5 -> 76, 127.5 -> 128, 178.5 -> 178, 229.5 -> 230.
        {10, 20, {{11, 26}, {12, 51}, {13, 76}, {15, 128}, {17, 178}, {19, 230}, {20, 255}}},
        // 2.5 per level: 2.5 -> 2, 7.5 -> 8, 127.5 -> 128, 247.5 -> 248, 252.5 -> 252.
        {0, 102, {{1, 2}, {3, 8}, {51, 128}, {99, 248}, {101, 252}, {102, 255}, {103, 255}}},
        // Table[0] and Table[255] keep their values whatever the range.
        {50, 60, {{0, 0}, {1, 0}, {254, 255}, {255, 255}}},
        {0, 255, {{0, 0}, {1, 1}, {128, 128}, {254, 254}, {255, 255}}},
        // Equal ends: no change.
        {50, 50, {{0, 0}, {1, 1}, {49, 49}, {50, 50}, {51, 51}, {254, 254}, {255, 255}}},
        // Low above High runs downward: 255 - I for Low 255, High 0, and
        // (2 - I) * 127.5 for Low 2, High 0 (127.5 -> 128).
        {255, 0, {{0, 0}, {1, 254}, {100, 155}, {254, 1}, {255, 255}}},
        {2, 0, {{0, 0}, {1, 128}, {2, 0}, {3, 0}, {255, 255}}},
    };
    for (const Case& C : Cases) {
        ToneTable Table;
        // High is passed before Low, the reverse of the order in the cases and in Stretched. Both
        // are bytes, so swapping them would compile and give a table for the downward range.
        BuildStretchTable(static_cast<std::uint8_t>(C.High), static_cast<std::uint8_t>(C.Low), Table);
        for (const auto& [Level, Expected] : C.Entries)
            EXPECT_EQ(Table[static_cast<std::size_t>(Level)], Expected)
                << "Low " << C.Low << ", High " << C.High << ", level " << Level;
    }
}

// All 65536 pairs of ends are tried with 256 levels each, over sixteen million entries, so the
// entries are compared with a plain test and at most ten mismatches are reported.
TEST(BuildStretchTable, EveryRangeRoundsHalvesToEven)
{
    ToneTable Table;
    int Faults = 0;
    for (int Low = 0; Low < 256; ++Low) {
        for (int High = 0; High < 256; ++High) {
            BuildStretchTable(static_cast<std::uint8_t>(High), static_cast<std::uint8_t>(Low), Table);
            for (int I = 0; I < 256 && Faults < 10; ++I) {
                // Equal ends are handled here because Stretched would divide by zero for them; the
                // table is then expected to change nothing.
                const int Expected = Low == High ? I : Stretched(I, Low, High);
                if (Table[static_cast<std::size_t>(I)] != Expected) {
                    ++Faults;
                    ADD_FAILURE() << "Low " << Low << ", High " << High << ": Table[" << I
                                  << "] = " << int(Table[static_cast<std::size_t>(I)]) << ", expected " << Expected;
                }
            }
        }
    }
}

TEST(MeanHistogram, CountsTruncatedChannelMeans)
{
    // Blue, green, red: 255 / 3 = 85, 4 / 3 = 1, 764 / 3 = 254, 2 / 3 = 0.
    const std::vector<Bgr> Pixels = {{0, 0, 255}, {1, 1, 2}, {255, 255, 254}, {255, 255, 255}, {0, 0, 2}};
    // The row index is ignored, so both rows hold the same five pixels and each bin hit by one
    // pixel of the list is expected to count 2. A width of 5 also leaves a padding byte in each
    // row, which must not be counted.
    const Picture Image = Picture24(5, 2, [&](int X, int) { return Pixels[static_cast<std::size_t>(X)]; });
    const Histogram Hist = MeanHistogram(Image);
    const Histogram Expected = Bins({{0, 2}, {1, 2}, {85, 2}, {254, 2}, {255, 2}});
    for (int I = 0; I < 256; ++I)
        EXPECT_EQ(Hist[static_cast<std::size_t>(I)], Expected[static_cast<std::size_t>(I)]) << "bin " << I;
}

// The levels of each channel as the picture shows, counted by hand: true
// colour (alpha left out), 8 bits through the colour table (an index past it
// black), and none for the pictures no filter touches.
TEST(ColourHistograms, CountEachChannelOfThePictureAsItShows)
{
    // Blue, green, red of a 5 x 2 picture, the same in both rows.
    const std::vector<Bgr> Pixels = {{0, 0, 255}, {10, 20, 30}, {10, 20, 255}, {255, 255, 255}, {0, 200, 30}};
    // As the two rows are alike, the counts expected below are twice what the list of five pixels
    // gives.
    const Picture True = Picture24(5, 2, [&](int X, int) { return Pixels[static_cast<std::size_t>(X)]; });
    Picture Alpha(5, 2, PixelFormat::Bgra32);
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 5; ++X) {
            const Bgr P = Pixels[static_cast<std::size_t>(X)];
            std::uint8_t* Out = Alpha.Row(Y) + 4 * X;
            Out[0] = static_cast<std::uint8_t>(P.B);
            Out[1] = static_cast<std::uint8_t>(P.G);
            Out[2] = static_cast<std::uint8_t>(P.R);
            Out[3] = static_cast<std::uint8_t>(X * 50); // counted in no channel
        }
    // Red is 255 in three of the five pixels and 30 in the other two, which over two rows makes 6
    // and 4. Each channel's counts add up to the 10 pixels of the picture.
    ChannelHistograms Counted;
    Counted.Red = Bins({{255, 6}, {30, 4}});
    Counted.Green = Bins({{0, 2}, {20, 4}, {200, 2}, {255, 2}});
    Counted.Blue = Bins({{0, 4}, {10, 4}, {255, 2}});

    // Index 0 on even (X + Y), 1 on odd, of 15 pixels; then one pixel of an
    // index past a table of two entries, which shows black.
    Picture Indexed = Indexed8Picture(MakeRgb(200, 128, 11), MakeRgb(1, 2, 3));
    // The helper gave the picture 256 colours; this shorter table is what puts index 7 out of its
    // range.
    Indexed.SetPalette({MakeRgb(200, 128, 11), MakeRgb(1, 2, 3)});
    Indexed.Row(2)[4] = 7; // (4 + 2) was even
    ChannelHistograms ThroughTable;
    // One of the eight even pixels was overwritten with index 7, which leaves seven of each
    // colour, and the stray pixel adds one count at level 0 in every channel.
    ThroughTable.Red = Bins({{200, 7}, {1, 7}, {0, 1}});
    ThroughTable.Green = Bins({{128, 7}, {2, 7}, {0, 1}});
    ThroughTable.Blue = Bins({{11, 7}, {3, 7}, {0, 1}});

    const struct
    {
        const char* Name;
        // A reference, so the pictures are not copied into the table; they are locals of this test
        // and outlive it.
        const Picture& Shown;
        ChannelHistograms Expected;
    } Cases[] = {{"24-bit", True, Counted}, {"32-bit with alpha", Alpha, Counted}, {"8-bit", Indexed, ThroughTable}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const std::optional<ChannelHistograms> Got = ColourHistograms(Case.Shown);
        // The test must stop here if there is no result, because the loop below reads through the
        // optional.
        ASSERT_TRUE(Got.has_value());
        for (int I = 0; I < 256; ++I) {
            const auto Bin = static_cast<std::size_t>(I);
            EXPECT_EQ(Got->Red[Bin], Case.Expected.Red[Bin]) << "red " << I;
            EXPECT_EQ(Got->Green[Bin], Case.Expected.Green[Bin]) << "green " << I;
            EXPECT_EQ(Got->Blue[Bin], Case.Expected.Blue[Bin]) << "blue " << I;
        }
        EXPECT_FALSE(Got->Grey());
    }
    EXPECT_FALSE(ColourHistograms(MonoPicture()).has_value());
    EXPECT_FALSE(ColourHistograms(Picture()).has_value());
}

// A picture of greys counts alike in its three channels, whether through a
// colour table or in true colour; one pixel off grey parts them.
TEST(ColourHistograms, GreysCountAlikeInEveryChannel)
{
    const Picture Indexed = Indexed8Picture(MakeRgb(40, 40, 40), MakeRgb(220, 220, 220));
    const std::optional<ChannelHistograms> Table = ColourHistograms(Indexed);
    ASSERT_TRUE(Table.has_value());
    EXPECT_TRUE(Table->Grey());
    EXPECT_EQ(Table->Red, Bins({{40, 8}, {220, 7}}));

    // The twelve pixels get twelve different levels, from 0 to 182, so a channel that is read from
    // the wrong place is likely to part from the others.
    Picture True = Picture24(4, 3, [](int X, int Y) { return Grey(X * 60 + Y); });
    EXPECT_TRUE(ColourHistograms(True)->Grey());
    // Offset 3 * 2 + 1 skips two pixels and the blue byte. The green there was 2 * 60 + 1 = 121,
    // so one count moves to bin 7 in green alone.
    True.Row(1)[3 * 2 + 1] = 7; // the green of pixel 2, 1
    EXPECT_FALSE(ColourHistograms(True)->Grey());
}

TEST(ApplyToneTable, MapsEveryChannelByteAndNotThePadding)
{
    ToneTable Inverse;
    for (int I = 0; I < 256; ++I)
        Inverse[static_cast<std::size_t>(I)] = static_cast<std::uint8_t>(255 - I);
    // 5 pixels make 15 bytes in a row of 16.
    auto Of = [](int X, int Y) { return Bgr{X * 50 + Y, 10 + X, 250 - X - Y}; };
    Picture Image = Picture24(5, 3, Of);
    ApplyToneTable(Image, Inverse);
    ExpectPixels(Image, 5, 3, [&](int X, int Y) {
        const Bgr P = Of(X, Y);
        return Bgr{255 - P.B, 255 - P.G, 255 - P.R};
    }, "inverse");
}

// A picture with alpha: the filters change its colours as they change a
// 24-bit picture's, the histogram counts its colours only, and alpha stays.
TEST(ToneFilters, KeepTheAlphaOfA32BitPicture)
{
    // With X up to 4 and Y up to 2 the channels reach 180, 170 and 98, so nothing is cut by the
    // casts to a byte.
    auto Of = [](int X, int Y) { return Bgr{X * 40 + 20, Y * 70 + 30, 90 + X * Y}; };
    const Picture Plain = Picture24(5, 3, Of);
    Picture Alpha(5, 3, PixelFormat::Bgra32);
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 5; ++X) {
            const Bgr P = Of(X, Y);
            std::uint8_t* Out = Alpha.Row(Y) + 4 * X;
            Out[0] = static_cast<std::uint8_t>(P.B);
            Out[1] = static_cast<std::uint8_t>(P.G);
            Out[2] = static_cast<std::uint8_t>(P.R);
            // Alpha differs from pixel to pixel, from 0 to 242, so alpha that was shifted to a
            // neighbour, reset or put through the tone table can be seen.
            Out[3] = static_cast<std::uint8_t>(X * 60 + Y);
        }
    EXPECT_EQ(MeanHistogram(Alpha), MeanHistogram(Plain));
    // The three filters share one signature, and each starts from new copies of both pictures
    // because a filter changes its argument in place.
    for (bool (*Filter)(Picture&) : {&AutoLevels, &IncreaseContrast, &DecreaseContrast}) {
        Picture A = Alpha;
        Picture P = Plain;
        ASSERT_TRUE(Filter(A));
        ASSERT_TRUE(Filter(P));
        EXPECT_EQ(A.Format(), PixelFormat::Bgra32);
        for (int Y = 0; Y < 3; ++Y)
            for (int X = 0; X < 5; ++X) {
                // The mask keeps the 24 colour bits, as only the colours of the two pictures must
                // agree; alpha is checked by itself on the next line.
                EXPECT_EQ(A.Pixel(X, Y) & 0xFFFFFF, P.Pixel(X, Y) & 0xFFFFFF) << X << "," << Y;
                EXPECT_EQ(AlphaOf(A.Pixel(X, Y)), X * 60 + Y) << X << "," << Y;
            }
    }
}

TEST(ToTrueColour, ConvertsThroughTheColourTableAndLeavesOneBitAlone)
{
    Picture Indexed = Indexed8Picture(MakeRgb(200, 128, 11), MakeRgb(1, 2, 3));
    ASSERT_TRUE(ToTrueColour(Indexed));
    // MakeRgb takes red first and Bgr lists blue first, so the colour (200, 128, 11) is expected
    // as {11, 128, 200}.
    ExpectPixels(Indexed, 5, 3, [](int X, int Y) { return (X + Y) % 2 ? Bgr{3, 2, 1} : Bgr{11, 128, 200}; },
                 "8-bit", false);

    Picture True = Picture24(3, 2, [](int X, int Y) { return Bgr{X, Y, 9}; });
    const Picture Before = True;
    // A picture already in 24 bits counts as a success and stays as it is; false is for pictures
    // that cannot be worked on in true colour, the one-bit and the null one below.
    ASSERT_TRUE(ToTrueColour(True));
    EXPECT_EQ(True, Before);

    Picture Mono = MonoPicture();
    const Picture MonoBefore = Mono;
    EXPECT_FALSE(ToTrueColour(Mono));
    EXPECT_EQ(Mono.Format(), PixelFormat::Mono);
    EXPECT_EQ(Mono, MonoBefore);

    Picture Null;
    EXPECT_FALSE(ToTrueColour(Null));
    EXPECT_TRUE(Null.IsNull());
}

TEST(AutoLevels, StretchesTheOccupiedRange)
{
    struct Case
    {
        const char* Name;
        int W;
        int H;
        PixelOf Of;
        int Low; // the range found; Low 255, High 0 when no bin is occupied
        int High;
        std::function<Bgr(Bgr)> After;
    };
    auto Same = [](Bgr P) { return P; };
    // Builds the expected change from Stretched, which works out each level by itself, so the
    // filter's own table is not used to check the filter.
    auto Through = [](int Low, int High) {
        return [Low, High](Bgr P) {
            return Bgr{Stretched(P.B, Low, High), Stretched(P.G, Low, High), Stretched(P.R, Low, High)};
        };
    };
    // A level needs a window sum of at least 7 to survive smoothing. In the case with stray
    // pixels, levels 40 to 42 lose a pixel each to the strays but still have 7, so bin 37, whose
    // window ends at 40, gets 1 and is Low; the three pixels of 250 give 3 / 7 = 0. In the sparse
    // case a window holds at most two single counts, and 2 / 7 is 0 as well. Pure red has a range,
    // 82 to 88, yet does not change because its channels are only 0 and 255.
    const std::vector<Case> Cases = {
        {"one grey level", 3, 3, [](int, int) { return Grey(100); }, 97, 103,
         [](Bgr) { return Grey(128); }},
        {"one mean, three channels", 3, 3, [](int, int) { return Bgr{90, 100, 110}; }, 97, 103,
         [](Bgr) { return Bgr{0, 128, 255}; }},
        {"full range", 256, 7, [](int X, int) { return Grey(X); }, 0, 255, Same},
        // Levels 40 to 200 in 8 rows, the last row starting with 3 pixels of
        // 250, which stay below one count a bin once smoothed.
        {"stray pixels above the range", 161, 8,
         [](int X, int Y) { return Grey(Y == 7 && X < 3 ? 250 : 40 + X); }, 37, 203, Through(37, 203)},
        {"pure red", 3, 3, [](int, int) { return Bgr{0, 0, 255}; }, 82, 88, Same},
        {"dark: Low 0, High below 255", 100, 7, [](int X, int) { return Grey(X); }, 0, 102, Through(0, 102)},
        {"bright: High 255, Low above 0", 100, 7, [](int X, int) { return Grey(156 + X); }, 153, 255,
         Through(153, 255)},
        {"six pixels: no occupied bin", 2, 3, [](int, int) { return Grey(100); }, 255, 0, Same},
        {"sparse levels: no occupied bin", 43, 1, [](int X, int) { return Grey(6 * X); }, 255, 0, Same},
    };
    for (const Case& C : Cases) {
        Picture Image = Picture24(C.W, C.H, C.Of);
        // The range has to be taken before AutoLevels runs, since that changes the picture in
        // place.
        const LevelRange Range = RangeOf(Image);
        EXPECT_EQ(Range.Low, C.Low) << C.Name;
        EXPECT_EQ(Range.High, C.High) << C.Name;
        // The result is true even where no bin is occupied and the picture stays the same: it
        // tells that the picture is of a kind the filter handles, not that a pixel changed.
        EXPECT_TRUE(AutoLevels(Image)) << C.Name;
        ExpectPixels(Image, C.W, C.H, [&](int X, int Y) { return C.After(C.Of(X, Y)); }, C.Name);
    }
}

TEST(AutoLevels, HandWorkedLevelsOfTheStretchedRanges)
{
    struct Case
    {
        const char* Name;
        int W;
        int H;
        PixelOf Of;
        std::vector<std::pair<int, int>> Levels; // level before, after
    };
    const std::vector<Case> Cases = {
        // Low 37, High 203: (V - 37) * 255 / 166; 120 gives exactly 127.5.
        {"40 to 200", 161, 8, [](int X, int Y) { return Grey(Y == 7 && X < 3 ? 250 : 40 + X); },
         {{40, 5}, {100, 97}, {120, 128}, {121, 129}, {200, 250}, {250, 255}}},
        // Low 0, High 102: 2.5 per level.
        {"0 to 99", 100, 7, [](int X, int) { return Grey(X); },
         {{0, 0}, {1, 2}, {2, 5}, {3, 8}, {51, 128}, {99, 248}}},
    };
    for (const Case& C : Cases) {
        Picture Image = Picture24(C.W, C.H, C.Of);
        // The copy keeps the old levels, which are needed afterwards to find the pixels that had a
        // given level before the stretch.
        const Picture Before = Image;
        ASSERT_TRUE(AutoLevels(Image));
        for (const auto& [Level, Expected] : C.Levels) {
            int Seen = 0;
            for (int Y = 0; Y < C.H; ++Y)
                for (int X = 0; X < C.W; ++X)
                    if (PixelAt(Before, X, Y) == Grey(Level)) {
                        ++Seen;
                        EXPECT_EQ(PixelAt(Image, X, Y), Grey(Expected)) << C.Name << ", level " << Level;
                    }
            // Without this, a level that does not occur in the picture would pass with nothing
            // compared.
            EXPECT_GT(Seen, 0) << C.Name << ": no pixel of level " << Level;
        }
    }
}

TEST(AutoLevels, EightBitPictureBecomesTrueColourFirst)
{
    // Means 100 throughout: Low 97, High 103.
    Picture Image = Indexed8Picture(MakeRgb(110, 100, 90), MakeRgb(100, 100, 100));
    ASSERT_TRUE(AutoLevels(Image));
    // Index 0 is blue 90, green 100, red 110: 90 lies below Low and becomes 0, 100 becomes 3 *
    // 42.5 = 127.5 and so 128, and 110 lies above High and becomes 255.
    ExpectPixels(Image, 5, 3, [](int X, int Y) { return (X + Y) % 2 ? Grey(128) : Bgr{0, 128, 255}; }, "8-bit", false);
}

TEST(ToneFilters, LeaveOneBitAndNullPicturesAlone)
{
    const std::vector<std::pair<const char*, std::function<bool(Picture&)>>> Filters = {
        {"AutoLevels", AutoLevels}, {"IncreaseContrast", IncreaseContrast}, {"DecreaseContrast", DecreaseContrast}};
    for (const auto& [Name, Filter] : Filters) {
        Picture Mono = MonoPicture();
        const Picture Before = Mono;
        EXPECT_FALSE(Filter(Mono)) << Name;
        EXPECT_EQ(Mono.Format(), PixelFormat::Mono) << Name;
        EXPECT_EQ(Mono, Before) << Name;

        Picture Null;
        EXPECT_FALSE(Filter(Null)) << Name;
        EXPECT_TRUE(Null.IsNull()) << Name;
    }
}

TEST(ContrastTables, StepOfTwentyFive)
{
    struct Row
    {
        int Level;
        int Increase;
        int Decrease;
    };
    std::vector<Row> Rows = {{0, 0, 0},       {11, 12, 10},     {50, 54, 46},     {100, 109, 91},
                             {128, 140, 116}, {200, 219, 181},  {232, 254, 210},  {233, 255, 211},
                             {254, 255, 230}, {255, 255, 255}};
    // Up to level 10 the product is at most 250, so the step is 0 and neither table changes these
    // levels; 11 is the first to move, by 275 / 255 = 1.
    for (int I = 1; I <= 10; ++I)
        Rows.push_back({I, I, I});
    ToneTable Up, Down;
    BuildIncreaseTable(25, Up);
    BuildDecreaseTable(25, Down);
    for (const Row& R : Rows) {
        EXPECT_EQ(Up[static_cast<std::size_t>(R.Level)], R.Increase) << "increase " << R.Level;
        EXPECT_EQ(Down[static_cast<std::size_t>(R.Level)], R.Decrease) << "decrease " << R.Level;
    }
}

TEST(ContrastTables, OtherSteps)
{
    struct Case
    {
        const char* Name;
        std::function<void(ToneTable&)> Build;
        std::vector<std::pair<int, int>> Entries;
    };
    // At step 255 a level moves by its whole value: increasing takes 127 to 254 and cuts 256 to
    // 255 for level 128, and decreasing leaves 0 for all but level 255, which is kept. A negative
    // step turns the direction, and its quotient is cut towards zero: 128 becomes 116, where
    // rounding down would give 115.
    const std::vector<Case> Cases = {
        {"increase 0", [](ToneTable& T) { BuildIncreaseTable(0, T); }, {{1, 1}, {128, 128}, {254, 254}}},
        {"decrease 0", [](ToneTable& T) { BuildDecreaseTable(0, T); }, {{1, 1}, {128, 128}, {254, 254}}},
        {"increase 255 doubles", [](ToneTable& T) { BuildIncreaseTable(255, T); },
         {{0, 0}, {1, 2}, {127, 254}, {128, 255}, {254, 255}, {255, 255}}},
        {"decrease 255 keeps only the ends", [](ToneTable& T) { BuildDecreaseTable(255, T); },
         {{0, 0}, {1, 0}, {128, 0}, {254, 0}, {255, 255}}},
        // -3200 div 255 truncates to -12.
        {"increase -25", [](ToneTable& T) { BuildIncreaseTable(-25, T); }, {{128, 116}, {254, 230}, {255, 255}}},
        {"decrease -25", [](ToneTable& T) { BuildDecreaseTable(-25, T); }, {{128, 140}, {233, 255}}},
    };
    for (const Case& C : Cases) {
        ToneTable Table;
        C.Build(Table);
        for (const auto& [Level, Expected] : C.Entries)
            EXPECT_EQ(Table[static_cast<std::size_t>(Level)], Expected) << C.Name << ", level " << Level;
    }
}

// An increase followed by a decrease need not come back, because each step works on the level left
// by the one before: 128 goes up by 12 to 140, then down by 3500 / 255 = 13 to 127.
TEST(ContrastSteps, StepsCompoundWithTruncation)
{
    struct Case
    {
        int Start;
        std::vector<std::pair<bool, int>> Steps; // increase?, the level after it
    };
    const std::vector<Case> Cases = {
        {200, {{true, 219}, {true, 240}, {true, 255}}},
        {200, {{true, 219}, {false, 198}}},
        {128, {{true, 140}, {false, 127}}},
        {128, {{false, 116}}},
        {254, {{false, 230}, {true, 252}}},
        {255, {{false, 255}, {true, 255}}},
        {0, {{true, 0}, {false, 0}}},
        {10, {{true, 10}, {false, 10}}},
    };
    for (const Case& C : Cases) {
        // Three channels apart so that each is seen to go through the table.
        auto Start = [&](int X, int) { return Bgr{X == 0 ? C.Start : 0, C.Start, X == 1 ? 255 : C.Start}; };
        // The picture is made once for each case and carried through its steps; making it anew
        // inside the loop would lose the compounding that is tested.
        Picture Image = Picture24(3, 2, Start);
        for (const auto& [Increase, Level] : C.Steps) {
            EXPECT_TRUE(Increase ? IncreaseContrast(Image) : DecreaseContrast(Image));
            // The 0 in the blue of pixel 0 and the 255 in the red of pixel 1 are expected to stay
            // through each step, beside channels that move.
            ExpectPixels(Image, 3, 2, [&](int X, int) { return Bgr{X == 0 ? Level : 0, Level, X == 1 ? 255 : Level}; },
                         "from " + std::to_string(C.Start) + (Increase ? ", increase" : ", decrease"));
        }
    }
}

TEST(ContrastSteps, EightBitPictureBecomesTrueColourFirst)
{
    Picture Up = Indexed8Picture(MakeRgb(200, 128, 11), MakeRgb(1, 50, 233));
    ASSERT_TRUE(IncreaseContrast(Up));
    // Blue 233 goes up by 22 to 255, green 50 by 4 to 54, and red 1 does not move, so the odd
    // pixels become {255, 54, 1}.
    ExpectPixels(Up, 5, 3, [](int X, int Y) { return (X + Y) % 2 ? Bgr{255, 54, 1} : Bgr{12, 140, 219}; },
                 "increase", false);

    // A new 8-bit picture is needed, since the one above has become true colour and its levels
    // have moved.
    Picture Down = Indexed8Picture(MakeRgb(200, 128, 11), MakeRgb(1, 50, 233));
    ASSERT_TRUE(DecreaseContrast(Down));
    ExpectPixels(Down, 5, 3, [](int X, int Y) { return (X + Y) % 2 ? Bgr{211, 46, 1} : Bgr{10, 116, 181}; },
                 "decrease", false);
}
