// kavelin-render and kavelin-make-bmp as programs: exit codes, messages,
// and the files they write.

#include "explore/explore.h"
#include "folder/paths.h"
#include "qt_fixture.h"
#include "odd_files.h"
#include "ui/image_view.h"
#include "ui/qt_core.h"
#include "viewer/bmp/bmp_header.h"
#include "viewer/loaders.h"
#include "viewer/row_source.h"
#include "viewer/view.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Outcome
{
    int Exit = -1; // -1: ended by a signal
    std::string Out;
    std::string Err;
};

// The bytes of the file that the file system names Native (empty when it
// cannot be read), and of the file at Path.
std::string ReadAll(const QByteArray& Native)
{
    std::ifstream File(Native.constData(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), {});
}

std::string ReadAll(const QString& Path) { return ReadAll(QFile::encodeName(Path)); }

// The names in Folder as the file system's bytes, sorted: also those that are
// no valid text, which Qt does not list.
std::vector<std::string> NamesIn(const QString& Folder)
{
    std::vector<std::string> Names;
    if (DIR* Listing = ::opendir(QFile::encodeName(Folder).constData())) {
        while (const dirent* Entry = ::readdir(Listing))
            if (std::strcmp(Entry->d_name, ".") != 0 && std::strcmp(Entry->d_name, "..") != 0)
                Names.emplace_back(Entry->d_name);
        ::closedir(Listing);
    }
    std::sort(Names.begin(), Names.end());
    return Names;
}

