#pragma once

// Exploring a picture: bringing the shown display from one view to the next,
// reading from the file only what the next view shows and the display does
// not hold; and the views of a 1-bit picture held in memory.

#include "filters/tone_chain.h"
#include "viewer/loaders.h"
#include "viewer/view.h"

class RowSource;

// Brings Display, which shows From, to show To. When To is From moved by
// whole display pixels (LatticeMove), the pixels the two share are moved in
// place and the strips To brings in are read, which cannot be stopped. Any
// other To is read whole into a new picture that replaces Display only when
// it is complete, so a stopped read leaves Display as it was. What is read
// gets the tones of Tones: a strip those of the rest of the display, a new
// picture every step of the chain again.
LoadResult UpdateView(const ImageGeometry& G, const View& From, const View& To, Picture& Display,
                      ToneChain& Tones, RowSource& Source, LoadProgress& Progress);

// The display of view Shown of a 1-bit picture held whole in memory (Held,
// its rows top first): at 1:1 and larger its own pixels, each as many
// display pixels as the scale makes; smaller, each display pixel the blend
// of its two colours by their shares of the file pixels it covers.
Picture MonoView(const Picture& Held, const View& Shown);

// The same display of a 1-bit picture that is not held, read from the file:
// enlarged, the file pixels the view covers (no more than the display's);
// smaller, a few of the file rows of each display row read and averaged
// (LoadMonoAveraged), so that memory follows the display, not the picture.
LoadResult LoadMonoView(const ImageGeometry& G, const View& Shown, RowSource& Source, Picture& Display,
                        LoadProgress& Progress);
