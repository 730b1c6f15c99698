// The Windows packages as a user gets them, run under wine on a virtual X
// server with a window manager: the zip's program shows the fitted picture,
// zooms with the wheel, takes the names of other starts and of other
// programs' WM_COPYDATA, copies its picture to the clipboard and keeps its
// settings in the registry; the installer installs for the user, refuses
// while Kavelin runs, and its uninstaller removes what it added and leaves
// the settings; the program folder holds only what its programs load.
//
// The packages are found in the Windows build folder (build-windows) that
// KAVELIN_WINDOWS_BUILD names: package/ with the zip and the installer,
// bin/ with kavelin_window_peer.exe. Each test has a wine prefix of its own
// in a temporary folder. Skipped, saying why, without the packages or
// without wine, Xvfb, xdotool, openbox or mingw-w64's objdump.

#include "x_window_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <optional>
#include <ostream>

namespace {

using namespace fixture;

// The picture area that a window of the designed size has, above its status
// line.
const QSize Client(336, 265);

// The packages of the Windows build and the tests' own Windows program.
struct Packages
{
    QString Zip;
    QString Setup;
    QString Peer;
};

// The packages that KAVELIN_WINDOWS_BUILD leads to; none, with Why saying
// what is missing.
std::optional<Packages> FindPackages(QString& Why)
{
    const QString Build = qEnvironmentVariable("KAVELIN_WINDOWS_BUILD");
    if (Build.isEmpty()) {
        Why = "KAVELIN_WINDOWS_BUILD does not name the Windows build folder (build-windows of scripts/windows.sh)";
        return std::nullopt;
    }
    const QString Version = KAVELIN_VERSION;
    const Packages Found{Build + "/package/kavelin-" + Version + "-windows-x86_64.zip",
                         Build + "/package/kavelin-" + Version + "-setup.exe", Build + "/bin/kavelin_window_peer.exe"};
    for (const QString& Path : {Found.Zip, Found.Setup, Found.Peer})
        if (!QFile::exists(Path)) {
            Why = Path + " is missing: scripts/windows.sh makes it";
            return std::nullopt;
        }
    return Found;
}

// What the tests that run programs under wine need beyond the packages; an
// empty text when all is there.
QString MissingForWine()
{
    if (QStandardPaths::findExecutable("wine").isEmpty() || QStandardPaths::findExecutable("wineserver").isEmpty() ||
        QStandardPaths::findExecutable("wineboot").isEmpty())
        return "wine is not installed";
    if (!HaveVirtualDisplay())
        return "Xvfb or xdotool is not installed";
    if (QStandardPaths::findExecutable("openbox").isEmpty())
        return "openbox is not installed";
    return {};
}

// The folder of the program unpacked from the zip into Dir; empty when it
// could not be unpacked.
QString Unpack(const Packages& Found, const QTemporaryDir& Dir)
{
    QProcess Tar;
    Tar.setWorkingDirectory(Dir.path());
    Tar.start(KAVELIN_CMAKE, {"-E", "tar", "xf", Found.Zip});
    if (!Tar.waitForFinished(60000) || Tar.exitCode() != 0)
        return {};
    const QString Folder = Dir.filePath(QFileInfo(Found.Zip).completeBaseName());
    return QFileInfo(Folder + "/kavelin.exe").isFile() ? Folder : QString();
}

// Where a Windows program sees a file of this machine: on drive Z:, the root.
QString WindowsPath(const QString& Path) { return "Z:" + QString(Path).replace('/', '\\'); }

// A value in the registry as reg query shows it.
struct RegValue
{
    QString Type;
    QString Data;
    bool operator==(const RegValue&) const = default;
};

void PrintTo(const RegValue& Value, std::ostream* Out)
{
    *Out << Value.Type.toStdString() << " " << Value.Data.toStdString();
}

// What a program run to its end under wine did.
struct Ended
{
    int Status = -1; // -1: it did not end in time
    QString Output;
};

// Wine of the test's own: a prefix in a temporary folder, made when it is
// made and removed at the end, on the test's X server in a code page of
// Western Europe (1252). Its server runs from the start to the end: started
// here with its output going nowhere (one started by a program would hold
// that program's output open), stopped with whatever still runs in it.
class Wine
{
public:
    Wine()
    {
        FEnvironment = QProcessEnvironment::systemEnvironment();
        FEnvironment.insert("WINEPREFIX", FHome.filePath("prefix"));
        FEnvironment.insert("WINEDEBUG", "-all");
        // No Mono, no Gecko, no menu entries on this machine's desktop.
        FEnvironment.insert("WINEDLLOVERRIDES", "mscoree,mshtml,winemenubuilder.exe=d");
        // The user folders that wine links to, in the temporary folder too.
        FEnvironment.insert("HOME", FHome.path());
        FEnvironment.insert("LANG", "C.UTF-8");
        FEnvironment.insert("LC_ALL", "C.UTF-8");
        QDir().mkpath(FHome.filePath("prefix"));
        FReady = Quietly("wineserver", {"-p"}) && Quietly("wineboot", {"-i"});
    }
    ~Wine() { Quietly("wineserver", {"-k"}); }
    Wine(const Wine&) = delete;
    Wine& operator=(const Wine&) = delete;

