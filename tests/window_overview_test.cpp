// The overview in the window: a small copy of the whole picture over the
// bottom-right corner of a view that shows part of it, the view's rectangle
// on it, a click or a drag in it moving the view there, N hiding and showing
// it, read once per file and never part of the picture saved or copied.

#include "explore/overview.h"
#include "gui_fixture.h"
#include "ui/overview.h"
#include "ui/shortcut_keys.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QSettings>
#include <QTimer>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// The file pixel whose colour fixture::Pattern gives.
QPoint FilePixelOf(QRgb C) { return {qRed(C) + (qBlue(C) >> 4) * 256, qGreen(C) + (qBlue(C) & 15) * 256}; }

class OverviewTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        QObject::connect(Form.get(), &TKavelin10_MainForm::OverviewLoaded, Form.get(), [this] { ++Reads; });
    }

    OverviewPanel* Panel() const { return Form->Overview(); }
    bool Shown() const { return Panel()->isVisible(); }

    // The file pixel that the overview shows at its pixel P, and the one the
    // view shows at display pixel P.
    QPoint OverviewShows(QPoint P) const { return FilePixelOf(Panel()->Shown().Pixel(P.x(), P.y())); }
    QPoint ViewShows(QPoint P) const { return FilePixelOf(Form->Picture().pixel(P)); }

    // Where overview pixel P is drawn in the window (one device pixel a
    // pixel here).
    QPoint InWindow(QPoint P) const { return Panel()->mapTo(Form.get(), Panel()->PictureRect().topLeft() + P); }

    // Through the window, as the platform delivers them: to the widget under
    // the pointer.
    void Press(QPoint At, Qt::MouseButton Button = Qt::LeftButton)
    {
        QTest::mousePress(Form->windowHandle(), Button, Qt::NoModifier, At);
    }
    void MoveTo(QPoint At, Qt::MouseButtons Held)
    {
        QMouseEvent Move(QEvent::MouseMove, At, Form->mapToGlobal(At), Qt::NoButton, Held, Qt::NoModifier);
        QApplication::sendEvent(Form->windowHandle(), &Move);
    }
    void Release(QPoint At, Qt::MouseButton Button = Qt::LeftButton)
    {
        QTest::mouseRelease(Form->windowHandle(), Button, Qt::NoModifier, At);
    }

    // Wheel notches over At: in, or out for a negative count.
    void Zoom(int Notches, QPoint At = {150, 100})
    {
        for (int I = 0; I < std::abs(Notches); ++I)
            Wheel(At, Notches > 0 ? 120 : -120);
    }

    // The middle of View's display: where a click on the overview puts the
    // point it stands for.
    static Point MiddleOf(const View& Shown) { return {Shown.Display.Width / 2, Shown.Display.Height / 2}; }

    // The point that overview pixel P stands for, in file pixels from the
    // picture's top-left corner: its share of the overview's sides.
    QPointF PointOf(QPoint P) const
    {
        const ::Picture& Small = Panel()->Shown();
        return {(P.x() + 0.5) * Form->Geometry().Width / Small.Width(),
                (P.y() + 0.5) * Form->Geometry().Height / Small.Height()};
    }

    // The point of the picture under the middle of the view (its middle
    // display pixel's sample, rows from the top), and the file pixel there.
    QPointF Middle() const
    {
        const FilePoint At = PositionAt(Form->ShownView(), MiddleOf(Form->ShownView()));
        const double Unit = 65536;
        return {static_cast<double>(At.X) / Unit, Form->Geometry().Height - static_cast<double>(At.Y) / Unit};
    }
    QPoint MiddlePixel() const
    {
        const FilePoint At = PositionAt(Form->ShownView(), MiddleOf(Form->ShownView()));
        return {static_cast<int>(At.X >> 16), static_cast<int>(Form->Geometry().Height - 1 - (At.Y >> 16))};
    }

    int Reads = 0;
};

