// The text table: both versions entry by entry, switching between them, and
// the placeholder formatting.

#include "texts/texts.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One entry of the table as the program must show it. The copyright line has
// no fixed wording (English and Russian are null there).
struct Entry
{
    // Address of the program's own string, not a copy: reading through it gives whatever the last
    // language switch or ClearTexts left there. The same address serves as the entry's identity
    // when the table order is compared.
    const QString* Text;
    // Used only in failure messages, through SCOPED_TRACE or a streamed name. Nothing compares it
    // with the variable, so a mistyped name would mislabel a failure without causing one.
    const char* Name;
    // UTF-8 text, turned into a QString when it is compared. A null pointer means that the entry
    // only has to be non-empty.
    const char* English;
    // UTF-8 like the English column, and null under the same rule. The row for sCopyrightText is
    // the one that has null in both columns.
    const char* Russian;
};

const std::vector<Entry>& Expected()
{
    // Built on the first call and kept until the program ends. It holds addresses and literals
    // only, so it does not depend on which language is active when that first call happens, and
    // switching languages later does not make it stale.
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
        {&sIndexed8Bit, "sIndexed8Bit",
         "256 colors indexed palette, 8 bit",
         "Индексированная палитра 256 цветов, 8 бит"},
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
        {&sSaveFilter, "sSaveFilter", "Windows Bitmap (*.bmp)|*.bmp|PNG Image (*.png)|*.png",
         "Точечный рисунок (*.bmp)|*.bmp|Рисунок PNG (*.png)|*.png"},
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
        {&sUnknownHeaderSize, "sUnknownHeaderSize",
         "A BMP info header of %S bytes is not supported.",
         "Заголовок BMP размером %S байт не поддерживается."},
        {&sHeaderCut, "sHeaderCut",
         "The BMP info header of %S bytes is cut off by the end of the file.",
         "Заголовок BMP размером %S байт обрывается концом файла."},
        {&sHuffmanNotSupported, "sHuffmanNotSupported",
         "OS/2 Huffman 1D compression is not supported.",
         "Метод сжатия OS/2 Huffman 1D не поддерживается."},
        {&sRle24NotSupported, "sRle24NotSupported",
         "OS/2 RLE24 compression is not supported.",
         "Метод сжатия OS/2 RLE24 не поддерживается."},
        {&sJpegNotSupported, "sJpegNotSupported",
         "BMP files holding a JPEG picture are not supported.",
         "BMP файлы, содержащие изображение JPEG, не поддерживаются."},
        {&sPngNotSupported, "sPngNotSupported",
         "BMP files holding a PNG picture are not supported.",
         "BMP файлы, содержащие изображение PNG, не поддерживаются."},
        {&sBits64NotSupported, "sBits64NotSupported",
         "64-bit BMP files are not supported.",
         "64-битные BMP файлы не поддерживаются."},
        {&sCompressionDepth, "sCompressionDepth",
         "%S compression with %S bits per pixel is not valid.",
         "Сжатие %S при разрядности %S бит недопустимо."},
        {&sPixelsInHeaders, "sPixelsInHeaders",
         "The pixel data of the BMP file is said to start at byte %S, inside its headers of %S bytes.",
         "По заголовку BMP файла данные пикселей начинаются с байта %S, внутри его заголовков размером %S байт."},
        {&sCompressionNone, "sCompressionNone", "none", "нет"},
        {&sCompressionBitFields, "sCompressionBitFields", "bit fields", "битовые маски"},
        {&sCompressionAlphaBitFields, "sCompressionAlphaBitFields",
         "bit fields with alpha",
         "битовые маски с альфа-каналом"},
        {&sHeaderLabel, "sHeaderLabel", "Header:", "Заголовок:"},
        {&sCompressionLabel, "sCompressionLabel", "Compression:", "Сжатие:"},
        {&sChannelsLabel, "sChannelsLabel", "Channels:", "Каналы:"},
        {&sIndexed2Bit, "sIndexed2Bit", "4 colors indexed palette, 2 bit", "Индексированная палитра 4 цвета, 2 бита"},
        {&sIndexed4Bit, "sIndexed4Bit",
         "16 colors indexed palette, 4 bit",
         "Индексированная палитра 16 цветов, 4 бита"},
        {&sHighcolor16Bit, "sHighcolor16Bit", "high color, 16 bit", "High Color, 16 бит"},
        {&sTruecolor32Bit, "sTruecolor32Bit", "truecolor, 32 bit", "Полноцветное, 32 бита"},
        {&sAlphaChannel, "sAlphaChannel", "with alpha channel", "с альфа-каналом"},
        {&sMissingRowsLabel, "sMissingRowsLabel", "Missing rows:", "Недостающие строки:"},
        {&sRowsMissing, "sRowsMissing", "%S rows missing", "нет строк: %S"},
        {&sFileEndsEarly, "sFileEndsEarly",
         "\"%S\" ends early: %S rows are missing.",
         "Файл \"%S\" обрывается: не хватает строк: %S."},
        {&sIsFolder, "sIsFolder", "\"%S\" is a folder, not a file.", "\"%S\" является папкой, а не файлом."},
        {&sWriteDanglingLink, "sWriteDanglingLink",
         "Cannot write \"%S\". It is a symbolic link to a file that does not exist.",
         "Невозможно записать \"%S\". Это символическая ссылка на несуществующий файл."},
        {&sSettingsNotRead, "sSettingsNotRead",
         "Settings file \"%S\" is not a regular file: the default settings are used.",
         "Файл настроек \"%S\" не является обычным файлом: используются настройки по умолчанию."},
        {&sSettingsNotSaved, "sSettingsNotSaved", "Settings file \"%S\" is not a regular file: the settings are not saved.",
         "Файл настроек \"%S\" не является обычным файлом: настройки не сохранены."},
        {&sSettingsTooLarge, "sSettingsTooLarge",
         "Settings file \"%S\" is larger than %S KiB and was not read: the default settings are used. When "
         "Kavelin closes, the file is renamed to \"%S\" and the settings are saved anew.",
         "Файл настроек \"%S\" больше %S КиБ и не прочитан: используются настройки по умолчанию. При закрытии "
         "Kavelin файл будет переименован в \"%S\", а настройки сохранены заново."},
        {&sSettingsNotIni, "sSettingsNotIni",
         "Settings file \"%S\" holds no settings that can be read: the default settings are used. When Kavelin "
         "closes, the file is renamed to \"%S\" and the settings are saved anew.",
         "Файл настроек \"%S\" не содержит настроек, которые можно прочитать: используются настройки по "
         "умолчанию. При закрытии Kavelin файл будет переименован в \"%S\", а настройки сохранены заново."},
        {&sSettingsUnreadable, "sSettingsUnreadable",
         "Settings file \"%S\" cannot be read (%S): the default settings are used. When Kavelin closes, the "
         "file is renamed to \"%S\" and the settings are saved anew.",
         "Не удаётся прочитать файл настроек \"%S\" (%S): используются настройки по умолчанию. При закрытии "
         "Kavelin файл будет переименован в \"%S\", а настройки сохранены заново."},
        {&sSettingsNotWritten, "sSettingsNotWritten",
         "The settings could not be saved to \"%S\".",
         "Не удалось сохранить настройки в \"%S\"."},
        {&sFileChangedOnDisk, "sFileChangedOnDisk",
         "\"%S\" has changed on disk since it was opened. Press Backspace to reload it.",
         "Файл \"%S\" изменился на диске после открытия. Нажмите Backspace, чтобы загрузить его заново."},
        {&sShownFileGone, "sShownFileGone",
         "\"%S\" is no longer on disk: the picture shown is the one read before, and it can still be saved.",
         "Файла \"%S\" больше нет на диске: показано изображение, прочитанное раньше, и его ещё можно сохранить."},
        {&sShownFileNoPicture, "sShownFileNoPicture",
         "\"%S\" is no longer a picture that can be shown: the picture shown is the one read before, and it can "
         "still be saved.\n\r%S",
         "Файл \"%S\" больше не является изображением, которое можно показать: показано изображение, "
         "прочитанное раньше, и его ещё можно сохранить.\n\r%S"},
        {&sGoneMark, "sGoneMark", "no longer on disk", "больше нет на диске"},
        {&sNoPictureMark, "sNoPictureMark", "no longer a picture on disk", "на диске больше не изображение"},
        {&sCopiedAsShown, "sCopiedAsShown",
         "The picture of %S pixels is larger than other programs take: it was copied as it is shown, %S pixels.",
         "Изображение %S пикселей больше, чем принимают другие программы: оно скопировано в том виде, как показано, %S пикселей."},
        {&sSaveOverShown, "sSaveOverShown",
         "Saving over \"%S\" replaces the %S picture with the shown %S view.\n\rSave anyway?",
         "Сохранение поверх \"%S\" заменит изображение %S показанным видом %S.\n\rВсё равно сохранить?"},
        {&sReplaceExisting, "sReplaceExisting", "\"%S\" already exists.\n\rDo you want to replace it?",
         "Файл \"%S\" уже существует.\n\rЗаменить его?"},
        {&sZoomLabel, "sZoomLabel", "Zoom:", "Масштаб:"},
        {&sHandOverNoAnswer, "sHandOverNoAnswer",
         "Kavelin runs but did not answer within %S seconds: the files were not handed to it.",
         "Kavelin запущен, но не ответил за %S с: файлы ему не переданы."},
        {&sHandOverRefused, "sHandOverRefused", "Kavelin runs but did not take the command line.",
         "Kavelin запущен, но не принял командную строку."},
        {&sHelpTitle, "sHelpTitle",
         "Kavelin Help",
         "Справка Kavelin"},
        {&sHelpIntro, "sHelpIntro",
         "Kavelin shows BMP pictures of any size, far larger than the screen and larger than memory. It reads "
         "from the file only the rows and columns it shows, so even a picture of gigabytes appears fitted to the "
         "window at once.\n\r"
         "The window has no menu bar: every command is in the menu of the right mouse button, and most have keys.",
         "Kavelin показывает BMP изображения любого размера, намного больше экрана и больше памяти. Из файла "
         "читаются только показываемые строки и столбцы, поэтому даже изображение в гигабайты сразу появляется "
         "вписанным в окно.\n\r"
         "У окна нет строки меню: все команды находятся в меню правой кнопки мыши, у большинства есть клавиши."},
        {&sHelpKindsHeading, "sHelpKindsHeading",
         "BMP files",
         "BMP файлы"},
        {&sHelpKinds, "sHelpKinds",
         "Headers\tinfo headers of 12 bytes (OS/2 1.x), 16 to 64 bytes (OS/2 2.x), 40, 52, 56, 108 and 124 bytes\n\r"
         "Colors\t1, 2, 4 and 8 bits per pixel through the file's palette, uncompressed or RLE8 and RLE4 (a 1-bit "
         "picture in its own two colors); 16 and 32 bits, plain or with bit masks, with the alpha channel where a "
         "mask gives one (shown over a checkerboard or the background chosen); 24 bits\n\r"
         "Files\tbottom-up and top-down, of any width, beyond 4 GiB; a file that ends early shows the rows it holds "
         "and one background color for the rest, and the caption says how many rows are missing\n\r"
         "Refused\tRLE24, Huffman 1D, JPEG or PNG inside a BMP file, and 64-bit files, each with its own message; "
         "also a file whose pixel data is said to start inside its headers",
         "Заголовки\tинформационные заголовки размером 12 байт (OS/2 1.x), от 16 до 64 байт (OS/2 2.x), 40, 52, "
         "56, 108 и 124 байта\n\r"
         "Цвета\t1, 2, 4 и 8 бит на пиксель через палитру файла, без сжатия или RLE8 и RLE4 (1-битное изображение "
         "в двух своих цветах); 16 и 32 бита, простые или с битовыми масками, с альфа-каналом, если его задаёт "
         "маска (показывается поверх шахматной доски или выбранного фона); 24 бита\n\r"
         "Файлы\tснизу вверх и сверху вниз, любой ширины, больше 4 ГиБ; у оборванного файла показываются "
         "имеющиеся строки, остальное одним цветом фона, а заголовок окна говорит, скольких строк нет\n\r"
         "Не читаются\tRLE24, Huffman 1D, JPEG или PNG внутри BMP файла и 64-битные файлы, каждый со своим "
         "сообщением; также файл, данные пикселей которого по заголовку начинаются внутри заголовков"},
        {&sHelpKeysHeading, "sHelpKeysHeading",
         "Keys",
         "Клавиши"},
        {&sHelpKeys, "sHelpKeys",
         "Enter\topen a file\n\r"
         "F\topen the first BMP file of a folder\n\r"
         "Right, Space, Down\tnext BMP file of the folder\n\r"
         "Left, Up\tprevious BMP file\n\r"
         "Home, End\tfirst, last BMP file\n\r"
         "Backspace\treload the shown file: the whole picture fitted, without fragment, zoom or filter; a file "
         "changed on disk is opened anew; of one gone or no longer a picture the picture shown stays, marked in the "
         "caption\n\r"
         "Delete\tclose the shown file\n\r"
         "S\tsave the shown picture as a BMP or PNG file\n\r"
         "Ctrl+C\tcopy the shown picture (one of more than 100 megapixels as it is shown)\n\r"
         "Ctrl+Shift+C\tcopy the file pixel under the pointer as text: its column, row and value, as the status line "
         "shows them\n\r"
         "F3\tfile information, with the zoom level and a histogram of the shown picture\n\r"
         "E\thistogram equalization: stretch the levels of the shown picture\n\r"
         "=, keypad +\tincrease the contrast\n\r"
         "-\tdecrease the contrast\n\r"
         "0\tfit the whole picture into the window\n\r"
         "1\tfile pixels 1:1, around the middle of the view\n\r"
         "2 to 8\tN screen pixels per file pixel (2:1 to 8:1), around the middle of the view\n\r"
         "Ctrl+=, Ctrl+-\tzoom in, out by a wheel notch about the middle of the view\n\r"
         "Shift+arrows\tmove the view by a tenth of its size, where it shows a part of the picture\n\r"
         "Ctrl+arrows\tmove the view by its whole size\n\r"
         "Ctrl+Home, Ctrl+End\tthe top left, the bottom right corner of the picture\n\r"
         "G\tgo to a file position: the pixel x y, counted from the top left, in the middle of the view, at its "
         "zoom (1:1 from the fitted picture)\n\r"
         "F11\tfull screen on or off\n\r"
         "Ctrl+R, Ctrl+L\tturn the view a quarter right, left: the file is not changed, and another file opens "
         "upright\n\r"
         "Ctrl+M\tmirror the view left to right as it is shown\n\r"
         "A\tantialiasing on or off: smooth a picture that is shrunk; the shown view is read again at once\n\r"
         "D\tautocontrast on or off: equalize every picture after it is loaded\n\r"
         "T\talways on top on or off\n\r"
         "R\tmemory optimization on or off: give memory back to the system before each load\n\r"
         "I\tstatus line on or off: the picture's size, the zoom level, the file's place in its folder and the "
         "file pixel under the pointer (counted from the top left) with its value in the file\n\r"
         "N\toverview on or off: the whole picture, small, in a corner of a view that shows part of it\n\r"
         "F1\tthis help\n\r"
         "Esc\texit (in full screen: leave it first; in this window: close it)\n\r"
         "Letter keys work in the Russian keyboard layout too. The filters (E, =, +, -) work on every picture "
         "but a 1-bit one.",
         "Enter\tоткрыть файл\n\r"
         "F\tоткрыть первый BMP файл папки\n\r"
         "→, Пробел, ↓\tследующий BMP файл папки\n\r"
         "←, ↑\tпредыдущий BMP файл\n\r"
         "Home, End\tпервый, последний BMP файл\n\r"
         "Backspace\tобновить показанный файл: всё изображение по размеру окна, без фрагмента, увеличения и "
         "фильтров; файл, изменённый на диске, открывается заново; если файла больше нет или он больше не "
         "изображение, показанное изображение остаётся, с пометкой в заголовке окна\n\r"
         "Delete\tзакрыть показанный файл\n\r"
         "S\tсохранить показанное изображение как BMP или PNG файл\n\r"
         "Ctrl+C\tкопировать показанное изображение (больше 100 мегапикселей — в том виде, как показано)\n\r"
         "Ctrl+Shift+C\tкопировать пиксель файла под указателем как текст: столбец, строку и значение, как их "
         "показывает строка состояния\n\r"
         "F3\tсвойства файла, с масштабом и гистограммой показанного изображения\n\r"
         "E\tэквализация гистограммы: растянуть уровни показанного изображения\n\r"
         "=, серый +\tувеличить контраст\n\r"
         "-\tуменьшить контраст\n\r"
         "0\tвсё изображение по размеру окна\n\r"
         "1\tпиксели файла 1:1 вокруг середины видимой части\n\r"
         "2 … 8\tN экранных пикселей на пиксель файла (от 2:1 до 8:1) вокруг середины видимой части\n\r"
         "Ctrl+=, Ctrl+-\tувеличить, уменьшить на щелчок колеса вокруг середины видимой части\n\r"
         "Shift+стрелки\tсдвинуть вид на десятую часть его размера, если он показывает часть изображения\n\r"
         "Ctrl+стрелки\tсдвинуть вид на весь его размер\n\r"
         "Ctrl+Home, Ctrl+End\tлевый верхний, правый нижний угол изображения\n\r"
         "G\tперейти к точке файла: пиксель x y, считая от левого верхнего угла, в середине вида, в его "
         "масштабе (с вписанного изображения — 1:1)\n\r"
         "F11\tво весь экран вкл. или выкл.\n\r"
         "Ctrl+R, Ctrl+L\tповернуть вид на четверть оборота вправо, влево: файл не меняется, другой файл "
         "открывается без поворота\n\r"
         "Ctrl+M\tотразить вид слева направо, как он показан\n\r"
         "A\tсглаживание вкл. или выкл.: сглаживать уменьшенное изображение; показанный вид сразу читается заново\n\r"
         "D\tавтоконтраст вкл. или выкл.: эквализация каждого изображения после загрузки\n\r"
         "T\tповерх всех окон вкл. или выкл.\n\r"
         "R\tоптимизация памяти вкл. или выкл.: возвращать память системе перед каждой загрузкой\n\r"
         "I\tстрока состояния вкл. или выкл.: размер изображения, масштаб, место файла в папке и пиксель файла "
         "под указателем (считая от левого верхнего угла) с его значением в файле\n\r"
         "N\tобзор изображения вкл. или выкл.: всё изображение, уменьшенное, в углу вида, показывающего его часть\n\r"
         "F1\tэта справка\n\r"
         "Esc\tвыход (во весь экран: сначала выйти из него; в этом окне: закрыть его)\n\r"
         "Буквенные клавиши действуют и в русской раскладке клавиатуры. Фильтры (E, =, +, -) работают с любым "
         "изображением, кроме 1-битного."},
        {&sHelpMouseHeading, "sHelpMouseHeading",
         "Mouse",
         "Мышь"},
        {&sHelpMouse, "sHelpMouse",
         "Right button\tthe menu of every command, with the options, the language and the background: gray, black, "
         "white or a checkerboard, around the picture and behind its transparent parts\n\r"
         "Left button, drag\tselect a rectangle of the picture, at any zoom: on release exactly the file pixels under "
         "it are read from the file again, never shown smaller than they were. Selected on the fitted picture or on a "
         "view at 1:1 or smaller, they show at 1:1 where they fit into the window and shrunk to fit where they do not; "
         "selected on a view enlarged beyond 1:1, they are enlarged to fill the window (up to 8 screen pixels per file "
         "pixel). A 1-bit picture takes no selection, nor does a fragment until it is zoomed or moved\n\r"
         "Wheel\tzoom in or out about the pointer, about 1.25 times a notch, from the whole picture fitted in the "
         "window up to 8 screen pixels per file pixel; the zoom level shows for a moment over the picture, and notches "
         "turned while a file opens apply to it once it shows\n\r"
         "Middle button, drag\tmove the picture with the pointer\n\r"
         "Touchpad\ttwo fingers move the picture; a pinch zooms\n\r"
         "Drop\ta file or folder dropped on the window opens (a folder by its first BMP file)",
         "Правая кнопка\tменю всех команд, с настройками, языком и фоном: серый, чёрный, белый или шахматная "
         "доска вокруг изображения и за его прозрачными частями\n\r"
         "Левая кнопка, протянуть\tвыделить прямоугольник изображения при любом увеличении: после отпускания именно "
         "пиксели файла под ним заново читаются из файла и показываются не мельче, чем были показаны. Выделенные на "
         "вписанном в окно изображении или на виде в масштабе 1:1 и мельче показываются в масштабе 1:1, если "
         "помещаются в окно, а если нет, уменьшаются по размеру окна; выделенные на виде крупнее 1:1 увеличиваются "
         "на всё окно (до 8 экранных пикселей на пиксель файла). На 1-битном изображении выделить нельзя, как и на "
         "фрагменте, пока его не увеличили или не сдвинули\n\r"
         "Колесо\tувеличить или уменьшить вокруг указателя, примерно в 1,25 раза за щелчок, от всего изображения "
         "в окне до 8 экранных пикселей на пиксель файла; масштаб на мгновение показывается поверх изображения, а "
         "щелчки, сделанные во время открытия файла, применяются, когда он показан\n\r"
         "Средняя кнопка, протянуть\tсдвигать изображение вслед за указателем\n\r"
         "Сенсорная панель\tдвумя пальцами изображение сдвигается, щипком увеличивается\n\r"
         "Перетаскивание\tфайл или папка, перетащенные на окно, открываются (папка своим первым BMP файлом)"},
        {&sHelpExploreHeading, "sHelpExploreHeading",
         "Exploring a picture",
         "Просмотр изображения"},
        {&sHelpExplore, "sHelpExplore",
         "Every view is read from the file, at once: a move reads only the strips it brings in, and while a new "
         "zoom is read the picture shown so far stays in place, scaled. Beyond 1:1 file pixels are shown as "
         "squares. While the whole picture is shown fitted, it is fitted again when the window changes size; a "
         "zoomed view keeps its centre and scale.\n\r"
         "A selected fragment is read from the file in detail. Backspace shows the whole picture again and drops "
         "the filters; 0 fits the whole picture into the window and keeps them.\n\r"
         "The tone filters stay on the zooms, moves, 0 and 1 that follow; a reload or a selected fragment drops "
         "them. The file information (F3) gives a view's parameters for kavelin-render --view.\n\r"
         "While a view shows part of the picture (a zoom, a move, 1:1 of a large picture, a fragment), the overview "
         "in the bottom right corner shows the whole picture with the view's rectangle on it: a click or a drag in "
         "it moves the view there, at the same zoom, and no selection or move of the picture starts inside it. It is "
         "read once per file, after the first such view shows; N hides and shows it.\n\r"
         "Ctrl+R and Ctrl+L turn the view a quarter right or left, Ctrl+M mirrors it left to right as it is shown; the "
         "file is not changed. The moves, the zooms, a selection and the overview follow the turn; the status line "
         "and G count file pixels from the file's top left; Save and Copy take the picture turned. Every open shows a "
         "file upright; a reload keeps the turn.\n\r"
         "The caption shows the file's name; a + after it marks a fragment or a zoomed view, a * a picture "
         "changed by a filter.",
         "Каждый вид читается из файла сразу: при сдвиге читаются только открывающиеся полосы, а пока читается "
         "новое увеличение, уже показанное изображение остаётся на месте, масштабированным. Крупнее 1:1 пиксели "
         "файла показываются квадратами. Пока всё изображение вписано в окно, оно вписывается заново при "
         "изменении размера окна; увеличенный вид сохраняет центр и масштаб.\n\r"
         "Выделенный фрагмент читается из файла в деталях. Backspace снова показывает всё изображение и "
         "отменяет фильтры; 0 вписывает всё изображение в окно и сохраняет их.\n\r"
         "Фильтры тона остаются при следующих увеличениях, сдвигах, 0 и 1; обновление или выделенный фрагмент "
         "их отменяют. Свойства файла (F3) дают параметры вида для kavelin-render --view.\n\r"
         "Пока вид показывает часть изображения (увеличение, сдвиг, 1:1 большого изображения, фрагмент), обзор "
         "в правом нижнем углу показывает всё изображение с прямоугольником видимой части: щелчок или протягивание "
         "в нём переносит туда вид при том же масштабе, а выделение и сдвиг изображения в нём не начинаются. Он "
         "читается один раз для файла, после первого такого вида; N скрывает и показывает его.\n\r"
         "Ctrl+R и Ctrl+L поворачивают вид на четверть оборота вправо или влево, Ctrl+M отражает его слева направо, "
         "как он показан; файл не меняется. Сдвиги, увеличения, выделение и обзор следуют повороту; строка состояния "
         "и G считают пиксели файла от его левого верхнего угла; сохранение и копирование берут изображение "
         "повёрнутым. Каждое открытие показывает файл без поворота; обновление сохраняет поворот.\n\r"
         "Заголовок окна показывает имя файла; + после него означает фрагмент или увеличенный вид, * — "
         "изображение, изменённое фильтром."},
        {&sHelpFilesHeading, "sHelpFilesHeading",
         "Files and settings",
         "Файлы и настройки"},
        {&sHelpFiles, "sHelpFiles",
         "Right, Left, Home and End step through the BMP files of the shown file's folder, in the order of a "
         "file manager: by name, digits as numbers.\n\r"
         "The options (always on top, autocontrast, antialiasing, the status line, the overview, memory "
         "optimization, the language, the background) and the window size are kept per user.",
         "→, ←, Home и End переходят по BMP файлам папки показанного файла в порядке файлового менеджера: по "
         "имени, числа по значению.\n\r"
         "Настройки (поверх всех окон, автоконтраст, сглаживание, строка состояния, обзор изображения, "
         "оптимизация памяти, язык, фон) и размер окна сохраняются для каждого пользователя."},
        {&sHelpFreedesktop, "sHelpFreedesktop",
         "A file or folder named on the command line opens when the window first shows; a second start on the "
         "same display hands its command line to the running window and ends.\n\r"
         "File Manager Thumbnails, in the options, makes kavelin-render the thumbnailer of BMP files in file "
         "managers for your account (kavelin --thumbnails on or off does the same from a terminal).\n\r"
         "The manual pages kavelin(1) and kavelin-render(1) describe both programs.",
         "Файл или папка, указанные в командной строке, открываются при первом показе окна; второй запуск "
         "на том же дисплее передаёт свою командную строку работающему окну и завершается.\n\r"
         "Пункт «Эскизы в файловом менеджере» в настройках делает kavelin-render программой эскизов BMP "
         "файлов в файловых менеджерах для вашей учётной записи (из терминала то же делает kavelin "
         "--thumbnails on или off).\n\r"
         "Страницы руководства kavelin(1) и kavelin-render(1) описывают обе программы."},
        {&sHelpWindows, "sHelpWindows",
         "A file or folder named on the command line, or opened with Kavelin from Explorer, opens when the window "
         "first shows; while Kavelin runs, another start hands its command line to the running window and "
         "ends.\n\r"
         "The settings are kept in the registry, under HKEY_CURRENT_USER\\Software\\Norvast\\Kavelin; "
         "uninstalling Kavelin leaves them.\n\r"
         "kavelin.txt and kavelin-render.txt in the program's folder describe both programs.",
         "Файл или папка, указанные в командной строке или открытые в Kavelin из Проводника, открываются при "
         "первом показе окна; пока Kavelin работает, следующий запуск передаёт свою командную строку работающему "
         "окну и завершается.\n\r"
         "Настройки хранятся в реестре, в HKEY_CURRENT_USER\\Software\\Norvast\\Kavelin; при удалении "
         "Kavelin они остаются.\n\r"
         "kavelin.txt и kavelin-render.txt в папке программы описывают обе программы."},
        {&sBackground, "sBackground", "Background", "Фон"},
        {&sBackgroundGrey, "sBackgroundGrey", "Gray", "Серый"},
        {&sBackgroundBlack, "sBackgroundBlack", "Black", "Чёрный"},
        {&sBackgroundWhite, "sBackgroundWhite", "White", "Белый"},
        {&sBackgroundCheckerboard, "sBackgroundCheckerboard", "Checkerboard", "Шахматная доска"},
        {&sFileManagerThumbnails, "sFileManagerThumbnails",
         "File Manager Thumbnails",
         "Эскизы в файловом менеджере"},
        {&sThumbnailsOn, "sThumbnailsOn",
         "File managers now make the thumbnails of BMP files with Kavelin for your account: the entry \"%S\" "
         "runs \"%S\".",
         "Теперь файловые менеджеры делают эскизы BMP файлов для вашей учётной записи с помощью Kavelin: запись "
         "\"%S\" запускает \"%S\"."},
        {&sThumbnailsOff, "sThumbnailsOff",
         "The entry \"%S\" was removed: file managers make the thumbnails of BMP files with the thumbnailers "
         "installed for all users.",
         "Запись \"%S\" удалена: эскизы BMP файлов делают программы эскизов, установленные для всех "
         "пользователей."},
        {&sThumbnailsWereOff, "sThumbnailsWereOff",
         "There was no entry \"%S\" to remove: file managers make the thumbnails of BMP files with the "
         "thumbnailers installed for all users.",
         "Записи \"%S\" не было: эскизы BMP файлов делают программы эскизов, установленные для всех "
         "пользователей."},
        {&sThumbnailFailuresCleared, "sThumbnailFailuresCleared",
         "Failures remembered for BMP files cleared: %S. New thumbnails appear when the file manager starts "
         "again.",
         "Очищено запомненных неудач для BMP файлов: %S. Новые эскизы появятся при следующем запуске файлового "
         "менеджера."},
        {&sRenderNotFound, "sRenderNotFound",
         "kavelin-render is not beside the program: \"%S\" is missing, so no thumbnailer entry was written.",
         "Программы kavelin-render нет рядом с программой: файл \"%S\" отсутствует, поэтому запись для эскизов "
         "не создана."},
        {&sPathNotText, "sPathNotText",
         "The path \"%S\" is not valid text, which a thumbnailer entry cannot hold.",
         "Путь \"%S\" не является допустимым текстом, а запись для эскизов может содержать только текст."},
        {&sHomeUnknown, "sHomeUnknown",
         "The home folder is not known: HOME is not an absolute path.",
         "Домашняя папка неизвестна: HOME не является абсолютным путём."},
        {&sCannotRemove, "sCannotRemove",
         "Cannot remove \"%S\". %S",
         "Невозможно удалить \"%S\". %S"},
        {&sCannotMakeFolder, "sCannotMakeFolder",
         "Cannot make the folder \"%S\". %S",
         "Невозможно создать папку \"%S\". %S"},
        {&sViewMenu, "sViewMenu", "View", "Вид"},
        {&sZoomIn, "sZoomIn", "Zoom In", "Увеличить"},
        {&sZoomOut, "sZoomOut", "Zoom Out", "Уменьшить"},
        {&sZoomRatio, "sZoomRatio", "Zoom %S:1", "Масштаб %S:1"},
        {&sMoveLeft, "sMoveLeft", "Move Left", "Сдвинуть влево"},
        {&sMoveRight, "sMoveRight", "Move Right", "Сдвинуть вправо"},
        {&sMoveUp, "sMoveUp", "Move Up", "Сдвинуть вверх"},
        {&sMoveDown, "sMoveDown", "Move Down", "Сдвинуть вниз"},
        {&sWholeViewLeft, "sWholeViewLeft", "Whole View Left", "На целый вид влево"},
        {&sWholeViewRight, "sWholeViewRight", "Whole View Right", "На целый вид вправо"},
        {&sWholeViewUp, "sWholeViewUp", "Whole View Up", "На целый вид вверх"},
        {&sWholeViewDown, "sWholeViewDown", "Whole View Down", "На целый вид вниз"},
        {&sTopLeftCorner, "sTopLeftCorner", "Top Left Corner", "Левый верхний угол"},
        {&sBottomRightCorner, "sBottomRightCorner", "Bottom Right Corner", "Правый нижний угол"},
        {&sGoToPosition, "sGoToPosition", "Go to Position...", "Перейти к точке..."},
        {&sFullScreen, "sFullScreen", "Full Screen", "Во весь экран"},
        {&sTurnRight, "sTurnRight", "Turn Right", "Повернуть вправо"},
        {&sTurnLeft, "sTurnLeft", "Turn Left", "Повернуть влево"},
        {&sMirror, "sMirror", "Mirror Left to Right", "Отразить слева направо"},
        {&sTurnedLabel, "sTurnedLabel", "Turned:", "Поворот:"},
        {&sTurnedRight, "sTurnedRight", "90° right", "на 90° вправо"},
        {&sTurnedHalf, "sTurnedHalf", "180°", "на 180°"},
        {&sTurnedLeft, "sTurnedLeft", "90° left", "на 90° влево"},
        {&sTurnedMirrored, "sTurnedMirrored", "mirrored", "отражено"},
        {&sPositionPrompt, "sPositionPrompt",
         "The file pixel to centre the view on, x y, counted from the top left (x from 0 to %S, y from 0 to %S):",
         "Пиксель файла в центре вида, x y, счёт от левого верхнего угла (x от 0 до %S, y от 0 до %S):"},
        {&sPositionUnreadable, "sPositionUnreadable",
         "\"%S\" is not a position: type x and y, two whole numbers separated by a space.",
         "\"%S\" не является точкой: введите x и y, два целых числа через пробел."},
        {&sPositionOutside, "sPositionOutside",
         "The position %S lies outside the picture of %S pixels: x goes from 0 to %S, y from 0 to %S.",
         "Точка %S лежит вне изображения %S пикселей: x от 0 до %S, y от 0 до %S."},
        {&sStatusLine, "sStatusLine", "Status Line", "Строка состояния"},
        {&sCopyPixelValue, "sCopyPixelValue", "Copy Pixel Value", "Копировать значение пикселя"},
        {&sPixelIndex, "sPixelIndex", "index %S", "индекс %S"},
        {&sPixelBit, "sPixelBit", "bit %S", "бит %S"},
        {&sPixelRaw, "sPixelRaw", "raw", "в файле"},
        {&sPixelMissing, "sPixelMissing", "missing: the file ends before it", "нет: файл обрывается раньше"},
        {&sPixelNotSet, "sPixelNotSet", "not set by the file's run-length codes", "не задан кодами RLE файла"},
        {&sPixelFiltered, "sPixelFiltered", "the file's value; the view is filtered", "значение в файле; вид с фильтром"},
        {&sOverview, "sOverview", "Overview", "Обзор изображения"},
    };
    // Returned by reference, so repeated calls such as Expected()[I] inside a loop index the same
    // vector and copy nothing.
    return Table;
}

