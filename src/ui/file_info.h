#pragma once

#include "viewer/loaders.h"
#include "viewer/orientation.h"

#include <QImage>
#include <QString>
#include <cstdint>

// The size in bytes of the file at Path, in 64 bits; -1 when there is none.
qint64 FileSizeOf(const QString& Path);

// What the information box describes: the open file, its header, the picture
// on screen and the program's memory use.
struct FileInfoValues
{
    QString FilePath;      // full path; the box shows the name without its folder
    qint64 FileSize = -1;  // FileSizeOf(FilePath)
    std::int32_t Width = 0; // biWidth, biHeight, biBitCount, biClrUsed as stored
    std::int32_t Height = 0;
    std::uint16_t BitCount = 0;
    std::uint32_t ClrUsed = 0;
    bool Alpha = false;          // the picture keeps an alpha channel
    QString HeaderKind;          // the info header's kind and size (HeaderKindText)
    QString Compression;         // CompressionText
    QString Channels;            // direct colour's channels (ChannelText), or empty
    std::int64_t MissingRows = 0; // rows the file lacks, as it ends early
    bool FragmentShown = false;
    Fragment Shown;              // the zoomed fragment, when FragmentShown
    QString ViewText;            // a zoomed or moved view's parameters (kavelin-render --view), or empty
    Fragment ViewArea;           // the file pixels that view shows
    QString Zoom;                // how far the shown view is zoomed (ZoomText), or empty
    Orientation Turned;          // how the view is turned
    std::uint32_t LoadTicks = 0; // milliseconds of the last load
    bool MonoHeld = true;        // a 1-bit picture is held whole in memory (else read for each view)
    QImage::Format DisplayFormat = QImage::Format_Invalid;
    int DisplayWidth = 0;
    int DisplayHeight = 0;
    bool MemoryReport = false; // whether the platform reports memory use
    qint64 MemoryUsage = 0;    // ProcessMemoryUsage()
};

// The text of the information box in the active language, one line per fact,
// each line but the last ended by LF CR.
QString FileInfoText(const FileInfoValues& Values);
