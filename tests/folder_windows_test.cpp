// Names on Windows: a file URL names a drive's file or a share on another
// machine, its escapes the bytes of the name as everywhere.

#include "folder/paths.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

TEST(NativeNames, AFileUrlNamesADrivesFileOrAShare)
{
    const struct
    {
        const char* Url;
        QString Path;
    } Cases[] = {
        {"file:///C:/Pictures/a%20b.bmp", "C:/Pictures/a b.bmp"},
        {"file:///C:/Pictures/%D0%BA%D0%B0%D1%80%D1%82%D0%B0.bmp", QString::fromUtf8("C:/Pictures/карта.bmp")},
        {"file:///C:/bad%FF.bmp", PathFromNative("C:/bad\xFF.bmp")},
        {"file://server/share/a%20b.bmp", "//server/share/a b.bmp"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(PathOfUrl(QUrl::fromEncoded(C.Url)), C.Path) << C.Url;
}

} // namespace
