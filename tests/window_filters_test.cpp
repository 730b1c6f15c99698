// The tone filters in the window: commands, keys, caption marks and
// autocontrast after every kind of load.

#include "gui_fixture.h"
#include "ui/image_view.h"

#include <QAction>
#include <QApplication>

namespace {

using WindowFilterTest = WindowTest;

// A picture of one grey level (an 8-bit one through a grey palette).
fixture::Bmp Grey(int Level, int Bits = 24)
{
    fixture::Bmp Spec;
    Spec.Width = 12;
    Spec.Height = 10;
    Spec.Bits = Bits;
    Spec.Pixel = [=](int, int) { return Bits == 24 ? qRgb(Level, Level, Level) : static_cast<std::uint32_t>(Level); };
    return Spec;
}

int Level(const QImage& Picture) { return qRed(Picture.pixel(5, 5)); }

void Type(QWidget* Form, Qt::Key Key, const QString& Text, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    QKeyEvent Press(QEvent::KeyPress, Key, Modifiers, Text);
    QApplication::sendEvent(Form, &Press);
}

TEST_F(WindowFilterTest, CommandsAndKeysChangeTheShownPictureAndMarkTheCaption)
{
    Form->OpenImage(Write("grey.bmp", Grey(100)));
    Form->NAuto->trigger();
    EXPECT_EQ(Level(Form->Picture()), 128);
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [grey.bmp*]");

    Form->NRefreshClick();
    EXPECT_EQ(Level(Form->Picture()), 100);
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [grey.bmp]");
    const struct
    {
        Qt::Key Key;
        QString Text;
        Qt::KeyboardModifiers Modifiers;
        int Expected;
    } Keys[] = {
        {Qt::Key_Equal, "=", Qt::NoModifier, 109},
        {Qt::Key_Plus, "+", Qt::KeypadModifier, 119},
        {Qt::Key_Minus, "-", Qt::NoModifier, 108},
        {Qt::Key_Minus, "-", Qt::KeypadModifier, 98},
        {Qt::Key_E, "e", Qt::NoModifier, 128}, // a single level stretches to the middle
        {Qt::Key_Plus, "+", Qt::NoModifier, 128}, // "+" on the main keyboard is no command
    };
    for (const auto& Key : Keys) {
        Type(Form.get(), Key.Key, Key.Text, Key.Modifiers);
        EXPECT_EQ(Level(Form->Picture()), Key.Expected) << Key.Text.toStdString();
    }
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [grey.bmp*]");
}

TEST_F(WindowFilterTest, AOneBitPictureIsNeverFiltered)
{
    Form->OpenImage(Write("mono.bmp", Picture(16, 8, 1)));
    const QImage Before = Form->Picture();
    for (QAction* Item : {Form->NAuto, Form->NInc, Form->NDec})
        Item->trigger();
    Form->NDoAuto->trigger();
    Form->NRefreshClick();
    EXPECT_EQ(Form->Picture().format(), QImage::Format_Mono);
    EXPECT_EQ(Form->Picture(), Before);
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [mono.bmp]");
}

TEST_F(WindowFilterTest, AOneBitPictureShownInGreyLevelsIsNeverFilteredNorSelected)
{
    // 126 bytes that claim 8 x 50000000 pixels, stored top-down: shown fitted
    // in grey levels, and still a 1-bit picture for every command.
    std::vector<std::uint8_t> Bytes = fixture::Claimed(8, -50000000, 1);
    Bytes.resize(126, 0x00); // 16 black rows at the top
    Form->NDoAuto->trigger();
    Form->OpenImage(fixture::WriteFile(Dir.filePath("claim.bmp"), Bytes));
    ASSERT_EQ(Form->Picture().format(), QImage::Format_Indexed8);
    EXPECT_EQ(Form->Picture().height(), Client.height());
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [claim.bmp] (49999984 rows missing)");
    const QImage Before = Form->Picture();
    Form->UpdateMenus();
    for (QAction* Item : {Form->NAuto, Form->NInc, Form->NDec}) {
        EXPECT_FALSE(Item->isEnabled());
        Item->trigger();
    }
    Type(Form.get(), Qt::Key_E, "e");
    EXPECT_EQ(Form->Picture(), Before);
    // No selection starts on it.
    QWidget* View = Form->View();
    const QPoint Centre = Form->View()->PictureRect().center();
    QTest::mousePress(View, Qt::LeftButton, Qt::NoModifier, Centre);
    QTest::mouseMove(View, Centre + QPoint(40, 40));
    QTest::mouseRelease(View, Qt::LeftButton, Qt::NoModifier, Centre + QPoint(40, 40));
    EXPECT_FALSE(Form->FragmentShown());
    EXPECT_EQ(Form->Picture(), Before);
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [claim.bmp] (49999984 rows missing)");
}

TEST_F(WindowFilterTest, AnEightBitPictureTurnsTrueColourWhenFiltered)
{
    Form->OpenImage(Write("indexed.bmp", Grey(200, 8)));
    ASSERT_EQ(Form->Picture().format(), QImage::Format_Indexed8);
    // Switching autocontrast on leaves an unfiltered 8-bit picture alone...
    Form->NDoAuto->trigger();
    EXPECT_EQ(Form->Picture().format(), QImage::Format_Indexed8);
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [indexed.bmp]");
    // ...until the next load.
    Form->NRefreshClick();
    EXPECT_EQ(Form->Picture().format(), QImage::Format_BGR888);
    EXPECT_EQ(Level(Form->Picture()), 128);
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [indexed.bmp*]");
    // Switching it off reloads the picture unfiltered.
    Form->NDoAuto->trigger();
    EXPECT_EQ(Form->Picture().format(), QImage::Format_Indexed8);
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [indexed.bmp]");
    // A contrast step converts it too.
    Form->NInc->trigger();
    EXPECT_EQ(Form->Picture().format(), QImage::Format_BGR888);
    EXPECT_EQ(Level(Form->Picture()), 219);
}

TEST_F(WindowFilterTest, AutocontrastRunsAfterEveryLoad)
{
    const QString First = Write("a.bmp", Grey(100));
    const QString Second = Write("b.bmp", Grey(60));
    Form->NDoAuto->trigger();
    Form->OpenImage(First);
    EXPECT_EQ(Level(Form->Picture()), 128);
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [a.bmp*]");
    Form->NInc->trigger();
    Form->NRefreshClick();
    EXPECT_EQ(Level(Form->Picture()), 128);
    Form->NextImage();
    EXPECT_EQ(Form->FileName(), Second);
    EXPECT_EQ(Level(Form->Picture()), 128);
    // Switching it on with a 24-bit picture shown stretches at once; off
    // reloads the picture as the file holds it.
    Form->NDoAuto->trigger();
    EXPECT_EQ(Level(Form->Picture()), 60);
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [b.bmp]");
    Form->NDoAuto->trigger();
    EXPECT_EQ(Level(Form->Picture()), 128);
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [b.bmp*]");
}

TEST_F(WindowFilterTest, AChangeThatFailsLeavesThePictureShown)
{
    Form->OpenImage(Write("grey.bmp", Grey(100)));
    ImageView* View = Form->View();
    EXPECT_THROW(View->EditPicture([](::Picture& Shown) -> int {
        Shown.Row(5)[15] = 7; // half done when it fails
        throw std::bad_alloc();
    }),
                 std::bad_alloc);
    ASSERT_FALSE(View->Picture().isNull());
    EXPECT_EQ(View->Picture().size(), QSize(12, 10));
    EXPECT_EQ(qBlue(View->Picture().pixel(5, 5)), 7) << "the image shows the picture's own pixels";
}

} // namespace