    bool Ready() const { return FReady; }
    // The test's own folder beside the prefix.
    QString FilePath(const QString& Name) const { return FHome.filePath(Name); }

    // Starts Program (a path of this machine) with Args under wine.
    void Start(QProcess& Process, const QString& Program, const QStringList& Args) const
    {
        Process.setProcessEnvironment(FEnvironment);
        Process.start("wine", QStringList{Program} + Args);
    }

    // Runs Program with Args under wine to its end.
    Ended RunToEnd(const QString& Program, const QStringList& Args, int TimeoutMs = 60000) const
    {
        QProcess Process;
        Start(Process, Program, Args);
        if (!Process.waitForFinished(TimeoutMs) || Process.exitStatus() != QProcess::NormalExit)
            return {};
        return {Process.exitCode(), QString::fromUtf8(Process.readAllStandardOutput()).replace("\r\n", "\n").trimmed()};
    }

    // Text with the environment variables of Windows (%NAME%) filled in.
    QString Expand(const QString& Text) const { return RunToEnd("cmd", {"/c", "echo " + Text}).Output; }

    // The path on this machine of a Windows path.
    QString UnixPath(const QString& Path) const
    {
        QProcess Process;
        Process.setProcessEnvironment(FEnvironment);
        Process.start("winepath", {"-u", Path});
        Process.waitForFinished(30000);
        return QString::fromUtf8(Process.readAllStandardOutput()).trimmed();
    }

    // The values of a registry key by name ("(Default)" for the default
    // one); none when there is no such key.
    std::optional<std::map<QString, RegValue>> Registry(const QString& Key) const
    {
        const Ended Query = RunToEnd("reg", {"query", Key});
        if (Query.Status != 0)
            return std::nullopt;
        // "    NAME    TYPE    DATA", the data empty for an empty value.
        static const QRegularExpression Line("^    (.+?)    (REG_[A-Z_]+)(?:    (.*))?$");
        std::map<QString, RegValue> Values;
        for (const QString& Text : Query.Output.split('\n'))
            if (const QRegularExpressionMatch Match = Line.match(Text); Match.hasMatch())
                Values[Match.captured(1)] = {Match.captured(2), Match.captured(3)};
        return Values;
    }

private:
    // Runs a wine tool with its output going nowhere; true when it ended
    // with status 0.
    bool Quietly(const QString& Tool, const QStringList& Args) const
    {
        QProcess Process;
        Process.setProcessEnvironment(FEnvironment);
        Process.setStandardOutputFile(QProcess::nullDevice());
        Process.setStandardErrorFile(QProcess::nullDevice());
        Process.start(Tool, Args);
        return Process.waitForFinished(120000) && Process.exitStatus() == QProcess::NormalExit &&
               Process.exitCode() == 0;
    }

