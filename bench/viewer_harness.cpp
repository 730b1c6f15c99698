// kavelin-bench-viewer: opens a file in the real main window under the
// offscreen platform and prints the window's load time (LoadTicks), so that
// what the window adds to a load (percentage, event pumping, cursor, view)
// shows beside the bare loader.
//
//   kavelin-bench-viewer [--client WxH] [--smooth] [--core | --tour [--cold]] FILE
//
// --core runs the same loader in the same process without the window, with a
// progress that does nothing, and prints its time instead. --tour explores the
// picture in the window after the open: first one notch in from the fitted
// picture, which reads the overview once the view shows (its time and reads
// beside the view's and beside those of the fitted view); then at the fitted
// scale, 1/8, 1/2, 1:1 and
// 4x, wheel notches in and out and moves of the picture, each timed from the
// request to the repainted view, with the bytes it read; a notch beside the
// floor of reading its rows (the same list, plain reads); the keys' moves
// (Shift+Right, Ctrl+Right) beside the same drags; and pointer moves over the
// view, each timed from the move to the repainted status line, with the bytes
// its pixel's read took. --cold drops the
// file from the page cache before every timed step. The settings go to a
// temporary folder, so the user's settings are never touched.
//
// Both first load a small picture a pixel larger than the client area, so that
// what a process does once (fonts, the window's first paint, code paged in)
// is not counted against the file, as for a user whose window is open.

#include "explore/overview.h"
#include "folder/paths.h"
#include "ui/guard.h"
#include "ui/image_view.h"
#include "ui/main_form.h"
#include "ui/overview.h"
#include "ui/qt_core.h"
#include "viewer/bmp/bmp_header.h"
#include "viewer/kavelin_error.h"
#include "viewer/loaders.h"
#include "viewer/row_source.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <functional>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr, "Usage: kavelin-bench-viewer [--client WxH] [--smooth] [--core | --tour [--cold]] FILE\n");
    return 2;
}

double Percentile(std::vector<double> Values, double Share)
{
    if (Values.empty())
        return 0;
    std::sort(Values.begin(), Values.end());
    return Values[static_cast<std::size_t>(Share * static_cast<double>(Values.size() - 1) + 0.5)];
}

// The largest resident size the process has had, in MB.
long PeakMegabytes()
{
    long Kb = 0;
    if (std::FILE* F = std::fopen("/proc/self/status", "r")) {
        char Line[256];
        while (std::fgets(Line, sizeof Line, F))
            if (std::sscanf(Line, "VmHWM: %ld kB", &Kb) == 1)
                break;
        std::fclose(F);
    }
    return Kb / 1024;
}

// Drops the file's pages from the page cache.
void Evict(const QString& Path)
{
    const int Handle = ::open(NativePath(Path).c_str(), O_RDONLY);
    if (Handle >= 0) {
        ::posix_fadvise(Handle, 0, 0, POSIX_FADV_DONTNEED);
        ::close(Handle);
    }
}

class NoProgress final : public LoadProgress
{
public:
    bool RowDone(std::int64_t, std::int64_t, bool) override { return true; }
};

