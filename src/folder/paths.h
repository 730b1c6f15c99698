#pragma once

#include <QString>
#include <QUrl>
#include <string>
#include <string_view>

// Names in the file system are bytes, which need not be valid text; the
// window's paths are QStrings. A name is read as UTF-8, each byte that is no
// part of valid UTF-8 kept as the lone surrogate U+DC80..U+DCFF (0xDC00 plus
// the byte, as Python's "surrogateescape" does), and written back to the very
// same bytes: every name the system gives can be opened, listed and stepped
// to. A lone surrogate of no byte, which no name read so holds, is written as
// U+FFFD.

// The bytes by which the system names the file at Path (UTF-8 on Windows).
std::string NativePath(const QString& Path);

// The path of the file that the system names by the bytes Native.
QString PathFromNative(std::string_view Native);

// Path as it is shown to the user: each byte that is no valid text as U+FFFD.
QString ShownPath(const QString& Path);

// The path of the local file that Url names, its %XX escapes standing for
// the bytes of the name (as LocalPathOfUri reads them); empty when Url names
// no local file (on Windows, a share on another machine is named too).
QString PathOfUrl(const QUrl& Url);

// Path made absolute against the current folder (whose name need be no
// valid text), without "." and ".." parts; empty for a relative Path when the
// current folder is gone.
QString AbsolutePath(const QString& Path);

// Path tests, each asking the file system once; links are followed.
bool IsFile(const QString& Path);      // exists and is not a directory
bool FileMissing(const QString& Path); // does not exist, or is a directory
bool IsDirectory(const QString& Path); // exists and is a directory

// True when Path cannot name what it was read from: a name that reached the
// window through something that read its bytes as text (a dialog, another
// program) holds U+FFFD in place of them and names nothing, although the
// file it came from may well exist.
bool NameUnreadable(const QString& Path);

// The path with one path delimiter appended when it is not empty and does
// not already end in one.
QString AddBackslash(const QString& Path);

// The text after the last path delimiter, and the text up to and including it.
QString NamePart(const QString& Path);
QString FolderPart(const QString& Path);
