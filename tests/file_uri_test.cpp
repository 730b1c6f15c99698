// File names given as URIs: which texts are URIs, and the local path of a
// file URI, byte for byte.

#include "folder/file_uri.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(FileUri, TellsUrisFromPaths)
{
    struct Case
    {
        const char* Text;
        bool Uri;
    };
    const Case Cases[] = {
        {"file:///tmp/a.bmp", true},
        {"FILE:///tmp/a.bmp", true},
        {"sftp://host/a.bmp", true},
        {"svn+ssh://host/a.bmp", true},
        {"x-a.b://h/p", true},
        {"/tmp/a.bmp", false},
        {"a.bmp", false},
        {"./file:///tmp/a.bmp", false},
        {"file:/tmp/a.bmp", true},
        {"File:/tmp/a.bmp", true},
        {"file:tmp/a.bmp", false},
        {"file:", false},
        {"sftp:/tmp/a.bmp", false},
        {"C:\\pictures\\a.bmp", false},
        {"C:/pictures/a.bmp", false},
        {"1x://host/a", false},
        {"://host/a", false},
        {"my file://a", false},
        {"", false},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(IsUri(C.Text), C.Uri) << C.Text;
}

TEST(FileUri, LocalPathIsTheUnescapedBytes)
{
    struct Case
    {
        std::string Uri;
        std::optional<std::string> Path;
    };
    const Case Cases[] = {
        {"file:///tmp/a.bmp", "/tmp/a.bmp"},
        {"FILE:///tmp/a.bmp", "/tmp/a.bmp"},
        {"file://localhost/tmp/a.bmp", "/tmp/a.bmp"},
        {"file://LocalHost/tmp/a.bmp", "/tmp/a.bmp"},
        // No authority: the path follows the scheme.
        {"file:/tmp/a.bmp", "/tmp/a.bmp"},
        {"FILE:/tmp/My%20Scans/%FF.bmp", "/tmp/My Scans/\xFF.bmp"},
        {"file:/", "/"},
        {"file:///tmp/My%20Scans/100%25%20sky.bmp", "/tmp/My Scans/100% sky.bmp"},
        {"file:///tmp/%d0%bf%D0%B8%D0%BA.bmp", "/tmp/\xD0\xBF\xD0\xB8\xD0\xBA.bmp"},
        // Bytes that are no valid text, as a file system may name a file.
        {"file:///tmp/%FF%FE.bmp", "/tmp/\xFF\xFE.bmp"},
        // Left unescaped by file managers: characters of the name.
        {"file:///tmp/what?.bmp", "/tmp/what?.bmp"},
        {"file:///tmp/a b.bmp", "/tmp/a b.bmp"},
        {"file:///tmp/%23hash%3F.bmp", "/tmp/#hash?.bmp"},
        // Not a local file, or no path.
        {"sftp://host/tmp/a.bmp", std::nullopt},
        {"http://localhost/a.bmp", std::nullopt},
        {"file://host/tmp/a.bmp", std::nullopt},
        {"file://localhost.example/tmp/a.bmp", std::nullopt},
        {"file://", std::nullopt},
        {"file://localhost", std::nullopt},
        {"file:", std::nullopt},
        {"file:tmp/a.bmp", std::nullopt},
        {"file:%2Ftmp/a.bmp", std::nullopt},
        {"/tmp/a.bmp", std::nullopt},
        // A fragment, broken escapes, and escapes no file name can hold.
        {"file:///tmp/a.bmp#frag", std::nullopt},
        {"file:///tmp/a%2", std::nullopt},
        {"file:///tmp/a%", std::nullopt},
        {"file:///tmp/a%zz.bmp", std::nullopt},
        {"file:///tmp/a%G0.bmp", std::nullopt},
        {"file:///tmp/a%00.bmp", std::nullopt},
        {"file:///tmp%2Fetc/passwd", std::nullopt},
        {"file:///tmp%2fetc/passwd", std::nullopt},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(LocalPathOfUri(C.Uri), C.Path) << C.Uri;
}

TEST(FileUri, DriveLettersOnWindows)
{
#ifdef _WIN32
    EXPECT_EQ(LocalPathOfUri("file:///C:/Pictures/a%20b.bmp"), "C:/Pictures/a b.bmp");
    EXPECT_EQ(LocalPathOfUri("file:/C:/Pictures/a%20b.bmp"), "C:/Pictures/a b.bmp");
#else
    EXPECT_EQ(LocalPathOfUri("file:///C:/Pictures/a%20b.bmp"), "/C:/Pictures/a b.bmp");
    EXPECT_EQ(LocalPathOfUri("file:/C:/Pictures/a%20b.bmp"), "/C:/Pictures/a b.bmp");
#endif
}
