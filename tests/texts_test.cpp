// The text table: both versions entry by entry, switching between them, and
// the placeholder formatting.

#include "texts/texts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One entry of the table as the program must show it. The copyright line has
// no fixed wording (English and Russian are null there).
struct Entry
{
    const QString* Text;
    const char* Name;
    const char* English;
    const char* Russian;
};

const std::vector<Entry>& Expected()
{
    static const std::vector<Entry> Table = {
        {&sFileNotFound, "sFileNotFound", "File \"%S\" not found.", "Файл \"%S\" не найден."},
        {&sHeaderReadError, "sHeaderReadError", "BMP header reading error.", "Ошибка чтения заголовка BMP файла."},
        {&sNotValidBmp, "sNotValidBmp", "\"%S\" is not valid BMP file.",
         "Файл \"%S\" повреждён или не является изображением в формате ВМР."},
        {&sRle8NotSupported, "sRle8NotSupported", "RLE8 compression is not supported.",
         "Метод сжатия RLE8 не поддерживается."},
        {&sRle4NotSupported, "sRle4NotSupported", "RLE4 compression is not supported.",
         "Метод сжатия RLE4 не поддерживается."},
        {&sUnknownCompression, "sUnknownCompression", "Unknown compression method.", "Неизвестный метод сжатия."},
        {&sUnsupportedBitDepth, "sUnsupportedBitDepth", "%S is unsupported image bitdepth.",
         "Разрядность %S не поддерживается."},
        {&sPaletteReadError, "sPaletteReadError", "BMP palette reading error.", "Ошибка чтения палитры BMP файла."},
        {&sHelpFileName, "sHelpFileName", "kavelin.chm", "kavelin.chm"},
        {&sOpenImage, "sOpenImage", "Open Image...", "Открыть изображение..."},
        {&sSaveAs, "sSaveAs", "Save As...", "Сохранить как..."},
        {&sCopyToClipboard, "sCopyToClipboard", "Copy To Clipboard", "Копировать"},
        {&sCloseFile, "sCloseFile", "Close File", "Закрыть файл"},
        {&sReloadImage, "sReloadImage", "Reload Image", "Обновить изображение"},
        {&sFileInfo, "sFileInfo", "File Info...", "Свойства файла..."},
        {&sFilters, "sFilters", "Filters", "Фильтры"},
        {&sHistogramEqualization, "sHistogramEqualization", "Histogram Equalization", "Эквализация гистограммы"},
        {&sIncreaseContrast, "sIncreaseContrast", "Increase Contrast", "Увеличить контраст"},
        {&sDecreaseContrast, "sDecreaseContrast", "Decrease Contrast", "Уменьшить контраст"},
        {&sOptions, "sOptions", "Options", "Настройки"},
        {&sAlwaysOnTop, "sAlwaysOnTop", "Always On Top", "Поверх всех окон"},
        {&sAutocontrast, "sAutocontrast", "Autocontrast", "Автоконтраст"},
        {&sAntialiasing, "sAntialiasing", "Antialiasing", "Сглаживание"},
        {&sHelp, "sHelp", "Help", "Справка"},
        {&sAbout, "sAbout", "About...", "О программе..."},
        {&sExit, "sExit", "Exit", "Выход"},
        {&sOptimizeRam, "sOptimizeRam", "Optimize RAM Usage", "Оптимизация памяти"},
        {&sNextImage, "sNextImage", "Next Image", "Следующий файл"},
        {&sPreviousImage, "sPreviousImage", "Previous Image", "Предыдущий файл"},
        {&sBrowseFolder, "sBrowseFolder", "Browse folder...", "Открыть папку..."},
        {&sOff, "sOff", "OFF", "Выкл."},
        {&sOn, "sOn", "ON", "Вкл."},
        {&sEnglish, "sEnglish", "English", "Английский"},
        {&sRussian, "sRussian", "Russian", "Русский"},
        {&sLanguage, "sLanguage", "Language", "Язык"},
        {&sFileNameLabel, "sFileNameLabel", "File name:", "Имя файла:"},
        {&sFileSizeLabel, "sFileSizeLabel", "File size:", "Размер файла:"},
        {&sImageDimensionsLabel, "sImageDimensionsLabel", "Image dimensions:", "Размер изображения:"},
        {&sSelectionDimensionsLabel, "sSelectionDimensionsLabel", "Selection dimensions:", "Размер фрагмента:"},
        {&sColorsLabel, "sColorsLabel", "Colors and bitdepth:", "Цвет и разрядность:"},
        {&sMonochrome1Bit, "sMonochrome1Bit", "monochrome, 1 bit", "Монохромное, 1бит"},
        {&sIndexed8Bit, "sIndexed8Bit", "256 colors indexed palette, 8 bit", "Индексированная палитра 256 цветов, 8 бит"},
        {&sTruecolor24Bit, "sTruecolor24Bit", "truecolor, 24 bit", "Полноцветное, 24 бита"},
        {&sColorsUsedLabel, "sColorsUsedLabel", "Colors used:", "Используется цветов:"},
        {&sLoadedInLabel, "sLoadedInLabel", "Loaded in:", "Время последней загрузки:"},
        {&sImageMemoryLabel, "sImageMemoryLabel", "Memory used for image:", "Размер изображения в памяти:"},
        {&sMb, "sMb", "Mb", "Мб"},
        {&sKb, "sKb", "Kb", "Кб"},
        {&sGb, "sGb", "Gb", "Гб"},
        {&sPix, "sPix", "pix", "пкс."},
        {&sSec, "sSec", "sec", "сек."},
        {&sBytes, "sBytes", "bytes", "байт"},
        {&sTotalRamLabel, "sTotalRamLabel", "Total RAM Usage:", "Всего занято памяти:"},
        {&sSendMailHint, "sSendMailHint", "Send e-mail\n\rto author...", "Отправить письмо\n\rразработчику"},
        {&sVisitSiteHint, "sVisitSiteHint", "Visit our\n\rweb-site...", "Перейти на сайт\n\rООО Норваст"},
        {&sVersionText, "sVersionText", "Version: 1.2 (06/2009)", "Версия: 1.2 (июнь 2009)"},
        {&sCopyrightText, "sCopyrightText", nullptr, nullptr},
        {&sCloseWindow, "sCloseWindow", "close", "закрыть"},
        {&sOpenFilter, "sOpenFilter", "Windows Bitmap (*.bmp)|*.bmp|All Files (*.*)|*.*",
         "Точечный рисунок (*.bmp)|*.bmp|Все файлы (*.*)|*.*"},
        {&sSaveFilter, "sSaveFilter", "Windows Bitmap (*.bmp)|*.bmp", "Точечный рисунок (*.bmp)|*.bmp"},
        {&sShownReduced, "sShownReduced", "Shown reduced in blends of its two colors, not held whole in memory.",
         "Показано уменьшенным в смешении двух его цветов, не загружено в память целиком."},
        {&sNotRegularFile, "sNotRegularFile", "\"%S\" is not a regular file.", "\"%S\" не является обычным файлом."},
        {&sWriteNotRegularFile, "sWriteNotRegularFile", "Cannot write \"%S\". It is not a regular file.",
         "Невозможно записать \"%S\". Это не обычный файл."},
        {&sFileNameUnreadable, "sFileNameUnreadable", "File name \"%S\" cannot be read.",
         "Не удаётся прочитать имя файла \"%S\"."},
        {&sFitWindow, "sFitWindow", "Fit to Window", "По размеру окна"},
        {&sActualPixels, "sActualPixels", "Actual Pixels (1:1)", "Реальный размер (1:1)"},
        {&sViewLabel, "sViewLabel", "View (left, top, scale):", "Вид (слева, сверху, масштаб):"},
        {&sShownAreaLabel, "sShownAreaLabel", "Shown area:", "Показанная область:"},
        {&sNotLocalFileUri, "sNotLocalFileUri", "\"%S\" is not the URI of a local file.",
         "\"%S\" не является адресом локального файла."},
        {&sUnknownHeaderSize, "sUnknownHeaderSize", "A BMP info header of %S bytes is not supported.", "Заголовок BMP размером %S байт не поддерживается."},
        {&sHeaderCut, "sHeaderCut", "The BMP info header of %S bytes is cut off by the end of the file.", "Заголовок BMP размером %S байт обрывается концом файла."},
        {&sHuffmanNotSupported, "sHuffmanNotSupported", "OS/2 Huffman 1D compression is not supported.", "Метод сжатия OS/2 Huffman 1D не поддерживается."},
        {&sRle24NotSupported, "sRle24NotSupported", "OS/2 RLE24 compression is not supported.", "Метод сжатия OS/2 RLE24 не поддерживается."},
        {&sJpegNotSupported, "sJpegNotSupported", "BMP files holding a JPEG picture are not supported.", "BMP файлы, содержащие изображение JPEG, не поддерживаются."},
        {&sPngNotSupported, "sPngNotSupported", "BMP files holding a PNG picture are not supported.", "BMP файлы, содержащие изображение PNG, не поддерживаются."},
        {&sBits64NotSupported, "sBits64NotSupported", "64-bit BMP files are not supported.", "64-битные BMP файлы не поддерживаются."},
        {&sCompressionDepth, "sCompressionDepth", "%S compression with %S bits per pixel is not valid.", "Сжатие %S при разрядности %S бит недопустимо."},
        {&sCompressionNone, "sCompressionNone", "none", "нет"},
        {&sCompressionBitFields, "sCompressionBitFields", "bit fields", "битовые маски"},
        {&sCompressionAlphaBitFields, "sCompressionAlphaBitFields", "bit fields with alpha", "битовые маски с альфа-каналом"},
        {&sHeaderLabel, "sHeaderLabel", "Header:", "Заголовок:"},
        {&sCompressionLabel, "sCompressionLabel", "Compression:", "Сжатие:"},
        {&sChannelsLabel, "sChannelsLabel", "Channels:", "Каналы:"},
        {&sIndexed2Bit, "sIndexed2Bit", "4 colors indexed palette, 2 bit", "Индексированная палитра 4 цвета, 2 бита"},
        {&sIndexed4Bit, "sIndexed4Bit", "16 colors indexed palette, 4 bit", "Индексированная палитра 16 цветов, 4 бита"},
        {&sHighcolor16Bit, "sHighcolor16Bit", "high color, 16 bit", "High Color, 16 бит"},
        {&sTruecolor32Bit, "sTruecolor32Bit", "truecolor, 32 bit", "Полноцветное, 32 бита"},
        {&sAlphaChannel, "sAlphaChannel", "with alpha channel", "с альфа-каналом"},
        {&sMissingRowsLabel, "sMissingRowsLabel", "Missing rows:", "Недостающие строки:"},
        {&sRowsMissing, "sRowsMissing", "%S rows missing", "нет строк: %S"},
        {&sFileEndsEarly, "sFileEndsEarly", "\"%S\" ends early: %S rows are missing.", "Файл \"%S\" обрывается: не хватает строк: %S."},
        {&sIsFolder, "sIsFolder", "\"%S\" is a folder, not a file.", "\"%S\" является папкой, а не файлом."},
        {&sWriteDanglingLink, "sWriteDanglingLink",
         "Cannot write \"%S\". It is a symbolic link to a file that does not exist.",
         "Невозможно записать \"%S\". Это символическая ссылка на несуществующий файл."},
        {&sSettingsNotRead, "sSettingsNotRead",
         "Settings file \"%S\" is not a regular file: the default settings are used.",
         "Файл настроек \"%S\" не является обычным файлом: используются настройки по умолчанию."},
        {&sSettingsNotSaved, "sSettingsNotSaved", "Settings file \"%S\" is not a regular file: the settings are not saved.",
         "Файл настроек \"%S\" не является обычным файлом: настройки не сохранены."},
        {&sFileChangedOnDisk, "sFileChangedOnDisk",
         "\"%S\" has changed on disk since it was opened. Press Backspace to reload it.",
         "Файл \"%S\" изменился на диске после открытия. Нажмите Backspace, чтобы загрузить его заново."},
        {&sCopiedAsShown, "sCopiedAsShown",
         "The picture of %S pixels is larger than other programs take: it was copied as it is shown, %S pixels.",
         "Изображение %S пикселей больше, чем принимают другие программы: оно скопировано в том виде, как показано, %S пикселей."},
        {&sZoomLabel, "sZoomLabel", "Zoom:", "Масштаб:"},
        {&sHandOverNoAnswer, "sHandOverNoAnswer",
         "Kavelin runs but did not answer within %S seconds: the files were not handed to it.",
         "Kavelin запущен, но не ответил за %S с: файлы ему не переданы."},
        {&sHandOverRefused, "sHandOverRefused", "Kavelin runs but did not take the command line.",
         "Kavelin запущен, но не принял командную строку."},
    };
    return Table;
}

