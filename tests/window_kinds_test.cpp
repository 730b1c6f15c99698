// The window with files of every kind: a file that ends early says so, the
// file information names how the file stores its pixels, a picture with an
// alpha channel shows over a checkerboard and keeps its alpha through the
// filters, Save and Copy, and a 1-bit picture shows its own two colours.

#include "folder/paths.h"
#include "gui_fixture.h"
#include "loader_checks.h"
#include "ui/image_view.h"
#include "viewer/row_source.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QWheelEvent>

namespace {

class WindowKindsTest : public WindowTest
{
protected:
    // Saves the shown picture as saved.bmp; its path.
    QString SaveShown()
    {
        const QString Saved = Dir.filePath("saved.bmp");
        Form->SaveDialogHook = [Saved] { return Saved; };
        Form->NSave->trigger();
        return Saved;
    }

    static HeaderCheck HeaderOf(const QString& Path)
    {
        FileSource Source(NativePath(Path));
        return CheckHeader(Source);
    }

    // The text of the file information box.
    QString Information()
    {
        Messages.clear();
        Form->NInfo->trigger();
        return Messages.empty() ? QString() : Messages.back().Text;
    }
};

TEST_F(WindowKindsTest, AFileThatEndsEarlySaysHowManyRowsItLacks)
{
    // 100 x 50 at 24 bits, cut 10 bytes into its 31st stored row.
    std::vector<std::uint8_t> Bytes = fixture::Encode(Picture(100, 50));
    Bytes.resize(54 + 300 * 30 + 10);
    const QString Cut = fixture::WriteFile(Dir.filePath("cut.bmp"), Bytes);
    Form->OpenImage(Cut);
    ASSERT_EQ(Form->FileName(), Cut);
    EXPECT_EQ(Form->MissingRows(), 20);
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [cut.bmp] (20 rows missing)");
    // The rows it holds, and the background for the rest (the top rows).
    EXPECT_EQ(Form->Picture().pixel(0, 49), fixture::Pattern(0, 49));
    EXPECT_EQ(Form->Picture().pixel(99, 0), qRgb(255, 255, 255));
    const QString Info = Information();
    EXPECT_TRUE(Info.contains("Missing rows: 20")) << Info.toStdString();
    EXPECT_TRUE(Info.contains("Header: BITMAPINFOHEADER, 40 bytes")) << Info.toStdString();
    EXPECT_TRUE(Info.contains("Compression: none")) << Info.toStdString();
    // Every view says so; so does the other language.
    for (int Notch = 0; Notch < 6; ++Notch)
        Wheel({150, 100}, 120);
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [cut.bmp+] (20 rows missing)");
    Form->NRu->trigger();
    EXPECT_EQ(Form->windowTitle(), QString::fromUtf8("Kavelin - [cut.bmp+] (нет строк: 20)"));
    Form->NEn->trigger();
    Form->NRefresh->trigger();
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [cut.bmp] (20 rows missing)");
    // A whole file says nothing of the kind.
    Form->OpenImage(Write("whole.bmp", Picture(100, 50)));
    EXPECT_EQ(Form->MissingRows(), 0);
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [whole.bmp]");
    EXPECT_FALSE(Information().contains("Missing"));
}

// A file that ends right after its headers ends early with every row
// missing: the background, and the caption says so. One whose pixels are
// said to start inside its headers is refused, and the picture shown stays.
TEST_F(WindowKindsTest, HeadersAloneEndEarlyAndPixelsInsideThemAreRefused)
{
    const struct
    {
        const char* What;
        fixture::Bmp Spec;
    } Cases[] = {{"24 bits", Picture(100, 50)}, {"8 bits", Picture(100, 50, 8)}, {"1 bit", Picture(100, 50, 1)}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        std::vector<std::uint8_t> Bytes = fixture::Encode(Case.Spec);
        MemorySource Whole(Bytes);
        Bytes.resize(GeometryOf(CheckHeader(Whole)).OffBits);
        const QString Path = fixture::WriteFile(Dir.filePath("headers.bmp"), Bytes);
        Messages.clear();
        Form->OpenImage(Path);
        EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();
        ASSERT_EQ(Form->FileName(), Path);
        EXPECT_EQ(Form->MissingRows(), 50);
        EXPECT_EQ(Form->windowTitle(), "Kavelin - [headers.bmp] (50 rows missing)");
        ASSERT_EQ(Form->Picture().size(), QSize(100, 50));
        for (const QPoint At : {QPoint(0, 0), QPoint(99, 49), QPoint(50, 25)})
            EXPECT_EQ(Form->Picture().pixel(At), Form->Picture().pixel(0, 0)) << "one background colour";
    }
    std::vector<std::uint8_t> Inside = fixture::Encode(Picture(100, 50));
    Inside[10] = 20; // in the info header
    Messages.clear();
    Form->OpenImage(fixture::WriteFile(Dir.filePath("inside.bmp"), Inside));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text,
              "The pixel data of the BMP file is said to start at byte 20, inside its headers of 54 bytes.");
    EXPECT_EQ(Messages[0].Kind, QMessageBox::Critical);
    EXPECT_EQ(Form->FileName(), Dir.filePath("headers.bmp"));
}

