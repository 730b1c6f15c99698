// The platform file: reading at any position, what is refused, replacing
// files, pixel memory and names. The same tests run on Linux and, built for
// Windows, under wine.

#include "platform/platform.h"
#include "texts/messages.h"
#include "viewer/kavelin_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// The UTF-8 bytes of a path, as the core takes paths on every system.
std::string Utf8Of(const fs::path& Path)
{
    // A char8_t string doesn't convert to std::string, so its bytes are copied one by one.
    // Path.string() would give them in the system's code page on Windows.
    const std::u8string Text = Path.u8string();
    return {Text.begin(), Text.end()};
}

std::vector<std::uint8_t> Contents(const fs::path& Path)
{
    // Binary, as text mode on Windows would change line ends. A file that can't be opened comes
    // back as an empty vector, not as an error.
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

void Store(const fs::path& Path, const std::vector<std::uint8_t>& Bytes)
{
    // The stream is a temporary: it closes at the end of this statement, so the bytes are in the
    // file before the next line of a test runs. A failed write isn't reported here.
    std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()),
                                                static_cast<std::streamsize>(Bytes.size()));
}

// Hands Bytes on in one piece.
std::function<void(const platform::WriteBytes&)> Producing(const std::vector<std::uint8_t>& Bytes)
{
    // Bytes is captured by copy, so the function may outlive the vector it was made from.
    return [Bytes](const platform::WriteBytes& Out) { Out(Bytes.data(), Bytes.size()); };
}

// A folder of its own for each test, removed after it.
class Platform : public testing::Test
{
protected:
    void SetUp() override
    {
        // Named after the test, and apart from another run of it.
        const testing::TestInfo* Test = testing::UnitTest::GetInstance()->current_test_info();
        FFolder = fs::temp_directory_path() /
                  (std::string("kavelin-platform-") + Test->name() + "-" + std::to_string(std::random_device()()));
        // Does nothing when there is no such folder. Each test counts on starting with an empty
        // one, as Entries is compared with exact lists.
        fs::remove_all(FFolder);
        fs::create_directories(FFolder);
    }
    // Runs after a failed or skipped test too. remove_all deletes links without following them, so
    // links that lead back up the tree do no harm.
    void TearDown() override { fs::remove_all(FFolder); }

    // Name must be relative: an absolute one would replace FFolder in the join.
    fs::path In(const fs::path& Name) const { return FFolder / Name; }
    std::string PathOf(const fs::path& Name) const { return Utf8Of(In(Name)); }

    // The names in the folder, as UTF-8.
    std::vector<std::string> Entries() const
    {
        // Lists folders and links by their own names, and nothing inside subfolders, so a leftover
        // temporary file beside the output would show up here.
        std::vector<std::string> Names;
        for (const fs::directory_entry& Entry : fs::directory_iterator(FFolder))
            Names.push_back(Utf8Of(Entry.path().filename()));
        // A directory iterator promises no order; sorting lets tests compare with a fixed list.
        std::sort(Names.begin(), Names.end());
        return Names;
    }

    fs::path FFolder;
};

// 18 bytes. The zero at index 2 and the values above 127 would show up code that treats contents
// as a C string or as text.
const std::vector<std::uint8_t> Bytes{'B', 'M', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 250, 251, 252, 253, 254, 255};

