// The main window under the offscreen platform: opening, refusing, closing,
// reloading, loads interrupted by other requests, and the same picture as
// kavelin-render.

#include "folder/file_list.h"
#include "folder/paths.h"
#include "gui_fixture.h"
#include "programs.h"
#include "texts/texts.h"
#include "ui/guard.h"
#include "ui/image_view.h"
#include "ui/info_box.h"
#include "ui/main_form.h"
#include "viewer/kavelin_error.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>

namespace {

using MainFormTest = WindowTest;

TEST_F(MainFormTest, OpensAFittingPictureUnchangedWithItsCaptionAndFolder)
{
    const QString Path = Write("small.bmp", Picture(40, 30));
    Write("other.BMP", Picture(5, 5));
    Form->OpenImage(Path);
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [small.bmp]");
    EXPECT_EQ(Form->FileName(), Path);
    EXPECT_EQ(FileList, QStringList({"other.BMP", "small.bmp"}));
    const QImage& Shown = Form->Picture();
    ASSERT_EQ(Shown.size(), QSize(40, 30));
    EXPECT_EQ(Shown.format(), QImage::Format_BGR888);
    for (auto [X, Y] : {std::pair{0, 0}, {39, 0}, {0, 29}, {39, 29}, {17, 11}})
        EXPECT_EQ(Shown.pixel(X, Y), fixture::Pattern(X, Y)) << X << "," << Y;
    EXPECT_TRUE(Form->View()->isVisible());
    EXPECT_FALSE(Form->Loading());
}

TEST_F(MainFormTest, FitsALargerPictureIntoTheClientArea)
{
    Form->OpenImage(Write("large.bmp", Picture(900, 300)));
    EXPECT_EQ(Form->Picture().size(), QSize(300, 100));
    EXPECT_EQ(Form->Picture().pixel(1, 0), fixture::Pattern(3, 2)); // every third column and row
    Form->NAnti->setChecked(true);
    Form->NRefreshClick();
    EXPECT_EQ(Form->Picture().size(), QSize(300, 100));
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [large.bmp]");
}

TEST_F(MainFormTest, ARefusedOrMissingFileKeepsThePictureShown)
{
    const QString Good = Write("good.bmp", Picture(10, 10));
    Form->OpenImage(Good);
    fixture::Bmp Jpeg = Picture(4, 4);
    Jpeg.Compression = 4;
    const QString Lost = Dir.filePath(QString::fromUtf16(u"bad\uFFFD.bmp"));
    const struct
    {
        QString Path;
        QString Text;
    } Cases[] = {
        {Write("jpeg.bmp", Jpeg), "BMP files holding a JPEG picture are not supported."},
        {fixture::WriteFile(Dir.filePath("text.bmp"), {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!'}),
         "\"text.bmp\" is not valid BMP file."},
        {Dir.filePath("gone.bmp"), "File \"gone.bmp\" not found."},
        {Dir.path(), QString("\"%1\" is a folder, not a file.").arg(QDir(Dir.path()).dirName())},
        // A name that reached the window with U+FFFD in place of bytes that
        // were no valid text, and so names nothing.
        {Lost, QString("File name \"%1\" cannot be read.").arg(Lost)},
    };
    for (const auto& Case : Cases) {
        Messages.clear();
        Form->OpenImage(Case.Path);
        ASSERT_EQ(Messages.size(), 1u) << Case.Path.toStdString();
        EXPECT_EQ(Messages[0].Text, Case.Text);
        EXPECT_EQ(Messages[0].Kind, QMessageBox::Critical);
        EXPECT_EQ(Form->FileName(), Good);
        EXPECT_EQ(Form->windowTitle(), "Kavelin - [good.bmp]");
        EXPECT_EQ(Form->Picture().size(), QSize(10, 10));
        EXPECT_EQ(FileList, QStringList{"good.bmp"}); // listed when good.bmp opened
    }
    // The reload still reloads the file that is shown.
    Form->NRefreshClick();
    EXPECT_EQ(Form->Picture().pixel(9, 9), fixture::Pattern(9, 9));
}

// A palette cut off by the end of the file is refused before anything is
// loaded, in every mode alike: the picture shown stays.
TEST_F(MainFormTest, APaletteCutShortIsRefusedInEveryMode)
{
    const QString Good = Write("good.bmp", Picture(10, 10));
    Form->OpenImage(Good);
    // An 8-bit file cut inside its palette; too large for the window, so that
    // both sampling and smoothing would read it.
    fixture::Bmp Spec;
    Spec.Width = 600;
    Spec.Height = 2;
    Spec.Bits = 8;
    std::vector<std::uint8_t> Bytes = fixture::Encode(Spec);
    Bytes.resize(600);
    const QString Short = fixture::WriteFile(Dir.filePath("short.bmp"), Bytes);
    for (const bool Antialiasing : {true, false}) {
        SCOPED_TRACE(Antialiasing ? "antialiasing" : "sampling");
        Messages.clear();
        Form->NAnti->setChecked(Antialiasing);
        Form->OpenImage(Short);
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].Text, "BMP palette reading error.");
        EXPECT_EQ(Form->FileName(), Good);
        EXPECT_EQ(Form->windowTitle(), "Kavelin - [good.bmp]");
        EXPECT_EQ(Form->Picture().size(), QSize(10, 10));
        EXPECT_TRUE(Form->View()->isVisible());
    }
}

TEST_F(MainFormTest, KeysOpenCloseAndReload)
{
    const QString Path = Write("a.bmp", Picture(8, 8));
    Form->OpenDialogHook = [&] { return Path; };
    QTest::keyClick(Form.get(), Qt::Key_Return);
    EXPECT_EQ(Form->FileName(), Path);
    QTest::keyClick(Form.get(), Qt::Key_Delete);
    EXPECT_TRUE(Form->FileName().isEmpty());
    EXPECT_EQ(Form->windowTitle(), "Kavelin");
    EXPECT_TRUE(Form->Picture().isNull());
    EXPECT_TRUE(FileList.isEmpty());
    // Reload with nothing open does nothing; of a file that has gone, it
    // keeps the picture and says so.
    QTest::keyClick(Form.get(), Qt::Key_Backspace);
    EXPECT_TRUE(Form->Picture().isNull());
    EXPECT_TRUE(Messages.empty());
    QTest::keyClick(Form.get(), Qt::Key_Return);
    ASSERT_TRUE(QFile::remove(Path));
    QTest::keyClick(Form.get(), Qt::Key_Backspace);
    EXPECT_EQ(Form->Picture().size(), QSize(8, 8));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Messages[0].Text.startsWith("\"a.bmp\" is no longer on disk")) << Messages[0].Text.toStdString();
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [a.bmp] (no longer on disk)");
    EXPECT_TRUE(Errors.empty());
}