// The entries in the order in which the program declares and assigns them.
const std::vector<const QString*>& DeclaredOrder()
{
    static const std::vector<const QString*> Order = {
#define KAVELIN_TEXT(name, english, russian) &name,
#include "texts/text_table.inc"
#undef KAVELIN_TEXT
    };
    return Order;
}

bool HasCyrillic(const QString& Text)
{
    for (const QChar C : Text)
        if (C.unicode() >= 0x0400 && C.unicode() <= 0x04FF)
            return true;
    return false;
}

// Checks every entry against the English or the Russian column.
void ExpectVersion(bool Russian)
{
    for (const Entry& E : Expected()) {
        SCOPED_TRACE(E.Name);
        const char* Text = Russian ? E.Russian : E.English;
        if (Text)
            EXPECT_EQ(*E.Text, QString::fromUtf8(Text));
        else
            EXPECT_FALSE(E.Text->isEmpty());
    }
}

} // namespace

TEST(TextTable, HasEveryEntryInTableOrder)
{
    ASSERT_EQ(DeclaredOrder().size(), Expected().size());
    for (std::size_t I = 0; I < Expected().size(); ++I) {
        SCOPED_TRACE(Expected()[I].Name);
        EXPECT_EQ(DeclaredOrder()[I], Expected()[I].Text);
    }
}

