// Nothing is lost when a save or the settings cannot be written, as POSIX
// makes them fail (read-only folders, full disks, FIFOs, sockets, devices,
// links): the user is told, the file that was there stays as it was, and the
// program starts and closes normally however the settings file fails.
//
// The tests run as root as well, whom permission bits do not stop. A folder
// is made read-only with the immutable attribute where the file system allows
// it (root), else with its permission bits; a full disk is a small tmpfs where
// mounting is allowed, and always a limit on the size of written files
// (RLIMIT_FSIZE, with SIGXFSZ ignored, so that writes fail with EFBIG).

#include "hang_guard.h"
#include "folder/paths.h"
#include "nothing_lost_fixture.h"
#include "odd_files.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>

#include <optional>
#include <utility>

#include <cstdio>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using fixture::Contents;

bool CanCreateIn(const QString& Folder)
{
    QFile Probe(QDir(Folder).filePath(".probe"));
    const bool Created = Probe.open(QIODevice::WriteOnly);
    if (Created)
        Probe.remove();
    return Created;
}

// Sets or clears the immutable attribute of Path; false where the file system
// or the user's rights do not allow it.
bool SetImmutable(const QString& Path, bool On)
{
    const int Handle = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_CLOEXEC);
    if (Handle < 0)
        return false;
    int Flags = 0;
    bool Done = ::ioctl(Handle, FS_IOC_GETFLAGS, &Flags) == 0;
    if (Done) {
        Flags = On ? Flags | FS_IMMUTABLE_FL : Flags & ~FS_IMMUTABLE_FL;
        Done = ::ioctl(Handle, FS_IOC_SETFLAGS, &Flags) == 0;
    }
    ::close(Handle);
    return Done;
}

