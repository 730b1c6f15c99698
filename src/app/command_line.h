#pragma once

// The viewer's command line: its parameters name a file or folder to open
// (joined into one path; handed to a running instance one by one, made
// absolute), except a lone --help (-h) or --version, and --thumbnails on|off,
// which are answered on standard output without a window and without a word
// to a running instance.

#include <QString>
#include <QStringList>

#include <optional>

// The text that answers Params (the parameters, the program's path not among
// them) when they are a lone --help, -h or --version; nothing for any other
// parameters, which stay names to open.
std::optional<QString> HelpOrVersionText(const QStringList& Params);

// Params as a running instance is handed them: the window there opens them
// in its own current folder, so each relative name is made absolute against
// this process's one (its bytes kept, folder/paths.h). A URI
// (folder/file_uri.h) and an empty parameter stay as they are.
QStringList HandOverParams(const QStringList& Params);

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
