// kavelin-bench-viewer: opens a file in the real main window under the
// offscreen platform and prints the window's load time (LoadTicks), so that
// what the window adds to a load (percentage, event pumping, cursor, view)
// shows beside the bare loader.
//
//   kavelin-bench-viewer [--client WxH] [--smooth] [--core] FILE
//
// --core runs the same loader in the same process without the window, with a
// progress that does nothing, and prints its time instead. The settings go to
// a temporary folder, so the user's settings are never touched.
//
// Both first load a small picture a pixel larger than the client area, so that
// what a process does once (fonts, the window's first paint, code paged in)
// is not counted against the file, as for a user whose window is open.

#include "ui/guard.h"
#include "ui/main_form.h"
#include "ui/qt_core.h"
#include "viewer/bmp_header.h"
#include "viewer/kavelin_error.h"
#include "viewer/loaders.h"
#include "viewer/row_source.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

int Usage()
{
    std::fprintf(stderr, "Usage: kavelin-bench-viewer [--client WxH] [--smooth] [--core] FILE\n");
    return 2;
}

class NoProgress final : public LoadProgress
{
public:
    bool RowDone(std::int64_t, std::int64_t, bool) override { return true; }
};

// Writes the warm-up picture; empty when it cannot be written.
QString WarmUpFile(const QTemporaryDir& Dir, QSize Client)
{
    QImage Picture(Client + QSize(1, 1), QImage::Format_BGR888);
    Picture.fill(Qt::darkCyan);
    const QString Path = Dir.filePath("warm-up.bmp");
    return Picture.save(Path, "BMP") ? Path : QString();
}

// The loader the window would run for the whole picture, timed.
int RunCore(const QString& File, QSize Client, bool Smooth, bool Print)
{
    try {
        FileSource Source(NativePath(File));
        const HeaderCheck Check = CheckHeader(Source);
        if (Check.Refusal != HeaderRefusal::None)
            return 1;
        const ImageGeometry G = GeometryOf(Check.File, Check.Info);
        const LoadJob Job{G, WholeImage(G), ToSize(Client)};
        const LoaderKind Kind = ChooseWholeLoader(G, ToSize(Client), Smooth, Source.Size());
        const auto Start = std::chrono::steady_clock::now();
        FileSource Rows(NativePath(File));
        Picture Display;
        FilePalette Palette{};
        NoProgress Progress;
        if (RunLoader(Kind, Job, Rows, Display, Palette, Progress) != LoadResult::Done)
            return 1;
        const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
        if (Print)
            std::printf("core ms %.2f display %dx%d\n", Ms, Display.Width(), Display.Height());
        return 0;
    } catch (const KavelinError& Error) {
        std::fprintf(stderr, "kavelin-bench-viewer: %s\n", Error.what());
        return 1;
    }
}

} // namespace

int main(int Argc, char** Argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(Argc, Argv);
    QSize Client(1920, 1080);
    bool Smooth = false;
    bool Core = false;
    QString Input;
    const QStringList Args = QCoreApplication::arguments();
    for (qsizetype I = 1; I < Args.size(); ++I) {
        const QString& Arg = Args[I];
        if (Arg == "--smooth") {
            Smooth = true;
        } else if (Arg == "--core") {
            Core = true;
        } else if (Arg == "--client" && I + 1 < Args.size()) {
            const QStringList Sides = Args[++I].split('x');
            if (Sides.size() != 2 || Sides[0].toInt() <= 0 || Sides[1].toInt() <= 0)
                return Usage();
            Client = QSize(Sides[0].toInt(), Sides[1].toInt());
        } else if (!Arg.startsWith("--") && Input.isEmpty()) {
            Input = Arg;
        } else {
            return Usage();
        }
    }
    if (Input.isEmpty())
        return Usage();
    QTemporaryDir Scratch;
    const QString WarmUp = Scratch.isValid() ? WarmUpFile(Scratch, Client) : QString();
    if (WarmUp.isEmpty())
        return 1;
    if (Core)
        return RunCore(WarmUp, Client, Smooth, false) == 0 ? RunCore(Input, Client, Smooth, true) : 1;

    TKavelin10_MainForm::SetSettingsFile(Scratch.filePath("settings.ini"));
    bool Failed = false;
    auto Fail = [&](const QString& Text) {
        std::fprintf(stderr, "kavelin-bench-viewer: %s\n", Text.toLocal8Bit().constData());
        Failed = true;
    };
    SetErrorBoxHook(Fail);
    TKavelin10_MainForm Form;
    Form.MessageBoxHook = [&](const QString& Text, QMessageBox::Icon) { Fail(Text); };
    Form.resize(Client);
    Form.show();
    QElapsedTimer Shown;
    Shown.start();
    while (!Shown.hasExpired(200))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (Form.ClientPixels() != Client) {
        Fail(QStringLiteral("the window's client area is %1 x %2, not the one asked for")
                 .arg(Form.ClientPixels().width())
                 .arg(Form.ClientPixels().height()));
        return 1;
    }
    Form.NAnti->setChecked(Smooth);
    Form.OpenImage(WarmUp);
    Form.OpenImage(Input);
    if (Failed || Form.Picture().isNull())
        return 1;
    std::printf("window ms %u display %dx%d\n", LoadTicks, Form.Picture().width(), Form.Picture().height());
    return 0;
}
