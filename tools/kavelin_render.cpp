// kavelin-render: loads a BMP file exactly as the viewer does for a client
// area of a given size and writes the resulting display bitmap to a file.
//
//   kavelin-render [--client WxH] [--smooth] [--fragment L,T,R,B | --view L,T,S]
//                  [--turn 90|180|270] [--mirror] [--levels] [--contrast N] INPUT OUTPUT
//   kavelin-render --thumbnail SIZE INPUT OUTPUT
//
// INPUT is a path or a file:// URI. --thumbnail serves file managers (the
// kavelin.thumbnailer entry): smoothing, fitted into SIZE x SIZE, a PNG file.
//
// Exit status: 0 on success, 1 when INPUT is refused or cannot be read (also a
// URI that names no local file), when
// the fragment does not lie inside its picture or the picture is 1-bit, or when
// OUTPUT cannot be written (the message on standard error), 2 on a usage error
// (also an OUTPUT that is the INPUT file itself, under any name).
//
// It needs no GUI library: it starts at once, also as a thumbnailer or in a
// script over a folder.

#include "explore/explore.h"
#include "filters/contrast.h"
#include "filters/levels.h"
#include "folder/file_uri.h"
#include "platform/platform.h"
#include "texts/messages.h"
#include "viewer/bmp/bmp_header.h"
#include "viewer/kavelin_error.h"
#include "viewer/loaders.h"
#include "viewer/picture_file.h"
#include "viewer/row_source.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int MostThumbnail = 1024;

const char* const UsageText =
    "Usage: kavelin-render [--client WxH] [--smooth] [--fragment L,T,R,B | --view L,T,S]\n"
    "                      [--turn 90|180|270] [--mirror] [--levels] [--contrast N]\n"
    "                      INPUT OUTPUT\n"
    "       kavelin-render --thumbnail SIZE INPUT OUTPUT\n"
    "\n"
    "Loads the BMP file INPUT as the viewer shows it in a client area of W x H\n"
    "pixels and writes the picture to OUTPUT: a BMP file (1, 8, 24 bits, or 32\n"
    "with alpha, as shown) when its name ends in .bmp, a PNG file when it ends\n"
    "in .png. A 1-bit picture larger than the client area is shown fitted, in\n"
    "blends of its two colours (8 bits), each pixel mixed by their shares of\n"
    "the file pixels under it. INPUT is a BMP file of any kind (1 to 32 bits\n"
    "per pixel, RLE8 and RLE4, bit fields, OS/2 headers), as a path or a file\n"
    "URI (file:///home/me/My%20Scans/a.bmp or file:/home/me/My%20Scans/a.bmp).\n"
    "A file that ends early is shown as far as it goes, with one warning on\n"
    "standard error.\n"
    "OUTPUT is replaced, so it must not be INPUT under any name or link.\n"
    "\n"
    "  --client WxH        client area in pixels (default 1920x1080)\n"
    "  --smooth            antialiasing: smooth a picture that is fitted (a 1-bit\n"
    "                      one is averaged either way)\n"
    "  --fragment L,T,R,B  then zoom to the file pixels in columns L to R - 1 and\n"
    "                      rows T to B - 1 (rows counted from the top), as a\n"
    "                      released selection does; not for a 1-bit picture\n"
    "  --view L,T,S        or show the view whose top-left display pixel is file\n"
    "                      pixel (L, T) (rows counted from the top, fractions\n"
    "                      allowed) at S display pixels per file pixel, as the\n"
    "                      viewer's wheel zoom and moves show it (its file\n"
    "                      information gives L,T,S)\n"
    "  --turn DEGREES      show the picture turned clockwise by 90, 180 or 270\n"
    "                      degrees, as the viewer's Ctrl+R and Ctrl+L turn it: the\n"
    "                      turned picture fitted into the client area, a fragment\n"
    "                      (still in file pixels) turned; --view L,T,S are then of\n"
    "                      the picture as turned, as the viewer's file information\n"
    "                      gives them\n"
    "  --mirror            show the picture mirrored left to right, before --turn\n"
    "                      turns it, in the order in which the viewer's file\n"
    "                      information names a turn: mirrored, then turned\n"
    "  --levels            run the level stretch (after the load and the fragment)\n"
    "  --contrast N        N contrast steps, negative to decrease (last); neither\n"
    "                      changes a 1-bit picture, as in the viewer\n"
    "  --thumbnail SIZE    a thumbnail for a file manager: smoothing, fitted into\n"
    "                      SIZE x SIZE, SIZE from 1 to 1024 (a smaller picture\n"
    "                      keeps its size, a 1-bit one is averaged into blends\n"
    "                      of its colours), as PNG whatever OUTPUT's name; not\n"
    "                      with --client\n"
    "  --help              show this text\n"
    "  --version           show the version\n";