// Runs Program with Args (the bytes the program gets), standard output and
// error going to files in LogFolder; InChild runs in the child just before the
// program starts.
Outcome RunProgram(const char* Program, const QList<QByteArray>& Args, const QString& LogFolder,
            const std::function<void()>& InChild = {})
{
    const QString OutPath = LogFolder + "/stdout";
    const QString ErrPath = LogFolder + "/stderr";
    const QByteArray OutNative = OutPath.toLocal8Bit();
    const QByteArray ErrNative = ErrPath.toLocal8Bit();
    std::vector<QByteArray> Strings{QByteArray(Program)};
    for (const QByteArray& Arg : Args)
        Strings.push_back(Arg);
    std::vector<char*> Argv;
    for (QByteArray& S : Strings)
        Argv.push_back(S.data());
    Argv.push_back(nullptr);

    const pid_t Pid = ::fork();
    if (Pid == 0) {
        const int OutFd = ::open(OutNative.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int ErrFd = ::open(ErrNative.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (OutFd < 0 || ErrFd < 0 || ::dup2(OutFd, STDOUT_FILENO) < 0 || ::dup2(ErrFd, STDERR_FILENO) < 0)
            ::_exit(126);
        if (InChild)
            InChild();
        ::execv(Program, Argv.data());
        ::_exit(127);
    }
    Outcome Result;
    int Status = 0;
    if (Pid < 0 || ::waitpid(Pid, &Status, 0) != Pid) {
        ADD_FAILURE() << "cannot run " << Program;
        return Result;
    }
    Result.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    Result.Out = ReadAll(OutPath);
    Result.Err = ReadAll(ErrPath);
    return Result;
}

class NoProgress final : public LoadProgress
{
public:
    bool RowDone(std::int64_t, std::int64_t, bool) override { return true; }
};

// The display bitmap the core builds for Path in a client area of Client:
// the whole picture, or the fragment Zoom as a released selection loads it;
// as the window shows it.
QImage LoadInProcess(const QString& Path, QSize Client, bool Smooth, std::optional<Fragment> Zoom = {})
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
    const LoaderKind Kind = Zoom ? ChooseFragmentLoader(Geometry.BitCount, Fits, Smooth)
                                 : ChooseWholeLoader(Geometry, Job.Client, Smooth, Source.Size());
    EXPECT_EQ(RunLoader(Kind, Job, Source, Display, Progress), LoadResult::Done);
    return WrapPicture(Display);
}

// What the window shows of the display bitmap Display in a client area of
// Client: the bitmap itself where it fits, else shrunk as the image view
// shrinks it (a 1-bit picture held whole, averaged in grey levels).
QImage AsTheWindowShows(const QImage& Display, QSize Client)
{
    if (Display.width() <= Client.width() && Display.height() <= Client.height())
        return Display;
    return ShrinkForView(Display, Client);
}

// Same size and the same colour at every pixel; for two indexed images with
// the same colour table also the same index.
void ExpectSamePixels(const QImage& Actual, const QImage& Expected)
{
    ASSERT_FALSE(Actual.isNull());
    ASSERT_EQ(Actual.size(), Expected.size());
    const bool Indexed = Actual.colorCount() > 0 && Actual.colorTable() == Expected.colorTable();
    int Differences = 0;
    for (int Y = 0; Y < Expected.height(); ++Y)
        for (int X = 0; X < Expected.width(); ++X) {
            const bool Same = Actual.pixel(X, Y) == Expected.pixel(X, Y) &&
                              (!Indexed || Actual.pixelIndex(X, Y) == Expected.pixelIndex(X, Y));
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

// A palette where every index has its own colour.
std::vector<QRgb> ColourfulPalette()
{
    std::vector<QRgb> Palette;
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
    fixture::Bmp Spec = Picture(W, H, 8, [](int X, int Y) { return static_cast<std::uint32_t>((X * 7 + Y * 13) & 255); });
    Spec.Palette = ColourfulPalette();
    return Spec;
}

fixture::Bmp Picture1(int W, int H)
{
    return Picture(W, H, 1, [](int X, int Y) { return static_cast<std::uint32_t>((X / 3 + Y) & 1); });
}

// A picture of another kind: 4 bits, run-length 8 bits, 16 bits 5-6-5, or
// 32 bits with an alpha channel that runs from transparent to opaque.
fixture::Bmp PictureOfKind(int W, int H, int Bits, std::uint32_t Compression)
{
    fixture::Bmp Spec = Picture(W, H, Bits, [Bits](int X, int Y) {
        if (Bits == 32)
            return static_cast<std::uint32_t>((X * 9 + Y * 5) & 255) << 24 | (fixture::Pattern(X, Y) & 0xFFFFFF);
        if (Bits == 16)
            return static_cast<std::uint32_t>(X * 2311 + Y * 977) & 0xFFFF;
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
    if (Bits == 32) {
        Spec.InfoSize = 108;
        Spec.Masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
    }
    return Spec;
}

class RenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(FLogs.isValid());
    }

    QString PathOf(const QString& Name) const { return FDir.filePath(Name); }

    QString Write(const QString& Name, const fixture::Bmp& Spec) const
    {
        return fixture::WriteFile(PathOf(Name), fixture::Encode(Spec));
    }

    Outcome Render(const QStringList& Args, const std::function<void()>& InChild = {}) const
    {
        return RunProgram(KAVELIN_RENDER, Native(Args), FLogs.path(), InChild);
    }
    Outcome RenderNative(const QList<QByteArray>& Args) const { return RunProgram(KAVELIN_RENDER, Args, FLogs.path()); }

    Outcome MakeBmp(const QStringList& Args) const { return RunProgram(KAVELIN_MAKE_BMP, Native(Args), FLogs.path()); }

    static QList<QByteArray> Native(const QStringList& Args)
    {
        QList<QByteArray> Bytes;
        for (const QString& Arg : Args)
            Bytes << QFile::encodeName(Arg);
        return Bytes;
    }

    QTemporaryDir FDir;
    QTemporaryDir FLogs;
};

TEST_F(RenderTest, WritesTheDisplayBitmapOfTheLoaderTheViewerChooses)
{
    struct Case
    {
        const char* Name;
        fixture::Bmp Input;
        QStringList Options;
        QSize Client; // what the program is told, or the default when empty
        int Bits;     // of the written BMP
        QSize Size;
    };
    const QSize Default(1920, 1080);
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
        const QSize Client = C.Client.isEmpty() ? Default : C.Client;
        const QImage Expected = AsTheWindowShows(LoadInProcess(Input, Client, C.Options.contains("--smooth")), Client);
        ASSERT_EQ(DisplayBits(Expected), C.Bits);

        const QString Bmp = PathOf("out.bmp");
        const Outcome Result = Render(QStringList(C.Options) << Input << Bmp);
        ASSERT_EQ(Result.Exit, 0) << Result.Err;
        EXPECT_EQ(Result.Err, "") << "nothing on standard error when it is not a terminal";
        EXPECT_EQ(Result.Out, "");
        {
            FileSource Written(NativePath(Bmp));
            const HeaderCheck Check = CheckHeader(Written);
            ASSERT_EQ(Check.Refusal, HeaderRefusal::None);
            EXPECT_EQ(Check.Info.biBitCount, C.Bits);
            EXPECT_EQ(Check.Info.biWidth, C.Size.width());
            EXPECT_EQ(std::abs(Check.Info.biHeight), C.Size.height());
        }
        // Read back by the viewer's own loader, the file gives the same
        // bitmap: format, colour table, indices and colours.
        const QImage Again = LoadInProcess(Bmp, C.Size, false);
        EXPECT_EQ(Again.format(), Expected.format());
        EXPECT_EQ(Again.colorTable(), Expected.colorTable());
        ExpectSamePixels(Again, Expected);
        ExpectSamePixels(QImage(Bmp, "BMP"), Expected);

        const QString Png = PathOf("out.png");
        ASSERT_EQ(Render(QStringList(C.Options) << Input << Png).Exit, 0);
        EXPECT_EQ(ReadAll(Png).substr(0, 8), "\x89PNG\r\n\x1a\n");
        QImage Decoded(Png, "PNG");
        ASSERT_FALSE(Decoded.isNull());
        // With the alpha channel where the picture has one.
        ExpectSamePixels(Decoded.convertToFormat(QImage::Format_ARGB32),
                         Expected.convertToFormat(QImage::Format_ARGB32));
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
        std::size_t Keep; // bytes of pixel data kept
        int Missing;
    };
    const Case Cases[] = {
        {"24 bits", Picture24(30, 20), 92 * 12 + 7, 8},
        {"4 bits", PictureOfKind(30, 20, 4, 0), 16 * 5, 15},
        {"RLE8", PictureOfKind(30, 20, 8, 1), 0, 20},
        {"32 bits with alpha", PictureOfKind(30, 20, 32, 3), 120 * 19, 1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::vector<std::uint8_t> Bytes = fixture::Encode(C.Spec);
        MemorySource Whole(Bytes);
        const std::uint32_t OffBits = GeometryOf(CheckHeader(Whole)).OffBits;
        Bytes.resize(OffBits + C.Keep);
        const QString Input = fixture::WriteFile(PathOf("cut.bmp").toStdString(), Bytes).c_str();
        for (const QStringList& Options : {QStringList{}, QStringList{"--smooth", "--client", "10x10"},
                                           QStringList{"--thumbnail", "16"}, QStringList{"--view", "0,0,2"}}) {
            SCOPED_TRACE(Options.join(' ').toStdString());
            const QString Output = PathOf("out.png");
            const Outcome Result = Render(QStringList(Options) << Input << Output);
            EXPECT_EQ(Result.Exit, 0);
            EXPECT_EQ(Result.Err, "\"cut.bmp\" ends early: " + std::to_string(C.Missing) + " rows are missing.\n");
            EXPECT_TRUE(QFile::exists(Output));
            QFile::remove(Output);
        }
        // At 1:1, the rows past the end are white: the background.
        const QString Output = PathOf("out.bmp");
        ASSERT_EQ(Render({Input, Output}).Exit, 0);
        const QImage Shown(Output, "BMP");
        ASSERT_EQ(Shown.size(), QSize(30, 20));
        EXPECT_EQ(Shown.pixel(29, 0), qRgb(255, 255, 255)) << "the top row is missing";
        QFile::remove(Output);
    }
}

TEST_F(RenderTest, FragmentIsLoadedAsAReleasedSelectionLoadsIt)
{
    struct Case
    {
        const char* Name;
        fixture::Bmp Input;
        bool Smooth;
        QSize Client; // empty: the default, not given
        Fragment Zoom;
        int Bits;     // of the written BMP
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
        ASSERT_EQ(Expected.size(), C.Size);

        const Fragment& Z = C.Zoom;
        QStringList Args{"--fragment", QStringLiteral("%1,%2,%3,%4").arg(Z.Left).arg(Z.Top).arg(Z.Right).arg(Z.Bottom)};
        if (!C.Client.isEmpty())
            Args << "--client" << QStringLiteral("%1x%2").arg(C.Client.width()).arg(C.Client.height());
        if (C.Smooth)
            Args << "--smooth";
        const QString Bmp = PathOf("out.bmp");
        const Outcome Result = Render(Args << Input << Bmp);
        ASSERT_EQ(Result.Exit, 0) << Result.Err;
        EXPECT_EQ(Result.Err, "");
        const QImage Written = LoadInProcess(Bmp, C.Size, false);
        EXPECT_EQ(Written.format(), Expected.format());
        EXPECT_EQ(Written.colorTable(), Expected.colorTable());
        ExpectSamePixels(Written, Expected);
        QFile::remove(Bmp);
    }
}

TEST_F(RenderTest, FragmentOutsideThePictureOrOfAOneBitPictureGivesExitOne)
{
    struct Case
    {
        const char* Name;
        fixture::Bmp Input;
        QString Zoom;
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
        EXPECT_FALSE(QFile::exists(Output));
    }
    // The same picture and fragment on the edges loads.
    const QString Input = Write("in.bmp", Picture24(40, 30));
    EXPECT_EQ(Render({"--fragment", "0,0,40,30", Input, Output}).Exit, 0);
}

TEST_F(RenderTest, SmoothingBlendsWhatSamplingPicks)
{
    // A fine black and white checkerboard: sampling picks pure pixels,
    // smoothing blends neighbours into greys.
    const fixture::Bmp Board =
        Picture(64, 64, 24, [](int X, int Y) { return (X + Y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0); });
    const QString Input = Write("board.bmp", Board);
    ASSERT_EQ(Render({"--client", "24x24", Input, PathOf("sampled.png")}).Exit, 0);
    ASSERT_EQ(Render({"--client", "24x24", "--smooth", Input, PathOf("smoothed.png")}).Exit, 0);
    auto Greys = [](const QImage& Image) {
        int Count = 0;
        for (int Y = 0; Y < Image.height(); ++Y)
            for (int X = 0; X < Image.width(); ++X)
                Count += qRed(Image.pixel(X, Y)) != 0 && qRed(Image.pixel(X, Y)) != 255;
        return Count;
    };
    EXPECT_EQ(Greys(QImage(PathOf("sampled.png"))), 0);
    EXPECT_GT(Greys(QImage(PathOf("smoothed.png"))), 24 * 24 / 2);
}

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
    // Both hold no pixels: 4 bytes behind the headers keep them from being
    // refused as too short.
    std::vector<std::uint8_t> FlatBytes = fixture::Encode(Flat);
    FlatBytes.resize(58);
    std::vector<std::uint8_t> NarrowBytes = fixture::Encode(Narrow);
    NarrowBytes.resize(58);
    // An 8-bit file whose pixels are said to start behind a palette of 256
    // entries, which the file is too short to hold.
    fixture::Bmp NoPalette = Picture8(4, 4);
    NoPalette.Palette.clear();
    NoPalette.DefaultPalette = false;
    std::vector<std::uint8_t> NoPaletteBytes = fixture::Encode(NoPalette);
    NoPaletteBytes[10] = (54 + 1024) & 255;
    NoPaletteBytes[11] = (54 + 1024) >> 8;
    std::vector<std::uint8_t> Short = fixture::Encode(Picture24(4, 4));
    Short.resize(57);
    std::vector<std::uint8_t> NotBmp = fixture::Encode(Picture24(4, 4));
    NotBmp[0] = 'P';
    QDir(FDir.path()).mkdir("folder.bmp");
    // Not regular files: opening the FIFO would wait for a writer.
    ASSERT_TRUE(fixture::MakeFifo(NativePath(PathOf("fifo.bmp"))));
    ASSERT_TRUE(fixture::MakeSocket(NativePath(PathOf("socket.bmp"))));
    ASSERT_TRUE(QFile::link("/dev/null", PathOf("device.bmp")));
    // Links that lead to no file: to nothing, to a folder, round in a loop.
    ASSERT_TRUE(QFile::link(PathOf("gone.bmp"), PathOf("dangling.bmp")));
    ASSERT_TRUE(QFile::link(PathOf("folder.bmp"), PathOf("folder-link.bmp")));
    ASSERT_TRUE(QFile::link(PathOf("loop.bmp"), PathOf("loop.bmp")));
    const std::string Loop = "Cannot open file \"" + NativePath(PathOf("loop.bmp")) + "\". " + std::strerror(ELOOP);

    struct Case
    {
        QString Name;
        std::vector<std::uint8_t> Bytes; // empty: no file is written
        QStringList Options;
        std::string Message;
    };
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
        {"missing.bmp", {}, {}, "File \"missing.bmp\" not found."},
        {"folder.bmp", {}, {}, "\"folder.bmp\" is a folder, not a file."},
        {"folder-link.bmp", {}, {}, "\"folder-link.bmp\" is a folder, not a file."},
        {"dangling.bmp", {}, {}, "File \"dangling.bmp\" not found."},
        {"loop.bmp", {}, {}, Loop},
        {"nopalette.bmp", NoPaletteBytes, {"--client", "2x2"}, "BMP palette reading error."},
        {"nopalette.bmp", NoPaletteBytes, {"--smooth", "--client", "2x2"}, "BMP palette reading error."},
        {"nopalette.bmp", NoPaletteBytes, {}, "BMP palette reading error."},
        {"fifo.bmp", {}, {}, "\"fifo.bmp\" is not a regular file."},
        {"socket.bmp", {}, {}, "\"socket.bmp\" is not a regular file."},
        {"device.bmp", {}, {}, "\"device.bmp\" is not a regular file."},
    };
    const QString Output = PathOf("out.bmp");
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name.toStdString());
        if (!C.Bytes.empty())
            fixture::WriteFile(PathOf(C.Name), C.Bytes);
        // A program that waits for ever is ended, and fails the case.
        const Outcome Result = Render(QStringList(C.Options) << PathOf(C.Name) << Output, [] { ::alarm(120); });
        EXPECT_EQ(Result.Exit, 1);
        EXPECT_EQ(Result.Err, C.Message + "\n");
        EXPECT_FALSE(QFile::exists(Output));
    }
}

