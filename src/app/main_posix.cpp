// The program entry on X11 and Wayland: names are the system's bytes, one
// window runs per display, and the window system may take the window away.

#include "app/command_line.h"
#include "app/command_line_posix.h"
#include "app/font_config_freedesktop.h"
#include "app/single_instance_posix.h"
#include "app/viewer_start.h"
#include "app/window_watch_x11.h"
#include "folder/paths.h"
#include "ui/main_form.h"
#include "ui/start_steps.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <optional>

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
    StartSteps::Note("main");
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
    std::optional<TFontConfigReader> FontConfig(std::in_place);
    QApplication App(argc, argv);
    FontConfig.reset(); // read by the time the application object is made, as a rule
    StartSteps::Note("app");
    // The names as the system's bytes (QApplication has taken its own
    // options out of argv): Qt's arguments read them as text, and a name
    // that is no valid text would name nothing.
    QStringList Params;
    for (int I = 1; I < argc; ++I)
        Params << PathFromNative(argv[I]);

    // One instance per graphical session, the display the window shows on: a
    // second start there hands its parameters over and ends without a window.
    const QByteArray Display = WindowDisplay(QGuiApplication::platformName(),
                                             DisplayOption.isEmpty() ? qgetenv("DISPLAY") : DisplayOption,
                                             qgetenv("WAYLAND_DISPLAY"));
    TLocalChannel Channel({}, InstanceName(Display));
    // A window the window system destroyed ends the program as a close does:
    // the settings are saved, and the channel goes with the program.
    std::optional<TWindowWatch> Watch;
    return RunViewer(
        Params, Channel, [](const QString& Text) { std::fprintf(stderr, "kavelin: %s\n", Text.toLocal8Bit().constData()); },
        [&Watch](TKavelin10_MainForm& Form) { Watch.emplace(Form, [&Form] { Form.close(); }); });
}
