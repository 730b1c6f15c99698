// kavelin-render as a program: exit codes, messages, and the files it writes,
// on every system (render_posix_test.cpp has what only POSIX has, and
// kavelin-make-bmp and the thumbnailer entry).

#include "folder/paths.h"
#include "render_fixture.h"
#include "ui/image_view.h"
#include "ui/qt_core.h"
#include "viewer/bmp/bmp_header.h"
#include "viewer/orientation.h"
#include "viewer/row_source.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace rendering;
using rendering::Picture; // the fixture's pictures, not the core's class

// What the window shows of the display bitmap Display in a client area of
// Client: the bitmap itself where it fits, else shrunk as the image view
// shrinks it (a 1-bit picture held whole, averaged in grey levels).
QImage AsTheWindowShows(const QImage& Display, QSize Client)
{
    // Both sides must fit for the bitmap to pass unchanged: 41 x 30 in a client of 40 x 30 goes on
    // to ShrinkForView for its one extra column.
    if (Display.width() <= Client.width() && Display.height() <= Client.height())
        return Display;
    return ShrinkForView(Display, Client);
}

// Each case is loaded twice: in process by LoadInProcess, to get the expected bitmap, and by the
// program, whose BMP and PNG files must hold the same pixels. The depth and size in the table are
// checked as well, so a mistake shared by both loads still shows.
TEST_F(RenderTest, WritesTheDisplayBitmapOfTheLoaderTheViewerChooses)
{
    struct Case
    {
        // Passed to SCOPED_TRACE, so a failure inside the loop says which row of the table it
        // belongs to.
        const char* Name;
        fixture::Bmp Input;
        QStringList Options;
        // Repeats as numbers what Options says in text, because the in-process load needs a QSize.
        // Change the two together, or the expected bitmap is made for another client than the
        // program's.
        QSize Client; // what the program is told, or the default when empty
        int Bits;     // of the written BMP
        // The size after fitting: the tighter side fills the client and the other is rounded down,
        // but not below 1. 41 x 30 in 40 x 30 gives 30 * 40 / 41 = 29.3, so 40 x 29; 45 x 31 in 20
        // x 20 gives 13.8, so 20 x 13; 1 x 1081 in the default client gives a width of 0.999,
        // which is kept at 1.
        QSize Size;
    };
    // Must equal the client the program takes when --client is not given, since the cases with an
    // empty Client pass no such option.
    const QSize Default(1920, 1080);
    // The cases sit on both sides of each limit, as with 1080 and 1081 rows, because the written
    // depth depends on whether the picture had to be shrunk: an 8-bit picture that fits keeps its
    // palette, one that is smoothed comes out in 24 bits, and a shrunk 1-bit one in 8.
    const std::vector<Case> Cases = {
        {"24 bits, fits the default client", Picture24(40, 30), {}, {}, 24, {40, 30}},
        {"24 bits, exactly the client", Picture24(40, 30), {"--client", "40x30"}, {40, 30}, 24, {40, 30}},
        {"24 bits, one column wider: sampled", Picture24(41, 30), {"--client", "40x30"}, {40, 30}, 24, {40, 29}},
        {"24 bits, one column wider: smoothed",
         Picture24(41, 30),
         {"--smooth", "--client", "40x30"},
         {40, 30},
         24,
         {40, 29}},
        {"24 bits, stored top row first", Picture24(45, -31), {"--client", "20x20"}, {20, 20}, 24, {20, 13}},
        {"8 bits, fits", Picture8(50, 20), {"--smooth", "--client", "50x20"}, {50, 20}, 8, {50, 20}},
        {"8 bits, sampled keeps the palette", Picture8(50, 20), {"--client", "20x20"}, {20, 20}, 8, {20, 8}},
        {"8 bits, smoothed gives 24 bits", Picture8(50, 20), {"--client", "20x20", "--smooth"}, {20, 20}, 24, {20, 8}},
        {"8 bits, one row higher than the default client", Picture8(1, 1081), {"--smooth"}, {}, 24, {1, 1080}},
        {"8 bits, as high as the default client", Picture8(1, 1080), {"--smooth"}, {}, 8, {1, 1080}},
        {"8 bits, one column wider than the default client", Picture8(1921, 2), {"--smooth"}, {}, 24, {1920, 1}},
        {"1 bit, fits: its own pixels", Picture1(64, 40), {"--client", "64x40"}, {64, 40}, 1, {64, 40}},
        {"1 bit, larger than the client: grey levels, as shown", Picture1(64, 40), {"--client", "16x16"}, {16, 16}, 8, {16, 10}},
        {"1 bit, smoothing changes nothing", Picture1(64, 40), {"--smooth", "--client", "16x16"}, {16, 16}, 8, {16, 10}},
        {"1 bit, fitted as the image view fits it", Picture1(6000, 4000), {}, {}, 8, {1620, 1080}},
        {"4 bits, sampled through the palette", PictureOfKind(50, 20, 4, 0), {"--client", "20x20"}, {20, 20}, 8, {20, 8}},
        {"RLE8, fits", PictureOfKind(50, 20, 8, 1), {}, {}, 8, {50, 20}},
        {"RLE8, smoothed", PictureOfKind(50, 20, 8, 1), {"--client", "20x20", "--smooth"}, {20, 20}, 24, {20, 8}},
        {"16 bits, sampled", PictureOfKind(50, 20, 16, 3), {"--client", "20x20"}, {20, 20}, 24, {20, 8}},
        {"32 bits with alpha, fits", PictureOfKind(50, 20, 32, 3), {}, {}, 32, {50, 20}},
        {"32 bits with alpha, smoothed", PictureOfKind(50, 20, 32, 3), {"--client", "20x20", "--smooth"}, {20, 20}, 32, {20, 8}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const QString Input = Write("in.bmp", C.Input);
        // A default-made QSize is -1 x -1, which isEmpty() reports as empty, so {} in the table
        // selects Default.
        const QSize Client = C.Client.isEmpty() ? Default : C.Client;
        // The smoothing flag is read from the same Options the program gets, so the order of the
        // options in a case does not matter.
        const QImage Expected = AsTheWindowShows(LoadInProcess(Input, Client, C.Options.contains("--smooth")), Client);
        // Tests the table against the in-process load before the program runs. A failure here
        // points at the loader or the table, not at the program.
        ASSERT_EQ(DisplayBits(Expected), C.Bits);

        const QString Bmp = PathOf("out.bmp");
        // C is const, so the options are copied before the two paths are appended.
        const Outcome Result = Render(QStringList(C.Options) << Input << Bmp);
        ASSERT_EQ(Result.Exit, 0) << Result.Err;
        EXPECT_EQ(Result.Err, "") << "nothing on standard error when it is not a terminal";
        EXPECT_EQ(Result.Out, "");
        {
            // The block ends the life of Written before the file is loaded again and, further
            // down, removed.
            FileSource Written(NativePath(Bmp));
            const HeaderCheck Check = CheckHeader(Written);
            ASSERT_EQ(Check.Refusal, HeaderRefusal::None);
            EXPECT_EQ(Check.Info.biBitCount, C.Bits);
            EXPECT_EQ(Check.Info.biWidth, C.Size.width());
            // A negative height in a BMP header means that the top row is stored first, so only
            // its magnitude is compared.
            EXPECT_EQ(std::abs(Check.Info.biHeight), C.Size.height());
        }
        // Read back by the viewer's own loader, the file gives the same
        // bitmap: format, colour table, indices and colours.
        const QImage Again = LoadInProcess(Bmp, C.Size, false);
        // The reload was given C.Size as its client, so the written picture fits exactly and is
        // not shrunk a second time; what is compared is the file's own bitmap.
        EXPECT_EQ(Again.format(), Expected.format());
        EXPECT_EQ(Again.colorTable(), Expected.colorTable());
        ExpectSamePixels(Again, Expected);
        // Qt's BMP reader gives a second opinion: a mistake made alike in writing and in the
        // viewer's loader would pass the reload above but not this.
        ExpectSamePixels(QImage(Bmp, "BMP"), Expected);

        const QString Png = PathOf("out.png");
        ASSERT_EQ(Render(QStringList(C.Options) << Input << Png).Exit, 0);
        // The eight bytes of the PNG signature show the kind of file written, independent of its
        // name.
        EXPECT_EQ(ReadAll(Png).substr(0, 8), "\x89PNG\r\n\x1a\n");
        // Qt may decode a PNG into another format than the one Expected has, so both are brought
        // to ARGB32 before they are compared.
        QImage Decoded(Png, "PNG");
        ASSERT_FALSE(Decoded.isNull());
        // With the alpha channel where the picture has one.
        ExpectSamePixels(Decoded.convertToFormat(QImage::Format_ARGB32),
                         Expected.convertToFormat(QImage::Format_ARGB32));
        // Without the removal, a later case could be judged by the files this one left behind.
        QFile::remove(Bmp);
        QFile::remove(Png);
    }
}

// A file that ends early: what it holds is shown, the rest in the
// background colour; one line on standard error says so, and the exit is 0.
TEST_F(RenderTest, AFileThatEndsEarlyIsShownWithOneWarning)
{
    struct Case
    {
        const char* Name;
        fixture::Bmp Spec;
        // Counted after the headers and palette. Rows are padded to a multiple of 4 bytes: 30
        // pixels of 24 bits take 90 bytes, stored as 92; of 4 bits 15, stored as 16; of 32 bits
        // 120.
        std::size_t Keep; // bytes of pixel data kept
        // The rows that the warning must count. A row held in part is missing too: 92 * 12 + 7
        // bytes hold 12 whole rows and a piece of the 13th, so 20 - 12 = 8 are missing.
        int Missing;
    };
    const Case Cases[] = {
        {"24 bits", Picture24(30, 20), 92 * 12 + 7, 8},
        {"24 bits, the headers alone", Picture24(30, 20), 0, 20},
        {"4 bits", PictureOfKind(30, 20, 4, 0), 16 * 5, 15},
        {"RLE8", PictureOfKind(30, 20, 8, 1), 0, 20},
        {"32 bits with alpha", PictureOfKind(30, 20, 32, 3), 120 * 19, 1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::vector<std::uint8_t> Bytes = fixture::Encode(C.Spec);
        MemorySource Whole(Bytes);
        // Taken from the complete file, so the cut below can be placed in the pixel data whatever
        // the size of the palette. Whole is not used again once Bytes is resized.
        const std::uint32_t OffBits = GeometryOf(CheckHeader(Whole)).OffBits;
        // Headers and palette stay complete; only pixel data is cut off. With Keep at 0 the file
        // ends right where its pixels should start.
        Bytes.resize(OffBits + C.Keep);
        // The QString copies the characters before the temporary string behind c_str() is
        // destroyed at the end of this statement.
        const QString Input = fixture::WriteFile(PathOf("cut.bmp").toStdString(), Bytes).c_str();
        // Plain, smoothed, thumbnail and view output must each give the same single warning,
        // counted in rows of the file and not of the smaller picture written.
        for (const QStringList& Options : {QStringList{}, QStringList{"--smooth", "--client", "10x10"},
                                           QStringList{"--thumbnail", "16"}, QStringList{"--view", "0,0,2"}}) {
            SCOPED_TRACE(Options.join(' ').toStdString());
            const QString Output = PathOf("out.png");
            const Outcome Result = Render(QStringList(Options) << Input << Output);
            EXPECT_EQ(Result.Exit, 0);
            // Compared whole, so a second warning or a repeated line would fail. The name appears
            // without its folder.
            EXPECT_EQ(Result.Err, "\"cut.bmp\" ends early: " + std::to_string(C.Missing) + " rows are missing.\n");
            EXPECT_TRUE(QFile::exists(Output));
            // Keeps the check for an existing file honest for the next set of options, which
            // writes to the same path.
            QFile::remove(Output);
        }
        // At 1:1, the rows past the end are white: the background.
        const QString Output = PathOf("out.bmp");
        // 30 x 20 fits the default client, so pixels of the output stand for pixels of the file
        // one to one.
        ASSERT_EQ(Render({Input, Output}).Exit, 0);
        const QImage Shown(Output, "BMP");
        ASSERT_EQ(Shown.size(), QSize(30, 20));
        // These pictures store the bottom row first, so the top row is the last in the file and is
        // lost in each case, even the one with a single row missing.
        EXPECT_EQ(Shown.pixel(29, 0), qRgb(255, 255, 255)) << "the top row is missing";
        QFile::remove(Output);
    }
}

// A fragment goes through the same comparison as a whole picture: load it in process, let the
// program write it, and load the result again. What decides between full size and shrinking is the
// size of the fragment, not that of the picture.
TEST_F(RenderTest, FragmentIsLoadedAsAReleasedSelectionLoadsIt)
{
    struct Case
    {
        const char* Name;
        fixture::Bmp Input;
        bool Smooth;
        QSize Client; // empty: the default, not given
        // Left, Top, Right, Bottom in pixels of the picture counted from its top left, with Right
        // and Bottom just outside: {5, 4, 35, 24} is 30 x 20 and fills a client of 30 x 20
        // exactly.
        Fragment Zoom;
        int Bits;     // of the written BMP
        // Fitted and rounded down like a whole picture: {5, 4, 36, 24} is 31 x 20, and 20 * 30 /
        // 31 = 19.4 gives 30 x 19; {10, 3, 42, 29} is 32 x 26, and 26 * 20 / 32 = 16.25 gives 20 x
        // 16.
        QSize Size;
    };
    const QSize C30x20(30, 20), C20x20(20, 20);
    const std::vector<Case> Cases = {
        {"24 bits, fits: at full size", Picture24(60, 40), false, C30x20, {5, 4, 35, 24}, 24, {30, 20}},
        {"24 bits, one column wider: sampled", Picture24(60, 40), false, C30x20, {5, 4, 36, 24}, 24, {30, 19}},
        {"24 bits, smoothed", Picture24(60, 40), true, C30x20, {5, 4, 36, 24}, 24, {30, 19}},
        {"24 bits, on the bottom and right edges", Picture24(45, 31), false, C20x20, {10, 10, 45, 31}, 24, {20, 12}},
        {"24 bits, stored top row first", Picture24(45, -31), true, C20x20, {10, 3, 42, 29}, 24, {20, 16}},
        {"8 bits, fits keeps the palette", Picture8(50, 20), true, C20x20, {3, 2, 23, 20}, 8, {20, 18}},
        {"8 bits, sampled keeps the palette", Picture8(50, 20), false, C20x20, {3, 2, 43, 20}, 8, {20, 9}},
        {"8 bits, smoothed gives 24 bits", Picture8(50, 20), true, C20x20, {3, 2, 43, 20}, 24, {20, 9}},
        {"default client", Picture24(8, 8), true, {}, {1, 1, 7, 7}, 24, {6, 6}},
        {"RLE8, sampled", PictureOfKind(60, 40, 8, 1), false, C30x20, {5, 4, 45, 30}, 8, {30, 19}},
        {"4 bits, smoothed", PictureOfKind(60, 40, 4, 0), true, C30x20, {5, 4, 45, 30}, 24, {30, 19}},
        {"32 bits with alpha, at full size", PictureOfKind(60, 40, 32, 3), false, C30x20, {5, 4, 35, 24}, 32, {30, 20}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const QString Input = Write("in.bmp", C.Input);
        const QSize Client = C.Client.isEmpty() ? QSize(1920, 1080) : C.Client;
        const QImage Expected = LoadInProcess(Input, Client, C.Smooth, C.Zoom);
        ASSERT_EQ(DisplayBits(Expected), C.Bits);
        // The reload below uses C.Size as its client, so a wrong size in the table must stop the
        // case here, before it could cause a second shrink.
        ASSERT_EQ(Expected.size(), C.Size);

        const Fragment& Z = C.Zoom;
        QStringList Args{"--fragment", QStringLiteral("%1,%2,%3,%4").arg(Z.Left).arg(Z.Top).arg(Z.Right).arg(Z.Bottom)};
        // With an empty Client the option is left out altogether, so that the program's own
        // default is what gets tested.
        if (!C.Client.isEmpty())
            Args << "--client" << QStringLiteral("%1x%2").arg(C.Client.width()).arg(C.Client.height());
        // The options are built from the same fields that went into the in-process load, so the
        // two cannot drift apart.
        if (C.Smooth)
            Args << "--smooth";
        const QString Bmp = PathOf("out.bmp");
        const Outcome Result = Render(Args << Input << Bmp);
        ASSERT_EQ(Result.Exit, 0) << Result.Err;
        EXPECT_EQ(Result.Err, "");
        // The client is the size of the fragment as written, so this load takes the file as it is.
        const QImage Written = LoadInProcess(Bmp, C.Size, false);
        EXPECT_EQ(Written.format(), Expected.format());
        EXPECT_EQ(Written.colorTable(), Expected.colorTable());
        ExpectSamePixels(Written, Expected);
        QFile::remove(Bmp);
    }
}

// Right and Bottom lie just outside a fragment, so on a picture of 40 x 30 they may be 40 and 30
// but not 41 or 31. The 1-bit case lies well inside its picture and is refused for its depth
// alone.
TEST_F(RenderTest, FragmentOutsideThePictureOrOfAOneBitPictureGivesExitOne)
{
    struct Case
    {
        const char* Name;
        fixture::Bmp Input;
        // Kept as text, since the message has to quote the fragment as it was given.
        QString Zoom;
        // The complete line without its newline. For the picture stored with a height of -30 it
        // must still say 30.
        std::string Message;
    };
    const std::vector<Case> Cases = {
        {"one column past the right edge", Picture24(40, 30), "0,0,41,30",
         "The fragment 0,0,41,30 does not lie inside the picture of 40 x 30 pixels."},
        {"one row past the bottom", Picture8(40, 30), "10,10,20,31",
         "The fragment 10,10,20,31 does not lie inside the picture of 40 x 30 pixels."},
        {"stored top row first", Picture24(40, -30), "0,29,40,31",
         "The fragment 0,29,40,31 does not lie inside the picture of 40 x 30 pixels."},
        {"1 bit", Picture1(64, 40), "8,8,24,24", "Fragments of 1-bit pictures are not shown."},
    };
    const QString Output = PathOf("out.bmp");
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const QString Input = Write("in.bmp", C.Input);
        const Outcome Result = Render({"--client", "16x16", "--fragment", C.Zoom, Input, Output});
        EXPECT_EQ(Result.Exit, 1);
        EXPECT_EQ(Result.Err, C.Message + "\n");
        // A refusal must leave no output behind, not even an empty file.
        EXPECT_FALSE(QFile::exists(Output));
    }
    // The same picture and fragment on the edges loads.
    const QString Input = Write("in.bmp", Picture24(40, 30));
    // Runs after the loop because it writes Output, which the cases above require to be absent.
    EXPECT_EQ(Render({"--fragment", "0,0,40,30", Input, Output}).Exit, 0);
}

// The same board is shrunk both ways, and the written pictures are told apart by counting the
// pixels that are neither black nor white.
TEST_F(RenderTest, SmoothingBlendsWhatSamplingPicks)
{
    // A fine black and white checkerboard: sampling picks pure pixels,
    // smoothing blends neighbours into greys.
    const fixture::Bmp Board =
        Picture(64, 64, 24, [](int X, int Y) { return (X + Y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); });
    // Shrinking 64 to 24 makes one display pixel cover about 2.7 squares each way, so an average
    // over them mixes black with white.
    const QString Input = Write("board.bmp", Board);
    ASSERT_EQ(Render({"--client", "24x24", Input, PathOf("sampled.png")}).Exit, 0);
    ASSERT_EQ(Render({"--client", "24x24", "--smooth", Input, PathOf("smoothed.png")}).Exit, 0);
    // Red alone is enough, as the board has equal red, green and blue. Each comparison adds 0 or 1
    // to the count.
    auto Greys = [](const QImage& Image) {
        int Count = 0;
        for (int Y = 0; Y < Image.height(); ++Y)
            for (int X = 0; X < Image.width(); ++X)
                Count += qRed(Image.pixel(X, Y)) != 0 && qRed(Image.pixel(X, Y)) != 255;
        return Count;
    };
    EXPECT_EQ(Greys(QImage(PathOf("sampled.png"))), 0);
    // More than 288 of the 576 pixels must be blended, so a few stray greys do not count as
    // smoothing.
    EXPECT_GT(Greys(QImage(PathOf("smoothed.png"))), 24 * 24 / 2);
}

// Each broken file starts from a valid picture with one thing spoiled, so that the message can be
// traced to that one cause. The program must print exactly that message, exit with 1 and write
// nothing.
TEST_F(RenderTest, RefusedInputGivesTheMessageAndExitOne)
{
    fixture::Bmp Jpeg = Picture24(4, 4);
    Jpeg.Compression = 4;
    fixture::Bmp Rle4 = Picture8(4, 4);
    Rle4.Compression = 2;
    fixture::Bmp Bitfields = Picture24(4, 4);
    Bitfields.Compression = 3;
    fixture::Bmp Deep = Picture24(4, 4);
    Deep.Bits = 64;
    fixture::Bmp OddHeader = Picture24(4, 4);
    OddHeader.InfoSize = 100;
    fixture::Bmp Flat = Picture24(4, 4);
    Flat.Height = 0;
    fixture::Bmp Narrow = Picture24(4, 4);
    Narrow.Width = 0;
    // Both hold no pixels.
    std::vector<std::uint8_t> FlatBytes = fixture::Encode(Flat);
    // 54 bytes are the file header of 14 and the info header of 40, so whatever Encode put after
    // them is dropped.
    FlatBytes.resize(54);
    std::vector<std::uint8_t> NarrowBytes = fixture::Encode(Narrow);
    NarrowBytes.resize(54);
    // Pixels said to start inside the headers.
    std::vector<std::uint8_t> Inside = fixture::Encode(Picture24(4, 4));
    // Bytes 10 to 13 hold the start of the pixels, low byte first. The valid value 54 fits in the
    // first of them, so clearing that one makes the start 0.
    Inside[10] = 0;
    // An 8-bit file whose pixels are said to start behind a palette of 256
    // entries, which the file is too short to hold.
    fixture::Bmp NoPalette = Picture8(4, 4);
    NoPalette.Palette.clear();
    // Both the explicit palette and the default one are turned off, so that no colour table stands
    // between the headers and the pixels.
    NoPalette.DefaultPalette = false;
    std::vector<std::uint8_t> NoPaletteBytes = fixture::Encode(NoPalette);
    // 256 entries of 4 bytes after 54 bytes of headers end at 1078, which is 4 * 256 + 54: the low
    // byte becomes 54 and the next one 4.
    NoPaletteBytes[10] = (54 + 1024) & 255;
    NoPaletteBytes[11] = (54 + 1024) >> 8;
    std::vector<std::uint8_t> Short = fixture::Encode(Picture24(4, 4));
    // One byte less than the file header of 14, so the reading fails before any field can be
    // judged.
    Short.resize(13);
    std::vector<std::uint8_t> NotBmp = fixture::Encode(Picture24(4, 4));
    // A BMP file starts with the letters BM; the rest of this one is left valid.
    NotBmp[0] = 'P';
    // Given as INPUT below, where a folder must get its own message and not the one for a missing
    // file.
    QDir(FDir.path()).mkdir("folder.bmp");

    struct Case
    {
        QString Name;
        // Empty for missing.bmp, which must not exist, and for folder.bmp, which is already there
        // as a folder.
        std::vector<std::uint8_t> Bytes; // empty: no file is written
        QStringList Options;
        std::string Message;
    };
    // Some files appear more than once with other options, because the refusal must be the same
    // whichever way the picture would be loaded: the missing palette is tried sampled, smoothed
    // and at full size, and the wrong pixel start also as a thumbnail.
    const std::vector<Case> Cases = {
        {"jpeg.bmp", fixture::Encode(Jpeg), {}, "BMP files holding a JPEG picture are not supported."},
        {"rle4.bmp", fixture::Encode(Rle4), {}, "RLE4 compression with 8 bits per pixel is not valid."},
        {"fields.bmp", fixture::Encode(Bitfields), {}, "BITFIELDS compression with 24 bits per pixel is not valid."},
        {"deep.bmp", fixture::Encode(Deep), {}, "64-bit BMP files are not supported."},
        {"odd.bmp", fixture::Encode(OddHeader), {}, "A BMP info header of 100 bytes is not supported."},
        {"flat.bmp", FlatBytes, {}, "\"flat.bmp\" is not valid BMP file."},
        {"narrow.bmp", NarrowBytes, {}, "\"narrow.bmp\" is not valid BMP file."},
        {"zip.bmp", NotBmp, {}, "\"zip.bmp\" is not valid BMP file."},
        {"short.bmp", Short, {}, "BMP header reading error."},
        {"inside.bmp", Inside, {}, "The pixel data of the BMP file is said to start at byte 0, inside its headers of 54 bytes."},
        {"inside.bmp", Inside, {"--thumbnail", "16"}, "The pixel data of the BMP file is said to start at byte 0, inside its headers of 54 bytes."},
        {"missing.bmp", {}, {}, "File \"missing.bmp\" not found."},
        {"folder.bmp", {}, {}, "\"folder.bmp\" is a folder, not a file."},
        {"nopalette.bmp", NoPaletteBytes, {"--client", "2x2"}, "BMP palette reading error."},
        {"nopalette.bmp", NoPaletteBytes, {"--smooth", "--client", "2x2"}, "BMP palette reading error."},
        {"nopalette.bmp", NoPaletteBytes, {}, "BMP palette reading error."},
    };
    const QString Output = PathOf("out.bmp");
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name.toStdString());
        if (!C.Bytes.empty())
            fixture::WriteFile(PathOf(C.Name), C.Bytes);
        const Outcome Result = Render(QStringList(C.Options) << PathOf(C.Name) << Output);
        EXPECT_EQ(Result.Exit, 1);
        // The whole of standard error is compared, so usage text or a second message would fail
        // the case.
        EXPECT_EQ(Result.Err, C.Message + "\n");
        EXPECT_FALSE(QFile::exists(Output));
    }
}

