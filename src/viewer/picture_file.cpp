#include "viewer/picture_file.h"

#include "viewer/bmp/bmp_header.h"
#include "viewer/kavelin_error.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"

namespace {

// Low byte first, as BMP fields are stored, whatever the byte order of the machine.
void Put16(std::vector<std::uint8_t>& Out, std::uint32_t V)
{
    Out.push_back(static_cast<std::uint8_t>(V));
    Out.push_back(static_cast<std::uint8_t>(V >> 8));
}

void Put32(std::vector<std::uint8_t>& Out, std::uint32_t V)
{
    Put16(Out, V & 0xFFFF);
    Put16(Out, V >> 16);
}

// A size for a 32-bit header field: 0 where it does not fit, as readers
// then work it out themselves.
std::uint32_t Field(std::uint64_t V) { return V <= UINT32_MAX ? static_cast<std::uint32_t>(V) : 0; }

void PutBig32(std::vector<std::uint8_t>& Out, std::uint32_t V)
{
    for (const int Shift : {24, 16, 8, 0})
        Out.push_back(static_cast<std::uint8_t>(V >> Shift));
}

// The CRC of a PNG chunk (ISO 3309, as zlib's crc32).
std::uint32_t Crc32(const std::uint8_t* Bytes, std::size_t Count, std::uint32_t Crc = 0)
{
    Crc = ~Crc;
    for (std::size_t I = 0; I < Count; ++I) {
        Crc ^= Bytes[I];
        for (int Bit = 0; Bit < 8; ++Bit)
            Crc = Crc & 1 ? 0xEDB88320u ^ Crc >> 1 : Crc >> 1;
    }
    return ~Crc;
}

// Hands on a PNG chunk: its length, type, data and CRC.
void PutChunk(const platform::WriteBytes& Out, const char (&Type)[5], const std::uint8_t* Data, std::size_t Count)
{
    std::vector<std::uint8_t> Head;
    PutBig32(Head, static_cast<std::uint32_t>(Count));
    Head.insert(Head.end(), Type, Type + 4);
    const std::uint32_t Crc = Crc32(Data, Count, Crc32(Head.data() + 4, 4));
    Out(Head.data(), Head.size());
    if (Count > 0)
        Out(Data, Count);
    std::vector<std::uint8_t> Tail;
    PutBig32(Tail, Crc);
    Out(Tail.data(), Tail.size());
}

void ThrowTooLargeForPng() { throw KavelinError("The picture is too large for a PNG file; write a BMP file."); }

// The PNG file of a 1-bit picture: 1 bit a pixel through its two colours,
// its rows as they are held (leftmost pixel in the most significant bit),
// each after the filter byte 0.
void WriteMonoPng(const Picture& Shown, const platform::WriteBytes& Out)
{
    const std::size_t Used = static_cast<std::size_t>((static_cast<std::uint64_t>(Shown.Width()) + 7) / 8);
    const std::uint8_t LastMask = static_cast<std::uint8_t>(Shown.Width() % 8 ? 0xFF << (8 - Shown.Width() % 8) : 0xFF);
    if ((Used + 1) * static_cast<std::size_t>(Shown.Height()) > INT32_MAX)
        ThrowTooLargeForPng();
    std::vector<std::uint8_t> Rows;
    Rows.reserve((Used + 1) * static_cast<std::size_t>(Shown.Height()));
    for (int Y = 0; Y < Shown.Height(); ++Y) {
        Rows.push_back(0);
        Rows.insert(Rows.end(), Shown.Row(Y), Shown.Row(Y) + Used);
        Rows.back() &= LastMask;
    }
    int Packed = 0;
    const std::unique_ptr<unsigned char, decltype(&std::free)> Deflated(
        stbi_zlib_compress(Rows.data(), static_cast<int>(Rows.size()), &Packed, stbi_write_png_compression_level),
        &std::free);
    if (!Deflated)
        throw KavelinError("The picture could not be encoded.");

    static const std::uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Out(Signature, sizeof Signature);
    std::vector<std::uint8_t> Header;
    PutBig32(Header, static_cast<std::uint32_t>(Shown.Width()));
    PutBig32(Header, static_cast<std::uint32_t>(Shown.Height()));
    Header.insert(Header.end(), {1, 3, 0, 0, 0}); // 1 bit, a palette; deflate, no filter method, not interlaced
    PutChunk(Out, "IHDR", Header.data(), Header.size());
    std::vector<std::uint8_t> Colours;
    for (std::size_t I = 0; I < 2; ++I) {
        const Rgb C = I < Shown.Palette().size() ? Shown.Palette()[I] : MakeRgb(0, 0, 0);
        Colours.insert(Colours.end(), {static_cast<std::uint8_t>(RedOf(C)), static_cast<std::uint8_t>(GreenOf(C)),
                                       static_cast<std::uint8_t>(BlueOf(C))});
    }
    PutChunk(Out, "PLTE", Colours.data(), Colours.size());
    PutChunk(Out, "IDAT", Deflated.get(), static_cast<std::size_t>(Packed));
    PutChunk(Out, "IEND", nullptr, 0);
}

} // namespace

