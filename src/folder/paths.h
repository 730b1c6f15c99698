#pragma once

#include <QString>

// Path tests, each asking the file system once.
bool IsFile(const QString& Path);      // exists and is not a directory
bool FileMissing(const QString& Path); // does not exist, or is a directory
bool IsDirectory(const QString& Path); // exists and is a directory

// The path with one path delimiter appended when it is not empty and does
// not already end in one.
QString AddBackslash(const QString& Path);

// The text after the last path delimiter, and the text up to and including it.
QString NamePart(const QString& Path);
QString FolderPart(const QString& Path);