// A wrong command line exits with 2 and prints the usage, unlike a picture that cannot be shown,
// which exits with 1 and prints its message alone.
TEST_F(RenderTest, UsageErrorsGiveExitTwo)
{
    // A valid picture, so that the command line is the only thing that can be refused.
    const QString Input = Write("in.bmp", Picture24(8, 8));
    const QString Output = PathOf("out.bmp");
    struct Case
    {
        QStringList Args;
        std::string Reason; // a part of the message
    };
    // Options stand before the paths in some cases and after them in others. One at the very end
    // has nothing to take as its value and gets the message "needs a value", while a value of the
    // wrong form gets "wants" and the form expected.
    const std::vector<Case> Cases = {
        {{}, "INPUT and OUTPUT"},
        {{Input}, "INPUT and OUTPUT"},
        {{Input, Output, PathOf("third.bmp")}, "INPUT and OUTPUT"},
        {{"--stats", Input, Output}, "unknown option --stats"},
        {{"--client", Input, Output}, "--client"},
        {{Input, Output, "--client"}, "--client needs a value"},
        {{"--client", "0x10", Input, Output}, "--client"},
        {{"--client", "10x", Input, Output}, "--client"},
        {{"--client", "10x10x10", Input, Output}, "--client"},
        {{"--client", "-5x10", Input, Output}, "--client"},
        {{Input, PathOf("out.jpg")}, ".bmp or .png"},
        {{Input, PathOf("out")}, ".bmp or .png"},
        {{"--fragment", "4,0,2,4", Input, Output}, "--fragment wants L,T,R,B"},
        {{"--fragment", "0,0,4,0", Input, Output}, "--fragment wants L,T,R,B"},
        {{"--fragment", "-1,0,4,4", Input, Output}, "--fragment wants L,T,R,B"},
        {{"--fragment", "0,0,4", Input, Output}, "--fragment wants L,T,R,B"},
        {{Input, Output, "--fragment"}, "--fragment needs a value"},
        {{"--contrast", "many", Input, Output}, "--contrast wants"},
        {{"--view", "1,2", Input, Output}, "--view wants L,T,S"},
        {{"--view", "1,2,0", Input, Output}, "--view wants L,T,S"},
        {{"--view", "-1,2,1", Input, Output}, "--view wants L,T,S"},
        {{"--view", "a,2,1", Input, Output}, "--view wants L,T,S"},
        {{"--view", "1,2,3", "--fragment", "0,0,4,4", Input, Output}, "cannot be given together"},
        {{"--contrast", "1001", Input, Output}, "--contrast wants"},
        {{"--turn", "45", Input, Output}, "--turn wants 90, 180 or 270"},
        {{"--turn", "-90", Input, Output}, "--turn wants 90, 180 or 270"},
        {{Input, Output, "--turn"}, "--turn needs a value"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Args.join(' ').toStdString());
        const Outcome Result = Render(C.Args);
        EXPECT_EQ(Result.Exit, 2);
        // Only searched for, since the usage text is printed along with the reason; the whole of
        // standard error is shown when it is not found.
        EXPECT_NE(Result.Err.find(C.Reason), std::string::npos) << Result.Err;
        EXPECT_NE(Result.Err.find("Usage: kavelin-render"), std::string::npos);
        // Output is shared by the cases and no run here may create it, so it needs no removal in
        // between.
        EXPECT_FALSE(QFile::exists(Output));
    }
    // Help that was asked for is no error: the same usage goes to standard output, with exit 0.
    const Outcome Help = Render({"--help"});
    EXPECT_EQ(Help.Exit, 0);
    EXPECT_NE(Help.Out.find("Usage: kavelin-render"), std::string::npos);
}

