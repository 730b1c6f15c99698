#pragma once

// Selecting a fragment: the user drags a rectangle over the shown picture with
// the left button, and the release turns it into a rectangle of file pixels.
//
// Every coordinate here is a device pixel of the window's client area: the
// unit in which the window measures its client (ClientPixels) and in which the
// image view places the picture. The window turns a mouse position into device
// pixels (position times the device-pixel ratio) before it passes it here, and
// draws Selection() in the same unit.

#include "viewer/loaders.h"
#include "viewer/view.h"
#include "viewer/view_geometry.h"

#include <cstdint>
#include <optional>

// The file pixels under Selection, a rectangle inside ImageRect, for a picture
// of ImageWidth x ImageHeight file pixels: each edge's distance from the
// picture's left or top edge times the ratio file pixels per shown pixel
// (stored as a double, the product at extended precision, cut toward zero).
// Rows are counted from the top of the picture. An edge on the picture's right
// or bottom edge gives ImageWidth or ImageHeight, or one less where the ratio
// falls just short, never more. None when ImageRect has no width or height.
std::optional<Fragment> FragmentUnder(const ClientRect& Selection, const ClientRect& ImageRect,
                                      std::int64_t ImageWidth, std::int64_t ImageHeight);

// A fragment is shown only when it is more than 2 file pixels wide and high.
bool WorthZooming(const Fragment& Part);

// How a release ended a drag.
struct SelectionEnd
{
    bool Ended = false;          // the drag ended: the rectangle is no longer drawn
    std::optional<Fragment> Part; // the new FFragment; none when the picture has no area
    bool Zoom = false;           // Part is large enough to be shown (ZoomToSelection)
};

// The selection of the main window: the drag state and the arithmetic of the
// three mouse handlers. The window keeps one, passes it the events and the
// state they depend on, and repaints when a call says the rectangle changed.
// Mono: the shown picture is 1-bit. FragmentShown: a fragment is shown.
class SelectionDrag
{
public:
    // Image1MouseDown. A press with another button than the left one
    // (LeftButton false), on a 1-bit picture or
    // while a fragment is shown is ignored; otherwise FScale and FImageRect
    // are computed for the picture of size Picture (the display bitmap) in
    // the client area and kept, and the press starts a drag when At lies in
    // FImageRect, its right and bottom edges included. True when a drag
    // started; Selection() is then the empty rectangle at At.
    bool Press(bool LeftButton, Point At, ::Size Client, ::Size Picture, bool Mono, bool FragmentShown);

    // Image1MouseMove. During a drag, clamps At into the client area (of its
    // size now), then into FImageRect, and spans Selection() between the drag
    // origin and that point. True when the rectangle was set anew.
    bool Move(Point At, ::Size Client, bool Mono, bool FragmentShown);

    // Image1MouseUp, of any button. Ends a drag and maps the rectangle of the
    // last move onto Shown, the file pixels the shown picture covers: the
    // whole picture of biWidth x the height without its sign, or the part a
    // zoomed view shows, whose offset is added.
    SelectionEnd Release(bool Mono, bool FragmentShown, const Fragment& Shown);

    // The same for a view of the picture at any scale (zoomed or moved):
    // the rectangle maps through the view's own origin and steps, as the
    // display's pixels were read, onto exactly the file pixels shown under
    // it (FileRectUnder).
    SelectionEnd ReleaseOnView(const View& Shown, const ImageGeometry& G);

    // Ends a drag without a fragment, for when the picture goes away under it.
    void Cancel() { FSelecting = false; }

    bool Selecting() const { return FSelecting; }
    Point DragOrigin() const { return FDragOrigin; }
    const ClientRect& Selection() const { return FSelection; }
    double Scale() const { return FScale; }
    const ClientRect& ImageRect() const { return FImageRect; }

private:
    // Ends the drag; Map turns the rectangle into file pixels.
    template <class Mapping> SelectionEnd End(bool Mono, bool FragmentShown, Mapping&& Map);

    bool FSelecting = false;
    Point FDragOrigin;
    ClientRect FSelection;
    double FScale = 1.0;
    ClientRect FImageRect;
};
