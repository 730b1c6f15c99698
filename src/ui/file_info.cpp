/*
 * Builds the text that describes a picture and its file, one labelled fact per line. FileInfoText
 * collects the lines in a fixed order, leaves out those whose value is absent, and joins them at
 * the end. It takes file size, load time and memory use from Values rather than measuring them,
 * and its labels from the text table, so the result is in the language active at the call.
 * FileSizeOf is the separate step that asks the file system.
 */
#include "ui/file_info.h"

#include "folder/paths.h"
#include "platform/platform.h"
#include "texts/texts.h"
#include "ui/memory.h"
#include "viewer/bmp/bmp_header.h"

#include <QStringList>

qint64 FileSizeOf(const QString& Path)
{
    // A folder is an entry too; the directory listing gives it no size.
    const platform::PathStatus Status = platform::StatusOf(NativePath(Path));
    // A missing path gives -1, which keeps it apart from an empty file with size 0.
    return Status.Kind == platform::PathKind::Missing ? -1 : static_cast<qint64>(Status.Size);
}

namespace {

// Bits per pixel of the three display formats; 0 for any other.
int DisplayBits(QImage::Format Format)
{
    // A format without a case here yields 0, and FileInfoText then leaves out the image memory
    // line.
    switch (Format) {
    case QImage::Format_Mono:
        return 1;
    case QImage::Format_Indexed8:
        return 8;
    case QImage::Format_BGR888:
        return 24;
    case QImage::Format_ARGB32:
        return 32;
    default:
        return 0;
    }
}

QString Dimensions(qint64 Width, qint64 Height)
{
    return QString::number(Width) + QLatin1Char('x') + QString::number(Height);
}

} // namespace

QString FileInfoText(const FileInfoValues& Values)
{
    const QString Space = QStringLiteral(" ");
    QStringList Lines;
    Lines << sFileNameLabel + Space + ShownPath(NamePart(Values.FilePath));
    Lines << sFileSizeLabel + Space + FormatByteSize(Values.FileSize);
    Lines << sImageDimensionsLabel + Space + Dimensions(Values.Width, Values.Height) + Space + sPix;
    if (Values.FragmentShown)
        Lines << sSelectionDimensionsLabel + Space + Dimensions(Values.Shown.Width(), Values.Shown.Height()) +
                     Space + sPix;
    if (!Values.ViewText.isEmpty()) {
        const Fragment& A = Values.ViewArea;
        Lines << sViewLabel + Space + Values.ViewText;
        // Only numbers are inserted, so no later arg call can mistake inserted text for its own
        // marker.
        Lines << sShownAreaLabel + Space + QStringLiteral("%1,%2 - %3,%4 ").arg(A.Left).arg(A.Top).arg(A.Right).arg(A.Bottom) + sPix;
    }
    if (!Values.Zoom.isEmpty())
        Lines << sZoomLabel + Space + Values.Zoom;
    if (!Values.Turned.Upright()) {
        // "Turned: 90° right, mirrored": the quarter turns, then the mirror
        // that comes before them.
        const QString* Quarters[] = {nullptr, &sTurnedRight, &sTurnedHalf, &sTurnedLeft};
        QStringList Turn;
        // Zero quarters selects the null entry and adds nothing, so a picture that is only
        // mirrored lists the mirror alone. Three quarters right is named as one turn left.
        if (const QString* Quarter = Quarters[Values.Turned.Quarter % 4])
            Turn << *Quarter;
        if (Values.Turned.Mirror)
            Turn << sTurnedMirrored;
        Lines << sTurnedLabel + Space + Turn.join(QStringLiteral(", "));
    }
    const QString WithAlpha = Values.Alpha ? QStringLiteral(", ") + sAlphaChannel : QString();
    // A bit count without a case adds no colours line. The count of colours used is given only for
    // 2, 4 and 8 bits, and the alpha note only for 16 and 32.
    switch (Values.BitCount) {
    case 1:
        Lines << sColorsLabel + Space + sMonochrome1Bit;
        if (!Values.MonoHeld && Values.DisplayFormat == QImage::Format_Indexed8)
            Lines << sShownReduced;
        break;
    case 2:
    case 4:
    case 8:
        Lines << sColorsLabel + Space + (Values.BitCount == 2 ? sIndexed2Bit : Values.BitCount == 4 ? sIndexed4Bit : sIndexed8Bit);
        Lines << sColorsUsedLabel + Space + QString::number(Values.ClrUsed);
        break;
    case 16:
        Lines << sColorsLabel + Space + sHighcolor16Bit + WithAlpha;
        break;
    case 24:
        Lines << sColorsLabel + Space + sTruecolor24Bit;
        break;
    case 32:
        Lines << sColorsLabel + Space + sTruecolor32Bit + WithAlpha;
        break;
    }
    if (!Values.HeaderKind.isEmpty())
        Lines << sHeaderLabel + Space + Values.HeaderKind;
    if (!Values.Compression.isEmpty())
        Lines << sCompressionLabel + Space + Values.Compression;
    if (!Values.Channels.isEmpty())
        Lines << sChannelsLabel + Space + Values.Channels;
    if (Values.MissingRows > 0)
        Lines << sMissingRowsLabel + Space + QString::number(Values.MissingRows);
    // Dividing by 1000.0 keeps the fraction: 250 ticks are 0.25 seconds, where a whole-number
    // division would give 0.
    Lines << sLoadedInLabel + Space + FormatRounded(Values.LoadTicks / 1000.0, 2) + Space + sSec;
    // A 24-bit display 101 pixels wide needs 303 bytes a row, padded to 304; 50 rows take 15200.
    // The row size is widened to 64 bits before the multiplication, so that a large picture does
    // not overflow an int.
    if (const int Bits = DisplayBits(Values.DisplayFormat)) {
        // The display's rows are padded to 4 bytes like a file's; an 8-bit
        // display also holds its 256-entry colour table.
        const qint64 Bytes =
            qint64(BytesPerRow(Values.DisplayWidth, Bits)) * Values.DisplayHeight + (Bits == 8 ? 256 : 0);
        Lines << sImageMemoryLabel + Space + FormatByteSize(Bytes) + QStringLiteral(" [") +
                     Dimensions(Values.DisplayWidth, Values.DisplayHeight) + QLatin1Char('x') +
                     QString::number(Bits) + QStringLiteral("b]");
    }
    if (Values.MemoryReport)
        Lines << sTotalRamLabel + Space + FormatByteSize(Values.MemoryUsage);
    // Lines are separated by LF CR, in that order, with none after the last; code that splits or
    // displays the text has to expect this pair.
    return Lines.join(QStringLiteral("\n\r"));
}
