// Kavelin's thumbnailer for the user's account: the entry as file managers
// read and run it, the failure records it clears and those it leaves, and
// kavelin --thumbnails on|off as scripts run it, with the user's folders in a
// temporary home and no display.

#include "app/command_line.h"
#include "app/command_line_posix.h"
#include "app/single_instance_posix.h"
#include "bmp_fixture.h"
#include "folder/paths.h"
#include "texts/texts.h"
#include "thumbnail_fixture.h"
#include "ui/user_thumbnailer_freedesktop.h"
#include "viewer/kavelin_error.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where the program under test is, with kavelin-render beside it.
const QString ProgramFolder = QFileInfo(KAVELIN_VIEWER).absolutePath();
const QString Render = ProgramFolder + "/kavelin-render";

QString ReadText(const QString& Path)
{
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? QString::fromUtf8(File.readAll()) : QString();
}

// A key file's value with its escapes read back, as a key file reader does.
QString KeyFileUnescaped(const QString& Value)
{
    QString Text;
    for (qsizetype I = 0; I < Value.size(); ++I) {
        if (Value[I] != '\\' || I + 1 == Value.size()) {
            Text += Value[I];
            continue;
        }
        static const QMap<QChar, QChar> Escapes = {{'s', ' '}, {'n', '\n'}, {'t', '\t'}, {'r', '\r'}};
        const QChar Next = Value[++I];
        Text += Escapes.value(Next, Next);
    }
    return Text;
}

// The value of Key in the entry's group, read back.
QString EntryValue(const QString& Entry, const QString& Key)
{
    for (const QString& Line : Entry.split('\n'))
        if (Line.startsWith(Key + "="))
            return KeyFileUnescaped(Line.mid(Key.size() + 1));
    return {};
}

// An Exec line's arguments as a file manager runs it: split by the quoting
// rules of the shell (a POSIX shell splits them here), then each argument's
// field codes filled in, once.
QStringList ExecArguments(const QString& Exec, const QMap<QChar, QString>& Fields)
{
    QProcess Shell;
    Shell.start("/bin/sh", {"-c", "printf '%s\\0' " + Exec});
    EXPECT_TRUE(Shell.waitForFinished());
    QList<QByteArray> Printed = Shell.readAllStandardOutput().split('\0');
    Printed.removeLast(); // after the last argument's end
    QStringList Arguments;
    for (const QByteArray& Argument : Printed) {
        const QString Raw = QString::fromUtf8(Argument);
        QString Filled;
        for (qsizetype I = 0; I < Raw.size(); ++I) {
            if (Raw[I] == '%' && I + 1 < Raw.size()) {
                const QChar Code = Raw[++I];
                Filled += Code == '%' ? QString("%") : Fields.value(Code);
            } else {
                Filled += Raw[I];
            }
        }
        Arguments << Filled;
    }
    return Arguments;
}

const QMap<QChar, QString> SampleFields = {{'s', "128"}, {'u', "file:///tmp/a%20b.bmp"}, {'o', "/tmp/out.png"}};

TEST(ThumbnailerEntry, RunsTheRenderAtItsPathWhateverThePathHolds)
{
    const QString Paths[] = {
        "/usr/bin/kavelin-render",
        "/opt/My Programs/kavelin-render",
        "/opt/100%s done %u %%/kavelin-render",
        "/opt/$HOME `id` $(id) ${X}/kavelin-render",
        "/opt/a\"b'c\"/kavelin-render",
        "/opt/back\\slash\\n\\/kavelin-render",
        "/opt/line\nbreak\ttab\rreturn/kavelin-render",
        "/opt/*?[a] ~ #;&|<>/kavelin-render",
        "/opt/Программы/kavelin-render",
    };
    for (const QString& Path : Paths) {
        SCOPED_TRACE(Path.toStdString());
        const QString Entry = ThumbnailerEntryText(Path);
        EXPECT_TRUE(Entry.contains("\n[Thumbnailer Entry]\n"));
        EXPECT_EQ(Entry.count('\n'), 5) << "one line a key, and the comment and group lines";
        EXPECT_EQ(EntryValue(Entry, "TryExec"), Path);
        EXPECT_EQ(ExecArguments(EntryValue(Entry, "Exec"), SampleFields),
                  QStringList({Path, "--thumbnail", "128", "file:///tmp/a%20b.bmp", "/tmp/out.png"}));
    }
    // The types are those of the package's entry.
    EXPECT_EQ(EntryValue(ThumbnailerEntryText(Render), "MimeType"),
              EntryValue(ReadText(KAVELIN_THUMBNAILER), "MimeType"));
}