TEST_F(RenderTest, UsageErrorsGiveExitTwo)
{
    const QString Input = Write("in.bmp", Picture24(8, 8));
    const QString Output = PathOf("out.bmp");
    struct Case
    {
        QStringList Args;
        std::string Reason; // a part of the message
    };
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
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Args.join(' ').toStdString());
        const Outcome Result = Render(C.Args);
        EXPECT_EQ(Result.Exit, 2);
        EXPECT_NE(Result.Err.find(C.Reason), std::string::npos) << Result.Err;
        EXPECT_NE(Result.Err.find("Usage: kavelin-render"), std::string::npos);
        EXPECT_FALSE(QFile::exists(Output));
    }
    const Outcome Help = Render({"--help"});
    EXPECT_EQ(Help.Exit, 0);
    EXPECT_NE(Help.Out.find("Usage: kavelin-render"), std::string::npos);
}

// The bits per pixel of the BMP file at Path, from its header.
int FileBits(const QString& Path)
{
    FileSource Source(NativePath(Path));
    return CheckHeader(Source).Info.biBitCount;
}

TEST_F(RenderTest, FiltersRunAfterTheLoadInTheViewersOrder)
{
    // Grey 100 stretches to 128 (a single level); contrast steps then scale
    // it: 128 -> 140 -> 153, or down to 116.
    fixture::Bmp Grey = Picture24(16, 16);
    Grey.Pixel = [](int, int) { return qRgb(100, 100, 100); };
    const QString Input = Write("grey.bmp", Grey);
    const QString Output = PathOf("out.bmp");
    const struct
    {
        QStringList Options;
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
    Sliver.resize(Sliver.size() + 4096, 0x5A);
    const QString Grey1 = fixture::WriteFile(PathOf("sliver.bmp"), Sliver);
    ASSERT_EQ(Render({Grey1, PathOf("plain.bmp")}).Exit, 0);
    ASSERT_EQ(Render({"--levels", "--contrast", "3", Grey1, Output}).Exit, 0);
    EXPECT_EQ(FileBits(Output), 8);
    EXPECT_EQ(ReadAll(Output), ReadAll(PathOf("plain.bmp")));
}

TEST_F(RenderTest, AOneBitPictureIsWrittenAsTheWindowShowsItInTheClient)
{
    // Fitted into the client in grey levels, as the window shows a 1-bit
    // picture it holds whole (1:1 where it fits), whatever the picture claims:
    // a 4000 x 3000 scan in 400 x 300; 62 bytes that claim 131072 x 1024,
    // whose rows all are missing; a 60000 x 40000 picture of 300 MB, its file
    // sparse, too large for a PNG file at full size.
    const QString Scan = Write("scan.bmp", Picture1(4000, 3000));
    const QString Claim = fixture::WriteFile(PathOf("claim.bmp"), fixture::Claimed(131072, 1024, 1));
    const QString Map = PathOf("map.bmp");
    ASSERT_EQ(MakeBmp({"--bits", "1", "--sparse", "60000", "40000", Map}).Exit, 0);
    const struct
    {
        QString Input;
        QSize Client;
        QSize Size;
        const char* Err;
    } Cases[] = {
        {Scan, {400, 300}, {400, 300}, ""},
        {Claim, {1920, 1080}, {1920, 15}, "\"claim.bmp\" ends early: 1024 rows are missing.\n"},
        {Map, {1920, 1080}, {1620, 1080}, ""},
    };
    const QString Output = PathOf("shown.png");
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Input.toStdString());
        const QString ClientText = QStringLiteral("%1x%2").arg(C.Client.width()).arg(C.Client.height());
        const Outcome Result = Render({"--client", ClientText, C.Input, Output});
        ASSERT_EQ(Result.Exit, 0) << Result.Err;
        EXPECT_EQ(Result.Err, C.Err);
        const QImage Shown(Output, "PNG");
        ASSERT_EQ(Shown.size(), C.Size);
        if (C.Input == Scan)
            ExpectSamePixels(Shown.convertToFormat(QImage::Format_RGB32),
                             ShrinkForView(LoadInProcess(C.Input, C.Client, false), C.Client).convertToFormat(QImage::Format_RGB32));
        else
            EXPECT_EQ(Shown.pixel(C.Size.width() / 2, C.Size.height() / 2), Shown.pixel(0, 0)) << "all one colour";
    }
    // A view of it other than the fitted one is read from the file, as the
    // window shows it from the picture it holds.
    FileSource Source(NativePath(Scan));
    const ImageGeometry G = GeometryOf(CheckHeader(Source));
    NoProgress Progress;
    ::Picture Held;
    ASSERT_EQ(LoadMono({G, WholeImage(G), {400, 300}}, Source, Held, Progress), LoadResult::Done);
    for (const char* Parameters : {"1000,700,0.5", "1000,700,2"}) {
        SCOPED_TRACE(Parameters);
        const QString Bmp = PathOf("view.bmp");
        ASSERT_EQ(Render({"--client", "400x300", "--view", Parameters, Scan, Bmp}).Exit, 0);
        double L, T, S;
        ASSERT_EQ(std::sscanf(Parameters, "%lf,%lf,%lf", &L, &T, &S), 3);
        ExpectSamePixels(QImage(Bmp, "BMP"), WrapPicture(MonoView(Held, ViewOf(G, {400, 300}, L, T, S, false))));
    }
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
    FileSource Source(NativePath(Input));
    const HeaderCheck Check = CheckHeader(Source);
    const ImageGeometry G = GeometryOf(Check);
    const struct
    {
        const char* Parameters;
        int Bits;
    } Cases[] = {{"8,16380,4", 1}, {"100,16300,1", 1}, {"0,15000,0.25", 8}, {"3,0,0.05", 8}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Parameters);
        const Outcome Result = Render({"--client", "800x600", "--view", C.Parameters, Input, Output});
        ASSERT_EQ(Result.Exit, 0) << Result.Err;
        const QImage Shown(Output, "BMP");
        double L, T, S;
        ASSERT_EQ(std::sscanf(C.Parameters, "%lf,%lf,%lf", &L, &T, &S), 3);
        EXPECT_EQ(ToSize(Shown.size()), ViewOf(G, {800, 600}, L, T, S, false).Display);
        EXPECT_EQ(FileBits(Output), C.Bits);
    }
    // At 4 display pixels a file pixel, the bottom row's pattern 0x5A, in
    // squares of 4.
    ASSERT_EQ(Render({"--client", "800x600", "--view", "8,16380,4", Input, Output}).Exit, 0);
    const QImage Shown(Output, "BMP");
    const int Bottom = Shown.height() - 1;
    for (int X = 0; X < 32; ++X)
        EXPECT_EQ(Shown.pixel(X, Bottom), (0x5A >> (7 - X / 4) & 1) ? qRgb(255, 255, 255) : qRgb(0, 0, 0)) << X;
}