TEST_F(OverviewTest, ShowsOnAViewOfPartOfThePictureAndNotOnTheWholePicture)
{
    const struct
    {
        const char* Name;
        std::function<void()> Step;
        bool Shown;
    } Steps[] = {
        {"the picture opened, fitted", [&] { OpenMap(); }, false},
        {"zoomed in", [&] { Zoom(2); }, true},
        {"fitted again (0)", [&] { QTest::keyClick(Form.get(), Qt::Key_0); }, false},
        {"1:1 of the large picture", [&] { QTest::keyClick(Form.get(), Qt::Key_1); }, true},
        {"moved", [&] { Form->PanBy(-40, -30); }, true},
        {"reloaded", [&] { Form->NRefresh->trigger(); }, false},
        {"a fragment", [&] { Drag({40, 30}, {120, 90}); }, true},
        {"zoomed out to the whole picture", [&] { Zoom(-20); }, false},
        {"closed", [&] { Form->NClose->trigger(); }, false},
        {"a small picture", [&] { Form->OpenImage(Write("small.bmp", Picture(20, 10))); }, false},
        {"it enlarged 8 times: still the whole picture", [&] { Zoom(10); }, false},
    };
    for (const auto& Step : Steps) {
        SCOPED_TRACE(Step.Name);
        Step.Step();
        EXPECT_EQ(Shown(), Step.Shown);
    }
    EXPECT_TRUE(Errors.empty());
    EXPECT_TRUE(Messages.empty());
}

// The overview lies over the picture area's bottom-right corner, at most a
// fifth of its sides with a thin frame; it is the whole picture sampled.
TEST_F(OverviewTest, IsTheWholePictureSmallInTheBottomRightCorner)
{
    OpenMap();
    Zoom(3);
    ASSERT_TRUE(Shown());
    const ::Picture& Small = Panel()->Shown();
    ASSERT_EQ(Small.Size(), (Size{60, 40}));
    for (const QPoint P : {QPoint(0, 0), QPoint(59, 0), QPoint(17, 23), QPoint(59, 39)})
        EXPECT_EQ(OverviewShows(P), QPoint(P.x() * 20, P.y() * 20 + 19)) << P.x() << "," << P.y();
    const QRect Box = Panel()->geometry();
    const QRect Area = Form->View()->rect();
    EXPECT_TRUE(Area.contains(Box));
    EXPECT_LE(Box.width(), Area.width() / 5 + 4);
    EXPECT_LE(Box.height(), Area.height() / 5 + 4);
    EXPECT_GE(Box.left(), Area.width() * 3 / 4);
    EXPECT_GE(Box.top(), Area.height() * 3 / 4);
    // Drawn over the picture: a white line around the overview's pixels, a
    // black one around that.
    const QImage Drawn = Form->View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint Corner = InWindow({0, 0});
    EXPECT_EQ(Drawn.pixel(Corner), Small.Pixel(0, 0) | 0xFF000000);
    EXPECT_EQ(Drawn.pixel(Corner - QPoint(1, 1)), qRgb(255, 255, 255));
    EXPECT_EQ(Drawn.pixel(Corner - QPoint(2, 2)), qRgb(0, 0, 0));
    EXPECT_EQ(Drawn.pixel(InWindow({59, 39}) + QPoint(1, 1)), qRgb(255, 255, 255));
    // Beside it the view's pixels.
    EXPECT_EQ(Drawn.pixel(Corner - QPoint(3, 3)), Form->Picture().pixel(Corner - QPoint(3, 3)));
}

