// Exploring in the window: the wheel zooms about the pointer, the middle
// button moves the picture, 0 fits and 1 shows 1:1, and what the rest of the
// window makes of a view: caption, filters, selection, resize, information.

#include "explore/explore.h"
#include "filters/contrast.h"
#include "folder/paths.h"
#include "gui_fixture.h"
#include "programs.h"
#include "ui/image_view.h"
#include "ui/overview.h"
#include "viewer/row_source.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QWheelEvent>

#include <functional>

namespace {

constexpr std::uint64_t One = std::uint64_t{1} << 16;

class ExploreTest : public WindowTest
{
protected:
    ImageGeometry Geometry() const { return Form->Geometry(); }

    void Key(Qt::Key Code, const QString& Text)
    {
        QKeyEvent Press(QEvent::KeyPress, Code, Qt::NoModifier, Text);
        QApplication::sendEvent(Form.get(), &Press);
    }

    // The picture the view shows, read afresh.
    ::Picture Fresh(const View& Shown)
    {
        FileSource Source(NativePath(Form->FileName()));
        ::Picture Display;
        struct : LoadProgress
        {
            bool RowDone(std::int64_t, std::int64_t, bool) override { return true; }
        } Progress;
        const ImageGeometry G = Geometry();
        StartView(G, Shown, Display);
        LoadViewStrip(G, Shown, {0, 0, Shown.Display.Width, Shown.Display.Height}, Source, Display, Progress);
        return Display;
    }
};

TEST_F(ExploreTest, TheWheelZoomsAboutThePointerAndTheFileIsReadForEveryView)
{
    OpenMap();
    const View Fitted = Form->ShownView();
    const QPoint At(100, 70);
    const FilePoint Under = PositionAt(Fitted, {At.x(), At.y()});
    Wheel(At, 120);
    const View In = Form->ShownView();
    EXPECT_NEAR(In.Scale(), Fitted.Scale() * 1.25, 0.01);
    const FilePoint Still = PositionAt(In, {At.x(), At.y()});
    EXPECT_NEAR(static_cast<double>(Still.X), static_cast<double>(Under.X), static_cast<double>(In.StepX));
    EXPECT_NEAR(static_cast<double>(Still.Y), static_cast<double>(Under.Y), static_cast<double>(In.StepY));
    EXPECT_TRUE(Form->Exploring());
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp+]");
    EXPECT_TRUE(Form->View()->Shown() == Fresh(In));
    // A finer wheel zooms in proportion; out past the fitted picture stops
    // there, with the caption of the whole picture.
    Wheel(At, 60);
    EXPECT_NEAR(Form->ShownView().Scale(), In.Scale() * std::sqrt(1.25), 0.01);
    for (int Notch = 0; Notch < 5; ++Notch)
        Wheel(At, -120);
    EXPECT_EQ(Form->ShownView(), Fitted);
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp]");
    EXPECT_EQ(Form->Picture().size(), QSize(300, 200));
}