    QTemporaryDir FHome;
    QProcessEnvironment FEnvironment;
    bool FReady = false;
};

// Activates Window and presses Keys there, then lets them go: a window that
// closes on a key never sees it let go, and the X server would keep it down.
void PressIn(const QString& Window, const QStringList& Keys)
{
    XDoTool({"windowactivate", "--sync", Window});
    XDoTool(QStringList{"key"} + Keys);
    XDoTool(QStringList{"keyup"} + Keys);
}

// The window's caption is Caption and it shows the file at Path fitted into
// its picture area, pixel for pixel.
void ExpectShows(const QString& Window, const QString& Caption, const QString& Path)
{
    SCOPED_TRACE(Caption.toStdString());
    EXPECT_TRUE(WaitFor([&] { return XDoTool({"getwindowname", Window}) == Caption; }))
        << XDoTool({"getwindowname", Window}).toStdString();
    const FittedView Expected = FitInto(Path, Client);
    ASSERT_FALSE(Expected.Picture.IsNull());
    const QImage Screen =
        SettledGrab(Window.toULongLong(), Client, [&](const QImage& S) { return Differences(S, Expected) == 0; });
    ASSERT_TRUE(HasPictureArea(Screen, Client)) << Screen.width() << " x " << Screen.height();
    EXPECT_EQ(Differences(Screen, Expected), 0) << "pixels that differ from the fitted picture";
}

// A test of the packages under wine: the packages found, a wine prefix and
// openbox of its own, the zip unpacked into a temporary folder. Skipped,
// saying why, where something is missing.
class WindowsPackagesUnderWine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString Why;
        Found = FindPackages(Why);
        if (!Found)
            GTEST_SKIP() << Why.toStdString();
        if (const QString Missing = MissingForWine(); !Missing.isEmpty())
            GTEST_SKIP() << Missing.toStdString();
        Session.emplace();
        ASSERT_TRUE(Session->Ready()) << "no wine prefix could be made";
        ASSERT_TRUE(StartWindowManager(Dir, Manager) && Manager->Running());
        Folder = Unpack(*Found, Dir);
        ASSERT_FALSE(Folder.isEmpty()) << "the zip did not unpack";
    }

    std::optional<Packages> Found;
    std::optional<Wine> Session;
    QTemporaryDir Dir;
    std::optional<WindowManager> Manager;
    // The program folder of the zip.
    QString Folder;
};