TEST_F(WindowKindsTest, TheFileInformationNamesTheKind)
{
    fixture::Bmp High = Picture(40, 30);
    High.Bits = 16;
    High.InfoSize = 124;
    High.Compression = 3;
    High.Masks = {0xF800, 0x07E0, 0x001F, 0};
    High.Pixel = [](int X, int Y) { return static_cast<std::uint32_t>(X * 1000 + Y); };
    Form->OpenImage(Write("high.bmp", High));
    const QString Info = Information();
    EXPECT_TRUE(Info.contains("Colors and bitdepth: high color, 16 bit")) << Info.toStdString();
    EXPECT_TRUE(Info.contains("Header: BITMAPV5HEADER, 124 bytes")) << Info.toStdString();
    EXPECT_TRUE(Info.contains("Compression: bit fields")) << Info.toStdString();
    EXPECT_TRUE(Info.contains("Channels: R5 G6 B5")) << Info.toStdString();

    fixture::Bmp Os2 = Picture(40, 30, 8);
    Os2.InfoSize = 12;
    Form->OpenImage(Write("os2.bmp", Os2));
    EXPECT_TRUE(Information().contains("Header: OS/2 1.x BITMAPCOREHEADER, 12 bytes"));

    fixture::Bmp Runs = Picture(40, 30, 8);
    Runs.Compression = 1;
    Form->OpenImage(Write("runs.bmp", Runs));
    const QString RunInfo = Information();
    EXPECT_TRUE(RunInfo.contains("Compression: RLE8")) << RunInfo.toStdString();
    EXPECT_FALSE(RunInfo.contains("Channels"));
    EXPECT_EQ(Form->Picture().pixel(5, 7), qRgb(12, 12, 12)) << "index 12 of the grey palette";
}

TEST_F(WindowKindsTest, AlphaShowsOverACheckerboardAndIsKept)
{
    const QString Path = Write("alpha.bmp", WithAlpha(64, 40));
    Form->OpenImage(Path);
    ASSERT_EQ(Form->Picture().format(), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(Form->Picture().pixel(0, 5)), 0);
    EXPECT_EQ(qAlpha(Form->Picture().pixel(63, 5)), 255);
    // The picture lies centred in the 300 x 200 client: its transparent
    // left column shows the checkerboard, its opaque right one the colour.
    const QImage Screen = Form->View()->grab().toImage();
    const QRect Placed = Form->View()->PictureRect();
    const QRgb Left = Screen.pixel(Placed.left(), Placed.top() + 5);
    EXPECT_TRUE(Left == qRgb(204, 204, 204) || Left == qRgb(153, 153, 153)) << std::hex << Left;
    EXPECT_EQ(Screen.pixel(Placed.right(), Placed.top() + 5) & 0xFFFFFF, fixture::Pattern(63, 5) & 0xFFFFFF);

    // A filter changes the colours, not the alpha.
    Form->NInc->trigger();
    EXPECT_EQ(Form->Picture().format(), QImage::Format_ARGB32);
    for (int X : {0, 20, 63})
        EXPECT_EQ(qAlpha(Form->Picture().pixel(X, 3)), X * 255 / 63) << X;

    // Save writes it with its alpha; Copy puts it on the clipboard so.
    const QString Saved = SaveShown();
    const HeaderCheck Check = HeaderOf(Saved);
    ASSERT_EQ(Check.Refusal, HeaderRefusal::None);
    EXPECT_EQ(Check.Info.biBitCount, 32);
    EXPECT_TRUE(Check.Layout.Alpha);
    const QImage Reread(Saved, "BMP");
    EXPECT_EQ(qAlpha(Reread.pixel(20, 3)), 20 * 255 / 63);
    EXPECT_EQ(Reread.pixel(40, 7), Form->Picture().pixel(40, 7));
    Form->NCopy->trigger();
    const QImage Copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(Copied.isNull());
    EXPECT_TRUE(Copied.hasAlphaChannel());
    EXPECT_EQ(qAlpha(Copied.pixel(20, 3)), 20 * 255 / 63);
}

