#pragma once

// The viewer's command line: its parameters name a file or folder to open
// (joined into one path; handed to a running instance one by one, made
// absolute), except a lone --help (-h) or --version, which are answered
// without a window and without a word to a running instance (and, on
// freedesktop systems, --thumbnails on|off: command_line_posix.h).

#include <QString>
#include <QStringList>

#include <optional>

// The text that answers Params (the parameters, the program's path not among
// them) when they are a lone --help, -h or --version; nothing for any other
// parameters, which stay names to open.
std::optional<QString> HelpOrVersionText(const QStringList& Params);

// The text of --help.
QString HelpText();

// What the text of --help says of the platform (command_line_posix.cpp,
// command_line_windows.cpp): its own usage and option lines (each ending in
// a line feed), where one window runs ("on this display"), and where the
// keys and the mouse are described.
struct THelpOfPlatform
{
    const char* Usage;
    const char* Options;
    const char* Session;
    const char* Manual;
};
THelpOfPlatform HelpOfPlatform();

// Params as a running instance is handed them: the window there opens them
// in its own current folder, so each relative name is made absolute against
// this process's one (its bytes kept, folder/paths.h). A URI
// (folder/file_uri.h) and an empty parameter stay as they are.
QStringList HandOverParams(const QStringList& Params);
