// Save through the window: the kind of file follows the name's extension or
// the filter chosen, a PNG keeps the alpha and a 1-bit picture stays 1 bit,
// and a save over the shown file, under any of its names, first says what it
// replaces and writes only on Yes.

#include "folder/paths.h"
#include "gui_fixture.h"
#include "hang_guard.h"
#include "viewer/row_source.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

namespace {

const QByteArray PngSignature("\x89PNG\r\n\x1a\n", 8);

// The size, bit depth and colour type of a PNG file's header.
struct PngHeader
{
    int Width = 0, Height = 0, BitDepth = 0, ColourType = 0;
};
PngHeader HeaderOfPng(const QByteArray& File)
{
    auto Byte = [&](int At) { return static_cast<int>(static_cast<std::uint8_t>(File[At])); };
    auto Big32 = [&](int At) { return Byte(At) << 24 | Byte(At + 1) << 16 | Byte(At + 2) << 8 | Byte(At + 3); };
    if (File.size() < 26 || File.mid(12, 4) != "IHDR")
        return {};
    return {Big32(16), Big32(20), Byte(24), Byte(25)};
}

// The current folder goes back to what it was when this ends.
class CurrentFolderKept
{
public:
    ~CurrentFolderKept() { QDir::setCurrent(FPath); }

private:
    QString FPath = QDir::currentPath();
};

class WindowSaveTest : public WindowTest
{
protected:
    // Saves the shown picture as the save dialog would give Choice.
    void Save(const SaveChoice& Choice)
    {
        Form->SaveDialogHook = [Choice] { return Choice; };
        Form->NSave->trigger();
    }

    static QImage AsArgb(const QImage& Image) { return Image.convertToFormat(QImage::Format_ARGB32); }
};

TEST_F(WindowSaveTest, TheNameOrTheChosenFilterSaysWhichKindIsWritten)
{
    OpenMap();
    const QImage Shown = Form->Picture().copy();
    const struct
    {
        const char* Given;
        PictureFileKind Filter;
        const char* Written;
        bool Png;
    } Cases[] = {
        {"a.bmp", PictureFileKind::Bmp, "a.bmp", false},
        {"b.png", PictureFileKind::Bmp, "b.png", true},
        {"c.PNG", PictureFileKind::Bmp, "c.PNG", true},
        {"d.Bmp", PictureFileKind::Png, "d.Bmp", false},
        {"e", PictureFileKind::Png, "e.png", true},
        {"f", PictureFileKind::Bmp, "f.bmp", false},
        {"g.jpg", PictureFileKind::Png, "g.jpg.png", true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Given);
        Save({Dir.filePath(C.Given), C.Filter});
        const QByteArray File = fixture::Contents(Dir.filePath(C.Written));
        EXPECT_EQ(File.startsWith(PngSignature), C.Png);
        EXPECT_EQ(File.startsWith("BM"), !C.Png);
        const QImage Reread = QImage::fromData(File, C.Png ? "PNG" : "BMP");
        EXPECT_EQ(AsArgb(Reread), AsArgb(Shown));
        if (QString(C.Given) != C.Written) {
            EXPECT_FALSE(QFileInfo::exists(Dir.filePath(C.Given)));
        }
    }
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(Form->FileName(), Dir.filePath("map.bmp"));
}

TEST_F(WindowSaveTest, APngKeepsTheAlpha)
{
    Form->OpenImage(Write("alpha.bmp", WithAlpha(64, 40)));
    ASSERT_EQ(Form->Picture().format(), QImage::Format_ARGB32);
    Save({Dir.filePath("alpha.png")});
    const QByteArray File = fixture::Contents(Dir.filePath("alpha.png"));
    ASSERT_TRUE(File.startsWith(PngSignature));
    EXPECT_EQ(HeaderOfPng(File).ColourType, 6) << "red, green, blue and alpha";
    const QImage Reread = QImage::fromData(File, "PNG");
    EXPECT_EQ(qAlpha(Reread.pixel(0, 3)), 0);
    EXPECT_EQ(qAlpha(Reread.pixel(20, 3)), 20 * 255 / 63);
    EXPECT_EQ(AsArgb(Reread), AsArgb(Form->Picture()));
}

// Held whole and shown fitted, a 1-bit picture is saved whole, in 1 bit with
// its own two colours, as BMP and as PNG.
TEST_F(WindowSaveTest, AOneBitPictureHeldWholeIsSavedAsThePictureItIs)
{
    fixture::Bmp Scan = Picture(1200, 800, 1);
    Scan.Palette = {qRgb(255, 255, 240), qRgb(0, 0, 128)};
    Form->OpenImage(Write("scan.bmp", Scan));
    ASSERT_EQ(Form->Picture().format(), QImage::Format_Mono);
    ASSERT_EQ(Form->Picture().size(), QSize(1200, 800));
    const QImage Whole = AsArgb(Form->Picture());
    EXPECT_EQ(Whole.pixel(0, 0), qRgb(255, 255, 240));
    EXPECT_EQ(Whole.pixel(1, 0), qRgb(0, 0, 128));

    Save({Dir.filePath("saved"), PictureFileKind::Bmp});
    FileSource Bmp(NativePath(Dir.filePath("saved.bmp")));
    const HeaderCheck Check = CheckHeader(Bmp);
    ASSERT_EQ(Check.Refusal, HeaderRefusal::None);
    EXPECT_EQ(Check.Info.biBitCount, 1);
    EXPECT_EQ(Check.Layout.Palette, (std::vector<Rgb>{qRgb(255, 255, 240), qRgb(0, 0, 128)}));
    EXPECT_EQ(AsArgb(QImage(Dir.filePath("saved.bmp"), "BMP")), Whole);

    Save({Dir.filePath("saved"), PictureFileKind::Png});
    const QByteArray Png = fixture::Contents(Dir.filePath("saved.png"));
    ASSERT_TRUE(Png.startsWith(PngSignature));
    const PngHeader Header = HeaderOfPng(Png);
    EXPECT_EQ(QSize(Header.Width, Header.Height), QSize(1200, 800));
    EXPECT_EQ(Header.BitDepth, 1);
    EXPECT_EQ(Header.ColourType, 3) << "through a palette";
    EXPECT_EQ(AsArgb(QImage::fromData(Png, "PNG")), Whole);
    EXPECT_TRUE(Errors.empty());
}

// A name that gets the filter's extension after the dialog names another
// file than the dialog asked about: where one is there, the window asks
// before replacing it. Over the shown file, that question comes first.
TEST_F(WindowSaveTest, ANameCompletedByTheFilterAsksBeforeReplacingAFile)
{
    const QString Map = OpenMap();
    const QString Old = fixture::WriteFile(Dir.filePath("old.png"), {'o', 'l', 'd'});
    const QString Question = "\"old.png\" already exists.\n\rDo you want to replace it?";
    Save({Dir.filePath("old"), PictureFileKind::Png});
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, Question);
    EXPECT_EQ(Messages[0].Buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(Messages[0].Default, QMessageBox::No);
    EXPECT_EQ(fixture::Contents(Old), "old") << "No, the default, keeps it";
    Answers = {QMessageBox::Yes};
    Save({Dir.filePath("old"), PictureFileKind::Png});
    EXPECT_TRUE(fixture::Contents(Old).startsWith(PngSignature));
    // Named whole, the dialog asked.
    Messages.clear();
    fixture::WriteFile(Old, {'o', 'l', 'd'});
    Save({Old, PictureFileKind::Png});
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(fixture::Contents(Old).startsWith(PngSignature));

    const QByteArray Original = fixture::Contents(Map);
    Messages.clear();
    Answers = {QMessageBox::Yes, QMessageBox::No};
    Save({Dir.filePath("map"), PictureFileKind::Bmp});
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages[0].Text, "\"map.bmp\" already exists.\n\rDo you want to replace it?");
    EXPECT_TRUE(Messages[1].Text.startsWith("Saving over \"map.bmp\"")) << Messages[1].Text.toStdString();
    EXPECT_EQ(fixture::Contents(Map), Original);
    EXPECT_TRUE(Errors.empty());
}