TEST_F(RenderTest, OutputKindFollowsTheExtensionWhateverItsCase)
{
    const QString Input = Write("in.bmp", Picture24(8, 8));
    ASSERT_EQ(Render({Input, PathOf("OUT.BMP")}).Exit, 0);
    EXPECT_EQ(ReadAll(PathOf("OUT.BMP")).substr(0, 2), "BM");
    ASSERT_EQ(Render({Input, PathOf("out.Png")}).Exit, 0);
    EXPECT_EQ(ReadAll(PathOf("out.Png")).substr(0, 4), "\x89PNG");
}

TEST_F(RenderTest, FailedWriteKeepsTheExistingOutput)
{
    const QString Input = Write("in.bmp", Picture24(100, 100));
    const QString Output = PathOf("out.bmp");
    const std::string Old = "the picture written before";
    fixture::WriteFile(Output, std::vector<std::uint8_t>(Old.begin(), Old.end()));

    // The file system refuses to let a file grow past 512 bytes, which the
    // 30 KB picture does.
    const Outcome Result = Render({Input, Output}, [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit Limit{512, 512};
        ::setrlimit(RLIMIT_FSIZE, &Limit);
    });
    EXPECT_EQ(Result.Exit, 1);
    EXPECT_EQ(Result.Err, "Cannot write \"" + Output.toStdString() + "\". File too large\n");
    EXPECT_EQ(ReadAll(Output), Old);
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"in.bmp", "out.bmp"}))
        << "no temporary file is left behind";

    const Outcome NoFolder = Render({Input, PathOf("no/such/folder/out.bmp")});
    EXPECT_EQ(NoFolder.Exit, 1);
    EXPECT_NE(NoFolder.Err.find("Cannot write"), std::string::npos);
}

// An output that is not a regular file, or a link to one, is left as it is.
// A device made by the test stands for /dev/null, which a faulty write would
// otherwise replace.
TEST_F(RenderTest, OutputThatIsNotARegularFileIsLeftAlone)
{
    const QString Input = Write("in.bmp", Picture24(10, 10));
    ASSERT_TRUE(fixture::MakeFifo(NativePath(PathOf("fifo.bmp"))));
    QStringList Outputs = {PathOf("fifo.bmp")};
    if (fixture::MakeNullDevice(NativePath(PathOf("null")))) {
        ASSERT_TRUE(QFile::link(PathOf("null"), PathOf("null.bmp")));
        Outputs << PathOf("null.bmp");
    }
    const auto Everything = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    const QStringList Before = QDir(FDir.path()).entryList(Everything);
    for (const QString& Output : Outputs) {
        SCOPED_TRACE(Output.toStdString());
        const mode_t Type = fixture::TypeAt(NativePath(Output));
        const Outcome Result = Render({Input, Output});
        EXPECT_EQ(Result.Exit, 1);
        EXPECT_EQ(Result.Err, "Cannot write \"" + Output.toStdString() + "\". It is not a regular file.\n");
        EXPECT_EQ(fixture::TypeAt(NativePath(Output)), Type);
        EXPECT_EQ(QDir(FDir.path()).entryList(Everything), Before);
    }
    EXPECT_EQ(fixture::TypeAt(NativePath(PathOf("fifo.bmp"))), mode_t(S_IFIFO));
}

// A link that leads to nothing is left as it is, as cp leaves it: neither
// replaced by a file nor followed to make the file it names; so is a loop.
TEST_F(RenderTest, AnOutputLinkThatLeadsToNoFileIsLeftAlone)
{
    const QString Input = Write("in.bmp", Picture24(10, 10));
    ASSERT_TRUE(QDir(FDir.path()).mkdir("elsewhere"));
    ASSERT_TRUE(QFile::link(PathOf("elsewhere/made.png"), PathOf("dangling.png")));
    ASSERT_TRUE(QFile::link(PathOf("loop.png"), PathOf("loop.png")));
    const struct
    {
        QString Output;
        std::string Message;
    } Cases[] = {
        {PathOf("dangling.png"),
         "Cannot write \"" + NativePath(PathOf("dangling.png")) + "\". It is a symbolic link to a file that does not exist."},
        {PathOf("loop.png"), "Cannot write \"" + NativePath(PathOf("loop.png")) + "\". " + std::strerror(ELOOP)},
    };
    const auto Everything = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    const QStringList Before = QDir(FDir.path()).entryList(Everything);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Output.toStdString());
        const QString Pointed = QFileInfo(Case.Output).symLinkTarget();
        const Outcome Result = Render({Input, Case.Output});
        EXPECT_EQ(Result.Exit, 1);
        EXPECT_EQ(Result.Err, Case.Message + "\n");
        EXPECT_EQ(fixture::TypeAt(NativePath(Case.Output)), mode_t(S_IFLNK));
        EXPECT_EQ(QFileInfo(Case.Output).symLinkTarget(), Pointed);
        EXPECT_EQ(QDir(FDir.path()).entryList(Everything), Before);
    }
    EXPECT_TRUE(QDir(PathOf("elsewhere")).isEmpty()) << "nothing was made where the link points";
}

// Names are the file system's bytes: an input whose name is no valid text is
// read, and an output whose name is no valid text is written under that very
// name, nothing under another.
TEST_F(RenderTest, NamesThatAreNoValidTextAreBytes)
{
    const fixture::BadNamedFile Input(NativePath(FDir.path()), fixture::Encode(Picture24(10, 10)));
    ASSERT_TRUE(Input.Written());
    const QString Output = PathOf("out.bmp");
    const Outcome Rendered = RenderNative({QByteArray::fromStdString(Input.NativePath()), QFile::encodeName(Output)});
    EXPECT_EQ(Rendered.Exit, 0) << Rendered.Err;
    ExpectSamePixels(QImage(Output), LoadInProcess(Write("good.bmp", Picture24(10, 10)), {1920, 1080}, false));

    const QByteArray BadName = "out\xfe.bmp";
    const QByteArray BadOutput = QFile::encodeName(FDir.path()) + "/" + BadName;
    std::vector<std::string> Expected = NamesIn(FDir.path());
    Expected.push_back(BadName.toStdString());
    std::sort(Expected.begin(), Expected.end());
    const Outcome Written = RenderNative({QFile::encodeName(Output), BadOutput});
    EXPECT_EQ(Written.Exit, 0) << Written.Err;
    EXPECT_EQ(Written.Err, "");
    // The same picture, so the same file.
    EXPECT_EQ(ReadAll(BadOutput), ReadAll(Output));
    EXPECT_EQ(::access(BadOutput.constData(), F_OK), 0);
    EXPECT_EQ(NamesIn(FDir.path()), Expected) << "only the output is new, no temporary file is left behind";
    ::unlink(BadOutput.constData());
}

