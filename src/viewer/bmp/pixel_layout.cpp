/*
 * Works out from a BMP's header data how its pixels are to be read and shown: the pixel family,
 * channel masks, colour tables, background colour and descriptive texts. FamilyOf and ChannelsOf
 * are the base on which KeepsAlpha, BackgroundOf and ChannelText build. The background follows one
 * measure, squared distance to white, for 1-bit pictures and for palettes that leave no room for
 * white. The functions keep no state between calls, so their order is free.
 */
#include "viewer/bmp/pixel_layout.h"

#include "texts/messages.h"

#include <bit>
#include <climits>

PixelFamily FamilyOf(int BitCount, std::uint32_t Compression)
{
    // Tested before the depth: an 8-bit RLE8 picture would otherwise count as Indexed.
    if (Compression == CompressionRle8 || Compression == CompressionRle4)
        return PixelFamily::RunLength;
    return BitCount <= 8 ? PixelFamily::Indexed : PixelFamily::Direct;
}

std::array<ChannelMask, 4> ChannelsOf(const PixelLayout& Layout, int BitCount)
{
    std::array<std::uint32_t, 4> Masks = Layout.Masks;
    const bool Given = Layout.Compression == CompressionBitFields || Layout.Compression == CompressionAlphaBitFields;
    // Layout.Masks counts only with bit-field compression. The plain masks have no alpha, so the
    // top byte of a plain 32-bit pixel is ignored even if Layout.Alpha is set.
    if (!Given) {
        if (BitCount == 16)
            Masks = {0x7C00, 0x03E0, 0x001F, 0};
        else
            Masks = {0xFF0000, 0xFF00, 0xFF, 0};
    }
    if (!Layout.Alpha)
        Masks[3] = 0;
    // A mask may name bits that the pixel does not have.
    const std::uint32_t PixelBits = BitCount >= 32 ? UINT32_MAX : (std::uint32_t{1} << BitCount) - 1;
    std::array<ChannelMask, 4> Channels;
    // Cut before Of, which derives Shift and Bits from the mask: at 16 bits, a mask of 0xFF0000
    // becomes 0 and its channel gets no bits.
    for (std::size_t I = 0; I < 4; ++I)
        Channels[I] = ChannelMask::Of(Masks[I] & PixelBits);
    return Channels;
}

bool KeepsAlpha(const PixelLayout& Layout, int BitCount)
{
    return FamilyOf(BitCount, Layout.Compression) == PixelFamily::Direct && ChannelsOf(Layout, BitCount)[3].Bits > 0;
}

namespace {

constexpr Rgb White = MakeRgb(255, 255, 255);
constexpr Rgb Black = MakeRgb(0, 0, 0);

// The index of the palette colour nearest to white (the first of equals).
std::size_t NearestToWhite(const std::vector<Rgb>& Colours)
{
    std::size_t Best = 0;
    // Larger than any distance (at most 3 * 255 * 255 = 195075), so the first colour is always
    // taken. An empty list gives 0, which is then no valid index.
    int BestDistance = INT_MAX;
    for (std::size_t I = 0; I < Colours.size(); ++I) {
        const int R = 255 - RedOf(Colours[I]), G = 255 - GreenOf(Colours[I]), B = 255 - BlueOf(Colours[I]);
        const int Distance = R * R + G * G + B * B;
        if (Distance < BestDistance) {
            BestDistance = Distance;
            Best = I;
        }
    }
    return Best;
}

// An 8-bit display has a spare entry for the background when the palette
// leaves one past the black entry that indices past it show.
bool RoomForWhite(const PixelLayout& Layout) { return Layout.Palette.size() <= 254; }

} // namespace

std::vector<Rgb> MonoColours(const PixelLayout& Layout)
{
    // Always two entries, so callers may index 0 and 1 even with an empty palette.
    std::vector<Rgb> Colours = {Black, Black};
    for (std::size_t I = 0; I < 2 && I < Layout.Palette.size(); ++I)
        Colours[I] = Layout.Palette[I];
    return Colours;
}

bool MonoBackgroundBit(const PixelLayout& Layout) { return NearestToWhite(MonoColours(Layout)) != 0; }

Rgb BackgroundOf(const PixelLayout& Layout, int BitCount)
{
    // Must come before the test for room, which a two-colour palette would pass: black and yellow
    // give yellow here, not white.
    if (BitCount == 1)
        return MonoColours(Layout)[MonoBackgroundBit(Layout) ? 1 : 0];
    if (FamilyOf(BitCount, Layout.Compression) == PixelFamily::Direct || RoomForWhite(Layout))
        return White;
    // The palette has at least 255 colours here, so the index is valid.
    return Layout.Palette[NearestToWhite(Layout.Palette)];
}

