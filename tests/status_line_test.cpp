// The status line below the picture area: the window's first size, I that
// hides and shows it while the picture area follows, the stored setting; the
// picture's size, the zoom level, the place in the folder and the file pixel
// under the pointer, read from the file, on a fitted, zoomed, smoothed,
// fragment and filtered view; Ctrl+Shift+C that copies the pixel's text.

#include "gui_fixture.h"
#include "texts/texts.h"
#include "ui/status_line.h"
#include "viewer/fitting.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

namespace {

using StatusLineTest = WindowTest;

// The file pixel whose colour fixture::Pattern gives.
QPoint PatternPixel(QRgb Colour) { return {(qBlue(Colour) >> 4) << 8 | qRed(Colour), (qBlue(Colour) & 15) << 8 | qGreen(Colour)}; }

// The status line's text for the file pixel At of a pattern picture.
QString PatternText(QPoint At)
{
    const Rgb C = fixture::Pattern(At.x(), At.y());
    return QString("%1, %2: R %3 G %4 B %5").arg(At.x()).arg(At.y()).arg(RedOf(C)).arg(GreenOf(C)).arg(BlueOf(C));
}

// The status line's text for the point At of the image view over a pattern
// picture: that of the file pixel whose colour the view shows there.
QString TextOfShown(const TKavelin10_MainForm& Form, QPoint At)
{
    return PatternText(PatternPixel(Form.Picture().pixel(At - Form.View()->PictureRect().topLeft())));
}

} // namespace

// The first window: a picture area of 336 x 265 pixels and the status line
// below it, which makes the window taller; it shows at once.
TEST_F(StatusLineTest, TheFirstWindowHasItsPictureAreaAndTheStatusLineBelowIt)
{
    Form.reset();
    TKavelin10_MainForm First;
    const int Line = First.StatusLineHeight();
    EXPECT_GT(Line, 10);
    EXPECT_TRUE(First.NStatus->isChecked());
    EXPECT_EQ(First.ClientPixels(), QSize(336, 265));
    EXPECT_EQ(First.size(), QSize(336, 265 + Line));
    EXPECT_EQ(First.View()->geometry(), QRect(0, 0, 336, 265));
    First.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&First));
    auto* Status = First.findChild<TStatusLine*>();
    ASSERT_NE(Status, nullptr);
    EXPECT_TRUE(Status->isVisible());
    EXPECT_EQ(Status->geometry(), QRect(0, 265, 336, Line));
    EXPECT_EQ(First.StatusParts(), QStringList({"", "", "", ""}));
}

// The stored height is the window's outer height as it is: a window started
// with the status line hidden shows a picture area taller by its height.
// What I last made of it is stored.
TEST_F(StatusLineTest, TheStoredSettingSaysWhetherItShowsAndTheWindowKeepsItsSize)
{
    int Heights[2] = {};
    int Line = 0;
    for (const int Shown : {1, 0}) {
        SCOPED_TRACE(Shown);
        Form.reset();
        QFile::remove(SettingsPath);
        {
            QSettings Settings(SettingsPath, QSettings::IniFormat);
            Settings.setValue("width", 400);
            Settings.setValue("height", 300);
            Settings.setValue("statusline", Shown);
        }
        NewForm();
        EXPECT_EQ(Form->NStatus->isChecked(), Shown == 1);
        EXPECT_EQ(Form->frameGeometry().size(), QSize(400, 300));
        EXPECT_EQ(Form->ClientPixels(), QSize(Form->width(), Form->height() - Form->StatusLineHeight()));
        EXPECT_EQ(Form->StatusLineHeight() > 0, Shown == 1);
        Heights[Shown] = Form->ClientPixels().height();
        if (Shown == 1)
            Line = Form->StatusLineHeight();
        else
            EXPECT_EQ(Heights[0], Heights[1] + Line);
        QTest::keyClick(Form.get(), Qt::Key_I);
        Form->close();
        QSettings Settings(SettingsPath, QSettings::IniFormat);
        EXPECT_EQ(Settings.value("statusline").toInt(), 1 - Shown);
        EXPECT_EQ(Settings.value("height").toInt(), 300);
    }
}