// The view's rectangle is drawn around the overview pixels whose cells hold
// the view's file pixels, for views of the picture and for a fragment.
TEST_F(OverviewTest, ItsRectangleIsWhereTheViewIs)
{
    OpenMap();
    const struct
    {
        const char* Name;
        std::function<void()> Step;
    } Views[] = {
        {"zoomed in", [&] { Zoom(2, {100, 70}); }},
        {"1:1", [&] { QTest::keyClick(Form.get(), Qt::Key_1); }},
        {"moved", [&] { Form->PanBy(97, -41); }},
        {"8:1 in the top-left corner", [&] { Zoom(20, {3, 3}); }},
        {"a fragment, fitted", [&] { Form->NRefresh->trigger(); Drag({40, 30}, {140, 110}); }},
        {"a fragment at 1:1", [&] { Form->NRefresh->trigger(); Drag({200, 120}, {260, 170}); }},
    };
    for (const auto& Step : Views) {
        SCOPED_TRACE(Step.Name);
        Step.Step();
        ASSERT_TRUE(Shown());
        // The view's file pixels, from those its corner pixels show (rows
        // from the top), each display pixel's cell reaching up to a display
        // step further right and up.
        const QImage& Picture = Form->Picture();
        const QPoint First = ViewShows({0, 0}), Last = ViewShows({Picture.width() - 1, Picture.height() - 1});
        const int Reach = static_cast<int>(std::ceil(1 / Form->ShownView().Scale()));
        const ClientRect Mark = Panel()->Mark();
        // An overview pixel's cell runs from the file pixel it shows to the
        // next one's (columns), from the one above the next row's to its own
        // (rows): the edge pixels of the mark hold the view's edges.
        auto Column = [&](int X) { return X >= 60 ? 1200 : OverviewShows({X, 0}).x(); };
        auto Row = [&](int Y) { return Y < 0 ? -1 : OverviewShows({0, Y}).y(); };
        EXPECT_LE(Column(Mark.Left), First.x());
        EXPECT_LE(First.x(), Column(Mark.Left + 1));
        EXPECT_LE(Column(Mark.Right - 1), Last.x() + Reach);
        EXPECT_LE(Last.x(), Column(Mark.Right));
        EXPECT_LE(Row(Mark.Top - 1), First.y());
        EXPECT_LE(First.y() - Reach, Row(Mark.Top));
        EXPECT_LE(Row(Mark.Bottom - 2), Last.y());
        EXPECT_LE(Last.y(), Row(Mark.Bottom - 1));
        // And it is what the window shows: an amber line just outside.
        const QImage Drawn = Form->View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint Inside = InWindow({Mark.Left, Mark.Top});
        if (Mark.Left > 0) {
            EXPECT_EQ(Drawn.pixel(Inside + QPoint(-1, 0)), qRgb(255, 192, 64));
        }
        if (Mark.Top > 0) {
            EXPECT_EQ(Drawn.pixel(Inside + QPoint(0, -1)), qRgb(255, 192, 64));
        }
        EXPECT_EQ(Drawn.pixel(Inside), Panel()->Shown().Pixel(Mark.Left, Mark.Top) | 0xFF000000);
    }

    // While a view is read, its rectangle is already where the view will be
    // (the picture shown so far is drawn there too); zoomed out to the whole
    // picture, the overview goes at once.
    Form->NRefresh->trigger();
    Zoom(3);
    Form->Frame = std::chrono::milliseconds(0); // every row lets the window live
    const ImageGeometry G = Form->Geometry();
    const View Next = ZoomView(Form->ShownView(), G, {300, 200}, {150, 100}, 1.25, false);
    const ClientRect Before = Panel()->Mark();
    std::optional<ClientRect> During;
    QTimer::singleShot(0, Form.get(), [&] { During = Panel()->Mark(); });
    Zoom(1);
    ASSERT_TRUE(During);
    EXPECT_NE(*During, Before);
    EXPECT_EQ(*During, OverviewMark(OverviewView(G, {60, 40}), G, FileRectOf(Next, G)));
    std::optional<bool> ShownDuring;
    QTimer::singleShot(0, Form.get(), [&] { ShownDuring = Shown(); });
    QTest::keyClick(Form.get(), Qt::Key_0);
    ASSERT_TRUE(ShownDuring);
    EXPECT_FALSE(*ShownDuring);
}