// A folder that nobody, root included, can create files in, until the end of
// the test.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(QString Path) : FPath(std::move(Path))
    {
        QFile::setPermissions(FPath, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (CanCreateIn(FPath))
            FImmutable = SetImmutable(FPath, true);
    }
    ~ReadOnlyFolder()
    {
        if (FImmutable)
            SetImmutable(FPath, false);
        QFile::setPermissions(FPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    bool Works() const { return !CanCreateIn(FPath); }

private:
    QString FPath;
    bool FImmutable = false;
};

// Files written by this process may not grow past Bytes while it lives.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t Bytes)
    {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit Limit = FOld;
        Limit.rlim_cur = Bytes;
        ::setrlimit(RLIMIT_FSIZE, &Limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

// A 64 KiB tmpfs at Path holding a small file old.bmp, then filled up; empty
// Path when mounting is not allowed.
class FullDisk
{
public:
    explicit FullDisk(const QString& Path)
    {
        QDir().mkpath(Path);
        if (::mount("tmpfs", QFile::encodeName(Path).constData(), "tmpfs", 0, "size=64k") != 0)
            return;
        FPath = Path;
        fixture::WriteFile(QDir(Path).filePath("old.bmp"), {'o'});
        QFile Filler(QDir(Path).filePath("filler"));
        if (Filler.open(QIODevice::WriteOnly))
            while (Filler.write(QByteArray(4096, 'x')) == 4096 && Filler.flush()) {
            }
    }
    ~FullDisk()
    {
        if (!FPath.isEmpty())
            ::umount(QFile::encodeName(FPath).constData());
    }
    const QString& Path() const { return FPath; }

private:
    QString FPath;
};

TEST_F(NothingLostTest, SaveIntoAReadOnlyFolderKeepsTheFileThere)
{
    const QString Folder = Dir.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(Folder));
    const QString Existing = fixture::WriteFile(QDir(Folder).filePath("old.bmp"), {'o', 'l', 'd'});
    ReadOnlyFolder Lock(Folder);
    if (!Lock.Works())
        GTEST_SKIP() << "no way to make a folder read-only here";
    for (const QString& Target : {QDir(Folder).filePath("new.bmp"), Existing}) {
        SCOPED_TRACE(Target.toStdString());
        const QByteArray Before = QFile::exists(Target) ? Contents(Target) : QByteArray();
        SaveShownPictureTo(Target);
        ExpectNothingLost(Target, Before, {"old.bmp"});
    }
}

TEST_F(NothingLostTest, SaveOntoAFullDiskKeepsTheFileThere)
{
    // A write cut short by a file size limit, and where mounting is allowed,
    // by a file system that is full.
    const QString Limited = Dir.filePath("limited");
    ASSERT_TRUE(QDir().mkpath(Limited));
    const FullDisk Full(Dir.filePath("full"));
    QStringList Folders = {Limited};
    if (!Full.Path().isEmpty())
        Folders << Full.Path();
    for (const QString& Folder : Folders) {
        const bool ByLimit = Folder == Limited;
        const QString Existing = QDir(Folder).filePath("old.bmp");
        if (ByLimit)
            fixture::WriteFile(Existing, std::vector<std::uint8_t>(3000, 'o'));
        const QStringList FolderBefore = QDir(Folder).entryList(QDir::Files | QDir::Hidden);
        for (const QString& Target : {QDir(Folder).filePath("new.bmp"), Existing}) {
            SCOPED_TRACE((Target + (ByLimit ? " with a file size limit" : " on a full tmpfs")).toStdString());
            const QByteArray Before = QFile::exists(Target) ? Contents(Target) : QByteArray();
            ASSERT_NO_FATAL_FAILURE(ShowPicture());
            {
                std::optional<FileSizeLimit> Limit;
                if (ByLimit)
                    Limit.emplace(4096); // the picture takes 60 KiB
                SaveTo(Target);
            }
            ExpectNothingLost(Target, Before, FolderBefore);
        }
    }
}

// A save onto something that is not a regular file, or onto a link to one, is
// refused and leaves it as it was, without a temporary file. A device made by
// the test stands for /dev/null: a save that replaced it would otherwise
// replace the system's own. (Named without .bmp or .png, a save would make a
// file of that name with the extension instead.)
TEST_F(NothingLostTest, SaveOntoWhatIsNotARegularFileLeavesItThere)
{
    const QString Folder = Dir.filePath("odd");
    ASSERT_TRUE(QDir().mkpath(Folder));
    auto In = [&](const QString& Name) { return QDir(Folder).filePath(Name); };
    ASSERT_TRUE(fixture::MakeFifo(NativePath(In("fifo.bmp"))));
    ASSERT_TRUE(QFile::link(In("fifo.bmp"), In("fifo-link.bmp")));
    ASSERT_TRUE(fixture::MakeSocket(NativePath(In("socket.bmp"))));
    QStringList Targets = {"fifo.bmp", "fifo-link.bmp", "socket.bmp"};
    const bool Device = fixture::MakeNullDevice(NativePath(In("null.bmp")));
    if (Device) {
        ASSERT_TRUE(QFile::link(In("null.bmp"), In("null-link.bmp")));
        Targets << "null.bmp" << "null-link.bmp";
    }
    const auto Everything = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    const QStringList FolderBefore = QDir(Folder).entryList(Everything);
    for (const QString& Name : Targets) {
        SCOPED_TRACE(Name.toStdString());
        const QString Target = In(Name);
        const mode_t Type = fixture::TypeAt(NativePath(Target));
        const QString LinkTarget = QFileInfo(Target).symLinkTarget();
        SaveShownPictureTo(Target);
        ASSERT_EQ(Errors.size(), 1u);
        EXPECT_EQ(Errors[0], QString("Cannot write \"%1\". It is not a regular file.").arg(Target));
        EXPECT_EQ(fixture::TypeAt(NativePath(Target)), Type);
        EXPECT_EQ(QFileInfo(Target).symLinkTarget(), LinkTarget);
        EXPECT_EQ(QDir(Folder).entryList(Everything), FolderBefore) << "no temporary file is left behind";
    }
    EXPECT_EQ(fixture::TypeAt(NativePath(In("fifo.bmp"))), mode_t(S_IFIFO));
    if (Device) {
        EXPECT_EQ(fixture::TypeAt(NativePath(In("null.bmp"))), mode_t(S_IFCHR));
    }

    // A link to nothing is neither replaced nor followed to make a file.
    ASSERT_TRUE(QDir().mkpath(In("elsewhere")));
    ASSERT_TRUE(QFile::link(In("elsewhere/made.bmp"), In("dangling.bmp")));
    SaveShownPictureTo(In("dangling.bmp"));
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], QString("Cannot write \"%1\". It is a symbolic link to a file that does not exist.")
                             .arg(In("dangling.bmp")));
    EXPECT_EQ(fixture::TypeAt(NativePath(In("dangling.bmp"))), mode_t(S_IFLNK));
    EXPECT_FALSE(QFileInfo::exists(In("elsewhere/made.bmp")));

    // A link to a regular file is followed: the file is replaced, the link stays.
    const QString Old = fixture::WriteFile(In("old.bmp"), {'o', 'l', 'd'});
    ASSERT_TRUE(QFile::link(Old, In("old-link.bmp")));
    SaveShownPictureTo(In("old-link.bmp"));
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(QFileInfo(In("old-link.bmp")).symLinkTarget(), Old);
    EXPECT_EQ(QImage(Old).size(), QSize(200, 100));
}

// Lets the window live until it has said Count things (at most 10 s).
void WaitForMessages(const std::vector<ShownMessage>& Messages, std::size_t Count)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return Messages.size() >= Count; }, 10000)) << Messages.size() << " said";
}