// I hides the status line and gives its height to the picture: the fitted
// picture fits the taller area, a zoomed view keeps its centre and scale;
// I shows it again. The window keeps its size.
TEST_F(StatusLineTest, IHidesAndShowsItAndThePictureAreaFollows)
{
    Form->OpenImage(Write("tall.bmp", Picture(800, 1200)));
    const int Line = Form->StatusLineHeight();
    const QSize Window = Form->size();
    EXPECT_EQ(Form->Picture().size(), QSize(133, 200));
    QTest::keyClick(Form.get(), Qt::Key_I);
    EXPECT_FALSE(Form->NStatus->isChecked());
    EXPECT_EQ(Form->StatusLineHeight(), 0);
    EXPECT_FALSE(Form->findChild<TStatusLine*>()->isVisible());
    EXPECT_EQ(Form->size(), Window);
    EXPECT_EQ(Form->ClientPixels(), QSize(300, 200 + Line));
    const Size Taller = FitSize(800, 1200, {300, 200 + Line});
    EXPECT_EQ(Form->Picture().size(), QSize(Taller.Width, Taller.Height));
    QTest::keyClick(Form.get(), Qt::Key_I);
    EXPECT_TRUE(Form->NStatus->isChecked());
    EXPECT_EQ(Form->ClientPixels(), QSize(300, 200));
    EXPECT_EQ(Form->Picture().size(), QSize(133, 200));

    // A zoomed view: the same scale and the file point at the centre.
    Wheel({150, 100}, 360);
    const View Before = Form->ShownView();
    const FilePoint Centre = PositionAt(Before, {Before.Display.Width / 2, Before.Display.Height / 2});
    QTest::keyClick(Form.get(), Qt::Key_I);
    const View After = Form->ShownView();
    EXPECT_EQ(After.StepX, Before.StepX);
    EXPECT_EQ(After.Display.Height, Before.Display.Height + Line);
    const FilePoint Still = PositionAt(After, {After.Display.Width / 2, After.Display.Height / 2});
    EXPECT_NEAR(static_cast<double>(Still.Y), static_cast<double>(Centre.Y), static_cast<double>(2 * Before.StepY));
    EXPECT_NEAR(static_cast<double>(Still.X), static_cast<double>(Centre.X), static_cast<double>(2 * Before.StepX));
    EXPECT_TRUE(Errors.empty());
}

// The picture's size, the zoom level as the file information gives it, the
// place of the file in its folder (as the folder is sorted), and the pixel
// under the pointer: the file pixel that the display shows there, with its
// value from the file, on the fitted picture and on a zoomed view. Off the
// picture, and once the pointer has left, the pixel part is empty.
TEST_F(StatusLineTest, ItShowsTheSizeTheZoomThePlaceAndThePixelUnderThePointer)
{
    Write("a.bmp", Picture(20, 10));
    Write("b.bmp", Picture(20, 10));
    Write("zz.bmp", Picture(20, 10));
    OpenMap();
    QWidget* View = Form->View();
    auto PixelAt = [&](QPoint At) {
        QTest::mouseMove(View, At);
        return Form->StatusParts()[TStatusLine::PixelPart];
    };
    const QString First = PixelAt({10, 20});
    EXPECT_EQ(Form->StatusParts(), QStringList({"1200 x 800", "25.0%", "3 / 4", First}));
    // (QTest takes the point 0, 0 for the middle of the view.)
    for (const QPoint At : {QPoint(10, 20), QPoint(0, 1), QPoint(299, 199), QPoint(171, 33)})
        EXPECT_EQ(PixelAt(At), TextOfShown(*Form, At)) << At.x() << "," << At.y();

    // Three notches up about (150, 100): a zoomed view.
    Wheel({150, 100}, 360);
    ASSERT_NE(Form->ShownView().Scale(), 0.25);
    EXPECT_EQ(Form->StatusParts()[TStatusLine::ZoomPart], FromCore(ZoomText(Form->ShownView(), 3)));
    for (const QPoint At : {QPoint(150, 100), QPoint(3, 190), QPoint(280, 7)})
        EXPECT_EQ(PixelAt(At), TextOfShown(*Form, At)) << At.x() << "," << At.y();

    // The pointer leaves the view: no pixel.
    QEvent Leave(QEvent::Leave);
    QApplication::sendEvent(View, &Leave);
    EXPECT_EQ(Form->StatusParts()[TStatusLine::PixelPart], "");

    // Stepping through the folder moves the place; no file, no parts.
    QTest::keyClick(Form.get(), Qt::Key_Home);
    EXPECT_EQ(Form->StatusParts().mid(0, 3), QStringList({"20 x 10", "1:1", "1 / 4"}));
    QTest::keyClick(Form.get(), Qt::Key_Delete);
    EXPECT_EQ(Form->StatusParts(), QStringList({"", "", "", ""}));
    EXPECT_TRUE(Errors.empty());
}

