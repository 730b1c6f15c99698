// The shown picture in the screen's format: every pixel as the picture shows
// it, opaque, whatever the row's length, its padding and the rows' spacing
// of the copy; and which pictures convert at all.

#include "viewer/screen_pixels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// The copy of Shown with its rows a pixel longer than the picture's, the
// extra pixel set to a mark that the copy must leave alone.
constexpr std::uint32_t Untouched = 0x12345678u;

std::vector<std::uint32_t> Copy(const Picture& Shown)
{
    const std::size_t Line = static_cast<std::size_t>(Shown.Width()) + 1;
    std::vector<std::uint32_t> Out(Line * static_cast<std::size_t>(Shown.Height()), Untouched);
    ScreenPixels(Shown, {0, 0, Shown.Width(), Shown.Height()}, reinterpret_cast<std::uint8_t*>(Out.data()),
                 Line * sizeof(std::uint32_t));
    return Out;
}

void ExpectShows(const Picture& Shown, const std::vector<std::uint32_t>& Out)
{
    const std::size_t Line = static_cast<std::size_t>(Shown.Width()) + 1;
    for (int Y = 0; Y < Shown.Height(); ++Y) {
        for (int X = 0; X < Shown.Width(); ++X)
            ASSERT_EQ(Out[static_cast<std::size_t>(Y) * Line + static_cast<std::size_t>(X)], Shown.Pixel(X, Y) | 0xFF000000u)
                << "pixel " << X << ", " << Y << " of " << Shown.Width() << " x " << Shown.Height();
        ASSERT_EQ(Out[static_cast<std::size_t>(Y) * Line + static_cast<std::size_t>(Shown.Width())], Untouched)
            << "past row " << Y;
    }
}

} // namespace

TEST(ScreenPixels, TrueColourPicturesOfEveryRowLength)
{
    // Widths 1 to 5 give rows of every padding, and 4 none: its last pixel
    // ends the picture's memory. The longer ones are converted four pixels
    // at a time where they can be, and the pixels that do not fill a step
    // one by one: every count of those from 0 to 3, before and after.
    for (const int Width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 16, 17, 31, 64, 67}) {
        Picture Shown(Width, 3, PixelFormat::Bgr24);
        for (int Y = 0; Y < Shown.Height(); ++Y)
            for (int X = 0; X < Width; ++X) {
                std::uint8_t* Pixel = Shown.Row(Y) + 3 * X;
                Pixel[0] = static_cast<std::uint8_t>(10 + X);          // blue
                Pixel[1] = static_cast<std::uint8_t>(100 + 3 * X + Y); // green
                Pixel[2] = static_cast<std::uint8_t>(200 - 5 * X + Y); // red
            }
        ASSERT_TRUE(HasScreenPixels(Shown));
        ExpectShows(Shown, Copy(Shown));
    }
}

TEST(ScreenPixels, ColourTablePicturesThroughTheirTable)
{
    for (int Width = 1; Width <= 5; ++Width) {
        Picture Shown(Width, 2, PixelFormat::Indexed8);
        Shown.SetPalette({MakeRgb(1, 2, 3), MakeRgb(250, 128, 7), MakeRgb(0, 255, 0)});
        for (int Y = 0; Y < Shown.Height(); ++Y)
            for (int X = 0; X < Width; ++X)
                Shown.Row(Y)[X] = static_cast<std::uint8_t>((X + Y) % 3);
        ASSERT_TRUE(HasScreenPixels(Shown));
        ExpectShows(Shown, Copy(Shown));
    }
    // An index the table does not reach shows black.
    Picture Beyond(2, 1, PixelFormat::Indexed8);
    Beyond.SetPalette({MakeRgb(9, 9, 9)});
    Beyond.Row(0)[1] = 200;
    const std::vector<std::uint32_t> Out = Copy(Beyond);
    EXPECT_EQ(Out[0], MakeRgb(9, 9, 9));
    EXPECT_EQ(Out[1], MakeRgb(0, 0, 0));
}

TEST(ScreenPixels, OnlyPicturesThatShowTheSameWithoutAlphaConvert)
{
    Picture Translucent(2, 2, PixelFormat::Indexed8);
    Translucent.SetPalette({MakeRgb(1, 2, 3), MakeArgb(128, 4, 5, 6)});
    struct Case
    {
        const char* What;
        Picture Shown;
        bool Converts;
    };
    const Case Cases[] = {
        {"24 bits", Picture(2, 2, PixelFormat::Bgr24), true},
        {"8 bits, an opaque table", Picture(2, 2, PixelFormat::Indexed8), true},
        {"8 bits, a translucent entry", Translucent, false},
        {"1 bit", Picture(2, 2, PixelFormat::Mono), false},
        {"32 bits with alpha", Picture(2, 2, PixelFormat::Bgra32), false},
        {"none", Picture(), false},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(HasScreenPixels(C.Shown), C.Converts) << C.What;
}

TEST(ScreenPixels, APartOfAPictureIntoItsPlace)
{
    Picture Shown(40, 5, PixelFormat::Bgr24);
    for (int Y = 0; Y < 5; ++Y)
        for (int X = 0; X < 40; ++X)
            std::memcpy(Shown.Row(Y) + 3 * X,
                        std::array<std::uint8_t, 3>{std::uint8_t(X), std::uint8_t(Y), std::uint8_t(77 + 2 * X)}.data(), 3);
    // Rows 1 to 3 of columns from Left, into a buffer of 48 pixels a row at
    // pixel Into of it: the parts start at every place within sixteen bytes
    // of the buffer and of the picture's rows, short and long.
    struct Case
    {
        int Left, Right, Into;
    };
    const Case Cases[] = {{2, 6, 0}, {0, 40, 0}, {1, 38, 1}, {5, 40, 2}, {3, 30, 3}, {7, 8, 1}, {9, 35, 6}};
    constexpr int Line = 48;
    for (const Case& C : Cases) {
        const ClientRect Part{C.Left, 1, C.Right, 4};
        std::vector<std::uint32_t> Out(Line * 3, Untouched);
        ScreenPixels(Shown, Part, reinterpret_cast<std::uint8_t*>(Out.data() + C.Into), Line * sizeof(std::uint32_t));
        for (int Y = 0; Y < 3; ++Y)
            for (int X = 0; X < Line; ++X) {
                const int Own = X - C.Into;
                ASSERT_EQ(Out[static_cast<std::size_t>(Y * Line + X)],
                          Own >= 0 && Own < Part.Width() ? Shown.Pixel(Part.Left + Own, Part.Top + Y) | 0xFF000000u
                                                         : Untouched)
                    << "columns " << C.Left << " to " << C.Right << " at " << C.Into << ": " << X << ", " << Y;
            }
    }
}
