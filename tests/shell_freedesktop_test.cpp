// The window's own item of the freedesktop systems: the user's thumbnailer
// entry for file managers, from the options.

#include "gui_fixture.h"
#include "thumbnail_fixture.h"
#include "ui/user_thumbnailer_freedesktop.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

using ShellTest = WindowTest;

// The options' item for file-manager thumbnails puts the user's own
// thumbnailer entry in place or removes it, clears the failures remembered
// for BMP files, and says so; its check mark shows whether the entry is there.
TEST_F(ShellTest, FileManagerThumbnailsItemPutsOrRemovesTheUsersEntry)
{
    fixture::ScopedEnvironment Environment;
    Environment.Set("XDG_DATA_HOME", Dir.filePath("data"));
    Environment.Set("XDG_CACHE_HOME", Dir.filePath("cache"));
    const QString Entry = Dir.filePath("data/thumbnailers/kavelin.thumbnailer");
    const QString Render = QCoreApplication::applicationDirPath() + "/kavelin-render";
    const QString Record = fixture::WriteFailureRecord(Dir.filePath("cache"), "1.png", "file:///scans/sky.bmp");

    // Among the options, after memory optimization and before the language.
    const QList<QAction*> Options = Form->NTools->actions();
    const qsizetype At = Options.indexOf(Form->NThumbnails);
    ASSERT_GT(At, 0);
    EXPECT_EQ(Options[At - 1], Form->NRam);
    EXPECT_EQ(Options[At + 1], Form->NLang->menuAction());
    EXPECT_TRUE(Form->NThumbnails->isCheckable());
    Form->UpdateMenus();
    EXPECT_FALSE(Form->NThumbnails->isChecked());
    EXPECT_EQ(Form->NThumbnails->text(), "File Manager Thumbnails: OFF");

    Form->NThumbnails->trigger();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, ThumbnailerReport({true, Entry, Render, false, 1}));
    EXPECT_TRUE(Messages[0].Text.startsWith("File managers now make the thumbnails of BMP files with Kavelin"));
    EXPECT_EQ(Messages[0].Kind, QMessageBox::Information);
    QFile Written(Entry);
    ASSERT_TRUE(Written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(Written.readAll()), ThumbnailerEntryText(Render));
    EXPECT_FALSE(QFile::exists(Record));
    Form->UpdateMenus();
    EXPECT_TRUE(Form->NThumbnails->isChecked());
    EXPECT_EQ(Form->NThumbnails->text(), "File Manager Thumbnails: ON");

    // In the interface language.
    Form->NRu->trigger();
    Form->UpdateMenus();
    EXPECT_EQ(Form->NThumbnails->text(), "Эскизы в файловом менеджере: Вкл.");
    Form->NThumbnails->trigger();
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages[1].Text, ThumbnailerReport({false, Entry, {}, true, 0}));
    EXPECT_TRUE(Messages[1].Text.startsWith("Запись"));
    EXPECT_FALSE(QFileInfo::exists(Entry));
    EXPECT_FALSE(Form->NThumbnails->isChecked());

    // What cannot be done is an error, and the mark shows what is there.
    QDir().mkpath(Entry);
    Form->NEn->trigger();
    Form->NThumbnails->trigger();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], "\"" + Entry + "\" is a folder, not a file.");
    EXPECT_FALSE(Form->NThumbnails->isChecked());
    EXPECT_EQ(Messages.size(), 2u);
}

} // namespace
