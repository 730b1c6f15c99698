#pragma once

// Kavelin's thumbnailer for the user's own account. File managers built on
// GNOME's thumbnail code (GNOME Files among them) take, for a type of file,
// the thumbnailer entry they read first, and they read the user's data
// folder before the system's: an entry there makes kavelin-render the
// thumbnailer of BMP files for this account, whatever else claims them
// (gdk-pixbuf's, installed with GNOME). They also remember the files that no
// thumbnailer could read and never try them again; those records of BMP
// files are cleared whenever the choice is made, so that the thumbnailer now
// chosen gets its turn.

#include <QString>

// The user's entry: thumbnailers/kavelin.thumbnailer in the XDG data home
// ($XDG_DATA_HOME; ~/.local/share when it is unset or not an absolute path,
// as the XDG rules ask). Raises KavelinError when the home folder is needed
// and HOME is not an absolute path.
QString UserThumbnailerPath();

// Whether the user's entry is there, as a file or a link (a folder in its
// place is no entry). Never raises.
bool UserThumbnailerPresent();

// The text of an entry that runs the kavelin-render at RenderPath for BMP
// files. The path is quoted as the entry's format asks, so that blanks, "%",
// quotes, "$" and backslashes in it stay part of the path.
QString ThumbnailerEntryText(const QString& RenderPath);

// What ChooseThumbnailer did.
struct ThumbnailerChange
{
    bool On = false;         // the entry was put in place; else it was removed
    QString EntryPath;       // the user's entry
    QString RenderPath;      // the kavelin-render it runs (On only)
    bool WasThere = false;   // an entry was there before
    int FailuresCleared = 0; // failure records of BMP files removed
};

// Puts the user's entry in place for the kavelin-render in ProgramFolder (On)
// or removes it, then clears the failures remembered for BMP files (see
// ClearBmpThumbnailFailures). The entry is written through a temporary file;
// a link in its place is replaced by a file of its own, never written
// through. Missing folders are made for the user alone. Raises KavelinError,
// with nothing changed, when kavelin-render is not in ProgramFolder or the
// entry cannot be written or removed.
ThumbnailerChange ChooseThumbnailer(bool On, const QString& ProgramFolder);

// Removes the failure records of BMP files from the folders that thumbnail
// makers keep them in, CacheHome/thumbnails/fail/PROGRAM/: PNG files whose
// Thumb::URI names a file ending in .bmp or .dib, or whose Thumb::Mimetype
// is that of BMP files. Only regular files of this user are read or
// removed; links (a program's folder, or a record, that is a link) are never
// followed, so nothing outside those folders is touched. Returns how many
// were removed.
int ClearBmpThumbnailFailures(const QString& CacheHome);

// The XDG cache home: $XDG_CACHE_HOME, or ~/.cache when it is unset or not
// an absolute path. Raises KavelinError as UserThumbnailerPath does.
QString CacheHome();

// What Change did, in the interface language, one sentence a line.
QString ThumbnailerReport(const ThumbnailerChange& Change);