TEST_F(WindowsPackagesUnderWine, TheUnpackedProgramShowsZoomsTakesOtherStartsCopiesAndKeepsItsSettings)
{
    const QString Program = Folder + "/kavelin.exe";

    // Pictures of other sizes, so that each is fitted otherwise. The
    // Cyrillic name is one that the code page cannot hold; the other one's
    // é it holds.
    const QString Map = WritePatternFile(Dir, "map.bmp", 1200, 900);
    const QString Other = WritePatternFile(Dir, "other.bmp", 700, 500);
    const QString Cyrillic = WritePatternFile(Dir, "кот.bmp", 500, 700);
    const QString Latin = WritePatternFile(Dir, "café.bmp", 640, 480);
    ASSERT_EQ(Session->RunToEnd(Found->Peer, {"codepage"}).Output, "1252");

    QProcess Viewer;
    Session->Start(Viewer, Program, {WindowsPath(Map)});
    ASSERT_TRUE(Viewer.waitForStarted());
    const QString Window = ShownWindow("^Kavelin - \\[map\\.bmp\\]$");
    ASSERT_FALSE(Window.isEmpty()) << "no window showed the file";
    ExpectShows(Window, "Kavelin - [map.bmp]", Map);

    // Three notches up: 1.95 times larger, as on Linux.
    {
        SCOPED_TRACE("the wheel");
        const QPoint At(120, 100);
        auto Under = [&](QPoint Where) { return PatternPixel(Grab(Window.toULongLong()).pixel(Where)); };
        XDoTool({"mousemove", "--window", Window, QString::number(At.x()), QString::number(At.y())});
        XDoTool({"click", "--repeat", "3", "--delay", "100", "4"});
        EXPECT_TRUE(WaitFor([&] { return XDoTool({"getwindowname", Window}) == "Kavelin - [map.bmp+]"; }));
        const double Scaled = 50 * 1200.0 / 336 / 1.25 / 1.25 / 1.25;
        auto Step = [&] { return Under(At + QPoint(50, 0)).x() - Under(At).x(); };
        EXPECT_TRUE(WaitFor([&] { return std::abs(Step() - Scaled) <= 2; }))
            << "the scale: " << Step() << " for " << Scaled;
    }

    // Second starts hand their names over and end with status 0: in UTF-16,
    // so that a name beyond the code page arrives whole.
    for (const QString& Path : {Other, Cyrillic}) {
        const QString Name = QFileInfo(Path).fileName();
        SCOPED_TRACE("a second start with " + Name.toStdString());
        EXPECT_EQ(Session->RunToEnd(Program, {WindowsPath(Path)}).Status, 0);
        ExpectShows(Window, "Kavelin - [" + Name + "]", Path);
    }

    // Another program's WM_COPYDATA in the code page is answered with 1.
    {
        SCOPED_TRACE("WM_COPYDATA of another program");
        const Ended Sent = Session->RunToEnd(Found->Peer, {"send", WindowsPath(Latin)});
        EXPECT_EQ(Sent.Status, 0);
        EXPECT_EQ(Sent.Output, "1");
        ExpectShows(Window, "Kavelin - [café.bmp]", Latin);
    }

    // Ctrl+C puts the picture on the clipboard as other programs take it:
    // the fitted picture, pixel for pixel.
    {
        SCOPED_TRACE("the clipboard");
        PressIn(Window, {"ctrl+c"});
        const QString Copied = Dir.filePath("copied.bmp");
        Ended Read;
        EXPECT_TRUE(WaitFor([&] {
            Read = Session->RunToEnd(Found->Peer, {"clipboard", WindowsPath(Copied)});
            return Read.Status == 0;
        })) << "no picture on the clipboard";
        const FittedView Expected = FitInto(Latin, Client);
        ASSERT_FALSE(Expected.Picture.IsNull());
        EXPECT_EQ(Read.Output, QString("%1x%2").arg(Expected.Picture.Width()).arg(Expected.Picture.Height()));
        const QImage Image = QImage(Copied).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(Image.size(), QSize(Expected.Picture.Width(), Expected.Picture.Height()));
        int Wrong = 0;
        for (int Y = 0; Y < Image.height(); ++Y)
            for (int X = 0; X < Image.width(); ++X)
                Wrong += Image.pixel(X, Y) != Expected.Picture.Pixel(X, Y);
        EXPECT_EQ(Wrong, 0) << "pixels that differ from the shown picture";
    }

    // Esc ends the program, which keeps its settings in the registry.
    PressIn(Window, {"Escape"});
    ASSERT_TRUE(Viewer.waitForFinished(10000));
    EXPECT_EQ(Viewer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Viewer.exitCode(), 0);
    const auto Settings = Session->Registry("HKCU\\Software\\Norvast\\Kavelin");
    ASSERT_TRUE(Settings) << "no settings in the registry";
    std::map<QString, QString> Types;
    for (const auto& [Name, Value] : *Settings)
        Types[Name] = Value.Type;
    // Fourteen integers as REG_DWORD, the open dialog's folder as REG_SZ.
    std::map<QString, QString> Expected{{"initialdir", "REG_SZ"}};
    for (const char* Name : {"background", "doauto", "en", "height", "left", "maximazed", "optimize", "overview", "ru",
                             "smooth", "statusline", "stayontop", "top", "width"})
        Expected[Name] = "REG_DWORD";
    EXPECT_EQ(Types, Expected);
}

