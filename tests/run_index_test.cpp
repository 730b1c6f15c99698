// The index of a run-length file: within its bound whatever rows the header
// claims, and a row decoded from the kept start below it shows what it shows
// with every row start kept: the same pixels as the picture stored
// uncompressed, at every scale, in fragments and views, after moves, over
// rows a move passes, and in files that end early.

#include "explore/explore.h"
#include "loader_checks.h"
#include "viewer/bmp/run_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace checks;

constexpr int Gap = -1; // a pixel that no code sets

// The codes of a picture whose pixel at column X of stored row S (0 first)
// is Index(X, S), an index or Gap: the pixels of each stretch without a gap
// as fixture::AppendRunLength writes them, and moves over the gaps: within a
// row by 0 2 dx 0; up to the next row with pixels by 0 2 dx dy where its first
// pixel is not left of where the codes are, else by an end of line first.
// Rows without pixels are moved over; the picture's end ends the codes.
Bytes CodesWithMoves(int W, int H, bool Rle4, const std::function<int(int X, int S)>& Index)
{
    Bytes Codes;
    int X = 0, S = 0; // where the codes are
    auto Move = [&](int Dx, int Dy) {
        X += Dx;
        S += Dy;
        for (; Dx > 0 || Dy > 0; Dx -= std::min(Dx, 255), Dy -= std::min(Dy, 255))
            Codes.insert(Codes.end(), {0, 2, static_cast<std::uint8_t>(std::min(Dx, 255)),
                                       static_cast<std::uint8_t>(std::min(Dy, 255))});
    };
    for (int Row = 0; Row < H; ++Row)
        for (int C = 0; C < W;) {
            if (Index(C, Row) == Gap) {
                ++C;
                continue;
            }
            Bytes Pixels;
            for (; C < W && Index(C, Row) != Gap; ++C)
                Pixels.push_back(static_cast<std::uint8_t>(Index(C, Row)));
            const int First = C - static_cast<int>(Pixels.size());
            if (Row > S && First < X) {
                Codes.insert(Codes.end(), {0, 0});
                ++S;
                X = 0;
            }
            Move(First - X, Row - S);
            fixture::AppendRunLength(Codes, Pixels, Rle4);
            X = C;
        }
    Codes.insert(Codes.end(), {0, 1});
    return Codes;
}

// A picture with gaps, as a run-length file and as the same picture stored
// in 24 bits, the gaps in the run-length file's background colour.
struct GapPicture
{
    const char* Name;
    int W;
    int H;
    std::function<int(int X, int S, int Colours)> Index;
    bool TopDownToo; // stored top-down as well
};

const GapPicture Pictures[] = {
    {"moves within rows, into rows and over them", 40, 64,
     [](int X, int S, int Colours) {
         if ((S >= 10 && S < 15) || (S >= 43 && S < 48))
             return Gap; // rows a move passes over (from row 42, into row 48 at column 15)
         if ((S % 5 == 2 && X >= 12) || (S % 5 == 3 && X < 15))
             return Gap; // a row that ends early, and one that a move up enters
         if (X >= 16 && X < 24 && S >= 30 && S < 40)
             return Gap; // moves within rows
         if (S % 7 == 0 && X >= 33)
             return Gap; // the rest of the row left to an end of line
         return X < 20 ? (X / 6 + S / 2) % Colours : (X * 7 + S * 3) % Colours;
     },
     true},
    // Light rows below, rows of literals above, each followed by a short row
    // that a move enters: a start is kept inside the upper stretch after a
    // share of the codes, in a row that a move enters.
    {"heavy rows above light ones", 2000, 300,
     [](int X, int S, int Colours) {
         if (S < 100)
             return (S / 9) % Colours;
         if (S % 2 == 0 ? X >= 1900 : X < 1950)
             return Gap;
         return (X * 7 + S * 3 + X / 5) % Colours;
     },
     false},
};

