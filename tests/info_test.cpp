// The information windows: byte sizes with their units, the program's memory
// use, the file information text, and the about box under the offscreen
// platform.

#include "qt_fixture.h"
#include "texts/texts.h"
#include "ui/about_form.h"
#include "ui/file_info.h"
#include "ui/guard.h"
#include "ui/memory.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <vector>

namespace {

// A block of Bytes whose every page has been written, so that it is resident.
std::vector<char> Touched(std::size_t Bytes)
{
    // Bytes has to be at least 1, because the last byte is read below.
    std::vector<char> Block(Bytes);
    // A step of 512 is smaller than a memory page, so no page is passed over.
    for (std::size_t I = 0; I < Bytes; I += 512)
        Block[I] = static_cast<char>(I / 512 + 1);
    // The volatile read uses the block's contents, so the compiler cannot drop the block as
    // unused.
    volatile char Sink = Block[Bytes - 1];
    (void)Sink;
    // The pages stay resident only while the caller keeps the returned vector, so it must outlive
    // the measurement it is meant to affect.
    return Block;
}

// 64-bit, so that products such as 64 * MiB and differences of memory readings are computed in 64
// bits.
constexpr qint64 MiB = qint64(1) << 20;

// The English table and a full stop as the decimal separator unless a test
// says otherwise.
class InfoTest : public ::testing::Test
{
protected:
    // The texts and the default locale belong to the whole process, so they are set here and again
    // in TearDown: a test may change either without affecting the next one.
    void SetUp() override
    {
        SetEnglishTexts();
        QLocale::setDefault(QLocale::c());
    }
    void TearDown() override
    {
        SetEnglishTexts();
        QLocale::setDefault(QLocale::c());
    }
};

// ---------------------------------------------------------------------------
// FormatByteSize

enum Unit { Bytes, Kb, Mb, Gb };

// One size and the text expected for it. The number is written with a full stop, which holds only
// under the C locale that SetUp chooses.
struct SizeCase
{
    qint64 Size;
    const char* Number;
    // Used as an index into Language::Words below, so the order of Unit and the order of the words
    // must stay the same.
    Unit In;
};

// Kb carries one decimal, Mb and Gb two, and trailing zeros go: 1126 / 1024 = 1.0996 gives 1.1,
// and 3000000 / 1048576 = 2.861 gives 2.86. Negative sizes stay in bytes whatever their magnitude.
// Gb is the last unit, so 3 TiB and half a GiB come out as 3 * 1024 + 0.5 = 3072.5.
const std::vector<SizeCase> SizeCases = {
    {0, "0", Bytes},
    {1, "1", Bytes}, // no singular form
    {1023, "1023", Bytes},
    {-1, "-1", Bytes}, // a file that has gone
    {-5000000, "-5000000", Bytes},
    {1024, "1", Kb},
    {1126, "1.1", Kb},
    {1536, "1.5", Kb},
    {1280, "1.2", Kb},    // 12.5 tenths: the tie goes to the even neighbour
    {3328, "3.2", Kb},    // 32.5 tenths
    {1792, "1.8", Kb},    // 17.5 tenths
    {1048575, "1024", Kb}, // the unit is chosen before rounding
    {1048576, "1", Mb},
    {3000000, "2.86", Mb},
    {1179648, "1.12", Mb}, // 112.5 hundredths
    {1441792, "1.38", Mb}, // 137.5 hundredths
    {1073741823, "1024", Mb},
    {1073741824, "1", Gb},
    {1610612736, "1.5", Gb},
    {qint64(5) << 30, "5", Gb}, // beyond 32 bits
    {(qint64(3) << 40) + (qint64(1) << 29), "3072.5", Gb},
};

// The default locale stays C for both languages, so the number is the same and only the unit word
// changes.
TEST_F(InfoTest, FormatByteSizeInBothLanguages)
{
    struct Language
    {
        void (*Fill)();
        const char* Words[4];
    };
    const Language Languages[] = {
        {SetEnglishTexts, {"bytes", "Kb", "Mb", "Gb"}},
        {SetRussianTexts, {"байт", "Кб", "Мб", "Гб"}},
    };
    for (const Language& L : Languages) {
        // Must run before the sizes are formatted, since the unit words come from the table filled
        // last.
        L.Fill();
        for (const SizeCase& C : SizeCases)
            EXPECT_EQ(FormatByteSize(C.Size), QString::fromUtf8(C.Number) + " " + QString::fromUtf8(L.Words[C.In]))
                << C.Size;
    }
}

// The separator follows the default locale while the unit word follows the text table, so a
// Russian locale with the English table gives "1,5 Kb".
TEST_F(InfoTest, FormatByteSizeUsesTheLocaleSeparatorWithoutGrouping)
{
    struct LocaleCase
    {
        QLocale Locale;
        qint64 Size;
        const char* Expected;
    };
    // The four-digit results are the ones that would show grouping: a US locale would normally
    // write 1024 as "1,024".
    const LocaleCase Cases[] = {
        {QLocale(QLocale::Russian, QLocale::Russia), 1536, "1,5 Kb"},
        {QLocale(QLocale::Russian, QLocale::Russia), 3000000, "2,86 Mb"},
        {QLocale(QLocale::Russian, QLocale::Russia), 1048575, "1024 Kb"},
        {QLocale(QLocale::German, QLocale::Germany), 1610612736, "1,5 Gb"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1073741823, "1024 Mb"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 3000000, "2.86 Mb"},
        {QLocale(QLocale::English, QLocale::UnitedStates), 1000, "1000 bytes"},
    };
    for (const LocaleCase& C : Cases) {
        // Each case replaces the default locale of the process; TearDown puts the C locale back
        // after the last one.
        QLocale::setDefault(C.Locale);
        EXPECT_EQ(FormatByteSize(C.Size), QString::fromUtf8(C.Expected)) << qPrintable(C.Locale.name());
    }
}

// General form means no trailing zeros and no exponent: 0.999 to two decimals is 1.00 and becomes
// "1", while 123456789 keeps all its digits.
TEST_F(InfoTest, FormatRoundedWritesTheGeneralForm)
{
    struct Case
    {
        double Value;
        int Decimals;
        const char* Expected;
    };
    // 0.125, 0.375 and 1.25 are exact in binary, so they are true ties and go to the even digit:
    // 12.5 hundredths to 12, 37.5 to 38, 12.5 tenths to 12.
    const Case Cases[] = {
        {0.0, 2, "0"},       {2.0, 2, "2"},        {1.234, 2, "1.23"},        {0.999, 2, "1"},
        {0.004, 2, "0"},     {0.125, 2, "0.12"},   {0.375, 2, "0.38"},        {2.86102294921875, 2, "2.86"},
        {1.25, 1, "1.2"},    {4294967.295, 2, "4294967.3"}, {123456789.0, 1, "123456789"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(FormatRounded(C.Value, C.Decimals), C.Expected) << C.Value << " to " << C.Decimals;
}

// ---------------------------------------------------------------------------
// Memory use

TEST_F(InfoTest, ProcessMemoryUsageGrowsWithTouchedMemory)
{
    // Without a memory report the readings below would prove nothing, so the test stops here.
    ASSERT_TRUE(MemoryReportAvailable());
    const qint64 Before = ProcessMemoryUsage();
    EXPECT_GT(Before, 0);
    // Named and kept to the end of the test: a temporary would be freed before the second reading.
    const std::vector<char> Block = Touched(64 * MiB);
    const qint64 After = ProcessMemoryUsage();
    // Only 48 of the 64 MiB are demanded, which leaves room for memory that was already resident
    // or that the process gave back in between.
    EXPECT_GE(After - Before, 48 * MiB) << Before << " -> " << After;
}

// Under AddressSanitizer freed blocks wait in its own quarantine, out of the
// C library's reach, so there is nothing for a trim to hand back.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
TEST_F(InfoTest, TrimWorkingSetGivesBackFreedHeap)
{
    // Many small blocks come from the heap, not from mappings of their own;
    // the last one keeps the heap's top in place, so freeing the others
    // leaves their pages resident until a trim hands them back.
    constexpr std::size_t Count = 64 * 1024;
    // 65536 blocks of 1000 bytes are 62.5 MiB. That is well above the 32 MiB demanded at the end,
    // and each block is far below the size at which glibc turns to a separate mapping by default.
    constexpr std::size_t Size = 1000;
    std::vector<char*> Blocks(Count);
    for (char*& Block : Blocks) {
        Block = static_cast<char*>(std::malloc(Size));
        ASSERT_NE(Block, nullptr);
        // One write in every 64 bytes reaches all the pages the block lies on, so they count as
        // resident.
        for (std::size_t I = 0; I < Size; I += 64)
            Block[I] = 1;
    }
    // I + 1 < Count stops one short, so the last block stays allocated.
    for (std::size_t I = 0; I + 1 < Count; ++I)
        std::free(Blocks[I]);
    // Read after the frees and before the trim, so that the difference shows the trim's work and
    // not that of free.
    const qint64 Freed = ProcessMemoryUsage();
    TrimWorkingSet();
    const qint64 Trimmed = ProcessMemoryUsage();
    // Freed only after the second reading; freed earlier, it could let the C library shrink the
    // heap by itself.
    std::free(Blocks.back());
    EXPECT_GE(Freed - Trimmed, 32 * MiB) << Freed << " -> " << Trimmed;
}
#endif

// ---------------------------------------------------------------------------
// FileSizeOf

TEST_F(InfoTest, FileSizeOfCarriesSixtyFourBits)
{
    // Removes the folder and the files in it when the test ends.
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    fixture::Bmp Picture;
    Picture.Width = 3;
    Picture.Height = 2;
    const QString Small = fixture::WriteFile(Dir.filePath("small.bmp"), fixture::Encode(Picture));
    // 54 bytes of headers and two rows of 12 bytes make 78, the figure expected again below
    // through the relative path.
    EXPECT_EQ(FileSizeOf(Small), 54 + 2 * 12);

    // A sparse file past 4 GiB.
    const QString Large = Dir.filePath("large.bmp");
    {
        // The inner scope closes the file before its size is asked for.
        QFile File(Large);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        ASSERT_TRUE(File.resize((qint64(5) << 30) + 7));
    }
    // 5368709127 bytes; cut to 32 bits this would read 1073741831, so a narrow type on the way
    // would show.
    EXPECT_EQ(FileSizeOf(Large), (qint64(5) << 30) + 7);

    // A missing file gives -1 and a folder gives 0, so a caller can tell "gone" from "nothing in
    // it".
    EXPECT_EQ(FileSizeOf(Dir.filePath("missing.bmp")), -1);
    EXPECT_EQ(FileSizeOf(Dir.path()), 0);

    // A relative path is taken from the current folder.
    const QString Previous = QDir::currentPath();
    // The current folder is shared by the whole process, so the test goes no further if the change
    // fails and puts the old folder back at the end.
    ASSERT_TRUE(QDir::setCurrent(Dir.path()));
    EXPECT_EQ(FileSizeOf("small.bmp"), 78);
    EXPECT_EQ(FileSizeOf("missing.bmp"), -1);
    // Comes before Dir is destroyed, so that the process is not left standing in a folder that is
    // being removed.
    QDir::setCurrent(Previous);
}

// ---------------------------------------------------------------------------
// FileInfoText

// A 24-bit picture of 1000 x 1000 shown whole in 300 x 300.
FileInfoValues Whole24()
{
    // The common starting point of the tests below, which change single fields. The size fits the
    // picture: 1000 rows of 3000 bytes and 54 bytes of headers.
    FileInfoValues V;
    V.FilePath = "/data/scans/city.bmp";
    V.FileSize = 3000054;
    V.Width = 1000;
    V.Height = 1000;
    V.BitCount = 24;
    // In milliseconds: 1234 is shown as 1.23 sec.
    V.LoadTicks = 1234;
    V.DisplayFormat = QImage::Format_BGR888;
    V.DisplayWidth = 300;
    V.DisplayHeight = 300;
    V.MemoryReport = true;
    // A fixed figure in place of a real reading, so that the last line can be compared exactly.
    V.MemoryUsage = 50 * MiB;
    return V;
}

// Splits at LF CR, in that order. For Whole24 the lines are 0 name, 1 file size, 2 dimensions, 3
// colours, 4 load time, 5 picture memory and 6 total memory; the tests below index them by these
// places.
QStringList LinesOf(const FileInfoValues& V) { return FileInfoText(V).split("\n\r"); }

TEST_F(InfoTest, InformationOfAWhole24BitPicture)
{
    // The picture's memory is that of the display, not of the file: 300 rows of 900 bytes are
    // 270000 bytes, and 270000 / 1024 = 263.67 gives 263.7 Kb.
    EXPECT_EQ(FileInfoText(Whole24()), "File name: city.bmp\n\r"
                                       "File size: 2.86 Mb\n\r"
                                       "Image dimensions: 1000x1000 pix\n\r"
                                       "Colors and bitdepth: truecolor, 24 bit\n\r"
                                       "Loaded in: 1.23 sec\n\r"
                                       "Memory used for image: 263.7 Kb [300x300x24b]\n\r"
                                       "Total RAM Usage: 50 Mb");
}

TEST_F(InfoTest, InformationOfAn8BitPictureInRussianWithoutAMemoryReport)
{
    // Only the texts turn Russian; the default locale is still C, hence the full stop in "1.1".
    SetRussianTexts();
    FileInfoValues V;
    V.FilePath = QDir::tempPath() + "/карта.bmp";
    V.FileSize = 1134;
    V.Width = 10;
    V.Height = -5; // stored top-down: shown as stored
    V.BitCount = 8;
    // Zero is printed as it stands and is not turned into 256.
    V.ClrUsed = 0;
    // 0.004 seconds rounds to 0 at two decimals.
    V.LoadTicks = 4;
    V.DisplayFormat = QImage::Format_Indexed8;
    V.DisplayWidth = 10;
    // The display height is positive although the stored one is -5. The memory comes from the
    // display: 10 bytes a row are padded to 12, five rows make 60, and an 8-bit display adds 256,
    // which gives 316.
    V.DisplayHeight = 5;
    V.MemoryReport = false;
    // The last line is the picture's memory, still ended by LF CR: only the
    // total memory line goes without.
    EXPECT_EQ(FileInfoText(V), QString::fromUtf8("Имя файла: карта.bmp\n\r"
                                                 "Размер файла: 1.1 Кб\n\r"
                                                 "Размер изображения: 10x-5 пкс.\n\r"
                                                 "Цвет и разрядность: Индексированная палитра 256 цветов, 8 бит\n\r"
                                                 "Используется цветов: 0\n\r"
                                                 "Время последней загрузки: 0 сек.\n\r"
                                                 "Размер изображения в памяти: 316 байт [10x5x8b]"));
}

TEST_F(InfoTest, InformationOfAZoomedFragment)
{
    FileInfoValues V = Whole24();
    V.FragmentShown = true;
    // Read as left, top, right and bottom this is 400 - 100 by 250 - 50, so 300 x 200, which is
    // also the display size set below.
    V.Shown = {100, 50, 400, 250};
    V.DisplayWidth = 300;
    V.DisplayHeight = 200;
    const QStringList Lines = LinesOf(V);
    // The seven lines of a whole picture and the selection line, which moves those after it down
    // by one. Asserted, because the lines are indexed next.
    ASSERT_EQ(Lines.size(), 8);
    EXPECT_EQ(Lines[2], "Image dimensions: 1000x1000 pix");
    EXPECT_EQ(Lines[3], "Selection dimensions: 300x200 pix");
    EXPECT_EQ(Lines[4], "Colors and bitdepth: truecolor, 24 bit");
    EXPECT_EQ(Lines[6], "Memory used for image: 175.8 Kb [300x200x24b]");
}

TEST_F(InfoTest, InformationLinesByBitDepthAndDisplayFormat)
{
    struct Case
    {
        std::uint16_t BitCount;
        std::uint32_t ClrUsed;
        QImage::Format Display;
        int Width;
        int Height;
        // Empty when the bit depth has no colour line of its own.
        QStringList Middle; // the lines between the dimensions and the load time
        // Null when the display format has no memory line; the total memory line still follows.
        const char* Memory; // the picture's memory line, or null for none
        // Has a default so that only the case that is not held whole needs to name it.
        bool Held = true;   // a 1-bit picture held whole in memory
    };
    // Rows are padded to four bytes: 1000 pixels of 1 bit take 125 bytes, padded to 128, and three
    // rows make 384; 33 pixels take 5, padded to 8. An 8-bit display adds 256: two rows of 4 give
    // 264. 40000 x 30000 at 24 bits is 3600000000 bytes, or 3.35 Gb, past a signed 32-bit integer.
    // The "Colors used" line comes only with 2, 4 and 8 bits, so the 7 given for 24 bits is not
    // shown.
    const Case Cases[] = {
        {1, 2, QImage::Format_Mono, 1000, 3, {"Colors and bitdepth: monochrome, 1 bit"},
         "Memory used for image: 384 bytes [1000x3x1b]"},
        {1, 0, QImage::Format_Mono, 33, 1, {"Colors and bitdepth: monochrome, 1 bit"},
         "Memory used for image: 8 bytes [33x1x1b]"},
        // Too large to hold whole: fitted in grey levels.
        {1, 0, QImage::Format_Indexed8, 640, 480,
         {"Colors and bitdepth: monochrome, 1 bit", "Shown reduced in blends of its two colors, not held whole in memory."},
         "Memory used for image: 300.2 Kb [640x480x8b]", false},
        // Held whole, and a view of it in grey levels.
        {1, 0, QImage::Format_Indexed8, 640, 480, {"Colors and bitdepth: monochrome, 1 bit"},
         "Memory used for image: 300.2 Kb [640x480x8b]"},
        {8, 4294967295u, QImage::Format_Indexed8, 3, 2,
         {"Colors and bitdepth: 256 colors indexed palette, 8 bit", "Colors used: 4294967295"},
         "Memory used for image: 264 bytes [3x2x8b]"},
        {24, 7, QImage::Format_BGR888, 1, 1, {"Colors and bitdepth: truecolor, 24 bit"},
         "Memory used for image: 4 bytes [1x1x24b]"},
        // More than 2 GiB of display: carried in 64 bits.
        {24, 0, QImage::Format_BGR888, 40000, 30000, {"Colors and bitdepth: truecolor, 24 bit"},
         "Memory used for image: 3.35 Gb [40000x30000x24b]"},
        {8, 0, QImage::Format_Indexed8, 30000, 80000,
         {"Colors and bitdepth: 256 colors indexed palette, 8 bit", "Colors used: 0"},
         "Memory used for image: 2.24 Gb [30000x80000x8b]"},
        {2, 3, QImage::Format_Indexed8, 3, 2,
         {"Colors and bitdepth: 4 colors indexed palette, 2 bit", "Colors used: 3"},
         "Memory used for image: 264 bytes [3x2x8b]"},
        {4, 16, QImage::Format_BGR888, 2, 2,
         {"Colors and bitdepth: 16 colors indexed palette, 4 bit", "Colors used: 16"},
         "Memory used for image: 16 bytes [2x2x24b]"},
        {16, 0, QImage::Format_BGR888, 2, 2, {"Colors and bitdepth: high color, 16 bit"},
         "Memory used for image: 16 bytes [2x2x24b]"},
        {32, 0, QImage::Format_ARGB32, 2, 2, {"Colors and bitdepth: truecolor, 32 bit"},
         "Memory used for image: 16 bytes [2x2x32b]"},
        // A bit depth the viewer never shows, and a display of another format.
        {3, 16, QImage::Format_BGR888, 2, 2, {}, "Memory used for image: 16 bytes [2x2x24b]"},
        {24, 0, QImage::Format_RGB32, 2, 2, {"Colors and bitdepth: truecolor, 24 bit"}, nullptr},
        {24, 0, QImage::Format_Invalid, 0, 0, {"Colors and bitdepth: truecolor, 24 bit"}, nullptr},
    };
    for (const Case& C : Cases) {
        // The file's own size stays 1000 x 1000 in every case, so only the display fields can
        // account for the memory line.
        FileInfoValues V = Whole24();
        V.BitCount = C.BitCount;
        V.ClrUsed = C.ClrUsed;
        V.DisplayFormat = C.Display;
        V.DisplayWidth = C.Width;
        V.DisplayHeight = C.Height;
        V.MonoHeld = C.Held;
        // Whole lists are compared, so a surplus, missing or misplaced line fails as well as a
        // wrong one.
        QStringList Expected = {"File name: city.bmp", "File size: 2.86 Mb", "Image dimensions: 1000x1000 pix"};
        Expected << C.Middle << "Loaded in: 1.23 sec";
        if (C.Memory)
            Expected << C.Memory;
        Expected << "Total RAM Usage: 50 Mb";
        EXPECT_EQ(LinesOf(V), Expected) << C.BitCount << " bits, display " << C.Width << "x" << C.Height;
    }
}

// What the file information says of how a file stores its pixels, and of a
// file that ends early; in both languages.
TEST_F(InfoTest, InformationOnTheFileKind)
{
    // Begins as a plain 24-bit picture, for which no header, compression, channel or missing-row
    // lines appear, and then fills in the fields that bring them.
    FileInfoValues V = Whole24();
    V.BitCount = 32;
    V.Alpha = true;
    // Passed through as given: the Russian information below shows the same "124 bytes" after its
    // own heading.
    V.HeaderKind = "BITMAPV5HEADER, 124 bytes";
    V.Compression = "bit fields";
    V.Channels = "A8 R8 G8 B8";
    V.MissingRows = 250;
    V.DisplayFormat = QImage::Format_ARGB32;
    // One row of four 32-bit pixels makes the 16 bytes expected below.
    V.DisplayWidth = 4;
    V.DisplayHeight = 1;
    const QStringList Lines = LinesOf(V);
    const QStringList Expected = {"File name: city.bmp",
                                  "File size: 2.86 Mb",
                                  "Image dimensions: 1000x1000 pix",
                                  "Colors and bitdepth: truecolor, 32 bit, with alpha channel",
                                  "Header: BITMAPV5HEADER, 124 bytes",
                                  "Compression: bit fields",
                                  "Channels: A8 R8 G8 B8",
                                  "Missing rows: 250",
                                  "Loaded in: 1.23 sec",
                                  "Memory used for image: 16 bytes [4x1x32b]",
                                  "Total RAM Usage: 50 Mb"};
    EXPECT_EQ(Lines, Expected);
    SetRussianTexts();
    // Zero leaves the line out altogether instead of reporting no missing rows.
    V.MissingRows = 0;
    V.BitCount = 16;
    const QStringList Russian = LinesOf(V);
    SetEnglishTexts();
    EXPECT_TRUE(Russian.contains("Цвет и разрядность: High Color, 16 бит, с альфа-каналом")) << Russian.join("|").toStdString();
    EXPECT_TRUE(Russian.contains("Заголовок: BITMAPV5HEADER, 124 bytes"));
    EXPECT_FALSE(Russian.join("").contains("Недостающие")) << "a whole file has no such line";
}

TEST_F(InfoTest, InformationLoadTimeAndFileSize)
{
    struct TimeCase
    {
        std::uint32_t Ticks;
        const char* Seconds;
    };
    // Milliseconds to seconds at two decimals: 125 is a tie and gives 0.12, 375 gives 0.38, 999
    // rounds up to 1. The largest 32-bit value gives 4294967.295, shown as 4294967.3, so it is not
    // taken for a negative number.
    const TimeCase Times[] = {{1234, "1.23"}, {1500, "1.5"}, {2000, "2"}, {999, "1"}, {4, "0"},
                              {0, "0"},       {125, "0.12"}, {375, "0.38"}, {4294967295u, "4294967.3"}};
    for (const TimeCase& T : Times) {
        FileInfoValues V = Whole24();
        V.LoadTicks = T.Ticks;
        EXPECT_EQ(LinesOf(V)[4], QString("Loaded in: ") + T.Seconds + " sec") << T.Ticks;
    }

    // A Russian locale with the English table: the load time takes the comma while the words stay
    // English.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    FileInfoValues V = Whole24();
    V.FileSize = -1; // gone since it was opened
    EXPECT_EQ(LinesOf(V)[1], "File size: -1 bytes");
    V.FileSize = qint64(5) << 30;
    EXPECT_EQ(LinesOf(V)[1], "File size: 5 Gb");
    EXPECT_EQ(LinesOf(V)[4], "Loaded in: 1,23 sec");
}

// ---------------------------------------------------------------------------
// The about box

const QColor TextColour(0x4A, 0x57, 0x78);
// The resting colour of Label5 alone; the other five labels rest in TextColour.
const QColor CloseColour(0x71, 0x80, 0xA8);
// Taken by Label3 or Label4 while the pointer is on the link or on its icon.
const QColor HoverColour(0xE9, 0x8B, 0x30);

// Adds to InfoTest a hook that records the links the box opens, so that a test can check them
// without starting a browser or mail program.
class AboutTest : public InfoTest
{
protected:
    void SetUp() override
    {
        InfoTest::SetUp();
        // The hook captures this fixture, so it must not outlive it; TearDown clears it before
        // anything else.
        SetOpenUrlHook([this](const QUrl& Link) { Opened.push_back(Link); });
    }
    void TearDown() override
    {
        SetOpenUrlHook(nullptr);
        InfoTest::TearDown();
    }

    // A new box, shown (not run modally, so that the test can drive it).
    std::unique_ptr<TAboutForm> Open(QWidget* Parent = nullptr)
    {
        // The caller owns the box even when it has a parent, so the box has to be destroyed before
        // that parent, which would otherwise delete it too.
        auto Form = std::make_unique<TAboutForm>(Parent);
        Form->show();
        // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this function
        // returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        return Form;
    }
    static QLabel* Part(TAboutForm& Form, const char* Name)
    {
        // Finds a part by its object name. The icons are labels as well, so one lookup serves
        // texts and images.
        auto* Found = Form.findChild<QLabel*>(Name);
        EXPECT_NE(Found, nullptr) << Name;
        return Found;
    }
    // WindowText is the palette role that QLabel draws its text with.
    static QColor Colour(QLabel* Label) { return Label->palette().color(QPalette::WindowText); }

    // The links in the order they were opened. Each test has a fixture of its own, so the list
    // starts empty.
    std::vector<QUrl> Opened;
};

TEST_F(AboutTest, BorderlessModalOnTopAndCentredOverItsOwner)
{
    // Declared before the box, so that the box goes first when the test ends.
    QWidget Owner;
    Owner.setGeometry(120, 80, 800, 600);
    Owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Owner));
    auto Form = Open(&Owner);
    EXPECT_EQ(Form->size(), QSize(300, 225));
    // Minimum and maximum are equal, so the window cannot be resized.
    EXPECT_EQ(Form->minimumSize(), QSize(300, 225));
    EXPECT_EQ(Form->maximumSize(), QSize(300, 225));
    EXPECT_TRUE(Form->isModal());
    EXPECT_TRUE(Form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(Form->windowFlags() & Qt::WindowStaysOnTopHint);
    // Two pixels of distance are allowed, since the centre of an even size falls between pixels
    // and is rounded.
    const QPoint Offset = Form->frameGeometry().center() - Owner.frameGeometry().center();
    EXPECT_LE(Offset.manhattanLength(), 2) << Offset.x() << "," << Offset.y();
}

TEST_F(AboutTest, TextsOfTheActiveLanguageAtTheirPlaces)
{
    struct Language
    {
        void (*Fill)();
        const char* Version;
        const char* Close;
        const char* SiteHint;
        const char* MailHint;
        const char* RamLabel;
    };
    const Language Languages[] = {
        {SetEnglishTexts, "Version: 1.2 (06/2009)", "close", "Visit our\nweb-site...", "Send e-mail\nto author...",
         "Total RAM Usage: "},
        {SetRussianTexts, "Версия: 1.2 (июнь 2009)", "закрыть", "Перейти на сайт\nООО Норваст",
         "Отправить письмо\nразработчику", "Всего занято памяти: "},
    };
    for (const Language& L : Languages) {
        // The table has to be filled before the box is opened, as the box takes its texts from it.
        L.Fill();
        auto Form = Open();
        EXPECT_EQ(Part(*Form, "Label1")->text(), QString::fromUtf8(L.Version));
        EXPECT_EQ(Part(*Form, "Label2")->text(), sCopyrightText);
        // The label may show just a part of the address. An empty text is contained in every
        // string, hence the check that follows.
        EXPECT_TRUE(QString(KAVELIN_WEB_SITE).contains(Part(*Form, "Label3")->text()));
        EXPECT_FALSE(Part(*Form, "Label3")->text().isEmpty());
        EXPECT_EQ(Part(*Form, "Label4")->text(), KAVELIN_EMAIL);
        EXPECT_EQ(Part(*Form, "Label5")->text(), QString::fromUtf8(L.Close));
        // Only the beginning is compared, because the figure after it changes from run to run.
        EXPECT_TRUE(Part(*Form, "Label6")->text().startsWith(QString::fromUtf8(L.RamLabel)));
        EXPECT_EQ(Part(*Form, "Label3")->toolTip(), QString::fromUtf8(L.SiteHint));
        EXPECT_EQ(Part(*Form, "Label4")->toolTip(), QString::fromUtf8(L.MailHint));
    }

    // Places, font and colours.
    SetEnglishTexts();
    auto Form = Open();
    const struct
    {
        const char* Name;
        QPoint At;
    } Places[] = {{"Label1", {116, 116}}, {"Label2", {116, 133}}, {"Label3", {116, 150}}, {"Label4", {116, 167}},
                  {"Label5", {8, 209}},   {"Label6", {116, 184}}, {"Image2", {95, 166}},  {"Image3", {94, 147}},
                  {"Image4", {94, 113}},  {"Image5", {94, 130}},  {"Image6", {94, 181}}};
    for (const auto& P : Places)
        EXPECT_EQ(Part(*Form, P.Name)->pos(), P.At) << P.Name;
    EXPECT_EQ(Part(*Form, "Image2")->size(), QSize(14, 12));
    for (const char* Icon : {"Image3", "Image4", "Image5", "Image6"})
        EXPECT_EQ(Part(*Form, Icon)->size(), QSize(16, 16)) << Icon;
    // From x = 8 a width of 284 ends at 292, which leaves the same 8 pixels on the right of the
    // 300-pixel window.
    EXPECT_EQ(Part(*Form, "Label5")->width(), 284);
    EXPECT_TRUE(Part(*Form, "Label5")->alignment() & Qt::AlignHCenter);
    for (const char* Name : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6"}) {
        QLabel* Label = Part(*Form, Name);
        // Set in pixels, so the text keeps its size whatever the screen's resolution.
        EXPECT_EQ(Label->font().pixelSize(), 9) << Name;
        // QFont returns the family that was asked for, so this holds even where the font is not
        // installed.
        EXPECT_EQ(Label->font().family(), "Tahoma") << Name;
        // Through std::string the characters are compared; two const char pointers would compare
        // addresses.
        EXPECT_EQ(Colour(Label), Name == std::string("Label5") ? CloseColour : TextColour) << Name;
        EXPECT_EQ(Label->font().underline(), Name == std::string("Label3") || Name == std::string("Label4")) << Name;
    }
    for (const char* Name : {"Label3", "Label4", "Label5", "Image2", "Image3"})
        EXPECT_EQ(Part(*Form, Name)->cursor().shape(), Qt::PointingHandCursor) << Name;
}

TEST_F(AboutTest, CloseTextShowsAnAmpersandUnchanged)
{
    // Changed before opening, so that the new box picks it up.
    sCloseWindow = "&close";
    auto Form = Open();
    EXPECT_EQ(Part(*Form, "Label5")->text(), "&close");
    EXPECT_EQ(Part(*Form, "Label5")->textFormat(), Qt::PlainText);
}

TEST_F(AboutTest, MemoryIsMeasuredAtEachOpening)
{
    auto First = Open();
    const QString Before = Part(*First, "Label6")->text();
    // Closed but not destroyed: its label is read again at the end.
    First->close();
    // Must live until the second box has opened, so that the figure it measures is higher.
    const std::vector<char> Block = Touched(64 * MiB);
    auto Second = Open();
    const QString After = Part(*Second, "Label6")->text();
    EXPECT_TRUE(Before.startsWith("Total RAM Usage: ")) << qPrintable(Before);
    EXPECT_NE(Before, After);
    // The first box keeps what it showed.
    EXPECT_EQ(Part(*First, "Label6")->text(), Before);
}

TEST_F(AboutTest, OnlyEscCloses)
{
    // Return, Enter and Space are here because dialogs often close on them through a default
    // button; this box must stay open.
    const Qt::Key Keys[] = {Qt::Key_A, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_F1, Qt::Key_Backspace,
                            Qt::Key_Escape};
    for (Qt::Key Key : Keys) {
        // A fresh box for each key, so that one key's effect cannot hide another's.
        auto Form = Open();
        QTest::keyClick(Form.get(), Key);
        EXPECT_EQ(Form->isVisible(), Key != Qt::Key_Escape) << Key;
    }
}

TEST_F(AboutTest, HoveringALinkOrItsIconColoursTheLink)
{
    // The part under the pointer, the link that must light up and the link that must not: Image3
    // goes with Label3, Image2 with Label4.
    const struct
    {
        const char* Hovered;
        const char* Link;
        const char* Other;
    } Cases[] = {{"Label3", "Label3", "Label4"},
                 {"Image3", "Label3", "Label4"},
                 {"Label4", "Label4", "Label3"},
                 {"Image2", "Label4", "Label3"}};
    for (const auto& C : Cases) {
        auto Form = Open();
        QLabel* Hovered = Part(*Form, C.Hovered);
        // Sent straight to the label, so the test does not depend on where the real pointer is.
        // sendEvent returns after the event is handled, so the colour can be read at once.
        QEnterEvent Enter(QPointF(2, 2), QPointF(2, 2), Hovered->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(Hovered, &Enter);
        EXPECT_EQ(Colour(Part(*Form, C.Link)), HoverColour) << C.Hovered;
        EXPECT_EQ(Colour(Part(*Form, C.Other)), TextColour) << C.Hovered;
        // Without a return to the resting colour the link would stay lit after the pointer has
        // gone.
        QEvent Leave(QEvent::Leave);
        QApplication::sendEvent(Hovered, &Leave);
        EXPECT_EQ(Colour(Part(*Form, C.Link)), TextColour) << C.Hovered;
    }
    // The other icons and texts light nothing up.
    auto Form = Open();
    for (const char* Name : {"Image4", "Image5", "Image6", "Label1", "Label5"}) {
        QEnterEvent Enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(Part(*Form, Name), &Enter);
        EXPECT_EQ(Colour(Part(*Form, "Label3")), TextColour) << Name;
        EXPECT_EQ(Colour(Part(*Form, "Label4")), TextColour) << Name;
    }
}

TEST_F(AboutTest, ClicksThatCloseAndClicksThatDoNot)
{
    const QUrl Site(KAVELIN_WEB_SITE);
    const QUrl Mail(QString("mailto:") + KAVELIN_EMAIL);
    const struct
    {
        const char* Clicked; // null: the picture, away from every part
        Qt::MouseButton Button;
        bool Closes;
        // An empty address means that no link may be opened.
        QUrl Opens;
    } Cases[] = {
        {"Label3", Qt::LeftButton, true, Site},   {"Label4", Qt::LeftButton, true, Mail},
        {"Label5", Qt::LeftButton, true, {}},     {nullptr, Qt::LeftButton, true, {}},
        {"Label3", Qt::RightButton, false, {}},   {nullptr, Qt::RightButton, false, {}},
        {"Image2", Qt::LeftButton, false, {}},    {"Image3", Qt::LeftButton, false, {}},
        {"Image4", Qt::LeftButton, false, {}},    {"Label1", Qt::LeftButton, false, {}},
        {"Label2", Qt::LeftButton, false, {}},    {"Label6", Qt::LeftButton, false, {}},
    };
    for (const auto& C : Cases) {
        // The list lasts through all the cases, so the links of the previous one have to go first.
        Opened.clear();
        auto Form = Open();
        // The cast gives both branches of the conditional one type, as QLabel and TAboutForm are
        // unrelated below QWidget.
        QWidget* Target = C.Clicked ? static_cast<QWidget*>(Part(*Form, C.Clicked)) : Form.get();
        // (3, 3) is inside even the smallest icon, 14 x 12. (40, 150) is left of the icons and
        // texts, which start at x = 94, and above Label5, which starts at y = 209.
        const QPoint At = C.Clicked ? QPoint(3, 3) : QPoint(40, 150);
        // Qt hands a mouse event that a child ignores to its parent, and a left click on the form
        // closes it. A part that does nothing therefore still has to take the click.
        QTest::mouseClick(Target, C.Button, {}, At);
        const char* Name = C.Clicked ? C.Clicked : "picture";
        EXPECT_EQ(Form->isVisible(), !C.Closes) << Name << " " << C.Button;
        if (C.Opens.isEmpty())
            EXPECT_TRUE(Opened.empty()) << Name;
        else
            EXPECT_EQ(Opened, std::vector<QUrl>{C.Opens}) << Name;
    }
}

TEST_F(AboutTest, PaintsItsPictureOverTheWholeWindow)
{
    auto Form = Open();
    // Renders the form and its children into an image, so the check does not depend on what the
    // screen shows.
    const QImage Shot = Form->grab().toImage();
    // The band at the top is dark, the paper below is light.
    EXPECT_LT(qGray(Shot.pixel(5, 5)), 80);
    // x = 5 keeps clear of the icons and texts. On the grey scale from 0 to 255 the limits 80 and
    // 200 allow for variations in shade.
    EXPECT_GT(qGray(Shot.pixel(5, 140)), 200);
}

} // namespace

// The handler is installed first, so that messages from the start of the application pass through
// it too. It drops only the texts with the given beginning and writes the others to stderr.
int main(int argc, char* argv[])
{
    // The offscreen platform warns about window operations it does without.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& Text) {
        if (!Text.startsWith("This plugin does not support"))
            fprintf(stderr, "%s\n", qPrintable(Text));
    });
    // QApplication and not a plainer application class, because the about box is a widget.
    return fixture::RunTests<QApplication>(argc, argv);
}
