// Linux and the other freedesktop systems: Qt's translations are those of
// the system's Qt, in its own folder (Debian's qt6-translations-l10n).

#include "ui/qt_translations.h"

#include <QLibraryInfo>

QString QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }
