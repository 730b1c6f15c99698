// Requests that arrive while a long load runs: each stops the load at its
// next row and the last one decides what is shown; commands on the picture
// wait for no load and change nothing meanwhile.

#include "gui_fixture.h"
#include "ui/image_view.h"

#include <QAction>
#include <QApplication>
#include <QMimeData>
#include <QTimer>
#include <chrono>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

class InterruptedTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A 1-bit picture is always read whole: a sparse file of 48 MB of
        // rows makes a load that pumps events several times.
        fixture::Bmp Spec;
        Spec.Width = 64000;
        Spec.Height = 2;
        Spec.Bits = 1;
        std::vector<std::uint8_t> Head = fixture::Encode(Spec);
        const std::int32_t Height = 6000;
        std::memcpy(Head.data() + 22, &Height, 4);
        Big = Dir.filePath("a-big.bmp");
        Head.resize(62);
        fixture::WriteFile(Big, Head);
        std::error_code Error;
        std::filesystem::resize_file(std::filesystem::path(Big.toStdU16String()), 62 + 8000ULL * Height, Error);
        ASSERT_FALSE(Error) << Error.message();
        for (const char* Name : {"b.bmp", "c.bmp", "d.bmp"})
            Write(Name, Picture(6, 6));
    }

    // Opens the big file and runs Interrupt once, from the load's own
    // progress, when it has built half of the picture: the request comes
    // while the load runs however fast the machine reads.
    void OpenBigAndDuringItsLoad(const std::function<void()>& Interrupt)
    {
        Form->Frame = std::chrono::milliseconds(0); // every row is told
        bool Interrupted = false;
        const QMetaObject::Connection Told =
            QObject::connect(Form.get(), &TKavelin10_MainForm::RowLoaded, [&](qint64 Row, qint64 Rows) {
                if (Interrupted || Row > Rows / 2)
                    return;
                Interrupted = true;
                EXPECT_TRUE(Form->Loading());
                EXPECT_FALSE(Form->View()->isVisible()) << "the picture is being built";
                Interrupt();
            });
        Form->OpenImage(Big);
        QObject::disconnect(Told);
        ASSERT_TRUE(Interrupted) << "the load told no row past the middle";
        EXPECT_FALSE(Form->Loading());
    }

    void Key(Qt::Key Code)
    {
        QKeyEvent Press(QEvent::KeyPress, Code, Qt::NoModifier);
        QApplication::sendEvent(Form.get(), &Press);
    }

    QString Big;
};

