// Feeds arbitrary bytes as a BMP file through the header check and every
// loader, whole picture and fragment, with a client area and a fragment taken
// from the input; then explores the picture with views: zooms, pans, 1:1,
// fits and views given by their parameters, as the window does, and checks
// each against a fresh read of the same view. A run-length file is also
// indexed keeping only a few row starts, and every load and view read
// through that index must equal the one read through the full index. The
// file is held in memory; nothing touches a real file.
//
// The last bytes of an input choose the client area, antialiasing, the
// fragment and the tour of views (FuzzedDataProvider takes numbers from the
// end); the rest is the file. The client area is at most 1024 x 1024 pixels
// (a view's at most 256 x 256), so no input needs a large display bitmap, but
// the headers may claim any size.

#include "explore/explore.h"
#include "viewer/bmp/bmp_header.h"
#include "viewer/bmp/run_index.h"
#include "viewer/kavelin_error.h"
#include "viewer/loaders.h"
#include "viewer/row_source.h"
#include "viewer/view.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

namespace {

class RunToEnd final : public LoadProgress
{
public:
    bool RowDone(std::int64_t, std::int64_t, bool) override { return true; }
};

// A 1-bit picture is shown whole at its own size; above this many bytes the
// display bitmap is a legitimate large allocation, not a fault, and the load
// is left out (the tests cover a claimed size that cannot be had).
constexpr std::int64_t MaxMonoBytes = 8 << 20;

// The picture the load gives; none when it fails.
Picture Load(LoaderKind Kind, const LoadJob& Job, RowSource& Source)
{
    Picture Display;
    RunToEnd Progress;
    try {
        const LoadResult Result = RunLoader(Kind, Job, Source, Display, Progress);
        if (Result == LoadResult::Done && Kind != LoaderKind::None) {
            if (Display.IsNull())
                __builtin_trap();
            // A fitted display never exceeds the client area.
            const bool Direct = Kind == LoaderKind::Mono || Kind == LoaderKind::Full8 || Kind == LoaderKind::Full24;
            if (!Direct && (Display.Width() > Job.Client.Width || Display.Height() > Job.Client.Height))
                __builtin_trap();
        }
        return Display;
    } catch (const KavelinError&) {
        // A clear message for the user: what a hostile file may earn.
        return {};
    }
}

// The same load with the picture's rows decoded from the starts of Sparse,
// an index that keeps few of them, and from every row start: the same.
void LoadBoth(LoaderKind Kind, const LoadJob& Job, const ImageGeometry& Sparse, RowSource& Source)
{
    const Picture Every = Load(Kind, Job, Source);
    if (Sparse.Runs) {
        LoadJob Few = Job;
        Few.Geometry = Sparse;
        if (!(Load(Kind, Few, Source) == Every))
            __builtin_trap();
    }
}

// The picture of a view read afresh, whole.
Picture Fresh(const ImageGeometry& G, const View& Shown, RowSource& Source, const ToneChain& Tones)
{
    Picture Display;
    RunToEnd Progress;
    StartView(G, Shown, Display);
    if (LoadViewStrip(G, Shown, {0, 0, Shown.Display.Width, Shown.Display.Height}, Source, Display, Progress) !=
        LoadResult::Done)
        return {};
    ToneChain Again = Tones;
    Again.Replay(Display);
    return Display;
}

// A tour of views over a picture of 2 bits or more, as the window makes them;
// every view kept up to date by UpdateView must equal a fresh read of it
// through Fresh's geometry (a run-length file's index keeping few row starts).
void Explore(FuzzedDataProvider& In, const ImageGeometry& G, const ImageGeometry& FreshG, Size Client,
             bool Antialiasing, RowSource& Source)
{
    // The whole picture fitted, or a fragment of it as a selection shows it.
    Fragment Part = WholeImage(G);
    if (G.Width >= 2 && G.Height >= 2 && In.ConsumeBool()) {
        Part.Left = In.ConsumeIntegralInRange<std::int64_t>(0, G.Width - 2);
        Part.Right = In.ConsumeIntegralInRange<std::int64_t>(Part.Left + 2, G.Width);
        Part.Top = In.ConsumeIntegralInRange<std::int64_t>(0, G.Height - 2);
        Part.Bottom = In.ConsumeIntegralInRange<std::int64_t>(Part.Top + 2, G.Height);
    }
    View Shown = PartView(G, Part, Client, Antialiasing);
    if (Shown.Display.Width * Shown.Display.Height > 256 * 256)
        return;
    ToneChain Tones;
    RunToEnd Progress;
    Picture Display = Fresh(G, Shown, Source, Tones);
    if (Display.IsNull())
        return;
    if (In.ConsumeBool())
        Tones.Run(In.ConsumeBool() ? ToneChain::Step::Increase : ToneChain::Step::Decrease, Display);
    for (int Step = In.ConsumeIntegralInRange(0, 12); Step > 0 && In.remaining_bytes() > 0; --Step) {
        View Next;
        switch (In.ConsumeIntegralInRange(0, 5)) {
        case 0:
        case 1: {
            const Point At{In.ConsumeIntegralInRange(-20, Client.Width + 20), In.ConsumeIntegralInRange(-20, Client.Height + 20)};
            Next = ZoomView(Shown, G, Client, At, In.ConsumeFloatingPointInRange(0.1, 10.0), Antialiasing);
            break;
        }
        case 2:
        case 3:
            Next = PanView(MovableView(Shown, G, Client, Antialiasing), G, In.ConsumeIntegralInRange(-300, 300),
                           In.ConsumeIntegralInRange(-300, 300));
            break;
        case 4: Next = OneToOneView(Shown, G, Client); break;
        default:
            Next = ViewOf(G, Client, In.ConsumeFloatingPointInRange(-10.0, 3.0e9), In.ConsumeFloatingPointInRange(-10.0, 3.0e9),
                          In.ConsumeFloatingPointInRange(1e-9, 20.0), Antialiasing);
            break;
        }
        if (Next.Display.Width * Next.Display.Height > 256 * 256 || Next.Display.Width < 1 || Next.Display.Height < 1)
            __builtin_trap(); // a view's display is never larger than the client
        UpdateView(G, Shown, Next, Display, Tones, Source, Progress);
        Shown = Next;
        if (!(Display == Fresh(FreshG, Shown, Source, Tones)))
            __builtin_trap();
    }
}

// Views of a 1-bit picture held whole, shown from memory, and the same
// views read from the file.
void ExploreHeld(FuzzedDataProvider& In, const ImageGeometry& G, Size Client, RowSource& Source)
{
    Picture Held;
    RunToEnd Progress;
    if (LoadMono({G, WholeImage(G), Client}, Source, Held, Progress) != LoadResult::Done)
        return;
    View Shown = PartView(G, WholeImage(G), Client, false);
    for (int Step = In.ConsumeIntegralInRange(0, 6); Step > 0 && In.remaining_bytes() > 0; --Step) {
        const Point At{In.ConsumeIntegralInRange(0, Client.Width), In.ConsumeIntegralInRange(0, Client.Height)};
        Shown = In.ConsumeBool() ? ZoomView(Shown, G, Client, At, In.ConsumeFloatingPointInRange(0.1, 10.0), false)
                                 : PanView(Shown, G, In.ConsumeIntegralInRange(-300, 300), In.ConsumeIntegralInRange(-300, 300));
        const Picture Display = MonoView(Held, Shown);
        if (Display.Size() != Shown.Display)
            __builtin_trap();
        // Read from the file instead, as a picture too large to hold is.
        Picture Read;
        if (LoadMonoView(G, Shown, Source, Read, Progress) != LoadResult::Done || !(Read == Display))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Count)
{
    FuzzedDataProvider In(Data, Count);
    const ::Size Client{In.ConsumeIntegralInRange<int>(1, 1024), In.ConsumeIntegralInRange<int>(1, 1024)};
    const bool Antialiasing = In.ConsumeBool();
    const std::uint32_t Corners[4] = {In.ConsumeIntegral<std::uint32_t>(), In.ConsumeIntegral<std::uint32_t>(),
                                      In.ConsumeIntegral<std::uint32_t>(), In.ConsumeIntegral<std::uint32_t>()};
    MemorySource Source(In.ConsumeRemainingBytes<std::uint8_t>());

    const HeaderCheck Check = CheckHeader(Source);
    (void)RefusalMessage(Check, "fuzz.bmp");
    if (Check.Refusal != HeaderRefusal::None)
        return 0;
    ImageGeometry Geometry = GeometryOf(Check);
    // A run-length file's rows are found first; an index that grows with
    // the codes must stay small. Sparse: the same file indexed keeping few
    // row starts, a row decoded by walking the codes from the start below it.
    ImageGeometry Sparse;
    {
        RunToEnd Progress;
        if (PrepareGeometry(Geometry, Source, Progress) != LoadResult::Done)
            __builtin_trap();
        if (Geometry.Runs && Geometry.Runs->Bytes() > 64 * Source.Size() + 4096)
            __builtin_trap();
        if (Geometry.Runs) {
            const std::int64_t Kept = 1 + Corners[0] % 7;
            Sparse = Geometry;
            Sparse.Runs.reset();
            if (RunIndex::Build(Sparse, Source, Progress, Sparse.Runs, Kept) != LoadResult::Done ||
                Sparse.Runs->CompleteRows() != Geometry.Runs->CompleteRows() ||
                Sparse.Runs->StartsKept() > static_cast<std::size_t>(2 * Kept))
                __builtin_trap();
        }
    }

    const LoaderKind Whole = ChooseWholeLoader(Geometry, Client, Antialiasing, Source.Size());
    const bool TooLarge = Whole == LoaderKind::Mono &&
                          static_cast<long double>(Geometry.Width) * Geometry.Height / 8 > MaxMonoBytes;
    if (!TooLarge)
        LoadBoth(Whole, {Geometry, WholeImage(Geometry), Client}, Sparse, Source);
    // A 1-bit picture fitted in grey levels, whatever its size.
    if (Geometry.BitCount == 1 && Whole != LoaderKind::MonoFitted)
        Load(LoaderKind::MonoFitted, {Geometry, WholeImage(Geometry), Client}, Source);

    // A fragment anywhere in the picture, now and then one reaching past it
    // or empty.
    auto Pick = [](std::uint32_t Value, std::int64_t Choices) {
        return static_cast<std::int64_t>(Value % static_cast<std::uint64_t>(Choices));
    };
    const std::int64_t Left = Pick(Corners[0], Geometry.Width + 1);
    const std::int64_t Top = Pick(Corners[1], Geometry.Height + 1);
    const Fragment Part{Left, Top, Left + Pick(Corners[2], Geometry.Width - Left + 2),
                        Top + Pick(Corners[3], Geometry.Height - Top + 2)};
    const bool PartFits = FitsClient(Part.Width(), Part.Height(), Client);
    const LoaderKind PartKind = Geometry.BitCount == 1 ? LoaderKind::MonoFitted
                                                       : ChooseFragmentLoader(Geometry.BitCount, PartFits, Antialiasing);
    LoadBoth(PartKind, {Geometry, Part, Client}, Sparse, Source);

    // Views of the picture, in a client area small enough to read afresh.
    const ::Size Small{std::min(Client.Width, 256), std::min(Client.Height, 256)};
    try {
        if (Geometry.BitCount != 1)
            Explore(In, Geometry, Sparse.Runs ? Sparse : Geometry, Small, Antialiasing, Source);
        else if (Whole == LoaderKind::Mono && !TooLarge)
            ExploreHeld(In, Geometry, Small, Source);
    } catch (const KavelinError&) {
    }
    return 0;
}