// The entries in the order in which the program declares and assigns them.
const std::vector<const QString*>& DeclaredOrder()
{
    // The macro keeps the first of its three arguments and drops both wordings, so each row of the
    // included table becomes one address: the row of sOff turns into "&sOff,". The order of the
    // list is therefore the order of the included rows. The #undef straight after keeps this
    // meaning of the macro from reaching the code below.
    static const std::vector<const QString*> Order = {
#define KAVELIN_TEXT(name, english, russian) &name,
#include "texts/text_table.inc"
#undef KAVELIN_TEXT
    };
    // Like Expected(), this gives a reference to a list that is built once. Its pointers can be
    // compared directly with the Text members there.
    return Order;
}

// Tells whether at least one character lies in the Cyrillic block, U+0400 to U+04FF. One letter is
// enough: "High Color, 16 бит" counts because of its last word. Arrows, the em dash and the degree
// sign lie outside the block and do not count, and an empty string gives false.
bool HasCyrillic(const QString& Text)
{
    // Going through single UTF-16 units is enough, because the whole Cyrillic block lies below
    // U+10000 and none of its letters needs a surrogate pair.
    for (const QChar C : Text)
        if (C.unicode() >= 0x0400 && C.unicode() <= 0x04FF)
            return true;
    // Reached when no unit was in range. Look-alikes do not help a text past this point: Latin B
    // is U+0042 and outside the range, Cyrillic В is U+0412 and inside it.
    return false;
}

