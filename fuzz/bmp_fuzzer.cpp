// Feeds arbitrary bytes as a BMP file through the header check and every
// loader, whole picture and fragment, with a client area and a fragment taken
// from the input. The file is held in memory; nothing touches a real file.
//
// The last bytes of an input choose the client area, antialiasing and the
// fragment (FuzzedDataProvider takes numbers from the end); the rest is the
// file. The client area is at most 1024 x 1024 pixels, so no input needs a
// large display bitmap, but the headers may claim any size.

#include "viewer/bmp_header.h"
#include "viewer/kavelin_error.h"
#include "viewer/loaders.h"
#include "viewer/row_source.h"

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

void Load(LoaderKind Kind, const LoadJob& Job, RowSource& Source)
{
    Picture Display;
    FilePalette Palette;
    RunToEnd Progress;
    try {
        const LoadResult Result = RunLoader(Kind, Job, Source, Display, Palette, Progress);
        if (Result == LoadResult::Done && Kind != LoaderKind::None) {
            if (Display.IsNull())
                __builtin_trap();
            // A fitted display never exceeds the client area.
            const bool Direct = Kind == LoaderKind::Mono || Kind == LoaderKind::Full8 || Kind == LoaderKind::Full24;
            if (!Direct && (Display.Width() > Job.Client.Width || Display.Height() > Job.Client.Height))
                __builtin_trap();
        }
    } catch (const KavelinError&) {
        // A clear message for the user: what a hostile file may earn.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    FuzzedDataProvider In(Data, Size);
    const Size Client{In.ConsumeIntegralInRange<int>(1, 1024), In.ConsumeIntegralInRange<int>(1, 1024)};
    const bool Antialiasing = In.ConsumeBool();
    const std::uint32_t Corners[4] = {In.ConsumeIntegral<std::uint32_t>(), In.ConsumeIntegral<std::uint32_t>(),
                                      In.ConsumeIntegral<std::uint32_t>(), In.ConsumeIntegral<std::uint32_t>()};
    MemorySource Source(In.ConsumeRemainingBytes<std::uint8_t>());

    const HeaderCheck Check = CheckHeader(Source);
    (void)RefusalMessage(Check, "fuzz.bmp");
    if (Check.Refusal != HeaderRefusal::None)
        return 0;
    const ImageGeometry Geometry = GeometryOf(Check.File, Check.Info);
    (void)ReadColorTable(Source, Geometry.PaletteOffset);

    const LoaderKind Whole = ChooseWholeLoader(Geometry, Client, Antialiasing, Source.Size());
    const bool TooLarge = Whole == LoaderKind::Mono &&
                          static_cast<long double>(Geometry.Width) * Geometry.Height / 8 > MaxMonoBytes;
    if (!TooLarge)
        Load(Whole, {Geometry, WholeImage(Geometry), Client}, Source);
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
    Load(PartKind, {Geometry, Part, Client}, Source);
    return 0;
}
