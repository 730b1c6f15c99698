#pragma once

// Exploring a picture: bringing the shown display from one view to the next,
// reading from the file only what the next view shows and the display does
// not hold; and the views of a 1-bit picture held in memory.

#include "filters/tone_chain.h"
#include "viewer/loaders.h"
#include "viewer/orientation.h"
#include "viewer/view.h"

#include <chrono>

class RowSource;

// Whether a view's read, Percent done after Elapsed, draws the picture shown
// so far where the next view will be (its preview) now: not when the rows
// read so far say that the rest takes less than Frame, the time until the
// read reports again, as the view itself then shows about as soon.
bool PreviewNow(std::chrono::nanoseconds Elapsed, int Percent, std::chrono::nanoseconds Frame);

// Brings Display, which shows From, to show To. When To is From moved by
// whole display pixels (LatticeMove), the pixels the two share are moved in
// place and the strips To brings in are read, which cannot be stopped. Any
// other To is read whole into a new picture that replaces Display only when
// it is complete, so a stopped read leaves Display as it was. What is read
// gets the tones of Tones: a strip those of the rest of the display, a new
// picture every step of the chain again. Turn: the picture is shown turned;
// From and To are views of the turned picture (TurnedShape), and every read
// is LoadTurnedView's. A new picture takes the memory of Spare, a picture no
// longer shown, where it can (StartView).
LoadResult UpdateView(const ImageGeometry& G, const View& From, const View& To, Picture& Display,
                      ToneChain& Tones, RowSource& Source, LoadProgress& Progress, Orientation Turn = {},
                      Picture Spare = {});

// Reads Shown, a view of the picture G turned by Turn (in the coordinates of
// TurnedShape), into Display (a new picture, or one in the memory Display
// holds where StartView can reuse it): the view of the upright file under it
// (UprightView) read by the loaders at the upright display size, as
// LoadViewStrip reads a view, and turned; a band of rows at a time, so that
// the upright picture is never held whole. It reads the rows and columns that
// view shows, nothing else. A 1-bit picture as LoadMonoView reads it: where
// the view enlarges, the upright view's pixels; where it shrinks, the file's
// rectangle under the turned view's cells averaged at the upright display
// size.
LoadResult LoadTurnedView(const ImageGeometry& G, Orientation Turn, const View& Shown, RowSource& Source,
                          Picture& Display, LoadProgress& Progress);

// The view in which a load of Job (the whole picture or a fragment, in file
// pixels) shows its part turned by Turn: PartView of the turned part in the
// turned picture (TurnedShape), as a fitted load of the turned picture would
// show it. Smooth: blend where it shrinks the part.
View TurnedPartView(const LoadJob& Job, Orientation Turn, bool Smooth);

// The load of Job by the loader of kind Kind (chosen for the part as turned),
// its part shown turned by Turn: TurnedPartView read by LoadTurnedView. A
// 1-bit picture held whole (Mono) is loaded upright, as it is held: its views
// are TurnedMonoView's. Upright: RunLoader.
LoadResult RunTurnedLoader(LoaderKind Kind, const LoadJob& Job, Orientation Turn, RowSource& Source, Picture& Display,
                           LoadProgress& Progress);

// The display of view Shown of a 1-bit picture held whole in memory (Held,
// its rows top first): at 1:1 and larger its own pixels, each as many
// display pixels as the scale makes; smaller, each display pixel the blend
// of its two colours by their shares of the file pixels it covers.
Picture MonoView(const Picture& Held, const View& Shown);

// The file pixels Cells of the held picture averaged in areas into a display
// of size Shown, each display pixel the blend of the two colours by their
// shares of the pixels it covers: MonoView where it shrinks.
Picture AveragedHeld(const Picture& Held, const Fragment& Cells, Size Shown);

// The same for Shown, a view of the held picture turned by Turn: MonoView
// of the upright view under it, turned; where it shrinks, the held
// rectangle under the turned view's cells averaged at the upright display
// size, turned.
Picture TurnedMonoView(const Picture& Held, const View& Shown, Orientation Turn);

// The same display of a 1-bit picture that is not held, read from the file:
// enlarged, the file pixels the view covers (no more than the display's);
// smaller, a few of the file rows of each display row read and averaged
// (LoadMonoAveraged), so that memory follows the display, not the picture.
LoadResult LoadMonoView(const ImageGeometry& G, const View& Shown, RowSource& Source, Picture& Display,
                        LoadProgress& Progress);
