// kavelin-render where only POSIX goes: inputs and outputs that are no
// regular files, links, names that are no valid text, limits on the process;
// kavelin-make-bmp; kavelin-render as the thumbnailer of file managers.

#include "explore/explore.h"
#include "folder/paths.h"
#include "odd_files.h"
#include "programs_posix.h"
#include "render_fixture.h"
#include "ui/image_view.h"
#include "ui/qt_core.h"
#include "viewer/bmp/bmp_header.h"
#include "viewer/row_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace rendering;
using rendering::Picture; // the fixture's pictures, not the core's class

// The bytes of the file that the file system names Native (empty when it
// cannot be read).
std::string ReadAll(const QByteArray& Native)
{
    std::ifstream File(Native.constData(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), {});
}

using rendering::ReadAll;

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

QList<QByteArray> Native(const QStringList& Args)
{
    QList<QByteArray> Bytes;
    for (const QString& Arg : Args)
        Bytes << QFile::encodeName(Arg);
    return Bytes;
}

// kavelin-render with the bytes Args, its output in the folder Logs; InChild
// runs in the child just before the program starts.
Outcome RenderNative(const QString& Logs, const QList<QByteArray>& Args, const std::function<void()>& InChild = {})
{
    return fixture::RunProgram(KAVELIN_RENDER, Args, Logs, InChild);
}

// kavelin-make-bmp with Args, its output in the folder Logs.
Outcome MakeBmp(const QString& Logs, const QStringList& Args)
{
    return fixture::RunProgram(KAVELIN_MAKE_BMP, Native(Args), Logs, {});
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
    ASSERT_EQ(MakeBmp(FLogs.path(), {"--bits", "1", "--sparse", "60000", "40000", Map}).Exit, 0);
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

// What is no regular file, and a link that leads to none, is refused as the
// viewer refuses it; opening the FIFO would wait for a writer.
TEST_F(RenderTest, InputsThatAreNoRegularFileGiveTheMessageAndExitOne)
{
    QDir(FDir.path()).mkdir("folder.bmp");
    ASSERT_TRUE(fixture::MakeFifo(NativePath(PathOf("fifo.bmp"))));
    ASSERT_TRUE(fixture::MakeSocket(NativePath(PathOf("socket.bmp"))));
    ASSERT_TRUE(QFile::link("/dev/null", PathOf("device.bmp")));
    // Links that lead to no file: to nothing, to a folder, round in a loop.
    ASSERT_TRUE(QFile::link(PathOf("gone.bmp"), PathOf("dangling.bmp")));
    ASSERT_TRUE(QFile::link(PathOf("folder.bmp"), PathOf("folder-link.bmp")));
    ASSERT_TRUE(QFile::link(PathOf("loop.bmp"), PathOf("loop.bmp")));
    const std::string Loop = "Cannot open file \"" + NativePath(PathOf("loop.bmp")) + "\". " + std::strerror(ELOOP);
    const struct
    {
        QString Name;
        std::string Message;
    } Cases[] = {
        {"folder-link.bmp", "\"folder-link.bmp\" is a folder, not a file."},
        {"dangling.bmp", "File \"dangling.bmp\" not found."},
        {"loop.bmp", Loop},
        {"fifo.bmp", "\"fifo.bmp\" is not a regular file."},
        {"socket.bmp", "\"socket.bmp\" is not a regular file."},
        {"device.bmp", "\"device.bmp\" is not a regular file."},
    };
    const QString Output = PathOf("out.bmp");
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name.toStdString());
        const Outcome Result = Render({PathOf(C.Name), Output});
        EXPECT_EQ(Result.Exit, 1);
        EXPECT_EQ(Result.Err, C.Message + "\n");
        EXPECT_FALSE(QFile::exists(Output));
    }
}

