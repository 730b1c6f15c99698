#pragma once

#include <QString>
#include <QStringList>

// The names (without folder) of the BMP files in Folder: plain files only,
// hidden ones included, the name matched against "*.bmp" without regard to
// case; sorted as file managers show them (case ignored, digits compared as
// numbers). A missing folder gives an empty list.
QStringList ListBmpFiles(const QString& Folder);

// The first BMP file of Folder as a full path, or empty when it has none.
QString FirstBmpFile(const QString& Folder);