std::optional<PictureFileKind> PictureFileKindOf(const std::string& Name)
{
    const std::size_t Dot = Name.rfind('.');
    if (Dot == std::string::npos)
        return std::nullopt;
    std::string Extension = Name.substr(Dot);
    for (char& C : Extension)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    for (const PictureFileKind Kind : {PictureFileKind::Bmp, PictureFileKind::Png})
        if (Extension == PictureFileExtension(Kind))
            return Kind;
    return std::nullopt;
}

std::string PictureFileExtension(PictureFileKind Kind) { return Kind == PictureFileKind::Png ? ".png" : ".bmp"; }

SaveTarget SaveTargetOf(const std::string& Path, PictureFileKind Chosen)
{
    if (const std::optional<PictureFileKind> Named = PictureFileKindOf(platform::FileNameOf(Path)))
        return {Path, *Named, false};
    return {Path + PictureFileExtension(Chosen), Chosen, true};
}

void WriteBmp(const Picture& Shown, const platform::WriteBytes& Out)
{
    const int Bits = BitsPerPixel(Shown.Format());
    const std::size_t Colours = Bits >= 24 ? 0 : Bits == 1 ? 2 : 256;
    // A picture with alpha gets the header that carries an alpha mask.
    const bool Alpha = Shown.Format() == PixelFormat::Bgra32;
    const std::uint32_t InfoSize = Alpha ? 108 : 40;
    const std::uint64_t Stride = BytesPerRow(Shown.Width(), Bits);
    const std::uint64_t Pixels = Stride * static_cast<std::uint64_t>(Shown.Height());
    const std::uint32_t OffBits = static_cast<std::uint32_t>(14 + InfoSize + 4 * Colours);
    std::vector<std::uint8_t> Head;
    Head.push_back('B');
    Head.push_back('M');
    Put32(Head, Field(OffBits + Pixels));
    Put32(Head, 0);
    Put32(Head, OffBits);
    Put32(Head, InfoSize);
    Put32(Head, static_cast<std::uint32_t>(Shown.Width()));
    Put32(Head, static_cast<std::uint32_t>(Shown.Height()));
    Put16(Head, 1);
    Put16(Head, static_cast<std::uint32_t>(Bits));
    Put32(Head, Alpha ? 3 : 0); // bit fields, or no compression
    Put32(Head, Field(Pixels));
    Put32(Head, 3937); // 100 pixels per inch
    Put32(Head, 3937);
    Put32(Head, static_cast<std::uint32_t>(Colours)); // used
    Put32(Head, static_cast<std::uint32_t>(Colours)); // important
    if (Alpha) {
        // Red, green, blue and alpha masks of the display's bytes, sRGB, and
        // the end points and gamma that sRGB leaves unused.
        for (const std::uint32_t Mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
            Put32(Head, Mask);
        Put32(Head, 0x73524742); // "sRGB"
        Head.resize(14 + InfoSize, 0);
    }
    for (std::size_t I = 0; I < Colours; ++I) {
        const Rgb C = I < Shown.Palette().size() ? Shown.Palette()[I] : MakeRgb(0, 0, 0);
        Head.push_back(static_cast<std::uint8_t>(BlueOf(C)));
        Head.push_back(static_cast<std::uint8_t>(GreenOf(C)));
        Head.push_back(static_cast<std::uint8_t>(RedOf(C)));
        Head.push_back(0);
    }
    Out(Head.data(), Head.size());

    // Each row's bytes are kept where the picture holds them, then zeros for
    // its padding; the bits past the last pixel of a 1-bit row are written as
    // zeros, its last byte handed on masked.
    const std::uint64_t RowBits = static_cast<std::uint64_t>(Shown.Width()) * static_cast<std::uint64_t>(Bits);
    const std::size_t Used = static_cast<std::size_t>((RowBits + 7) / 8);
    const std::uint8_t LastMask = static_cast<std::uint8_t>(RowBits % 8 ? 0xFF << (8 - RowBits % 8) : 0xFF);
    const bool Masked = LastMask != 0xFF;
    static constexpr std::uint8_t Zeros[4] = {}; // more than any padding
    for (int Y = Shown.Height() - 1; Y >= 0; --Y) {
        Out.Keep(Shown.Row(Y), Masked ? Used - 1 : Used);
        if (Masked) {
            const std::uint8_t Last = Shown.Row(Y)[Used - 1] & LastMask;
            Out(&Last, 1);
        }
        Out.Keep(Zeros, static_cast<std::size_t>(Stride) - Used);
    }
}

void WritePng(const Picture& Shown, const platform::WriteBytes& Out)
{
    if (Shown.Format() == PixelFormat::Mono) {
        WriteMonoPng(Shown, Out);
        return;
    }
    // Red, green, blue, and alpha where the picture has it.
    const int Channels = Shown.Format() == PixelFormat::Bgra32 ? 4 : 3;
    const std::size_t RowBytes = static_cast<std::size_t>(Shown.Width()) * static_cast<std::size_t>(Channels);
    if (RowBytes * static_cast<std::size_t>(Shown.Height()) > INT32_MAX)
        ThrowTooLargeForPng();
    std::vector<std::uint8_t> Rgba(RowBytes * static_cast<std::size_t>(Shown.Height()));
    for (int Y = 0; Y < Shown.Height(); ++Y) {
        std::uint8_t* P = Rgba.data() + RowBytes * static_cast<std::size_t>(Y);
        for (int X = 0; X < Shown.Width(); ++X, P += Channels) {
            const Rgb C = Shown.Pixel(X, Y);
            P[0] = static_cast<std::uint8_t>(RedOf(C));
            P[1] = static_cast<std::uint8_t>(GreenOf(C));
            P[2] = static_cast<std::uint8_t>(BlueOf(C));
            if (Channels == 4)
                P[3] = static_cast<std::uint8_t>(AlphaOf(C));
        }
    }
    // The encoder hands over the whole file at once.
    std::vector<std::uint8_t> File;
    auto Keep = [](void* Into, void* Data, int Size) {
        const auto* Bytes = static_cast<const std::uint8_t*>(Data);
        static_cast<std::vector<std::uint8_t>*>(Into)->insert(static_cast<std::vector<std::uint8_t>*>(Into)->end(),
                                                              Bytes, Bytes + Size);
    };
    if (!stbi_write_png_to_func(Keep, &File, Shown.Width(), Shown.Height(), Channels, Rgba.data(), static_cast<int>(RowBytes)))
        throw KavelinError("The picture could not be encoded.");
    Out(File.data(), File.size());
}

void SavePicture(const Picture& Shown, const std::string& Path, PictureFileKind Kind)
{
    platform::WriteFileReplacing(Path, [&](const platform::WriteBytes& Out) {
        if (Kind == PictureFileKind::Bmp)
            WriteBmp(Shown, Out);
        else
            WritePng(Shown, Out);
    });
}