TEST_F(MainFormTest, ARequestDuringALoadStopsItAndTheLastRequestWins)
{
    const QString First = Write("first.bmp", Picture(1200, 900));
    const QString Second = Write("second.bmp", Picture(20, 20));
    // Requests that arrive while the first open runs.
    QTimer::singleShot(0, Form.get(), [&] {
        EXPECT_TRUE(Form->Loading());
        Form->NCloseClick();
        Form->OpenImage(Second);
    });
    Form->OpenImage(First);
    EXPECT_FALSE(Form->Loading());
    EXPECT_EQ(Form->FileName(), Second);
    EXPECT_EQ(Form->Picture().size(), QSize(20, 20));

    QTimer::singleShot(0, Form.get(), [&] { Form->NCloseClick(); });
    Form->OpenImage(First);
    EXPECT_TRUE(Form->FileName().isEmpty());
    EXPECT_TRUE(Form->Picture().isNull());
    EXPECT_EQ(Form->windowTitle(), "Kavelin");
    EXPECT_TRUE(Form->View()->isVisible());

    // Closing the window during a load waits for the load to stop.
    QTimer::singleShot(0, Form.get(), [&] { Form->close(); });
    Form->OpenImage(First);
    QTest::qWait(50);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(Messages.empty());
}

TEST_F(MainFormTest, OpensTheCommandLineTargetOnActivation)
{
    Write("b.bmp", Picture(3, 3));
    Write("a.bmp", Picture(4, 4));
    NewForm({Dir.path()});
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form->FileName() == Dir.filePath("a.bmp"); }))
        << Form->FileName().toStdString();
    EXPECT_EQ(Form->Picture().size(), QSize(4, 4));
    EXPECT_TRUE(Messages.empty());
}

// A name that names nothing, on the command line or from a second start, is
// said to be missing; a folder without BMP files opens nothing, without a
// word. The picture shown stays.
TEST_F(MainFormTest, ANameOfNothingFromTheCommandLineOrASecondStartIsSaidToBeMissing)
{
    QDir(Dir.path()).mkpath("no-pictures");
    const struct
    {
        QString Name;
        QString Said; // empty: nothing
    } Names[] = {
        {Dir.filePath("gone.bmp"), "File \"gone.bmp\" not found."},
        {Dir.filePath("no-such-folder/deep.bmp"), "File \"deep.bmp\" not found."},
        {Dir.filePath("no-pictures"), ""},
    };
    for (const auto& Name : Names) {
        SCOPED_TRACE(Name.Name.toStdString());
        const QStringList Expected = Name.Said.isEmpty() ? QStringList() : QStringList{Name.Said};
        auto Said = [&] {
            QStringList Texts;
            for (const ShownMessage& M : Messages) {
                Texts << M.Text;
                EXPECT_EQ(M.Kind, QMessageBox::Critical);
            }
            return Texts;
        };
        // The first start, which opens what it was given when the window
        // first shows.
        Messages.clear();
        NewForm({Name.Name});
        if (Expected.isEmpty())
            QTest::qWait(1000); // past the time the window opens it by, without a window manager
        else
            EXPECT_TRUE(QTest::qWaitFor([&] { return !Messages.empty(); }, 10000));
        EXPECT_EQ(Said(), Expected) << "first start";
        EXPECT_TRUE(Form->FileName().isEmpty());
        // A second start, while a picture is shown.
        const QString Shown = Write("shown.bmp", Picture(5, 5));
        Form->OpenImage(Shown);
        Messages.clear();
        Form->OpenHandedOver({Name.Name});
        EXPECT_EQ(Said(), Expected) << "second start";
        EXPECT_EQ(Form->FileName(), Shown);
        EXPECT_EQ(Form->windowTitle(), "Kavelin - [shown.bmp]");
    }
}