// The texts of what the window said, in order; every one a warning.
QStringList Said(const std::vector<ShownMessage>& Messages)
{
    QStringList Texts;
    for (const ShownMessage& M : Messages) {
        EXPECT_EQ(M.Kind, QMessageBox::Warning) << M.Text.toStdString();
        Texts << M.Text;
    }
    return Texts;
}

// A settings file that cannot be read (no INI file, larger than 64 KiB, not
// readable) is not read, and the window says so when it shows; when it
// closes, the file is renamed beside itself, never over an earlier copy, and
// the settings are saved anew. The next start reads them without a word.
TEST_F(NothingLostTest, ASettingsFileThatCannotBeReadIsSaidAndKeptBeforeItIsReplaced)
{
    const QByteArray Ini = "[General]\nsmooth=1\n";
    QByteArray Large = Ini;
    while (Large.size() <= 64 * 1024)
        Large += "; a comment, which the settings may hold\n";
    const QString Kept = SettingsPath + ".unreadable";
    const QString NotIni = QString("Settings file \"%1\" holds no settings that can be read: the default settings are "
                                   "used. When Kavelin closes, the file is renamed to \"%2\" and the settings are "
                                   "saved anew.");
    const QString TooLarge = QString("Settings file \"%1\" is larger than 64 KiB and was not read: the default "
                                     "settings are used. When Kavelin closes, the file is renamed to \"%2\" and the "
                                     "settings are saved anew.");
    struct Case
    {
        const char* What;
        std::function<void(const QString&)> Make;
        QString Said;
    };
    auto Bytes = [](QByteArray Contents) {
        return [Contents](const QString& Path) { fixture::WriteFile(Path, {Contents.begin(), Contents.end()}); };
    };
    std::vector<Case> Cases = {
        {"no INI file", Bytes("This is no settings file.\nsmooth=1\n"), NotIni.arg(SettingsPath, Kept)},
        {"a section never closed", Bytes("[General\nsmooth=1\n"), NotIni.arg(SettingsPath, Kept)},
        {"binary bytes", Bytes(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)), NotIni.arg(SettingsPath, Kept)},
        {"larger than 64 KiB", Bytes(Large), TooLarge.arg(SettingsPath, Kept)},
        {"of 300 MB", [&](const QString& Path) {
             Bytes(Ini)(Path);
             QFile File(Path);
             ASSERT_TRUE(File.resize(300 << 20)); // a hole: it costs no disk
         },
         TooLarge.arg(SettingsPath, Kept)},
    };
    if (::geteuid() != 0) // root reads every file
        Cases.push_back({"not readable", [&](const QString& Path) {
                             Bytes(Ini)(Path);
                             QFile::setPermissions(Path, QFileDevice::WriteOwner);
                         },
                         QString("Settings file \"%1\" cannot be read (Permission denied): the default settings are used. "
                                 "When Kavelin closes, the file is renamed to \"%2\" and the settings are saved anew.")
                             .arg(SettingsPath, Kept)});
    Form->close();
    Form.reset();
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        QFile::remove(Kept);
        QFile::remove(SettingsPath);
        C.Make(SettingsPath);
        const QByteArray Before = Contents(SettingsPath);
        const qint64 Size = QFileInfo(SettingsPath).size();
        Messages.clear();
        NewForm();
        WaitForMessages(Messages, 1);
        EXPECT_EQ(Said(Messages), QStringList{C.Said});
        EXPECT_FALSE(Form->NAnti->isChecked()) << "the defaults";
        Form->NDoAuto->trigger();
        Messages.clear();
        Form->close();
        EXPECT_FALSE(Form->isVisible());
        Form.reset();
        EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();
        EXPECT_EQ(QFileInfo(Kept).size(), Size);
        if (Size < (1 << 20)) {
            QFile::setPermissions(Kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            EXPECT_EQ(Contents(Kept), Before);
        }
        EXPECT_EQ(QSettings(SettingsPath, QSettings::IniFormat).value("doauto").toString(), "1");
        // Read at the next start without a word.
        NewForm();
        QTest::qWait(50);
        EXPECT_TRUE(Messages.empty()) << Messages.front().Text.toStdString();
        EXPECT_TRUE(Form->NDoAuto->isChecked());
        EXPECT_FALSE(Form->NAnti->isChecked()) << "nothing of the file that could not be read";
        Form->close();
        Form.reset();
    }
    // An earlier copy stays: the next one takes a name of its own.
    ASSERT_TRUE(QFileInfo::exists(Kept));
    const QByteArray Earlier = Contents(Kept);
    fixture::WriteFile(SettingsPath, {'n', 'o', '\n'});
    Messages.clear();
    NewForm();
    WaitForMessages(Messages, 1);
    EXPECT_EQ(Said(Messages), QStringList{NotIni.arg(SettingsPath, Kept + ".2")});
    Form->close();
    Form.reset();
    EXPECT_EQ(Contents(Kept), Earlier);
    EXPECT_EQ(Contents(Kept + ".2"), "no\n");
}

