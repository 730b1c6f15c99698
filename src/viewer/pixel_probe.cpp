/*
 * Finds the file pixel under a window point, reads its stored value straight from the file's rows
 * and puts it into words. The position from PixelUnder feeds ProbePixel, whose result
 * PixelValueText words and PixelText puts after the position. Run-length pictures go through the
 * run decoder, while others need just the few bytes that hold the pixel.
 */
#include "viewer/pixel_probe.h"

#include "texts/messages.h"
#include "viewer/bmp/row_decoder.h"
#include "viewer/bmp/run_index.h"
#include "viewer/row_source.h"

#include <array>
#include <vector>

std::optional<FilePixel> PixelUnder(const View& Shown, const ImageGeometry& G, Size Client, Point At)
{
    const Point P = DisplayPointAt(Shown, Client, At);
    if (P.X < 0 || P.Y < 0 || P.X >= Shown.Display.Width || P.Y >= Shown.Display.Height)
        return std::nullopt;
    // One display pixel can cover several file pixels in a reduced view; the top left one stands
    // for them.
    const Fragment Under = FileRectUnder(Shown, G, {P.X, P.Y, P.X + 1, P.Y + 1});
    if (Under.Width() <= 0 || Under.Height() <= 0)
        return std::nullopt;
    return FilePixel{Under.Left, Under.Top};
}

PixelProbe ProbePixel(const ImageGeometry& G, RowSource& Source, FilePixel At)
{
    PixelProbe Pixel;
    if (At.X < 0 || At.Y < 0 || At.X >= G.Width || At.Y >= G.Height)
        return Pixel;
    const std::int64_t Row = G.Height - 1 - At.Y; // from the bottom, as the file counts
    const RowDecoder Decoder(G);
    if (G.Family() == PixelFamily::RunLength) {
        // Unset stays in Index when the row's codes give this pixel no value, which tells a
        // skipped pixel from one of index 0.
        std::uint32_t Index = Unset;
        std::vector<std::uint8_t> Codes;
        DecodeRunRow(G, Source, Row, {At.X}, &Index, Codes);
        if (Index == Unset) {
            // Rows the file holds whole have their pixels set or skipped.
            const bool Ended = !G.Runs || G.StoredRow(Row) >= G.Runs->CompleteRows();
            Pixel.What = Ended ? PixelProbe::State::Missing : PixelProbe::State::NotSet;
            return Pixel;
        }
        Pixel.Stored = Index;
    } else {
        // The bytes that hold the pixel, at most 4.
        const std::uint64_t Bit = static_cast<std::uint64_t>(At.X) * static_cast<std::uint64_t>(G.BitCount);
        const std::uint64_t First = Bit / 8;
        // Rounds the pixel's end up to a whole byte. With 4 bits a pixel, X = 3 starts at bit 12:
        // First is 1, Count is 23 / 8 - 1 = 1, and StoredAt gets bit offset 4.
        const std::size_t Count = static_cast<std::size_t>((Bit + static_cast<std::uint64_t>(G.BitCount) + 7) / 8 - First);
        std::array<std::uint8_t, 8> Bytes{};
        const std::uint64_t Position = G.RowOffset(Row) + First;
        const std::size_t Got = Position < Source.Size() ? Source.ReadAt(Position, Bytes.data(), Count) : 0;
        // A pixel cut off by the end of the file is not decoded from the bytes that remain; it is
        // returned in its default state.
        if (Got < Count)
            return Pixel;
        Pixel.Stored = Decoder.StoredAt(Bytes.data(), Bit - First * 8);
    }
    Pixel.What = PixelProbe::State::Held;
    Pixel.Colour = Decoder.Colour(Decoder.ValueOf(Pixel.Stored));
    return Pixel;
}

namespace {

// "R 1 G 2 B 3", and " A 4" with alpha.
std::string ChannelsText(const std::array<std::uint32_t, 4>& Values, bool Alpha)
{
    std::string Text = "R " + std::to_string(Values[0]) + " G " + std::to_string(Values[1]) + " B " +
                       std::to_string(Values[2]);
    if (Alpha)
        Text += " A " + std::to_string(Values[3]);
    return Text;
}

std::array<std::uint32_t, 4> LevelsOf(Rgb Colour)
{
    return {static_cast<std::uint32_t>(RedOf(Colour)), static_cast<std::uint32_t>(GreenOf(Colour)),
            static_cast<std::uint32_t>(BlueOf(Colour)), static_cast<std::uint32_t>(AlphaOf(Colour))};
}

} // namespace

std::string PixelValueText(const ImageGeometry& G, const PixelProbe& Pixel)
{
    // Missing and unset pixels leave here, as their Stored and Colour were never filled in.
    switch (Pixel.What) {
    case PixelProbe::State::Missing: return Message(TextId::sPixelMissing);
    case PixelProbe::State::NotSet: return Message(TextId::sPixelNotSet);
    case PixelProbe::State::Held: break;
    }
    // Pixels with a colour table show the stored index first, then the table's colour in brackets,
    // without alpha.
    if (G.Family() != PixelFamily::Direct) {
        const TextId Kind = G.BitCount == 1 ? TextId::sPixelBit : TextId::sPixelIndex;
        return FormatText(Message(Kind), std::to_string(Pixel.Stored)) + " (" +
               ChannelsText(LevelsOf(Pixel.Colour), false) + ")";
    }
    const bool Alpha = KeepsAlpha(G.Layout, G.BitCount);
    std::string Text = ChannelsText(LevelsOf(Pixel.Colour), Alpha);
    // ChannelsText labels values by position, so the masks must come in the order red, green,
    // blue, alpha, as LevelsOf gives the levels.
    const std::array<ChannelMask, 4> Channels = ChannelsOf(G.Layout, G.BitCount);
    bool Wide = false;
    std::array<std::uint32_t, 4> Raw{};
    for (std::size_t I = 0; I < 4; ++I) {
        Raw[I] = Channels[I].Raw(Pixel.Stored);
        Wide = Wide || Channels[I].Bits > 8;
    }
    // Raw values are added once a channel has more than 8 bits: a 10-bit one runs to 1023, finer
    // than the 0 to 255 of the levels.
    if (Wide)
        Text += " (" + Message(TextId::sPixelRaw) + " " + ChannelsText(Raw, Alpha) + ")";
    return Text;
}

std::string PixelText(FilePixel At, const std::string& Value)
{
    std::string Text = std::to_string(At.X) + ", " + std::to_string(At.Y);
    // Without a value the text is the position alone, as "12, 34", with no colon left hanging.
    if (!Value.empty())
        Text += ": " + Value;
    return Text;
}