TEST_F(RenderTest, MakeBmpWritesThePictureItIsAskedFor)
{
    // Each kind of file, read back through the viewer's own loader at 1:1;
    // the kinds that hold another kind's picture (Like) show it, each channel
    // within Tolerance.
    struct Case
    {
        QStringList Options;
        int Bits;
        std::uint32_t Compression;
        std::uint32_t HeaderSize;
        int MinColours; // 1: a sparse file, whose pixels are all zeros
        QStringList Like;
        int Tolerance = 0;
        std::array<int, 2> Alpha{255, 255}; // of the picture's left- and right-hand columns
    };
    const std::vector<Case> Cases = {
        {{"--bits", "1"}, 1, CompressionNone, 40, 2, {}},
        {{"--bits", "4"}, 4, CompressionNone, 40, 12, {}},
        {{"--bits", "8"}, 8, CompressionNone, 40, 100, {}},
        {{"--bits", "8", "--flat"}, 8, CompressionNone, 40, 20, {}},
        {{"--rle8"}, 8, CompressionRle8, 40, 20, {"--bits", "8", "--flat"}},
        {{"--bits", "16"}, 16, CompressionBitFields, 124, 100, {"--bits", "24"}, 8},
        {{"--bits", "24"}, 24, CompressionNone, 40, 100, {}},
        {{"--bits", "32"}, 32, CompressionNone, 40, 100, {"--bits", "24"}},
        {{"--bits", "32", "--bit-fields"}, 32, CompressionBitFields, 124, 100, {"--bits", "24"}},
        {{"--bits", "32", "--bit-fields", "--alpha"}, 32, CompressionBitFields, 124, 100, {}, 0, {255, 64}},
        {{"--bits", "1", "--sparse"}, 1, CompressionNone, 40, 1, {}},
        {{"--bits", "4", "--sparse"}, 4, CompressionNone, 40, 1, {}},
        {{"--bits", "8", "--sparse"}, 8, CompressionNone, 40, 1, {}},
        {{"--bits", "24", "--sparse"}, 24, CompressionNone, 40, 1, {}},
        {{"--bits", "32", "--bit-fields", "--sparse"}, 32, CompressionBitFields, 124, 1, {}, 0, {0, 0}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Options.join(' ').toStdString());
        const QString Path = PathOf("made.bmp");
        const Outcome Result = MakeBmp(QStringList(C.Options) << "237" << "123" << Path);
        ASSERT_EQ(Result.Exit, 0) << Result.Err;

        FileSource Source(NativePath(Path));
        const HeaderCheck Check = CheckHeader(Source);
        ASSERT_EQ(Check.Refusal, HeaderRefusal::None);
        EXPECT_EQ(Check.Info.biWidth, 237);
        EXPECT_EQ(Check.Info.biHeight, 123);
        EXPECT_EQ(Check.Info.biBitCount, C.Bits);
        EXPECT_EQ(Check.Info.biSize, C.HeaderSize);
        EXPECT_EQ(Check.Layout.Compression, C.Compression);
        ImageGeometry Geometry = GeometryOf(Check);
        EXPECT_EQ(Check.File.bfSize, QFileInfo(Path).size());
        if (C.Compression == CompressionRle8) {
            NoProgress Progress;
            ASSERT_EQ(PrepareGeometry(Geometry, Source, Progress), LoadResult::Done);
            EXPECT_EQ(MissingRows(Geometry, Source.Size()), 0) << "the codes end the picture";
            EXPECT_LT(QFileInfo(Path).size(), static_cast<qint64>(Geometry.OffBits + 237 * 123 / 2)) << "runs pay";
        } else {
            EXPECT_EQ(QFileInfo(Path).size(), static_cast<qint64>(Geometry.OffBits + Geometry.Stride * 123));
        }

        const QImage Shown = LoadInProcess(Path, {1920, 1080}, false);
        ASSERT_EQ(Shown.size(), QSize(237, 123));
        QSet<QRgb> Colours;
        for (int Y = 0; Y < Shown.height(); ++Y)
            for (int X = 0; X < Shown.width(); ++X)
                Colours.insert(Shown.pixel(X, Y));
        if (C.MinColours == 1)
            EXPECT_EQ(Colours.size(), 1) << "no pixels are written";
        else
            EXPECT_GE(Colours.size(), C.MinColours);
        EXPECT_EQ(qAlpha(Shown.pixel(0, 60)), C.Alpha[0]);
        EXPECT_EQ(qAlpha(Shown.pixel(236, 60)), C.Alpha[1]);
        if (C.Bits == 8 && C.MinColours == 100) {
            const std::vector<Rgb>& Table = Check.Layout.Palette;
            EXPECT_GE(QSet<QRgb>(Table.begin(), Table.end()).size(), 250) << "a colourful palette";
        }
        if (!C.Like.isEmpty()) {
            const QString Other = PathOf("like.bmp");
            ASSERT_EQ(MakeBmp(QStringList(C.Like) << "237" << "123" << Other).Exit, 0);
            const QImage Expected = LoadInProcess(Other, {1920, 1080}, false);
            if (C.Tolerance == 0) {
                ExpectSamePixels(Shown, Expected);
            } else {
                int Far = 0;
                for (int Y = 0; Y < Shown.height(); ++Y)
                    for (int X = 0; X < Shown.width(); ++X) {
                        const QRgb A = Shown.pixel(X, Y), B = Expected.pixel(X, Y);
                        Far += std::abs(qRed(A) - qRed(B)) > C.Tolerance ||
                               std::abs(qGreen(A) - qGreen(B)) > C.Tolerance ||
                               std::abs(qBlue(A) - qBlue(B)) > C.Tolerance;
                    }
                EXPECT_EQ(Far, 0);
            }
            QFile::remove(Other);
        }
        QFile::remove(Path);
    }
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList())
        << "no temporary file is left behind";
}

TEST_F(RenderTest, SparseFileBeyondFourGibRenders)
{
    // 40000 x 40000 at 24 bits is 4.8 GB, stored as headers only; the fitting
    // loader reads 1080 of its rows.
    const QString Input = PathOf("huge.bmp");
    const Outcome Made = MakeBmp({"--sparse", "40000", "40000", Input});
    ASSERT_EQ(Made.Exit, 0) << Made.Err;
    EXPECT_EQ(QFileInfo(Input).size(), 54 + 120000LL * 40000);
    {
        FileSource Source(NativePath(Input));
        const HeaderCheck Check = CheckHeader(Source);
        ASSERT_EQ(Check.Refusal, HeaderRefusal::None);
        EXPECT_EQ(Check.File.bfSize, 0u) << "a size beyond 32 bits is left out";
    }
    const QString Output = PathOf("out.bmp");
    const Outcome Result = Render({Input, Output});
    ASSERT_EQ(Result.Exit, 0) << Result.Err;
    const QImage Shown(Output, "BMP");
    EXPECT_EQ(ToSize(Shown.size()), FitSize(40000, 40000, {1920, 1080}));
    EXPECT_EQ(Shown.pixel(Shown.width() / 2, Shown.height() / 2), qRgb(0, 0, 0));
}

// A file of a few bytes whose headers claim W x H pixels of Bits bits: the
// headers, the fixture's palette, and 64 bytes of pixels.
std::vector<std::uint8_t> Claim(std::int32_t W, std::int32_t H, int Bits)
{
    std::vector<std::uint8_t> File = fixture::Claimed(W, H, Bits);
    for (int I = 0; I < 64; ++I)
        File.push_back(static_cast<std::uint8_t>(I * 37));
    return File;
}