// Runs the real program with the user's folders where Home says, no display
// and a running instance beside it (this process), which must hear nothing.
class ThumbnailsOption : public ::testing::Test
{
protected:
    struct Ran
    {
        int Status = -1;
        QString Out, Err;
    };

    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(QDir().mkpath(Home()));
        ASSERT_EQ(Channel.Start({}), TInstanceChannel::TStart::First);
        Channel.SetHandler([this](const QStringList& Pieces) { Told << Pieces; });
        SetEnglishTexts();
    }

    QString Home() const { return Dir.filePath("home"); }

    // Variables: set to a value, or removed (none); XDG_DATA_HOME and
    // XDG_CACHE_HOME are removed unless given.
    Ran Run(const QStringList& Params, const QMap<QString, std::optional<QString>>& Variables = {},
            const QString& Program = KAVELIN_VIEWER)
    {
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            Environment.remove(Name);
        Environment.insert("HOME", Home());
        Environment.insert("XDG_RUNTIME_DIR", Runtime.path());
        // With the X platform and no display, making the window's
        // application object would end the program.
        Environment.insert("QT_QPA_PLATFORM", "xcb");
        for (auto It = Variables.begin(); It != Variables.end(); ++It)
            It.value() ? Environment.insert(It.key(), *It.value()) : Environment.remove(It.key());
        QProcess Viewer;
        Viewer.setProcessEnvironment(Environment);
        Viewer.setWorkingDirectory(Dir.path()); // where a relative folder would land
        Viewer.start(Program, Params);
        EXPECT_TRUE(Viewer.waitForStarted());
        EXPECT_TRUE(QTest::qWaitFor([&] { return Viewer.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(Viewer.exitStatus(), QProcess::NormalExit);
        return {Viewer.exitCode(), QString::fromLocal8Bit(Viewer.readAllStandardOutput()),
                QString::fromLocal8Bit(Viewer.readAllStandardError())};
    }

    QTemporaryDir Dir;
    QTemporaryDir Runtime;
    TLocalChannel Channel{Runtime.path()};
    QList<QStringList> Told;
};

TEST_F(ThumbnailsOption, PutsAndRemovesTheUserEntryInTheUsersFolders)
{
    const QString Elsewhere = Dir.filePath("elsewhere");
    const struct
    {
        std::optional<QString> DataHome, CacheHome;
        QString Data, Cache; // where they are then
    } Cases[] = {
        {std::nullopt, std::nullopt, Home() + "/.local/share", Home() + "/.cache"},
        {Elsewhere + "/data", Elsewhere + "/cache", Elsewhere + "/data", Elsewhere + "/cache"},
        // Relative and empty values are ignored.
        {QString("data"), QString("cache"), Home() + "/.local/share", Home() + "/.cache"},
        {QString(""), QString(""), Home() + "/.local/share", Home() + "/.cache"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE((Case.Data + " " + Case.Cache).toStdString());
        QMap<QString, std::optional<QString>> Variables;
        if (Case.DataHome)
            Variables["XDG_DATA_HOME"] = Case.DataHome;
        if (Case.CacheHome)
            Variables["XDG_CACHE_HOME"] = Case.CacheHome;
        const QString Entry = Case.Data + "/thumbnailers/kavelin.thumbnailer";
        const QString Bmp = fixture::WriteFailureRecord(Case.Cache, "1.png", "file:///scans/sky.bmp");
        const QString Png = fixture::WriteFailureRecord(Case.Cache, "2.png", "file:///scans/sky.png");

        Ran On = Run({"--thumbnails", "on"}, Variables);
        EXPECT_EQ(On.Status, 0) << On.Err.toStdString();
        EXPECT_EQ(On.Out, ThumbnailerReport({true, Entry, Render, false, 1}) + "\n");
        EXPECT_EQ(ReadText(Entry), ThumbnailerEntryText(Render));
        EXPECT_FALSE(QFile::exists(Bmp));
        EXPECT_TRUE(QFile::exists(Png));
        struct stat Made;
        ASSERT_EQ(::stat(QFile::encodeName(Case.Data + "/thumbnailers").constData(), &Made), 0);
        EXPECT_EQ(Made.st_mode & 0777, 0700u) << "for the user alone";

        Ran Off = Run({"--thumbnails=off"}, Variables);
        EXPECT_EQ(Off.Status, 0) << Off.Err.toStdString();
        EXPECT_EQ(Off.Out, ThumbnailerReport({false, Entry, {}, true, 0}) + "\n");
        EXPECT_FALSE(QFileInfo::exists(Entry));
        Ran Again = Run({"--thumbnails", "off"}, Variables);
        EXPECT_EQ(Again.Status, 0);
        EXPECT_EQ(Again.Out, ThumbnailerReport({false, Entry, {}, false, 0}) + "\n");
        EXPECT_TRUE(QFile::exists(Png));
    }
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("data")));
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("cache")));
    QTest::qWait(50);
    EXPECT_TRUE(Told.isEmpty()) << "the running instance was told";
}

