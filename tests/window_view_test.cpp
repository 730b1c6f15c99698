// What the window shows as the user works it: a selection on a zoomed view
// is exactly the file pixels under it, and is shown no smaller than it was;
// the fitted picture follows the window; antialiasing reads the view again
// at once; the zoom level is shown; wheel notches during an open zoom the
// picture it opens.

#include "folder/paths.h"
#include "gui_fixture.h"
#include "ui/image_view.h"
#include "viewer/row_source.h"

#include <QAction>
#include <QApplication>
#include <QWheelEvent>

namespace {

class WindowViewTest : public WindowTest
{
protected:
    // The file pixel whose colour the shown picture has at client point At
    // (fixture::Pattern tells each pixel of a picture up to 4096 wide).
    QPoint FilePixelAt(QPoint At) const
    {
        const QPoint Origin = Form->View()->PictureRect().topLeft();
        const QRgb C = Form->Picture().pixel(At - Origin);
        return {qRed(C) + (qBlue(C) >> 4) * 256, qGreen(C) + (qBlue(C) & 15) * 256};
    }

    // The picture of View read afresh.
    ::Picture Fresh(const View& Shown) const
    {
        FileSource Source(NativePath(Form->FileName()));
        struct : LoadProgress
        {
            bool RowDone(std::int64_t, std::int64_t, bool) override { return true; }
        } Progress;
        ::Picture Display;
        StartView(Form->Geometry(), Shown, Display);
        LoadViewStrip(Form->Geometry(), Shown, {0, 0, Shown.Display.Width, Shown.Display.Height}, Source, Display,
                      Progress);
        return Display;
    }
};

// At any zoom the fragment is the file pixels under the rectangle: from the
// one under its first corner to the one under its last pixel.
TEST_F(WindowViewTest, ASelectionOnAZoomedViewIsTheFilePixelsUnderIt)
{
    for (const int Notches : {9, 13, 20}) { // about 1.6x, 3.8x and the largest zoom, 8x
        SCOPED_TRACE(Notches);
        OpenMap();
        for (int I = 0; I < Notches; ++I)
            Wheel({137, 91}, 120);
        ASSERT_GT(Form->ShownView().Scale(), 1.5);
        const QPoint From(61, 47), To(201, 157);
        const QPoint First = FilePixelAt(From), Last = FilePixelAt(To - QPoint(1, 1));
        Drag(From, To);
        ASSERT_TRUE(Form->FragmentShown());
        const QImage& Shown = Form->Picture();
        // The fragment's corners are the file pixels that were under the
        // rectangle's.
        EXPECT_EQ(Shown.pixel(0, 0), fixture::Pattern(First.x(), First.y()));
        EXPECT_EQ(Shown.pixel(Shown.width() - 1, Shown.height() - 1), fixture::Pattern(Last.x(), Last.y()));
        Form->NRefresh->trigger();
    }
}

// A fragment selected on an enlarged view fills the window as far as the
// zoom limit allows: never smaller than it was shown.
TEST_F(WindowViewTest, AFragmentSelectedOnAnEnlargedViewIsShownNoSmaller)
{
    OpenMap();
    for (int I = 0; I < 20; ++I)
        Wheel({150, 100}, 120);
    ASSERT_EQ(Form->ShownView().Scale(), 8.0);
    // At the zoom limit the file pixels under the rectangle are shown at 8
    // again, each 8 x 8 display pixels.
    QPoint First = FilePixelAt({40, 40}), Last = FilePixelAt({199, 159});
    Drag({40, 40}, {200, 160});
    ASSERT_TRUE(Form->FragmentShown());
    EXPECT_EQ(Form->Picture().size(), QSize(Last.x() - First.x() + 1, Last.y() - First.y() + 1) * 8);
    EXPECT_EQ(Form->Picture().pixel(7, 7), fixture::Pattern(First.x(), First.y()));
    EXPECT_EQ(Form->Picture().pixel(8, 7), fixture::Pattern(First.x() + 1, First.y()));
    EXPECT_EQ(Form->Picture().pixel(Form->Picture().width() - 1, Form->Picture().height() - 1),
              fixture::Pattern(Last.x(), Last.y()));

    // On a view at about 2:1, about 40 x 40 file pixels fill the window's
    // height: about 5:1.
    Form->NRefresh->trigger();
    for (int I = 0; I < 10; ++I)
        Wheel({150, 100}, 120);
    const double Scale = Form->ShownView().Scale();
    ASSERT_GT(Scale, 1.5);
    const int Side = static_cast<int>(40 * Scale);
    First = FilePixelAt({60, 60});
    Last = FilePixelAt({60 + Side - 1, 60 + Side - 1});
    Drag({60, 60}, {60 + Side, 60 + Side});
    ASSERT_TRUE(Form->FragmentShown());
    const double Fill = std::min(300.0 / (Last.x() - First.x() + 1), 200.0 / (Last.y() - First.y() + 1));
    EXPECT_NEAR(Form->ShownView().Scale(), Fill, 0.01);
    EXPECT_GE(Form->Picture().height(), 199);
    EXPECT_EQ(Form->Picture().pixel(0, 0), fixture::Pattern(First.x(), First.y()));

    // On the fitted picture a fragment that fits is shown at 1:1, as it was.
    Form->NRefresh->trigger();
    Drag({100, 100}, {140, 130}); // 160 x 120 file pixels
    ASSERT_TRUE(Form->FragmentShown());
    EXPECT_EQ(Form->Picture().size(), QSize(160, 120));
}

// The whole picture fitted follows the window: opened in a small window and
// the window made larger, it fits again. A zoomed view keeps its scale.
TEST_F(WindowViewTest, TheFittedPictureFollowsTheWindow)
{
    OpenMap();
    ResizePictureArea({600, 400});
    QApplication::processEvents();
    EXPECT_EQ(Form->Picture().size(), QSize(600, 400));
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp]");
    ResizePictureArea({300, 200});
    QApplication::processEvents();
    EXPECT_EQ(Form->Picture().size(), QSize(300, 200));
    for (int I = 0; I < 3; ++I)
        Wheel({150, 100}, 120);
    const double Scale = Form->ShownView().Scale();
    ResizePictureArea({500, 300});
    QApplication::processEvents();
    EXPECT_EQ(Form->ShownView().Scale(), Scale);
    EXPECT_EQ(Form->Picture().size(), QSize(500, 300));
}

