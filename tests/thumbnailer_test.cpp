// Kavelin's thumbnailer for the user's account: the entry as file managers
// read and run it, and the failure records it clears and those it leaves.

#include "bmp_fixture.h"
#include "folder/paths.h"
#include "texts/texts.h"
#include "thumbnail_fixture.h"
#include "ui/user_thumbnailer.h"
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
