#include "texts/texts.h"
#include "ui/main_form.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char* argv[])
{
    QApplication App(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kavelin"));
    QApplication::setOrganizationName(QStringLiteral("Norvast"));
    TKavelin10_MainForm Form(QApplication::arguments().mid(1));
    if (const QScreen* Screen = Form.screen())
        Form.move(Screen->availableGeometry().center() - Form.rect().center());
    Form.show();
    const int Result = QApplication::exec();
    FileList.clear();
    ClearTexts();
    return Result;
}
