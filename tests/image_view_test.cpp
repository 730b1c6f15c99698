// The picture area: its preview of the next view (the picture shown so far,
// scaled and moved where the next view will have it, over the background
// wherever it does not cover a pixel) and the zoom level's note.

#include "bmp_fixture.h"
#include "ui/image_view.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cstring>

namespace {

constexpr QRgb Unpainted = 0xFFFF00FFu;

// The picture of W x H pixels, each pixel's colour its place.
::Picture Placed(int W, int H)
{
    ::Picture Shown(W, H, PixelFormat::Bgr24);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const Rgb Colour = fixture::Pattern(X, Y);
            const std::uint8_t Bgr[3] = {static_cast<std::uint8_t>(BlueOf(Colour)),
                                         static_cast<std::uint8_t>(GreenOf(Colour)),
                                         static_cast<std::uint8_t>(RedOf(Colour))};
            std::memcpy(Shown.Row(Y) + 3 * X, Bgr, 3);
        }
    return Shown;
}

} // namespace

TEST(ImageView, APreviewPaintsEveryPixelAsTheBackgroundUnderThePictureWould)
{
    // Beside the preview as the background filled first and the picture
    // drawn over it makes it: the same pixels, none left unpainted.
    struct Case
    {
        const char* What;
        Size Next;
        DisplayMapping Mapping;
    };
    const Case Cases[] = {
        {"zoomed in about a point", {60, 40}, {1.25, 1.25, -7.3, -4.6}},
        {"zoomed out: background around it", {60, 40}, {0.8, 0.8, 5.5, 3.25}},
        {"zoomed out, its edges short of a pixel's middle", {60, 40}, {0.8, 0.8, 2.2, 1.1}},
        {"moved by a fraction, past the edge", {60, 40}, {1, 1, 10.5, -6.5}},
        {"a smaller next view", {36, 40}, {0.6, 1.0, 0.4, 0}},
        {"gone from the next view", {60, 40}, {1, 1, 70, 0}},
        {"stretched one way", {60, 40}, {3.3, 0.7, -20.2, 2.9}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        ImageView View;
        View.resize(60, 40);
        View.SetPicture(Placed(60, 40));
        View.SetPreview(C.Mapping, C.Next);
        QImage Got(60, 40, QImage::Format_ARGB32_Premultiplied);
        Got.fill(Unpainted);
        View.render(&Got, QPoint(), QRegion(), QWidget::DrawChildren);

        QImage Want(60, 40, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter Painter(&Want);
            PaintBackground(Painter, Want.rect(), View.Shade());
            const ClientRect Next = PictureAreaIn(C.Next, {60, 40}).Rect;
            Painter.setClipRect(QRect(Next.Left, Next.Top, Next.Width(), Next.Height()));
            Painter.translate(Next.Left + C.Mapping.OffsetX, Next.Top + C.Mapping.OffsetY);
            Painter.scale(C.Mapping.ScaleX, C.Mapping.ScaleY);
            Painter.drawImage(QPoint(0, 0), View.Picture());
        }
        for (int Y = 0; Y < 40; ++Y)
            for (int X = 0; X < 60; ++X)
                ASSERT_EQ(Got.pixel(X, Y), Want.pixel(X, Y)) << X << ", " << Y;
    }
}

TEST(ImageView, TheZoomLevelsNoteFitsItsTextAndFontAfterEveryChange)
{
    // One view through every step beside a new view at each: the same
    // pixels, the plate as wide and high as its text in its font.
    auto Shows = [](ImageView& View) {
        QImage Shot(80, 50, QImage::Format_ARGB32_Premultiplied);
        Shot.fill(Unpainted);
        View.render(&Shot, QPoint(), QRegion(), QWidget::DrawChildren);
        return Shot;
    };
    QFont Spaced;
    Spaced.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    const struct
    {
        const char* Text;
        bool SpacedFont;
    } Steps[] = {{"31%", false}, {"12.5%", false}, {"8:1", false}, {"8:1", true}, {"100%", true}, {"31%", false}};
    ImageView Kept;
    Kept.resize(80, 50);
    Kept.SetPicture(Placed(80, 50));
    for (const auto& Step : Steps) {
        SCOPED_TRACE(Step.Text + std::string(Step.SpacedFont ? ", letters spaced" : ""));
        ImageView New;
        New.resize(80, 50);
        New.SetPicture(Placed(80, 50));
        for (ImageView* View : {&Kept, &New}) {
            View->setFont(Step.SpacedFont ? Spaced : QFont());
            View->ShowNote(QString::fromLatin1(Step.Text), 60000);
        }
        ASSERT_EQ(Shows(Kept), Shows(New));
    }
}