struct Encoded
{
    Bytes Runs;      // the run-length file
    Bytes Reference; // the same picture in 24 bits, bottom-up
};

Encoded Encode(const GapPicture& P, bool Rle4, bool TopDown)
{
    const int Colours = Rle4 ? 16 : 256;
    fixture::Bmp Spec;
    Spec.Width = P.W;
    Spec.Height = TopDown ? -P.H : P.H;
    Spec.Bits = Rle4 ? 4 : 8;
    Spec.Compression = Rle4 ? 2 : 1;
    Spec.Palette = LoudPalette(Colours);
    Spec.DefaultPalette = false;
    Encoded E;
    E.Runs = fixture::WithPixelData(Spec, CodesWithMoves(P.W, P.H, Rle4, [&](int X, int S) { return P.Index(X, S, Colours); }));
    const ImageGeometry G = GeometryFromBytes(E.Runs);
    const IndexTable Table = IndexTableOf(G.Layout);
    fixture::Bmp Plain;
    Plain.Width = P.W;
    Plain.Height = P.H;
    Plain.Pixel = [&](int X, int Y) {
        // Row Y from the top is stored row H - 1 - Y bottom-up, Y top-down.
        const int I = P.Index(X, TopDown ? Y : P.H - 1 - Y, Colours);
        return I == Gap ? Table.Colours[Table.Background] : Spec.Palette[static_cast<std::size_t>(I)];
    };
    E.Reference = fixture::Encode(Plain);
    return E;
}

// Whether two displays show the same colours, whatever their formats.
::testing::AssertionResult SameColours(const Picture& Got, const Picture& Want)
{
    if (Got.Size() != Want.Size())
        return ::testing::AssertionFailure() << "a display of " << Got.Width() << " x " << Got.Height() << ", expected "
                                             << Want.Width() << " x " << Want.Height();
    return PixelsAre(Got, [&](int X, int K) { return Want.Pixel(X, Want.Height() - 1 - K); });
}

class NoStop final : public LoadProgress
{
public:
    NoStop() : LoadProgress(std::chrono::milliseconds(0)) {}
    bool RowDone(std::int64_t, std::int64_t, bool) override { return true; }
};

// What a file shows in the ways the window shows it: the loads of the whole
// picture and of fragments (1:1, sampled, smoothed), views by their
// parameters, a zoom and a move of each view as the wheel and a drag make
// them.
std::vector<Picture> Shows(const Bytes& File, const ImageGeometry& G)
{
    MemorySource Source(File);
    NoStop Progress;
    std::vector<Picture> Displays;
    const bool Indexed = G.BitCount <= 8;
    auto Load = [&](bool Fits, bool Smooth, const Fragment& Part, Size Client) {
        const LoaderKind Kind = ChooseLoader(Indexed ? 8 : 24, Fits, Smooth);
        Picture Display;
        EXPECT_EQ(RunLoader(Kind, {G, Part, Client}, Source, Display, Progress), LoadResult::Done);
        Displays.push_back(std::move(Display));
    };
    const std::int64_t W = G.Width, H = G.Height;
    Load(true, false, WholeImage(G), Size(static_cast<int>(W), static_cast<int>(H)));
    Load(true, false, {1, H / 3, std::min<std::int64_t>(W, 30), H / 3 + 20}, Size(40, 40));
    for (const bool Smooth : {false, true}) {
        Load(false, Smooth, WholeImage(G), Size(23, 17));
        Load(false, Smooth, WholeImage(G), Size(static_cast<int>(W) / 2 + 1, static_cast<int>(H) - 1));
        Load(false, Smooth, {3, 5, W - 2, H - 7}, Size(19, 13));
        const Size Client(31, 27);
        const double Views[][3] = {{2.5, 9, 2.0}, {0, static_cast<double>(H) / 2, 0.6}, {5, static_cast<double>(H) - 20, 3.0}};
        for (const auto& [Left, Top, Scale] : Views) {
            ToneChain None;
            const View Shown = ViewOf(G, Client, Left, Top, Scale, Smooth);
            Picture Display;
            EXPECT_EQ(UpdateView(G, {}, Shown, Display, None, Source, Progress), LoadResult::Done);
            Displays.push_back(Display);
            // A drag reads the strips it brings in; a zoom the whole view.
            const View Moved = PanView(Shown, G, 7, -5);
            EXPECT_EQ(UpdateView(G, Shown, Moved, Display, None, Source, Progress), LoadResult::Done);
            Displays.push_back(Display);
            const View Zoomed = ZoomView(Moved, G, Client, Point{10, 12}, 1.25, Smooth);
            EXPECT_EQ(UpdateView(G, Moved, Zoomed, Display, None, Source, Progress), LoadResult::Done);
            Displays.push_back(Display);
        }
    }
    return Displays;
}

} // namespace

