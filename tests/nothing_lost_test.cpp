// Nothing is lost when the settings cannot be read as they should: the
// program starts and closes normally whatever the settings file holds
// (nothing_lost_posix_test.cpp has the saves and settings files that only
// POSIX can make fail).

#include "nothing_lost_fixture.h"

#include <QSettings>

namespace {

// Values of the wrong type in a settings file are ignored as if absent,
// without a word, and closing writes values of the right types.
TEST_F(NothingLostTest, SettingsOfTheWrongTypesAreIgnored)
{
    QFile File(SettingsPath);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write("[General]\n"
               "ru=yes please\nen=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1)\nmaximazed=1, 2, 3\n"
               "width=2147483647\nheight=-2147483648\ntop=1e400\nleft=@ByteArray(\\xff)\n"
               "stayontop=\ndoauto=99999999999999999999\nsmooth=@Rect(1 2 3 4)\noptimize=-0\noverview=@Size(1 2)\n"
               "initialdir=@Variant(\\0\\0\\0\\n\\0\\0\\0\\x2\\0x)\n"
               "background=@Size(3 4)\n"
               "\x01\xff\xfe=\x80\x81\n=\n");
    File.close();
    NewForm();
    EXPECT_TRUE(Form->isVisible());
    QTest::qWait(50);
    Form->close();
    Form.reset();
    EXPECT_TRUE(Errors.empty());
    EXPECT_TRUE(Messages.empty());
    // Closing wrote settings of the right types.
    QSettings Written(SettingsPath, QSettings::IniFormat);
    bool Number = false;
    Written.value("width").toString().toInt(&Number);
    EXPECT_TRUE(Number) << Written.value("width").toString().toStdString();
    EXPECT_EQ(Written.value("ru").toString(), "0");
    EXPECT_EQ(Written.value("overview").toString(), "1"); // on, as when absent
    EXPECT_EQ(Written.value("background").toString(), "0");
    EXPECT_FALSE(QFileInfo::exists(SettingsPath + ".unreadable"));
}

} // namespace
