#pragma once

// Writing a picture to a file: BMP keeps its 1-, 8- or 24-bit layout and its
// colour table, and a picture with alpha is written in 32 bits with an alpha
// mask; PNG is written in true colour, with alpha where the picture has it,
// and a 1-bit picture in 1 bit with its two colours.

#include "platform/platform.h"
#include "viewer/picture.h"

#include <optional>
#include <string>

enum class PictureFileKind { Bmp, Png };

// The kind of file that the file name Name asks for by its extension: ".bmp"
// or ".png", in any case; none for another name.
std::optional<PictureFileKind> PictureFileKindOf(const std::string& Name);

// The extension of a file of Kind: ".bmp" or ".png".
std::string PictureFileExtension(PictureFileKind Kind);

// The file that a save given Path, with the filter of kind Chosen, writes:
// a name ending in .bmp or .png is written as that kind; any other gets the
// extension of Chosen (Completed), so names another file than Path.
struct SaveTarget
{
    std::string Path;
    PictureFileKind Kind = PictureFileKind::Bmp;
    bool Completed = false;
};
SaveTarget SaveTargetOf(const std::string& Path, PictureFileKind Chosen);

// The BMP file of Shown, handed to Out piece by piece: the headers, the
// colour table, then the rows from the bottom up, their padding zeroed; the
// rows' pixels are kept (WriteBytes::Keep): Shown must stay as it is until
// the production that calls this ends.
void WriteBmp(const Picture& Shown, const platform::WriteBytes& Out);

// The PNG file of Shown: 8 bits a channel, red, green, blue, and alpha
// where Shown has it; a 1-bit picture in 1 bit through its two colours.
void WritePng(const Picture& Shown, const platform::WriteBytes& Out);

// Writes Shown to Path as a file of Kind through a temporary file beside it,
// so a failed write never destroys an existing file (WriteFileReplacing).
// Raises KavelinError with the reason when it fails.
void SavePicture(const Picture& Shown, const std::string& Path, PictureFileKind Kind);