TEST_F(ExploreTest, TheMiddleButtonMovesThePictureByTheDrag)
{
    OpenMap();
    Key(Qt::Key_1, "1");
    const View Before = Form->ShownView();
    ASSERT_EQ(Before.StepX, One);
    const QImage Shown = Form->Picture().copy();
    QWidget* View = Form->View();
    QTest::mousePress(View, Qt::MiddleButton, Qt::NoModifier, QPoint(150, 100));
    QMouseEvent Move(QEvent::MouseMove, QPointF(180, 120), View->mapToGlobal(QPointF(180, 120)), Qt::NoButton,
                     Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(View, &Move);
    QTest::mouseRelease(View, Qt::MiddleButton, Qt::NoModifier, QPoint(180, 120));
    EXPECT_EQ(LatticeMove(Before, Form->ShownView()), (Point{30, 20}));
    // The pixels moved with the pointer; the rest was read.
    for (const QPoint P : {QPoint(0, 0), QPoint(100, 50), QPoint(269, 179)})
        EXPECT_EQ(Form->Picture().pixel(P + QPoint(30, 20)), Shown.pixel(P)) << P.x() << "," << P.y();
    EXPECT_TRUE(Form->View()->Shown() == Fresh(Form->ShownView()));
    EXPECT_FALSE(Form->LastViewStep().Whole);
    EXPECT_EQ(Form->LastViewStep().Bytes, std::uint64_t(30 * 200 + 20 * 270) * 3);
}

// A run-length file is indexed once when it is opened: every view after
// that decodes the rows it shows, the same pixels as a fresh read.
TEST_F(ExploreTest, ARunLengthFileIsExploredAsAnyOther)
{
    fixture::Bmp Runs = Picture(1200, 800, 8);
    Runs.Compression = 1;
    Runs.Pixel = [](int X, int Y) { return static_cast<std::uint32_t>((X / 7 + Y / 3) & 255); };
    Form->OpenImage(Write("runs.bmp", Runs));
    ASSERT_EQ(Form->Picture().size(), QSize(300, 200));
    ASSERT_TRUE(Form->Geometry().Runs);
    for (int Notch = 0; Notch < 4; ++Notch)
        Wheel({120, 80}, 120);
    EXPECT_TRUE(Form->View()->Shown() == Fresh(Form->ShownView()));
    QWidget* View = Form->View();
    QTest::mousePress(View, Qt::MiddleButton, Qt::NoModifier, QPoint(150, 100));
    QMouseEvent Move(QEvent::MouseMove, QPointF(110, 140), View->mapToGlobal(QPointF(110, 140)), Qt::NoButton,
                     Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(View, &Move);
    QTest::mouseRelease(View, Qt::MiddleButton, Qt::NoModifier, QPoint(110, 140));
    EXPECT_FALSE(Form->LastViewStep().Whole);
    EXPECT_TRUE(Form->View()->Shown() == Fresh(Form->ShownView()));
    Form->NAnti->trigger();
    Wheel({120, 80}, -120);
    EXPECT_EQ(Form->Picture().format(), QImage::Format_BGR888) << "smoothed";
    EXPECT_TRUE(Form->View()->Shown() == Fresh(Form->ShownView()));
}

TEST_F(ExploreTest, ZeroFitsAndOneShowsFilePixelsAtTheCentre)
{
    OpenMap();
    Key(Qt::Key_1, "1");
    const View Real = Form->ShownView();
    EXPECT_EQ(Real.StepX, One);
    EXPECT_EQ(Form->Picture().size(), QSize(300, 200));
    // The file pixel at the centre of the display is one of the four at the
    // picture's centre.
    const QRgb Middle = Form->Picture().pixel(150, 100);
    EXPECT_TRUE(Middle == fixture::Pattern(599, 399) || Middle == fixture::Pattern(600, 399) ||
                Middle == fixture::Pattern(599, 400) || Middle == fixture::Pattern(600, 400))
        << std::hex << Middle;
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp+]");
    Key(Qt::Key_0, "0");
    EXPECT_EQ(Form->ShownView(), PartView(Geometry(), WholeImage(Geometry()), {300, 200}, false));
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp]");
    // Both in the menu, with their keys; disabled with no picture.
    EXPECT_EQ(Form->NFit->shortcut(), QKeySequence(Qt::Key_0));
    EXPECT_EQ(Form->NActual->shortcut(), QKeySequence(Qt::Key_1));
    Form->NCloseClick();
    Form->UpdateMenus();
    EXPECT_FALSE(Form->NFit->isEnabled());
    EXPECT_FALSE(Form->NActual->isEnabled());
}