// Texts of the program, shown on standard error with plain line breaks.
void PrintError(std::string Text)
{
    for (std::size_t At; (At = Text.find("\n\r")) != std::string::npos;)
        Text.erase(At + 1, 1);
    std::fprintf(stderr, "%s\n", Text.c_str());
}

int UsageError(const std::string& Reason)
{
    std::fprintf(stderr, "kavelin-render: %s\n\n%s", Reason.c_str(), UsageText);
    return ExitUsage;
}

struct Options
{
    Size Client{1920, 1080};
    bool ClientGiven = false;
    bool Smooth = false;
    std::optional<Fragment> Zoom;
    std::optional<std::array<double, 3>> ViewParameters;
    Orientation Turn; // --mirror, then --turn
    bool Levels = false;
    std::optional<int> Contrast;
    std::optional<int> Thumbnail; // its size
    bool Help = false;
    bool Version = false;
    // The file system's bytes of the names, as given: a name need not be
    // valid text.
    std::string Input;
    std::string Output;
    PictureFileKind Kind = PictureFileKind::Bmp;
};

// The pieces of Text between the separators.
std::vector<std::string> Split(const std::string& Text, char Separator)
{
    std::vector<std::string> Parts(1);
    for (const char C : Text)
        if (C == Separator)
            Parts.emplace_back();
        else
            Parts.back() += C;
    return Parts;
}

// A whole number that is the whole of Text.
template <class Number> std::optional<Number> ParseNumber(const std::string& Text)
{
    Number Value{};
    const char* End = Text.data() + Text.size();
    const auto [Stop, Error] = std::from_chars(Text.data(), End, Value);
    if (Text.empty() || Error != std::errc() || Stop != End)
        return std::nullopt;
    return Value;
}

std::string Lower(std::string Text)
{
    std::transform(Text.begin(), Text.end(), Text.begin(),
                   [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; });
    return Text;
}

std::optional<Size> ParseClient(const std::string& Text)
{
    const std::vector<std::string> Parts = Split(Lower(Text), 'x');
    if (Parts.size() != 2)
        return std::nullopt;
    const std::optional<int> W = ParseNumber<int>(Parts[0]);
    const std::optional<int> H = ParseNumber<int>(Parts[1]);
    if (!W || !H || *W < 1 || *H < 1)
        return std::nullopt;
    return Size{*W, *H};
}

// Three numbers, fractions allowed: left, top, and a scale above 0.
std::optional<std::array<double, 3>> ParseView(const std::string& Text)
{
    const std::vector<std::string> Parts = Split(Text, ',');
    if (Parts.size() != 3)
        return std::nullopt;
    std::array<double, 3> V{};
    for (std::size_t I = 0; I < 3; ++I) {
        const char* End = Parts[I].data() + Parts[I].size();
        const auto [Stop, Error] = std::from_chars(Parts[I].data(), End, V[I]);
        if (Parts[I].empty() || Error != std::errc() || Stop != End || !std::isfinite(V[I]))
            return std::nullopt;
    }
    if (V[0] < 0 || V[1] < 0 || V[2] <= 0)
        return std::nullopt;
    return V;
}

std::optional<Fragment> ParseFragment(const std::string& Text)
{
    const std::vector<std::string> Parts = Split(Text, ',');
    if (Parts.size() != 4)
        return std::nullopt;
    std::int64_t V[4];
    for (int I = 0; I < 4; ++I) {
        const std::optional<std::int64_t> Value = ParseNumber<std::int64_t>(Parts[static_cast<std::size_t>(I)]);
        if (!Value || *Value < 0)
            return std::nullopt;
        V[I] = *Value;
    }
    if (V[2] <= V[0] || V[3] <= V[1])
        return std::nullopt;
    return Fragment{V[0], V[1], V[2], V[3]};
}

