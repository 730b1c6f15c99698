// kavelin-render: loads a BMP file exactly as the viewer does for a client
// area of a given size and writes the resulting display bitmap to a file.
//
//   kavelin-render [--client WxH] [--smooth] [--fragment L,T,R,B] [--levels]
//                  [--contrast N] INPUT OUTPUT
//
// Exit status: 0 on success, 1 when INPUT is refused or cannot be read, when
// the fragment does not lie inside its picture or the picture is 1-bit, or when
// OUTPUT cannot be written (the message on standard error), 2 on a usage error.

#include "filters/contrast.h"
#include "filters/levels.h"
#include "texts/texts.h"
#include "viewer/bmp_header.h"
#include "viewer/image_file.h"
#include "viewer/kavelin_error.h"
#include "viewer/loaders.h"
#include "viewer/row_source.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

const char* const UsageText =
    "Usage: kavelin-render [--client WxH] [--smooth] [--fragment L,T,R,B] [--levels]\n"
    "                      [--contrast N] INPUT OUTPUT\n"
    "\n"
    "Loads the BMP file INPUT as the viewer shows it in a client area of W x H\n"
    "pixels and writes the picture to OUTPUT: a BMP file (1, 8 or 24 bits, as\n"
    "shown) when its name ends in .bmp, a PNG file when it ends in .png.\n"
    "\n"
    "  --client WxH        client area in pixels (default 1920x1080)\n"
    "  --smooth            antialiasing: smooth a picture that is fitted\n"
    "  --fragment L,T,R,B  then zoom to the file pixels in columns L to R - 1 and\n"
    "                      rows T to B - 1 (rows counted from the top), as a\n"
    "                      released selection does\n"
    "  --levels            run the level stretch (after the load and the fragment)\n"
    "  --contrast N        N contrast steps, negative to decrease (last)\n"
    "  --help              show this text\n";

// Texts of the program, shown on standard error with plain line breaks.
void PrintError(const QString& Text)
{
    QString Plain = Text;
    Plain.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    std::fprintf(stderr, "%s\n", Plain.toLocal8Bit().constData());
}

int UsageError(const QString& Reason)
{
    std::fprintf(stderr, "kavelin-render: %s\n\n%s", Reason.toLocal8Bit().constData(), UsageText);
    return ExitUsage;
}

enum class OutputKind { Bmp, Png };

struct Options
{
    QSize Client{1920, 1080};
    bool Smooth = false;
    std::optional<Fragment> Zoom;
    bool Levels = false;
    std::optional<int> Contrast;
    bool Help = false;
    // The file system's bytes of the names, as given: a name need not be
    // valid text.
    QByteArray Input;
    QByteArray Output;
    OutputKind Kind = OutputKind::Bmp;
};

std::optional<QSize> ParseClient(const QString& Text)
{
    const QStringList Parts = Text.split(QLatin1Char('x'), Qt::KeepEmptyParts, Qt::CaseInsensitive);
    if (Parts.size() != 2)
        return std::nullopt;
    bool OkW = false, OkH = false;
    const int W = Parts[0].toInt(&OkW);
    const int H = Parts[1].toInt(&OkH);
    if (!OkW || !OkH || W < 1 || H < 1)
        return std::nullopt;
    return QSize(W, H);
}

std::optional<Fragment> ParseFragment(const QString& Text)
{
    const QStringList Parts = Text.split(QLatin1Char(','));
    if (Parts.size() != 4)
        return std::nullopt;
    std::int64_t V[4];
    for (int I = 0; I < 4; ++I) {
        bool Ok = false;
        V[I] = Parts[I].toLongLong(&Ok);
        if (!Ok || V[I] < 0)
            return std::nullopt;
    }
    if (V[2] <= V[0] || V[3] <= V[1])
        return std::nullopt;
    return Fragment{V[0], V[1], V[2], V[3]};
}

