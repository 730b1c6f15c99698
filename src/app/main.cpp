#include "app/command_line.h"
#include "app/single_instance.h"
#include "app/window_watch.h"
#include "folder/paths.h"
#include "texts/messages.h"
#include "texts/texts.h"
#include "ui/main_form.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The X display named by Qt's -display option (also --display; the last one
// counts), which the X platform plugin takes out of argv as it connects.
QByteArray XDisplayOption(int argc, char* argv[])
{
    QByteArray Display;
    for (int I = 1; I + 1 < argc; ++I)
        if (std::strcmp(argv[I], "-display") == 0 || std::strcmp(argv[I], "--display") == 0)
            Display = argv[++I];
    return Display;
}

} // namespace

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

    const QByteArray DisplayOption = XDisplayOption(argc, argv);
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

    // One instance per graphical session, the display the window shows on: a
    // second start there hands its parameters over and ends without a window.
    // The running window may be busy with a message box: it answers at once
    // all the same, and the wait is short.
    const QByteArray Display = WindowDisplay(QGuiApplication::platformName(),
                                             DisplayOption.isEmpty() ? qgetenv("DISPLAY") : DisplayOption,
                                             qgetenv("WAYLAND_DISPLAY"));
    TInstanceChannel Channel({}, InstanceName(Display));
    const auto Say = [](TextId Text, const std::string& Arg = {}) {
        std::fprintf(stderr, "kavelin: %s\n", FormatText(Message(Text), Arg).c_str());
        return 1;
    };
    switch (Channel.Start(HandOverParams(Params), TInstanceChannel::AnswerTimeoutMs)) {
    case TInstanceChannel::TStart::HandedOver: return 0;
    case TInstanceChannel::TStart::Refused: return Say(TextId::sHandOverRefused);
    case TInstanceChannel::TStart::NoAnswer:
        return Say(TextId::sHandOverNoAnswer, std::to_string(TInstanceChannel::AnswerTimeoutMs / 1000));
    case TInstanceChannel::TStart::First:
    case TInstanceChannel::TStart::Alone: break;
    }

    TKavelin10_MainForm Form(Params);
    Channel.SetHandler([&Form](const QStringList& Pieces) { Form.OpenHandedOver(Pieces); });
    // A window the window system destroyed ends the program as a close does:
    // the settings are saved, and the channel goes with the program.
    const TWindowWatch Watch(Form, [&Form] { Form.close(); });
    Form.CentreOnScreen();
    Form.show();
    const int Result = QApplication::exec();
    FileList.clear();
    ClearTexts();
    return Result;
}