TEST_F(ThumbnailsOption, ChangesNothingWhenItCannotDoItsJob)
{
    const QString Entry = Home() + "/.local/share/thumbnailers/kavelin.thumbnailer";
    const QString Record = fixture::WriteFailureRecord(Home() + "/.cache", "1.png", "file:///scans/sky.bmp");

    // What is no "on" or "off" is a usage error.
    const QStringList Wrong[] = {
        {"--thumbnails"}, {"--thumbnails", "maybe"}, {"--thumbnails", "ON"}, {"--thumbnails="},
        {"--thumbnails", "on", "off"}, {"--thumbnails", "on", "a.bmp"},
    };
    for (const QStringList& Params : Wrong) {
        SCOPED_TRACE(Params.join(' ').toStdString());
        const Ran Refused = Run(Params);
        EXPECT_EQ(Refused.Status, 2);
        EXPECT_TRUE(Refused.Out.isEmpty());
        EXPECT_TRUE(Refused.Err.contains("Usage: kavelin --thumbnails on|off")) << Refused.Err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(Home() + "/.local"));

    // No home folder to find the user's folders in.
    Ran NoHome = Run({"--thumbnails", "on"}, {{"HOME", QString("home")}});
    EXPECT_EQ(NoHome.Status, 1);
    EXPECT_EQ(NoHome.Err, "kavelin: " + sHomeUnknown + "\n");

    // No kavelin-render beside the program.
    const QString Alone = Dir.filePath("alone/kavelin");
    ASSERT_TRUE(QDir().mkpath(Dir.filePath("alone")));
    ASSERT_TRUE(QFile::copy(KAVELIN_VIEWER, Alone));
    Ran NoRender = Run({"--thumbnails", "on"}, {}, Alone);
    EXPECT_EQ(NoRender.Status, 1);
    EXPECT_EQ(NoRender.Err, "kavelin: " + FormatText(sRenderNotFound, Dir.filePath("alone/kavelin-render")) + "\n");

    // A folder in the entry's place.
    ASSERT_TRUE(QDir().mkpath(Entry));
    for (const char* Value : {"on", "off"}) {
        Ran Folder = Run({"--thumbnails", Value});
        EXPECT_EQ(Folder.Status, 1);
        EXPECT_EQ(Folder.Err, "kavelin: " + FormatText(sIsFolder, Entry) + "\n");
        EXPECT_TRUE(QFileInfo(Entry).isDir());
    }
    EXPECT_TRUE(QFile::exists(Record)) << "failures are cleared only with the entry";
}