// --turn and --mirror write the picture turned as the viewer turns it:
// mirrored left to right first, then turned clockwise. A picture and a
// fragment that fit the client are the plain output turned, pixel for pixel.
TEST_F(RenderTest, TurnAndMirrorWriteThePictureTurned)
{
    // The sides differ, so a quarter turn that failed to swap width and height would show in the
    // size.
    const QString Input = Write("in.bmp", Picture24(40, 30));
    // A client of 64 x 64 holds 40 x 30 as well as the turned 30 x 40, so nothing is shrunk and
    // pixels can be compared one to one.
    ASSERT_EQ(Render({"--client", "64x64", Input, PathOf("plain.bmp")}).Exit, 0);
    ASSERT_EQ(Render({"--client", "64x64", "--fragment", "3,5,29,17", Input, PathOf("part.bmp")}).Exit, 0);
    const QImage Plain(PathOf("plain.bmp")), Part(PathOf("part.bmp"));
    ASSERT_EQ(Plain.size(), QSize(40, 30));
    // The fragment 3,5,29,17 is 29 - 3 = 26 wide and 17 - 5 = 12 high.
    ASSERT_EQ(Part.size(), QSize(26, 12));
    for (const int Degrees : {0, 90, 180, 270})
        for (const bool Mirror : {false, true}) {
            // Orientation counts quarter turns, so 270 degrees becomes 3.
            const Orientation Turn{Degrees / 90, Mirror};
            // --turn is passed for 0 degrees too, which must be accepted and leave the picture
            // upright.
            QStringList Options = {"--client", "64x64", "--turn", QString::number(Degrees)};
            if (Mirror)
                Options << "--mirror";
            SCOPED_TRACE(Options.join(' ').toStdString());
            // Each orientation is tried on the whole picture and on the fragment. The pairs point
            // at the two upright images loaded above, against which the output is compared.
            for (const auto& [Upright, Extra] : {std::pair{&Plain, QStringList()},
                                                 std::pair{&Part, QStringList({"--fragment", "3,5,29,17"})}}) {
                const QString Output = PathOf("turned.bmp");
                ASSERT_EQ(Render(QStringList(Options) << Extra << Input << Output).Exit, 0);
                const QImage Turned(Output);
                // A quarter turn swaps the sides: for 90 and 270 degrees, 40 x 30 becomes 30 x 40
                // and the fragment of 26 x 12 becomes 12 x 26.
                const Size Expected = TurnedSize(Turn, Size{Upright->width(), Upright->height()});
                ASSERT_EQ(Turned.size(), QSize(Expected.Width, Expected.Height));
                for (int Y = 0; Y < Turned.height(); ++Y)
                    for (int X = 0; X < Turned.width(); ++X) {
                        // Goes backwards, from a position in the turned picture to the upright
                        // pixel that belongs there. Walking over the output this way leaves no
                        // written pixel unchecked.
                        const PixelPosition From = UprightPixel(Turn, Upright->width(), Upright->height(), {X, Y});
                        ASSERT_EQ(Turned.pixel(X, Y), Upright->pixel(static_cast<int>(From.X), static_cast<int>(From.Y)))
                            << X << "," << Y;
                    }
            }
        }
}

