// Folder listing, name lookup and the steps through a folder.

#include "folder/file_list.h"
#include "folder/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

void Touch(const QString& Path)
{
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
}

TEST(ListBmpFiles, PlainFilesOfAnyCaseSortedAsFileManagersShowThem)
{
    QTemporaryDir Dir;
    for (const char* Name : {"b.bmp", "A.BMP", "img10.bmp", "img9.bmp", ".hidden.bmp", "note.txt", "bmp", "c.bmp.txt"})
        Touch(Dir.filePath(Name));
    ASSERT_TRUE(QDir(Dir.path()).mkdir("folder.bmp"));
    EXPECT_EQ(ListBmpFiles(Dir.path()), QStringList({".hidden.bmp", "A.BMP", "b.bmp", "img9.bmp", "img10.bmp"}));
    EXPECT_EQ(FirstBmpFile(Dir.path()), Dir.path() + "/.hidden.bmp");
    EXPECT_TRUE(ListBmpFiles(Dir.filePath("missing")).isEmpty());
    EXPECT_TRUE(ListBmpFiles(QString()).isEmpty());
    EXPECT_TRUE(FirstBmpFile(Dir.filePath("note.txt")).isEmpty());
}

// A name's bytes come back from the path read from them, whatever they are:
// valid UTF-8 as its text, every other byte as the escape U+DC80..U+DCFF,
// never as another character (an overlong "/" stays two bytes).
TEST(NativeNames, EveryNameComesBackByteForByte)
{
    const QChar Ff(0xDCFF), Fe(0xDCFE), C0(0xDCC0), Af(0xDCAF);
    const struct
    {
        std::string Native;
        QString Path;
    } Cases[] = {
        {"/tmp/plain.bmp", "/tmp/plain.bmp"},
        {"/tmp/\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0 \xE7\x94\xBB.bmp", QString::fromUtf8("/tmp/карта 画.bmp")},
        {"\xF0\x9F\x96\xBC.bmp", QString::fromUtf8("\U0001F5BC.bmp")}, // a pair of surrogates
        {"\xEF\xBF\xBD.bmp", QString::fromUtf16(u"\uFFFD.bmp")},           // U+FFFD itself
        {"\xEF\xBB\xBF" "a.bmp", QString(QChar(0xFEFF)) + "a.bmp"},          // a byte order mark first
        {"bad\xFF\xFE.bmp", QString("bad") + Ff + Fe + ".bmp"},
        {"\xC0\xAF" "etc", QString(C0) + Af + "etc"},                           // an overlong "/"
        {"\xED\xA0\x80", QString(QChar(0xDCED)) + QChar(0xDCA0) + QChar(0xDC80)}, // an encoded surrogate
        {"\xED\xB3\xBF", QString(QChar(0xDCED)) + QChar(0xDCB3) + QChar(0xDCBF)}, // the escape's own encoding
        {"\xE2\x82", QString(QChar(0xDCE2)) + QChar(0xDC82)},                     // cut short
        {"\xF4\x90\x80\x80", QString(QChar(0xDCF4)) + QChar(0xDC90) + QChar(0xDC80) + QChar(0xDC80)}, // past U+10FFFF
        {"\xC3\xA9\xC3", QString(QChar(0xE9)) + QChar(0xDCC3)},
        {"", ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Native);
        EXPECT_EQ(PathFromNative(C.Native), C.Path);
        EXPECT_EQ(NativePath(C.Path), C.Native);
    }
    std::string Every;
    for (int Byte = 1; Byte < 256; ++Byte)
        Every += static_cast<char>(Byte);
    EXPECT_EQ(NativePath(PathFromNative(Every)), Every);
    // What no name read so holds: a lone surrogate that stands for no byte.
    EXPECT_EQ(NativePath(QString(QChar(0xD800)) + "a" + QChar(0xDC00)), "\xEF\xBF\xBD" "a\xEF\xBF\xBD");
    // Shown, a byte that is no text is U+FFFD; the rest is as it is.
    EXPECT_EQ(ShownPath(PathFromNative("/tmp/bad\xFF\xFE \xF0\x9F\x96\xBC.bmp")),
              QString::fromUtf8("/tmp/bad\uFFFD\uFFFD \U0001F5BC.bmp"));
}

// A file URL's escapes are the bytes of the name; Qt alone would read them as
// text. What names no local file names nothing, not some other file: Qt
// would read an escaped "/" as a local path. (A share on another machine is
// a file of Windows' own, and no local file elsewhere: folder_posix_test.cpp,
// folder_windows_test.cpp.)
TEST(NativeNames, PathOfAFileUrlKeepsItsBytes)
{
    const QString Bad = PathFromNative("/tmp/bad\xFF.bmp");
    EXPECT_EQ(PathOfUrl(QUrl::fromEncoded("file:///tmp/bad%FF.bmp")), Bad);
    EXPECT_EQ(PathOfUrl(QUrl::fromEncoded("file://localhost/tmp/bad%ff.bmp")), Bad);
    EXPECT_EQ(PathOfUrl(QUrl::fromLocalFile(QString::fromUtf8("/tmp/My Scans/карта #1?.bmp"))),
              QString::fromUtf8("/tmp/My Scans/карта #1?.bmp"));
    for (const char* Url :
         {"file:///tmp%2F..%2Fetc/passwd", "file:///tmp/a%00.bmp", "file:///tmp/a.bmp#1", "sftp://host/tmp/a.bmp"})
        EXPECT_TRUE(PathOfUrl(QUrl::fromEncoded(Url)).isEmpty()) << Url;
    EXPECT_TRUE(PathOfUrl(QUrl()).isEmpty());
}