TEST(TextTable, EnglishVersionHoldsEveryEntry)
{
    SetEnglishTexts();
    ExpectVersion(false);
}

TEST(TextTable, RussianVersionHoldsEveryEntry)
{
    SetRussianTexts();
    ExpectVersion(true);
    // Only the help file name is the same in both versions.
    for (const Entry& E : Expected()) {
        SCOPED_TRACE(E.Name);
        EXPECT_EQ(HasCyrillic(*E.Text), E.Text != &sHelpFileName);
    }
    SetEnglishTexts();
}

TEST(TextTable, DetailsThatAreEasyToMiss)
{
    const QString LfCr = QStringLiteral("\n\r");
    const QString CrLf = QStringLiteral("\r\n");
    for (const bool Russian : {false, true}) {
        SCOPED_TRACE(Russian ? "Russian" : "English");
        Russian ? SetRussianTexts() : SetEnglishTexts();
        // Hints break their line with LF then CR, once.
        for (const QString* Hint : {&sSendMailHint, &sVisitSiteHint}) {
            EXPECT_EQ(Hint->count(LfCr), 1);
            EXPECT_FALSE(Hint->contains(CrLf));
            EXPECT_EQ(Hint->count(QLatin1Char('\n')), 1);
            EXPECT_EQ(Hint->count(QLatin1Char('\r')), 1);
        }
        EXPECT_EQ(sHelpFileName, QStringLiteral("kavelin.chm"));
        // Captions carry no key names or state words; the caller adds them.
        for (const QString* Caption : {&sOpenImage, &sNextImage, &sIncreaseContrast, &sAntialiasing})
            EXPECT_FALSE(Caption->contains(QLatin1Char('\t')));
    }
    // The Russian "not valid" message names the format in Cyrillic letters
    // (Ve, Em, Er); the two read errors write BMP in Latin letters.
    SetRussianTexts();
    EXPECT_TRUE(sNotValidBmp.endsWith(QString::fromUtf16(u"\u0412\u041C\u0420.")));
    EXPECT_FALSE(sNotValidBmp.contains(QLatin1String("BMP")));
    EXPECT_TRUE(sHeaderReadError.contains(QLatin1String("BMP")));
    EXPECT_TRUE(sPaletteReadError.contains(QLatin1String("BMP")));
    EXPECT_EQ(sMonochrome1Bit, QString::fromUtf16(u"\u041C\u043E\u043D\u043E\u0445\u0440\u043E\u043C\u043D\u043E\u0435, 1\u0431\u0438\u0442"));
    EXPECT_TRUE(sPix.endsWith(QLatin1Char('.')));
    EXPECT_TRUE(sSec.endsWith(QLatin1Char('.')));
    SetEnglishTexts();
    EXPECT_FALSE(sPix.endsWith(QLatin1Char('.')));
    EXPECT_FALSE(sSec.endsWith(QLatin1Char('.')));
}

