#pragma once

#include <QString>
#include <QStringList>

// The order of names as file managers show them: case ignored, digits
// compared as numbers ("img9" before "img10"); negative when A comes first.
int NameOrder(const QString& A, const QString& B);

// The names (without folder) of the BMP files in Folder: regular files and
// links to them only, hidden ones included, the name matched against "*.bmp"
// without regard to case, also names that are no valid text (as
// PathFromNative reads them); sorted as file managers show them (case
// ignored, digits compared as numbers). A missing folder gives an empty list.
QStringList ListBmpFiles(const QString& Folder);

// The first BMP file of Folder as a full path, or empty when it has none.
QString FirstBmpFile(const QString& Folder);

// Index of Name in List, compared without regard to case; -1 when absent.
int FindName(const QStringList& List, const QString& Name);

enum class Step { Next, Previous, First, Last };

// The index of the list entry that a step from entry Current (-1: the shown
// file is not in the list) opens, or -1 when the step opens nothing. There is
// no wrap-around; first and last open their entry even when it is shown.
int StepTarget(Step Direction, int Current, int Count);

// What opening Path opens: the first BMP file of the folder Path names (empty
// when it has none), else Path itself: a file, or a name of nothing or one
// that cannot be read, which opening says.
QString FileOrFirstBmp(const QString& Path);