// Checks every entry against the English or the Russian column.
void ExpectVersion(bool Russian)
{
    // Only reads the strings and never switches the language. The caller must have filled the
    // matching version first; the Russian parameter does no more than choose the column to compare
    // with.
    for (const Entry& E : Expected()) {
        // Lives for one pass of the loop, so a failure below is reported with the name of the
        // entry at hand. Without it the message would show two differing texts but not which
        // variable holds them.
        SCOPED_TRACE(E.Name);
        // May be null, which is why it is tested before QString::fromUtf8 sees it: a null there
        // would give an empty string and demand an empty text, the opposite of what the entry must
        // have.
        const char* Text = Russian ? E.Russian : E.English;
        // With a fixed wording the match must be exact, down to spaces, full stops and the LF CR
        // breaks. Without one, only an entry left unfilled fails.
        if (Text)
            EXPECT_EQ(*E.Text, QString::fromUtf8(Text));
        else
            EXPECT_FALSE(E.Text->isEmpty());
    }
}

} // namespace

// Ties the rows above to the program's table by address, so it gives the same result whatever
// language is active and even when the strings are empty. Together the two checks mean that
// neither list has an entry the other lacks and that no two entries have changed places.
TEST(TextTable, HasEveryEntryInTableOrder)
{
    // Has to be an ASSERT: it ends the test when the sizes differ. With an EXPECT the loop would
    // go on and, if DeclaredOrder() were the shorter list, index past its end.
    ASSERT_EQ(DeclaredOrder().size(), Expected().size());
    // Runs over one size for both lists, which the assertion above has made equal.
    for (std::size_t I = 0; I < Expected().size(); ++I) {
        // Names the row expected at this place. After a row is put in at the wrong position, the
        // first name reported shows where the two orders part.
        SCOPED_TRACE(Expected()[I].Name);
        // Compares pointers, not texts. Entries with equal wording would still be told apart, and
        // a swap of two rows shows up as two failures, one at each place.
        EXPECT_EQ(DeclaredOrder()[I], Expected()[I].Text);
    }
}