// Rows decoded from kept starts below them, with fewer kept than rows: the
// same pixels as the picture stored uncompressed; and for a file that ends
// early, the same as with every row start kept.
TEST(RunIndex, RowsFromKeptStartsShowWhatTheFileHolds)
{
    for (const GapPicture& P : Pictures)
        for (const bool Rle4 : {false, true})
            for (const bool TopDown : {false, true}) {
                if (TopDown && !P.TopDownToo)
                    continue;
                SCOPED_TRACE(std::string(P.Name) + (Rle4 ? ", RLE4" : ", RLE8") + (TopDown ? ", top-down" : ""));
                const Encoded E = Encode(P, Rle4, TopDown);
                const std::vector<Picture> Want = Shows(E.Reference, GeometryFromBytes(E.Reference));
                // The file cut inside the codes: what the rows before the cut
                // show, and the background above.
                const std::int64_t Offset = static_cast<std::int64_t>(GeometryFromBytes(E.Runs).OffBits);
                const std::int64_t Data = static_cast<std::int64_t>(E.Runs.size()) - Offset;
                struct Cut
                {
                    Bytes File;
                    std::vector<Picture> Shown; // with every row start kept
                };
                std::vector<Cut> Cuts;
                for (const std::int64_t At : {Data / 3, Data / 2 + 1, Data * 4 / 5 + 3}) {
                    Cut C{Bytes(E.Runs.begin(), E.Runs.begin() + Offset + At), {}};
                    const ImageGeometry Every = GeometryFromBytes(C.File);
                    EXPECT_GT(MissingRows(Every, C.File.size()), 0);
                    C.Shown = Shows(C.File, Every);
                    Cuts.push_back(std::move(C));
                }
                for (const std::int64_t Kept : {RunIndex::MostKept, std::int64_t{9}, std::int64_t{2}, std::int64_t{1}}) {
                    SCOPED_TRACE(std::to_string(Kept) + " kept");
                    const ImageGeometry G = GeometryFromBytes(E.Runs, Kept);
                    EXPECT_EQ(G.Runs->Spacing(), (P.H + Kept - 1) / Kept);
                    EXPECT_EQ(MissingRows(G, E.Runs.size()), 0);
                    const std::vector<Picture> Got = Shows(E.Runs, G);
                    ASSERT_EQ(Got.size(), Want.size());
                    for (std::size_t I = 0; I < Got.size(); ++I)
                        EXPECT_TRUE(SameColours(Got[I], Want[I])) << "display " << I;
                    // Each row shown reads the codes from its kept start to
                    // the next one, as LoadReads lists them, and no further:
                    // a share of the codes at most besides a row's own.
                    const std::uint64_t Share = std::max<std::uint64_t>(
                        (static_cast<std::uint64_t>(Data) + static_cast<std::uint64_t>(Kept) - 1) / static_cast<std::uint64_t>(Kept),
                        RunIndex::LeastShare);
                    for (const LoaderKind Kind : {LoaderKind::Scaled8, LoaderKind::Smooth8}) {
                        const LoadJob Job{G, WholeImage(G), Size(23, 17)};
                        MemorySource Source(E.Runs);
                        RecordingSource Reads(Source);
                        NoStop Progress;
                        Picture Display;
                        ASSERT_EQ(RunLoader(Kind, Job, Reads, Display, Progress), LoadResult::Done);
                        std::vector<FileSpan> Made;
                        for (const RecordingSource::Read& R : Reads.Reads)
                            Made.push_back({R.Position, R.Count});
                        EXPECT_EQ(Made, LoadReads(Kind, Job));
                        for (const FileSpan& Span : Made)
                            EXPECT_LE(Span.Count, Share + 2 * static_cast<std::uint64_t>(P.W) + 16);
                    }
                    if (Kept == RunIndex::MostKept)
                        continue;
                    for (const Cut& C : Cuts) {
                        SCOPED_TRACE("cut " + std::to_string(C.File.size() - static_cast<std::size_t>(Offset)) +
                                     " bytes into the codes");
                        const ImageGeometry Few = GeometryFromBytes(C.File, Kept);
                        EXPECT_EQ(MissingRows(Few, C.File.size()), MissingRows(GeometryFromBytes(C.File), C.File.size()));
                        const std::vector<Picture> Shown = Shows(C.File, Few);
                        for (std::size_t I = 0; I < Shown.size(); ++I)
                            EXPECT_TRUE(Shown[I] == C.Shown[I]) << "display " << I;
                    }
                }
            }
}

