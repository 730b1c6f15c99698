// kavelin-make-bmp: writes a BMP file of any size, row by row, for samples,
// tests and benchmarks.
//
//   kavelin-make-bmp [--bits 1|4|8|16|24|32] [--bit-fields] [--alpha] [--flat]
//                    [--rle8] [--top-down] [--sparse] WIDTH HEIGHT OUTPUT
//
// The picture: smooth colour waves, a zone plate (rings that get finer towards
// the edges) and a thin dark grid every 100 pixels, so sampling and smoothing
// give visibly different results. 8-bit files get a rainbow palette, 4-bit
// files the same look in 15 hues and black, 1-bit files an ordered dither.
// 16- and 32-bit files hold the colours of the 24-bit picture. --flat makes
// the 8-bit picture flat bands of 24 hues whose edges faint rings ruffle, as
// palette pictures that are stored run-length encoded tend to be. Only one
// row is held in memory.
//
// Kinds: 1, 4, 8 and 24 bits and plain 32 bits (the fourth byte 0) have a
// 40-byte info header. 16 bits are 5-6-5 with bit fields, and --bit-fields
// gives 32 bits the masks A8 R8 G8 B8, both in a 124-byte BITMAPV5HEADER with
// compression 3; the alpha is opaque, or with --alpha falls from opaque at the
// left to a quarter at the right. --rle8 writes the flat 8-bit picture
// run-length encoded: runs where indices repeat (the bands, the grid),
// literals where they do not (the ruffled edges), each row ended by 0 0 and
// the picture by 0 1.
//
// --top-down stores the rows top first (a negative height in the header), as
// some writers do; the picture is the same. Run-length files are never stored
// so.
//
// --sparse writes the headers only and extends the file to its full size
// without writing the pixels (they read as zeros), for huge test files; not
// for run-length files, whose size is that of their codes. Without it the
// file must leave at least 1 GiB free in its folder.

#include "viewer/loaders.h"

#include <algorithm>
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
    "Usage: kavelin-make-bmp [--bits 1|4|8|16|24|32] [--bit-fields] [--alpha] [--flat] [--rle8] [--top-down]\n"
    "                        [--sparse] WIDTH HEIGHT OUTPUT\n"
    "\n"
    "Writes a BMP test picture of WIDTH x HEIGHT pixels (default 24 bits).\n"
    "  --bits 16     5-6-5 channels with bit fields, in a BITMAPV5HEADER\n"
    "  --bit-fields  32 bits with the masks A8 R8 G8 B8 in a BITMAPV5HEADER, alpha opaque\n"
    "  --alpha       with --bits 32 --bit-fields: alpha from opaque at the left to a quarter at the right\n"
    "  --flat        8 bits in flat bands of 24 hues\n"
    "  --rle8        the flat 8-bit picture, run-length encoded (RLE8)\n"
    "  --top-down    store the rows top first (a negative height); not with --rle8\n"
    "  --sparse      write only the headers and extend the file to its full size; not with --rle8\n";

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

// How the file stores the picture.
struct Format
{
    int Bits = 24;
    bool BitFields = false; // 16 and 32 bits: channel masks in a BITMAPV5HEADER
    bool Alpha = false;     // 32-bit bit fields: the alpha gradient, else opaque
    bool Flat = false;      // 8 bits: flat bands of hue
    bool Rle8 = false;      // 8 bits, run-length encoded (and flat)

    std::uint32_t Compression() const
    {
        return Rle8 ? CompressionRle8 : BitFields ? CompressionBitFields : CompressionNone;
    }
};