TEST_F(WindowKindsTest, AOneBitPictureShowsItsOwnTwoColours)
{
    fixture::Bmp Scan = Picture(40, 30, 1);
    Scan.Palette = {qRgb(255, 255, 240), qRgb(0, 0, 128)};
    Form->OpenImage(Write("scan.bmp", Scan));
    ASSERT_EQ(Form->Picture().format(), QImage::Format_Mono);
    EXPECT_EQ(Form->Picture().pixel(0, 0), qRgb(255, 255, 240)); // (0 + 0) % 2: the first colour
    EXPECT_EQ(Form->Picture().pixel(1, 0), qRgb(0, 0, 128));
    // Saved as it is held: 1 bit with those two colours.
    const QString Saved = SaveShown();
    const HeaderCheck Check = HeaderOf(Saved);
    ASSERT_EQ(Check.Refusal, HeaderRefusal::None);
    EXPECT_EQ(Check.Info.biBitCount, 1);
    EXPECT_EQ(Check.Layout.Palette, (std::vector<Rgb>{qRgb(255, 255, 240), qRgb(0, 0, 128)}));
    // Shown shrunk, fine lines of one colour on the other are their blend.
    fixture::Bmp Large = Picture(1200, 800, 1);
    Large.Palette = {qRgb(255, 255, 255), qRgb(255, 0, 0)};
    Form->OpenImage(Write("lines.bmp", Large));
    const QImage Screen = Form->View()->grab().toImage();
    const QRgb Middle = Screen.pixel(Form->View()->PictureRect().center());
    EXPECT_EQ(qRed(Middle), 255) << std::hex << Middle;
    EXPECT_NEAR(qGreen(Middle), 128, 2) << std::hex << Middle;
    EXPECT_EQ(qGreen(Middle), qBlue(Middle));
}

TEST_F(WindowKindsTest, AThinGridOnAOneBitPictureShowsInEveryRowOfTheView)
{
    // Black lines one pixel thin every 100 pixels, 37 or 38 rows of the
    // picture to a row of the screen (a 60000 x 40000 map maximised on a
    // 1920 x 1080 screen, smaller): every row shown has the level of the
    // picture's pixels under it, no row darker than its lines make it.
    auto Every100 = [](std::int64_t At) { return At % 100 == 0; };
    const checks::LinePicture Grid{2000, 7407, Every100, Every100};
    Form->OpenImage(fixture::WriteFile(Dir.filePath("map.bmp"), Grid.Test().Encode()));
    ASSERT_EQ(Form->Picture().format(), QImage::Format_Mono); // held whole, shown shrunk
    const QImage Screen = Form->View()->grab().toImage();
    const QRect Shown = Form->View()->PictureRect();
    ASSERT_EQ(Shown.height(), 200);
    const std::vector<double> Errors = Grid.RowErrors(Shown.width(), Shown.height(), [&](int X, int Y) {
        return qRed(Screen.pixel(Shown.left() + X, Shown.top() + Y)) / 255.0;
    });
    for (std::size_t Y = 0; Y < Errors.size(); ++Y)
        EXPECT_LE(Errors[Y], 0.04) << "row " << Y << " shown";
}

} // namespace
