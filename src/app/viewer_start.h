#pragma once

// What every start of the viewer does once its platform has read the
// parameters and made the single-instance channel (main_posix.cpp,
// main_windows.cpp): the election, then the window.

#include <QString>
#include <QStringList>

#include <functional>

class TInstanceChannel;
class TKavelin10_MainForm;

// Runs the election on Channel: a running instance gets Params, each name
// made absolute against this process's folder (HandOverParams), and this
// start ends; else the main window opens Params at its first activation and
// takes what later starts hand over, until it closes. Say tells the user why
// a start ends without a window (in English: no language is chosen yet);
// BeforeShow runs with the window made, before it first shows. Returns the
// exit status. The application object must exist.
int RunViewer(const QStringList& Params, TInstanceChannel& Channel, const std::function<void(const QString&)>& Say,
              const std::function<void(TKavelin10_MainForm&)>& BeforeShow = {});