// The picture's pixels, one row at a time. Every pattern is a sum or product
// of a function of the column and one of the row, so per-column tables and
// per-row values make a row cheap.
class Picture
{
public:
    Picture(std::int64_t Width, std::int64_t Height, const Format& Kind)
        : FWidth(Width), FBits(Kind.Bits), FFlat(Kind.Flat)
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
        // The fourth byte of a 32-bit pixel: 0 where it is not alpha.
        FAlpha.assign(W, Kind.BitFields ? 255 : 0);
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
            if (Kind.Alpha)
                FAlpha[X] = static_cast<std::uint8_t>(255 - 191 * X / std::max<std::size_t>(W - 1, 1));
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
        const std::size_t Stride = static_cast<std::size_t>(BytesPerRow(FWidth, FBits));
        auto Zone = [&](std::size_t X) { return FZoneCos[X] * ZoneCosY - FZoneSin[X] * ZoneSinY; };
        // sin(ax + by) for wave C.
        auto Wave = [&](std::size_t C, std::size_t X) {
            return FWaveSin[C][X] * CosY[C] + FWaveCos[C][X] * SinY[C];
        };
        if (FBits >= 16) {
            const std::size_t Bpp = static_cast<std::size_t>(FBits / 8);
            for (std::size_t X = 0; X < W; ++X) {
                const float Z = 28.0f * Zone(X);
                const float Dark = GridRow || FGrid[X] ? 0.25f : 1.0f;
                // Blue, green, red.
                std::array<std::uint8_t, 3> Bgr;
                for (std::size_t C = 0; C < 3; ++C)
                    Bgr[C] = Clamp((128.0f + 95.0f * Wave(C, X) + Z) * Dark);
                StorePixel(Row + Bpp * X, Bgr, FAlpha[X]);
            }
            std::memset(Row + Bpp * W, 0, Stride - Bpp * W);
        } else if (FBits > 1) {
            // 8 bits: 240 hues, or every tenth of them when flat, the grid
            // the first grey; 4 bits: 15 hues, the grid black. Flat bands
            // keep only a trace of the rings.
            const int Hues = FBits == 4 ? 15 : FFlat ? HueCount / FlatStep : HueCount;
            const int Step = FFlat ? FlatStep : 1;
            const float Rings = FFlat ? 0.005f : 0.03f;
            const std::uint8_t Grid = FBits == 8 ? GridIndex : 15;
            std::memset(Row, 0, Stride);
            for (std::size_t X = 0; X < W; ++X) {
                std::uint8_t Index = Grid;
                if (!GridRow && !FGrid[X]) {
                    // A hue that travels diagonally, bent by the waves and rings.
                    float Hue = static_cast<float>(X) / static_cast<float>(W) +
                                static_cast<float>(Y) * 0.5f / static_cast<float>(W) + 0.15f * Wave(1, X) +
                                Rings * Zone(X);
                    Hue -= std::floor(Hue);
                    Index = static_cast<std::uint8_t>(std::min(Hues - 1, static_cast<int>(Hue * Hues)) * Step);
                }
                if (FBits == 8)
                    Row[X] = Index;
                else
                    Row[X / 2] |= static_cast<std::uint8_t>(X % 2 == 0 ? Index << 4 : Index);
            }
        } else {
            std::memset(Row, 0, Stride);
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
        // A rainbow of Count hues that closes on itself.
        auto Rainbow = [&](int Count) {
            for (int I = 0; I < Count; ++I) {
                const double H = 2 * Pi * I / Count;
                Add(static_cast<int>(128 + 127 * std::cos(H)), static_cast<int>(128 + 127 * std::cos(H - 2 * Pi / 3)),
                    static_cast<int>(128 + 127 * std::cos(H - 4 * Pi / 3)));
            }
        };
        if (Bits == 1) {
            Add(0, 0, 0);
            Add(255, 255, 255);
        } else if (Bits == 4) {
            Rainbow(15);
            Add(0, 0, 0);
        } else if (Bits == 8) {
            // Then 16 greys from black.
            Rainbow(HueCount);
            for (int I = 0; I < 256 - HueCount; ++I)
                Add(I * 17, I * 17, I * 17);
        }
        return Bytes;
    }

private:
    static constexpr int HueCount = 240;
    static constexpr std::uint8_t GridIndex = HueCount; // the first grey: black
    static constexpr int FlatStep = 10;                 // flat bands: every tenth hue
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

    // Stores a pixel of the blue, green and red levels Bgr as the file's
    // depth has it: 5-6-5 in 16 bits, the bytes as they are in 24 and 32
    // (with Alpha as the fourth).
    void StorePixel(std::uint8_t* At, const std::array<std::uint8_t, 3>& Bgr, std::uint8_t Alpha) const
    {
        if (FBits == 16) {
            Put16(At, static_cast<std::uint32_t>((Bgr[2] >> 3) << 11 | (Bgr[1] >> 2) << 5 | Bgr[0] >> 3));
            return;
        }
        std::memcpy(At, Bgr.data(), 3);
        if (FBits == 32)
            At[3] = Alpha;
    }

    std::int64_t FWidth;
    int FBits;
    bool FFlat;
    double FZoneK = 0;
    double FCy = 0;
    std::array<double, 3> FAy{};
    std::vector<float> FZoneSin, FZoneCos;
    std::array<std::vector<float>, 3> FWaveSin, FWaveCos;
    std::vector<std::uint8_t> FGrid;
    std::vector<std::uint8_t> FAlpha; // per column
};