// Passes only if the switch fills each entry that has a row, because the expected texts come from
// the rows and not from the program's own table.
TEST(TextTable, EnglishVersionHoldsEveryEntry)
{
    // Called here instead of relying on an earlier test to have left English behind, so the test
    // also holds when it runs alone or in another order.
    SetEnglishTexts();
    // False picks the English column. No clean-up has to follow, since English is the version the
    // other tests leave active as well.
    ExpectVersion(false);
}

// Makes two passes over the entries: one for the exact wording, one for the script. The second
// also covers sCopyrightText, for which the first can only ask that it is not empty.
TEST(TextTable, RussianVersionHoldsEveryEntry)
{
    // The strings are globals shared by all tests in the program, so from here until the switch
    // back every reader sees Russian.
    SetRussianTexts();
    // True picks the Russian column. Failures inside are EXPECTs, so the loop below and the switch
    // back to English still run.
    ExpectVersion(true);
    // Only the help file name is the same in both versions.
    for (const Entry& E : Expected()) {
        // Gives the entry's name to the check below, whose own message would show only two
        // differing booleans.
        SCOPED_TRACE(E.Name);
        // Works in both directions. For sHelpFileName the right side is false, so the name must
        // have no Cyrillic letter; for any other entry it is true, so at least one is needed. An
        // entry whose Russian text was left in English gives false against true and fails. A new
        // text that is the same in both languages would need its own exception here.
        EXPECT_EQ(HasCyrillic(*E.Text), E.Text != &sHelpFileName);
    }
    // Puts the shared strings back to English, the state in which the tests that switch languages
    // leave them.
    SetEnglishTexts();
}