// Reads the command line into Opts; returns an empty text when it is valid,
// else the reason of the usage error.
std::string ParseOptions(const std::vector<std::string>& Args, Options& Opts)
{
    std::vector<std::string> Positional;
    bool OptionsEnded = false;
    for (std::size_t I = 1; I < Args.size(); ++I) {
        const std::string& Arg = Args[I];
        if (OptionsEnded || Arg.empty() || Arg[0] != '-' || Arg == "-") {
            Positional.push_back(Arg);
            continue;
        }
        if (Arg == "--") {
            OptionsEnded = true;
            continue;
        }
        if (Arg == "--help" || Arg == "-h") {
            Opts.Help = true;
            return {};
        }
        if (Arg == "--version") {
            Opts.Version = true;
            return {};
        }
        if (Arg == "--smooth") {
            Opts.Smooth = true;
            continue;
        }
        if (Arg == "--levels") {
            Opts.Levels = true;
            continue;
        }
        if (Arg == "--mirror") {
            Opts.Turn.Mirror = true;
            continue;
        }
        if (Arg != "--client" && Arg != "--fragment" && Arg != "--view" && Arg != "--contrast" &&
            Arg != "--thumbnail" && Arg != "--turn")
            return "unknown option " + Arg;
        if (I + 1 >= Args.size())
            return Arg + " needs a value";
        const std::string& Value = Args[++I];
        if (Arg == "--client") {
            const std::optional<Size> Client = ParseClient(Value);
            if (!Client)
                return "--client wants WxH with positive W and H, not \"" + Value + "\"";
            Opts.Client = *Client;
            Opts.ClientGiven = true;
        } else if (Arg == "--thumbnail") {
            // A thumbnail is a small picture: a larger size is no thumbnail
            // and would take the time and memory of a picture of that size.
            Opts.Thumbnail = ParseNumber<int>(Value);
            if (!Opts.Thumbnail || *Opts.Thumbnail < 1 || *Opts.Thumbnail > MostThumbnail)
                return "--thumbnail wants a SIZE from 1 to " + std::to_string(MostThumbnail) + " pixels, not \"" + Value +
                       "\"";
        } else if (Arg == "--turn") {
            const std::optional<int> Degrees = ParseNumber<int>(Value);
            if (!Degrees || (*Degrees != 0 && *Degrees != 90 && *Degrees != 180 && *Degrees != 270))
                return "--turn wants 90, 180 or 270 degrees clockwise, not \"" + Value + "\"";
            Opts.Turn.Quarter = *Degrees / 90;
        } else if (Arg == "--fragment") {
            Opts.Zoom = ParseFragment(Value);
            if (!Opts.Zoom)
                return "--fragment wants L,T,R,B with L < R and T < B, not \"" + Value + "\"";
        } else if (Arg == "--view") {
            Opts.ViewParameters = ParseView(Value);
            if (!Opts.ViewParameters)
                return "--view wants L,T,S with L and T at least 0 and S above 0, not \"" + Value + "\"";
        } else {
            const std::optional<int> Steps = ParseNumber<int>(Value);
            if (!Steps || *Steps < -1000 || *Steps > 1000)
                return "--contrast wants a whole number of steps from -1000 to 1000, not \"" + Value + "\"";
            Opts.Contrast = *Steps;
        }
    }
    if (Opts.Zoom && Opts.ViewParameters)
        return "--fragment and --view cannot be given together";
    if (Positional.size() != 2)
        return "INPUT and OUTPUT are needed";
    Opts.Input = Positional[0];
    Opts.Output = Positional[1];
    if (Opts.Thumbnail) {
        if (Opts.ClientGiven)
            return "--thumbnail SIZE sets the client area: leave out --client";
        Opts.Client = {*Opts.Thumbnail, *Opts.Thumbnail};
        Opts.Smooth = true;
        Opts.Kind = PictureFileKind::Png;
        return {};
    }
    const std::optional<PictureFileKind> Kind = PictureFileKindOf(platform::FileNameOf(Opts.Output));
    if (!Kind)
        return "OUTPUT must end in .bmp or .png: \"" + Opts.Output + "\"";
    Opts.Kind = *Kind;
    return {};
}