// The entry written by a kavelin installed in a folder whose name holds what
// a command line treats specially, run as a file manager runs it: the
// thumbnail is made.
TEST_F(ThumbnailsOption, TheEntryRunsTheRenderBesideTheProgram)
{
    const QString Folder = Dir.filePath("My $HOME \"100%\" `x` it's\\n");
    ASSERT_TRUE(QDir().mkpath(Folder));
    for (const QString& Program : {QString(KAVELIN_VIEWER), Render})
        ASSERT_TRUE(QFile::copy(Program, Folder + "/" + QFileInfo(Program).fileName()));
    const Ran On = Run({"--thumbnails", "on"}, {}, Folder + "/kavelin");
    ASSERT_EQ(On.Status, 0) << On.Err.toStdString();
    const QString Entry = ReadText(Home() + "/.local/share/thumbnailers/kavelin.thumbnailer");

    fixture::Bmp Scan;
    Scan.Width = 300;
    Scan.Height = 200;
    Scan.Pixel = [](int X, int Y) { return static_cast<std::uint32_t>(X * 0x010203 + Y * 0x030201); };
    const QString Picture = Dir.filePath("picture 1.bmp");
    fixture::WriteFile(Picture.toStdString(), fixture::Encode(Scan));
    const QString Thumbnail = Dir.filePath("thumbnail.png");
    const QString Uri = QUrl::fromLocalFile(Picture).toString(QUrl::FullyEncoded);
    const QStringList Arguments = ExecArguments(EntryValue(Entry, "Exec"), {{'s', "64"}, {'u', Uri}, {'o', Thumbnail}});
    ASSERT_EQ(Arguments.size(), 5);
    EXPECT_EQ(Arguments[0], Folder + "/kavelin-render");
    EXPECT_EQ(EntryValue(Entry, "TryExec"), Folder + "/kavelin-render");
    QProcess Thumbnailer;
    Thumbnailer.start(Arguments[0], Arguments.mid(1));
    ASSERT_TRUE(Thumbnailer.waitForFinished());
    EXPECT_EQ(Thumbnailer.exitCode(), 0) << Thumbnailer.readAllStandardError().toStdString();
    const QImage Made(Thumbnail);
    EXPECT_EQ(std::max(Made.width(), Made.height()), 64);
}

TEST(ThumbnailsRequest, OnlyTheOptionWithOnOrOffAsksIt)
{
    using enum ThumbnailsRequest;
    const struct
    {
        QStringList Params;
        ThumbnailsRequest Expected;
    } Cases[] = {
        {{"--thumbnails", "on"}, On},      {{"--thumbnails=on"}, On},          {{"--thumbnails", "off"}, Off},
        {{"--thumbnails=off"}, Off},       {{"--thumbnails"}, Invalid},        {{"--thumbnails="}, Invalid},
        {{"--thumbnails", "1"}, Invalid},  {{"--thumbnails", "on", "x"}, Invalid},
        {{"--thumbnails=on", "x"}, Invalid},
        // Names to open, as always.
        {{}, None},                        {{"a.bmp"}, None},                  {{"a.bmp", "--thumbnails", "on"}, None},
        {{"--thumbnailsx"}, None},         {{"--help"}, None},                 {{"-thumbnails", "on"}, None},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ThumbnailsRequestOf(Case.Params), Case.Expected) << Case.Params.join(' ').toStdString();
}

