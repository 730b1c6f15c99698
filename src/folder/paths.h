#pragma once

#include <QString>

// Path tests, each asking the file system once.
bool IsFile(const QString& Path);      // exists and is not a directory
bool FileMissing(const QString& Path); // does not exist, or is a directory
bool IsDirectory(const QString& Path); // exists and is a directory

// True when Path cannot name what it was read from: names in the file system
// are bytes, and Qt reads bytes that are no valid text as the replacement
// character U+FFFD, so Path holds one and names nothing, although the file
// it came from may well exist.
bool NameUnreadable(const QString& Path);

// The path with one path delimiter appended when it is not empty and does
// not already end in one.
QString AddBackslash(const QString& Path);

// The text after the last path delimiter, and the text up to and including it.
QString NamePart(const QString& Path);
QString FolderPart(const QString& Path);