// A click in the overview centres the view on the point the overview pixel
// stands for, at the same scale, read as a move; a drag takes the view with
// it; a fragment's view becomes a view of the picture there.
TEST_F(OverviewTest, AClickOrADragInItCentresTheViewThere)
{
    OpenMap();
    Zoom(20); // 8:1: 37.5 x 25 file pixels of the picture's 1200 x 800
    ASSERT_EQ(Form->ShownView().Scale(), 8.0);
    ASSERT_TRUE(Shown());
    auto ExpectCentredOn = [&](QPoint P) {
        // The file pixel under the middle display pixel is the one at the
        // point (at 8:1 the view is centred to an eighth of a file pixel).
        const QPointF Point = PointOf(P);
        const QPoint Pixel(static_cast<int>(std::floor(Point.x())), static_cast<int>(std::floor(Point.y())));
        EXPECT_EQ(MiddlePixel(), Pixel);
        EXPECT_EQ(ViewShows({150, 100}), Pixel);
        EXPECT_EQ(Form->ShownView().Scale(), 8.0);
    };
    const int ReadsBefore = Reads;
    QTest::mouseClick(Form->windowHandle(), Qt::LeftButton, Qt::NoModifier, InWindow({15, 10}));
    ExpectCentredOn({15, 10});
    // A pixel further: a move by 160 display pixels, of which only the strip
    // it brings in is read.
    QTest::mouseClick(Form->windowHandle(), Qt::LeftButton, Qt::NoModifier, InWindow({16, 10}));
    ExpectCentredOn({16, 10});
    EXPECT_FALSE(Form->LastViewStep().Whole);
    EXPECT_GT(Form->LastViewStep().Bytes, 0u);
    EXPECT_LE(Form->LastViewStep().Bytes, std::uint64_t(21 * 26 * 3)); // 160 x 200 display pixels, 20 x 25 file pixels
    // A drag: the view follows it, and no fragment is selected.
    Press(InWindow({30, 30}));
    ExpectCentredOn({30, 30});
    MoveTo(InWindow({35, 20}), Qt::LeftButton);
    ExpectCentredOn({35, 20});
    MoveTo(InWindow({44, 12}), Qt::LeftButton);
    Release(InWindow({44, 12}));
    ExpectCentredOn({44, 12});
    EXPECT_FALSE(Form->FragmentShown());
    EXPECT_EQ(Reads, ReadsBefore);
    // The overview's corner holds the view at the picture's.
    QTest::mouseClick(Form->windowHandle(), Qt::LeftButton, Qt::NoModifier, InWindow({0, 0}));
    EXPECT_EQ(ViewShows({0, 0}), QPoint(0, 0));
    QTest::mouseClick(Form->windowHandle(), Qt::LeftButton, Qt::NoModifier, InWindow({59, 39}));
    EXPECT_EQ(ViewShows({299, 199}), QPoint(1199, 799));

    // Shrunk, the middle lies within half a display pixel's file pixels of
    // the point.
    QTest::keyClick(Form.get(), Qt::Key_0);
    Zoom(2);
    const double Scale = Form->ShownView().Scale();
    QTest::mouseClick(Form->windowHandle(), Qt::LeftButton, Qt::NoModifier, InWindow({25, 20}));
    EXPECT_EQ(Form->ShownView().Scale(), Scale);
    EXPECT_NEAR(Middle().x(), PointOf({25, 20}).x(), 0.5 / Scale + 1);
    EXPECT_NEAR(Middle().y(), PointOf({25, 20}).y(), 0.5 / Scale + 1);

    // A fragment: the view there at the fragment's scale.
    Form->NRefresh->trigger();
    Drag({40, 30}, {140, 110});
    ASSERT_TRUE(Form->FragmentShown());
    const double FragmentScale = Form->ShownView().Scale();
    QTest::mouseClick(Form->windowHandle(), Qt::LeftButton, Qt::NoModifier, InWindow({40, 12}));
    EXPECT_FALSE(Form->FragmentShown());
    EXPECT_NEAR(Form->ShownView().Scale(), FragmentScale, 1e-9);
    EXPECT_NEAR(Middle().x(), PointOf({40, 12}).x(), 0.5 / FragmentScale + 1);
    EXPECT_NEAR(Middle().y(), PointOf({40, 12}).y(), 0.5 / FragmentScale + 1);
    EXPECT_TRUE(Errors.empty());
}