// ExpectVersion compares the program's texts with the rows above, so a slip made alike in both
// places would pass it. The checks here state the rules themselves: the order of break characters,
// tabs, look-alike letters and full stops.
TEST(TextTable, DetailsThatAreEasyToMiss)
{
    // The break used in the texts is LF first, then CR, the reverse of the usual Windows pair.
    // Hints and help texts are both measured against it.
    const QString LfCr = QStringLiteral("\n\r");
    // The usual pair, which must not appear. An editor or a person "correcting" a break to this
    // order is what the checks with it catch.
    const QString CrLf = QStringLiteral("\r\n");
    // Both versions must follow the same layout rules, so the checks run once for each. The loop
    // ends with Russian active.
    for (const bool Russian : {false, true}) {
        // The same checks run twice, so a failure needs the version in its message to be of use.
        SCOPED_TRACE(Russian ? "Russian" : "English");
        // The switch has to come before the checks of each pass: the loops below hold addresses of
        // the shared strings and see the version filled last.
        Russian ? SetRussianTexts() : SetEnglishTexts();
        // Hints break their line with LF then CR, once.
        for (const QString* Hint : {&sSendMailHint, &sVisitSiteHint}) {
            // Exactly one break, so a hint has two lines: "Send e-mail" and "to author..." in the
            // English version.
            EXPECT_EQ(Hint->count(LfCr), 1);
            // Catches a reversed pair, and also two breaks in a row: LF CR LF CR has a CR LF in
            // its middle.
            EXPECT_FALSE(Hint->contains(CrLf));
            // The pair was counted above, but a single LF elsewhere in the hint would not change
            // that count. A total of one means that the only LF belongs to the pair.
            EXPECT_EQ(Hint->count(QLatin1Char('\n')), 1);
            // The same for CR: with one LF, one CR and one LF CR pair, no stray break character is
            // left.
            EXPECT_EQ(Hint->count(QLatin1Char('\r')), 1);
        }
        // Checked in both passes because the name is not translated: switching to Russian must
        // leave it as it is.
        EXPECT_EQ(sHelpFileName, QStringLiteral("kavelin.chm"));
        // Captions carry no key names or state words; the caller adds them.
        for (const QString* Caption : {&sOpenImage, &sNextImage, &sIncreaseContrast, &sAntialiasing})
            EXPECT_FALSE(Caption->contains(QLatin1Char('\t')));
        // The help's texts break lines with LF then CR only; a line is a
        // paragraph or one "term<tab>meaning" row, never empty.
        for (const QString* Help : {&sHelpIntro, &sHelpKinds, &sHelpKeys, &sHelpMouse, &sHelpExplore, &sHelpFiles,
                                   &sHelpFreedesktop, &sHelpWindows}) {
            // Fails on a reversed break and on an empty line in the middle of a text, where LF CR
            // LF CR also contains CR LF. It does not notice a break at the very end; the check for
            // empty lines below does.
            EXPECT_FALSE(Help->contains(CrLf));
            // Splitting at LF CR yields the lines a reader would see. Empty parts are kept, so two
            // breaks in a row or one at the end of the text produce an empty line for the next
            // check to find.
            for (const QString& Line : Help->split(LfCr)) {
                // Trimming comes first so that a line of spaces, or one with nothing but its tab,
                // counts as empty too.
                EXPECT_FALSE(Line.trimmed().isEmpty());
                // After the split, a break character can remain only if it was not part of an LF
                // CR pair. "a\rb" stays one part with its CR inside and fails here. The line is
                // converted and streamed so that the message shows it.
                EXPECT_FALSE(Line.contains(QLatin1Char('\r')) || Line.contains(QLatin1Char('\n'))) << Line.toStdString();
                // No tab makes the line a paragraph, one tab makes it a row with a term and its
                // meaning. A second tab would leave it open where the meaning starts.
                EXPECT_LE(Line.count(QLatin1Char('\t')), 1) << Line.toStdString();
            }
        }
    }
    // The Russian "not valid" message names the format in Cyrillic letters
    // (Ve, Em, Er); the two read errors write BMP in Latin letters.
    SetRussianTexts();
    // The letters are written as escapes because Cyrillic В, М and Р look the same as Latin B, M
    // and P in the source; typed directly, a wrong one could not be seen. The full stop belongs to
    // the expected ending.
    EXPECT_TRUE(sNotValidBmp.endsWith(QString::fromUtf16(u"\u0412\u041C\u0420.")));
    // The check before looks only at the end of the message. This one keeps Latin letters from
    // naming the format anywhere else in it.
    EXPECT_FALSE(sNotValidBmp.contains(QLatin1String("BMP")));
    // The opposite rule holds here: the name must be in Latin letters. Anyone who unifies the
    // spelling of the three messages will fail one side or the other.
    EXPECT_TRUE(sHeaderReadError.contains(QLatin1String("BMP")));
    // Second of the two messages with Latin letters, checked on its own so that a failure tells
    // which of them changed.
    EXPECT_TRUE(sPaletteReadError.contains(QLatin1String("BMP")));
    // Spells "Монохромное, 1бит" in escapes. There is no space between the 1 and the word after
    // it, unlike the texts for the other depths, such as "8 бит", so a space added for consistency
    // fails here.
    EXPECT_EQ(sMonochrome1Bit, QString::fromUtf16(u"\u041C\u043E\u043D\u043E\u0445\u0440\u043E\u043C\u043D\u043E\u0435, 1\u0431\u0438\u0442"));
    // The Russian unit is an abbreviation that ends with a full stop, "пкс."; the English "pix"
    // must not have one, as checked after the switch below.
    EXPECT_TRUE(sPix.endsWith(QLatin1Char('.')));
    // The same for "сек." against "sec". Code that puts a unit at the end of a sentence has to
    // expect the full stop in one language only.
    EXPECT_TRUE(sSec.endsWith(QLatin1Char('.')));
    // Restores English for the tests that follow and at the same time sets up the two checks
    // below, so it cannot move to the end of the test.
    SetEnglishTexts();
    // The counterpart of the Russian check: a full stop copied over from the other column would
    // show here.
    EXPECT_FALSE(sPix.endsWith(QLatin1Char('.')));
    // Closes the pair for seconds. The test ends with English active, so nothing has to be
    // restored after it.
    EXPECT_FALSE(sSec.endsWith(QLatin1Char('.')));
}