TEST_F(Platform, ReadsAtEveryPositionAndAnythingAtOrPastTheEndReadsNothing)
{
    Store(In("a.bmp"), Bytes);
    platform::ReadOnlyFile File(PathOf("a.bmp"));
    EXPECT_EQ(File.Size(), Bytes.size());
    struct Case
    {
        std::uint64_t Position;
        std::size_t Count;
        // How many bytes the read must return, which may be fewer than Count, and is 0 at or past
        // the end.
        std::size_t Expected;
    };
    // With 18 bytes, a read of 100 at position 10 gives 8. The last three positions stand around
    // the largest signed 64-bit offset: 2^63 and above would turn negative in a signed type.
    const Case Cases[] = {
        {0, Bytes.size(), Bytes.size()},
        {3, 4, 4},
        {10, 100, Bytes.size() - 10}, // only up to the end
        {Bytes.size(), 1, 0},
        {std::uint64_t{1} << 32, 4, 0}, // beyond 4 GiB
        {(std::uint64_t{1} << 63) - 1, 4, 0},
        {std::uint64_t{1} << 63, 4, 0}, // past what a file can hold
        {UINT64_MAX, 4, 0},
    };
    for (const Case& C : Cases) {
        // 0xEE doesn't occur in Bytes, so a byte the read didn't fill can't pass for one of the
        // file's.
        std::vector<std::uint8_t> Buffer(C.Count, 0xEE);
        ASSERT_EQ(File.ReadAt(C.Position, Buffer.data(), C.Count), C.Expected) << C.Position;
        for (std::size_t I = 0; I < C.Expected; ++I)
            EXPECT_EQ(Buffer[I], Bytes[C.Position + I]) << C.Position << " + " << I;
        // A read that tells whether its bytes were in memory reads the same;
        // those of a file just written are, where the system tells.
        std::vector<std::uint8_t> Told(C.Count, 0xEE);
        // Starts as true, so that a short read passes the check below only if ReadHeld itself sets
        // it to false.
        bool Held = true;
        ASSERT_EQ(File.ReadHeld(C.Position, Told.data(), C.Count, Held), C.Expected) << C.Position;
        // Compares whole buffers, the unread tail included: for the read of 100 at position 10,
        // the 92 bytes after the first 8 must be alike in both, so a stray write by one call
        // shows.
        EXPECT_EQ(Told, Buffer) << C.Position;
        if (C.Expected == C.Count)
            EXPECT_EQ(Held, platform::ReadOnlyFile::TellsHeld()) << C.Position;
        else
            EXPECT_FALSE(Held) << C.Position;
    }
    File.WillNeed(0, Bytes.size()); // a hint only
}

TEST_F(Platform, ReadsFromSeveralThreadsAtOnceEachGetTheirOwnBytes)
{
    // More threads than a file keeps handles for, each reading slices of
    // its own while the others read theirs.
    std::vector<std::uint8_t> Large(1 << 20);
    // I * 7 alone would repeat every 256 bytes; I >> 9 shifts the pattern by one every 512, so it
    // comes round only after 128 KiB. Byte 0 is 0 and byte 512 is 3585 mod 256 = 1, so bytes from
    // a wrong position are noticed.
    for (std::size_t I = 0; I < Large.size(); ++I)
        Large[I] = static_cast<std::uint8_t>(I * 7 + (I >> 9));
    Store(In("large.bmp"), Large);
    platform::ReadOnlyFile File(PathOf("large.bmp"));
    // Atomic because the six threads all add to it; it is checked once, after they have ended.
    std::atomic<int> Wrong = 0;
    std::vector<std::thread> Readers;
    // T is captured by value: the loop changes its own T while the threads are starting. The rest
    // is captured by reference and lives until the joins below.
    for (int T = 0; T < 6; ++T)
        Readers.emplace_back([&, T] {
            // Seeded with the thread's number: the slices differ between threads but are the same
            // in each run.
            std::mt19937 Random(static_cast<unsigned>(T));
            std::vector<std::uint8_t> Buffer(64 << 10);
            for (int R = 0; R < 200; ++R) {
                const std::size_t At = Random() % Large.size();
                // From 1 to 65536 bytes. Near the end of the file the slice reaches past it, and
                // then only Large.size() - At bytes are expected, at least one.
                const std::size_t Count = 1 + Random() % Buffer.size();
                const std::size_t Got = File.ReadAt(At, Buffer.data(), Count);
                // The count is checked first; the comparison runs only when Got is right, so it
                // stays within both buffers.
                if (Got != std::min(Count, Large.size() - At) ||
                    !std::equal(Buffer.begin(), Buffer.begin() + static_cast<std::ptrdiff_t>(Got),
                                Large.begin() + static_cast<std::ptrdiff_t>(At)))
                    ++Wrong;
            }
        });
    // A std::thread destroyed without being joined ends the program, and Wrong is final only after
    // the last join.
    for (std::thread& T : Readers)
        T.join();
    EXPECT_EQ(Wrong.load(), 0);
}

