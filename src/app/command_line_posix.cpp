/*
 * Supplies the freedesktop wording of the help and handles --thumbnails in two steps.
 * ThumbnailsRequestOf only classifies the parameters; AnswerThumbnails then acts on the result,
 * prints the outcome and returns the exit status.
 */
#include "app/command_line.h"
#include "app/command_line_posix.h"

#include "texts/texts.h"
#include "ui/user_thumbnailer_freedesktop.h"
#include "viewer/kavelin_error.h"

#include <cstdio>

THelpOfPlatform HelpOfPlatform()
{
    return {"       kavelin --thumbnails on|off\n",
            "  --thumbnails on|off\n"
            "               make kavelin-render the thumbnailer of BMP files in file\n"
            "               managers for this account (on), or no longer (off), and\n"
            "               clear the failures they remember for BMP files\n",
            "on this display", "kavelin(1)"};
}

ThumbnailsRequest ThumbnailsRequestOf(const QStringList& Params)
{
    const QString Option = QStringLiteral("--thumbnails");
    // The '=' is part of the test so that a name such as --thumbnailsx stays a name to open.
    if (Params.isEmpty() || !(Params[0] == Option || Params[0].startsWith(Option + QLatin1Char('='))))
        return ThumbnailsRequest::None;
    // Value is "on" for both --thumbnails on and --thumbnails=on: the option has 12 characters, so
    // mid(13) skips the '=' too. A lone --thumbnails, or extra parameters, is Invalid.
    QString Value;
    if (Params.size() == 2 && Params[0] == Option)
        Value = Params[1];
    else if (Params.size() == 1 && Params[0] != Option)
        Value = Params[0].mid(Option.size() + 1);
    else
        return ThumbnailsRequest::Invalid;
    // The comparison is exact: "ON" and the empty value of "--thumbnails=" are Invalid.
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
    // The language is set before the change is made and reported, so ThumbnailerReport runs with
    // the English texts in place.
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