TEST_F(RenderTest, ClaimsFarBeyondTheFileCostNothing)
{
    // Time and memory follow what the file holds and the client area, never
    // the size the headers claim: each renders in a process of at most 1 GiB
    // of address space, to a picture of the client area at most.
    struct Case
    {
        const char* What;
        std::int32_t W, H;
        int Bits;
    };
    const Case Cases[] = {
        {"1 bit, 2147483616 x 4", 2147483616, 4, 1},
        {"1 bit, 1 x 500000000", 1, 500000000, 1},
        {"1 bit, top-down 8 x 50000000", 8, -50000000, 1},
        {"24 bits, top-down 2147483647 x 2147483648", INT32_MAX, INT32_MIN, 24},
        {"8 bits, 2147483647 x 2147483647", INT32_MAX, INT32_MAX, 8},
    };
    const auto Limit = [] {
#ifndef __SANITIZE_ADDRESS__
        const rlimit Space{1ull << 30, 1ull << 30};
        ::setrlimit(RLIMIT_AS, &Space);
#endif
    };
    for (const Case& C : Cases)
        for (const char* Smooth : {"", "--smooth"}) {
            SCOPED_TRACE(testing::Message() << C.What << " " << Smooth);
            if (C.Bits == 1) {
                ASSERT_EQ(Claim(C.W, C.H, C.Bits).size(), 126u);
            }
            const QString Input = fixture::WriteFile(PathOf("claim.bmp"), Claim(C.W, C.H, C.Bits));
            const QString Output = PathOf("out.bmp");
            QStringList Args = {Input, Output};
            if (*Smooth)
                Args.prepend(Smooth);
            const Outcome Result = Render(Args, Limit);
            ASSERT_EQ(Result.Exit, 0) << Result.Err;
            const QImage Shown(Output, "BMP");
            ASSERT_FALSE(Shown.isNull());
            EXPECT_LE(Shown.width(), 1920);
            EXPECT_LE(Shown.height(), 1080);
            EXPECT_LT(QFileInfo(Output).size(), 8 << 20);
            if (C.Bits == 1) {
                // Shown fitted in grey levels: rows past the file are white.
                EXPECT_EQ(DisplayBits(Shown), 8);
                EXPECT_EQ(Shown.pixel(0, C.H > 0 ? 0 : Shown.height() - 1), qRgb(255, 255, 255));
            }
            QFile::remove(Output);
        }
}

TEST_F(RenderTest, VersionIsTheProjectsAndHelpNamesEveryOption)
{
    const Outcome Version = Render({"--version"});
    EXPECT_EQ(Version.Exit, 0);
    EXPECT_EQ(Version.Out, "kavelin-render " KAVELIN_VERSION "\n");
    EXPECT_EQ(Version.Err, "");
    const Outcome Help = Render({"--help"});
    EXPECT_EQ(Help.Exit, 0);
    for (const char* Option : {"--client", "--smooth", "--fragment", "--levels", "--contrast", "--thumbnail",
                               "--help", "--version"})
        EXPECT_NE(Help.Out.find(Option), std::string::npos) << Option;
}

// ---------------------------------------------------------------------------
// kavelin-render as the thumbnailer of file managers: run through the Exec
// line of resources/kavelin.thumbnailer, as GNOME's and Xfce's file managers
// run it.

// The keys and values of the [Thumbnailer Entry] group of the entry.
std::map<std::string, std::string> ThumbnailerEntry()
{
    std::ifstream File(KAVELIN_THUMBNAILER);
    EXPECT_TRUE(File.is_open()) << KAVELIN_THUMBNAILER;
    std::map<std::string, std::string> Entry;
    std::string Group;
    for (std::string Line; std::getline(File, Line);) {
        if (Line.empty() || Line[0] == '#')
            continue;
        if (Line.front() == '[' && Line.back() == ']') {
            Group = Line;
            continue;
        }
        const std::size_t Equals = Line.find('=');
        if (Group == "[Thumbnailer Entry]" && Equals != std::string::npos)
            Entry[Line.substr(0, Equals)] = Line.substr(Equals + 1);
    }
    return Entry;
}

// A file's URI as a file manager hands it over: every byte of the path
// escaped but letters, digits, "/" and the characters in Keep.
std::string FileUri(const std::string& Path, const std::string& Keep = "-._~")
{
    std::string Uri = "file://";
    for (const char C : Path) {
        const auto Byte = static_cast<unsigned char>(C);
        if (std::isalnum(Byte) || C == '/' || Keep.find(C) != std::string::npos) {
            Uri += C;
        } else {
            char Escape[4];
            std::snprintf(Escape, sizeof Escape, "%%%02X", Byte);
            Uri += Escape;
        }
    }
    return Uri;
}

// What a file manager puts into the Exec line: the size asked for, the
// file's URI and local path, and the file to write.
struct ThumbnailRequest
{
    int Size = 256;
    std::string Uri;
    std::string Path;
    std::string Output;
};

class ThumbnailerTest : public RenderTest
{
protected:
    // The entry's Exec line run with Request's values: split into fields at
    // blanks, %s, %u, %i, %o and %% replaced in each field, the program
    // looked up in the folder of the built programs (as on PATH). The
    // program is run directly, without a shell.
    Outcome RunEntry(const ThumbnailRequest& Request) const
    {
        const std::string Exec = ThumbnailerEntry()["Exec"];
        EXPECT_EQ(Exec.find_first_of("\"'\\"), std::string::npos) << "no quoting to undo: " << Exec;
        std::istringstream Fields(Exec);
        std::string Program;
        Fields >> Program;
        QList<QByteArray> Args;
        for (std::string Field; Fields >> Field;) {
            std::string Arg;
            for (std::size_t I = 0; I < Field.size(); ++I) {
                if (Field[I] != '%' || I + 1 == Field.size()) {
                    Arg += Field[I];
                    continue;
                }
                switch (Field[++I]) {
                case 's': Arg += std::to_string(Request.Size); break;
                case 'u': Arg += Request.Uri; break;
                case 'i': Arg += Request.Path; break;
                case 'o': Arg += Request.Output; break;
                case '%': Arg += '%'; break;
                default: ADD_FAILURE() << "a file manager knows no %" << Field[I];
                }
            }
            Args << QByteArray::fromStdString(Arg);
        }
        const std::string Found = ProgramFolder() + "/" + Program;
        EXPECT_EQ(::access(Found.c_str(), X_OK), 0) << Found;
        // A thumbnailer that hangs is ended, and fails the test.
        return RunProgram(Found.c_str(), Args, FLogs.path(), [] { ::alarm(120); });
    }

    // The request for the file at Path (the test's own UTF-8 path), written
    // to Output.
    ThumbnailRequest RequestFor(const QString& Path, int Size, const QString& Output) const
    {
        const std::string Native = NativePath(Path);
        return {Size, FileUri(Native), Native, NativePath(Output)};
    }

    static std::string ProgramFolder()
    {
        const std::string Render = KAVELIN_RENDER;
        return Render.substr(0, Render.rfind('/'));
    }
};

TEST_F(ThumbnailerTest, EntryRunsKavelinRenderForBmpFiles)
{
    std::map<std::string, std::string> Entry = ThumbnailerEntry();
    EXPECT_EQ(Entry["TryExec"], "kavelin-render");
    EXPECT_EQ(::access((ProgramFolder() + "/" + Entry["TryExec"]).c_str(), X_OK), 0);
    const std::string Exec = Entry["Exec"];
    EXPECT_EQ(Exec.rfind(Entry["TryExec"] + " ", 0), 0u) << Exec;
    EXPECT_NE(Exec.find("%s"), std::string::npos) << Exec;
    EXPECT_NE(Exec.find("%o"), std::string::npos) << Exec;
    EXPECT_TRUE(Exec.find("%u") != std::string::npos || Exec.find("%i") != std::string::npos) << Exec;
    EXPECT_EQ(Entry["MimeType"], "image/bmp;image/x-bmp;");
}

