#include "ui/image_view.h"

#include "viewer/view_geometry.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Box average of a 1-bit picture into grey levels: each shown pixel is the
// share of white among the picture pixels it covers.
QImage ShrinkMono(const QImage& Picture, QSize Size)
{
    const std::int64_t W = Picture.width(), H = Picture.height();
    const int Tw = Size.width(), Th = Size.height();
    QImage Out(Size, QImage::Format_Grayscale8);
    if (Out.isNull())
        return Out;
    const bool WhiteIsOne = Picture.colorCount() < 2 || qGray(Picture.color(1)) >= qGray(Picture.color(0));
    std::vector<std::uint32_t> White(static_cast<std::size_t>(Tw));
    std::vector<std::uint32_t> Total(static_cast<std::size_t>(Tw));
    std::int64_t Y = 0;
    for (int Ty = 0; Ty < Th; ++Ty) {
        std::fill(White.begin(), White.end(), 0);
        std::fill(Total.begin(), Total.end(), 0);
        const std::int64_t YEnd = std::max(Y + 1, (static_cast<std::int64_t>(Ty) + 1) * H / Th);
        for (; Y < YEnd && Y < H; ++Y) {
            const uchar* Row = Picture.constScanLine(static_cast<int>(Y));
            int Tx = 0;
            std::int64_t Next = W / Tw; // first picture column of shown column Tx + 1
            for (std::int64_t X = 0; X < W; ++X) {
                while (X >= Next && Tx < Tw - 1) {
                    ++Tx;
                    Next = (static_cast<std::int64_t>(Tx) + 1) * W / Tw;
                }
                const bool Bit = (Row[X >> 3] >> (7 - (X & 7))) & 1;
                White[static_cast<std::size_t>(Tx)] += Bit == WhiteIsOne;
                ++Total[static_cast<std::size_t>(Tx)];
            }
        }
        uchar* Line = Out.scanLine(Ty);
        for (int Tx = 0; Tx < Tw; ++Tx)
            Line[Tx] = Total[Tx] ? static_cast<uchar>((255u * White[Tx] + Total[Tx] / 2) / Total[Tx]) : 255;
    }
    return Out;
}

} // namespace

QImage ShrinkForView(const QImage& Picture, QSize Bounds)
{
    if (Picture.isNull() || Bounds.isEmpty())
        return {};
    const QSize Shown = PlacePicture(Picture.size(), Bounds).Rect.size();
    const QSize Size(std::max(1, Shown.width()), std::max(1, Shown.height()));
    if (Picture.format() == QImage::Format_Mono)
        return ShrinkMono(Picture, Size);
    return Picture.scaled(Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

ImageView::ImageView(QWidget* Parent) : QWidget(Parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

QSize ImageView::DeviceSize() const
{
    const qreal Ratio = devicePixelRatioF();
    return {static_cast<int>(std::lround(width() * Ratio)), static_cast<int>(std::lround(height() * Ratio))};
}

void ImageView::SetPicture(QImage Picture)
{
    FPicture = std::move(Picture);
    FShrunk = QImage();
    FShrunkFor = QSize();
    update();
}

void ImageView::SetSelection(const QRect& Selection)
{
    if (Selection == FSelection)
        return;
    FSelection = Selection;
    update();
}

QRect ImageView::PictureRect() const
{
    if (FPicture.isNull())
        return {};
    return PlacePicture(FPicture.size(), DeviceSize()).Rect;
}

void ImageView::paintEvent(QPaintEvent*)
{
    if (FPicture.isNull())
        return;
    const QSize Bounds = DeviceSize();
    const QRect Target = PictureRect();
    if (Target.isEmpty())
        return;
    const QImage* Shown = &FPicture;
    if (Target.size() != FPicture.size()) {
        if (FShrunkFor != Bounds) {
            FShrunk = ShrinkForView(FPicture, Bounds);
            FShrunkFor = Bounds;
        }
        Shown = &FShrunk;
    }
    QPainter Painter(this);
    const qreal Ratio = devicePixelRatioF();
    Painter.scale(1 / Ratio, 1 / Ratio);
    Painter.drawImage(Target.topLeft(), *Shown);
    if (!FSelection.isNull()) {
        // A dotted focus rectangle that shows on light and dark pictures.
        const QRect Outline = FSelection.adjusted(0, 0, -1, -1);
        Painter.setPen(QPen(Qt::white, 1));
        Painter.drawRect(Outline);
        Painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        Painter.drawRect(Outline);
    }
}
