// kavelin-make-bmp: writes an uncompressed BMP file of any size, row by row,
// for samples and benchmarks.
//
//   kavelin-make-bmp [--bits 1|8|24] [--top-down] [--sparse] WIDTH HEIGHT OUTPUT
//
// The picture: smooth colour waves, a zone plate (rings that get finer towards
// the edges) and a thin dark grid every 100 pixels, so sampling and smoothing
// give visibly different results. 8-bit files get a rainbow palette, 1-bit
// files an ordered dither. Only one row is held in memory.
//
// --top-down stores the rows top first (a negative height in the header), as
// some writers do; the picture is the same.
//
// --sparse writes the headers only and extends the file to its full size
// without writing the pixels (they read as zeros), for huge test files.
// Without it the file must leave at least 1 GiB free in its folder.

#include "viewer/loaders.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr std::uint64_t Reserve = std::uint64_t{1} << 30; // left free on the target's file system
constexpr double Pi = 3.14159265358979323846;

const char* const UsageText =
    "Usage: kavelin-make-bmp [--bits 1|8|24] [--top-down] [--sparse] WIDTH HEIGHT OUTPUT\n"
    "\n"
    "Writes a BMP test picture of WIDTH x HEIGHT pixels (default 24 bits).\n"
    "  --top-down  store the rows top first (a negative height)\n"
    "  --sparse    write only the headers and extend the file to its full size\n";

int UsageError(const std::string& Reason)
{
    std::fprintf(stderr, "kavelin-make-bmp: %s\n\n%s", Reason.c_str(), UsageText);
    return ExitUsage;
}

int Failure(const std::string& Reason)
{
    std::fprintf(stderr, "kavelin-make-bmp: %s\n", Reason.c_str());
    return ExitFailed;
}

bool ParseSide(const std::string& Text, std::int64_t& Value)
{
    const char* End = Text.data() + Text.size();
    const auto [Ptr, Error] = std::from_chars(Text.data(), End, Value);
    return Error == std::errc() && Ptr == End && Value >= 1 && Value <= INT32_MAX;
}

// The picture's pixels, one row at a time. Every pattern is a sum or product
// of a function of the column and one of the row, so per-column tables and
// per-row values make a row cheap.
class Picture
{
public:
    Picture(std::int64_t Width, std::int64_t Height, int Bits) : FWidth(Width), FBits(Bits)
    {
        const auto W = static_cast<std::size_t>(Width);
        // Zone plate cos(K r^2) around the centre: K makes the rings reach a
        // quarter cycle per pixel in the corners.
        const double Cx = (Width - 1) / 2.0;
        const double Cy = (Height - 1) / 2.0;
        FZoneK = Pi * 0.25 / std::max(1.0, std::sqrt(Cx * Cx + Cy * Cy));
        FCy = Cy;
        FZoneSin.resize(W);
        FZoneCos.resize(W);
        FGrid.resize(W);
        for (std::size_t C = 0; C < 3; ++C) {
            FWaveSin[C].resize(W);
            FWaveCos[C].resize(W);
            FAy[C] = 2 * Pi * RowWaves[C] / static_cast<double>(Height);
        }
        for (std::size_t X = 0; X < W; ++X) {
            const double Dx = static_cast<double>(X) - Cx;
            FZoneSin[X] = static_cast<float>(std::sin(FZoneK * Dx * Dx));
            FZoneCos[X] = static_cast<float>(std::cos(FZoneK * Dx * Dx));
            FGrid[X] = X % 100 == 0;
            for (std::size_t C = 0; C < 3; ++C) {
                const double A = 2 * Pi * ColumnWaves[C] * static_cast<double>(X) / static_cast<double>(Width) +
                                 Phases[C];
                FWaveSin[C][X] = static_cast<float>(std::sin(A));
                FWaveCos[C][X] = static_cast<float>(std::cos(A));
            }
        }
    }

