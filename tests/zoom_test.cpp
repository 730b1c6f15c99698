// Zooming to a fragment with the mouse: the drag, the fragment shown, the
// caption marks, and what ends a fragment view.

#include "gui_fixture.h"
#include "ui/image_view.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

namespace {

class ZoomTest : public WindowTest
{
};

TEST_F(ZoomTest, ADragShowsTheFragmentUnderIt)
{
    // 600 x 400 shown at half size fills the 300 x 200 client exactly.
    Form->OpenImage(Write("map.bmp", Picture(600, 400)));
    ASSERT_EQ(Form->Picture().size(), QSize(300, 200));
    Drag({50, 40}, {150, 120});
    ASSERT_TRUE(Form->FragmentShown());
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp+]");
    // File pixels 100..299 by 80..239 fit the client: shown unscaled.
    const QImage& Shown = Form->Picture();
    ASSERT_EQ(Shown.size(), QSize(200, 160));
    for (auto [X, Y] : {std::pair{0, 0}, {199, 0}, {0, 159}, {199, 159}, {77, 33}})
        EXPECT_EQ(Shown.pixel(X, Y), fixture::Pattern(100 + X, 80 + Y)) << X << "," << Y;

    // While a fragment is shown no selection starts.
    Drag({10, 10}, {200, 150});
    EXPECT_EQ(Form->Picture().size(), QSize(200, 160));
    // The reload shows the whole picture again, and selecting works again.
    Form->NRefreshClick();
    EXPECT_FALSE(Form->FragmentShown());
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp]");
    // A fragment larger than the client is fitted; a drag that leaves the
    // window keeps the rectangle at the picture's edges.
    Drag({1, 1}, {-40, 500}); // (0, 0) would be taken for the centre by QTest
    EXPECT_FALSE(Form->FragmentShown()); // one pixel wide: nothing
    Drag({100, 0}, {900, 900});
    ASSERT_TRUE(Form->FragmentShown());
    // File pixels 200..599 by 0..399, fitted by sampling every second one;
    // the bottom display row samples the fragment's bottom row.
    EXPECT_EQ(Form->Picture().size(), QSize(200, 200));
    EXPECT_EQ(Form->Picture().pixel(199, 199), fixture::Pattern(200 + 199 * 2, 399));
    EXPECT_EQ(Form->Picture().pixel(0, 0), fixture::Pattern(200, 399 - 199 * 2));
}

TEST_F(ZoomTest, SmallDragsAndOneBitPicturesShowNoFragment)
{
    Form->OpenImage(Write("small.bmp", Picture(100, 100)));
    // Shown at full size: 3 pixels are enough, 2 are not.
    const QRect Area = Form->View()->PictureRect();
    const QPoint Corner = Area.topLeft() + QPoint(10, 10);
    Drag(Corner, Corner + QPoint(2, 30));
    EXPECT_FALSE(Form->FragmentShown());
    Drag(Corner, Corner + QPoint(3, 3));
    EXPECT_TRUE(Form->FragmentShown());
    EXPECT_EQ(Form->Picture().size(), QSize(3, 3));

    Form->OpenImage(Write("mono.bmp", Picture(64, 64, 1)));
    Drag({120, 70}, {180, 130});
    EXPECT_FALSE(Form->FragmentShown());
    EXPECT_EQ(Form->Picture().size(), QSize(64, 64));
}

TEST_F(ZoomTest, TheSecondPressOfADoubleClickStartsADrag)
{
    Form->OpenImage(Write("map.bmp", Picture(600, 400)));
    QWidget* View = Form->View();
    const QPoint From(50, 40), To(150, 120);
    QTest::mouseClick(View, Qt::LeftButton, Qt::NoModifier, From);
    ASSERT_FALSE(Form->FragmentShown());
    // Qt reports a press soon after a click at the same place as the second
    // half of a double click, not as a press.
    auto Send = [&](QEvent::Type Type, QPoint At, Qt::MouseButtons Buttons) {
        QMouseEvent Event(Type, At, View->mapToGlobal(At), Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          Buttons, Qt::NoModifier);
        QApplication::sendEvent(View, &Event);
    };
    Send(QEvent::MouseButtonDblClick, From, Qt::LeftButton);
    Send(QEvent::MouseMove, To, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, To, Qt::NoButton);
    ASSERT_TRUE(Form->FragmentShown());
    EXPECT_EQ(Form->Picture().size(), QSize(200, 160));
}

TEST_F(ZoomTest, TheRightButtonDuringADragEndsItWithoutTheMenu)
{
    Form->OpenImage(Write("map.bmp", Picture(600, 400)));
    int Popups = 0;
    QObject::connect(Form->PopupMenu1, &QMenu::aboutToShow, Form->PopupMenu1, [&] {
        ++Popups;
        QTimer::singleShot(0, Form->PopupMenu1, &QMenu::close);
    });
    // Through the window, as the platform delivers them: the context menu
    // event follows the right press.
    QWindow* Window = Form->windowHandle();
    ASSERT_EQ(Form->View()->pos(), QPoint(0, 0));
    QTest::mousePress(Window, Qt::LeftButton, Qt::NoModifier, {50, 40});
    QTest::mouseMove(Window, {150, 120});
    // The right press ends the drag with its last rectangle, as a release
    // would, and opens no menu over it.
    QTest::mousePress(Window, Qt::RightButton, Qt::NoModifier, {150, 120});
    EXPECT_EQ(Popups, 0);
    ASSERT_TRUE(Form->FragmentShown());
    EXPECT_EQ(Form->Picture().size(), QSize(200, 160));
    EXPECT_EQ(Form->Picture().pixel(0, 0), fixture::Pattern(100, 80));
    QTest::mouseRelease(Window, Qt::RightButton, Qt::NoModifier, {150, 120});
    QTest::mouseRelease(Window, Qt::LeftButton, Qt::NoModifier, {150, 120});
    EXPECT_EQ(Popups, 0);
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp+]");

    // Without a drag the right button opens the menu as ever.
    QTest::mouseClick(Window, Qt::RightButton, Qt::NoModifier, {100, 100});
    EXPECT_EQ(Popups, 1);
}

TEST_F(ZoomTest, AutocontrastMarksAFragmentAsFiltered)
{
    Form->NDoAuto->trigger();
    Form->OpenImage(Write("map.bmp", Picture(600, 400)));
    Drag({50, 40}, {150, 120});
    ASSERT_TRUE(Form->FragmentShown());
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp*]");
}

// A fragment of a file that was deleted since it was opened: nothing is read,
// the picture stays, and the window says so.
TEST_F(ZoomTest, AFragmentOfADeletedFileLeavesThePictureShown)
{
    const QString Gone = fixture::WriteFile(Dir.filePath("gone.bmp"), fixture::Encode(Picture(1000, 300, 8)));
    Form->OpenImage(Gone);
    ASSERT_EQ(Form->FileName(), Gone);
    const QImage Before = Form->Picture().copy();
    ASSERT_TRUE(QFile::remove(Gone));
    // The picture is shown 300 x 90 from row 55 of the client.
    Drag({10, 60}, {290, 140});
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, "\"gone.bmp\" has changed on disk since it was opened. Press Backspace to reload it.");
    EXPECT_TRUE(Errors.empty());
    EXPECT_FALSE(Form->FragmentShown());
    EXPECT_EQ(Form->Picture(), Before);
    EXPECT_EQ(Form->FileName(), Gone);
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [gone.bmp]");
}

} // namespace