TEST_F(ThumbnailerTest, HugeFileGivesAPngOfEveryAskedSize)
{
    // 60000 x 40000 at 24 bits is 7.2 GB, stored as headers only; and a
    // picture of real content, whose thumbnail is the viewer's smoothing.
    const QString Huge = PathOf("huge.bmp");
    ASSERT_EQ(MakeBmp({"--sparse", "60000", "40000", Huge}).Exit, 0);
    const QString Real = Write("real.bmp", Picture24(1500, 1000));
    const QString Output = PathOf("thumbnail.png");
    for (const int Size : {128, 256, 512, 1024}) {
        SCOPED_TRACE(Size);
        const Outcome Result = RunEntry(RequestFor(Huge, Size, Output));
        ASSERT_EQ(Result.Exit, 0) << Result.Err;
        EXPECT_EQ(ReadAll(Output).substr(0, 8), "\x89PNG\r\n\x1a\n");
        const QImage Thumbnail(Output, "PNG");
        EXPECT_EQ(ToSize(Thumbnail.size()), FitSize(60000, 40000, {Size, Size}));
        EXPECT_EQ(Thumbnail.width(), Size);
        EXPECT_EQ(Thumbnail.pixel(Size / 2, Thumbnail.height() / 2), qRgb(0, 0, 0));

        ASSERT_EQ(RunEntry(RequestFor(Real, Size, Output)).Exit, 0);
        ExpectSamePixels(QImage(Output, "PNG"), LoadInProcess(Real, {Size, Size}, true));
    }
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"huge.bmp", "real.bmp", "thumbnail.png"}))
        << "no temporary file is left behind";
}

TEST_F(ThumbnailerTest, EveryDepthGivesAPictureNoLargerThanItsSize)
{
    // A 1-bit picture is averaged into grey levels as it is read, never held
    // whole; a picture smaller than the size keeps its own size.
    const auto MonoFitted = [](const QString& Path, Size Client) {
        FileSource Source(NativePath(Path));
        const HeaderCheck Check = CheckHeader(Source);
        const ImageGeometry Geometry = GeometryOf(Check);
        NoProgress Progress;
        ::Picture Display;
        EXPECT_EQ(RunLoader(LoaderKind::MonoFitted, {Geometry, WholeImage(Geometry), Client}, Source, Display, Progress),
                  LoadResult::Done);
        return WrapPicture(Display);
    };
    struct Case
    {
        const char* Name;
        fixture::Bmp Input;
        bool Mono;
    };
    fixture::Bmp TopDown = Picture24(700, 500);
    TopDown.Height = -500;
    const std::vector<Case> Cases = {
        {"24.bmp", Picture24(700, 500), false}, {"topdown.bmp", TopDown, false},
        {"8.bmp", Picture8(700, 500), false},   {"1.bmp", Picture1(700, 500), true},
        {"small24.bmp", Picture24(90, 60), false}, {"small8.bmp", Picture8(90, 60), false},
        {"small1.bmp", Picture1(90, 60), false},
    };
    const QString Output = PathOf("thumbnail.png");
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const QString Input = Write(C.Name, C.Input);
        const Outcome Result = RunEntry(RequestFor(Input, 128, Output));
        ASSERT_EQ(Result.Exit, 0) << Result.Err;
        const QImage Thumbnail(Output, "PNG");
        EXPECT_LE(std::max(Thumbnail.width(), Thumbnail.height()), 128);
        ExpectSamePixels(Thumbnail, C.Mono ? MonoFitted(Input, {128, 128}) : LoadInProcess(Input, {128, 128}, true));
    }
}

// Uri with the hexadecimal digits of its escapes in lower case.
std::string LowerEscapes(std::string Uri)
{
    for (std::size_t I = 0; I + 2 < Uri.size(); ++I)
        if (Uri[I] == '%')
            for (std::size_t D = I + 1; D <= I + 2; ++D)
                Uri[D] = static_cast<char>(std::tolower(static_cast<unsigned char>(Uri[D])));
    return Uri;
}

TEST_F(ThumbnailerTest, EscapedUrisReachTheFile)
{
    // Blanks, "%", "#", "?", "+", Cyrillic letters and bytes that are no
    // valid text in the name, escaped as GNOME, Qt or anyone else may.
    const std::vector<std::uint8_t> Bytes = fixture::Encode(Picture24(300, 200));
    const QString Plain = fixture::WriteFile(PathOf("plain.bmp"), Bytes);
    const QString Expected = PathOf("expected.png");
    ASSERT_EQ(Render({"--thumbnail", "128", Plain, Expected}).Exit, 0);
    const std::string Folder = NativePath(FDir.path());
    const std::vector<std::string> Names = {"My Scans 100% #1?.bmp", "a+b&c=d;e,f@g!.bmp",
                                            "\xD0\xA1\xD0\xBD\xD0\xB8\xD0\xBC\xD0\xBE\xD0\xBA.bmp",
                                            "bad\xFF\xFE.bmp"};
    const QString Output = PathOf("thumbnail.png");
    for (const std::string& Name : Names) {
        const std::string Path = Folder + "/" + Name;
        std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()),
                                                    static_cast<std::streamsize>(Bytes.size()));
        const std::string Escaped = FileUri(Path).substr(7);
        const std::vector<std::string> Uris = {
            "file://" + Escaped,
            FileUri(Path, "-._~!$&'()*+,;=:@?"), // only what must be escaped in a path
            "file://localhost" + Escaped,
            "FILE://" + LowerEscapes(Escaped),
            "file:" + Escaped, // no authority
        };
        for (const std::string& Uri : Uris) {
            SCOPED_TRACE(Uri);
            const Outcome Result = RunEntry({128, Uri, Path, NativePath(Output)});
            ASSERT_EQ(Result.Exit, 0) << Result.Err;
            EXPECT_EQ(ReadAll(Output), ReadAll(Expected));
            QFile::remove(Output);
        }
        ::unlink(Path.c_str());
    }
}

TEST_F(ThumbnailerTest, WhatCannotBeReadGivesExitOneAndNoOutput)
{
    std::vector<std::uint8_t> NotBmp = fixture::Encode(Picture24(40, 40));
    NotBmp[0] = 'P';
    std::vector<std::uint8_t> Short = fixture::Encode(Picture24(40, 40));
    Short.resize(57);
    const std::string Folder = NativePath(FDir.path());
    fixture::WriteFile(Folder + "/zip.bmp", NotBmp);
    fixture::WriteFile(Folder + "/short.bmp", Short);
    QDir(FDir.path()).mkdir("folder.bmp");
    ASSERT_TRUE(fixture::MakeFifo(Folder + "/fifo.bmp"));
    const std::string Good = fixture::WriteFile(Folder + "/good.bmp", fixture::Encode(Picture24(40, 40)));

    struct Case
    {
        std::string Uri;
        std::string Message;
        std::string Output = "thumbnail.png"; // in the output folder
    };
    const std::vector<Case> Cases = {
        {FileUri(Folder + "/missing.bmp"), "File \"missing.bmp\" not found."},
        {FileUri(Folder + "/folder.bmp"), "\"folder.bmp\" is a folder, not a file."},
        {FileUri(Folder + "/fifo.bmp"), "\"fifo.bmp\" is not a regular file."},
        {FileUri(Folder + "/zip.bmp"), "\"zip.bmp\" is not valid BMP file."},
        {FileUri(Folder + "/short.bmp"), "BMP header reading error."},
        {"sftp://host" + Good, "\"sftp://host" + Good + "\" is not the URI of a local file."},
        {"file://host" + Good, "\"file://host" + Good + "\" is not the URI of a local file."},
        {FileUri(Good) + "%2", "\"" + FileUri(Good) + "%2\" is not the URI of a local file."},
        {FileUri(Good) + "#1", "\"" + FileUri(Good) + "#1\" is not the URI of a local file."},
        {FileUri(Good), "Cannot write", "no/such/folder/thumbnail.png"},
    };
    QTemporaryDir Out;
    ASSERT_TRUE(Out.isValid());
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Uri);
        const QString Output = Out.filePath(QString::fromStdString(C.Output));
        const Outcome Result = RunEntry({256, C.Uri, "", NativePath(Output)});
        EXPECT_EQ(Result.Exit, 1);
        EXPECT_EQ(Result.Err.substr(0, C.Message.size()), C.Message) << Result.Err;
        EXPECT_EQ(QDir(Out.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList())
            << "no output and no temporary file";
    }
}