TEST_F(ExploreTest, FiltersFollowTheViewsUntilAReload)
{
    OpenMap();
    Key(Qt::Key_Equal, "=");
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp*]");
    Wheel({150, 100}, 240);
    // The new view read, then given the same step.
    ::Picture Expected = Fresh(Form->ShownView());
    IncreaseContrast(Expected);
    EXPECT_TRUE(Form->View()->Shown() == Expected);
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp*]");
    // A reload shows the whole picture as loaded, unfiltered.
    Key(Qt::Key_Backspace, "");
    EXPECT_FALSE(Form->Exploring());
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp]");
    Wheel({150, 100}, 120);
    EXPECT_TRUE(Form->View()->Shown() == Fresh(Form->ShownView()));
    // With autocontrast on, every new view is stretched.
    Form->NDoAuto->trigger();
    Wheel({150, 100}, 120);
    ::Picture Stretched = Fresh(Form->ShownView());
    AutoLevels(Stretched);
    EXPECT_TRUE(Form->View()->Shown() == Stretched);
}

TEST_F(ExploreTest, ASelectionOnAZoomedViewZoomsToWhatWasSelected)
{
    OpenMap();
    Key(Qt::Key_1, "1");
    const Fragment Area = FileRectOf(Form->ShownView(), Geometry());
    QWidget* View = Form->View();
    QTest::mousePress(View, Qt::LeftButton, Qt::NoModifier, QPoint(50, 40));
    QTest::mouseMove(View, QPoint(100, 70));
    QTest::mouseMove(View, QPoint(150, 100));
    QTest::mouseRelease(View, Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
    ASSERT_TRUE(Form->FragmentShown());
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp+]");
    // 100 x 60 file pixels at 1:1, from the view's corner on, shown at full size.
    EXPECT_EQ(Form->Picture().size(), QSize(100, 60));
    EXPECT_EQ(Form->Picture().pixel(0, 0), fixture::Pattern(static_cast<int>(Area.Left) + 50, static_cast<int>(Area.Top) + 40));
}

TEST_F(ExploreTest, AResizeKeepsTheViewsCentreAndScaleAndTheInformationBoxShowsIt)
{
    OpenMap();
    Wheel({150, 100}, 360);
    const View Before = Form->ShownView();
    const FilePoint Centre = PositionAt(Before, {150, 100});
    ResizePictureArea({400, 300});
    QCoreApplication::processEvents();
    const View After = Form->ShownView();
    EXPECT_EQ(After.StepX, Before.StepX);
    EXPECT_EQ(After.Display, (Size{400, 300}));
    const FilePoint Still = PositionAt(After, {200, 150});
    EXPECT_NEAR(static_cast<double>(Still.X), static_cast<double>(Centre.X), static_cast<double>(One));
    EXPECT_NEAR(static_cast<double>(Still.Y), static_cast<double>(Centre.Y), static_cast<double>(One));
    // The view's parameters, which kavelin-render --view takes, and its area.
    Form->NInfo->trigger();
    ASSERT_EQ(Messages.size(), 1u);
    const QString Text = Messages[0].Text;
    const Fragment Area = FileRectOf(After, Geometry());
    EXPECT_TRUE(Text.contains(QStringLiteral("View (left, top, scale): ") +
                              QString::fromStdString(ViewParameters(After, Geometry()))))
        << Text.toStdString();
    EXPECT_TRUE(Text.contains(
        QStringLiteral("Shown area: %1,%2 - %3,%4 pix").arg(Area.Left).arg(Area.Top).arg(Area.Right).arg(Area.Bottom)))
        << Text.toStdString();
}