// A progress bar on standard error when that is a terminal: a percentage for
// the fitting loaders, a row count for the direct ones. Redrawn at most about
// 20 times a second and cleared at the end.
class TerminalProgress final : public LoadProgress
{
public:
    TerminalProgress() : LoadProgress(std::chrono::milliseconds(50)), FEnabled(platform::IsTerminal(stderr)) {}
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

// Loads the whole picture as the viewer shows it in the client area. A 1-bit
// picture that does not fit is shown reduced in blends of its two colours,
// averaged as it is read: the picture the window shows (MonoShownSize), or
// for a thumbnail the picture fitted into its size. It is never held whole,
// so that the cost follows the client and the rows read, not the picture.
LoadResult LoadWhole(const Options& Opts, const ImageGeometry& Geometry, RowSource& Source, Picture& Display,
                     LoadProgress& Progress)
{
    const LoadJob Job{Geometry, WholeImage(Geometry), Opts.Client};
    if (!Opts.Turn.Upright()) {
        // Turned as the window turns it: the turned picture fitted (a 1-bit
        // one read averaged, as when it is not held).
        const LoaderKind Kind = ChooseWholeLoader(Geometry, TurnedSize(Opts.Turn, Opts.Client), Opts.Smooth, Source.Size());
        if (Kind == LoaderKind::Mono)
            return LoadTurnedView(Geometry, Opts.Turn, TurnedPartView(Job, Opts.Turn, false), Source, Display, Progress);
        return RunTurnedLoader(Kind, Job, Opts.Turn, Source, Display, Progress);
    }
    const LoaderKind Kind = ChooseWholeLoader(Geometry, Opts.Client, Opts.Smooth, Source.Size());
    if (Geometry.BitCount == 1 && !FitsClient(Geometry.Width, Geometry.Height, Opts.Client)) {
        const bool Held = !Opts.Thumbnail && Kind == LoaderKind::Mono;
        return LoadMonoAveraged(Job, MonoShownSize(Geometry, Opts.Client, Held), Source, Display, Progress);
    }
    return RunLoader(Kind, Job, Source, Display, Progress);
}

int Render(const Options& Opts)
{
    std::string Input = Opts.Input;
    if (IsUri(Input)) {
        const std::optional<std::string> Path = LocalPathOfUri(Input);
        if (!Path) {
            PrintError(FormatText(Message(TextId::sNotLocalFileUri), Input));
            return ExitFailed;
        }
        Input = *Path;
    }
    const std::string InputName = platform::FileNameOf(Input);
    const platform::PathStatus Status = platform::StatusOf(Input);
    // OUTPUT is replaced: never when it is INPUT under another name (another
    // spelling, a hard or symbolic link, a URI of it).
    if (Status.Identity && Status.Identity == platform::StatusOf(Opts.Output).Identity)
        return UsageError("OUTPUT \"" + Opts.Output + "\" is the same file as INPUT \"" + Opts.Input +
                          "\": it would be replaced");
    // What is there but cannot be reached (a loop of links) is opened, and
    // the system says what it is.
    if (Status.Kind == platform::PathKind::Missing || Status.Kind == platform::PathKind::Directory) {
        const TextId Problem = Status.Kind == platform::PathKind::Missing ? TextId::sFileNotFound : TextId::sIsFolder;
        PrintError(FormatText(Message(Problem), InputName));
        return ExitFailed;
    }
    Picture Display;
    bool Mono = false;
    {
        FileSource Source(Input);
        const HeaderCheck Check = CheckHeader(Source);
        if (Check.Refusal != HeaderRefusal::None) {
            PrintError(RefusalMessage(Check, InputName));
            return ExitFailed;
        }
        ImageGeometry Geometry = GeometryOf(Check);
        Mono = Geometry.BitCount == 1;
        {
            // A run-length file's rows are found first, in one pass.
            TerminalProgress Progress;
            PrepareGeometry(Geometry, Source, Progress);
        }
        if (Opts.Zoom) {
            // The viewer starts no selection on a 1-bit picture.
            const std::string Problem = Geometry.BitCount == 1 ? "Fragments of 1-bit pictures are not shown."
                                                               : PartProblem(Geometry, *Opts.Zoom);
            if (!Problem.empty()) {
                PrintError(Problem);
                return ExitFailed;
            }
        }
        auto Run = [&](auto&& Load) {
            TerminalProgress Progress;
            const LoadResult Result = Load(Progress);
            Progress.Clear();
            if (Result != LoadResult::Done || Display.IsNull())
                PrintError("\"" + InputName + "\" could not be loaded.");
            return Result == LoadResult::Done && !Display.IsNull();
        };
        // The whole picture first, as the viewer shows it; then the fragment,
        // as a released selection loads it into the same client area.
        if (!Run([&](LoadProgress& Progress) { return LoadWhole(Opts, Geometry, Source, Display, Progress); }))
            return ExitFailed;
        if (Opts.Zoom) {
            const Fragment& Part = *Opts.Zoom;
            const PixelPosition Turned = TurnedSize(Opts.Turn, Part.Width(), Part.Height());
            const bool PartFits = FitsClient(Turned.X, Turned.Y, Opts.Client);
            const LoaderKind Kind = ChooseFragmentLoader(Geometry.BitCount, PartFits, Opts.Smooth);
            if (!Run([&](LoadProgress& Progress) {
                    return RunTurnedLoader(Kind, {Geometry, Part, Opts.Client}, Opts.Turn, Source, Display, Progress);
                }))
                return ExitFailed;
        }
        if (Opts.ViewParameters) {
            // The view as the viewer shows it after its wheel, its moves, 1:1.
            const auto& [Left, Top, Scale] = *Opts.ViewParameters;
            const ImageGeometry Shape = TurnedShape(Geometry, Opts.Turn);
            const View Shown = ViewOf(Shape, Opts.Client, Left, Top, Scale, Opts.Smooth && Geometry.BitCount != 1);
            if (Geometry.BitCount == 1 && !Opts.Turn.Upright()) {
                TerminalProgress Progress;
                if (LoadTurnedView(Geometry, Opts.Turn, Shown, Source, Display, Progress) != LoadResult::Done)
                    return ExitFailed;
            } else if (Geometry.BitCount == 1) {
                // A picture that fits, held whole, shows its views from
                // memory; one shown reduced is read again for each view but
                // the fitted one, as it was loaded.
                const bool Fitted = Shown == PartView(Geometry, WholeImage(Geometry), Opts.Client, false);
                if (Display.Format() == PixelFormat::Mono) {
                    if (!Fitted)
                        Display = MonoView(Display, Shown);
                } else {
                    TerminalProgress Progress;
                    if (LoadMonoView(Geometry, Shown, Source, Display, Progress) != LoadResult::Done)
                        return ExitFailed;
                }
            } else {
                ToneChain None;
                TerminalProgress Progress;
                Picture Viewed;
                UpdateView(Geometry, {}, Shown, Viewed, None, Source, Progress, Opts.Turn);
                Display = std::move(Viewed);
            }
        }
        // A file cut short shows what it holds; one line says what it lacks.
        // (As large as the file is now: one cut while it was read lacks rows.)
        if (const std::int64_t Missing = MissingRows(Geometry, Source.SizeNow()); Missing > 0)
            PrintError(FormatText(Message(TextId::sFileEndsEarly), {InputName, std::to_string(Missing)}));
    }
    // The filters in the viewer's order: the level stretch, then the steps;
    // the viewer runs none on a 1-bit picture, even one shown reduced.
    if (Opts.Levels && !Mono)
        AutoLevels(Display);
    for (int Step = 0; !Mono && Step < std::abs(Opts.Contrast.value_or(0)); ++Step)
        (*Opts.Contrast > 0 ? IncreaseContrast : DecreaseContrast)(Display);
    SavePicture(Display, Opts.Output, Opts.Kind);
    return ExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> Args = platform::Arguments(argc, argv);
    Options Opts;
    const std::string Problem = ParseOptions(Args, Opts);
    if (Opts.Help) {
        std::fputs(UsageText, stdout);
        return ExitOk;
    }
    if (Opts.Version) {
        std::printf("kavelin-render %s\n", KAVELIN_VERSION);
        return ExitOk;
    }
    if (!Problem.empty())
        return UsageError(Problem);
    try {
        return Render(Opts);
    } catch (const KavelinError& Error) {
        PrintError(Error.what());
    } catch (const std::bad_alloc&) {
        PrintError("Not enough memory.");
    }
    return ExitFailed;
}