// Every file below Folder, by its path relative to it.
QStringList FilesIn(const QString& Folder)
{
    QStringList Files;
    QDirIterator Walk(Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (Walk.hasNext())
        Files.append(QDir(Folder).relativeFilePath(Walk.next()));
    Files.sort();
    return Files;
}

QByteArray Contents(const QString& Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

TEST_F(WindowsPackagesUnderWine, TheInstallerInstallsRefusesWhileKavelinRunsAndTheUninstallerRemovesWhatItAdded)
{
    const QString Shown = WritePatternFile(Dir, "shown.bmp", 900, 600);

    ASSERT_EQ(Session->RunToEnd(Found->Setup, {"/S"}).Status, 0);

    // The program folder: what the zip holds, and the uninstaller.
    const QString Installed = Session->Expand("%LOCALAPPDATA%") + "\\Programs\\Kavelin";
    const QString InstalledHere = Session->UnixPath(Installed);
    ASSERT_FALSE(InstalledHere.isEmpty());
    QStringList Expected = FilesIn(Folder);
    Expected.append("uninstall.exe");
    Expected.sort();
    ASSERT_EQ(FilesIn(InstalledHere), Expected);
    for (const QString& File : FilesIn(Folder))
        EXPECT_TRUE(Contents(InstalledHere + "/" + File) == Contents(Folder + "/" + File)) << File.toStdString();

    // The Start menu's shortcut to the installed program.
    const QString Program = Installed + "\\kavelin.exe";
    const QString Shortcut =
        Session->UnixPath(Session->Expand("%APPDATA%") + "\\Microsoft\\Windows\\Start Menu\\Programs\\Kavelin.lnk");
    ASSERT_TRUE(QFileInfo(Shortcut).isFile()) << Shortcut.toStdString();
    EXPECT_TRUE(Contents(Shortcut).contains(Program.toLatin1()))
        << "the shortcut does not lead to " << Program.toStdString();

    // "Open with" and the uninstaller's entry.
    const QString Open = "\"" + Program + "\" \"%1\"";
    const QString Uninstaller = "\"" + Installed + "\\uninstall.exe\"";
    const QString Applications = "HKCU\\Software\\Classes\\Applications\\kavelin.exe";
    const QString ProgId = "HKCU\\Software\\Classes\\Kavelin.bmp";
    const QString OpenWith = "HKCU\\Software\\Classes\\.bmp\\OpenWithProgids";
    const QString Uninstall = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kavelin";
    const struct
    {
        QString Key;
        QString Name;
        RegValue Value;
    } Entries[] = {
        {Applications, "FriendlyAppName", {"REG_SZ", "Kavelin"}},
        {Applications + "\\shell\\open\\command", "(Default)", {"REG_SZ", Open}},
        {Applications + "\\SupportedTypes", ".bmp", {"REG_SZ", ""}},
        {ProgId, "(Default)", {"REG_SZ", "BMP picture"}},
        {ProgId + "\\shell\\open\\command", "(Default)", {"REG_SZ", Open}},
        {OpenWith, "Kavelin.bmp", {"REG_NONE", ""}},
        {Uninstall, "DisplayName", {"REG_SZ", "Kavelin"}},
        {Uninstall, "DisplayVersion", {"REG_SZ", KAVELIN_VERSION}},
        {Uninstall, "InstallLocation", {"REG_SZ", Installed}},
        {Uninstall, "UninstallString", {"REG_SZ", Uninstaller}},
        {Uninstall, "QuietUninstallString", {"REG_SZ", Uninstaller + " /S"}},
    };
    for (const auto& Entry : Entries) {
        SCOPED_TRACE((Entry.Key + " " + Entry.Name).toStdString());
        const auto Values = Session->Registry(Entry.Key);
        ASSERT_TRUE(Values) << "no such key";
        EXPECT_EQ(Values->count(Entry.Name) ? Values->at(Entry.Name) : RegValue{}, Entry.Value);
    }

    // The installed program shows a file; while it runs, the installer
    // refuses with status 2. Esc ends it, and it keeps its settings.
    QProcess Viewer;
    Session->Start(Viewer, InstalledHere + "/kavelin.exe", {WindowsPath(Shown)});
    ASSERT_TRUE(Viewer.waitForStarted());
    const QString Window = ShownWindow("^Kavelin - \\[shown\\.bmp\\]$");
    ASSERT_FALSE(Window.isEmpty()) << "the installed program showed no window";
    ExpectShows(Window, "Kavelin - [shown.bmp]", Shown);
    EXPECT_EQ(Session->RunToEnd(Found->Setup, {"/S"}).Status, 2) << "the installer ran beside Kavelin";
    EXPECT_EQ(FilesIn(InstalledHere), Expected);
    PressIn(Window, {"Escape"});
    ASSERT_TRUE(Viewer.waitForFinished(10000));
    EXPECT_EQ(Viewer.exitCode(), 0);
    const QString Settings = "HKCU\\Software\\Norvast\\Kavelin";
    ASSERT_TRUE(Session->Registry(Settings)) << "no settings in the registry";

    // The uninstaller runs a copy of itself and ends at once. The copy
    // removes the uninstaller's entry after everything else (but the note to
    // the shell that file types changed): the rest is looked at once it is
    // gone.
    ASSERT_EQ(Session->RunToEnd(InstalledHere + "/uninstall.exe", {"/S"}).Status, 0);
    EXPECT_TRUE(WaitFor([&] { return !Session->Registry(Uninstall); })) << "the uninstaller's entry stays";
    EXPECT_FALSE(QFileInfo::exists(InstalledHere)) << "the program folder stays";
    EXPECT_FALSE(QFileInfo::exists(Shortcut)) << "the shortcut stays";
    for (const QString& Key : {Applications, ProgId})
        EXPECT_FALSE(Session->Registry(Key)) << Key.toStdString() << " stays";
    const auto OpenWithLeft = Session->Registry(OpenWith);
    EXPECT_TRUE(!OpenWithLeft || !OpenWithLeft->count("Kavelin.bmp")) << "Open with still offers Kavelin";
    const auto SettingsLeft = Session->Registry(Settings);
    ASSERT_TRUE(SettingsLeft) << "the settings went with the program";
    EXPECT_EQ(SettingsLeft->size(), 15u);
    for (const char* Name : {"statusline", "overview", "background"})
        EXPECT_EQ(SettingsLeft->count(Name), 1u) << Name;
}

// The DLLs that a program or DLL imports, by their names in lower case.
QStringList Imports(const QString& Objdump, const QString& File)
{
    QProcess Dump;
    Dump.start(Objdump, {"-p", File});
    Dump.waitForFinished(60000);
    QStringList Names;
    static const QRegularExpression Line("^\\s*DLL Name: (\\S+)\\s*$", QRegularExpression::MultilineOption);
    for (QRegularExpressionMatchIterator Match = Line.globalMatch(QString::fromUtf8(Dump.readAllStandardOutput()));
         Match.hasNext();)
        Names.append(Match.next().captured(1).toLower());
    return Names;
}

TEST(WindowsProgramFolder, HoldsOnlyWhatItsProgramsLoad)
{
    QString Why;
    const std::optional<Packages> Found = FindPackages(Why);
    if (!Found)
        GTEST_SKIP() << Why.toStdString();
    const QString Objdump = QStandardPaths::findExecutable("x86_64-w64-mingw32-objdump");
    if (Objdump.isEmpty())
        GTEST_SKIP() << "x86_64-w64-mingw32-objdump (binutils-mingw-w64-x86-64) is not installed";
    QTemporaryDir Dir;
    const QString Folder = Unpack(*Found, Dir);
    ASSERT_FALSE(Folder.isEmpty()) << "the zip did not unpack";

    // The programs and the plugins that the window loads from the folders
    // beside it, and the DLLs they import, and those that these import.
    const QStringList Plugins{"iconengines/qsvgicon.dll", "imageformats/qsvg.dll", "platforms/qwindows.dll",
                              "styles/qwindowsvistastyle.dll"};
    QStringList Loaded = QStringList{"kavelin.exe", "kavelin-render.exe"} + Plugins;
    QSet<QString> Dlls; // of the folder itself, in lower case
    for (const QString& Name : QDir(Folder).entryList({"*.dll"}, QDir::Files))
        Dlls.insert(Name.toLower());
    QSet<QString> Reached;
    for (qsizetype Next = 0; Next < Loaded.size(); ++Next)
        for (const QString& Dll : Imports(Objdump, Folder + "/" + Loaded[Next]))
            if (Dlls.contains(Dll) && !Reached.contains(Dll)) {
                Reached.insert(Dll);
                Loaded.append(Dll);
            }
    for (const QString& Dll : Dlls)
        EXPECT_TRUE(Reached.contains(Dll)) << Dll.toStdString() << " is loaded by none of the programs and plugins";
    EXPECT_TRUE(Reached.contains("qt6widgets.dll") && Reached.contains("qt6svg.dll")) << "objdump found no imports";

    // Beside the DLLs: the two programs, their manuals, Qt's texts in Russian
    // that the window loads while its interface is Russian, and the licences.
    for (const QString& File : FilesIn(Folder)) {
        const QString Name = File.toLower();
        const bool Known = (Name.endsWith(".dll") && !Name.contains('/')) || Plugins.contains(File) ||
                           Name == "kavelin.exe" || Name == "kavelin-render.exe" || Name == "kavelin.txt" ||
                           Name == "kavelin-render.txt" || Name == "translations/qtbase_ru.qm" ||
                           Name.startsWith("licenses/");
        EXPECT_TRUE(Known) << File.toStdString() << " is none of what the program folder holds";
        EXPECT_FALSE(Name.endsWith("qt6test.dll") || Name.endsWith("qoffscreen.dll"))
            << File.toStdString() << " is the tests' own";
    }
    for (const QString& Needed : Plugins + QStringList{"translations/qtbase_ru.qm"})
        EXPECT_TRUE(QFileInfo(Folder + "/" + Needed).isFile()) << Needed.toStdString() << " is missing";
}

} // namespace

int main(int argc, char* argv[]) { return fixture::RunTestsOnVirtualDisplay(argc, argv); }