// A file that claims 2^31 - 1 rows, as a copy of a sparse one leaves it:
// three rows of pixels, a hole of zeros (an end of line every two bytes:
// millions of empty rows), two rows of pixels and the picture's end. Its
// index follows the rows the codes reach, not the claim, and it shows.
TEST(RunIndex, AClaimOfTwoBillionRowsIsIndexedWithinItsBound)
{
    constexpr int W = 64;
    constexpr std::uint64_t Hole = 24 << 20;
    constexpr std::int64_t High = 3 + Hole / 2; // the first row after the hole
    auto Pixel = [](int X, std::int64_t R) { return static_cast<std::uint32_t>((X / 3 + R * 5) & 255); };
    // Rows of pixels from stored row First on (the fixture counts them from
    // the top), the last one's end ending the picture when Last.
    auto Rows = [&](std::int64_t First, int Count, bool Last) {
        Bytes Codes = fixture::RunLengthCodes(W, Count, false, [&](int X, int Y) { return Pixel(X, First + Count - 1 - Y); });
        if (!Last)
            Codes.back() = 0;
        return Codes;
    };
    fixture::Bmp Spec;
    Spec.Width = W;
    Spec.Height = INT32_MAX;
    Spec.Bits = 8;
    Spec.Compression = 1;
    const Bytes Low = fixture::WithPixelData(Spec, Rows(0, 3, false));
    const Bytes Top = Rows(High, 2, true);
    fixture::TempFolder Dir;
    ASSERT_TRUE(Dir.IsValid());
    const std::string Path = Dir.FilePath("claim.bmp");
    fixture::WriteSparse(Path, Low.size() + Hole + Top.size(), {{0, Low}, {Low.size() + Hole, Top}});

    FileSource File(Path);
    const HeaderCheck Check = CheckHeader(File);
    ASSERT_EQ(Check.Refusal, HeaderRefusal::None);
    ImageGeometry G = GeometryOf(Check);
    RowRecorder Walk;
    ASSERT_EQ(PrepareGeometry(G, File, Walk), LoadResult::Done);
    ASSERT_TRUE(G.Runs);
    EXPECT_EQ(MissingRows(G, File.Size()), 0);
    // A start kept in each stretch of rows the codes reach, and after each
    // share of the codes.
    const std::int64_t Spacing = (INT32_MAX + RunIndex::MostKept - 1) / RunIndex::MostKept;
    EXPECT_EQ(G.Runs->Spacing(), Spacing);
    const std::uint64_t Starts = (High + 2) / Spacing + (File.Size() - G.OffBits) / RunIndex::LeastShare + 2;
    EXPECT_LE(G.Runs->StartsKept(), Starts);
    EXPECT_LE(G.Runs->Bytes(), 16 * Starts + 1024);
    // The walk told its progress.
    ASSERT_FALSE(Walk.Calls.empty());
    EXPECT_GE(PercentAfterRow(Walk.Calls.back().Y, Walk.Calls.back().Height), 95);

    const IndexTable Table = IndexTableOf(G.Layout);
    auto Colour = [&](std::int64_t X, std::int64_t R) {
        const bool Set = R < 3 || (R >= High && R < High + 2);
        return Table.Colours[Set ? Pixel(static_cast<int>(X), R) : Table.Background];
    };
    NoStop Progress;
    Picture Fitted;
    ASSERT_EQ(RunLoader(LoaderKind::Scaled8, {G, WholeImage(G), Size(640, 480)}, File, Fitted, Progress), LoadResult::Done);
    ASSERT_EQ(Fitted.Size(), Size(1, 480));
    EXPECT_TRUE(PixelsAre(Fitted, [&](int, int K) { return Colour(0, checks::Sampled(K, INT32_MAX, 480)); }));
    // At 1:1 over the rows after the hole: each decoded from the kept start
    // below it, through the hole's ends of lines.
    for (const bool Smooth : {false, true}) {
        const View Shown = ViewOf(G, Size(W, 8), 0, static_cast<double>(INT32_MAX - 1 - (High + 4)), 1.0, Smooth);
        ToneChain None;
        Picture Display;
        ASSERT_EQ(UpdateView(G, {}, Shown, Display, None, File, Progress), LoadResult::Done);
        ASSERT_EQ(Display.Size(), Size(W, 8));
        EXPECT_TRUE(PixelsAre(Display, [&](int X, int K) { return Colour(X, High - 3 + K); }));
    }
}