// A fragment: the pixels of the fragment as shown, centred in the picture
// area; around it, no pixel. A smoothed view gives the value of the file
// pixel under the point, not the blend shown. A filtered view gives the
// file's value and says that the view is filtered.
TEST_F(StatusLineTest, AFragmentASmoothedAndAFilteredViewGiveTheFilesPixel)
{
    OpenMap();
    QWidget* View = Form->View();
    auto PixelAt = [&](QPoint At) {
        QTest::mouseMove(View, At);
        return Form->StatusParts()[TStatusLine::PixelPart];
    };
    Drag({100, 100}, {140, 130}); // 160 x 120 file pixels, at 1:1 in the middle
    ASSERT_TRUE(Form->FragmentShown());
    ASSERT_EQ(Form->Picture().size(), QSize(160, 120));
    ASSERT_EQ(Form->View()->PictureRect().topLeft(), QPoint(70, 40));
    for (const QPoint At : {QPoint(70, 40), QPoint(229, 159), QPoint(103, 111)})
        EXPECT_EQ(PixelAt(At), TextOfShown(*Form, At));
    EXPECT_EQ(PixelAt({20, 20}), "");
    EXPECT_EQ(PixelAt({250, 100}), "");

    // Antialiasing: the fitted picture blends, the pixel is the file's.
    Form->NRefresh->trigger();
    Form->NAnti->trigger();
    ASSERT_TRUE(Form->ShownView().Smooth());
    const QRegularExpression Pixel("^(\\d+), (\\d+): ");
    for (const QPoint At : {QPoint(10, 20), QPoint(200, 150)}) {
        const QString Text = PixelAt(At);
        const QRegularExpressionMatch Match = Pixel.match(Text);
        ASSERT_TRUE(Match.hasMatch()) << Text.toStdString();
        const QPoint File(Match.captured(1).toInt(), Match.captured(2).toInt());
        EXPECT_EQ(Text, PatternText(File));
        EXPECT_LE(std::abs(File.x() - 4 * At.x()), 4);
        EXPECT_LE(std::abs(File.y() - 4 * At.y()), 4);
    }
    Form->NAnti->trigger();

    // The filter changes the view, not the file.
    const QPoint At(57, 91);
    const QString Plain = PixelAt(At);
    EXPECT_EQ(Plain, TextOfShown(*Form, At));
    QTest::keyClick(Form.get(), Qt::Key_E);
    ASSERT_TRUE(Form->windowTitle().endsWith("*]"));
    EXPECT_EQ(Form->StatusParts()[TStatusLine::PixelPart], Plain + " (the file's value; the view is filtered)");
    EXPECT_TRUE(Errors.empty());
}

// A file written over since it was opened is opened anew by Backspace: the
// pixel under the pointer, which has not moved, is read from the new file.
TEST_F(StatusLineTest, APixelIsReadAgainFromAFileOpenedAnew)
{
    OpenMap();
    QTest::mouseMove(Form->View(), {40, 30});
    const QString Before = Form->StatusParts()[TStatusLine::PixelPart];
    ASSERT_EQ(Before, TextOfShown(*Form, {40, 30}));
    fixture::Bmp Other = Picture(1200, 800);
    Other.Pixel = [](int X, int Y) { return fixture::Pattern(X, Y) ^ 0xFFFFFFu; };
    QThread::msleep(20); // a time stamp of its own
    Write("map.bmp", Other);
    QTest::keyClick(Form.get(), Qt::Key_Backspace);
    const QString After = Form->StatusParts()[TStatusLine::PixelPart];
    EXPECT_NE(After, Before);
    EXPECT_TRUE(After.startsWith(Before.section(':', 0, 0) + ": ")) << After.toStdString();
    const Rgb Inverted = fixture::Pattern(160, 123) ^ 0xFFFFFFu;
    EXPECT_EQ(Before.section(':', 0, 0), "160, 123");
    EXPECT_EQ(After, QString("160, 123: R %1 G %2 B %3").arg(RedOf(Inverted)).arg(GreenOf(Inverted)).arg(BlueOf(Inverted)));
    EXPECT_TRUE(Errors.empty());
}

