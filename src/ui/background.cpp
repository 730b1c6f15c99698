#include "ui/background.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QTransform>

namespace {

// The squares of the checkerboard: 8 pixels a side, light where the row of
// squares and the column of squares are both even or both odd.
constexpr int Square = 8;
const QColor LightSquare(204, 204, 204);
const QColor DarkSquare(153, 153, 153);

// Two squares by two, which the brush repeats.
const QImage& CheckerTile()
{
    static const QImage Tile = [] {
        QImage Image(2 * Square, 2 * Square, QImage::Format_RGB32);
        Image.fill(LightSquare);
        QPainter Painter(&Image);
        Painter.fillRect(Square, 0, Square, Square, DarkSquare);
        Painter.fillRect(0, Square, Square, Square, DarkSquare);
        return Image;
    }();
    return Tile;
}

// The checkerboard over Area, its squares counted from Origin.
void PaintCheckerboard(QPainter& Painter, const QRect& Area, QPoint Origin)
{
    QBrush Board(CheckerTile());
    Board.setTransform(QTransform::fromTranslate(Origin.x(), Origin.y()));
    Painter.fillRect(Area, Board);
}

} // namespace

int StoredBackground(Background Shade) { return static_cast<int>(Shade); }

Background BackgroundOf(int Stored)
{
    switch (Stored) {
    case 1: return Background::Black;
    case 2: return Background::White;
    case 3: return Background::Checkerboard;
    default: return Background::Grey;
    }
}

void PaintBackground(QPainter& Painter, const QRect& Area, Background Shade)
{
    switch (Shade) {
    case Background::Grey: Painter.fillRect(Area, QColor(128, 128, 128)); break;
    case Background::Black: Painter.fillRect(Area, QColor(0, 0, 0)); break;
    case Background::White: Painter.fillRect(Area, QColor(255, 255, 255)); break;
    case Background::Checkerboard: PaintCheckerboard(Painter, Area, Area.topLeft()); break;
    }
}

void PaintBehindAlpha(QPainter& Painter, const QRect& Target, Background Shade)
{
    if (Shade == Background::Grey)
        PaintCheckerboard(Painter, Target, Target.topLeft());
}