TEST(TextTable, RussianThenEnglishLeavesNoRussianText)
{
    SetRussianTexts();
    SetEnglishTexts();
    ExpectVersion(false);
    for (const Entry& E : Expected()) {
        SCOPED_TRACE(E.Name);
        EXPECT_FALSE(HasCyrillic(*E.Text));
    }
}

TEST(TextTable, FillingTheActiveVersionAgainChangesNothing)
{
    for (const bool Russian : {false, true}) {
        SCOPED_TRACE(Russian ? "Russian" : "English");
        Russian ? SetRussianTexts() : SetEnglishTexts();
        std::vector<QString> Before;
        for (const Entry& E : Expected())
            Before.push_back(*E.Text);
        Russian ? SetRussianTexts() : SetEnglishTexts();
        for (std::size_t I = 0; I < Before.size(); ++I)
            EXPECT_EQ(*Expected()[I].Text, Before[I]) << Expected()[I].Name;
    }
    SetEnglishTexts();
}

TEST(TextTable, ClearTextsEmptiesEveryEntry)
{
    SetRussianTexts();
    ClearTexts();
    for (const Entry& E : Expected())
        EXPECT_TRUE(E.Text->isEmpty()) << E.Name;
    SetEnglishTexts();
    ExpectVersion(false);
}

