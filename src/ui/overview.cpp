#include "ui/overview.h"

#include "explore/overview.h"
#include "ui/device_pointer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// From the picture area's bottom-right corner, in logical pixels.
constexpr int Margin = 6;

// The frame: a white line around the overview and a black one around that,
// so that it stands out from light and dark pictures alike. The view's
// rectangle: an amber line around the pixels it shows, black outside it.
const QColor FrameInner(255, 255, 255);
const QColor FrameOuter(0, 0, 0);
const QColor MarkInk(255, 192, 64);
const QColor MarkEdge(0, 0, 0);

// Fills a band Width pixels wide just outside Inner.
void Outline(QPainter& Painter, const QRect& Inner, int Width, const QColor& Colour)
{
    const QRect Outer = Inner.adjusted(-Width, -Width, Width, Width);
    Painter.fillRect(QRect(Outer.left(), Outer.top(), Outer.width(), Width), Colour);
    Painter.fillRect(QRect(Outer.left(), Inner.bottom() + 1, Outer.width(), Width), Colour);
    Painter.fillRect(QRect(Outer.left(), Inner.top(), Width, Inner.height()), Colour);
    Painter.fillRect(QRect(Inner.right() + 1, Inner.top(), Width, Inner.height()), Colour);
}

} // namespace

OverviewPanel::OverviewPanel(QWidget* Parent) : QWidget(Parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
    Parent->installEventFilter(this);
}

void OverviewPanel::SetPicture(::Picture Shown)
{
    FImage = QImage();
    FShrunk = QImage();
    FPicture = std::move(Shown);
    FImage = WrapPicture(FPicture);
    Place();
    update();
}

void OverviewPanel::SetBackground(Background Shade)
{
    if (Shade == FBackground)
        return;
    FBackground = Shade;
    update();
}

void OverviewPanel::SetMark(const ClientRect& Mark)
{
    if (Mark == FMark)
        return;
    FMark = Mark;
    update();
}

int OverviewPanel::Line() const { return std::max(1, static_cast<int>(std::lround(devicePixelRatioF()))); }

PictureArea OverviewPanel::Drawn() const
{
    const qreal Ratio = devicePixelRatioF();
    const QWidget* Area = parentWidget();
    const Size Device{static_cast<int>(std::lround(Area->width() * Ratio)), static_cast<int>(std::lround(Area->height() * Ratio))};
    return PictureAreaIn(FPicture.Size(), OverviewBounds(Device));
}

QRect OverviewPanel::PictureRect() const
{
    if (FPicture.IsNull())
        return {};
    const ClientRect Shown = Drawn().Rect;
    return QRect(2 * Line(), 2 * Line(), std::max(1, Shown.Width()), std::max(1, Shown.Height()));
}

QPoint OverviewPanel::PixelAt(QPoint At) const
{
    const QRect Picture = PictureRect();
    const double Scale = Drawn().Scale;
    const QPoint In = At - Picture.topLeft();
    return {std::clamp(static_cast<int>(std::floor(In.x() / Scale)), 0, std::max(0, FPicture.Width() - 1)),
            std::clamp(static_cast<int>(std::floor(In.y() / Scale)), 0, std::max(0, FPicture.Height() - 1))};
}

void OverviewPanel::Place()
{
    if (FPicture.IsNull())
        return;
    // The box in device pixels, the panel's logical size just covering it.
    const qreal Ratio = devicePixelRatioF();
    const QSize Box = PictureRect().size() + QSize(4 * Line(), 4 * Line());
    const QSize Logical(static_cast<int>(std::ceil(Box.width() / Ratio)), static_cast<int>(std::ceil(Box.height() / Ratio)));
    const QSize Area = parentWidget()->size();
    setGeometry(QRect(QPoint(Area.width() - Margin - Logical.width(), Area.height() - Margin - Logical.height()), Logical));
}

bool OverviewPanel::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == parentWidget() && Event->type() == QEvent::Resize)
        Place();
    return QWidget::eventFilter(Watched, Event);
}

void OverviewPanel::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    Place(); // the screen's scale may have changed while it was hidden
}

void OverviewPanel::paintEvent(QPaintEvent*)
{
    if (FImage.isNull())
        return;
    QPainter Painter(this);
    const qreal Ratio = devicePixelRatioF();
    Painter.scale(1 / Ratio, 1 / Ratio);
    const int L = Line();
    const QRect Picture = PictureRect();
    // The panel may be a device pixel larger than the box: that is frame.
    Painter.fillRect(QRect(0, 0, static_cast<int>(std::ceil(width() * Ratio)), static_cast<int>(std::ceil(height() * Ratio))),
                     FrameOuter);
    Outline(Painter, Picture, L, FrameInner);
    const QImage* Shown = &FImage;
    if (Picture.size() != FImage.size()) {
        if (FShrunk.size() != Picture.size())
            FShrunk = FImage
                          .convertToFormat(FImage.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                    : QImage::Format_RGB32)
                          .scaled(Picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        Shown = &FShrunk;
    }
    if (Shown->hasAlphaChannel()) {
        PaintBackground(Painter, Picture, FBackground);
        PaintBehindAlpha(Painter, Picture, FBackground);
    }
    Painter.drawImage(Picture.topLeft(), *Shown);
    // The view's pixels, drawn as the overview is: the lines just outside
    // them.
    const double Scale = Drawn().Scale;
    const int Left = static_cast<int>(std::floor(FMark.Left * Scale)), Top = static_cast<int>(std::floor(FMark.Top * Scale));
    const int Right = std::max(Left + 1, static_cast<int>(std::ceil(FMark.Right * Scale)));
    const int Bottom = std::max(Top + 1, static_cast<int>(std::ceil(FMark.Bottom * Scale)));
    const QRect Mark = QRect(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1)).translated(Picture.topLeft());
    Outline(Painter, Mark, L, MarkInk);
    Outline(Painter, Mark.adjusted(-L, -L, L, L), L, MarkEdge);
}

void OverviewPanel::mousePressEvent(QMouseEvent* Event)
{
    // The right button opens the menu, as over the picture.
    if (Event->button() == Qt::RightButton) {
        Event->ignore();
        return;
    }
    if (Event->button() == Qt::LeftButton) {
        FDragging = true;
        emit MoveTo(PixelAt(DevicePointOf(this, Event)));
    }
}

void OverviewPanel::mouseMoveEvent(QMouseEvent* Event)
{
    if (FDragging && (Event->buttons() & Qt::LeftButton))
        emit MoveTo(PixelAt(DevicePointOf(this, Event)));
}

void OverviewPanel::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::RightButton) {
        Event->ignore();
        return;
    }
    if (Event->button() == Qt::LeftButton)
        FDragging = false;
}
