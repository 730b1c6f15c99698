#pragma once

// The overview panel: a small copy of the whole picture over the
// bottom-right corner of the image view, in a thin frame, with the rectangle
// of the view shown drawn on it. A press or a drag with the left button in
// it asks for the view to be centred there; it takes the presses of the
// other buttons too (but the right one's, which opens the menu), so that no
// selection and no move of the picture starts inside it. The wheel zooms
// over it as over the picture. It is drawn over the picture, never into it.

#include "ui/background.h"
#include "ui/qt_core.h"
#include "viewer/view_geometry.h"

#include <QImage>
#include <QWidget>

class OverviewPanel : public QWidget
{
    Q_OBJECT

public:
    // Over the bottom-right corner of Parent, placed again when it changes
    // size. Hidden until the window shows it.
    explicit OverviewPanel(QWidget* Parent);

    // The overview, in the size it was read in; a null picture for none.
    void SetPicture(::Picture Shown);
    const ::Picture& Shown() const { return FPicture; }

    // What shows behind the transparent parts of a picture with alpha: the
    // view's background, as behind the picture itself.
    void SetBackground(Background Shade);

    // The overview pixels that the view shows (OverviewMark).
    void SetMark(const ClientRect& Mark);
    const ClientRect& Mark() const { return FMark; }

    // Where the overview is drawn in the panel, in device pixels: at its own
    // size, or shrunk when the picture area has become smaller than a fifth
    // of it allows since it was read.
    QRect PictureRect() const;
    // The overview pixel drawn at device point At of the panel, kept inside
    // the overview.
    QPoint PixelAt(QPoint At) const;

signals:
    // The left button was pressed or dragged over overview pixel Pixel.
    void MoveTo(QPoint Pixel);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    // The panel's size and place in its parent, for the picture it shows.
    void Place();
    // The width of each of the frame's two lines, in device pixels: a
    // logical pixel.
    int Line() const;
    // Shown pixels per overview pixel (1 or less), and the drawn size.
    PictureArea Drawn() const;

    ::Picture FPicture;
    QImage FImage;  // FPicture, for Qt
    QImage FShrunk; // FImage drawn smaller, made once per size
    ClientRect FMark;
    Background FBackground = Background::Grey;
    bool FDragging = false;
};