// The explore tour in the window (see the top of this file).
int RunTour(TKavelin10_MainForm& Form, const QString& Path, bool Cold)
{
    FileSource Source(NativePath(Path));
    const HeaderCheck Check = CheckHeader(Source);
    ImageGeometry G = GeometryOf(Check);
    NoProgress Quiet;
    PrepareGeometry(G, Source, Quiet); // a run-length file's views read through its index
    const QPoint Centre(Form.ClientPixels().width() / 2, Form.ClientPixels().height() / 2);
    // A key pressed in the window, through its three layers.
    auto Key = [&](Qt::Key Code, Qt::KeyboardModifiers Modifiers) {
        QKeyEvent Press(QEvent::KeyPress, Code, Modifiers);
        QApplication::sendEvent(&Form, &Press);
    };
    auto Timed = [&](const std::function<void()>& Step, std::vector<double>& Ms, std::vector<double>& Bytes) {
        if (Cold)
            Evict(Path);
        QElapsedTimer Took;
        Took.start();
        Step();
        Ms.push_back(static_cast<double>(Took.nsecsElapsed()) / 1e6);
        Bytes.push_back(static_cast<double>(Form.LastViewStep().Bytes));
    };
    // A notch split: its view's read, and the rest of the step.
    std::vector<double> ReadMs, RestMs;
    auto Notch = [&](double Factor, std::vector<double>& Ms, std::vector<double>& Bytes) {
        Timed([&] { Form.ZoomAt(Centre, Factor); }, Ms, Bytes);
        ReadMs.push_back(Form.LastViewStep().ReadMilliseconds);
        RestMs.push_back(Ms.back() - ReadMs.back());
    };
    // The floor of a view: its reads, one at a time, nothing else.
    auto Floor = [&](const View& Shown) {
        if (Cold)
            Evict(Path);
        const std::vector<FileSpan> Reads = ViewReads(G, Shown, {0, 0, Shown.Display.Width, Shown.Display.Height});
        std::uint64_t Longest = 1;
        for (const FileSpan& R : Reads)
            Longest = std::max(Longest, R.Count);
        std::vector<std::uint8_t> Buffer(static_cast<std::size_t>(Longest));
        QElapsedTimer Took;
        Took.start();
        for (const FileSpan& R : Reads)
            Source.ReadAt(R.Position, Buffer.data(), static_cast<std::size_t>(R.Count));
        return static_cast<double>(Took.nsecsElapsed()) / 1e6;
    };
    // The first zoom: its view, then the overview, read once per file.
    {
        if (Cold)
            Evict(Path);
        QElapsedTimer Took;
        Took.start();
        Form.ZoomAt(Centre, 1.25);
        const double Ms = static_cast<double>(Took.nsecsElapsed()) / 1e6;
        const Size Client = ToSize(Form.ClientPixels());
        const Size Bounds = OverviewBounds(Client);
        auto Bytes = [](const std::vector<FileSpan>& Reads) {
            std::uint64_t Sum = 0;
            for (const FileSpan& R : Reads)
                Sum += R.Count;
            return Sum;
        };
        const std::vector<FileSpan> Overview = LoadReads(OverviewLoader(G, Bounds), OverviewJob(G, Bounds));
        const std::vector<FileSpan> Fitted =
            LoadReads(ChooseWholeLoader(G, Client, Form.NAnti->isChecked(), Source.Size()), {G, WholeImage(G), Client});
        std::printf("first zoom ms %.1f: its view ms %.1f, the overview's read ms %.1f\n", Ms,
                    Form.LastViewStep().Milliseconds, Form.LastOverviewRead().Milliseconds);
        std::printf("overview %dx%d read B %llu in %zu reads; the fitted view's B %llu in %zu reads\n",
                    Form.Overview()->Shown().Width(), Form.Overview()->Shown().Height(),
                    static_cast<unsigned long long>(Form.LastOverviewRead().Bytes), Overview.size(),
                    static_cast<unsigned long long>(Bytes(Fitted)), Fitted.size());
    }
    std::printf("%-8s %-7s %5s %9s %9s %11s %9s %7s %8s %8s\n", "scale", "step", "count", "median ms", "p95 ms",
                "median B", "floor ms", "x floor", "read ms", "rest ms");
    const double Scales[] = {0, 1.0 / 8, 1.0 / 2, 1, 4};
    for (const double Scale : Scales) {
        const char* Name = Scale == 0 ? "fitted" : Scale == 0.125 ? "1/8" : Scale == 0.5 ? "1/2" : Scale == 1 ? "1:1" : "4x";
        // To the notch below the scale, about the centre, untimed.
        Form.NFitClick();
        if (Scale > 0)
            Form.ZoomAt(Centre, Scale / 1.25 / Form.ShownView().Scale());
        std::vector<double> ZoomMs, ZoomBytes, FloorMs, PanMs, PanBytes;
        ReadMs.clear();
        RestMs.clear();
        std::vector<double> TenthKeyMs, TenthKeyBytes, TenthDragMs, TenthDragBytes, WholeKeyMs, WholeKeyBytes,
            WholeDragMs, WholeDragBytes, StillKeyMs;
        for (int Round = 0; Round < 4; ++Round) {
            Notch(1.25, ZoomMs, ZoomBytes);
            FloorMs.push_back(Floor(Form.ShownView()));
            Notch(1 / 1.25, ZoomMs, ZoomBytes);
            FloorMs.push_back(Floor(Form.ShownView()));
        }
        if (Scale == 0) {
            // Over the whole picture a move key does nothing: what the
            // key's way through the window costs alone.
            std::vector<double> Unread; // nothing is read
            for (int Round = 0; Round < 20; ++Round)
                Timed([&] { Key(Qt::Key_Right, Qt::ShiftModifier); }, StillKeyMs, Unread);
        } else {
            Form.ZoomAt(Centre, 1.25);
            // A walk across the picture and back: each step moves it by
            // 37 x 23 pixels and reads the strips it brings in.
            for (int Step = 0; Step < 40; ++Step) {
                const int Way = Step < 20 ? 1 : -1;
                Timed([&] { Form.PanBy(37 * Way, 23 * Way); }, PanMs, PanBytes);
            }
            // The keys' moves beside the same drags: Shift+Right (a tenth of
            // the view) and Ctrl+Right (a whole view) through the window's
            // keys, each followed by the drag that brings the view back.
            const int Width = Form.ShownView().Display.Width;
            for (int Round = 0; Round < 20; ++Round) {
                Timed([&] { Key(Qt::Key_Right, Qt::ShiftModifier); }, TenthKeyMs, TenthKeyBytes);
                Timed([&] { Form.PanBy(std::max(1, Width / 10), 0); }, TenthDragMs, TenthDragBytes);
                Timed([&] { Key(Qt::Key_Right, Qt::ControlModifier); }, WholeKeyMs, WholeKeyBytes);
                Timed([&] { Form.PanBy(Width, 0); }, WholeDragMs, WholeDragBytes);
            }
        }
        const double Zoom = Percentile(ZoomMs, 0.5), Base = Percentile(FloorMs, 0.5);
        std::printf("%-8s %-7s %5zu %9.1f %9.1f %11.0f %9.1f %7.2f %8.1f %8.2f\n", Name, "zoom", ZoomMs.size(), Zoom,
                    Percentile(ZoomMs, 0.95), Percentile(ZoomBytes, 0.5), Base, Base > 0 ? Zoom / Base : 0.0,
                    Percentile(ReadMs, 0.5), Percentile(RestMs, 0.5));
        auto Moves = [&](const char* Step, const std::vector<double>& Ms, const std::vector<double>& Bytes) {
            if (!Ms.empty())
                std::printf("%-8s %-7s %5zu %9.2f %9.2f %11.0f %9s %7s %8s %8s\n", Name, Step, Ms.size(), Percentile(Ms, 0.5),
                            Percentile(Ms, 0.95), Percentile(Bytes, 0.5), "-", "-", "-", "-");
        };
        Moves("pan", PanMs, PanBytes);
        Moves("key/0", StillKeyMs, {});
        Moves("key/10", TenthKeyMs, TenthKeyBytes);
        Moves("drag/10", TenthDragMs, TenthDragBytes);
        Moves("key/1", WholeKeyMs, WholeKeyBytes);
        Moves("drag/1", WholeDragMs, WholeDragBytes);
        // The pointer across the view, a file pixel further at every move
        // (7 display pixels at the largest scale); the status line follows.
        std::vector<double> PointMs, PointBytes;
        ImageView* Shown = Form.View();
        const QRect Area = Shown->PictureRect(); // device pixels, logical ones offscreen
        for (int Step = 0; Step < 40; ++Step) {
            const QPoint At = Area.topLeft() + QPoint(10 + Step * 7 % std::max(1, Area.width() - 20),
                                                      10 + Step * 5 % std::max(1, Area.height() - 20));
            QMouseEvent Move(QEvent::MouseMove, QPointF(At), QPointF(Shown->mapToGlobal(At)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            if (Cold)
                Evict(Path);
            QElapsedTimer Took;
            Took.start();
            QApplication::sendEvent(Shown, &Move);
            QCoreApplication::processEvents(); // the status line repainted
            PointMs.push_back(static_cast<double>(Took.nsecsElapsed()) / 1e6);
            PointBytes.push_back(static_cast<double>(Form.LastPixelRead().Bytes));
        }
        Moves("point", PointMs, PointBytes);
    }
    // Turned views beside upright ones, at the fitted scale and at 1:1: Ctrl+R
    // reads the view turned a quarter right, Ctrl+L the same view upright
    // again, each read whole; then at 1:1, turned, the walk of moves that the
    // upright view made above.
    for (const bool Zoomed : {false, true}) {
        const char* Name = Zoomed ? "1:1" : "fitted";
        Form.NFitClick();
        if (Zoomed)
            Form.NActualClick();
        std::vector<double> TurnMs, TurnBytes, BackMs, BackBytes, PanMs, PanBytes;
        for (int Round = 0; Round < 8; ++Round) {
            Timed([&] { Key(Qt::Key_R, Qt::ControlModifier); }, TurnMs, TurnBytes);
            Timed([&] { Key(Qt::Key_L, Qt::ControlModifier); }, BackMs, BackBytes);
        }
        if (Zoomed) {
            Key(Qt::Key_R, Qt::ControlModifier);
            for (int Step = 0; Step < 40; ++Step) {
                const int Way = Step < 20 ? 1 : -1;
                Timed([&] { Form.PanBy(37 * Way, 23 * Way); }, PanMs, PanBytes);
            }
            Key(Qt::Key_L, Qt::ControlModifier);
        }
        auto Row = [&](const char* Step, const std::vector<double>& Ms, const std::vector<double>& Bytes) {
            if (!Ms.empty())
                std::printf("%-8s %-7s %5zu %9.1f %9.1f %11.0f %9s %7s\n", Name, Step, Ms.size(), Percentile(Ms, 0.5),
                            Percentile(Ms, 0.95), Percentile(Bytes, 0.5), "-", "-");
        };
        Row("upright", BackMs, BackBytes);
        Row("turn90", TurnMs, TurnBytes);
        Row("pan/t90", PanMs, PanBytes);
    }
    std::printf("peak MB %ld display %dx%d\n", PeakMegabytes(), Form.ClientPixels().width(), Form.ClientPixels().height());
    return 0;
}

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
        ImageGeometry G = GeometryOf(Check);
        const auto Start = std::chrono::steady_clock::now();
        FileSource Rows(NativePath(File));
        Picture Display;
        NoProgress Progress;
        if (PrepareGeometry(G, Rows, Progress) != LoadResult::Done)
            return 1;
        const LoadJob Job{G, WholeImage(G), ToSize(Client)};
        const LoaderKind Kind = ChooseWholeLoader(G, ToSize(Client), Smooth, Source.Size());
        if (RunLoader(Kind, Job, Rows, Display, Progress) != LoadResult::Done)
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
    bool Tour = false;
    bool Cold = false;
    QString Input;
    const QStringList Args = QCoreApplication::arguments();
    for (qsizetype I = 1; I < Args.size(); ++I) {
        const QString& Arg = Args[I];
        if (Arg == "--smooth") {
            Smooth = true;
        } else if (Arg == "--core") {
            Core = true;
        } else if (Arg == "--tour") {
            Tour = true;
        } else if (Arg == "--cold") {
            Cold = true;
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
    Form.MessageBoxHook = [&](const MessageBoxContent& Box) {
        Fail(Box.Text);
        return Box.Default;
    };
    // The picture area is the client asked for; the status line is below it.
    Form.resize(Client.width(), Client.height() + Form.StatusLineHeight());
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
    if (Tour)
        return RunTour(Form, Input, Cold) != 0 || Failed;
    std::printf("window ms %u display %dx%d\n", LoadTicks, Form.Picture().width(), Form.Picture().height());
    return 0;
}