// Levels are stretched before the contrast is changed, whatever the order on the command line. The
// second half covers which pictures are filtered at all and what depth they are written in.
TEST_F(RenderTest, FiltersRunAfterTheLoadInTheViewersOrder)
{
    // Grey 100 stretches to 128 (a single level); contrast steps then scale
    // it: 128 -> 140 -> 153, or down to 116.
    fixture::Bmp Grey = Picture24(16, 16);
    // One grey throughout makes the result of a filter a single number that can be worked out by
    // hand.
    Grey.Pixel = [](int, int) { return qRgb(100, 100, 100); };
    const QString Input = Write("grey.bmp", Grey);
    const QString Output = PathOf("out.bmp");
    const struct
    {
        QStringList Options;
        // The case with --contrast first tells the two orders apart: the stretch first gives 100
        // -> 128 -> 140 -> 153, while contrast first would leave a single level, which the stretch
        // would then set to 128.
        int Level;
    } Cases[] = {
        {{}, 100},
        {{"--levels"}, 128},
        {{"--contrast", "2", "--levels"}, 153}, // the stretch first, whatever the order given
        {{"--levels", "--contrast", "-1"}, 116},
        {{"--contrast", "1"}, 109},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Options.join(' ').toStdString());
        ASSERT_EQ(Render(QStringList(Case.Options) << Input << Output).Exit, 0);
        const QImage Result(Output);
        // The picture is one flat colour, so one pixel stands for them all.
        EXPECT_EQ(qRed(Result.pixel(3, 3)), Case.Level);
        EXPECT_EQ(FileBits(Output), 24);
    }
    // An 8-bit picture becomes 24-bit once filtered; a 1-bit one is never
    // filtered.
    ASSERT_EQ(Render({"--levels", Write("indexed.bmp", Picture8(16, 16)), Output}).Exit, 0);
    EXPECT_EQ(FileBits(Output), 24);
    ASSERT_EQ(Render({"--levels", "--contrast", "3", Write("mono.bmp", Picture1(16, 16)), Output}).Exit, 0);
    EXPECT_EQ(FileBits(Output), 1);
    // Nor one shown in grey levels because it is not held whole: its file
    // holds a sliver of the 32 MiB it claims.
    std::vector<std::uint8_t> Sliver = fixture::Claimed(16384, 16384, 1);
    // A row of 16384 pixels at 1 bit takes 2048 bytes, so 4096 bytes add two rows; all 16384 rows
    // would take 32 MiB.
    Sliver.resize(Sliver.size() + 4096, 0x5A);
    const QString Grey1 = fixture::WriteFile(PathOf("sliver.bmp"), Sliver);
    ASSERT_EQ(Render({Grey1, PathOf("plain.bmp")}).Exit, 0);
    ASSERT_EQ(Render({"--levels", "--contrast", "3", Grey1, Output}).Exit, 0);
    EXPECT_EQ(FileBits(Output), 8);
    // Byte for byte the file written without filters, which proves that the options were accepted
    // and had no effect.
    EXPECT_EQ(ReadAll(Output), ReadAll(PathOf("plain.bmp")));
}

