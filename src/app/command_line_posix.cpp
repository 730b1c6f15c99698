#include "app/command_line.h"
#include "app/command_line_posix.h"

#include "texts/texts.h"
#include "ui/user_thumbnailer_freedesktop.h"
#include "viewer/kavelin_error.h"

#include <cstdio>

QString HelpText()
{
    return QStringLiteral(
        "Usage: kavelin [FILE-OR-FOLDER]\n"
        "       kavelin --help | --version\n"
        "       kavelin --thumbnails on|off\n"
        "\n"
        "Kavelin views very large BMP pictures of every kind (1 to 32 bits per\n"
        "pixel, RLE8 and RLE4, bit fields, OS/2 files), reading from the file only\n"
        "the rows and columns it shows.\n"
        "\n"
        "FILE-OR-FOLDER is a BMP file to open, or a folder whose first BMP file\n"
        "opens. Quote a path that holds blanks: the first start joins several\n"
        "parameters into one path without blanks. When Kavelin already runs on\n"
        "this display, its window opens each parameter in turn and this start\n"
        "ends.\n"
        "\n"
        "  -h, --help   show this text\n"
        "  --version    show the version\n"
        "  --thumbnails on|off\n"
        "               make kavelin-render the thumbnailer of BMP files in file\n"
        "               managers for this account (on), or no longer (off), and\n"
        "               clear the failures they remember for BMP files\n"
        "\n"
        "In the window the right mouse button opens the menu of every command;\n"
        "the keys and the mouse are described in kavelin(1).\n");
}

ThumbnailsRequest ThumbnailsRequestOf(const QStringList& Params)
{
    const QString Option = QStringLiteral("--thumbnails");
    if (Params.isEmpty() || !(Params[0] == Option || Params[0].startsWith(Option + QLatin1Char('='))))
        return ThumbnailsRequest::None;
    QString Value;
    if (Params.size() == 2 && Params[0] == Option)
        Value = Params[1];
    else if (Params.size() == 1 && Params[0] != Option)
        Value = Params[0].mid(Option.size() + 1);
    else
        return ThumbnailsRequest::Invalid;
    return Value == QLatin1String("on")    ? ThumbnailsRequest::On
           : Value == QLatin1String("off") ? ThumbnailsRequest::Off
                                           : ThumbnailsRequest::Invalid;
}

int AnswerThumbnails(ThumbnailsRequest Request, const QString& ProgramFolder)
{
    if (Request == ThumbnailsRequest::None || Request == ThumbnailsRequest::Invalid) {
        std::fputs("kavelin: --thumbnails takes on or off\n"
                   "Usage: kavelin --thumbnails on|off\n",
                   stderr);
        return 2;
    }
    SetEnglishTexts();
    try {
        const ThumbnailerChange Change = ChooseThumbnailer(Request == ThumbnailsRequest::On, ProgramFolder);
        std::fputs((ThumbnailerReport(Change) + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
        return 0;
    } catch (const KavelinError& Error) {
        std::fprintf(stderr, "kavelin: %s\n", Error.what());
        return 1;
    }
}
