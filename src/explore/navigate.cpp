#include "explore/navigate.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace {

constexpr std::uint64_t One = std::uint64_t{1} << 16; // a file pixel, 16 fraction bits

// Further than any picture reaches in display pixels (one of more than 268
// million pixels across at 8:1 aside): PanView stops the drag at the edge.
constexpr int Far = INT_MAX;

bool Blank(char C) { return C == ' ' || C == '\t'; }

} // namespace

Point DragOf(ViewMove Move, const View& Shown)
{
    const int Width = Shown.Display.Width, Height = Shown.Display.Height;
    const int TenthX = std::max(1, Width / 10), TenthY = std::max(1, Height / 10);
    // The view goes right, so the picture is dragged left.
    switch (Move) {
    case ViewMove::Left: return {TenthX, 0};
    case ViewMove::Right: return {-TenthX, 0};
    case ViewMove::Up: return {0, TenthY};
    case ViewMove::Down: return {0, -TenthY};
    case ViewMove::PageLeft: return {Width, 0};
    case ViewMove::PageRight: return {-Width, 0};
    case ViewMove::PageUp: return {0, Height};
    case ViewMove::PageDown: return {0, -Height};
    case ViewMove::TopLeft: return {Far, Far};
    case ViewMove::BottomRight: return {-Far, -Far};
    }
    return {};
}

bool Movable(const View& Shown, const ImageGeometry& G)
{
    // (A smoothed fitted picture may lie a fraction of a display pixel from
    // an edge: it shows the whole picture all the same.)
    if (FileRectOf(Shown, G) == WholeImage(G))
        return false;
    auto Moves = [&](int Dx, int Dy) {
        const View Next = PanView(Shown, G, Dx, Dy);
        return Next.Left != Shown.Left || Next.Top != Shown.Top;
    };
    return Moves(Far, Far) || Moves(-Far, -Far);
}

std::optional<FilePosition> ParsePosition(std::string_view Text)
{
    const char* At = Text.data();
    const char* const End = Text.data() + Text.size();
    auto SkipBlanks = [&] {
        while (At != End && Blank(*At))
            ++At;
    };
    auto Number = [&]() -> std::optional<std::int64_t> {
        std::int64_t Value = 0;
        const auto [Past, Error] = std::from_chars(At, End, Value);
        if (Error != std::errc() || Past == At)
            return std::nullopt;
        At = Past;
        return Value;
    };
    SkipBlanks();
    const std::optional<std::int64_t> X = Number();
    if (!X)
        return std::nullopt;
    // Between the two: blanks, a comma, or a comma with blanks around it.
    const char* const AfterX = At;
    SkipBlanks();
    if (At != End && *At == ',') {
        ++At;
        SkipBlanks();
    }
    if (At == AfterX)
        return std::nullopt;
    const std::optional<std::int64_t> Y = Number();
    if (!Y)
        return std::nullopt;
    SkipBlanks();
    if (At != End)
        return std::nullopt;
    return FilePosition{*X, *Y};
}

bool InsidePicture(const FilePosition& Position, const ImageGeometry& G)
{
    return Position.X >= 0 && Position.X < G.Width && Position.Y >= 0 && Position.Y < G.Height;
}

View PositionView(const View& Shown, const ImageGeometry& G, Size Client, bool Antialiasing,
                  const FilePosition& Position)
{
    const bool Whole = FileRectOf(Shown, G) == WholeImage(G) && Shown.Scale() <= 1;
    const std::uint64_t Step = Whole ? One : ViewStep(Shown);
    // The middle of the pixel, rows counted from the bottom as the file
    // stores them.
    const FilePoint Centre{static_cast<std::uint64_t>(Position.X) * One + One / 2,
                           static_cast<std::uint64_t>(G.Height - 1 - Position.Y) * One + One / 2};
    return CentredView(G, Client, Step, Antialiasing, Centre);
}