// Reads the command line into Opts; returns an empty text when it is valid,
// else the reason of the usage error.
QString ParseOptions(const QList<QByteArray>& Args, Options& Opts)
{
    QList<QByteArray> Positional;
    bool OptionsEnded = false;
    for (qsizetype I = 1; I < Args.size(); ++I) {
        const QString Arg = QFile::decodeName(Args[I]);
        if (OptionsEnded || !Arg.startsWith(QLatin1Char('-')) || Arg == QLatin1String("-")) {
            Positional << Args[I];
            continue;
        }
        if (Arg == QLatin1String("--")) {
            OptionsEnded = true;
            continue;
        }
        if (Arg == QLatin1String("--help") || Arg == QLatin1String("-h")) {
            Opts.Help = true;
            return {};
        }
        if (Arg == QLatin1String("--smooth")) {
            Opts.Smooth = true;
            continue;
        }
        if (Arg == QLatin1String("--levels")) {
            Opts.Levels = true;
            continue;
        }
        const bool TakesValue = Arg == QLatin1String("--client") || Arg == QLatin1String("--fragment") ||
                                Arg == QLatin1String("--contrast");
        if (!TakesValue)
            return QStringLiteral("unknown option %1").arg(Arg);
        if (I + 1 >= Args.size())
            return QStringLiteral("%1 needs a value").arg(Arg);
        const QString Value = QFile::decodeName(Args[++I]);
        if (Arg == QLatin1String("--client")) {
            const std::optional<QSize> Client = ParseClient(Value);
            if (!Client)
                return QStringLiteral("--client wants WxH with positive W and H, not \"%1\"").arg(Value);
            Opts.Client = *Client;
        } else if (Arg == QLatin1String("--fragment")) {
            Opts.Zoom = ParseFragment(Value);
            if (!Opts.Zoom)
                return QStringLiteral("--fragment wants L,T,R,B with L < R and T < B, not \"%1\"").arg(Value);
        } else {
            bool Ok = false;
            const int Steps = Value.toInt(&Ok);
            if (!Ok || Steps < -1000 || Steps > 1000)
                return QStringLiteral("--contrast wants a whole number of steps from -1000 to 1000, not \"%1\"")
                    .arg(Value);
            Opts.Contrast = Steps;
        }
    }
    if (Positional.size() != 2)
        return QStringLiteral("INPUT and OUTPUT are needed");
    Opts.Input = Positional[0];
    Opts.Output = Positional[1];
    const QString Output = QFile::decodeName(Opts.Output);
    const QString Suffix = QFileInfo(Output).suffix().toLower();
    if (Suffix == QLatin1String("bmp"))
        Opts.Kind = OutputKind::Bmp;
    else if (Suffix == QLatin1String("png"))
        Opts.Kind = OutputKind::Png;
    else
        return QStringLiteral("OUTPUT must end in .bmp or .png: \"%1\"").arg(Output);
    // The tone filters are not part of this program yet.
    return {};
}

// A progress bar on standard error when that is a terminal: a percentage for
// the fitting loaders, a row count for the direct ones. Redrawn at most about
// 20 times a second and cleared at the end.
class TerminalProgress final : public LoadProgress
{
public:
    TerminalProgress() : LoadProgress(std::chrono::milliseconds(50)), FEnabled(::isatty(STDERR_FILENO) == 1) {}
    ~TerminalProgress() override { Clear(); }

    bool RowDone(std::int64_t Y, std::int64_t Height, bool Percent) override
    {
        if (!FEnabled)
            return true;
        FDrawn = true;
        const std::int64_t Rows = Height - Y;
        const double Share = Height > 0 ? static_cast<double>(Rows) / static_cast<double>(Height) : 1.0;
        constexpr int BarWidth = 40;
        char Bar[BarWidth + 1];
        const int Filled = static_cast<int>(Share * BarWidth);
        for (int I = 0; I < BarWidth; ++I)
            Bar[I] = I < Filled ? '#' : '.';
        Bar[BarWidth] = '\0';
        if (Percent)
            std::fprintf(stderr, "\r[%s] %3d%%", Bar, PercentAfterRow(Y, Height));
        else
            std::fprintf(stderr, "\r[%s] row %lld of %lld", Bar, static_cast<long long>(Rows),
                         static_cast<long long>(Height));
        std::fflush(stderr);
        return true;
    }