// The failure records of BMP files go, whoever made them; everything else
// stays: records of other files, what is no record, what is no regular file
// of this user, and whatever a link leads to.
TEST(ThumbnailFailures, OnlyTheRecordsOfBmpFilesOfThisUserAreRemoved)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Cache = Dir.filePath("cache");
    const QString Outside = Dir.filePath("outside");
    const QString OutsideRecord = fixture::WriteThumbnailRecord(Outside + "/x.png", {{"Thumb::URI", "file:///x.bmp"}});
    enum Kind { Record, NotPng, LinkToRecord, LinkToFolder, Fifo };
    const QString Gnome = "thumbnails/fail/gnome-thumbnail-factory/";
    const struct
    {
        QString Path; // in the cache
        Kind Made;
        QString Uri, Type; // a record's texts (no Type: none noted)
        bool Removed;
    } Cases[] = {
        {Gnome + "a.png", Record, "file:///scans/a.bmp", {}, true},
        {Gnome + "b.png", Record, "file:///scans/B.BMP", {}, true},
        {Gnome + "c.png", Record, "file:///my%20scans/c%2Ebmp", {}, true},
        {Gnome + "d.png", Record, "file:///scans/d.dib", {}, true},
        {"thumbnails/fail/another-maker/e.png", Record, "smb://server/scans/e.bmp", {}, true},
        // Texts longer than 40 characters Qt writes compressed, and those
        // that are no Latin-1 in UTF-8, as other makers may.
        {"thumbnails/fail/another-maker/f.png", Record, "file:///home/someone/scans/of/the/northern/sky/f.bmp", {},
         true},
        {"thumbnails/fail/another-maker/g.png", Record, "file:///сканы/небо.bmp", {}, true},
        {"thumbnails/fail/another-maker/h.png", Record, "file:///сканы/северное/небо/снимок/номер/один.bmp", {}, true},
        {"thumbnails/fail/another-maker/i.png", Record, "file:///home/someone/scans/of/the/northern/sky/i.png", {},
         false},
        // The type its maker noted decides.
        {Gnome + "j.png", Record, "file:///scans/scan", "image/bmp", true},
        {Gnome + "k.png", Record, "file:///scans/k.bmp", "image/png", false},
        // Records of other files, and files that are no record of one.
        {Gnome + "l.png", Record, "file:///scans/l.png", {}, false},
        {Gnome + "m.png", Record, "file:///scans/m.bmp.txt", {}, false},
        {Gnome + "n.png", Record, {}, {}, false},
        {Gnome + "o.png", NotPng, "file:///scans/o.bmp", {}, false},
        // Not in a maker's folder.
        {"thumbnails/fail/p.png", Record, "file:///scans/p.bmp", {}, false},
        // Links are not followed: neither a record's nor a maker's folder's.
        {Gnome + "q.png", LinkToRecord, {}, {}, false},
        {"thumbnails/fail/linked-maker", LinkToFolder, {}, {}, false},
        // A FIFO is never opened (which would wait for a writer).
        {Gnome + "r.png", Fifo, {}, {}, false},
        // Thumbnails that were made stay.
        {"thumbnails/normal/s.png", Record, "file:///scans/s.bmp", {}, false},
    };
    auto Exists = [](const QString& Path) { return QFileInfo(Path).isSymLink() || QFileInfo::exists(Path); };
    int Expected = 0;
    for (const auto& Case : Cases) {
        const QString Path = Cache + "/" + Case.Path;
        QDir().mkpath(QFileInfo(Path).path());
        QList<QPair<QString, QString>> Texts = {{"Software", "a maker"}};
        if (!Case.Uri.isEmpty())
            Texts << QPair<QString, QString>("Thumb::URI", Case.Uri);
        if (!Case.Type.isEmpty())
            Texts << QPair<QString, QString>("Thumb::Mimetype", Case.Type);
        switch (Case.Made) {
        case Record: fixture::WriteThumbnailRecord(Path, Texts); break;
        case NotPng: {
            const QByteArray Text = Case.Uri.toUtf8();
            fixture::WriteFile(Path.toStdString(), std::vector<std::uint8_t>(Text.begin(), Text.end()));
            break;
        }
        case LinkToRecord: QFile::link(OutsideRecord, Path); break;
        case LinkToFolder: QFile::link(Outside, Path); break;
        case Fifo: ::mkfifo(QFile::encodeName(Path).constData(), 0600); break;
        }
        ASSERT_TRUE(Exists(Path)) << Case.Path.toStdString();
        Expected += Case.Removed;
    }
    // Another user's record, where this test may give one away.
    const QString Others = fixture::WriteFailureRecord(Cache, "t.png", "file:///scans/t.bmp");
    const bool GivenAway = ::chown(QFile::encodeName(Others).constData(), 4242, 4242) == 0;

    EXPECT_EQ(ClearBmpThumbnailFailures(Cache), Expected + (GivenAway ? 0 : 1));
    for (const auto& Case : Cases)
        EXPECT_EQ(Exists(Cache + "/" + Case.Path), !Case.Removed) << Case.Path.toStdString();
    EXPECT_TRUE(QFile::exists(OutsideRecord));
    EXPECT_EQ(QFile::exists(Others), GivenAway);

    // A fail folder that is a link is not followed either.
    const QString Linked = Dir.filePath("linked-cache");
    QDir().mkpath(Linked + "/thumbnails");
    fixture::WriteThumbnailRecord(Outside + "/fail/maker/u.png", {{"Thumb::URI", "file:///scans/u.bmp"}});
    QFile::link(Outside + "/fail", Linked + "/thumbnails/fail");
    EXPECT_EQ(ClearBmpThumbnailFailures(Linked), 0);
    EXPECT_TRUE(QFile::exists(Outside + "/fail/maker/u.png"));
    // No cache at all.
    EXPECT_EQ(ClearBmpThumbnailFailures(Dir.filePath("none")), 0);
}