// Appends the RLE8 codes of a row of Width indices to Codes, then the end of
// the line: a run where at least two indices repeat (at most 255 a code), a
// literal (padded to 2 bytes) over a stretch of at least three that holds no
// run of three, single pixels as runs of one.
void AppendRunCodes(const std::uint8_t* Row, std::size_t Width, std::vector<std::uint8_t>& Codes)
{
    constexpr std::size_t Most = 255;
    auto Repeats = [&](std::size_t X, std::size_t Count) {
        return X + Count <= Width &&
               std::all_of(Row + X + 1, Row + X + Count, [&](std::uint8_t I) { return I == Row[X]; });
    };
    for (std::size_t X = 0; X < Width;) {
        if (Repeats(X, 2)) {
            std::size_t Count = 2;
            while (X + Count < Width && Count < Most && Row[X + Count] == Row[X])
                ++Count;
            Codes.insert(Codes.end(), {static_cast<std::uint8_t>(Count), Row[X]});
            X += Count;
            continue;
        }
        std::size_t Count = 1;
        while (X + Count < Width && Count < Most && !Repeats(X + Count, 3))
            ++Count;
        if (Count < 3) {
            for (std::size_t I = 0; I < Count; ++I)
                Codes.insert(Codes.end(), {1, Row[X + I]});
        } else {
            Codes.insert(Codes.end(), {0, static_cast<std::uint8_t>(Count)});
            Codes.insert(Codes.end(), Row + X, Row + X + Count);
            if (Count % 2 != 0)
                Codes.push_back(0);
        }
        X += Count;
    }
    Codes.insert(Codes.end(), {0, 0});
}

// File header, info header (40 bytes, or 124 with bit fields) and palette,
// for pixel data of ImageSize bytes. Sizes that do not fit the 32-bit fields
// are written as 0, which readers take as "not given".
std::vector<std::uint8_t> Headers(std::int64_t Width, std::int64_t Height, const Format& Kind, bool TopDown,
                                  std::uint64_t ImageSize)
{
    const std::uint32_t InfoSize = Kind.BitFields ? 124 : 40;
    std::vector<std::uint8_t> Bytes(14 + InfoSize);
    const std::vector<std::uint8_t> Palette = Picture::Palette(Kind.Bits);
    Bytes.insert(Bytes.end(), Palette.begin(), Palette.end());
    const std::uint64_t FileSize = Bytes.size() + ImageSize;
    auto Field = [](std::uint64_t V) { return V <= UINT32_MAX ? static_cast<std::uint32_t>(V) : 0u; };
    std::uint8_t* B = Bytes.data();
    B[0] = 'B';
    B[1] = 'M';
    Put32(B + 2, Field(FileSize));
    Put32(B + 10, static_cast<std::uint32_t>(Bytes.size()));
    Put32(B + 14, InfoSize);
    Put32(B + 18, static_cast<std::uint32_t>(Width));
    Put32(B + 22, static_cast<std::uint32_t>(TopDown ? -Height : Height));
    Put16(B + 26, 1);
    Put16(B + 28, static_cast<std::uint32_t>(Kind.Bits));
    Put32(B + 30, Kind.Compression());
    Put32(B + 34, Field(ImageSize));
    Put32(B + 38, 2835); // 72 dpi
    Put32(B + 42, 2835);
    Put32(B + 46, static_cast<std::uint32_t>(Palette.size() / 4));
    if (Kind.BitFields) {
        // Red, green, blue and alpha masks; sRGB colours, for pictures.
        const bool Wide = Kind.Bits == 32;
        Put32(B + 54, Wide ? 0x00FF0000 : 0xF800);
        Put32(B + 58, Wide ? 0x0000FF00 : 0x07E0);
        Put32(B + 62, Wide ? 0x000000FF : 0x001F);
        Put32(B + 66, Wide ? 0xFF000000 : 0);
        Put32(B + 70, 0x73524742); // "sRGB"
        Put32(B + 122, 4);         // LCS_GM_IMAGES
    }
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
    Format Kind;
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
    bool BitsGiven = false;
    for (int I = 1; I < argc; ++I) {
        const std::string Arg = argv[I];
        if (Arg == "--sparse") {
            Opts.Sparse = true;
        } else if (Arg == "--top-down") {
            Opts.TopDown = true;
        } else if (Arg == "--bit-fields") {
            Opts.Kind.BitFields = true;
        } else if (Arg == "--alpha") {
            Opts.Kind.Alpha = true;
        } else if (Arg == "--flat") {
            Opts.Kind.Flat = true;
        } else if (Arg == "--rle8") {
            Opts.Kind.Rle8 = true;
        } else if (Arg == "--bits") {
            if (I + 1 >= argc)
                return "--bits needs a value";
            const std::string Value = argv[++I];
            if (Value == "1" || Value == "4" || Value == "8" || Value == "16" || Value == "24" || Value == "32")
                Opts.Kind.Bits = std::stoi(Value);
            else
                return "--bits wants 1, 4, 8, 16, 24 or 32, not \"" + Value + "\"";
            BitsGiven = true;
        } else if (Arg.size() > 1 && Arg[0] == '-') {
            return "unknown option " + Arg;
        } else {
            Positional.push_back(Arg);
        }
    }
    Format& Kind = Opts.Kind;
    if (Kind.Rle8) {
        if (BitsGiven && Kind.Bits != 8)
            return "--rle8 writes 8 bits";
        if (Opts.TopDown || Opts.Sparse)
            return "--rle8 goes with neither --top-down nor --sparse";
        Kind.Bits = 8;
        Kind.Flat = true;
    }
    if (Kind.Flat && Kind.Bits != 8)
        return "--flat is for 8 bits";
    if (Kind.Bits == 16)
        Kind.BitFields = true; // 5-6-5 has no other layout
    if (Kind.BitFields && Kind.Bits != 16 && Kind.Bits != 32)
        return "--bit-fields is for 16 and 32 bits";
    if (Kind.Alpha && !(Kind.BitFields && Kind.Bits == 32))
        return "--alpha wants --bits 32 --bit-fields";
    if (Positional.size() != 3)
        return "WIDTH, HEIGHT and OUTPUT are needed";
    if (!ParseSide(Positional[0], Opts.Width) || !ParseSide(Positional[1], Opts.Height))
        return "WIDTH and HEIGHT must be whole numbers from 1 to 2147483647";
    Opts.Output = Positional[2];
    return {};
}

