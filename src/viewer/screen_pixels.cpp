#include "viewer/screen_pixels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

constexpr std::uint32_t Opaque = 0xFF000000u;

// The pixels from X on, one at a time.
void Bgr24Tail(const std::uint8_t* In, std::uint32_t* Out, int X, int Width)
{
    for (; X < Width; ++X) {
        const std::uint8_t* Pixel = In + 3 * static_cast<std::size_t>(X);
        Out[X] = Opaque | static_cast<std::uint32_t>(Pixel[2]) << 16 | static_cast<std::uint32_t>(Pixel[1]) << 8 | Pixel[0];
    }
}

void Bgr24RowPlain(const std::uint8_t* In, std::uint32_t* Out, int Width)
{
    int X = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four bytes at once: blue, green, red and the next pixel's blue,
        // which the alpha replaces. The last pixel is taken byte by byte, as
        // its row may be the last of the picture, with no byte after it.
        for (; X + 1 < Width; ++X) {
            std::uint32_t Value;
            std::memcpy(&Value, In + 3 * static_cast<std::size_t>(X), sizeof Value);
            Out[X] = Value | Opaque;
        }
    }
    Bgr24Tail(In, Out, X, Width);
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels a step, spread by one byte shuffle: sixteen bytes read, the
// last four of them the next pixels', so the step stops where fewer than
// two pixels would follow it, within the row's own bytes. The steps write
// past the caches: the copy is read next by the window system, and a write
// that first fetched each line of it would move its bytes twice.
__attribute__((target("ssse3"))) void Bgr24RowShuffled(const std::uint8_t* In, std::uint32_t* Out, int Width)
{
    const __m128i Spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i Alpha = _mm_set1_epi32(static_cast<int>(Opaque));
    int X = 0;
    for (; X < Width && (reinterpret_cast<std::uintptr_t>(Out + X) & 15) != 0; ++X)
        Bgr24Tail(In, Out, X, X + 1);
    for (; X + 6 <= Width; X += 4) {
        const __m128i Pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(In + 3 * static_cast<std::size_t>(X)));
        _mm_stream_si128(reinterpret_cast<__m128i*>(Out + X), _mm_or_si128(_mm_shuffle_epi8(Pixels, Spread), Alpha));
    }
    Bgr24Tail(In, Out, X, Width);
    _mm_sfence();
}

using RowRoutine = void (*)(const std::uint8_t*, std::uint32_t*, int);

// The byte shuffle where the processor has it (nearly every one since 2006).
RowRoutine ChooseBgr24Row()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") ? Bgr24RowShuffled : Bgr24RowPlain;
}

void Bgr24Row(const std::uint8_t* In, std::uint32_t* Out, int Width)
{
    static const RowRoutine Chosen = ChooseBgr24Row();
    Chosen(In, Out, Width);
}
#else
void Bgr24Row(const std::uint8_t* In, std::uint32_t* Out, int Width) { Bgr24RowPlain(In, Out, Width); }
#endif

} // namespace

bool HasScreenPixels(const Picture& Shown)
{
    if (Shown.IsNull())
        return false;
    if (Shown.Format() == PixelFormat::Bgr24)
        return true;
    return Shown.Format() == PixelFormat::Indexed8 &&
           std::all_of(Shown.Palette().begin(), Shown.Palette().end(), [](Rgb Colour) { return AlphaOf(Colour) == 255; });
}

void ScreenPixels(const Picture& Shown, const ClientRect& Part, std::uint8_t* Out, std::size_t OutStride)
{
    const int Width = Part.Width();
    auto Row = [&](int Y) { return reinterpret_cast<std::uint32_t*>(Out + OutStride * static_cast<std::size_t>(Y - Part.Top)); };
    if (Shown.Format() == PixelFormat::Bgr24) {
        for (int Y = Part.Top; Y < Part.Bottom; ++Y)
            Bgr24Row(Shown.Row(Y) + 3 * static_cast<std::size_t>(Part.Left), Row(Y), Width);
        return;
    }
    std::array<std::uint32_t, 256> Table;
    Table.fill(Opaque);
    const std::vector<Rgb>& Palette = Shown.Palette();
    std::copy_n(Palette.begin(), std::min(Palette.size(), Table.size()), Table.begin());
    for (int Y = Part.Top; Y < Part.Bottom; ++Y) {
        const std::uint8_t* In = Shown.Row(Y) + Part.Left;
        std::uint32_t* Line = Row(Y);
        for (int X = 0; X < Width; ++X)
            Line[X] = Table[In[X]];
    }
}
