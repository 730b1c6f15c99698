#pragma once

// The overview: the whole picture as a small sampled view in a corner of the
// picture area, with the rectangle of the view shown drawn on it, and the
// view that a click on it asks for. It is read by the loaders as a fitted
// load of its size is read, so its reads are those of a fitted view of a
// fifth of the area's sides: the rows it samples, whatever the file claims.

#include "viewer/loaders.h"
#include "viewer/view.h"

class RowSource;

// The largest overview in a picture area of Area pixels: a fifth of each of
// its sides (at least a pixel).
Size OverviewBounds(Size Area);

// The view in which the overview shows the whole picture within Bounds:
// fitted by sampling as a fitted load shows it, or the picture's own pixels
// at 1:1 where it fits. Its display is the overview's size.
View OverviewView(const ImageGeometry& G, Size Bounds);

// The load that reads the overview: the whole picture fitted into Bounds, by
// sampling (a 1-bit picture averaged into blends of its two colours,
// LoadMonoFitted), never smoothing; its own pixels where it fits.
LoadJob OverviewJob(const ImageGeometry& G, Size Bounds);
LoaderKind OverviewLoader(const ImageGeometry& G, Size Bounds);

// Reads the overview into Display: OverviewLoader's load of OverviewJob.
LoadResult LoadOverview(const ImageGeometry& G, Size Bounds, RowSource& Source, Picture& Display,
                        LoadProgress& Progress);

// The overview pixels that show the file pixels Part (a view's, FileRectOf):
// from the one whose cell holds Part's first column and row to the one whose
// cell holds its last, right and bottom exclusive; at least one pixel each
// way, inside the overview.
ClientRect OverviewMark(const View& Overview, const ImageGeometry& G, const Fragment& Part);

// The point of the picture that overview pixel At stands for: the middle of
// the file pixel at the middle of its cell, the file pixels from the one it
// shows up to the next pixel's (16 fraction bits, rows from the bottom; of
// two file pixels there, the one right of the middle and the one below it).
// At is kept inside the overview.
FilePoint OverviewPoint(const View& Overview, Point At);

// Shown moved by whole display pixels (PanView), so that the sample of its
// middle display pixel lies as near to At as whole pixels allow (the lower
// of two as near, so that at 1:1 and beyond it is the file pixel At lies
// in), as far as the picture reaches. Its pixels are those of Shown where
// the two meet, so that the window reads only the strips it brings in.
View CentredOn(const View& Shown, const ImageGeometry& G, FilePoint At);