// The walk's progress is the share of the codes walked or of the rows, which
// ever ends it first; a stop ends it with no index.
TEST(RunIndex, TheWalkTellsItsProgressAndStops)
{
    // A million rows claimed, and twice as many ends of lines.
    fixture::Bmp Spec;
    Spec.Width = 16;
    Spec.Height = 1000000;
    Spec.Bits = 8;
    Spec.Compression = 1;
    const Bytes File = fixture::WithPixelData(Spec, Bytes(4000000, 0));
    MemorySource Source(File);
    const HeaderCheck Check = CheckHeader(Source);
    ASSERT_EQ(Check.Refusal, HeaderRefusal::None);
    const ImageGeometry G = GeometryOf(Check);
    std::shared_ptr<const RunIndex> Index;
    RowRecorder Walk;
    ASSERT_EQ(RunIndex::Build(G, Source, Walk, Index), LoadResult::Done);
    ASSERT_TRUE(Index);
    EXPECT_EQ(Index->CompleteRows(), 1000000);
    ASSERT_GE(Walk.Calls.size(), 2u);
    for (std::size_t I = 1; I < Walk.Calls.size(); ++I) {
        EXPECT_TRUE(Walk.Calls[I].Percent);
        EXPECT_LE(Walk.Calls[I].Y, Walk.Calls[I - 1].Y) << "the percentage rises";
    }
    EXPECT_GE(PercentAfterRow(Walk.Calls.back().Y, Walk.Calls.back().Height), 95);

    std::shared_ptr<const RunIndex> Stopped;
    RowRecorder Stop(3);
    EXPECT_EQ(RunIndex::Build(G, Source, Stop, Stopped), LoadResult::Stopped);
    EXPECT_EQ(Stop.Calls.size(), 3u);
    EXPECT_FALSE(Stopped);
}