    void Clear()
    {
        if (FDrawn) {
            std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
            FDrawn = false;
        }
    }

private:
    bool FEnabled;
    bool FDrawn = false;
};

int Render(const Options& Opts)
{
    const QString InputName = QFileInfo(QFile::decodeName(Opts.Input)).fileName();
    struct stat Info;
    if (::stat(Opts.Input.constData(), &Info) != 0 || S_ISDIR(Info.st_mode)) {
        PrintError(FormatText(sFileNotFound, InputName));
        return ExitFailed;
    }
    // The input is read by its bytes; the output is written through Qt, which
    // names files by text, so its name must be one.
    const QString Output = QFile::decodeName(Opts.Output);
    if (QFile::encodeName(Output) != Opts.Output) {
        PrintError(FormatText(sFileNameUnreadable, Output));
        return ExitFailed;
    }
    QImage Display;
    {
        FileSource Source(Opts.Input);
        const HeaderCheck Check = CheckHeader(Source);
        if (Check.Refusal != HeaderRefusal::None) {
            PrintError(RefusalMessage(Check, InputName));
            return ExitFailed;
        }
        const ImageGeometry Geometry = GeometryOf(Check.File, Check.Info);
        if (Opts.Zoom) {
            // The viewer starts no selection on a 1-bit picture.
            const QString Problem = Geometry.BitCount == 1
                                        ? QStringLiteral("Fragments of 1-bit pictures are not shown.")
                                        : PartProblem(Geometry, *Opts.Zoom);
            if (!Problem.isEmpty()) {
                PrintError(Problem);
                return ExitFailed;
            }
        }
        FilePalette Palette;
        auto Run = [&](LoaderKind Kind, const LoadJob& Job) {
            TerminalProgress Progress;
            const LoadResult Result = RunLoader(Kind, Job, Source, Display, Palette, Progress);
            Progress.Clear();
            if (Result == LoadResult::PaletteReadError)
                PrintError(sPaletteReadError);
            else if (Result != LoadResult::Done || Display.isNull())
                PrintError(QStringLiteral("\"%1\" could not be loaded.").arg(InputName));
            return Result == LoadResult::Done && !Display.isNull();
        };
        // The whole picture first, as the viewer shows it; then the fragment,
        // as a released selection loads it into the same client area.
        if (!Run(ChooseWholeLoader(Geometry, Opts.Client, Opts.Smooth, Source.Size()),
                 {Geometry, WholeImage(Geometry), Opts.Client}))
            return ExitFailed;
        if (Opts.Zoom) {
            const Fragment& Part = *Opts.Zoom;
            const bool PartFits = FitsClient(Part.Width(), Part.Height(), Opts.Client);
            if (!Run(ChooseFragmentLoader(Geometry.BitCount, PartFits, Opts.Smooth), {Geometry, Part, Opts.Client}))
                return ExitFailed;
        }
    }
    // The filters in the viewer's order: the level stretch, then the steps.
    if (Opts.Levels)
        AutoLevels(Display);
    for (int Step = 0; Step < std::abs(Opts.Contrast.value_or(0)); ++Step)
        (*Opts.Contrast > 0 ? IncreaseContrast : DecreaseContrast)(Display);
    SaveImageFile(Display, Output, Opts.Kind == OutputKind::Bmp ? "BMP" : "PNG");
    return ExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    SetEnglishTexts();
    QList<QByteArray> Args;
    for (int I = 0; I < argc; ++I)
        Args << QByteArray(argv[I]);
    Options Opts;
    const QString Problem = ParseOptions(Args, Opts);
    if (Opts.Help) {
        std::fputs(UsageText, stdout);
        return ExitOk;
    }
    if (!Problem.isEmpty())
        return UsageError(Problem);
    try {
        return Render(Opts);
    } catch (const KavelinError& Error) {
        PrintError(Error.Text());
    } catch (const std::bad_alloc&) {
        PrintError(QStringLiteral("Not enough memory."));
    }
    return ExitFailed;
}