TEST_F(RenderTest, ViewsOfAOneBitPictureNotHeldHaveTheViewsSize)
{
    // Its file holds the two bottom rows of the 16384 x 16384 it claims (too
    // many for a picture held whole): every view is read from the file,
    // enlarged in its own pixels, shrunk in grey levels.
    std::vector<std::uint8_t> Sliver = fixture::Claimed(16384, 16384, 1);
    Sliver.resize(Sliver.size() + 4096, 0x5A);
    const QString Input = fixture::WriteFile(PathOf("sliver.bmp"), Sliver);
    const QString Output = PathOf("view.bmp");
    // The headers are read here as well, so that the size of each view can be worked out by ViewOf
    // and compared with what the program wrote.
    FileSource Source(NativePath(Input));
    const HeaderCheck Check = CheckHeader(Source);
    const ImageGeometry G = GeometryOf(Check);
    const struct
    {
        // Left, Top and scale as one text, given to --view unchanged and parsed below, so both
        // sides work from the same numbers.
        const char* Parameters;
        // At a scale of 1 or more the view keeps the file's own 1-bit pixels; below 1 several of
        // them share a display pixel, which takes grey levels and so 8 bits.
        int Bits;
    } Cases[] = {{"8,16380,4", 1}, {"100,16300,1", 1}, {"0,15000,0.25", 8}, {"3,0,0.05", 8}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Parameters);
        const Outcome Result = Render({"--client", "800x600", "--view", C.Parameters, Input, Output});
        ASSERT_EQ(Result.Exit, 0) << Result.Err;
        const QImage Shown(Output, "BMP");
        double L, T, S;
        // All three numbers must be read before they are used, as the variables have no starting
        // values.
        ASSERT_EQ(std::sscanf(C.Parameters, "%lf,%lf,%lf", &L, &T, &S), 3);
        EXPECT_EQ(ToSize(Shown.size()), ViewOf(G, {800, 600}, L, T, S, false).Display);
        EXPECT_EQ(FileBits(Output), C.Bits);
    }
    // At 4 display pixels a file pixel, the bottom row's pattern 0x5A, in
    // squares of 4.
    ASSERT_EQ(Render({"--client", "800x600", "--view", "8,16380,4", Input, Output}).Exit, 0);
    // The view at scale 4 was rendered again just above, because the loop left the output of its
    // last case in the same file.
    const QImage Shown(Output, "BMP");
    // Taken from the written picture and not from the client's height of 600, since a view need
    // not fill the client.
    const int Bottom = Shown.height() - 1;
    // The view starts at column 8, on a byte boundary, so 32 display pixels at scale 4 show the 8
    // pixels of one byte. The highest bit is the leftmost: 0x5A is 01011010, so X from 0 to 3
    // reads bit 7 and is black, and X from 4 to 7 reads bit 6 and is white.
    for (int X = 0; X < 32; ++X)
        EXPECT_EQ(Shown.pixel(X, Bottom), (0x5A >> (7 - X / 4) & 1) ? qRgb(255, 255, 255) : qRgb(0, 0, 0)) << X;
}