// What cannot be read is said when the window shows, what cannot be saved
// when it closes, and the window closes all the same.
TEST_F(NothingLostTest, UnreadableAndUnwritableSettingsFiles)
{
    // A folder where the file should be cannot be read or written.
    const QString Folder = Dir.filePath("as-folder.ini");
    ASSERT_TRUE(QDir().mkpath(Folder));
    // A file in a read-only folder can be read but not replaced.
    const QString Locked = Dir.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(Locked));
    const QString Kept = QDir(Locked).filePath("settings.ini");
    const QByteArray Stored = "[General]\nsmooth=1\nwidth=420\nheight=300\n";
    fixture::WriteFile(Kept, std::vector<std::uint8_t>(Stored.begin(), Stored.end()));
    ReadOnlyFolder Lock(Locked);
    // A file that may not be written, in a folder that may.
    const QString Frozen = Dir.filePath("frozen.ini");
    fixture::WriteFile(Frozen, std::vector<std::uint8_t>(Stored.begin(), Stored.end()));
    QFile::setPermissions(Frozen, QFileDevice::ReadOwner);
    const bool Immutable = SetImmutable(Frozen, true);
    const bool FrozenWorks = !QFile(Frozen).open(QIODevice::ReadWrite);
    // And a file below a file cannot be anything.
    const QString BelowAFile = QDir(fixture::WriteFile(Dir.filePath("plain"), {'x'})).filePath("settings.ini");

    const QString NotRegular = "Settings file \"%1\" is not a regular file: ";
    const QString NotSaved = "The settings could not be saved to \"%1\".";
    const struct
    {
        QString Path;
        bool Readable;          // the stored settings were read
        QStringList AtShow;
        QStringList AtClose;
    } Cases[] = {
        {Folder, false, {(NotRegular + "the default settings are used.").arg(Folder)},
         {(NotRegular + "the settings are not saved.").arg(Folder)}},
        {Kept, true, {}, Lock.Works() ? QStringList{NotSaved.arg(Kept)} : QStringList{}},
        {Frozen, true, {}, FrozenWorks ? QStringList{NotSaved.arg(Frozen)} : QStringList{}},
        {BelowAFile, false, {}, {NotSaved.arg(BelowAFile)}},
    };
    Form->close(); // with the settings of the fixture
    Form.reset();
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Path.toStdString());
        TKavelin10_MainForm::SetSettingsFile(C.Path);
        Messages.clear();
        NewForm();
        EXPECT_TRUE(Form->isVisible());
        if (C.AtShow.isEmpty())
            QTest::qWait(50);
        else
            WaitForMessages(Messages, C.AtShow.size());
        EXPECT_EQ(Said(Messages), C.AtShow);
        EXPECT_EQ(Form->NAnti->isChecked(), C.Readable) << "the readable settings were read";
        Form->NAnti->setChecked(false);
        Messages.clear();
        Form->close();
        EXPECT_FALSE(Form->isVisible());
        Form.reset();
        EXPECT_EQ(Said(Messages), C.AtClose);
        EXPECT_TRUE(Errors.empty());
    }
    EXPECT_TRUE(QFileInfo(Folder).isDir());
    if (Lock.Works()) {
        EXPECT_EQ(Contents(Kept), Stored);
    }
    if (FrozenWorks) {
        EXPECT_EQ(Contents(Frozen), Stored);
    }
    if (Immutable)
        SetImmutable(Frozen, false);
    EXPECT_EQ(Contents(Dir.filePath("plain")), "x");
}

