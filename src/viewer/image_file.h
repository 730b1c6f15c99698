#pragma once

#include <QImage>
#include <QString>

// Writes Image to Path in Format ("BMP" keeps 1-, 8- and 24-bit pictures as
// they are; "PNG") through a temporary file beside Path that replaces it only
// when the whole picture was written, so a failed write never destroys an
// existing file. Path may be a link to a regular file: that file is replaced
// and the link stays. Anything else that is there and is not a regular file
// (a FIFO, a socket, a device, or a link to one) is left as it is and the
// save is refused with sWriteNotRegularFile. Raises KavelinError with the
// reason when it fails.
void SaveImageFile(const QImage& Image, const QString& Path, const char* Format);