// Inside the overview no selection starts and the middle button moves
// nothing; the right button opens the menu as over the picture.
TEST_F(OverviewTest, NoSelectionOrMoveOfThePictureStartsInIt)
{
    OpenMap();
    Zoom(4);
    ASSERT_TRUE(Shown());
    // The middle button's drag from the overview onto the picture.
    const View Before = Form->ShownView();
    Press(InWindow({50, 35}), Qt::MiddleButton);
    MoveTo(InWindow({20, 10}), Qt::MiddleButton);
    MoveTo({60, 40}, Qt::MiddleButton);
    Release({60, 40}, Qt::MiddleButton);
    EXPECT_EQ(Form->ShownView(), Before);
    // The left button's drag from the overview onto the picture moves the
    // view with it, as far as the overview reaches (its top-left corner
    // here), and selects nothing.
    Press(InWindow({50, 35}));
    MoveTo({120, 90}, Qt::LeftButton);
    MoveTo({60, 40}, Qt::LeftButton);
    Release({60, 40});
    EXPECT_FALSE(Form->FragmentShown());
    EXPECT_EQ(ViewShows({0, 0}), QPoint(0, 0));
    // The same drags on the picture select and move as ever.
    const View Moved = Form->ShownView();
    Press({110, 90}, Qt::MiddleButton);
    MoveTo({100, 80}, Qt::MiddleButton);
    Release({100, 80}, Qt::MiddleButton);
    EXPECT_EQ(LatticeMove(Moved, Form->ShownView()), (Point{-10, -10}));
    int Popups = 0;
    QObject::connect(Form->PopupMenu1, &QMenu::aboutToShow, Form->PopupMenu1, [&] {
        ++Popups;
        QTimer::singleShot(0, Form->PopupMenu1, &QMenu::close);
    });
    QTest::mouseClick(Form->windowHandle(), Qt::RightButton, Qt::NoModifier, InWindow({30, 20}));
    EXPECT_EQ(Popups, 1);
    Drag({20, 20}, {120, 90});
    EXPECT_TRUE(Form->FragmentShown());
}

// N hides the overview and shows it again (in the Russian layout too); the
// option is kept with the settings, shown by default.
TEST_F(OverviewTest, NHidesAndShowsItAndTheSettingIsStored)
{
    ASSERT_TRUE(Form->NOverview->isChecked());
    OpenMap();
    Zoom(3);
    ASSERT_TRUE(Shown());
    const struct
    {
        const char* Name;
        NativeKeyCodes Codes;
        int Key;
        Qt::KeyboardModifiers Modifiers;
        std::uint32_t ScanCode;
        QString Text;
    } Presses[] = {
        {"N", NativeKeyCodes::None, Qt::Key_N, Qt::NoModifier, 0, "n"},
        {"N again", NativeKeyCodes::None, Qt::Key_N, Qt::NoModifier, 0, "n"},
        {"т, typed on the key of N in the Russian layout", NativeKeyCodes::None, Qt::Key_unknown, Qt::NoModifier, 0, "т"},
        {"Т on the key of N, X11, Caps Lock on", NativeKeyCodes::Xkb, 0x422, Qt::NoModifier, 57, "Т"},
        {"N with Caps Lock and Shift", NativeKeyCodes::None, Qt::Key_N, Qt::ShiftModifier, 0, "n"},
    };
    bool On = true;
    for (const auto& Press : Presses) {
        SCOPED_TRACE(Press.Name);
        Form->KeyCodes = Press.Codes;
        QKeyEvent Event(QEvent::KeyPress, Press.Key, Press.Modifiers, Press.ScanCode, 0, 0, Press.Text);
        QApplication::sendEvent(Form.get(), &Event);
        On = !On;
        EXPECT_EQ(Form->NOverview->isChecked(), On);
        EXPECT_EQ(Shown(), On);
        Form->UpdateMenus();
        EXPECT_EQ(Form->NOverview->text(), On ? "Overview: ON" : "Overview: OFF");
    }
    EXPECT_EQ(Reads, 1) << "read again when shown again";
    Form->NRu->trigger();
    Form->UpdateMenus();
    EXPECT_EQ(Form->NOverview->text(), "Обзор изображения: Выкл.");
    EXPECT_EQ(Form->NOverview->shortcut(), QKeySequence(Qt::Key_N));

    // Off, it is kept so and not read at all.
    ASSERT_FALSE(On);
    Form->close();
    EXPECT_EQ(QSettings(SettingsPath, QSettings::IniFormat).value("overview").toString(), "0");
    NewForm();
    QObject::connect(Form.get(), &TKavelin10_MainForm::OverviewLoaded, Form.get(), [this] { ++Reads; });
    EXPECT_FALSE(Form->NOverview->isChecked());
    Reads = 0;
    OpenMap();
    Zoom(3);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Reads, 0);
    // Shown again with N, it is read then.
    QTest::keyClick(Form.get(), Qt::Key_N);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Reads, 1);
    Form->close();
    EXPECT_EQ(QSettings(SettingsPath, QSettings::IniFormat).value("overview").toString(), "1");
}

