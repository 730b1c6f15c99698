#pragma once

#include "ui/background.h"
#include "ui/qt_core.h"
#include "viewer/view.h"

#include <optional>

#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

// The image view: shows the display bitmap centred, at its own size when it
// fits, shrunk with its aspect kept when it is larger, never enlarged. Sizes
// are device pixels, so one bitmap pixel is one screen pixel. A shrunk
// rendering is made once per widget size, not at every paint. The view paints
// all of its area: the background around the picture and behind its
// transparent parts, and the picture.
class ImageView : public QWidget
{
    Q_OBJECT

public:
    explicit ImageView(QWidget* Parent = nullptr);

    // The shown picture as the window's image, over the picture's own pixels.
    const QImage& Picture() const { return FImage; }
    // The shown picture itself.
    const ::Picture& Shown() const { return FPicture; }
    void SetPicture(::Picture Shown);
    // Changes the picture (a filter) and shows the result. The window's image
    // lets go of the pixels first, so the change needs no copy of them.
    template <class F> auto EditPicture(F&& Change)
    {
        FImage = QImage();
        FScreen = QImage();
        FShrunk = QImage();
        FShrunkFor = QSize();
        update();
        // The image wraps the picture again however the change ends.
        struct Rewrap
        {
            ImageView& View;
            ~Rewrap() { View.FImage = WrapPicture(View.FPicture); }
        } Guard{*this};
        return Change(FPicture);
    }

    // Where the picture lies in the widget, in device pixels.
    QRect PictureRect() const;

    // The selection drawn over the picture as a dotted rectangle (device
    // pixels); an empty one is not drawn.
    void SetSelection(const QRect& Selection);

    // Until the next picture is set: the shown one drawn where the next view
    // will show its pixels (Mapping from the shown view's display to the
    // next one's, of NextSize), so that a zoom shows at once.
    void SetPreview(const DisplayMapping& Mapping, Size NextSize);

    // A text drawn over the top-left corner, as the window draws the
    // percentage of a load; empty for none.
    void SetOverlayText(const QString& Text);
    const QString& OverlayText() const { return FOverlay; }

    // A note drawn there for Milliseconds, where no overlay text is (the
    // zoom level after a zoom step): white on a dark plate, so that it reads
    // over any picture, sized in logical pixels, so that it grows with the
    // screen's scale.
    void ShowNote(const QString& Text, int Milliseconds);
    const QString& Note() const { return FNote; }

    // What shows around the picture and behind its transparent parts.
    void SetBackground(Background Shade);
    Background Shade() const { return FBackground; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QSize DeviceSize() const;
    // The picture for Qt to paint: FScreen where the picture converts, else
    // FImage.
    const QImage& ScreenImage();
    // Writes the picture's pixels at Target straight into the device that
    // Painter paints on; false, writing nothing, where that cannot be done.
    bool WriteInPlace(QPainter& Painter, const QRect& Target);
    void PaintOverlay(QPainter& Painter);
    void PaintNote(QPainter& Painter) const;
    // The note's plate in logical pixels; empty without a note.
    QRect NoteRect() const;
    // What the overlay text and the note may cover, in logical pixels.
    QRect OverlayArea() const;

    ::Picture FPicture;
    QImage FImage;  // FPicture, for Qt
    QImage FScreen; // FImage in the screen's format where it converts, made for a paint that cannot write in place
    QImage FShrunk; // FImage shrunk to FShrunkFor
    QSize FShrunkFor;
    QRect FSelection;
    std::optional<DisplayMapping> FPreview;
    Size FPreviewSize;
    QString FOverlay;
    QString FNote;
    struct MeasuredNote
    {
        QString Text;
        QFont Font;
        QRect Plate;
    };
    mutable MeasuredNote FNoteMeasured; // NoteRect's last answer
    QTimer* FNoteTimer = nullptr;
    Background FBackground = Background::Grey;
};

// The device pixels of Next (the next view's place) that a preview of a
// picture of size Shown, placed by Mapping, paints whatever the picture's
// pixels: none where the picture does not reach.
QRect PreviewCover(const DisplayMapping& Mapping, QSize Shown, const QRect& Next);

// A picture shrunk to fit Bounds with its aspect kept; a 1-bit picture is
// averaged into grey levels so that fine lines stay visible.
QImage ShrinkForView(const QImage& Picture, QSize Bounds);
