// The shown file changed on disk by another program: written over, replaced
// under its name, cut, removed, no longer a picture. Views, fragments and the
// information read nothing of it and the window says so once; the reload
// opens it anew, or says that it is gone or no longer a picture and marks the
// picture that stays; a Save over the shown file opens what was saved.

#include "folder/paths.h"
#include "gui_fixture.h"
#include "hang_guard.h"
#include "odd_files.h"
#include "ui/image_view.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWheelEvent>

#include <filesystem>
#include <functional>

namespace {

class ChangedFileTest : public WindowTest
{
protected:
    int ChangedMessages() const
    {
        int Count = 0;
        for (const ShownMessage& M : Messages)
            Count += M.Text.contains("has changed on disk since it was opened") && M.Kind == QMessageBox::Warning;
        return Count;
    }

    // The file's time of last writing, a second on: a change a size and a
    // name would not show.
    static void Touch(const QString& Path)
    {
        const std::filesystem::path File = NativePath(Path);
        std::filesystem::last_write_time(File, std::filesystem::last_write_time(File) + std::chrono::seconds(1));
    }
};

TEST_F(ChangedFileTest, ViewsOfAChangedFileReadNothingAndTheWindowSaysSoOnce)
{
    // Another program changes the file shown: writes it over in place (same
    // file, same size), replaces it under its name, or cuts it.
    const std::vector<std::pair<const char*, std::function<void(const QString&)>>> Changes = {
        {"written over", [](const QString& Path) {
             std::vector<std::uint8_t> Bytes = fixture::Encode(Picture(1200, 800));
             for (std::size_t I = 54; I < Bytes.size(); ++I)
                 Bytes[I] = static_cast<std::uint8_t>(~Bytes[I]);
             fixture::WriteFile(Path, Bytes);
             Touch(Path);
         }},
        {"replaced", [this](const QString& Path) {
             const QString Other = Write("other.bmp", Picture(900, 900, 8));
             ASSERT_TRUE(std::filesystem::exists(NativePath(Other)));
             std::filesystem::rename(NativePath(Other), NativePath(Path));
         }},
        {"cut", [](const QString& Path) { std::filesystem::resize_file(NativePath(Path), 54 + 3600 * 300); }},
    };
    for (const auto& [What, Change] : Changes) {
        SCOPED_TRACE(What);
        const QString Path = Write("map.bmp", Picture(1200, 800));
        Form->OpenImage(Path);
        ASSERT_EQ(Form->FileName(), Path);
        Messages.clear();
        Change(Path);
        const QImage Before = Form->Picture().copy();
        const View Shown = Form->ShownView();
        // A zoom, a move, a fragment: nothing read, the picture as it was,
        // one message.
        Wheel({150, 100}, 120);
        EXPECT_EQ(Form->ShownView(), Shown);
        EXPECT_EQ(Form->Picture(), Before);
        EXPECT_EQ(ChangedMessages(), 1);
        Wheel({100, 100}, 240);
        Drag({20, 20}, {200, 150});
        EXPECT_FALSE(Form->FragmentShown());
        EXPECT_EQ(Form->Picture(), Before);
        EXPECT_EQ(ChangedMessages(), 1) << "said once";
        // The information is of the file as it was read.
        Messages.clear();
        Form->NInfo->trigger();
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_TRUE(Messages[0].Text.contains("File size: 2.75 Mb")) << Messages[0].Text.toStdString();
        // The reload opens it anew, its headers read again, and says nothing.
        Messages.clear();
        Form->NRefresh->trigger();
        EXPECT_TRUE(Messages.empty());
        FileSource Now(NativePath(Path));
        const HeaderCheck Check = CheckHeader(Now);
        ASSERT_EQ(Check.Refusal, HeaderRefusal::None);
        EXPECT_EQ(Form->InfoHeader().biBitCount, Check.Info.biBitCount);
        EXPECT_EQ(Form->InfoHeader().biWidth, Check.Info.biWidth);
        EXPECT_EQ(Form->MissingRows(), MissingRows(GeometryOf(Check), Now.Size()));
        EXPECT_TRUE(Errors.empty()) << Errors.front().toStdString();
        EXPECT_EQ(Form->FileName(), Path);
        EXPECT_TRUE(Form->windowTitle().startsWith("Kavelin - [map.bmp]")) << Form->windowTitle().toStdString();
        EXPECT_NE(Form->Picture(), Before);
        // Views read again after it.
        Wheel({150, 100}, 120);
        EXPECT_NE(Form->ShownView(), Shown);
        EXPECT_TRUE(Messages.empty());
        QFile::remove(Path);
    }
}

// The reload of a file that is gone, or is no longer a picture: the picture
// read before stays, the window says why and the caption says it is not the
// file on disk; Save still saves it; a reload once the file is back opens it.
TEST_F(ChangedFileTest, AReloadOfAFileGoneOrNoLongerAPictureSaysSoAndMarksThePicture)
{
    const QString Gone = "\"map.bmp\" is no longer on disk: the picture shown is the one read before, and it can "
                         "still be saved.";
    const QString NoPicture = "\"map.bmp\" is no longer a picture that can be shown: the picture shown is the one "
                              "read before, and it can still be saved.\n\r";
    const struct
    {
        const char* What;
        std::function<void(const QString&)> Change;
        QString Said;
        QString Mark;
    } Cases[] = {
        {"removed", [](const QString& Path) { ASSERT_TRUE(QFile::remove(Path)); }, Gone, "no longer on disk"},
        {"a folder in its place",
         [](const QString& Path) {
             ASSERT_TRUE(QFile::remove(Path));
             ASSERT_TRUE(QDir().mkdir(Path));
         },
         Gone, "no longer on disk"},
        {"cut to 0 bytes", [](const QString& Path) { std::filesystem::resize_file(NativePath(Path), 0); },
         NoPicture + "BMP header reading error.", "no longer a picture on disk"},
        {"written over with text",
         [](const QString& Path) { fixture::WriteFile(Path, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!'}); },
         NoPicture + "\"map.bmp\" is not valid BMP file.", "no longer a picture on disk"},
#ifndef _WIN32 // a FIFO is POSIX's
        {"a FIFO in its place",
         [](const QString& Path) {
             ASSERT_TRUE(QFile::remove(Path));
             ASSERT_TRUE(fixture::MakeFifo(NativePath(Path)));
         },
         NoPicture + "\"map.bmp\" is not a regular file.", "no longer a picture on disk"},
#endif
    };
    const fixture::HangGuard Guard;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        const QString Path = Write("map.bmp", Picture(200, 100));
        Form->OpenImage(Path);
        ASSERT_EQ(Form->FileName(), Path);
        Form->NInc->trigger(); // a filter: the picture is no longer the file's anyway
        const QImage Before = Form->Picture().copy();
        Case.Change(Path);
        Messages.clear();
        Form->NRefresh->trigger();
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].Text, Case.Said);
        EXPECT_EQ(Messages[0].Kind, QMessageBox::Warning);
        EXPECT_TRUE(Errors.empty()) << Errors.front().toStdString();
        const QString Marked = "Kavelin - [map.bmp*] (" + Case.Mark + ")";
        EXPECT_EQ(Form->windowTitle(), Marked);
        EXPECT_EQ(Form->FileName(), Path);
        EXPECT_EQ(Form->Picture(), Before);
        // A view reads nothing and says nothing more; every reload says it.
        Wheel({100, 50}, 120);
        EXPECT_EQ(Form->Picture(), Before);
        EXPECT_EQ(Messages.size(), 1u);
        Form->NRefresh->trigger();
        EXPECT_EQ(Messages.size(), 2u);
        EXPECT_EQ(Form->windowTitle(), Marked);
        // Save saves what is shown.
        Form->SaveDialogHook = [&] { return Dir.filePath("kept.bmp"); };
        Form->NSave->trigger();
        EXPECT_EQ(QImage(Dir.filePath("kept.bmp")).convertToFormat(QImage::Format_RGB32),
                  Before.convertToFormat(QImage::Format_RGB32));
        EXPECT_EQ(Form->windowTitle(), Marked);
        // The file back in its place: the reload opens it, unmarked.
        std::filesystem::remove(NativePath(Path));
        Write("map.bmp", Picture(40, 30));
        Messages.clear();
        Form->NRefresh->trigger();
        EXPECT_TRUE(Messages.empty());
        EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp]");
        EXPECT_EQ(Form->Picture().size(), QSize(40, 30));
        QFile::remove(Path);
        QFile::remove(Dir.filePath("kept.bmp"));
    }
    // The mark is in the interface language; a Save of the picture under the
    // name of the file that went opens what was saved.
    const QString Path = Write("map.bmp", Picture(200, 100));
    Form->OpenImage(Path);
    const QImage Before = Form->Picture().copy();
    // Moved away and back, the very file it was: read again, unmarked.
    const QString Moved = Dir.filePath("moved.bmp");
    ASSERT_TRUE(QFile::rename(Path, Moved));
    Form->NRefresh->trigger();
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp] (no longer on disk)");
    ASSERT_TRUE(QFile::rename(Moved, Path));
    Form->NRefresh->trigger();
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp]");
    ASSERT_TRUE(QFile::remove(Path));
    Form->NRefresh->trigger();
    Form->NRu->trigger();
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp] (больше нет на диске)");
    Form->NEn->trigger();
    Form->SaveDialogHook = [&] { return Path; };
    Form->NSave->trigger();
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp]");
    EXPECT_EQ(Form->Picture().convertToFormat(QImage::Format_RGB32), Before.convertToFormat(QImage::Format_RGB32));
}

TEST_F(ChangedFileTest, ASaveOverTheShownFileOpensWhatWasSaved)
{
    const QString Path = Write("map.bmp", Picture(200, 100));
    Form->OpenImage(Path);
    Form->NInc->trigger(); // a filter: the caption is marked
    ASSERT_EQ(Form->windowTitle(), "Kavelin - [map.bmp*]");
    const QImage Filtered = Form->Picture().copy();
    Form->SaveDialogHook = [&] { return Path; };
    Answers = {QMessageBox::Yes}; // to saving over the file shown
    Form->NSave->trigger();
    EXPECT_EQ(Form->FileName(), Path);
    EXPECT_EQ(Form->windowTitle(), "Kavelin - [map.bmp]") << "opened from the file";
    EXPECT_EQ(Form->Picture().convertToFormat(QImage::Format_RGB32), Filtered.convertToFormat(QImage::Format_RGB32));
    // The file opened is the one saved: views read it without a word.
    Messages.clear();
    Wheel({100, 50}, 120);
    EXPECT_TRUE(Messages.empty());
    EXPECT_TRUE(Form->Exploring());
}

} // namespace