// The overview is read once per file, after the first view of a part of it
// shows, and kept through the views that follow until another file or a
// reload; a file changed on disk is read again then. Its reads are those of
// a fitted load of its size, fewer than the fitted view's.
TEST_F(OverviewTest, IsReadOncePerFileAfterTheFirstViewShows)
{
    const QString Path = OpenMap();
    EXPECT_EQ(Reads, 0) << "no overview for the whole picture";
    bool ViewFirst = false;
    QObject::connect(Form.get(), &TKavelin10_MainForm::OverviewLoaded, Form.get(),
                     [&] { ViewFirst = Form->ShownView().Scale() > 0.3 && Form->View()->Shown().Size() == (Size{300, 200}); });
    Zoom(1);
    EXPECT_EQ(Reads, 1);
    EXPECT_TRUE(ViewFirst) << "read before the view it is shown over";
    const ImageGeometry G = Form->Geometry();
    const std::vector<FileSpan> Expected = LoadReads(OverviewLoader(G, {60, 40}), OverviewJob(G, {60, 40}));
    std::uint64_t Bytes = 0;
    for (const FileSpan& R : Expected)
        Bytes += R.Count;
    EXPECT_EQ(Form->LastOverviewRead().Bytes, Bytes);
    std::uint64_t Fitted = 0;
    for (const FileSpan& R : LoadReads(LoaderKind::Scaled24, {G, WholeImage(G), {300, 200}}))
        Fitted += R.Count;
    EXPECT_LE(Form->LastOverviewRead().Bytes * 4, Fitted);

    const struct
    {
        const char* Name;
        std::function<void()> Step;
        int Reads;
    } Steps[] = {
        {"more zooms, moves, 0 and 1", [&] { Zoom(3); Form->PanBy(30, 20); QTest::keyClick(Form.get(), Qt::Key_0);
                                             QTest::keyClick(Form.get(), Qt::Key_1); }, 1},
        {"a click in it", [&] { QTest::mouseClick(Form->windowHandle(), Qt::LeftButton, Qt::NoModifier, InWindow({5, 5})); }, 1},
        {"antialiasing", [&] { Form->NAnti->trigger(); }, 1},
        {"a filter", [&] { Form->NInc->trigger(); }, 1},
        {"a fragment of it", [&] { QTest::keyClick(Form.get(), Qt::Key_0); Drag({40, 30}, {140, 110}); }, 1},
        {"a resize", [&] { ResizePictureArea({320, 210}); QApplication::processEvents(); }, 1},
        {"a reload, zoomed", [&] { Form->NRefresh->trigger(); Zoom(2); }, 2},
        {"another file, zoomed", [&] { Form->OpenImage(Write("other.bmp", Picture(900, 700))); Zoom(2); }, 3},
        {"the first one again, zoomed", [&] { Form->OpenImage(Path); Zoom(2); }, 4},
    };
    for (const auto& Step : Steps) {
        SCOPED_TRACE(Step.Name);
        Step.Step();
        EXPECT_EQ(Reads, Step.Reads);
        EXPECT_TRUE(Shown());
    }
    // Changed on disk: the reload opens it anew, and its overview is read
    // from what it holds now.
    fixture::Bmp Changed = Picture(1200, 800);
    Changed.Pixel = [](int X, int Y) { return fixture::Pattern(1199 - X, Y); };
    ResizePictureArea({300, 200});
    QApplication::processEvents();
    fixture::WriteFile(Path, fixture::Encode(Changed));
    Form->NRefresh->trigger();
    Zoom(2);
    EXPECT_EQ(Reads, 5);
    EXPECT_EQ(OverviewShows({0, 0}), QPoint(1199, 19));
    EXPECT_TRUE(Errors.empty());
}

