// The shown file changed on disk by another program: written over, replaced
// under its name, cut. Views, fragments and the information read nothing of
// it and the window says so once; the reload opens it anew; a Save over the
// shown file opens what was saved.

#include "gui_fixture.h"
#include "folder/paths.h"
#include "ui/image_view.h"

#include <QAction>
#include <QApplication>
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