TEST_F(RenderTest, FailedWriteKeepsTheExistingOutput)
{
    const QString Input = Write("in.bmp", Picture24(100, 100));
    const QString Output = PathOf("out.bmp");
    const std::string Old = "the picture written before";
    fixture::WriteFile(Output, std::vector<std::uint8_t>(Old.begin(), Old.end()));

    // The file system refuses to let a file grow past 512 bytes, which the
    // 30 KB picture does.
    const Outcome Result = RenderNative(FLogs.path(), Native({Input, Output}), [] {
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
    const Outcome Rendered = RenderNative(FLogs.path(), {QByteArray::fromStdString(Input.NativePath()), QFile::encodeName(Output)});
    EXPECT_EQ(Rendered.Exit, 0) << Rendered.Err;
    ExpectSamePixels(QImage(Output), LoadInProcess(Write("good.bmp", Picture24(10, 10)), {1920, 1080}, false));

    const QByteArray BadName = "out\xfe.bmp";
    const QByteArray BadOutput = QFile::encodeName(FDir.path()) + "/" + BadName;
    std::vector<std::string> Expected = NamesIn(FDir.path());
    Expected.push_back(BadName.toStdString());
    std::sort(Expected.begin(), Expected.end());
    const Outcome Written = RenderNative(FLogs.path(), {QFile::encodeName(Output), BadOutput});
    EXPECT_EQ(Written.Exit, 0) << Written.Err;
    EXPECT_EQ(Written.Err, "");
    // The same picture, so the same file.
    EXPECT_EQ(ReadAll(BadOutput), ReadAll(Output));
    EXPECT_EQ(::access(BadOutput.constData(), F_OK), 0);
    EXPECT_EQ(NamesIn(FDir.path()), Expected) << "only the output is new, no temporary file is left behind";
    ::unlink(BadOutput.constData());
}

// Nor is OUTPUT the input through a link, symbolic or hard.
TEST_F(RenderTest, AnOutputThatIsTheInputThroughALinkIsRefused)
{
    const QString Input = Write("in.bmp", Picture24(10, 10));
    const std::string Before = ReadAll(Input);
    ASSERT_TRUE(QDir(FDir.path()).mkdir("sub"));
    ASSERT_TRUE(QFile::link(Input, PathOf("soft.bmp")));
    ASSERT_TRUE(QFile::link(Input, PathOf("soft.png")));
    ASSERT_TRUE(QFile::link(FDir.path(), PathOf("sub/up")));
    ASSERT_EQ(::link(NativePath(Input).c_str(), NativePath(PathOf("sub/hard.bmp")).c_str()), 0);
    struct Case
    {
        const char* What;
        QStringList Args; // INPUT and OUTPUT
    };
    const std::vector<Case> Cases = {
        {"a symbolic link to it", {Input, PathOf("soft.bmp")}},
        {"a symbolic link named as a PNG file", {Input, PathOf("soft.png")}},
        {"through a link to its folder", {Input, PathOf("sub/up/in.bmp")}},
        {"a hard link to it", {Input, PathOf("sub/hard.bmp")}},
        {"the input named through a link", {PathOf("soft.bmp"), Input}},
    };
    const auto Everything = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    const QStringList Names = QDir(FDir.path()).entryList(Everything);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        const QStringList Args = QStringList{"--client", "4x4"} + C.Args;
        const Outcome Result = Render(Args);
        EXPECT_EQ(Result.Exit, 2);
        const std::string Reason =
            "OUTPUT \"" + NativePath(Args[3]) + "\" is the same file as INPUT \"" + NativePath(Args[2]) + "\"";
        EXPECT_NE(Result.Err.find(Reason), std::string::npos) << Result.Err;
        EXPECT_TRUE(ReadAll(Input) == Before) << "the input was replaced";
        EXPECT_EQ(QDir(FDir.path()).entryList(Everything), Names) << "nothing written";
    }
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
        const Outcome Result = MakeBmp(FLogs.path(), QStringList(C.Options) << "237" << "123" << Path);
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
            ASSERT_EQ(MakeBmp(FLogs.path(), QStringList(C.Like) << "237" << "123" << Other).Exit, 0);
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
    const Outcome Made = MakeBmp(FLogs.path(), {"--sparse", "40000", "40000", Input});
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
            const Outcome Result = RenderNative(FLogs.path(), Native(Args), Limit);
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
        const Outcome Result = MakeBmp(FLogs.path(), Args);
        EXPECT_EQ(Result.Exit, 2);
        EXPECT_NE(Result.Err.find("Usage: kavelin-make-bmp"), std::string::npos);
        EXPECT_FALSE(QFile::exists(Path));
    }
}

TEST_F(RenderTest, MakeBmpRefusesAFileThatWouldFillTheDisk)
{
    // Far beyond any disk, but a sparse file of that size is only headers.
    const QString Path = PathOf("huge.bmp");
    const Outcome Refused = MakeBmp(FLogs.path(), {"2000000000", "2000000000", Path});
    EXPECT_EQ(Refused.Exit, 1);
    EXPECT_NE(Refused.Err.find("less than 1 GiB free"), std::string::npos) << Refused.Err;
    EXPECT_FALSE(QFile::exists(Path));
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
        return fixture::RunProgram(Found.c_str(), Args, FLogs.path(), [] { ::alarm(120); });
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
    ASSERT_EQ(MakeBmp(FLogs.path(), {"--sparse", "60000", "40000", Huge}).Exit, 0);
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
    Short.resize(13);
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

} // namespace
