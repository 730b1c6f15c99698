#pragma once

// An icon read from its file only when it is first drawn or measured: making
// one costs nothing, so that the window's menu, made before the window first
// shows, reads and parses none of its pictures until the menu opens. It
// draws, measures and sizes exactly as QIcon(Path) does.

#include <QIcon>
#include <QString>

QIcon LazyIcon(const QString& Path);
