#pragma once

#include <QString>

// Qt's own texts in the interface language: the buttons of message boxes
// ("Yes", "No", "Cancel"), the file dialogs. Qt's Russian translation
// (qtbase_ru.qm) is loaded while the interface is Russian and dropped again
// for English, where Qt's texts are its own. Without the translation Qt's
// texts stay English.
void UseQtTranslations(bool Russian);

// The platform's part (qt_translations_posix.cpp,
// qt_translations_windows.cpp): the folder that holds Qt's translations.
QString QtTranslationsFolder();