// The first bytes of the output are checked and not just the exit code, since a file of the wrong
// kind under the right name would also exit with 0.
TEST_F(RenderTest, OutputKindFollowsTheExtensionWhateverItsCase)
{
    const QString Input = Write("in.bmp", Picture24(8, 8));
    ASSERT_EQ(Render({Input, PathOf("OUT.BMP")}).Exit, 0);
    EXPECT_EQ(ReadAll(PathOf("OUT.BMP")).substr(0, 2), "BM");
    ASSERT_EQ(Render({Input, PathOf("out.Png")}).Exit, 0);
    EXPECT_EQ(ReadAll(PathOf("out.Png")).substr(0, 4), "\x89PNG");
}

TEST_F(RenderTest, VersionIsTheProjectsAndHelpNamesEveryOption)
{
    const Outcome Version = Render({"--version"});
    EXPECT_EQ(Version.Exit, 0);
    // KAVELIN_VERSION is a string literal joined to its neighbours when compiled, so the test
    // follows the version of the build without being edited.
    EXPECT_EQ(Version.Out, "kavelin-render " KAVELIN_VERSION "\n");
    EXPECT_EQ(Version.Err, "");
    const Outcome Help = Render({"--help"});
    EXPECT_EQ(Help.Exit, 0);
    // An option is checked only if it stands in this list, so a new one has to be added here by
    // hand.
    for (const char* Option : {"--client", "--smooth", "--fragment", "--levels", "--contrast", "--thumbnail",
                               "--help", "--version"})
        EXPECT_NE(Help.Out.find(Option), std::string::npos) << Option;
}