// Both versions of the help have the same paragraphs and table rows, in the
// same order, so that neither misses a key.
TEST(TextTable, HelpHasTheSameShapeInBothLanguages)
{
    // The help texts made of paragraphs or rows, without the headings and the title, which are
    // single lines. The list has the same eight entries as the layout check in the test before; a
    // new help text belongs in both. Pointers are kept so that one array serves both languages.
    const QString* Entries[] = {&sHelpIntro, &sHelpKinds, &sHelpKeys, &sHelpMouse, &sHelpExplore, &sHelpFiles,
                                &sHelpFreedesktop, &sHelpWindows};
    // Reduces the active version to its outline: for each help text one flag per line, true for a
    // row with a tab and false for a paragraph. sHelpIntro, with two paragraphs, gives {false,
    // false}; sHelpKeys gives true for each key row and false for its closing paragraph. Wording
    // is left out, so versions in different languages can be compared.
    auto Shape = [&] {
        std::vector<std::vector<bool>> Rows; // per entry, per line: a table row
        // The order of the entries is fixed by the array, so equal positions in two results stand
        // for the same help text.
        for (const QString* Entry : Entries) {
            // Starts an empty list for this entry before its lines are read, so Rows.back() below
            // refers to the entry at hand and not to the one before.
            Rows.emplace_back();
            // Uses the same LF CR split as the layout check, so a line means the same thing in
            // both tests.
            for (const QString& Line : Entry->split(QStringLiteral("\n\r")))
                Rows.back().push_back(Line.contains(QLatin1Char('\t')));
        }
        // Returned by value and made of plain flags, so the result no longer depends on the
        // strings and outlives the next language switch.
        return Rows;
    };
    // Must come before the first call of Shape, which reads whatever version is active.
    SetEnglishTexts();
    // Kept from before the switch. The strings themselves are overwritten by the next line, so the
    // outline has to be taken now.
    const auto English = Shape();
    // Overwrites the same strings with Russian. The entries array needs no change, since the
    // addresses stay the same.
    SetRussianTexts();
    // A row missing from one version changes the length of its list; a paragraph turned into a row
    // changes a flag. Two key rows that trade places in one version keep the same outline and pass
    // here; the wording checks of each version find that.
    EXPECT_EQ(Shape(), English);
    // The keys that need no translation are written alike.
    const QStringList Keys = {"Enter\t", "F\t", "Home, End\t", "Backspace\t", "Delete\t", "Ctrl+C\t", "F3\t", "F1\t", "Esc\t"};
    // Runs with Russian still active, then again after the switch. The tab at the end of each key
    // makes it match the end of a term: "F1\t" is not found in the row of F11, so the F1 row
    // cannot be missing unnoticed.
    for (const QString& Key : Keys)
        EXPECT_TRUE(sHelpKeys.contains(Key)) << Key.toStdString();
    // Serves two ends: the loop after it needs the English keys, and the tests that follow need
    // English restored.
    SetEnglishTexts();
    for (const QString& Key : Keys)
        EXPECT_TRUE(sHelpKeys.contains(Key)) << Key.toStdString();
}

