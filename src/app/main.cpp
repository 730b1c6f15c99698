#include "app/command_line.h"
#include "app/single_instance.h"
#include "folder/paths.h"
#include "texts/texts.h"
#include "ui/main_form.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>

int main(int argc, char* argv[])
{
    // A lone --help or --version is answered before anything else: it needs
    // no display, shows no window and says nothing to a running instance.
    // (The parameters are read as QApplication reads them.)
    QStringList Args;
    for (int I = 1; I < argc; ++I)
        Args << QString::fromLocal8Bit(argv[I]);
    if (const std::optional<QString> Text = HelpOrVersionText(Args)) {
        std::fputs(Text->toLocal8Bit().constData(), stdout);
        return 0;
    }
    // So is --thumbnails on|off, which only needs to know where the program
    // is (kavelin-render is beside it); that takes no display either.
    if (const ThumbnailsRequest Request = ThumbnailsRequestOf(Args); Request != ThumbnailsRequest::None) {
        QCoreApplication Core(argc, argv);
        return AnswerThumbnails(Request, QCoreApplication::applicationDirPath());
    }

    QApplication App(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kavelin"));
    QApplication::setOrganizationName(QStringLiteral("Norvast"));
#ifdef Q_OS_WIN
    const QStringList Params = QApplication::arguments().mid(1);
#else
    // The names as the system's bytes (QApplication has taken its own
    // options out of argv): Qt's arguments read them as text, and a name
    // that is no valid text would name nothing.
    QStringList Params;
    for (int I = 1; I < argc; ++I)
        Params << PathFromNative(argv[I]);
#endif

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