TEST(FormatText, PutsTheArgumentWhereThePlaceholderStands)
{
    struct Case
    {
        bool Russian;
        const QString* Pattern;
        const char* Arg;
        const char* Result;
    };
    const Case Cases[] = {
        {false, &sFileNotFound, "photo.bmp", "File \"photo.bmp\" not found."},
        {true, &sFileNotFound, "photo.bmp", "Файл \"photo.bmp\" не найден."},
        {false, &sNotValidBmp, "a b.BMP", "\"a b.BMP\" is not valid BMP file."},
        {true, &sNotValidBmp, "a b.BMP", "Файл \"a b.BMP\" повреждён или не является изображением в формате ВМР."},
        {false, &sUnsupportedBitDepth, "16", "16 is unsupported image bitdepth."},
        {true, &sUnsupportedBitDepth, "16", "Разрядность 16 не поддерживается."},
        // Names are inserted as they are, even when they look like placeholders.
        {false, &sFileNotFound, "50%S %1 %s.bmp", "File \"50%S %1 %s.bmp\" not found."},
        {true, &sFileNotFound, "", "Файл \"\" не найден."},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Result);
        C.Russian ? SetRussianTexts() : SetEnglishTexts();
        EXPECT_EQ(FormatText(*C.Pattern, QString::fromUtf8(C.Arg)), QString::fromUtf8(C.Result));
    }
    SetEnglishTexts();
}

TEST(FormatText, AcceptsEitherCaseAndLeavesOtherTextsAlone)
{
    EXPECT_EQ(FormatText(QStringLiteral("[%s]"), QStringLiteral("x")), QStringLiteral("[x]"));
    EXPECT_EQ(FormatText(QStringLiteral("[%S]"), QStringLiteral("x")), QStringLiteral("[x]"));
    EXPECT_EQ(FormatText(QStringLiteral("no placeholder"), QStringLiteral("x")), QStringLiteral("no placeholder"));
    EXPECT_EQ(FormatText(QStringLiteral("100% sure %S"), QStringLiteral("x")), QStringLiteral("100% sure x"));
}

TEST(FormatText, FillsEveryPlaceholderInOrderAndNothingAnArgumentHolds)
{
    SetEnglishTexts();
    EXPECT_EQ(FormatText(sCopiedAsShown, {QStringLiteral("%S x 2"), QStringLiteral("3 x 4")}),
              QStringLiteral("The picture of %S x 2 pixels is larger than other programs take: it was copied as it is "
                             "shown, 3 x 4 pixels."));
    EXPECT_EQ(FormatText(QStringLiteral("%s/%S/%S"), {QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("a/b/%S"));
}
