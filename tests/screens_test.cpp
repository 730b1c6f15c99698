// What the window draws and opens on screens of different scale: the zoom
// level over the picture and the help window. The offscreen platform has two
// screens here (offscreen_screens.json): Plain, 1920 x 1080 pixels at 1 device
// pixel per logical pixel, and Double, of the same 1920 x 1080 device pixels
// at 2.

#include "gui_fixture.h"
#include "ui/help_form.h"
#include "ui/window_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The relative luminance of a colour, and the contrast of two colours, as
// the accessibility guidelines (WCAG 2) measure them: 1:1 to 21:1.
double Luminance(QRgb Colour)
{
    auto Linear = [](int Channel) {
        const double C = Channel / 255.0;
        return C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * Linear(qRed(Colour)) + 0.7152 * Linear(qGreen(Colour)) + 0.0722 * Linear(qBlue(Colour));
}

double Contrast(QRgb A, QRgb B)
{
    const double La = Luminance(A), Lb = Luminance(B);
    return (std::max(La, Lb) + 0.05) / (std::min(La, Lb) + 0.05);
}

// The note as a grab shows it, inside its plate: the plate's colour (the
// most frequent one) and the text's (of the colours of at least a few
// pixels, the one that stands out most from the plate).
struct DrawnNote
{
    QRgb Plate = 0;
    QRgb Ink = 0;
    int InkHeight = 0; // rows that hold text, in device pixels
    double Contrast() const { return ::Contrast(Plate, Ink); }
};

DrawnNote NoteIn(const QImage& Shot, const QRect& Plate)
{
    std::map<QRgb, int> Counts;
    for (int Y = Plate.top(); Y <= Plate.bottom(); ++Y)
        for (int X = Plate.left(); X <= Plate.right(); ++X)
            ++Counts[Shot.pixel(X, Y) | 0xFF000000u];
    DrawnNote Note;
    Note.Plate = std::max_element(Counts.begin(), Counts.end(), [](auto& A, auto& B) { return A.second < B.second; })->first;
    Note.Ink = Note.Plate;
    for (const auto& [Colour, Count] : Counts)
        if (Count >= 4 && Contrast(Colour, Note.Plate) > Note.Contrast())
            Note.Ink = Colour;
    int Top = -1, Bottom = -1;
    for (int Y = Plate.top(); Y <= Plate.bottom(); ++Y)
        for (int X = Plate.left(); X <= Plate.right(); ++X)
            if (Contrast(Shot.pixel(X, Y), Note.Plate) >= 3) {
                Top = Top < 0 ? Y : Top;
                Bottom = Y;
            }
    Note.InkHeight = Top < 0 ? 0 : Bottom - Top + 1;
    return Note;
}

// Where a grab differs from a picture of one colour in its top-left quarter:
// what is drawn over the picture there.
QRect DrawnOver(const QImage& Shot, QRgb Picture)
{
    QRect Found;
    for (int Y = 0; Y < Shot.height() / 2; ++Y)
        for (int X = 0; X < Shot.width() / 2; ++X)
            if ((Shot.pixel(X, Y) | 0xFF000000u) != (Picture | 0xFF000000u))
                Found = Found.united(QRect(X, Y, 1, 1));
    return Found;
}

class ScreensTest : public WindowTest
{
protected:
    static QScreen* Screen(const QString& Name)
    {
        for (QScreen* Each : QGuiApplication::screens())
            if (Each->name() == Name)
                return Each;
        return nullptr;
    }

    // The window shown again on Screen.
    void ShowOn(QScreen* Screen)
    {
        ASSERT_NE(Screen, nullptr);
        Form->hide();
        Form->setScreen(Screen);
        Form->move(Screen->availableGeometry().topLeft() + QPoint(100, 100));
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        ASSERT_EQ(Form->screen(), Screen);
        ASSERT_EQ(Form->devicePixelRatio(), Screen->devicePixelRatio());
    }

    // A picture of one colour, opened and fitted, with the zoom level shown.
    QImage NoteOver(QRgb Colour)
    {
        fixture::Bmp Spec = Picture(1200, 800);
        Spec.Pixel = [Colour](int, int) { return static_cast<std::uint32_t>(Colour & 0xFFFFFFu); };
        Form->OpenImage(Write(QString("%1.bmp").arg(Colour & 0xFFFFFFu, 6, 16, QChar('0')), Spec));
        Form->NFit->trigger();
        EXPECT_FALSE(Form->View()->Note().isEmpty());
        return Form->View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// The zoom level reads over any picture: its text stands out from its plate
// by at least 4.5:1 over a white, a grey and a black picture. It is sized in
// logical pixels: at 2 device pixels per logical pixel, twice as large in
// device pixels as at 1.
TEST_F(ScreensTest, TheZoomLevelReadsOverAnyPictureAndGrowsWithTheScreen)
{
    struct Drawn
    {
        QRect Plate;
        int InkHeight = 0;
    };
    std::map<QString, Drawn> On;
    for (const char* Name : {"Plain", "Double"}) {
        SCOPED_TRACE(Name);
        ShowOn(Screen(Name));
        const QImage OverWhite = NoteOver(qRgb(255, 255, 255));
        const QRect Plate = DrawnOver(OverWhite, qRgb(255, 255, 255));
        ASSERT_FALSE(Plate.isEmpty());
        for (const QRgb Picture : {qRgb(255, 255, 255), qRgb(128, 128, 128), qRgb(0, 0, 0)}) {
            SCOPED_TRACE(qGray(Picture));
            const QImage Shot = Picture == qRgb(255, 255, 255) ? OverWhite : NoteOver(Picture);
            // Inside the plate, off its edges.
            const DrawnNote Note = NoteIn(Shot, Plate.adjusted(1, 1, -1, -1));
            EXPECT_GE(Note.Contrast(), 4.5) << std::hex << Note.Ink << " on " << Note.Plate;
            if (Picture == qRgb(255, 255, 255))
                On[Name] = {Plate, Note.InkHeight};
        }
    }
    const Drawn& Plain = On["Plain"];
    const Drawn& Double = On["Double"];
    EXPECT_NEAR(Double.Plate.width(), 2 * Plain.Plate.width(), 2);
    EXPECT_NEAR(Double.Plate.height(), 2 * Plain.Plate.height(), 2);
    EXPECT_NEAR(Double.Plate.left(), 2 * Plain.Plate.left(), 1);
    EXPECT_NEAR(Double.InkHeight, 2 * Plain.InkHeight, 2);
    // Large enough to read: its text at least 9 logical pixels high.
    EXPECT_GE(Plain.InkHeight, 9);
}

// The help window shows inside the screen's available area at any scale:
// its own size where the screen has room for it, smaller where it has not.
TEST_F(ScreensTest, TheHelpWindowStaysInsideTheScreen)
{
    for (const char* Name : {"Plain", "Double"}) {
        SCOPED_TRACE(Name);
        NewForm(); // a help window of its own, placed at its first show
        QScreen* On = Screen(Name);
        ShowOn(On);
        Form->NHelp->trigger();
        auto* Help = Form->findChild<THelpForm*>();
        ASSERT_NE(Help, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Help));
        EXPECT_EQ(Help->screen(), On);
        const QRect Area = On->availableGeometry();
        EXPECT_TRUE(Area.contains(Help->frameGeometry()))
            << Help->frameGeometry().x() << "," << Help->frameGeometry().y() << " "
            << Help->frameGeometry().width() << " x " << Help->frameGeometry().height() << " in "
            << Area.width() << " x " << Area.height();
        if (On->devicePixelRatio() == 1) {
            EXPECT_EQ(Help->size(), QSize(560, 600));
        } else {
            // As tall as the screen allows.
            EXPECT_GE(Help->frameGeometry().height(), Area.height() - 2);
            EXPECT_EQ(Help->width(), 560);
        }
    }
}

// A window kept inside an area moves in where it reaches out, and is made
// smaller where it is larger; one inside stays as it is.
TEST(KeptInside, MovesAndShrinksAWindowIntoTheArea)
{
    const QRect Area(1920, 0, 960, 540);
    const struct
    {
        QRect Outer, Kept;
    } Cases[] = {
        {{2000, 100, 300, 200}, {2000, 100, 300, 200}}, // inside
        {{1800, -50, 300, 200}, {1920, 0, 300, 200}},   // above and left of it
        {{2800, 500, 300, 200}, {2580, 340, 300, 200}}, // below and right of it
        {{2200, -30, 564, 604}, {2200, 0, 564, 540}},   // taller than the area
        {{1000, 10, 1200, 300}, {1920, 10, 960, 300}},  // wider, and left of it
    };
    for (const auto& C : Cases)
        EXPECT_EQ(KeptInside(C.Outer, Area), C.Kept) << C.Outer.x() << "," << C.Outer.y();
}

} // namespace

int main(int argc, char* argv[])
{
    // The offscreen platform warns about window operations it does without.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& Text) {
        if (!Text.startsWith("This plugin does not support"))
            fprintf(stderr, "%s\n", qPrintable(Text));
    });
    return fixture::RunTests<QApplication>(argc, argv);
}