TEST_F(Platform, OpeningRefusesFoldersAndNamesMissingFiles)
{
    fs::create_directory(In("folder.bmp"));
    try {
        platform::ReadOnlyFile File(PathOf("folder.bmp"));
        FAIL() << "a folder was opened";
    } catch (const KavelinError& Error) {
        // This message names the folder by its last part alone, not by the whole path that was
        // passed in.
        EXPECT_EQ(Error.what(), FormatText(Message(TextId::sNotRegularFile), "folder.bmp"));
    }
    try {
        platform::ReadOnlyFile File(PathOf("missing.bmp"));
        FAIL() << "a missing file was opened";
    } catch (const KavelinError& Error) {
        // The system's reason differs between systems, so only the fixed beginning is compared,
        // and then that some text follows it.
        const std::string Start = "Cannot open file \"" + PathOf("missing.bmp") + "\". ";
        EXPECT_EQ(std::string(Error.what()).substr(0, Start.size()), Start);
        EXPECT_GT(std::string(Error.what()).size(), Start.size()) << "the system's reason";
    }
}

TEST_F(Platform, KindOfTellsFilesFoldersAndWhatIsMissing)
{
    Store(In("a.bmp"), Bytes);
    fs::create_directory(In("folder"));
    EXPECT_EQ(platform::KindOf(PathOf("a.bmp")), platform::PathKind::RegularFile);
    EXPECT_EQ(platform::KindOf(PathOf("folder")), platform::PathKind::Directory);
    EXPECT_EQ(platform::KindOf(PathOf("missing.bmp")), platform::PathKind::Missing);
    EXPECT_EQ(platform::KindOf(""), platform::PathKind::Missing);
    EXPECT_EQ(platform::KindOf(PathOf(std::string(5000, 'a'))), platform::PathKind::Missing); // no file has such a name
#ifndef _WIN32
    // A link to nothing leads nowhere; a loop of links is there, but leads
    // to nothing that has a kind.
    fs::create_symlink(In("missing.bmp"), In("dangling.bmp"));
    // The first link is made before its target exists, which a symbolic link allows; the second
    // closes the loop.
    fs::create_symlink(In("loop-b.bmp"), In("loop-a.bmp"));
    fs::create_symlink(In("loop-a.bmp"), In("loop-b.bmp"));
    EXPECT_EQ(platform::KindOf(PathOf("dangling.bmp")), platform::PathKind::Missing);
    EXPECT_EQ(platform::KindOf(PathOf("loop-a.bmp")), platform::PathKind::Unresolved);
    // Here the loop lies in the folder part of the path, not in its last name.
    EXPECT_EQ(platform::KindOf(PathOf("loop-a.bmp/a.bmp")), platform::PathKind::Unresolved);
#endif
}

// A folder lists its regular files and its links to them, hidden ones too;
// on POSIX systems also names that are no valid text, byte for byte.
TEST_F(Platform, AFolderListsItsRegularFilesAndLinksToThem)
{
    Store(In("a.bmp"), Bytes);
    Store(In(".hidden.bmp"), Bytes);
    fs::create_directory(In("folder.bmp"));
    // Must not be listed: the listing doesn't go down into subfolders.
    Store(In("folder.bmp/inside.bmp"), Bytes);
    std::vector<std::string> Expected = {".hidden.bmp", "a.bmp"};
#ifndef _WIN32
    // Of the three links only this one leads to a regular file and is expected; the dangling one
    // and the one to a folder are left out.
    fs::create_symlink(In("a.bmp"), In("link.bmp"));
    fs::create_symlink(In("gone.bmp"), In("dangling.bmp"));
    fs::create_directory_symlink(In("folder.bmp"), In("folder-link.bmp"));
    ASSERT_EQ(::mkfifo(PathOf("fifo.bmp").c_str(), 0600), 0); // opening it would wait for a writer
    // The byte 0xFF never occurs in valid UTF-8, so a listing that converted names to text would
    // lose or change this one.
    Store(In("bad\xff.bmp"), Bytes);
    Expected.insert(Expected.end(), {"bad\xff.bmp", "link.bmp"});
#endif
    std::vector<std::string> Names = platform::RegularFilesIn(Utf8Of(FFolder));
    // Both lists are sorted, so the order in which RegularFilesIn returns names is left open.
    std::sort(Names.begin(), Names.end());
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Names, Expected);
    // A delimiter at the end of the folder's name must make no difference.
    EXPECT_EQ(platform::RegularFilesIn(Utf8Of(FFolder) + "/").size(), Expected.size());
    // A missing folder, a file in place of a folder and an empty name each give an empty list, not
    // an exception.
    EXPECT_TRUE(platform::RegularFilesIn(PathOf("missing")).empty());
    EXPECT_TRUE(platform::RegularFilesIn(PathOf("a.bmp")).empty());
    EXPECT_TRUE(platform::RegularFilesIn("").empty());
}