// Standard error of this process goes to the file at Path while this lives.
class StandardErrorCapture
{
public:
    explicit StandardErrorCapture(QString Path) : FPath(std::move(Path))
    {
        std::fflush(stderr);
        FSaved = ::dup(STDERR_FILENO);
        const int File = ::open(QFile::encodeName(FPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(File, STDERR_FILENO);
        ::close(File);
    }
    ~StandardErrorCapture()
    {
        std::fflush(stderr);
        ::dup2(FSaved, STDERR_FILENO);
        ::close(FSaved);
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    QString Text() const
    {
        std::fflush(stderr);
        return QString::fromLocal8Bit(Contents(FPath));
    }

private:
    QString FPath;
    int FSaved = -1;
};

// A FIFO, a socket or a device in place of the settings file, or of the lock
// file that the store writes beside it, is neither read nor written, and
// never waited on: the window starts with the default settings and closes,
// it says so on standard error, and what was there stays.
TEST_F(NothingLostTest, SettingsOnWhatIsNoRegularFileAreNeitherReadNorWritten)
{
    const QString Folder = Dir.filePath("odd");
    ASSERT_TRUE(QDir().mkpath(Folder));
    auto In = [&](const QString& Name) { return QDir(Folder).filePath(Name); };
    ASSERT_TRUE(fixture::MakeFifo(NativePath(In("fifo.ini"))));
    ASSERT_TRUE(fixture::MakeSocket(NativePath(In("socket.ini"))));
    ASSERT_TRUE(QFile::link(In("fifo.ini"), In("fifo-link.ini")));
    const QByteArray Stored = "[General]\nsmooth=1\n";
    fixture::WriteFile(In("locked.ini"), std::vector<std::uint8_t>(Stored.begin(), Stored.end()));
    ASSERT_TRUE(fixture::MakeFifo(NativePath(In("locked.ini.lock"))));
    struct Case
    {
        QString Path;
        QString Odd; // the file that is no regular file
    };
    std::vector<Case> Cases = {{In("fifo.ini"), In("fifo.ini")},
                               {In("socket.ini"), In("socket.ini")},
                               {In("fifo-link.ini"), In("fifo-link.ini")},
                               {In("locked.ini"), In("locked.ini.lock")}};
    if (fixture::MakeNullDevice(NativePath(In("null.ini"))))
        Cases.push_back({In("null.ini"), In("null.ini")});
    Form->close(); // with the settings of the fixture
    Form.reset();
    const fixture::HangGuard Guard;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path.toStdString());
        TKavelin10_MainForm::SetSettingsFile(C.Path);
        const mode_t Type = fixture::TypeAt(NativePath(C.Path));
        const mode_t OddType = fixture::TypeAt(NativePath(C.Odd));
        const StandardErrorCapture Said(Dir.filePath("stderr.txt"));
        Messages.clear();
        NewForm();
        EXPECT_TRUE(Form->isVisible());
        WaitForMessages(Messages, 1);
        EXPECT_FALSE(Form->NAnti->isChecked()) << "the defaults";
        EXPECT_TRUE(Form->NEn->isChecked()) << "the defaults";
        Form->NDoAuto->trigger();
        Form->close();
        Form.reset();
        EXPECT_EQ(fixture::TypeAt(NativePath(C.Path)), Type);
        EXPECT_EQ(fixture::TypeAt(NativePath(C.Odd)), OddType);
        const QString Read = QString("Settings file \"%1\" is not a regular file: the default settings are used.").arg(C.Odd);
        const QString Saved = QString("Settings file \"%1\" is not a regular file: the settings are not saved.").arg(C.Odd);
        EXPECT_EQ(Said.Text(), "kavelin: " + Read + "\nkavelin: " + Saved + "\n");
        EXPECT_TRUE(Errors.empty());
        // The window says it too: when it shows, and when it closes.
        EXPECT_EQ(::Said(Messages), QStringList({Read, Saved}));
    }
    EXPECT_EQ(Contents(In("locked.ini")), Stored);
}

// The real program, its settings file a FIFO: it starts with the defaults and
// says so, so its single-instance channel answers, and a second start hands
// its file over and ends.
TEST_F(NothingLostTest, AFifoAsTheSettingsFileHoldsUpNoStart)
{
    const QString Config = Dir.filePath("config");
    ASSERT_TRUE(QDir().mkpath(Config + "/Norvast"));
    const QString Fifo = Config + "/Norvast/Kavelin.conf";
    ASSERT_TRUE(fixture::MakeFifo(NativePath(Fifo)));
    const QString Runtime = Dir.filePath("runtime");
    ASSERT_TRUE(QDir().mkpath(Runtime));
    ASSERT_TRUE(QFile::setPermissions(Runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert("XDG_CONFIG_HOME", Config);
    Environment.insert("XDG_RUNTIME_DIR", Runtime);
    Environment.insert("QT_QPA_PLATFORM", "offscreen");
    // The first start; a start that hangs is ended when its QProcess goes.
    QProcess First;
    First.setProcessEnvironment(Environment);
    First.start(KAVELIN_VIEWER, {});
    ASSERT_TRUE(First.waitForStarted());
    const QString Said =
        QString("kavelin: Settings file \"%1\" is not a regular file: the default settings are used.\n").arg(Fifo);
    QByteArray Err;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            Err += First.readAllStandardError();
            return Err.contains(Said.toLocal8Bit()) || First.state() == QProcess::NotRunning;
        },
        20000))
        << Err.toStdString();
    EXPECT_EQ(First.state(), QProcess::Running) << Err.toStdString();

    QProcess Second;
    Second.setProcessEnvironment(Environment);
    Second.start(KAVELIN_VIEWER, {Write("shown.bmp", Picture(5, 5))});
    ASSERT_TRUE(Second.waitForStarted());
    EXPECT_TRUE(Second.waitForFinished(20000)) << "the first start did not take the file";
    EXPECT_EQ(Second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Second.exitCode(), 0) << Second.readAllStandardError().toStdString();
    EXPECT_EQ(fixture::TypeAt(NativePath(Fifo)), mode_t(S_IFIFO));
    First.kill();
    First.waitForFinished(5000);
}

} // namespace
