#pragma once

// Between Qt's types and the core's: the window hands sizes, points and texts
// to the core and shows its pictures (file names: folder/paths.h).

#include "viewer/picture.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <string>

inline Size ToSize(QSize S) { return {S.width(), S.height()}; }
inline Point ToPoint(QPoint P) { return {P.x(), P.y()}; }

// Shown as a QImage over the same pixels, which it keeps alive; a null image
// for a null picture. Nothing is copied.
QImage WrapPicture(const ::Picture& Shown);

// A text of the core (UTF-8) for Qt.
inline QString FromCore(const std::string& Text) { return QString::fromStdString(Text); }