// Looks at what a switch leaves behind. An entry that the English version forgets to assign would
// keep its Russian text, which shows only when Russian was filled first.
TEST(TextTable, RussianThenEnglishLeavesNoRussianText)
{
    // Needed for the test to mean anything: starting from English, an entry skipped by the next
    // call would still hold the right text.
    SetRussianTexts();
    // No ClearTexts in between, so each entry has to be overwritten by this call itself.
    SetEnglishTexts();
    ExpectVersion(false);
    // Second pass for that reason: the script is checked for every entry, those without a fixed
    // wording included.
    for (const Entry& E : Expected()) {
        // Gives the name of the entry still in Russian; the boolean in the check's own message
        // would not.
        SCOPED_TRACE(E.Name);
        // English texts may hold other characters beyond ASCII, such as the degree sign in "90°
        // right", U+00B0. Only the Cyrillic block is ruled out.
        EXPECT_FALSE(HasCyrillic(*E.Text));
    }
}

// Filling must assign the texts, not add to them or build on what they held. Otherwise choosing
// the active language a second time would change what the program shows.
TEST(TextTable, FillingTheActiveVersionAgainChangesNothing)
{
    // Each version is filled twice in a row. The pass for Russian starts from English, so its
    // first fill is a real switch and its second one the repetition under test.
    for (const bool Russian : {false, true}) {
        // Both passes end in the same comparison, so the version has to be named for a failure to
        // be understood.
        SCOPED_TRACE(Russian ? "Russian" : "English");
        // First fill: brings the strings into the state that is recorded next.
        Russian ? SetRussianTexts() : SetEnglishTexts();
        // Holds QString values, not pointers. Through pointers the comparison below would set each
        // string against itself and could not fail.
        std::vector<QString> Before;
        // Copies the texts in row order, so Before[I] belongs to Expected()[I]. A QString keeps
        // its value when the string it was copied from is assigned anew.
        for (const Entry& E : Expected())
            Before.push_back(*E.Text);
        // Second fill of the same version, without clearing or switching in between.
        Russian ? SetRussianTexts() : SetEnglishTexts();
        // Compares with the recorded texts instead of the columns, so sCopyrightText, which has no
        // fixed wording, is held to exact equality here as well.
        for (std::size_t I = 0; I < Before.size(); ++I)
            EXPECT_EQ(*Expected()[I].Text, Before[I]) << Expected()[I].Name;
    }
    // The loop ends with Russian, so English has to be restored for the tests that follow.
    SetEnglishTexts();
}

