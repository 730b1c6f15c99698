#include "app/single_instance.h"
#include "texts/texts.h"
#include "ui/main_form.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char* argv[])
{
    QApplication App(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kavelin"));
    QApplication::setOrganizationName(QStringLiteral("Norvast"));
    const QStringList Params = QApplication::arguments().mid(1);

    // One instance per user: a second start hands its parameters over and
    // ends without a window.
    TInstanceChannel Channel;
    switch (Channel.Start(Params)) {
    case TInstanceChannel::TStart::HandedOver: return 0;
    case TInstanceChannel::TStart::Refused: return 1; // the running instance did not take them
    case TInstanceChannel::TStart::First:
    case TInstanceChannel::TStart::Alone: break;
    }

    TKavelin10_MainForm Form(Params);
    Channel.SetHandler([&Form](const QStringList& Pieces) { Form.OpenHandedOver(Pieces); });
    if (const QScreen* Screen = Form.screen())
        Form.move(Screen->availableGeometry().center() - Form.rect().center());
    Form.show();
    const int Result = QApplication::exec();
    FileList.clear();
    ClearTexts();
    return Result;
}
