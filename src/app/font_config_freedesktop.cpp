/*
 * Runs FcInit on its own thread, which the destructor joins.
 */
#include "app/font_config_freedesktop.h"

#include <fontconfig/fontconfig.h>

TFontConfigReader::TFontConfigReader()
    : FThread([] { FcInit(); })
{
}

TFontConfigReader::~TFontConfigReader() { FThread.join(); }
