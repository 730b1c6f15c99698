#include "ui/image_view.h"

#include "viewer/bmp/pixel_layout.h"
#include "viewer/mono_average.h"
#include "viewer/screen_pixels.h"
#include "viewer/view_geometry.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Box average of a 1-bit picture: each shown pixel is the blend of its two
// colours by their shares of the picture pixels it covers (of the rows that
// MonoAverager takes of a tall area).
QImage ShrinkMono(const QImage& Picture, QSize Size)
{
    QImage Out(Size, QImage::Format_Indexed8);
    if (Out.isNull())
        return Out;
    const std::vector<Rgb> Blends = BlendTable({Picture.color(0), Picture.color(1)});
    Out.setColorTable(QList<QRgb>(Blends.begin(), Blends.end()));
    MonoAverager Average(Picture.width(), Picture.height(), Size.width(), Size.height());
    AverageHeldRows(
        Average, Size.height(), [&](std::int64_t Y) { return Picture.constScanLine(static_cast<int>(Y)); },
        [&](int Ty) { return Out.scanLine(Ty); });
    return Out;
}

// The note over the picture, in logical pixels: white on a black plate that
// lets a quarter of the picture through, which keeps the text at more than
// 10:1 against the plate over the whitest picture.
const QColor NoteInk(255, 255, 255);
const QColor NotePlate(0, 0, 0, 192);
constexpr int NoteCorner = 4; // from the view's top-left corner
constexpr int NotePaddingX = 6;
constexpr int NotePaddingY = 2;

QFont NoteFont(QFont Font)
{
    Font.setPixelSize(14);
    Font.setBold(true);
    return Font;
}

} // namespace

QRect PreviewCover(const DisplayMapping& Mapping, QSize Shown, const QRect& Next)
{
    // A pixel is painted where its centre lies on the scaled picture: every
    // one from the first whole pixel on it to the last.
    const double Left = Next.left() + Mapping.OffsetX, Top = Next.top() + Mapping.OffsetY;
    const double Right = Left + Shown.width() * Mapping.ScaleX, Bottom = Top + Shown.height() * Mapping.ScaleY;
    const QRect Whole(QPoint(static_cast<int>(std::ceil(Left)), static_cast<int>(std::ceil(Top))),
                      QPoint(static_cast<int>(std::floor(Right)) - 1, static_cast<int>(std::floor(Bottom)) - 1));
    return Whole & Next;
}