// Antialiasing switched reads the shown view again at once with the other
// method, its area and scale as they were.
TEST_F(WindowViewTest, AntialiasingReadsTheViewAgainAtOnce)
{
    OpenMap();
    ASSERT_FALSE(Form->NAnti->isChecked());
    Wheel({150, 100}, 120);
    const View Sampled = Form->ShownView();
    ASSERT_FALSE(Sampled.Smooth());
    Form->NAnti->trigger();
    const View Smoothed = Form->ShownView();
    EXPECT_TRUE(Smoothed.Smooth());
    EXPECT_NEAR(Smoothed.Scale(), Sampled.Scale(), 1e-3);
    EXPECT_EQ(Smoothed.Display, Sampled.Display);
    EXPECT_TRUE(Form->View()->Shown() == Fresh(Smoothed));
    // Back to sampling, the fitted picture too.
    Form->NFit->trigger();
    Form->NAnti->trigger();
    EXPECT_FALSE(Form->ShownView().Smooth());
    EXPECT_TRUE(Form->View()->Shown() == Fresh(Form->ShownView()));
    // A fragment is read again with the method.
    Drag({50, 50}, {250, 150});
    ASSERT_TRUE(Form->FragmentShown());
    ASSERT_EQ(Form->Picture().format(), QImage::Format_BGR888);
    Form->NAnti->trigger();
    EXPECT_TRUE(Form->FragmentShown());
    EXPECT_TRUE(Form->View()->Shown() == Fresh(Form->ShownView()));
    EXPECT_TRUE(Form->ShownView().Smooth());
}

// The zoom level, for a moment after each zoom step and in the file
// information.
TEST_F(WindowViewTest, TheZoomLevelIsShown)
{
    OpenMap();
    Wheel({150, 100}, 120);
    EXPECT_EQ(Form->View()->Note(), "31%");
    Messages.clear();
    Form->NInfo->trigger();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Messages[0].Text.contains("Zoom: 31.3%")) << Messages[0].Text.toStdString();
    QTest::keyClick(Form.get(), Qt::Key_1);
    EXPECT_EQ(Form->View()->Note(), "1:1");
    for (int I = 0; I < 10; ++I)
        Wheel({150, 100}, 120);
    EXPECT_EQ(Form->View()->Note(), "8:1");
    QTest::keyClick(Form.get(), Qt::Key_0);
    EXPECT_EQ(Form->View()->Note(), "25%");
    // It goes after a moment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->View()->Note().isEmpty(); }, 10000));
}

// A wheel notch that comes while a file is opened zooms the picture that
// the open shows.
TEST_F(WindowViewTest, WheelNotchesDuringAnOpenZoomThePictureItShows)
{
    const QString Path = Write("map.bmp", Picture(1200, 800));
    Form->Frame = std::chrono::milliseconds(0); // every row is told
    bool Sent = false;
    QObject::connect(Form.get(), &TKavelin10_MainForm::RowLoaded, [&](qint64 Row, qint64 Rows) {
        if (Sent || Row > Rows / 2)
            return;
        Sent = true;
        Wheel({150, 100}, 120);
        Wheel({150, 100}, 120);
    });
    Form->OpenImage(Path);
    ASSERT_TRUE(Sent);
    EXPECT_EQ(Form->FileName(), Path);
    EXPECT_NEAR(Form->ShownView().Scale(), 0.25 * 1.25 * 1.25, 1e-3);
}

} // namespace