TEST_F(ExploreTest, KavelinRenderReproducesAViewFromItsParameters)
{
    const QString Path = OpenMap();
    // Zoomed and moved; or a tall fragment selected, fitted to the
    // selection, then moved.
    const std::function<void()> Ways[] = {[&] {
                                              Wheel({80, 60}, 120);
                                              Wheel({200, 150}, 120);
                                          },
                                          [&] {
                                              QWidget* View = Form->View();
                                              QTest::mousePress(View, Qt::LeftButton, Qt::NoModifier, QPoint(50, 30));
                                              QTest::mouseMove(View, QPoint(70, 100));
                                              QTest::mouseRelease(View, Qt::LeftButton, Qt::NoModifier, QPoint(90, 170));
                                              ASSERT_TRUE(Form->FragmentShown());
                                          }};
    for (const bool Smooth : {false, true})
        for (const auto& Way : Ways) {
            SCOPED_TRACE(Smooth ? "antialiasing" : "sampling");
            if (Form->NAnti->isChecked() != Smooth)
                Form->NAnti->trigger();
            Key(Qt::Key_0, "0");
            Way();
            Form->PanBy(-17, 9);
            ASSERT_TRUE(Form->Exploring());
            const QString Parameters = QString::fromStdString(ViewParameters(Form->ShownView(), Geometry()));
            const QString Output = Dir.filePath("view.bmp");
            QStringList Args = {"--client", "300x200", "--view", Parameters, Path, Output};
            if (Smooth)
                Args.prepend("--smooth");
            QProcess Render;
            Render.start(fixture::BuiltProgram(KAVELIN_RENDER), Args);
            ASSERT_TRUE(Render.waitForFinished(30000));
            ASSERT_EQ(Render.exitCode(), 0) << Render.readAllStandardError().toStdString();
            const QImage Written(Output, "BMP");
            ASSERT_EQ(Written.size(), Form->Picture().size()) << Parameters.toStdString();
            EXPECT_TRUE(Written.convertToFormat(QImage::Format_RGB32) == Form->Picture().convertToFormat(QImage::Format_RGB32))
                << Parameters.toStdString();
        }
}