QImage ShrinkForView(const QImage& Picture, QSize Bounds)
{
    if (Picture.isNull() || Bounds.isEmpty())
        return {};
    const ClientRect Shown = PictureAreaIn({Picture.width(), Picture.height()}, {Bounds.width(), Bounds.height()}).Rect;
    const QSize Size(std::max(1, Shown.Width()), std::max(1, Shown.Height()));
    if (Picture.format() == QImage::Format_Mono)
        return ShrinkMono(Picture, Size);
    return Picture.scaled(Size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

ImageView::ImageView(QWidget* Parent) : QWidget(Parent), FNoteTimer(new QTimer(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent); // the background is the view's own
    FNoteTimer->setSingleShot(true);
    connect(FNoteTimer, &QTimer::timeout, this, [this] {
        const QRect Was = OverlayArea();
        FNote.clear();
        update(Was);
    });
}

void ImageView::ShowNote(const QString& Text, int Milliseconds)
{
    const QRect Was = OverlayArea();
    FNote = Text;
    FNoteTimer->start(Milliseconds);
    update(Was.united(OverlayArea()));
}

QRect ImageView::NoteRect() const
{
    if (FNote.isEmpty())
        return {};
    // Measured once for its text and font, not at every paint and update.
    if (FNoteMeasured.Text != FNote || FNoteMeasured.Font != font()) {
        const QFontMetrics Metrics(NoteFont(font()));
        FNoteMeasured = {FNote, font(),
                         QRect(NoteCorner, NoteCorner, Metrics.horizontalAdvance(FNote) + 2 * NotePaddingX,
                               Metrics.height() + 2 * NotePaddingY)};
    }
    return FNoteMeasured.Plate;
}

QRect ImageView::OverlayArea() const
{
    // The percentage's box is placed in device pixels: this holds it at any
    // scale.
    return QRect(0, 0, 120, 20).united(NoteRect());
}

QSize ImageView::DeviceSize() const
{
    const qreal Ratio = devicePixelRatioF();
    return {static_cast<int>(std::lround(width() * Ratio)), static_cast<int>(std::lround(height() * Ratio))};
}

void ImageView::SetPicture(::Picture Shown)
{
    FImage = QImage();
    FPicture = std::move(Shown);
    FImage = WrapPicture(FPicture);
    FScreen = QImage();
    FPreview.reset();
    FShrunk = QImage();
    FShrunkFor = QSize();
    update();
}

void ImageView::SetBackground(Background Shade)
{
    if (Shade == FBackground)
        return;
    FBackground = Shade;
    update();
}

void ImageView::SetSelection(const QRect& Selection)
{
    if (Selection == FSelection)
        return;
    FSelection = Selection;
    update();
}

void ImageView::SetPreview(const DisplayMapping& Mapping, Size NextSize)
{
    FPreview = Mapping;
    FPreviewSize = NextSize;
    update();
}

void ImageView::SetOverlayText(const QString& Text)
{
    if (Text == FOverlay)
        return;
    FOverlay = Text;
    update(OverlayArea());
}

const QImage& ImageView::ScreenImage()
{
    // For the paints that cannot write in place (a grab, a scaled painter):
    // the picture in the screen's format, made once and copied by Qt at
    // each, not converted pixel by pixel every time; a picture that does not
    // convert, or whose copy finds no memory, is painted as it is. The
    // preview is drawn from the picture itself: a read shows it once at
    // most, and the copy would add its memory to that of the read.
    if (FScreen.isNull() && HasScreenPixels(FPicture)) {
        FScreen = QImage(FPicture.Width(), FPicture.Height(), QImage::Format_RGB32);
        if (!FScreen.isNull())
            ScreenPixels(FPicture, {0, 0, FPicture.Width(), FPicture.Height()}, FScreen.bits(),
                         static_cast<std::size_t>(FScreen.bytesPerLine()));
    }
    return FScreen.isNull() ? FImage : FScreen;
}

bool ImageView::WriteInPlace(QPainter& Painter, const QRect& Target)
{
    // Where the painter paints into an image of the screen's format (the
    // window's backing store) by whole pixels, the picture's pixels are
    // written into it as they convert: no copy of the picture, and no
    // conversion by Qt. Only what the paint covers is written.
    QPaintEngine* Engine = Painter.paintEngine();
    if (!HasScreenPixels(FPicture) || !Engine || Engine->type() != QPaintEngine::Raster || !Engine->paintDevice() ||
        Engine->paintDevice()->devType() != QInternal::Image)
        return false;
    QImage& Device = *static_cast<QImage*>(Engine->paintDevice());
    const QTransform Placing = Painter.deviceTransform();
    if ((Device.format() != QImage::Format_RGB32 && Device.format() != QImage::Format_ARGB32_Premultiplied) ||
        !Device.isDetached() || Placing.type() > QTransform::TxTranslate || Placing.dx() != std::round(Placing.dx()) ||
        Placing.dy() != std::round(Placing.dy()) || Painter.hasClipping())
        return false;
    const QPoint Offset(static_cast<int>(Placing.dx()), static_cast<int>(Placing.dy()));
    const QRect Placed = Target.translated(Offset) & Device.rect();
    const QRegion Painted = Engine->systemClip().isEmpty() ? QRegion(Placed) : Engine->systemClip().intersected(Placed);
    const std::size_t Line = static_cast<std::size_t>(Device.bytesPerLine());
    std::uint8_t* Bits = Device.bits();
    for (const QRect& Part : Painted) {
        const QRect Own = Part.translated(-Offset - Target.topLeft());
        ScreenPixels(FPicture, {Own.left(), Own.top(), Own.right() + 1, Own.bottom() + 1},
                     Bits + static_cast<std::size_t>(Part.top()) * Line + 4 * static_cast<std::size_t>(Part.left()), Line);
    }
    return true;
}

QRect ImageView::PictureRect() const
{
    if (FImage.isNull())
        return {};
    const QSize Bounds = DeviceSize();
    const ClientRect R = PictureAreaIn(FPicture.Size(), {Bounds.width(), Bounds.height()}).Rect;
    return QRect(R.Left, R.Top, R.Width(), R.Height());
}

void ImageView::paintEvent(QPaintEvent*)
{
    const QSize Bounds = DeviceSize();
    QPainter Painter(this);
    const qreal Ratio = devicePixelRatioF();
    Painter.scale(1 / Ratio, 1 / Ratio);
    const QRect Area(QPoint(0, 0), Bounds);
    const QRect Target = PictureRect();
    if (FImage.isNull() || Target.isEmpty()) {
        PaintBackground(Painter, Area, FBackground);
        return;
    }
    if (FPreview) {
        // The picture where the next view will have it: placed as that
        // view's display will be, then scaled and moved onto it. The
        // background where it does not cover every pixel.
        const ClientRect Next = PictureAreaIn(FPreviewSize, {Bounds.width(), Bounds.height()}).Rect;
        const QRect NextRect(Next.Left, Next.Top, Next.Width(), Next.Height());
        const QRect Covered = FImage.hasAlphaChannel() ? QRect() : PreviewCover(*FPreview, FImage.size(), NextRect);
        Painter.setClipRegion(QRegion(Area).subtracted(Covered));
        PaintBackground(Painter, Area, FBackground);
        Painter.setClipRect(NextRect);
        if (FImage.hasAlphaChannel())
            PaintBehindAlpha(Painter, NextRect, FBackground);
        Painter.translate(Next.Left + FPreview->OffsetX, Next.Top + FPreview->OffsetY);
        Painter.scale(FPreview->ScaleX, FPreview->ScaleY);
        Painter.drawImage(QPoint(0, 0), FImage);
        Painter.resetTransform();
        Painter.scale(1 / Ratio, 1 / Ratio);
        Painter.setClipping(false);
        PaintOverlay(Painter);
        return;
    }
    const bool OwnSize = Target.size() == FImage.size();
    if (!OwnSize && FShrunkFor != Bounds) {
        FShrunk = ShrinkForView(FImage, Bounds);
        FShrunkFor = Bounds;
    }
    const QImage& Shown = OwnSize ? FImage : FShrunk;
    if (Shown.hasAlphaChannel()) {
        PaintBackground(Painter, Area, FBackground);
        PaintBehindAlpha(Painter, Target, FBackground);
    } else if (const QRegion Around = QRegion(Area).subtracted(Target); !Around.isEmpty()) {
        // The background only around an opaque picture, which covers the rest.
        Painter.setClipRegion(Around);
        PaintBackground(Painter, Area, FBackground);
        Painter.setClipping(false);
    }
    if (!OwnSize)
        Painter.drawImage(Target.topLeft(), FShrunk);
    else if (!WriteInPlace(Painter, Target))
        Painter.drawImage(Target.topLeft(), ScreenImage());
    if (!FSelection.isNull()) {
        // A dotted focus rectangle that shows on light and dark pictures,
        // its lines on the first and last device pixels of the selection:
        // drawn through their centres, so that no rounding of the scaled
        // painter moves them (at a scale factor of 1.5 an outline drawn on
        // pixel edges lands one pixel up and left).
        const QRectF Outline = QRectF(FSelection.adjusted(0, 0, -1, -1)).translated(0.5, 0.5);
        Painter.setPen(QPen(Qt::white, 1));
        Painter.drawRect(Outline);
        Painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        Painter.drawRect(Outline);
    }
    PaintOverlay(Painter);
}

void ImageView::PaintOverlay(QPainter& Painter)
{
    if (FOverlay.isEmpty()) {
        PaintNote(Painter);
        return;
    }
    // As the window draws a load's percentage: silver on grey.
    const QRect Box(QPoint(3, 3), QPoint(99, 14));
    Painter.fillRect(Box, QColor(128, 128, 128));
    Painter.setPen(QColor(192, 192, 192));
    Painter.drawText(Box, Qt::AlignLeft | Qt::AlignTop, FOverlay);
}

void ImageView::PaintNote(QPainter& Painter) const
{
    const QRect Plate = NoteRect();
    if (Plate.isEmpty())
        return;
    Painter.save();
    Painter.resetTransform(); // logical pixels
    Painter.fillRect(Plate, NotePlate);
    Painter.setFont(NoteFont(font()));
    Painter.setPen(NoteInk);
    Painter.drawText(Plate, Qt::AlignCenter, FNote);
    Painter.restore();
}