// Pictures through a palette give the index and its colour; a file that ends
// early says which pixels it lacks.
TEST_F(StatusLineTest, IndexedPicturesAndFilesThatEndEarly)
{
    QWidget* View = Form->View();
    auto PixelAt = [&](QPoint At) {
        QTest::mouseMove(View, At);
        return Form->StatusParts()[TStatusLine::PixelPart];
    };
    // 40 x 30, at 1:1 in the middle of the 300 x 200 area.
    Form->OpenImage(Write("mono.bmp", Picture(40, 30, 1)));
    const QPoint Corner(130, 85);
    EXPECT_EQ(PixelAt(Corner + QPoint(3, 0)), "3, 0: bit 1 (R 255 G 255 B 255)");
    EXPECT_EQ(PixelAt(Corner + QPoint(3, 1)), "3, 1: bit 0 (R 0 G 0 B 0)");
    Form->OpenImage(Write("grey.bmp", Picture(40, 30, 8)));
    EXPECT_EQ(PixelAt(Corner + QPoint(39, 29)), "39, 29: index 68 (R 68 G 68 B 68)");

    fixture::Bmp Cut = Picture(40, 30);
    std::vector<std::uint8_t> Bytes = fixture::Encode(Cut);
    Bytes.resize(Bytes.size() - 10 * 120); // the top 10 rows are missing
    Form->OpenImage(QString::fromStdString(fixture::WriteFile(Dir.filePath("cut.bmp").toStdString(), Bytes)));
    ASSERT_EQ(Form->MissingRows(), 10);
    EXPECT_EQ(PixelAt(Corner + QPoint(5, 9)), "5, 9: missing: the file ends before it");
    EXPECT_EQ(PixelAt(Corner + QPoint(5, 10)), PatternText({5, 10}));
    EXPECT_TRUE(Errors.empty());
}

// Ctrl+Shift+C, and the menu's item, copy the pixel under the pointer as the
// status line shows it, also while it is hidden; off the picture they copy
// nothing. Ctrl+C still copies the picture.
TEST_F(StatusLineTest, CtrlShiftCCopiesThePixelsText)
{
    OpenMap();
    QClipboard* Clipboard = QGuiApplication::clipboard();
    QTest::mouseMove(Form->View(), {123, 45});
    const QString Shown = Form->StatusParts()[TStatusLine::PixelPart];
    ASSERT_EQ(Shown, TextOfShown(*Form, {123, 45}));
    Clipboard->setText("before");
    QTest::keyClick(Form.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Clipboard->text(), Shown);
    QTest::keyClick(Form.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard->image().size(), QSize(300, 200));

    QTest::keyClick(Form.get(), Qt::Key_I);
    Clipboard->setText("before");
    QTest::mouseMove(Form->View(), {124, 45});
    Form->NCopyPixel->trigger();
    EXPECT_EQ(Clipboard->text(), TextOfShown(*Form, {124, 45}));

    Drag({100, 100}, {140, 130});
    ASSERT_TRUE(Form->FragmentShown());
    QTest::mouseMove(Form->View(), {5, 5});
    Clipboard->setText("before");
    QTest::keyClick(Form.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Clipboard->text(), "before");
    EXPECT_TRUE(Errors.empty());
}

// The menu: the option after always on top with its state, the copy after
// Copy To Clipboard, enabled with a picture; both in the interface language,
// and the pixel's words too.
TEST_F(StatusLineTest, TheMenuItemsAndTheLanguage)
{
    const QList<QAction*> Items = Form->PopupMenu1->actions();
    EXPECT_EQ(Items.indexOf(Form->NCopyPixel), Items.indexOf(Form->NCopy) + 1);
    const QList<QAction*> Options = Form->NTools->actions();
    EXPECT_EQ(Options.indexOf(Form->NStatus), Options.indexOf(Form->NTop) + 1);
    EXPECT_EQ(Form->NStatus->shortcut(), QKeySequence(Qt::Key_I));
    EXPECT_EQ(Form->NCopyPixel->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    Form->UpdateMenus();
    EXPECT_EQ(Form->NStatus->text(), "Status Line: ON");
    EXPECT_EQ(Form->NCopyPixel->text(), "Copy Pixel Value");
    EXPECT_FALSE(Form->NCopyPixel->isEnabled());
    Form->OpenImage(Write("grey.bmp", Picture(40, 30, 8)));
    Form->UpdateMenus();
    EXPECT_TRUE(Form->NCopyPixel->isEnabled());

    Form->NRu->trigger();
    QTest::mouseMove(Form->View(), {131, 86});
    QTest::keyClick(Form.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "1, 1: индекс 2 (R 2 G 2 B 2)");
    QTest::keyClick(Form.get(), Qt::Key_I);
    Form->UpdateMenus();
    EXPECT_EQ(Form->NStatus->text(), "Строка состояния: Выкл.");
    EXPECT_EQ(Form->NCopyPixel->text(), "Копировать значение пикселя");
    Form->NEn->trigger();
    EXPECT_TRUE(Errors.empty());
}