// A file has one identity under every name that leads to it; another file,
// even one with the same bytes, has another.
TEST_F(Platform, StatusGivesTheSizeAndOneIdentityUnderEveryName)
{
    Store(In("a.bmp"), Bytes);
    Store(In("copy.bmp"), Bytes);
    fs::create_directory(In("folder"));
    // A hard link is a second name of the same file, not a copy, so it must share the identity of
    // a.bmp.
    fs::create_hard_link(In("a.bmp"), In("folder/hard.bmp"));
    const platform::PathStatus A = platform::StatusOf(PathOf("a.bmp"));
    EXPECT_EQ(A.Kind, platform::PathKind::RegularFile);
    EXPECT_EQ(A.Size, Bytes.size());
    // Must stop the test here: were A.Identity empty, the comparisons below would also pass for
    // names whose status has none.
    ASSERT_TRUE(A.Identity.has_value());
    // Joining paths doesn't simplify them, so the "..", and "." reach StatusOf as written.
    std::vector<std::string> Names = {PathOf("folder/hard.bmp"), PathOf("folder/../a.bmp"), PathOf("./a.bmp")};
#ifdef _WIN32
    Names.push_back(PathOf("A.BMP"));
    // make_preferred turns the slashes into backslashes, so this name is spelled with backslashes
    // throughout.
    Names.push_back(Utf8Of(In("folder").make_preferred()) + "\\..\\a.bmp");
#else
    fs::create_symlink(In("a.bmp"), In("soft.bmp"));
    // Leads from the folder back to its parent, so that names can reach a.bmp through a link in
    // the middle of the path.
    fs::create_directory_symlink(FFolder, In("folder/up"));
    Names.push_back(PathOf("soft.bmp"));
    Names.push_back(PathOf("folder/up/a.bmp"));
    Names.push_back(PathOf("folder/up/folder/hard.bmp"));
#endif
    for (const std::string& Name : Names) {
        SCOPED_TRACE(Name);
        const platform::PathStatus Other = platform::StatusOf(Name);
        EXPECT_EQ(Other.Identity, A.Identity);
        EXPECT_EQ(Other.Size, A.Size);
    }
    // Same size and same bytes, so an identity made from these would fail here.
    EXPECT_NE(platform::StatusOf(PathOf("copy.bmp")).Identity, A.Identity);
    const platform::PathStatus Folder = platform::StatusOf(PathOf("folder"));
    EXPECT_EQ(Folder.Kind, platform::PathKind::Directory);
    EXPECT_NE(Folder.Identity, A.Identity);
    EXPECT_EQ(platform::StatusOf(PathOf("missing.bmp")).Identity, std::nullopt);
}

// What is neither a file nor a folder: a device there, a FIFO here.
TEST_F(Platform, WhatIsNoRegularFileIsNeitherReadNorReplaced)
{
#ifdef _WIN32
    const std::string Device = "NUL";
#else
    const std::string Device = PathOf("fifo");
    ASSERT_EQ(::mkfifo(Device.c_str(), 0600), 0);
#endif
    EXPECT_EQ(platform::KindOf(Device), platform::PathKind::Other);
    EXPECT_THROW(platform::ReadOnlyFile File(Device), KavelinError); // at once: nothing waits for a writer
    try {
        platform::WriteFileReplacing(Device, Producing(Bytes));
        FAIL() << "a device was written";
    } catch (const KavelinError& Error) {
        // Unlike the refusal to open a folder above, this message holds the name as it was passed
        // in, path included.
        EXPECT_EQ(Error.what(), FormatText(Message(TextId::sWriteNotRegularFile), Device));
    }
#ifndef _WIN32
    EXPECT_EQ(platform::KindOf(Device), platform::PathKind::Other) << "the FIFO is still there";
#endif
}