// OUTPUT is replaced, so it is never INPUT itself under another name: the
// program refuses as it refuses any other wrong command line, and the input
// stays as it was. Another file with the same bytes is just another output.
TEST_F(RenderTest, AnOutputThatIsTheInputUnderAnyNameIsRefused)
{
    const QString Input = Write("in.bmp", Picture24(10, 10));
    const std::string Before = ReadAll(Input);
    const std::string Uri = FileUri(NativePath(Input));
    ASSERT_TRUE(QDir(FDir.path()).mkdir("sub"));
    ASSERT_TRUE(QFile::link(Input, PathOf("soft.bmp")));
    ASSERT_TRUE(QFile::link(Input, PathOf("soft.png")));
    ASSERT_TRUE(QFile::link(FDir.path(), PathOf("sub/up")));
    ASSERT_EQ(::link(NativePath(Input).c_str(), NativePath(PathOf("sub/hard.bmp")).c_str()), 0);
    struct Case
    {
        const char* What;
        QStringList Args; // INPUT and OUTPUT last
    };
    const std::vector<Case> Cases = {
        {"the same path", {Input, Input}},
        {"another spelling", {Input, FDir.path() + "/sub/..//./in.bmp"}},
        {"a symbolic link to it", {Input, PathOf("soft.bmp")}},
        {"a symbolic link named as a PNG file", {Input, PathOf("soft.png")}},
        {"through a link to its folder", {Input, PathOf("sub/up/in.bmp")}},
        {"a hard link to it", {Input, PathOf("sub/hard.bmp")}},
        {"the input named through a link", {PathOf("soft.bmp"), Input}},
        {"its URI", {QString::fromStdString(Uri), Input}},
        {"a thumbnail of its URI", {"--thumbnail", "64", QString::fromStdString(Uri), Input}},
    };
    const auto Everything = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    const QStringList Names = QDir(FDir.path()).entryList(Everything);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        // A fitted picture: a write would change the file.
        const QStringList Args = C.Args.size() == 2 ? QStringList{"--client", "4x4"} + C.Args : C.Args;
        const Outcome Result = Render(Args);
        EXPECT_EQ(Result.Exit, 2);
        const std::string Reason = "OUTPUT \"" + NativePath(Args.last()) + "\" is the same file as INPUT \"" +
                                   NativePath(Args[Args.size() - 2]) + "\"";
        EXPECT_NE(Result.Err.find(Reason), std::string::npos) << Result.Err;
        EXPECT_TRUE(ReadAll(Input) == Before) << "the input was replaced";
        EXPECT_EQ(QDir(FDir.path()).entryList(Everything), Names) << "nothing written";
    }
    const QString Copy = fixture::WriteFile(PathOf("copy.bmp"), std::vector<std::uint8_t>(Before.begin(), Before.end()));
    EXPECT_EQ(Render({"--client", "4x4", Input, Copy}).Exit, 0);
    EXPECT_TRUE(ReadAll(Copy) != Before) << "the copy was not written";
    EXPECT_TRUE(ReadAll(Input) == Before) << "the input was replaced";
}

TEST_F(ThumbnailerTest, CutAndClaimingFilesGiveASmallPicture)
{
    // A file cut short (still being copied) shows what it holds; a tiny file
    // claiming a huge picture costs nothing in proportion.
    std::vector<std::uint8_t> Cut = fixture::Encode(Picture24(600, 400));
    Cut.resize(54 + 1800 * 150); // the bottom 150 rows
    struct Case
    {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
    };
    const std::vector<Case> Cases = {
        {"cut.bmp", Cut},
        {"claim1.bmp", Claim(2147483616, 4, 1)},
        {"claim8.bmp", Claim(INT32_MAX, INT32_MAX, 8)},
        {"claim24.bmp", Claim(INT32_MAX, INT32_MIN, 24)},
    };
    const QString Output = PathOf("thumbnail.png");
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const QString Input = fixture::WriteFile(PathOf(C.Name), C.Bytes);
        const Outcome Result = RunEntry(RequestFor(Input, 256, Output));
        ASSERT_EQ(Result.Exit, 0) << Result.Err;
        const QImage Thumbnail(Output, "PNG");
        EXPECT_LE(std::max(Thumbnail.width(), Thumbnail.height()), 256);
        EXPECT_GE(std::min(Thumbnail.width(), Thumbnail.height()), 1);
        QFile::remove(Output);
    }
    // The cut file as the viewer shows it.
    ASSERT_EQ(RunEntry(RequestFor(PathOf("cut.bmp"), 256, Output)).Exit, 0);
    ExpectSamePixels(QImage(Output, "PNG"), LoadInProcess(PathOf("cut.bmp"), {256, 256}, true));
}

TEST_F(ThumbnailerTest, BadSizesAreUsageErrors)
{
    const QString Input = Write("in.bmp", Picture24(8, 8));
    const QString Output = PathOf("out.png");
    const std::vector<QStringList> Cases = {
        {"--thumbnail", "0", Input, Output},
        {"--thumbnail", "-128", Input, Output},
        {"--thumbnail", "large", Input, Output},
        {"--thumbnail", "128x128", Input, Output},
        {"--thumbnail", "1025", Input, Output},
        {"--thumbnail", "100000", Input, Output},
        {Input, Output, "--thumbnail"},
        {"--thumbnail", "128", "--client", "64x64", Input, Output},
    };
    for (const QStringList& Args : Cases) {
        SCOPED_TRACE(Args.join(' ').toStdString());
        const Outcome Result = Render(Args);
        EXPECT_EQ(Result.Exit, 2);
        EXPECT_NE(Result.Err.find("--thumbnail"), std::string::npos) << Result.Err;
        EXPECT_FALSE(QFile::exists(Output));
    }
    // Any name: the thumbnail is a PNG file.
    ASSERT_EQ(Render({"--thumbnail", "8", Input, PathOf("out.tmp")}).Exit, 0);
    EXPECT_EQ(ReadAll(PathOf("out.tmp")).substr(0, 4), "\x89PNG");
}

TEST_F(RenderTest, MakeBmpUsageErrorsGiveExitTwo)
{
    const QString Path = PathOf("made.bmp");
    const std::vector<QStringList> Cases = {
        {},
        {"10", "10"},
        {"--bits", "12", "10", "10", Path},
        {"--bits", "24", "--bit-fields", "10", "10", Path},
        {"--bits", "32", "--alpha", "10", "10", Path},
        {"--bits", "24", "--flat", "10", "10", Path},
        {"--bits", "24", "--rle8", "10", "10", Path},
        {"--rle8", "--top-down", "10", "10", Path},
        {"--rle8", "--sparse", "10", "10", Path},
        {"--bits"},
        {"0", "10", Path},
        {"10", "-1", Path},
        {"10", "2147483648", Path},
        {"ten", "10", Path},
        {"--huge", "10", "10", Path},
    };
    for (const QStringList& Args : Cases) {
        SCOPED_TRACE(Args.join(' ').toStdString());
        const Outcome Result = MakeBmp(Args);
        EXPECT_EQ(Result.Exit, 2);
        EXPECT_NE(Result.Err.find("Usage: kavelin-make-bmp"), std::string::npos);
        EXPECT_FALSE(QFile::exists(Path));
    }
}

TEST_F(RenderTest, MakeBmpRefusesAFileThatWouldFillTheDisk)
{
    // Far beyond any disk, but a sparse file of that size is only headers.
    const QString Path = PathOf("huge.bmp");
    const Outcome Refused = MakeBmp({"2000000000", "2000000000", Path});
    EXPECT_EQ(Refused.Exit, 1);
    EXPECT_NE(Refused.Err.find("less than 1 GiB free"), std::string::npos) << Refused.Err;
    EXPECT_FALSE(QFile::exists(Path));
}

} // namespace