// Relative paths are made absolute against the current folder as text, so a
// name that is no valid text keeps its escapes.
TEST(NativeNames, AbsolutePathsKeepTheName)
{
    const QString Bad = PathFromNative("bad\xFF.bmp");
    EXPECT_EQ(AbsolutePath(Bad), QDir::currentPath() + "/" + Bad);
    EXPECT_EQ(AbsolutePath("/tmp/x/../" + Bad), "/tmp/" + Bad);
    EXPECT_EQ(AbsolutePath("/tmp/./a.bmp"), "/tmp/a.bmp");
}

TEST(NameOrder, IgnoresCaseAndComparesDigitsAsNumbers)
{
    const struct
    {
        const char* A;
        const char* B;
    } Before[] = {
        {"img9.bmp", "img10.bmp"}, {"img2.bmp", "IMG10.bmp"}, {"a.bmp", "B.bmp"}, {"A.bmp", "b.bmp"},
        {"scan007.bmp", "scan8.bmp"}, {"x1y2.bmp", "x1y10.bmp"}, {"map.bmp", "map1.bmp"},
        {"99999999999999999999.bmp", "100000000000000000000.bmp"}, // longer than any integer type
    };
    for (const auto& Pair : Before) {
        EXPECT_LT(NameOrder(Pair.A, Pair.B), 0) << Pair.A << " before " << Pair.B;
        EXPECT_GT(NameOrder(Pair.B, Pair.A), 0) << Pair.B << " after " << Pair.A;
    }
    EXPECT_EQ(NameOrder("same.bmp", "same.bmp"), 0);
    EXPECT_NE(NameOrder("a.bmp", "A.bmp"), 0); // a fixed order, not equal
}

TEST(FileOrFirstBmp, AFileItselfOrTheFirstBmpFileOfAFolder)
{
    QTemporaryDir Dir;
    Touch(Dir.filePath("z.dat"));
    Touch(Dir.filePath("b.bmp"));
    Touch(Dir.filePath("a.bmp"));
    ASSERT_TRUE(QDir(Dir.path()).mkdir("empty"));
    EXPECT_EQ(FileOrFirstBmp(Dir.filePath("z.dat")), Dir.filePath("z.dat"));
    EXPECT_EQ(FileOrFirstBmp(Dir.path()), Dir.filePath("a.bmp"));
    EXPECT_EQ(FileOrFirstBmp(Dir.path() + "/"), Dir.filePath("a.bmp"));
    EXPECT_TRUE(FileOrFirstBmp(Dir.filePath("empty")).isEmpty());
    // A name of nothing is opened, so that the open says it is missing.
    EXPECT_EQ(FileOrFirstBmp(Dir.filePath("missing")), Dir.filePath("missing"));
    EXPECT_EQ(FileOrFirstBmp(Dir.filePath("missing/a.bmp")), Dir.filePath("missing/a.bmp"));
}

TEST(FindName, IgnoresCaseAndTakesTheFirstMatch)
{
    const QStringList List{"a.bmp", "B.bmp", "b.BMP"};
    EXPECT_EQ(FindName(List, "A.BMP"), 0);
    EXPECT_EQ(FindName(List, "b.bmp"), 1);
    EXPECT_EQ(FindName(List, "c.bmp"), -1);
    EXPECT_EQ(FindName({}, "a.bmp"), -1);
}

TEST(StepTarget, NoWrapAroundAndFirstLastAlwaysOpen)
{
    const struct
    {
        Step Direction;
        int Current, Count, Expected;
    } Cases[] = {
        {Step::Next, 0, 3, 1},      {Step::Next, 2, 3, -1},     {Step::Next, -1, 3, 0}, // not in the list: the first
        {Step::Next, -1, 1, 0},     {Step::Next, 0, 1, -1},     {Step::Next, -1, 0, -1},
        {Step::Previous, 2, 3, 1},  {Step::Previous, 0, 3, -1}, {Step::Previous, -1, 3, -1},
        {Step::First, 1, 3, 0},     {Step::First, 0, 1, 0},     {Step::First, -1, 0, -1},
        {Step::Last, 2, 3, 2},      {Step::Last, -1, 3, 2},     {Step::Last, 0, 0, -1},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(StepTarget(Case.Direction, Case.Current, Case.Count), Case.Expected)
            << static_cast<int>(Case.Direction) << " from " << Case.Current << " of " << Case.Count;
}

TEST(Paths, TestsAndParts)
{
    QTemporaryDir Dir;
    Touch(Dir.filePath("f.bmp"));
    EXPECT_TRUE(IsFile(Dir.filePath("f.bmp")));
    EXPECT_FALSE(IsFile(Dir.path()));
    EXPECT_FALSE(IsFile(Dir.filePath("missing")));
    EXPECT_TRUE(FileMissing(Dir.path()));
    EXPECT_TRUE(FileMissing(Dir.filePath("missing")));
    EXPECT_FALSE(FileMissing(Dir.filePath("f.bmp")));
    EXPECT_TRUE(IsDirectory(Dir.path()));
    EXPECT_FALSE(IsDirectory(Dir.filePath("f.bmp")));
    EXPECT_FALSE(IsDirectory(QString()));

    EXPECT_EQ(AddBackslash(""), "");
    EXPECT_EQ(AddBackslash("/"), "/");
    EXPECT_EQ(AddBackslash("/home/pictures"), "/home/pictures/");
    EXPECT_EQ(AddBackslash("/home/pictures/"), "/home/pictures/");
    EXPECT_EQ(NamePart("/home/pictures/a.bmp"), "a.bmp");
    EXPECT_EQ(NamePart("a.bmp"), "a.bmp");
    EXPECT_EQ(FolderPart("/home/pictures/a.bmp"), "/home/pictures/");
    EXPECT_EQ(FolderPart("a.bmp"), "");
}

} // namespace