int Make(const Options& Opts)
{
    const Format& Kind = Opts.Kind;
    // A run-length file's size is known once its codes are written; the free
    // space is checked for the uncompressed rows, which this picture's codes
    // stay well below.
    const std::uint64_t Stride = BytesPerRow(Opts.Width, Kind.Bits);
    const std::uint64_t RawSize = Stride * static_cast<std::uint64_t>(Opts.Height);
    std::vector<std::uint8_t> Head = Headers(Opts.Width, Opts.Height, Kind, Opts.TopDown, RawSize);
    const std::uint64_t FileSize = Head.size() + RawSize;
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
    auto Write = [&](const std::vector<std::uint8_t>& Bytes) {
        return Check(std::fwrite(Bytes.data(), 1, Bytes.size(), File) == Bytes.size());
    };
    bool Ok = Write(Head);
    if (Ok && Opts.Sparse) {
        Ok = Check(std::fflush(File) == 0) &&
             Check(::ftruncate(::fileno(File), static_cast<off_t>(FileSize)) == 0);
    } else if (Ok) {
        const Picture Pixels(Opts.Width, Opts.Height, Kind);
        std::vector<std::uint8_t> Row(static_cast<std::size_t>(Stride));
        std::vector<std::uint8_t> Codes; // of a run-length row
        std::uint64_t CodeBytes = 0;
        for (std::int64_t FileRow = 0; Ok && FileRow < Opts.Height; ++FileRow) {
            Pixels.FillRow(Opts.TopDown ? FileRow : Opts.Height - 1 - FileRow, Row.data());
            if (!Kind.Rle8) {
                Ok = Write(Row);
                continue;
            }
            Codes.clear();
            AppendRunCodes(Row.data(), static_cast<std::size_t>(Opts.Width), Codes);
            if (FileRow + 1 == Opts.Height)
                Codes.insert(Codes.end(), {0, 1}); // the end of the picture
            CodeBytes += Codes.size();
            Ok = Write(Codes);
        }
        if (Ok && Kind.Rle8) {
            // The headers again, with the sizes of the codes.
            Head = Headers(Opts.Width, Opts.Height, Kind, false, CodeBytes);
            Ok = Check(std::fseek(File, 0, SEEK_SET) == 0) && Write(Head);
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