TEST_F(InterruptedTest, TheLastRequestDecidesWhatIsShown)
{
    const struct
    {
        const char* Name;
        std::function<void()> Interrupt;
        const char* Shown; // empty: no picture
    } Cases[] = {
        {"open", [this] { Form->OpenImage(Dir.filePath("c.bmp")); }, "c.bmp"},
        {"next key, three times", [this] { for (int I = 0; I < 3; ++I) Key(Qt::Key_Right); }, "b.bmp"},
        {"end key", [this] { Key(Qt::Key_End); }, "d.bmp"},
        {"close", [this] { Key(Qt::Key_Delete); }, ""},
        {"open, then close", [this] {
             Form->OpenImage(Dir.filePath("c.bmp"));
             Form->NCloseClick();
         }, ""},
        {"drop", [this] {
             QMimeData Data;
             Data.setUrls({QUrl::fromLocalFile(Dir.filePath("d.bmp"))});
             QDragEnterEvent Enter(QPoint(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(Form.get(), &Enter);
             QDropEvent Drop(QPointF(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(Form.get(), &Drop);
         }, "d.bmp"},
        {"second start", [this] { Form->OpenHandedOver({Dir.filePath("b.bmp"), Dir.filePath("c.bmp")}); },
         "c.bmp"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        OpenBigAndDuringItsLoad([&] { Case.Interrupt(); });
        if (*Case.Shown) {
            EXPECT_EQ(Form->FileName(), Dir.filePath(Case.Shown));
            EXPECT_EQ(Form->Picture().size(), QSize(6, 6));
            EXPECT_EQ(Form->windowTitle(), QString("Kavelin - [%1]").arg(Case.Shown));
        } else {
            EXPECT_TRUE(Form->FileName().isEmpty());
            EXPECT_TRUE(Form->Picture().isNull());
            EXPECT_EQ(Form->windowTitle(), "Kavelin");
        }
        EXPECT_TRUE(Form->View()->isVisible());
        EXPECT_TRUE(Messages.empty());
        EXPECT_TRUE(Errors.empty());
    }
}

// A run-length file's rows are found first, in one pass over its codes: the
// pass shows its percentage, and a request made meanwhile stops it as it
// stops a load.
TEST_F(InterruptedTest, TheWalkOfARunLengthFileShowsItsPercentageAndStops)
{
    // 2^31 - 1 rows claimed over 64 MiB of ends of lines, a sparse file.
    fixture::Bmp Spec;
    Spec.Width = 64;
    Spec.Height = INT32_MAX;
    Spec.Bits = 8;
    Spec.Compression = 1;
    const std::vector<std::uint8_t> Head = fixture::WithPixelData(Spec, {});
    const QString Runs = Dir.filePath("runs.bmp");
    fixture::WriteSparse(Runs.toStdString(), Head.size() + (64 << 20), {{0, Head}});
    Form->Frame = std::chrono::milliseconds(0); // every step is told
    const struct
    {
        const char* Name;
        std::function<void()> Interrupt;
        const char* Shown; // empty: no picture
    } Cases[] = {
        {"open", [this] { Form->OpenImage(Dir.filePath("c.bmp")); }, "c.bmp"},
        {"Esc", [this] { Key(Qt::Key_Escape); }, ""}, // ends the program: the last case
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        std::vector<int> Shown; // the percentages shown while the codes are walked
        bool Interrupted = false;
        int After = 0; // steps of the walk told after the request
        const QMetaObject::Connection Told =
            QObject::connect(Form.get(), &TKavelin10_MainForm::RowLoaded, [&](qint64, qint64 Steps) {
                if (Form->Geometry().Runs || Steps != 1000)
                    return; // not the walk: a picture's rows
                if (Interrupted) {
                    ++After;
                    return;
                }
                Shown.push_back(Form->ProgressPercent());
                if (Shown.back() >= 20) {
                    Interrupted = true;
                    Case.Interrupt();
                }
            });
        Form->OpenImage(Runs);
        QObject::disconnect(Told);
        ASSERT_TRUE(Interrupted) << "the walk showed no 20 %";
        EXPECT_TRUE(std::is_sorted(Shown.begin(), Shown.end()));
        EXPECT_EQ(Shown.front(), 0);
        EXPECT_EQ(After, 0) << "the walk stops at once";
        EXPECT_FALSE(Form->Loading());
        EXPECT_EQ(Form->ProgressPercent(), -1);
        EXPECT_EQ(Form->FileName(), *Case.Shown ? Dir.filePath(Case.Shown) : QString());
        EXPECT_TRUE(Errors.empty());
        EXPECT_TRUE(Messages.empty());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->isVisible(); }));
}

TEST_F(InterruptedTest, CommandsOnThePictureWaitForNoLoad)
{
    Form->OpenImage(Dir.filePath("b.bmp"));
    const QImage Before = Form->Picture();
    int Saves = 0;
    Form->SaveDialogHook = [&] {
        ++Saves;
        return QString();
    };
    // A reload of the shown file, with filter, save and information commands
    // during it: they are ignored, the reload completes.
    bool Tried = false;
    QTimer::singleShot(0, Form.get(), [&] {
        Tried = Form->Loading();
        for (QAction* Item : {Form->NAuto, Form->NInc, Form->NSave, Form->NInfo})
            Item->trigger();
    });
    Form->NRefreshClick();
    EXPECT_TRUE(Tried);
    EXPECT_EQ(Saves, 0);
    EXPECT_EQ(Form->Picture(), Before);
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [b.bmp]");
    EXPECT_TRUE(Messages.empty());
}

TEST_F(InterruptedTest, ClosingTheWindowDuringALoadStopsItFirst)
{
    OpenBigAndDuringItsLoad([&] { Form->close(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->isVisible(); }));
    EXPECT_TRUE(Form->Picture().isNull());
    EXPECT_TRUE(Errors.empty());
}

} // namespace