// A 1-bit picture's overview is averaged: fine lines keep their weight.
TEST_F(OverviewTest, AOneBitPicturesOverviewIsAveraged)
{
    Form->OpenImage(Write("mono.bmp", Picture(1200, 800, 1))); // pixel (x, y) is (x + y) mod 2
    ASSERT_EQ(Form->Picture().format(), QImage::Format_Mono);
    Zoom(3);
    ASSERT_TRUE(Shown());
    const ::Picture& Small = Panel()->Shown();
    ASSERT_EQ(Small.Size(), (Size{60, 40}));
    for (const QPoint P : {QPoint(0, 0), QPoint(31, 17), QPoint(59, 39)}) {
        const QRgb C = Small.Pixel(P.x(), P.y());
        EXPECT_NEAR(qGray(C), 128, 2) << P.x() << "," << P.y(); // black and white, half each
    }
}

// Behind the transparent parts of a picture with alpha the overview shows
// the view's background, as the view does: its transparent left column takes
// the colour chosen, its nearly opaque right one keeps the file's colour.
TEST_F(OverviewTest, APictureWithAlphaShowsTheBackgroundBehindIt)
{
    Form->OpenImage(Write("alpha.bmp", WithAlpha(1200, 800)));
    ASSERT_TRUE(Form->Picture().hasAlphaChannel());
    Zoom(3);
    ASSERT_TRUE(Shown());
    const QRect Drawn = Panel()->PictureRect();
    const QPoint Left = Drawn.topLeft() + QPoint(0, Drawn.height() / 2), Right = Left + QPoint(Drawn.width() - 1, 0);
    auto Shot = [&](QAction* TKavelin10_MainForm::*Item) {
        (Form.get()->*Item)->trigger();
        return Panel()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage OnBlack = Shot(&TKavelin10_MainForm::NBackBlack), OnWhite = Shot(&TKavelin10_MainForm::NBackWhite);
    EXPECT_EQ(OnBlack.pixel(Left), qRgb(0, 0, 0));
    EXPECT_EQ(OnWhite.pixel(Left), qRgb(255, 255, 255));
    const QRgb Dark = OnBlack.pixel(Right), Light = OnWhite.pixel(Right);
    EXPECT_LE(std::max({qRed(Light) - qRed(Dark), qGreen(Light) - qGreen(Dark), qBlue(Light) - qBlue(Dark)}), 8)
        << std::hex << Dark << " " << Light;
}

// Save and Copy take the picture the view shows, without the overview.
TEST_F(OverviewTest, SaveAndCopyTakeThePictureWithoutIt)
{
    OpenMap();
    Zoom(20);
    ASSERT_TRUE(Shown());
    const QImage Picture = Form->Picture().convertToFormat(QImage::Format_RGB32);
    const QPoint Corner = Panel()->geometry().center();
    ASSERT_NE(Form->View()->grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(Corner), Picture.pixel(Corner));
    Form->NCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), Picture);
    const QString Saved = Dir.filePath("saved.bmp");
    Form->SaveDialogHook = [Saved] { return Saved; };
    Form->NSave->trigger();
    EXPECT_EQ(QImage(Saved, "BMP").convertToFormat(QImage::Format_RGB32), Picture);
    EXPECT_EQ(FilePixelOf(Picture.pixel(299, 199)), ViewShows({299, 199}));
}

} // namespace