// Covers the way down and the way back: all entries become empty, and a later fill brings every
// one of them back.
TEST(TextTable, ClearTextsEmptiesEveryEntry)
{
    // Fills the strings first, so that there is something to clear. On strings that were still
    // empty the check would pass even if ClearTexts did nothing.
    SetRussianTexts();
    // From here until the next fill the shared strings are empty, so no text may be formatted or
    // shown in between.
    ClearTexts();
    // Includes sCopyrightText: cleared means empty for it too, although its wording is not known
    // here.
    for (const Entry& E : Expected())
        EXPECT_TRUE(E.Text->isEmpty()) << E.Name;
    // Both restores the shared state and begins the second half of the test, the refill after a
    // clear.
    SetEnglishTexts();
    // Shows that clearing is not final: the texts come back in full. The null row also has work to
    // do here, since an entry still empty fails its check.
    ExpectVersion(false);
}

// Uses real entries in both languages, because the placeholder stands in different places: at the
// start in "%S is unsupported image bitdepth." and in the middle in "Разрядность %S не
// поддерживается."
TEST(FormatText, PutsTheArgumentWhereThePlaceholderStands)
{
    // One call of FormatText, with the language it needs and the full text it must give.
    struct Case
    {
        // The language to fill before the pattern is read; it has to match the language of Result.
        bool Russian;
        // Points to the entry instead of holding its text. The array is built before any switch,
        // so a text copied here would be in whatever language was active then, not in the one the
        // case asks for.
        const QString* Pattern;
        // UTF-8. It stands in for a file name or a number that has already been turned into text.
        const char* Arg;
        // The whole expected text, so characters lost or doubled around the placeholder show too.
        // It also labels the case in failure messages.
        const char* Result;
    };
    // The odd name "50%S %1 %s.bmp" holds both spellings of the placeholder and the form that
    // QString::arg uses. It must come out unchanged, so inserted text may not be searched again.
    // The empty argument must leave the two quotes side by side: the placeholder goes away even
    // when nothing takes its place.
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
    // The cases alternate between languages, and each sets its own, so they can be reordered or
    // added to freely.
    for (const Case& C : Cases) {
        // The expected text identifies the case, since the cases have no names of their own.
        SCOPED_TRACE(C.Result);
        // Has to run before the pattern is dereferenced on the next line; otherwise the case would
        // format the text of the previous case's language.
        C.Russian ? SetRussianTexts() : SetEnglishTexts();
        // Both sides go through fromUtf8, so the Cyrillic results are compared as characters and
        // not as bytes.
        EXPECT_EQ(FormatText(*C.Pattern, QString::fromUtf8(C.Arg)), QString::fromUtf8(C.Result));
    }
    // Leaves English active, whatever language the last case used.
    SetEnglishTexts();
}

// The patterns are literals, not table entries, so no language has to be filled first and none has
// to be restored.
TEST(FormatText, AcceptsEitherCaseAndLeavesOtherTextsAlone)
{
    // The table writes the placeholder with a capital S; the small one must work the same way. The
    // brackets show that nothing around it is eaten.
    EXPECT_EQ(FormatText(QStringLiteral("[%s]"), QStringLiteral("x")), QStringLiteral("[x]"));
    // The spelling used by the table, checked next to the other one so that support for one does
    // not replace the other.
    EXPECT_EQ(FormatText(QStringLiteral("[%S]"), QStringLiteral("x")), QStringLiteral("[x]"));
    // An argument without a place to go is dropped. It is not appended, and the pattern comes back
    // as it was.
    EXPECT_EQ(FormatText(QStringLiteral("no placeholder"), QStringLiteral("x")), QStringLiteral("no placeholder"));
    // A percent sign alone is ordinary text. "% s" in "100% sure" has the letter right after a
    // space, so code that skipped the space would take it for the placeholder and give "100xure
    // %S". Only the two characters side by side count.
    EXPECT_EQ(FormatText(QStringLiteral("100% sure %S"), QStringLiteral("x")), QStringLiteral("100% sure x"));
}

// With several arguments two rules meet: the first fills the first placeholder, the second the
// next one, and a placeholder inside an argument is plain text.
TEST(FormatText, FillsEveryPlaceholderInOrderAndNothingAnArgumentHolds)
{
    // The first check compares with the English wording of sCopiedAsShown, so that version must be
    // active.
    SetEnglishTexts();
    // The first argument itself begins with "%S". Replacing one after the other from the start of
    // the text would put "3 x 4" into it and give "The picture of 3 x 4 x 2 pixels", with the
    // second placeholder left over. The search therefore has to go on behind the text just
    // inserted, or be done on the pattern alone.
    EXPECT_EQ(FormatText(sCopiedAsShown, {QStringLiteral("%S x 2"), QStringLiteral("3 x 4")}),
              QStringLiteral("The picture of %S x 2 pixels is larger than other programs take: it was copied as it is "
                             "shown, 3 x 4 pixels."));
    // Three placeholders and two arguments: "a" and "b" go into the first two, whatever the case
    // of the letter, and the third stays in the text as "%S". Too few arguments thus neither blank
    // out the rest nor repeat the last one.
    EXPECT_EQ(FormatText(QStringLiteral("%s/%S/%S"), {QStringLiteral("a"), QStringLiteral("b")}), QStringLiteral("a/b/%S"));
}
