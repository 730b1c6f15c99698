/*
 * Encodes a picture as BMP or PNG and hands the bytes to a writer callback. WriteBmp gathers
 * headers and colour table in one buffer, then sends a row at a time, so it needs little memory
 * beyond the picture. WritePng expands every pixel to true colour and holds both that copy and the
 * encoded file in memory before it writes anything. SavePicture picks one of the two and runs it
 * with the callback that WriteFileReplacing supplies.
 */
#include "viewer/picture_file.h"

#include "viewer/bmp/bmp_header.h"
#include "viewer/kavelin_error.h"

#include <algorithm>
#include <cstring>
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

} // namespace

void WriteBmp(const Picture& Shown, const platform::WriteBytes& Out)
{
    const int Bits = BitsPerPixel(Shown.Format());
    const std::size_t Colours = Bits >= 24 ? 0 : Bits == 1 ? 2 : 256;
    // A picture with alpha gets the header that carries an alpha mask.
    const bool Alpha = Shown.Format() == PixelFormat::Bgra32;
    const std::uint32_t InfoSize = Alpha ? 108 : 40;
    const std::uint64_t Stride = BytesPerRow(Shown.Width(), Bits);
    const std::uint64_t Pixels = Stride * static_cast<std::uint64_t>(Shown.Height());
    // Where the rows start: 14 + 40 + 4 * 256 = 1078 for 8 bits, 14 + 108 = 122 with alpha. Head
    // must hold exactly this many bytes when it is sent.
    const std::uint32_t OffBits = static_cast<std::uint32_t>(14 + InfoSize + 4 * Colours);
    std::vector<std::uint8_t> Head;
    Head.push_back('B');
    Head.push_back('M');
    Put32(Head, Field(OffBits + Pixels));
    Put32(Head, 0);
    Put32(Head, OffBits);
    Put32(Head, InfoSize);
    Put32(Head, static_cast<std::uint32_t>(Shown.Width()));
    // A positive height means that rows are stored from the bottom up, so the row loop below has
    // to run backwards.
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
        // Head holds 74 bytes here; zeros fill the other 48 of the 122 that OffBits counts.
        Head.resize(14 + InfoSize, 0);
    }
    // Writes as many entries as the header states: those beyond the picture's own table become
    // black, since a shorter table would shift the rows away from OffBits.
    for (std::size_t I = 0; I < Colours; ++I) {
        const Rgb C = I < Shown.Palette().size() ? Shown.Palette()[I] : MakeRgb(0, 0, 0);
        Head.push_back(static_cast<std::uint8_t>(BlueOf(C)));
        Head.push_back(static_cast<std::uint8_t>(GreenOf(C)));
        Head.push_back(static_cast<std::uint8_t>(RedOf(C)));
        Head.push_back(0);
    }
    Out(Head.data(), Head.size());

    // The bits past the last pixel of a row are written as zeros.
    const std::uint64_t RowBits = static_cast<std::uint64_t>(Shown.Width()) * static_cast<std::uint64_t>(Bits);
    // For 10 pixels of 1 bit, RowBits is 10, Used is 2 and LastMask is 0xC0, while the stride is
    // 4.
    const std::size_t Used = static_cast<std::size_t>((RowBits + 7) / 8);
    const std::uint8_t LastMask = static_cast<std::uint8_t>(RowBits % 8 ? 0xFF << (8 - RowBits % 8) : 0xFF);
    // Starts as zeros, and only the first Used bytes are ever overwritten, so the padding stays
    // zero in every row.
    std::vector<std::uint8_t> Line(static_cast<std::size_t>(Stride));
    for (int Y = Shown.Height() - 1; Y >= 0; --Y) {
        std::memcpy(Line.data(), Shown.Row(Y), Used);
        Line[Used - 1] &= LastMask;
        Out(Line.data(), Line.size());
    }
}

void WritePng(const Picture& Shown, const platform::WriteBytes& Out)
{
    // Red, green, blue, and alpha where the picture has it.
    const int Channels = Shown.Format() == PixelFormat::Bgra32 ? 4 : 3;
    const std::size_t RowBytes = static_cast<std::size_t>(Shown.Width()) * static_cast<std::size_t>(Channels);
    // The encoder takes its sizes as int, so larger pictures are refused before the buffer is
    // allocated.
    if (RowBytes * static_cast<std::size_t>(Shown.Height()) > INT32_MAX)
        throw KavelinError("The picture is too large for a PNG file; write a BMP file.");
    std::vector<std::uint8_t> Rgba(RowBytes * static_cast<std::size_t>(Shown.Height()));
    for (int Y = 0; Y < Shown.Height(); ++Y) {
        std::uint8_t* P = Rgba.data() + RowBytes * static_cast<std::size_t>(Y);
        for (int X = 0; X < Shown.Width(); ++X, P += Channels) {
            // Pixel looks indices up in the colour table, so 1- and 8-bit pictures come out as
            // colours too.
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
    // Copies the bytes, because the encoder frees its buffer once this callback returns.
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
