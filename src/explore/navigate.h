#pragma once

// Moving and zooming a view by keys, as arithmetic on views: the drag that
// each move key stands for (the window moves the view by it, as by a drag
// with the middle button), whether a view can be moved at all, and the view
// centred on a file position that the user names.

#include "viewer/view.h"

#include <cstdint>
#include <optional>
#include <string_view>

// The moves of the view: a tenth of the view in a direction, a whole view,
// or to a corner of the picture.
enum class ViewMove
{
    Left,
    Right,
    Up,
    Down,
    PageLeft,
    PageRight,
    PageUp,
    PageDown,
    TopLeft,
    BottomRight,
};

// The drag, in display pixels as the middle button gives it (right and down
// positive, the picture following the pointer), that makes Move of Shown: a
// tenth of its display (at least a pixel) for the first four, its whole
// display for the pages, and further than the picture reaches for the
// corners (PanView stops at its edges).
Point DragOf(ViewMove Move, const View& Shown);

// Whether Shown shows only a part of the picture, which a drag can move
// (PanView). Over the whole picture the moves do nothing.
bool Movable(const View& Shown, const ImageGeometry& G);

// A file pixel: its column and its row counted from the top, as every
// viewer counts them.
struct FilePosition
{
    std::int64_t X = 0;
    std::int64_t Y = 0;
    bool operator==(const FilePosition&) const = default;
};

// A position as the user types it, "x y": two whole numbers, either of them
// negative, separated by blanks, a comma or both, with blanks around them
// allowed; nothing when Text is not such a pair.
std::optional<FilePosition> ParsePosition(std::string_view Text);

// Whether Position is a pixel of the picture.
bool InsidePicture(const FilePosition& Position, const ImageGeometry& G);

// The view with Position's pixel under the middle of its display, as far as
// the picture allows: at the scale of Shown, or at 1:1 where Shown shows
// the whole picture no larger than 1:1 (fitted, as opened). Antialiasing as
// for the wheel's views.
View PositionView(const View& Shown, const ImageGeometry& G, Size Client, bool Antialiasing,
                  const FilePosition& Position);