// A link in the entry's place is replaced by a file of the entry's own, or
// removed, and what it led to stays as it was.
TEST(UserThumbnailer, ALinkInTheEntrysPlaceIsNeverWrittenThrough)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    fixture::ScopedEnvironment Environment;
    Environment.Set("XDG_DATA_HOME", Dir.filePath("data"));
    Environment.Set("XDG_CACHE_HOME", Dir.filePath("cache"));
    SetEnglishTexts();
    const QString Entry = Dir.filePath("data/thumbnailers/kavelin.thumbnailer");
    ASSERT_EQ(UserThumbnailerPath(), Entry);
    const QString System = Dir.filePath("system.thumbnailer");
    fixture::WriteFile(System.toStdString(), {'[', 'x', ']', '\n'});
    QDir().mkpath(Dir.filePath("data/thumbnailers"));
    for (const QString& Target : {System, Dir.filePath("gone.thumbnailer")}) {
        SCOPED_TRACE(Target.toStdString());
        for (const bool On : {true, false}) {
            QFile::remove(Entry);
            ASSERT_TRUE(QFile::link(Target, Entry));
            EXPECT_TRUE(UserThumbnailerPresent());
            const ThumbnailerChange Change = ChooseThumbnailer(On, ProgramFolder);
            EXPECT_TRUE(Change.WasThere);
            EXPECT_EQ(QFileInfo(Entry).isSymLink(), false);
            EXPECT_EQ(ReadText(Entry), On ? ThumbnailerEntryText(Render) : QString());
            EXPECT_EQ(UserThumbnailerPresent(), On);
            EXPECT_EQ(ReadText(System), "[x]\n");
        }
    }
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("gone.thumbnailer")));
}

// A program folder whose name is no valid text cannot be named in an entry,
// which holds text only: nothing is written.
TEST(UserThumbnailer, AProgramFolderNamedByNoValidTextIsRefused)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    fixture::ScopedEnvironment Environment;
    Environment.Set("XDG_DATA_HOME", Dir.filePath("data"));
    Environment.Set("XDG_CACHE_HOME", Dir.filePath("cache"));
    SetEnglishTexts();
    const QString Entry = UserThumbnailerPath();
    const std::string Odd = QFile::encodeName(Dir.filePath("odd")).toStdString() + "\xff";
    std::filesystem::create_directory(Odd);
    // Qt cannot name it to remove it with the temporary folder.
    const auto RemoveOdd = qScopeGuard([&] { std::filesystem::remove_all(Odd); });
    std::filesystem::copy_file(QFile::encodeName(Render).toStdString(), Odd + "/kavelin-render");
    const QString OddFolder = PathFromNative(Odd);
    try {
        ChooseThumbnailer(true, OddFolder);
        ADD_FAILURE() << "no error";
    } catch (const KavelinError& Error) {
        EXPECT_EQ(QString::fromStdString(Error.what()),
                  FormatText(sPathNotText, ShownPath(OddFolder + "/kavelin-render")));
    }
    EXPECT_FALSE(QFileInfo(Entry).isSymLink() || QFileInfo::exists(Entry));
}

} // namespace