TEST_F(ExploreTest, ZoomsWaitForWhatReplacesOrIsDrawnOverThePicture)
{
    OpenMap();
    const QString Second = Write("second.bmp", Picture(900, 600));
    Form->Frame = std::chrono::milliseconds(0);
    // A wheel that arrives while another file is being opened does not stop
    // that open: it zooms the picture the open shows.
    QApplication::postEvent(Form->View(), new QWheelEvent(QPointF(100, 70), Form->View()->mapToGlobal(QPointF(100, 70)),
                                                          QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                                                          Qt::NoScrollPhase, false));
    Form->OpenImage(Second);
    EXPECT_EQ(Form->FileName(), Second);
    EXPECT_TRUE(Form->Exploring());
    EXPECT_NEAR(Form->ShownView().Scale(), 300.0 / 900 * 1.25, 1e-3);
    Key(Qt::Key_0, "0");
    EXPECT_EQ(Form->Picture().size(), QSize(300, 200));

    // A wheel during a selection's drag leaves the picture the selection is
    // drawn over: the release zooms to what was drawn, file pixels 300,150
    // to 600,450.
    QWidget* View = Form->View();
    QTest::mousePress(View, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    QTest::mouseMove(View, QPoint(150, 100));
    Wheel(QPoint(150, 100), 360);
    QTest::mouseMove(View, QPoint(200, 150));
    QTest::mouseRelease(View, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    ASSERT_TRUE(Form->FragmentShown());
    EXPECT_FALSE(Form->Exploring());
    EXPECT_EQ(Form->ShownView(), PartView(Geometry(), {300, 150, 600, 450}, {300, 200}, false));
}

TEST_F(ExploreTest, AViewReadStoppedByAnotherRequestLeavesThePictureAsItWas)
{
    OpenMap();
    Key(Qt::Key_1, "1");
    const View OneToOne = Form->ShownView();
    const QImage Drawn = Form->View()->grab().toImage();
    // The open dialog, cancelled, stops the read of the zoomed-out view at
    // its first row, after the preview of it was drawn.
    Form->OpenDialogHook = [] { return QString(); };
    Form->Frame = std::chrono::milliseconds(0);
    QMetaObject::invokeMethod(Form.get(), [this] { Form->NOpenClick(); }, Qt::QueuedConnection);
    Wheel(QPoint(100, 70), -120);
    EXPECT_EQ(Form->ShownView(), OneToOne);
    EXPECT_EQ(Form->View()->grab().toImage(), Drawn) << "no preview of the view that was not read";
    // The next zoom goes from the view shown.
    Wheel(QPoint(100, 70), 120);
    EXPECT_EQ(Form->ShownView(), ZoomView(OneToOne, Geometry(), {300, 200}, {100, 70}, 1.25, false));
}

TEST_F(ExploreTest, AOneBitPictureZoomsFromMemory)
{
    Form->OpenImage(Write("mono.bmp", Picture(1200, 800, 1)));
    ASSERT_EQ(Form->Picture().format(), QImage::Format_Mono);
    ASSERT_EQ(Form->Picture().size(), QSize(1200, 800)); // held whole, shown shrunk
    Key(Qt::Key_1, "1");
    EXPECT_EQ(Form->Picture().format(), QImage::Format_Mono);
    EXPECT_EQ(Form->Picture().size(), QSize(300, 200));
    // Pixel (x, y) of the picture is (x + y) mod 2: a chequerboard at 1:1.
    EXPECT_NE(Form->Picture().pixel(0, 0), Form->Picture().pixel(1, 0));
    EXPECT_EQ(Form->Picture().pixel(0, 0), Form->Picture().pixel(1, 1));
    Key(Qt::Key_0, "0");
    EXPECT_EQ(Form->Picture().size(), QSize(1200, 800));
}

} // namespace

TEST_F(ExploreTest, TheWindowHoldsTheShownPicturesOwnPixelsAfterEveryStep)
{
    // What the window's backing store holds, where the view writes a picture
    // in place: the shown picture's pixels, after an open, notches in and
    // out, a move and the repaint of the zoom level's note alone; of a
    // 24-bit picture and an 8-bit one. The top rows (the note's) and the
    // overview are left out.
    for (const int Bits : {24, 8}) {
        SCOPED_TRACE(testing::Message() << Bits << " bits");
        Form->OpenImage(Write(QStringLiteral("map%1.bmp").arg(Bits), Picture(1200, 800, Bits)));
        auto ExpectShown = [&](const char* Step) {
            QCoreApplication::processEvents();
            const QImage Screen =
                QGuiApplication::primaryScreen()->grabWindow(Form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage Shown = Form->Picture().convertToFormat(QImage::Format_RGB32);
            const QRect Placed = Form->View()->PictureRect();
            ASSERT_EQ(Placed.size(), Shown.size()) << Step;
            const QRect Overview = Form->Overview()->isVisible() ? Form->Overview()->geometry() : QRect();
            int Wrong = 0;
            for (int Y = 30; Y < Shown.height(); ++Y)
                for (int X = 0; X < Shown.width(); ++X)
                    if (!Overview.contains(Placed.topLeft() + QPoint(X, Y)) &&
                        Screen.pixel(Placed.left() + X, Placed.top() + Y) != Shown.pixel(X, Y) && Wrong++ < 3)
                        ADD_FAILURE() << Step << ": pixel " << X << ", " << Y << " shows " << std::hex
                                      << Screen.pixel(Placed.left() + X, Placed.top() + Y) << ", not "
                                      << Shown.pixel(X, Y);
        };
        ExpectShown("opened");
        Wheel({100, 70}, 120);
        ExpectShown("a notch in");
        Wheel({200, 120}, 240);
        ExpectShown("two more");
        Form->PanBy(-23, 17);
        ExpectShown("moved");
        Wheel({150, 100}, -120);
        ExpectShown("a notch out");
        Form->View()->ShowNote(QStringLiteral("note"), 1);
        QTest::qWait(20); // the note shown, then gone: the view's corner repainted alone
        ExpectShown("after the note");
    }
}