IndexTable IndexTableOf(const PixelLayout& Layout)
{
    IndexTable Table;
    // All 256 entries exist whatever the palette's size, as RowDecoder looks colours up by the low
    // 8 bits of a value.
    Table.Colours.assign(256, Black);
    for (std::size_t I = 0; I < Layout.Palette.size() && I < 256; ++I)
        Table.Colours[I] = Layout.Palette[I];
    if (RoomForWhite(Layout)) {
        // Entry 254 is black (past the palette): index 255 shows there.
        Table.Limit = 254;
        Table.Background = 255;
        Table.Colours[255] = White;
    } else {
        // With 255 colours, entry 254 is a real colour and entry 255 must stay black for index
        // 255, so no entry is spare.
        Table.Limit = 255;
        Table.Background = static_cast<std::uint8_t>(NearestToWhite(Layout.Palette));
    }
    return Table;
}

std::vector<Rgb> BlendTable(const std::vector<Rgb>& Two)
{
    std::vector<Rgb> Table(256);
    // Adding 127 rounds to the nearest: from 0 to 100 with share 2, (200 + 127) / 255 gives 1, not
    // 0. Shares 0 and 255 give A and B exactly.
    auto Mix = [](int A, int B, int Share) { return (A * (255 - Share) + B * Share + 127) / 255; };
    const Rgb First = Two.empty() ? MakeRgb(0, 0, 0) : Two[0];
    const Rgb Second = Two.size() < 2 ? MakeRgb(0, 0, 0) : Two[1];
    for (int I = 0; I < 256; ++I)
        Table[static_cast<std::size_t>(I)] = MakeRgb(Mix(RedOf(First), RedOf(Second), I),
                                                    Mix(GreenOf(First), GreenOf(Second), I),
                                                    Mix(BlueOf(First), BlueOf(Second), I));
    return Table;
}

std::string HeaderKindText(const PixelLayout& Layout)
{
    const char* Name = "";
    switch (Layout.Header) {
    case HeaderKind::Os2Core: Name = "OS/2 1.x BITMAPCOREHEADER"; break;
    case HeaderKind::Os2Info: Name = "OS/2 2.x BITMAPINFOHEADER2"; break;
    case HeaderKind::Info: Name = "BITMAPINFOHEADER"; break;
    case HeaderKind::InfoV2: Name = "BITMAPV2INFOHEADER"; break;
    case HeaderKind::InfoV3: Name = "BITMAPV3INFOHEADER"; break;
    case HeaderKind::InfoV4: Name = "BITMAPV4HEADER"; break;
    case HeaderKind::InfoV5: Name = "BITMAPV5HEADER"; break;
    }
    return std::string(Name) + ", " + std::to_string(Layout.HeaderSize) + " " + Message(TextId::sBytes);
}

std::string CompressionText(const PixelLayout& Layout)
{
    switch (Layout.Compression) {
    case CompressionNone: return Message(TextId::sCompressionNone);
    case CompressionRle8: return "RLE8";
    case CompressionRle4: return "RLE4";
    case CompressionBitFields: return Message(TextId::sCompressionBitFields);
    case CompressionAlphaBitFields: return Message(TextId::sCompressionAlphaBitFields);
    // JPEG and PNG come here too and show as "4" and "5".
    default: return std::to_string(Layout.Compression);
    }
}

std::string ChannelText(const PixelLayout& Layout, int BitCount)
{
    const std::array<ChannelMask, 4> Channels = ChannelsOf(Layout, BitCount);
    static const char Names[] = "RGBA";
    // Which channel each bit belongs to, from the highest bit down: X for
    // none, ? for more than one; then runs of one letter with their length.
    std::string Text;
    // No owner letter equals 0, so the first bit starts a run, and Length 0 keeps Close from
    // writing an empty one.
    char Run = 0;
    int Length = 0;
    auto Close = [&] {
        if (Length > 0)
            Text += (Text.empty() ? "" : " ") + std::string(1, Run) + std::to_string(Length);
    };
    for (int Bit = BitCount - 1; Bit >= 0; --Bit) {
        char Owner = 'X';
        for (std::size_t I = 0; I < 4; ++I)
            if (Channels[I].Mask >> Bit & 1)
                Owner = Owner == 'X' ? Names[I] : '?';
        if (Owner != Run) {
            Close();
            Run = Owner;
            Length = 0;
        }
        ++Length;
    }
    // The loop closes a run only when the letter changes, so the last one is still open.
    Close();
    return Text;
}