// The shown file under any of its names: the window says what the save
// replaces, No (the default) keeps the file, Yes saves and opens what was
// saved. Another file with the same bytes is saved over without a word.
TEST_F(WindowSaveTest, SavingOverTheShownFileUnderAnyNameAsksFirst)
{
    const QString Map = Dir.filePath("map.bmp");
    ASSERT_TRUE(QDir().mkpath(Dir.filePath("sub")));
    const CurrentFolderKept Kept;
    const QString Home = QDir::currentPath();
    const struct
    {
        const char* Name;
        QString Target;
        std::function<void()> Make; // makes the target's name
        bool Asks;
    } Cases[] = {
        {"the same name", Map, [] {}, true},
        {"with ./", Dir.path() + "/./map.bmp", [] {}, true},
        {"with ..", Dir.path() + "/sub/../map.bmp", [] {}, true},
        {"relative to the current folder", "map.bmp", [&] { QDir::setCurrent(Dir.path()); }, true},
        {"a hard link", Dir.filePath("hard.bmp"),
         [&] { std::filesystem::create_hard_link(NativePath(Map), NativePath(Dir.filePath("hard.bmp"))); }, true},
#ifndef _WIN32 // QFile::link makes a shortcut on Windows, no link
        {"a symbolic link", Dir.filePath("soft.bmp"), [&] { ASSERT_TRUE(QFile::link(Map, Dir.filePath("soft.bmp"))); },
         true},
#endif
        {"a copy", Dir.filePath("copy.bmp"), [&] { ASSERT_TRUE(QFile::copy(Map, Dir.filePath("copy.bmp"))); }, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        for (const QString& Name : QDir(Dir.path()).entryList({"*.bmp"}, QDir::Files | QDir::System))
            QFile::remove(Dir.filePath(Name));
        OpenMap();
        ASSERT_NO_FATAL_FAILURE(C.Make());
        const QByteArray Original = fixture::Contents(Map);
        const QString Shown = QFileInfo(C.Target).fileName();
        Messages.clear();
        Save({C.Target});
        if (C.Asks) {
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_EQ(Messages[0].Text,
                      "Saving over \"" + Shown + "\" replaces the 1200 x 800 picture with the shown 300 x 200 view.\n\r"
                                                 "Save anyway?");
            EXPECT_EQ(Messages[0].Kind, QMessageBox::Warning);
            EXPECT_EQ(Messages[0].Buttons, QMessageBox::Yes | QMessageBox::No);
            EXPECT_EQ(Messages[0].Default, QMessageBox::No);
            EXPECT_EQ(fixture::Contents(Map), Original) << "No keeps the file";
            EXPECT_EQ(fixture::Contents(C.Target), Original);
            EXPECT_EQ(Form->FileName(), Map);
            Answers = {QMessageBox::Yes};
            Save({C.Target});
        }
        EXPECT_EQ(Messages.size(), C.Asks ? 2u : 0u);
        EXPECT_EQ(QImage(C.Target, "BMP").size(), QSize(300, 200)) << "saved";
        EXPECT_EQ(Form->FileName(), C.Asks ? C.Target : Map) << "opened from what was saved";
        EXPECT_EQ(Form->windowTitle(), "Kavelin - [" + (C.Asks ? Shown : QString("map.bmp")) + "]");
        EXPECT_TRUE(Errors.empty()) << Errors.front().toStdString();
        Errors.clear();
        QDir::setCurrent(Home);
    }
}

// The window's own save dialog and boxes: the filter chosen in the dialog
// gives a name typed without an extension its kind; over the shown file the
// dialog's question comes first, then the window's, whose default is No.
TEST_F(WindowSaveTest, TheWindowsOwnDialogAndQuestion)
{
    const fixture::HangGuard Guard; // a dialog left open fails the test
    const QString Map = OpenMap();
    const QByteArray Original = fixture::Contents(Map);
    Form->SaveDialogHook = nullptr;
    Form->MessageBoxHook = nullptr;
    struct Box
    {
        QString Text;
        bool OfTheDialog;
        QMessageBox::StandardButtons Buttons;
        QMessageBox::StandardButton Default;
    };
    std::vector<Box> Boxes;
    // The next dialog gets the name Typed with the filter Filter chosen;
    // the dialog's own question is answered Yes, the window's with its
    // default button.
    QString Typed;
    QString Filter;
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        QWidget* Modal = QApplication::activeModalWidget();
        if (auto* Dialog = qobject_cast<QFileDialog*>(Modal); Dialog && !Typed.isEmpty()) {
            Dialog->selectNameFilter(Filter);
            auto* Name = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(Name, nullptr);
            Name->setText(std::exchange(Typed, QString()));
            // As the Save button does; queued, as its question waits for
            // this timer.
            QMetaObject::invokeMethod(Dialog, "accept", Qt::QueuedConnection);
        } else if (auto* Shown = qobject_cast<QMessageBox*>(Modal)) {
            const bool OfTheDialog = qobject_cast<QFileDialog*>(Shown->parentWidget()) != nullptr;
            QAbstractButton* Default = Shown->defaultButton();
            Boxes.push_back({Shown->text(), OfTheDialog, Shown->standardButtons(), Shown->standardButton(Default)});
            (OfTheDialog ? Shown->button(QMessageBox::Yes) : Default)->click();
        }
    });
    Poll.start(10);
    auto SaveAs = [&](const QString& Name, const char* ChosenFilter) {
        Typed = Name;
        Filter = ChosenFilter;
        Form->NSave->trigger();
    };

    SaveAs(Dir.filePath("shot"), "PNG Image (*.png)");
    EXPECT_TRUE(fixture::Contents(Dir.filePath("shot.png")).startsWith(PngSignature));
    SaveAs(Dir.filePath("shot"), "Windows Bitmap (*.bmp)");
    EXPECT_TRUE(fixture::Contents(Dir.filePath("shot.bmp")).startsWith("BM"));
    EXPECT_TRUE(Boxes.empty());

    SaveAs(Map, "Windows Bitmap (*.bmp)");
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_TRUE(Boxes[0].OfTheDialog) << Boxes[0].Text.toStdString();
    EXPECT_FALSE(Boxes[1].OfTheDialog);
    EXPECT_EQ(Boxes[1].Text, "Saving over \"map.bmp\" replaces the 1200 x 800 picture with the shown 300 x 200 view.\n"
                             "Save anyway?");
    EXPECT_EQ(Boxes[1].Buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(Boxes[1].Default, QMessageBox::No);
    EXPECT_EQ(fixture::Contents(Map), Original);
    EXPECT_TRUE(Errors.empty());
}

} // namespace