// OUTPUT is replaced, so it is never INPUT itself under another name: the
// program refuses as it refuses any other wrong command line, and the input
// stays as it was. Another file with the same bytes is just another output.
TEST_F(RenderTest, AnOutputThatIsTheInputUnderAnyNameIsRefused)
{
    // Larger than the client of 4 x 4 used below, so a run that did write would change the bytes.
    const QString Input = Write("in.bmp", Picture24(10, 10));
    const std::string Before = ReadAll(Input);
    // Fully encoded, so characters that a URI cannot hold as they are become percent escapes; the
    // program has to undo them to find that both names mean one file.
    const std::string Uri = QUrl::fromLocalFile(Input).toString(QUrl::FullyEncoded).toStdString();
    // The spelling with "sub/.." passes through this folder, which must exist for the path to lead
    // back to the input on systems that look up each step.
    ASSERT_TRUE(QDir(FDir.path()).mkdir("sub"));
    struct Case
    {
        const char* What;
        QStringList Args; // INPUT and OUTPUT last
    };
    const std::vector<Case> Cases = {
        {"the same path", {Input, Input}},
        {"another spelling", {Input, FDir.path() + "/sub/..//./in.bmp"}},
        {"its URI", {QString::fromStdString(Uri), Input}},
        {"a thumbnail of its URI", {"--thumbnail", "64", QString::fromStdString(Uri), Input}},
    };
    // Hidden and system entries are included so that a temporary file left behind by a refused run
    // is noticed too.
    const auto Everything = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    // Listed once the input and the folder "sub" exist, so any difference after a run comes from
    // the program.
    const QStringList Names = QDir(FDir.path()).entryList(Everything);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        // A fitted picture: a write would change the file.
        const QStringList Args = C.Args.size() == 2 ? QStringList{"--client", "4x4"} + C.Args : C.Args;
        // The thumbnail case brings options of its own and is passed as it stands; the others got
        // a client that forces the picture to be shrunk.
        const Outcome Result = Render(Args);
        EXPECT_EQ(Result.Exit, 2);
        // The message quotes both names as they were typed, the URI included, and not the path
        // they lead to.
        const std::string Reason = "OUTPUT \"" + NativePath(Args.last()) + "\" is the same file as INPUT \"" +
                                   NativePath(Args[Args.size() - 2]) + "\"";
        EXPECT_NE(Result.Err.find(Reason), std::string::npos) << Result.Err;
        // Compared inside EXPECT_TRUE so that a failure prints the short message and not the bytes
        // of two pictures.
        EXPECT_TRUE(ReadAll(Input) == Before) << "the input was replaced";
        EXPECT_EQ(QDir(FDir.path()).entryList(Everything), Names) << "nothing written";
    }
    // The same bytes under another name: what counts is whether it is the same file, not the same
    // content, so this one may be overwritten.
    const QString Copy = fixture::WriteFile(PathOf("copy.bmp"), std::vector<std::uint8_t>(Before.begin(), Before.end()));
    EXPECT_EQ(Render({"--client", "4x4", Input, Copy}).Exit, 0);
    // The shrunk picture must have replaced the copied bytes; exit 0 alone would not prove that
    // anything was written.
    EXPECT_TRUE(ReadAll(Copy) != Before) << "the copy was not written";
    EXPECT_TRUE(ReadAll(Input) == Before) << "the input was replaced";
}

} // namespace
