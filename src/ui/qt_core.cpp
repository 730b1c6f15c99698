#include "ui/qt_core.h"

#include <QList>

QImage WrapPicture(const ::Picture& Shown)
{
    if (Shown.IsNull())
        return {};
    QImage::Format Format = QImage::Format_BGR888;
    if (Shown.Format() == PixelFormat::Mono)
        Format = QImage::Format_Mono;
    else if (Shown.Format() == PixelFormat::Indexed8)
        Format = QImage::Format_Indexed8;
    else if (Shown.Format() == PixelFormat::Bgra32)
        Format = QImage::Format_ARGB32; // blue, green, red, alpha in memory, not premultiplied
    // The image holds a share of the pixels until Qt lets go of its last copy.
    auto* Share = new std::shared_ptr<std::uint8_t[]>(Shown.Pixels());
    QImage Image(
        Share->get(), Shown.Width(), Shown.Height(), static_cast<qsizetype>(Shown.Stride()), Format,
        [](void* Held) { delete static_cast<std::shared_ptr<std::uint8_t[]>*>(Held); }, Share);
    if (Image.isNull()) {
        delete Share;
        return {};
    }
    if (Format == QImage::Format_Mono || Format == QImage::Format_Indexed8)
        Image.setColorTable(QList<QRgb>(Shown.Palette().begin(), Shown.Palette().end()));
    return Image;
}
