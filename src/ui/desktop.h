#pragma once

// What the window offers of the desktop it runs on beyond what Qt gives
// every platform (desktop_freedesktop.cpp on X11 and Wayland,
// desktop_windows.cpp on Windows): the main window's own items for it in the
// options menu (TKavelin10_MainForm::CreateDesktopItems and the members
// beside it), and the help's paragraphs about it.

#include <QString>

// The help's paragraphs about this desktop: how starts find the running
// window, where the manuals are, and the desktop's own options.
const QString& DesktopHelp();
