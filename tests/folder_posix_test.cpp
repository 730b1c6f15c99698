// The folder list and names where only POSIX goes: FIFOs, sockets and links
// named *.bmp, names that are no valid text, a current folder whose name is
// none.

#include "folder/file_list.h"
#include "folder/paths.h"
#include "odd_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void Touch(const QString& Path)
{
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
}

// A FIFO, a socket or a device named *.bmp, or a link to one, is no picture;
// opening a FIFO would wait for a writer. A link to a regular file is listed.
TEST(ListBmpFiles, RegularFilesAndLinksToThemOnly)
{
    QTemporaryDir Dir;
    Touch(Dir.filePath("picture.bmp"));
    ASSERT_TRUE(QFile::link(Dir.filePath("picture.bmp"), Dir.filePath("link.bmp")));
    ASSERT_TRUE(fixture::MakeFifo(NativePath(Dir.filePath("a-fifo.bmp"))));
    ASSERT_TRUE(QFile::link(Dir.filePath("a-fifo.bmp"), Dir.filePath("fifo-link.bmp")));
    ASSERT_TRUE(fixture::MakeSocket(NativePath(Dir.filePath("socket.bmp"))));
    ASSERT_TRUE(QFile::link("/dev/null", Dir.filePath("device.bmp")));
    ASSERT_TRUE(QFile::link(Dir.filePath("gone.bmp"), Dir.filePath("dangling.bmp")));
    // A name that is no valid text is listed as PathFromNative reads it,
    // which opens the very file (Qt's own listing leaves it out).
    const fixture::BadNamedFile BadName(NativePath(Dir.path()), {'x'});
    ASSERT_TRUE(BadName.Written());
    const QString Bad = NamePart(PathFromNative(BadName.NativePath()));
    EXPECT_EQ(ListBmpFiles(Dir.path()), QStringList({Bad, "link.bmp", "picture.bmp"}));
    EXPECT_EQ(FirstBmpFile(Dir.path()), Dir.filePath(Bad));
    EXPECT_TRUE(IsFile(FirstBmpFile(Dir.path())));
    // The path tests keep their meaning: a FIFO is neither missing nor a folder.
    EXPECT_TRUE(IsFile(Dir.filePath("a-fifo.bmp")));
    EXPECT_FALSE(FileMissing(Dir.filePath("a-fifo.bmp")));
    EXPECT_FALSE(IsDirectory(Dir.filePath("a-fifo.bmp")));
}

// The current folder is taken as the bytes it is named by: Qt's own reads
// them as text. A relative name in a current folder that is gone names
// nothing.
TEST(NativeNames, AbsolutePathsKeepTheBytesOfTheCurrentFolder)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const std::string Inside = NativePath(Dir.path()) + "/in\xFE";
    ASSERT_EQ(::mkdir(Inside.c_str(), 0700), 0);
    const std::string Before = NativePath(QDir::currentPath());
    struct Back
    {
        const std::string& Folder;
        ~Back() { EXPECT_EQ(::chdir(Folder.c_str()), 0); }
    } Restore{Before};
    ASSERT_EQ(::chdir(Inside.c_str()), 0);
    EXPECT_EQ(AbsolutePath("a.bmp"), PathFromNative(Inside + "/a.bmp"));
    EXPECT_EQ(AbsolutePath(PathFromNative("../b\xFF.bmp")), PathFromNative(NativePath(Dir.path()) + "/b\xFF.bmp"));
    EXPECT_EQ(AbsolutePath("/tmp/c.bmp"), "/tmp/c.bmp");

    ASSERT_EQ(::rmdir(Inside.c_str()), 0);
    EXPECT_EQ(AbsolutePath("a.bmp"), QString());
    EXPECT_EQ(AbsolutePath("/tmp/c.bmp"), "/tmp/c.bmp");
}

// A name that is no valid text reaches the program with U+FFFD in place of
// its bytes (command line, drop, hand-over) and names nothing: it is opened,
// so that the open says that the name cannot be read.
TEST(NameUnreadable, APathReadWithReplacementCharactersThatNamesNothing)
{
    QTemporaryDir Dir;
    const fixture::BadNamedFile BadName(NativePath(Dir.path()), {'x'});
    ASSERT_TRUE(BadName.Written());
    const QString BadPath = QString::fromStdString(BadName.Path());
    const QString Replaced = Dir.filePath(QString::fromUtf16(u"real\uFFFD.bmp")); // a name that holds U+FFFD itself
    Touch(Replaced);
    Touch(Dir.filePath("plain.bmp"));
    EXPECT_TRUE(NameUnreadable(BadPath));
    EXPECT_TRUE(FileMissing(BadPath));
    EXPECT_FALSE(NameUnreadable(Replaced));
    EXPECT_FALSE(NameUnreadable(Dir.filePath("plain.bmp")));
    EXPECT_FALSE(NameUnreadable(Dir.filePath("missing.bmp")));
    EXPECT_EQ(FileOrFirstBmp(BadPath), BadPath);
    EXPECT_EQ(FileOrFirstBmp(Replaced), Replaced);
}

// A file URL that names another machine's share names no file here: Qt
// would read it as a local path.
TEST(NativeNames, AFileUrlOfAnotherMachineNamesNothing)
{
    EXPECT_TRUE(PathOfUrl(QUrl::fromEncoded("file://server/share/a.bmp")).isEmpty());
}

} // namespace