TEST_F(Platform, WritingCreatesOrReplacesTheFileAndLeavesNothingElse)
{
    platform::WriteFileReplacing(PathOf("out.bmp"), Producing(Bytes));
    EXPECT_EQ(Contents(In("out.bmp")), Bytes);
    // Handed over in pieces, over the file written before.
    platform::WriteFileReplacing(PathOf("out.bmp"), [](const platform::WriteBytes& Out) {
        // Pieces of 2, 1 and 0 bytes make {1, 2, 3}. The file held 18 bytes before, so a write
        // over the old contents without shortening them would leave a tail of 15.
        const std::uint8_t Parts[] = {1, 2, 3};
        Out(Parts, 2);
        Out(Parts + 2, 1);
        Out(Parts, 0);
    });
    EXPECT_EQ(Contents(In("out.bmp")), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.bmp"});
}

TEST_F(Platform, PiecesKeptAndCopiedAreWrittenInTheOrderHandedOn)
{
    // More pieces than one system call takes, kept and copied in turn, of
    // sizes from none to more than a copy is gathered in; a copied piece's
    // bytes are overwritten as soon as it is handed on.
    std::vector<std::uint8_t> Source(1 << 20);
    // A fixed seed, so that a failure can be repeated with the same bytes.
    std::mt19937 Random(7);
    for (std::uint8_t& B : Source)
        B = static_cast<std::uint8_t>(Random());
    const std::size_t Small[] = {0, 1, 3, 700, 4317};
    const std::size_t Large[] = {65535, 65536, 200000};
    std::vector<std::uint8_t> Expected;
    platform::WriteFileReplacing(PathOf("pieces.bmp"), [&](const platform::WriteBytes& Out) {
        for (std::size_t I = 0; I < 2600; ++I) {
            // Small sizes go round by I % 5. At I = 399, 799 and so on to 2399 a large one comes
            // instead, each of the three twice: I = 799 takes Large[1], 65536 bytes.
            const std::size_t Count = I % 400 == 399 ? Large[I / 400 % 3] : Small[I % 5];
            // The start moves on by 331 a piece, and the remainder keeps start plus Count within
            // Source. This Bytes hides the constant of the same name for the rest of the loop
            // body.
            const std::uint8_t* Bytes = Source.data() + I * 331 % (Source.size() - Count);
            Expected.insert(Expected.end(), Bytes, Bytes + Count);
            if (I % 3 == 0) {
                // Source stays alive and unchanged until the write returns, as a kept piece needs;
                // Passing below is gone at the end of its block.
                Out.Keep(Bytes, Count);
            } else {
                std::vector<std::uint8_t> Passing(Bytes, Bytes + Count);
                Out(Passing.data(), Passing.size());
                // If the writer had held on to the pointer instead of copying, zeros would reach
                // the file and the comparison with Expected would fail.
                std::fill(Passing.begin(), Passing.end(), std::uint8_t{0});
            }
        }
    });
    EXPECT_EQ(Contents(In("pieces.bmp")), Expected);
    EXPECT_EQ(Entries(), std::vector<std::string>{"pieces.bmp"});
}

TEST_F(Platform, AFailedWriteLeavesTheOldFileAsItWas)
{
    Store(In("out.bmp"), Bytes);
    EXPECT_THROW(platform::WriteFileReplacing(PathOf("out.bmp"),
                                              [](const platform::WriteBytes& Out) {
                                                  // Four bytes are handed on before the throw, so the
                                                  // write fails halfway and not before it begins. The
                                                  // exception must come through to the caller.
                                                  Out(Bytes.data(), 4);
                                                  throw std::runtime_error("stopped");
                                              }),
                 std::runtime_error);
    EXPECT_EQ(Contents(In("out.bmp")), Bytes);
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.bmp"}) << "the temporary file is removed";
}

TEST_F(Platform, AReplacedFileKeepsItsPermissionsAndAReadOnlyOneStays)
{
    const std::vector<std::uint8_t> New{1, 2, 3};
#ifndef _WIN32
    // A private file stays private.
    Store(In("private.bmp"), Bytes);
    const fs::perms Private = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(In("private.bmp"), Private);
    platform::WriteFileReplacing(PathOf("private.bmp"), Producing(New));
    EXPECT_EQ(Contents(In("private.bmp")), New);
    EXPECT_EQ(fs::status(In("private.bmp")).permissions(), Private);
    // Removed so that the list of entries at the end holds kept.bmp alone.
    fs::remove(In("private.bmp"));
    // The skip leaves the test at this point; the checks of the private file have already run.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser may write a read-only file";
#endif
    Store(In("kept.bmp"), Bytes);
    fs::permissions(In("kept.bmp"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // On POSIX, renaming over a file needs write permission on the folder, not on the file, so a
    // plain replacement would succeed here. The refusal has to come from looking at the file
    // itself.
    EXPECT_THROW(platform::WriteFileReplacing(PathOf("kept.bmp"), Producing(New)), KavelinError);
    EXPECT_EQ(Contents(In("kept.bmp")), Bytes);
    EXPECT_EQ(Entries(), std::vector<std::string>{"kept.bmp"});
    // Made writable again so that TearDown can delete it: Windows may refuse to delete a read-only
    // file.
    fs::permissions(In("kept.bmp"), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(Platform, WritingOntoAFolderOrIntoAMissingFolderFailsWithTheReason)
{
    fs::create_directory(In("folder.bmp"));
    try {
        platform::WriteFileReplacing(PathOf("folder.bmp"), Producing(Bytes));
        FAIL() << "a folder was replaced";
    } catch (const KavelinError& Error) {
        // The reason is compared in full, as it must be EISDIR's text on each system; for the
        // missing folder below only the beginning is fixed.
        EXPECT_EQ(Error.what(), "Cannot write \"" + PathOf("folder.bmp") + "\". " + platform::ErrorText(EISDIR));
    }
    EXPECT_TRUE(fs::is_directory(In("folder.bmp")));
    try {
        platform::WriteFileReplacing(PathOf("missing/out.bmp"), Producing(Bytes));
        FAIL() << "a file was written into a missing folder";
    } catch (const KavelinError& Error) {
        const std::string Start = "Cannot write \"" + PathOf("missing/out.bmp") + "\". ";
        EXPECT_EQ(std::string(Error.what()).substr(0, Start.size()), Start);
        EXPECT_GT(std::string(Error.what()).size(), Start.size()) << "the system's reason";
    }
    // Neither failed write may leave a temporary file behind.
    EXPECT_EQ(Entries(), std::vector<std::string>{"folder.bmp"});
}

#ifndef _WIN32
// A link that leads to nothing is neither replaced by a file nor followed to
// make the file it names; a loop of links is left as it is too.
TEST_F(Platform, AWriteOntoALinkToNothingLeavesItAsItWas)
{
    // The folder the link points into exists, so a write that followed the link could succeed;
    // without it the check that the folder is empty would prove nothing.
    fs::create_directory(In("elsewhere"));
    fs::create_symlink(In("elsewhere/made.bmp"), In("dangling.bmp"));
    // A loop of one: the link names itself.
    fs::create_symlink(In("loop.bmp"), In("loop.bmp"));
    const struct
    {
        const char* Name;
        std::string Message;
    } Cases[] = {
        {"dangling.bmp", FormatText(Message(TextId::sWriteDanglingLink), PathOf("dangling.bmp"))},
        {"loop.bmp", "Cannot write \"" + PathOf("loop.bmp") + "\". " + platform::ErrorText(ELOOP)},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Reads the link's own text without following it, which works for links that lead nowhere,
        // to compare with what it holds after the write.
        const fs::path Pointed = fs::read_symlink(In(Case.Name));
        try {
            platform::WriteFileReplacing(PathOf(Case.Name), Producing(Bytes));
            FAIL() << "the link was written";
        } catch (const KavelinError& Error) {
            EXPECT_EQ(Error.what(), Case.Message);
        }
        EXPECT_TRUE(fs::is_symlink(In(Case.Name)));
        EXPECT_EQ(fs::read_symlink(In(Case.Name)), Pointed);
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{"dangling.bmp", "elsewhere", "loop.bmp"}));
    EXPECT_TRUE(fs::is_empty(In("elsewhere"))) << "nothing was made where the link points";
}
#endif

// Names are UTF-8 on every system: on Windows the file must get the name in
// UTF-16, not the bytes read in some code page.
TEST_F(Platform, NamesBeyondAsciiAreWrittenReadAndFound)
{
    // A Cyrillic word, a space and a Chinese character: no single-byte code page holds them all.
    // The u8 prefix fixes the bytes whatever the compiler's character set.
    const fs::path Name(u8"картинка 画.bmp");
    const std::string Path = PathOf(Name);
    platform::WriteFileReplacing(Path, Producing(Bytes));
    EXPECT_EQ(Entries(), std::vector<std::string>{Utf8Of(Name)});
    EXPECT_EQ(platform::KindOf(Path), platform::PathKind::RegularFile);
    platform::ReadOnlyFile File(Path);
    std::vector<std::uint8_t> Read(Bytes.size());
    EXPECT_EQ(File.ReadAt(0, Read.data(), Read.size()), Bytes.size());
    EXPECT_EQ(Read, Bytes);
    EXPECT_EQ(platform::FileNameOf(Path), Utf8Of(Name));
}

TEST(PlatformMemory, PixelsHaveEveryByteSetToTheFillSmallAndLarge)
{
    const std::size_t Large = std::size_t{3} << 20;
    // Sizes at and just below 1 MiB, just below 2 MiB, and some that are no multiple of a
    // 4096-byte page, such as 4099, so that the last few bytes are checked as well.
    for (const std::size_t Size : {std::size_t{1}, std::size_t{4099}, (std::size_t{1} << 20) - 1, std::size_t{1} << 20,
                                   (std::size_t{2} << 20) - 1, Large + 5})
        for (const std::optional<std::uint8_t> Fill : {std::optional<std::uint8_t>(0x00), std::optional<std::uint8_t>(0x5A),
                                                       std::optional<std::uint8_t>(0xFF), std::optional<std::uint8_t>()}) {
            // Without a fill nothing is promised about the contents, so only the writing below is
            // tested then.
            const std::shared_ptr<std::uint8_t[]> Pixels = platform::AllocatePixels(Size, Fill);
            ASSERT_TRUE(Pixels) << Size;
            std::uint8_t* Begin = Pixels.get();
            std::uint8_t* End = Begin + Size;
            if (Fill) {
                // find_if stops at the first byte that differs from the fill and gives End when
                // there is none.
                EXPECT_EQ(std::find_if(Begin, End, [&](std::uint8_t B) { return B != *Fill; }), End)
                    << Size << " bytes of " << int(*Fill);
            }
            // All of it can be written, filled or not.
            std::fill(Begin, End, std::uint8_t{0xA5});
        }
    // No bytes give a null pointer. The second 0 is a fill value of zero, not the absence of a
    // fill.
    EXPECT_FALSE(platform::AllocatePixels(0, 0));
    EXPECT_GT(platform::PhysicalMemoryBytes(), 0u);
}

TEST(PlatformNames, FileNameOfIsWhatFollowsTheLastFolderDelimiter)
{
    struct Case
    {
        const char* Path;
        const char* Name;
    };
    // A path that ends in a delimiter has an empty name. On Windows the colon after a drive letter
    // ends the folder part too, so "C:a.bmp" gives "a.bmp".
    const Case Cases[] = {
        {"a.bmp", "a.bmp"},
        {"dir/a.bmp", "a.bmp"},
        {"/x/y/a b.bmp", "a b.bmp"},
        {"dir/", ""},
#ifdef _WIN32
        {"C:\\x\\a.bmp", "a.bmp"},
        {"C:a.bmp", "a.bmp"},
        {"C:\\x/y\\a.bmp", "a.bmp"},
#else
        {"dir\\a.bmp", "dir\\a.bmp"}, // a backslash is part of a name here
        {"c:a.bmp", "c:a.bmp"},
#endif
    };
    for (const Case& C : Cases)
        EXPECT_EQ(platform::FileNameOf(C.Path), C.Name) << C.Path;
}

TEST_F(Platform, AFileIsNoTerminalAndErrorsHaveTexts)
{
    std::FILE* File = std::fopen(In("stream").string().c_str(), "wb");
    ASSERT_NE(File, nullptr);
    EXPECT_FALSE(platform::IsTerminal(File));
    // Closed before TearDown, as Windows wouldn't delete a file that is still open this way.
    std::fclose(File);
    EXPECT_FALSE(platform::ErrorText(ENOENT).empty());
    // Two codes must give two texts, so one general phrase for all errors would not pass.
    EXPECT_NE(platform::ErrorText(ENOENT), platform::ErrorText(EISDIR));
}

} // namespace
