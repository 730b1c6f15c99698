// The display bitmaps the viewer's core builds, and the BMP files the render
// tests write.

#include "render_fixture.h"

#include "folder/paths.h"
#include "ui/qt_core.h"
#include "viewer/bmp/bmp_header.h"
#include "viewer/row_source.h"

#include <QFile>

namespace rendering {

std::string ReadAll(const QString& Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll().toStdString() : std::string();
}

// Takes the steps of a load in turn: check the header, derive and prepare the geometry, choose a
// loader, run it. The EXPECT checks record a failure but do not stop, so a refused file still goes
// through the later steps.
QImage LoadInProcess(const QString& Path, QSize Client, bool Smooth, std::optional<Fragment> Zoom)
{
    FileSource Source(NativePath(Path));
    const HeaderCheck Check = CheckHeader(Source);
    EXPECT_EQ(Check.Refusal, HeaderRefusal::None);
    ImageGeometry Geometry = GeometryOf(Check);
    NoProgress Progress;
    EXPECT_EQ(PrepareGeometry(Geometry, Source, Progress), LoadResult::Done);
    const Fragment Part = Zoom ? *Zoom : WholeImage(Geometry);
    const LoadJob Job{Geometry, Part, ToSize(Client)};
    ::Picture Display;
    const bool Fits = FitsClient(Part.Width(), Part.Height(), Job.Client);
    // A fragment's loader is chosen from the bit count and whether the fragment fits the client; a
    // whole picture's choice also takes the file size.
    const LoaderKind Kind = Zoom ? ChooseFragmentLoader(Geometry.BitCount, Fits, Smooth)
                                 : ChooseWholeLoader(Geometry, Job.Client, Smooth, Source.Size());
    EXPECT_EQ(RunLoader(Kind, Job, Source, Display, Progress), LoadResult::Done);
    return WrapPicture(Display);
}

void ExpectSamePixels(const QImage& Actual, const QImage& Expected)
{
    // ASSERT leaves only this function; the calling test goes on after a null image or a wrong
    // size.
    ASSERT_FALSE(Actual.isNull());
    ASSERT_EQ(Actual.size(), Expected.size());
    // Indices are comparable only under equal colour tables. This also keeps pixelIndex, which is
    // valid only for indexed images, from being called on others.
    const bool Indexed = Actual.colorCount() > 0 && Actual.colorTable() == Expected.colorTable();
    int Differences = 0;
    for (int Y = 0; Y < Expected.height(); ++Y)
        for (int X = 0; X < Expected.width(); ++X) {
            const bool Same = Actual.pixel(X, Y) == Expected.pixel(X, Y) &&
                              (!Indexed || Actual.pixelIndex(X, Y) == Expected.pixelIndex(X, Y));
            // The count rises only for differing pixels, and the first five are printed: 12
            // differences give five messages, then the total of 12 below.
            if (!Same && Differences++ < 5)
                ADD_FAILURE() << "pixel " << X << "," << Y << ": " << std::hex << Actual.pixel(X, Y) << " instead of "
                              << Expected.pixel(X, Y);
        }
    EXPECT_EQ(Differences, 0);
}

int DisplayBits(const QImage& Image)
{
    switch (Image.format()) {
    case QImage::Format_Mono: return 1;
    case QImage::Format_Indexed8: return 8;
    case QImage::Format_BGR888: return 24;
    case QImage::Format_ARGB32: return 32;
    default: return 0;
    }
}

std::vector<QRgb> ColourfulPalette()
{
    std::vector<QRgb> Palette;
    // Red equals the index, so no two entries match; index 10 gives (10, 245, 114), as 370 & 255
    // is 114.
    for (int I = 0; I < 256; ++I)
        Palette.push_back(qRgb(I, 255 - I, (I * 37) & 255));
    return Palette;
}

fixture::Bmp Picture(int W, int H, int Bits, std::function<std::uint32_t(int, int)> Pixel)
{
    fixture::Bmp Spec;
    Spec.Width = W;
    Spec.Height = H;
    Spec.Bits = Bits;
    Spec.Pixel = std::move(Pixel);
    return Spec;
}

fixture::Bmp Picture24(int W, int H) { return Picture(W, H, 24, fixture::Pattern); }

fixture::Bmp Picture8(int W, int H)
{
    // The index wraps at 256: X = 40, Y = 10 gives 410 & 255 = 154.
    fixture::Bmp Spec = Picture(W, H, 8, [](int X, int Y) { return static_cast<std::uint32_t>((X * 7 + Y * 13) & 255); });
    Spec.Palette = ColourfulPalette();
    return Spec;
}

fixture::Bmp Picture1(int W, int H)
{
    // Runs of three equal pixels that swap on each row: X = 3 to 5 gives 1 in row 0 and 0 in row
    // 1.
    return Picture(W, H, 1, [](int X, int Y) { return static_cast<std::uint32_t>((X / 3 + Y) & 1); });
}

fixture::Bmp PictureOfKind(int W, int H, int Bits, std::uint32_t Compression)
{
    fixture::Bmp Spec = Picture(W, H, Bits, [Bits](int X, int Y) {
        // Alpha goes in the top byte and wraps along a row: in row 0, X = 28 gives 252 and X = 29
        // gives 5.
        if (Bits == 32)
            return static_cast<std::uint32_t>((X * 9 + Y * 5) & 255) << 24 | (fixture::Pattern(X, Y) & 0xFFFFFF);
        if (Bits == 16)
            return static_cast<std::uint32_t>(X * 2311 + Y * 977) & 0xFFFF;
        // Five neighbours share an index, which gives run-length coding runs to pack. With 4 bits,
        // X = 12, Y = 15 gives 17 % 16 = 1. With 8 bits, the index stays inside the 200 colours
        // set below while X / 5 + Y is under 200.
        return static_cast<std::uint32_t>(X / 5 + Y) % (1u << Bits);
    });
    Spec.Compression = Compression;
    if (Bits <= 8) {
        // An 8-bit palette of 200 colours leaves room for a white background.
        Spec.Palette = ColourfulPalette();
        Spec.Palette.resize(Bits == 8 ? 200 : std::size_t{1} << Bits);
        Spec.ClrUsed = static_cast<std::uint32_t>(Spec.Palette.size());
    }
    if (Bits == 16)
        Spec.Masks = {0xF800, 0x07E0, 0x001F, 0};
    // The last mask covers the top byte, where Pixel puts alpha for 32 bits.
    if (Bits == 32) {
        Spec.InfoSize = 108;
        Spec.Masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
    }
    return Spec;
}

int FileBits(const QString& Path)
{
    FileSource Source(NativePath(Path));
    return CheckHeader(Source).Info.biBitCount;
}

} // namespace rendering
