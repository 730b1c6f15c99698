// Windows: Qt comes with the program, and so do its translations, in the
// folder translations beside the program (cmake/windows.cmake).

#include "ui/qt_translations.h"

#include <QCoreApplication>

QString QtTranslationsFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/translations"); }
