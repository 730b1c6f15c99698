#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>

namespace {

// The translation in use, owned by the application object.
QPointer<QTranslator> Installed;

} // namespace

void UseQtTranslations(bool Russian)
{
    if (!Russian) {
        delete Installed.data(); // takes itself off the application
        return;
    }
    if (Installed)
        return;
    auto* Translation = new QTranslator(QCoreApplication::instance());
    if (!Translation->load(QStringLiteral("qtbase_ru"), QtTranslationsFolder())) {
        delete Translation;
        return;
    }
    QCoreApplication::installTranslator(Translation);
    Installed = Translation;
}
