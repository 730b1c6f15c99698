#pragma once

// The font configuration, read on a thread of its own while the application
// object connects to the display. Reading it (fontconfig's XML files, some
// sixty of them, and its caches) takes several milliseconds, and the window
// needs it before it first shows: the status line is as high as its font.
// Qt reads the same configuration, the one fontconfig keeps for the process,
// when it first needs a font; by then it has been read here.

#include <thread>

class TFontConfigReader
{
public:
    TFontConfigReader();
    // Waits for the reading to end.
    ~TFontConfigReader();
    TFontConfigReader(const TFontConfigReader&) = delete;
    TFontConfigReader& operator=(const TFontConfigReader&) = delete;

private:
    std::thread FThread;
};