TEST_F(MainFormTest, ErrorsRaisedInsideARequestReachTheErrorBox)
{
    Guarded(Form.get(), [] { throw KavelinError("Cannot open file \"x.bmp\". Permission denied"); });
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "Cannot open file \"x.bmp\". Permission denied");
}

// What a message box showed: its text and how it was read.
struct SeenBox
{
    bool Seen = false;
    QString Text;
    Qt::TextFormat Format = Qt::AutoText;
};

// Runs Show, answering the first message box it opens (or the file
// information's box, which shows its text over a plot): notes what the box
// showed and closes it with OK.
SeenBox AnswerMessageBox(const std::function<void()>& Show)
{
    SeenBox Box;
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        QWidget* Modal = QApplication::activeModalWidget();
        if (Box.Seen)
            return;
        if (auto* Shown = qobject_cast<QMessageBox*>(Modal)) {
            Box = {true, Shown->text(), Shown->textFormat()};
            Shown->accept();
        } else if (auto* Info = qobject_cast<TInfoBox*>(Modal)) {
            Box = {true, Info->Label1->text(), Info->Label1->textFormat()};
            Info->accept();
        }
    });
    Poll.start(10);
    Show();
    return Box;
}

TEST_F(MainFormTest, MessageBoxesShowTheirTextAsItIs)
{
    // A name that reads as markup, in the message of a refused file, of the
    // information box and of an error raised inside a request. The files'
    // names hold entities, as Windows allows no "<" in a name.
    const QString Text = fixture::WriteFile(Dir.filePath("x&lt;b&gt;y.bmp"), {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c',
                                                                      't', 'u', 'r', 'e', ' ', 'a', 't', ' ', 'a', 'l'});
    const QString Good = Write("c&amp;d.bmp", Picture(4, 4));
    Form->MessageBoxHook = nullptr;
    SetErrorBoxHook(nullptr);
    const struct
    {
        std::function<void()> Show;
        QString Expected; // the start of the text shown
    } Cases[] = {
        {[&] { Form->OpenImage(Text); }, "\"x&lt;b&gt;y.bmp\" is not valid BMP file."},
        {[&] {
             Form->OpenImage(Good);
             Form->NInfo->trigger();
         },
         "File name: c&amp;d.bmp\n"},
        {[&] { Guarded(Form.get(), [] { throw KavelinError("Cannot open file \"x<b>y.bmp\"."); }); },
         "Cannot open file \"x<b>y.bmp\"."},
    };
    for (const auto& Case : Cases) {
        const SeenBox Box = AnswerMessageBox(Case.Show);
        ASSERT_TRUE(Box.Seen) << Case.Expected.toStdString();
        EXPECT_TRUE(Box.Text.startsWith(Case.Expected)) << Box.Text.toStdString();
        EXPECT_EQ(Box.Format, Qt::PlainText) << Case.Expected.toStdString();
    }
}

TEST_F(MainFormTest, KavelinRenderBuildsTheSamePicture)
{
    for (const bool Smooth : {false, true}) {
        const QString Input = Write("in.bmp", Picture(1000, 700));
        Form->NAnti->setChecked(Smooth);
        Form->OpenImage(Input);
        const QSize Size = Form->ClientPixels();
        const QString Output = Dir.filePath("out.bmp");
        QStringList Args{"--client", QString("%1x%2").arg(Size.width()).arg(Size.height())};
        if (Smooth)
            Args << "--smooth";
        Args << Input << Output;
        QProcess Render;
        Render.start(fixture::BuiltProgram(KAVELIN_RENDER), Args);
        ASSERT_TRUE(Render.waitForFinished(30000));
        ASSERT_EQ(Render.exitCode(), 0) << Render.readAllStandardError().toStdString();
        const QImage Rendered(Output);
        ASSERT_EQ(Rendered.size(), Form->Picture().size());
        EXPECT_EQ(Rendered.convertToFormat(QImage::Format_RGB32), Form->Picture().convertToFormat(QImage::Format_RGB32))
            << "smooth " << Smooth;
    }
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
