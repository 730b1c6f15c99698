#pragma once

// The command line's option of freedesktop systems: --thumbnails on|off puts
// the user's own thumbnailer entry for file managers in place or removes it
// (ui/user_thumbnailer_freedesktop.h), answered on standard output without a
// window and without a word to a running instance.

#include <QString>
#include <QStringList>

// What the parameters ask of the user's thumbnailer entry: nothing (they are
// names to open, or --help), to put it in place ("--thumbnails on", or
// "--thumbnails=on"), to remove it ("off"), or Invalid: they start with
// --thumbnails but are not one of those.
enum class ThumbnailsRequest { None, On, Off, Invalid };
ThumbnailsRequest ThumbnailsRequestOf(const QStringList& Params);

// Carries out Request (not None) for the kavelin-render in ProgramFolder and
// says what it did on standard output, in English, as the rest of the
// command line speaks; a failure goes to standard error. Returns the exit
// status: 0 done, 1 failed, 2 Invalid.
int AnswerThumbnails(ThumbnailsRequest Request, const QString& ProgramFolder);