    // Fills the bytes of picture row Y (0 is the top row), padding zeroed.
    void FillRow(std::int64_t Y, std::uint8_t* Row) const
    {
        const double Dy = static_cast<double>(Y) - FCy;
        const float ZoneSinY = static_cast<float>(std::sin(FZoneK * Dy * Dy));
        const float ZoneCosY = static_cast<float>(std::cos(FZoneK * Dy * Dy));
        std::array<float, 3> SinY{}, CosY{};
        for (std::size_t C = 0; C < 3; ++C) {
            SinY[C] = static_cast<float>(std::sin(FAy[C] * static_cast<double>(Y)));
            CosY[C] = static_cast<float>(std::cos(FAy[C] * static_cast<double>(Y)));
        }
        const bool GridRow = Y % 100 == 0;
        const auto W = static_cast<std::size_t>(FWidth);
        auto Zone = [&](std::size_t X) { return FZoneCos[X] * ZoneCosY - FZoneSin[X] * ZoneSinY; };
        // sin(ax + by) for wave C.
        auto Wave = [&](std::size_t C, std::size_t X) {
            return FWaveSin[C][X] * CosY[C] + FWaveCos[C][X] * SinY[C];
        };
        if (FBits == 24) {
            for (std::size_t X = 0; X < W; ++X) {
                const float Z = 28.0f * Zone(X);
                const float Dark = GridRow || FGrid[X] ? 0.25f : 1.0f;
                // Blue, green, red.
                for (std::size_t C = 0; C < 3; ++C)
                    Row[3 * X + C] = Clamp((128.0f + 95.0f * Wave(C, X) + Z) * Dark);
            }
            std::memset(Row + 3 * W, 0, BytesPerRow(FWidth, 24) - 3 * W);
        } else if (FBits == 8) {
            for (std::size_t X = 0; X < W; ++X) {
                if (GridRow || FGrid[X]) {
                    Row[X] = GridIndex;
                    continue;
                }
                // A hue that travels diagonally, bent by the waves and rings.
                float Hue = static_cast<float>(X) / static_cast<float>(W) +
                            static_cast<float>(Y) * 0.5f / static_cast<float>(W) + 0.15f * Wave(1, X) +
                            0.03f * Zone(X);
                Hue -= std::floor(Hue);
                Row[X] = static_cast<std::uint8_t>(std::min(HueCount - 1, static_cast<int>(Hue * HueCount)));
            }
            std::memset(Row + W, 0, BytesPerRow(FWidth, 8) - W);
        } else {
            std::memset(Row, 0, BytesPerRow(FWidth, 1));
            for (std::size_t X = 0; X < W; ++X) {
                if (GridRow || FGrid[X])
                    continue; // black
                const float Light = 0.5f + 0.3f * Wave(0, X) + 0.15f * Zone(X);
                const float Threshold = (Bayer[Y & 7][X & 7] + 0.5f) / 64.0f;
                if (Light > Threshold)
                    Row[X / 8] |= static_cast<std::uint8_t>(0x80 >> (X % 8));
            }
        }
    }

