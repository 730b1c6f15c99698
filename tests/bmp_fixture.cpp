#include "bmp_fixture.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

namespace fixture {

namespace {

std::string Utf8Of(const std::filesystem::path& Path)
{
    const std::u8string Text = Path.u8string();
    return std::string(Text.begin(), Text.end());
}

std::filesystem::path PathOf(const std::string& Utf8) { return std::u8string(Utf8.begin(), Utf8.end()); }

void Put16(std::vector<std::uint8_t>& B, std::size_t At, std::uint32_t V)
{
    B[At] = V & 255;
    B[At + 1] = (V >> 8) & 255;
}

void Put32(std::vector<std::uint8_t>& B, std::size_t At, std::uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        B[At + I] = (V >> (8 * I)) & 255;
}

} // namespace

std::vector<std::uint8_t> Encode(const Bmp& Spec)
{
    std::vector<Rgb> Palette = Spec.Palette;
    if (Palette.empty() && Spec.DefaultPalette) {
        if (Spec.Bits == 8)
            for (int I = 0; I < 256; ++I)
                Palette.push_back(MakeRgb(I, I, I));
        else if (Spec.Bits == 1)
            Palette = {MakeRgb(0, 0, 0), MakeRgb(255, 255, 255)};
    }
    const std::size_t Width = static_cast<std::size_t>(Spec.Width);
    const std::size_t Height = static_cast<std::size_t>(Spec.Height < 0 ? -Spec.Height : Spec.Height);
    const std::size_t Stride = ((Width * Spec.Bits + 31) / 32) * 4;
    const std::size_t OffBits = 14 + Spec.InfoSize + Palette.size() * 4;
    std::vector<std::uint8_t> B(OffBits + Stride * Height, 0);
    B[0] = 'B';
    B[1] = 'M';
    Put32(B, 2, static_cast<std::uint32_t>(B.size()));
    Put32(B, 10, static_cast<std::uint32_t>(OffBits));
    if (Spec.InfoSize < 40)
        throw std::invalid_argument("fixture writes at least a 40-byte info header");
    Put32(B, 14, Spec.InfoSize);
    Put32(B, 18, static_cast<std::uint32_t>(Spec.Width));
    Put32(B, 22, static_cast<std::uint32_t>(Spec.Height));
    Put16(B, 26, 1);
    Put16(B, 28, static_cast<std::uint32_t>(Spec.Bits));
    Put32(B, 30, Spec.Compression);
    Put32(B, 34, static_cast<std::uint32_t>(Stride * Height));
    Put32(B, 46, Spec.ClrUsed);
    for (std::size_t I = 0; I < Palette.size(); ++I) {
        const std::size_t At = 14 + Spec.InfoSize + I * 4;
        B[At] = static_cast<std::uint8_t>(BlueOf(Palette[I]));
        B[At + 1] = static_cast<std::uint8_t>(GreenOf(Palette[I]));
        B[At + 2] = static_cast<std::uint8_t>(RedOf(Palette[I]));
    }
    for (std::size_t Y = 0; Y < Height; ++Y) {
        const std::size_t Stored = Spec.Height < 0 ? Y : Height - 1 - Y;
        std::uint8_t* Row = B.data() + OffBits + Stored * Stride;
        for (std::size_t X = 0; X < Width; ++X) {
            const std::uint32_t V = Spec.Pixel(static_cast<int>(X), static_cast<int>(Y));
            if (Spec.Bits == 24) {
                Row[3 * X] = static_cast<std::uint8_t>(BlueOf(V));
                Row[3 * X + 1] = static_cast<std::uint8_t>(GreenOf(V));
                Row[3 * X + 2] = static_cast<std::uint8_t>(RedOf(V));
            } else if (Spec.Bits == 8) {
                Row[X] = V & 255;
            } else if (Spec.Bits == 1) {
                if (V & 1)
                    Row[X / 8] |= 0x80 >> (X % 8);
            }
        }
    }
    return B;
}

std::vector<std::uint8_t> Claimed(std::int32_t W, std::int32_t H, int Bits)
{
    Bmp Spec;
    Spec.Bits = Bits;
    std::vector<std::uint8_t> File = Encode(Spec);
    File.resize(14 + Spec.InfoSize + (Bits == 8 ? 1024 : Bits == 1 ? 8 : 0));
    Put32(File, 18, static_cast<std::uint32_t>(W));
    Put32(File, 22, static_cast<std::uint32_t>(H));
    return File;
}

std::string WriteFile(const std::string& Path, const std::vector<std::uint8_t>& Bytes)
{
    std::ofstream File(Path, std::ios::binary | std::ios::trunc);
    File.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    if (!File)
        throw std::runtime_error("cannot write " + Path);
    return Path;
}

void WriteSparse24(const std::string& Path, std::int32_t W, std::int32_t H, const std::vector<std::int64_t>& Rows,
                   std::int64_t Left, std::int64_t Right, const std::function<Rgb(std::int64_t, std::int64_t)>& Colour)
{
    const std::vector<std::uint8_t> Start = Claimed(W, H, 24);
    const std::uint64_t Stride = (static_cast<std::uint64_t>(W) * 3 + 3) / 4 * 4;
    {
        std::ofstream File(PathOf(Path), std::ios::binary | std::ios::trunc);
        File.write(reinterpret_cast<const char*>(Start.data()), static_cast<std::streamsize>(Start.size()));
        std::vector<std::uint8_t> Row(static_cast<std::size_t>((Right - Left) * 3));
        for (const std::int64_t R : Rows) {
            for (std::int64_t X = Left; X < Right; ++X) {
                const Rgb C = Colour(X, R);
                std::uint8_t* Pixel = &Row[static_cast<std::size_t>((X - Left) * 3)];
                Pixel[0] = static_cast<std::uint8_t>(BlueOf(C));
                Pixel[1] = static_cast<std::uint8_t>(GreenOf(C));
                Pixel[2] = static_cast<std::uint8_t>(RedOf(C));
            }
            File.seekp(static_cast<std::streamoff>(Start.size() + R * Stride + Left * 3));
            File.write(reinterpret_cast<const char*>(Row.data()), static_cast<std::streamsize>(Row.size()));
        }
        if (!File)
            throw std::runtime_error("cannot write " + Path);
    }
    std::error_code Error;
    std::filesystem::resize_file(PathOf(Path), Start.size() + static_cast<std::uint64_t>(H) * Stride, Error);
    if (Error)
        throw std::runtime_error("cannot size " + Path + ": " + Error.message());
}

TempFolder::TempFolder()
{
    std::error_code Error;
    const std::filesystem::path Base = std::filesystem::temp_directory_path(Error);
    if (Error)
        return;
    // A name nobody else has taken: creating the folder fails where one exists.
    std::random_device Seed;
    std::mt19937_64 Random(Seed());
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        const std::filesystem::path Candidate = Base / ("kavelin-test-" + std::to_string(Random()));
        if (std::filesystem::create_directory(Candidate, Error)) {
            FPath = Utf8Of(Candidate);
            return;
        }
    }
}

TempFolder::~TempFolder()
{
    if (!FPath.empty()) {
        std::error_code Error;
        std::filesystem::remove_all(PathOf(FPath), Error);
    }
}

} // namespace fixture