    // The colour table written behind the info header: blue, green, red, 0.
    static std::vector<std::uint8_t> Palette(int Bits)
    {
        std::vector<std::uint8_t> Bytes;
        auto Add = [&](int R, int G, int B) {
            Bytes.insert(Bytes.end(), {static_cast<std::uint8_t>(B), static_cast<std::uint8_t>(G),
                                       static_cast<std::uint8_t>(R), 0});
        };
        if (Bits == 1) {
            Add(0, 0, 0);
            Add(255, 255, 255);
        } else if (Bits == 8) {
            // A rainbow that closes on itself, then 16 greys from black.
            for (int I = 0; I < HueCount; ++I) {
                const double H = 2 * Pi * I / HueCount;
                Add(static_cast<int>(128 + 127 * std::cos(H)), static_cast<int>(128 + 127 * std::cos(H - 2 * Pi / 3)),
                    static_cast<int>(128 + 127 * std::cos(H - 4 * Pi / 3)));
            }
            for (int I = 0; I < 256 - HueCount; ++I)
                Add(I * 17, I * 17, I * 17);
        }
        return Bytes;
    }

private:
    static constexpr int HueCount = 240;
    static constexpr std::uint8_t GridIndex = HueCount; // the first grey: black
    static constexpr double ColumnWaves[3] = {1.3, 0.7, 2.1};
    static constexpr double RowWaves[3] = {0.9, -1.6, 0.5};
    static constexpr double Phases[3] = {0.0, 2.0, 4.0};
    static constexpr std::uint8_t Bayer[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
        {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

    static std::uint8_t Clamp(float V)
    {
        return static_cast<std::uint8_t>(V < 0.0f ? 0.0f : V > 255.0f ? 255.0f : V);
    }

    std::int64_t FWidth;
    int FBits;
    double FZoneK = 0;
    double FCy = 0;
    std::array<double, 3> FAy{};
    std::vector<float> FZoneSin, FZoneCos;
    std::array<std::vector<float>, 3> FWaveSin, FWaveCos;
    std::vector<std::uint8_t> FGrid;
};

void Put16(std::uint8_t* P, std::uint32_t V)
{
    P[0] = V & 255;
    P[1] = (V >> 8) & 255;
}

void Put32(std::uint8_t* P, std::uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        P[I] = (V >> (8 * I)) & 255;
}

// File header, 40-byte info header and palette. Sizes that do not fit the
// 32-bit fields are written as 0, which readers take as "not given".
std::vector<std::uint8_t> Headers(std::int64_t Width, std::int64_t Height, int Bits, bool TopDown,
                                  std::uint64_t& FileSize)
{
    std::vector<std::uint8_t> Bytes(54);
    const std::vector<std::uint8_t> Palette = Picture::Palette(Bits);
    Bytes.insert(Bytes.end(), Palette.begin(), Palette.end());
    const std::uint64_t ImageSize = BytesPerRow(Width, Bits) * static_cast<std::uint64_t>(Height);
    FileSize = Bytes.size() + ImageSize;
    auto Field = [](std::uint64_t V) { return V <= UINT32_MAX ? static_cast<std::uint32_t>(V) : 0u; };
    std::uint8_t* B = Bytes.data();
    B[0] = 'B';
    B[1] = 'M';
    Put32(B + 2, Field(FileSize));
    Put32(B + 10, static_cast<std::uint32_t>(Bytes.size()));
    Put32(B + 14, 40);
    Put32(B + 18, static_cast<std::uint32_t>(Width));
    Put32(B + 22, static_cast<std::uint32_t>(TopDown ? -Height : Height));
    Put16(B + 26, 1);
    Put16(B + 28, static_cast<std::uint32_t>(Bits));
    Put32(B + 34, Field(ImageSize));
    Put32(B + 38, 2835); // 72 dpi
    Put32(B + 42, 2835);
    Put32(B + 46, static_cast<std::uint32_t>(Palette.size() / 4));
    return Bytes;
}

std::string FolderOf(const std::string& Path)
{
    const std::size_t Slash = Path.rfind('/');
    if (Slash == std::string::npos)
        return ".";
    return Slash == 0 ? "/" : Path.substr(0, Slash);
}

std::string Gib(std::uint64_t Bytes)
{
    char Text[32];
    std::snprintf(Text, sizeof Text, "%.2f GiB", static_cast<double>(Bytes) / (1 << 30));
    return Text;
}

struct Options
{
    int Bits = 24;
    bool Sparse = false;
    bool TopDown = false;
    std::int64_t Width = 0;
    std::int64_t Height = 0;
    std::string Output;
};

// Empty when the command line is valid, else the reason.
std::string ParseOptions(int argc, char** argv, Options& Opts)
{
    std::vector<std::string> Positional;
    for (int I = 1; I < argc; ++I) {
        const std::string Arg = argv[I];
        if (Arg == "--sparse") {
            Opts.Sparse = true;
        } else if (Arg == "--top-down") {
            Opts.TopDown = true;
        } else if (Arg == "--bits") {
            if (I + 1 >= argc)
                return "--bits needs a value";
            const std::string Value = argv[++I];
            if (Value == "1" || Value == "8" || Value == "24")
                Opts.Bits = std::stoi(Value);
            else
                return "--bits wants 1, 8 or 24, not \"" + Value + "\"";
        } else if (Arg.size() > 1 && Arg[0] == '-') {
            return "unknown option " + Arg;
        } else {
            Positional.push_back(Arg);
        }
    }
    if (Positional.size() != 3)
        return "WIDTH, HEIGHT and OUTPUT are needed";
    if (!ParseSide(Positional[0], Opts.Width) || !ParseSide(Positional[1], Opts.Height))
        return "WIDTH and HEIGHT must be whole numbers from 1 to 2147483647";
    Opts.Output = Positional[2];
    return {};
}

int Make(const Options& Opts)
{
    std::uint64_t FileSize = 0;
    const std::vector<std::uint8_t> Head = Headers(Opts.Width, Opts.Height, Opts.Bits, Opts.TopDown, FileSize);
    if (!Opts.Sparse) {
        struct statvfs Fs;
        const std::string Folder = FolderOf(Opts.Output);
        if (::statvfs(Folder.c_str(), &Fs) != 0)
            return Failure("cannot examine folder " + Folder + ": " + std::strerror(errno));
        const std::uint64_t Free = static_cast<std::uint64_t>(Fs.f_bavail) * Fs.f_frsize;
        if (FileSize > Free || Free - FileSize < Reserve)
            return Failure("a file of " + Gib(FileSize) + " would leave less than 1 GiB free in " + Folder +
                           " (" + Gib(Free) + " free); use --sparse for a file without pixels");
    }
    // Written under a temporary name, so an interrupted run leaves no
    // truncated picture under the real one.
    const std::string Temp = Opts.Output + ".partial";
    std::FILE* File = std::fopen(Temp.c_str(), "wb");
    if (!File)
        return Failure("cannot create " + Temp + ": " + std::strerror(errno));
    std::vector<char> Buffer(std::size_t{1} << 20);
    std::setvbuf(File, Buffer.data(), _IOFBF, Buffer.size());
    int Error = 0; // errno of the first failure
    auto Check = [&](bool Done) {
        if (!Done && Error == 0)
            Error = errno != 0 ? errno : EIO;
        return Done;
    };
    bool Ok = Check(std::fwrite(Head.data(), 1, Head.size(), File) == Head.size());
    if (Ok && Opts.Sparse) {
        Ok = Check(std::fflush(File) == 0) &&
             Check(::ftruncate(::fileno(File), static_cast<off_t>(FileSize)) == 0);
    } else if (Ok) {
        const Picture Pixels(Opts.Width, Opts.Height, Opts.Bits);
        const std::uint64_t Stride = BytesPerRow(Opts.Width, Opts.Bits);
        std::vector<std::uint8_t> Row(static_cast<std::size_t>(Stride));
        for (std::int64_t FileRow = 0; Ok && FileRow < Opts.Height; ++FileRow) {
            Pixels.FillRow(Opts.TopDown ? FileRow : Opts.Height - 1 - FileRow, Row.data());
            Ok = Check(std::fwrite(Row.data(), 1, Row.size(), File) == Row.size());
        }
    }
    Ok = Check(std::fclose(File) == 0) && Ok;
    Ok = Ok && Check(std::rename(Temp.c_str(), Opts.Output.c_str()) == 0);
    if (!Ok) {
        std::remove(Temp.c_str());
        return Failure("cannot write " + Opts.Output + ": " + std::strerror(Error));
    }
    return ExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    Options Opts;
    const std::string Problem = ParseOptions(argc, argv, Opts);
    if (!Problem.empty())
        return UsageError(Problem);
    return Make(Opts);
}
