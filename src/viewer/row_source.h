#pragma once

#include "platform/platform.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Random access to the bytes of an image file. Positions are 64-bit, so files
// beyond 4 GiB work. A read returns the count it got, which is less than asked
// for only at the end of the data; a failing device raises KavelinError.
class RowSource
{
public:
    virtual ~RowSource() = default;
    virtual std::size_t ReadAt(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count) = 0;
    // The number of bytes the source holds: every read at or past it gets
    // nothing, so a load skips such reads.
    virtual std::uint64_t Size() const = 0;
    // A hint that Count bytes at Position will be read soon, so that a disk
    // can fetch them while earlier rows are processed. Not a read: it changes
    // no result and may be ignored.
    virtual void WillNeed(std::uint64_t Position, std::uint64_t Count) { (void)Position, (void)Count; }
    // Reads as ReadAt does and sets Held to whether the bytes were all in
    // memory already (a file's pages in the system's cache), so that hints of
    // the reads to come would be calls for nothing. TellsHeld: whether the
    // source can tell; one that cannot sets Held to false.
    virtual bool TellsHeld() const { return false; }
    virtual std::size_t ReadHeld(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count, bool& Held)
    {
        Held = false;
        return ReadAt(Position, Buffer, Count);
    }
    // Whether ReadAt and ReadHeld may be called from several threads at once
    // and go on side by side, so that a load gains from having its rows read
    // on threads of its own.
    virtual bool ParallelReads() const { return false; }
};

// A file on disk. Only a regular file (or a link to one) is opened: anything
// else at the path, a FIFO, a socket or a device, raises KavelinError with
// sNotRegularFile at once, without waiting; other opening failures raise
// KavelinError with the system's reason. The path is the file system's own
// bytes (UTF-8 on Windows), which hold any name, also one that is no valid
// text.
class FileSource final : public RowSource
{
public:
    explicit FileSource(const std::string& Path) : FFile(Path) {}

    std::size_t ReadAt(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count) override
    {
        return FFile.ReadAt(Position, Buffer, Count);
    }
    std::uint64_t Size() const override { return FFile.Size(); }
    void WillNeed(std::uint64_t Position, std::uint64_t Count) override { FFile.WillNeed(Position, Count); }
    bool TellsHeld() const override { return platform::ReadOnlyFile::TellsHeld(); }
    std::size_t ReadHeld(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count, bool& Held) override
    {
        return FFile.ReadHeld(Position, Buffer, Count, Held);
    }
    bool ParallelReads() const override { return true; }
    // Which file was opened, of what size, as last written then.
    const platform::FileStamp& Stamp() const { return FFile.Stamp(); }
    // The file's size now: less than Size() when it was cut while it was read.
    std::uint64_t SizeNow() const { return FFile.SizeNow(); }

private:
    platform::ReadOnlyFile FFile;
};

// Passes reads on to another source and counts the bytes they brought, from
// any thread where the other source may be read from several.
class CountingSource final : public RowSource
{
public:
    explicit CountingSource(RowSource& Inner) : FInner(Inner) {}
    std::size_t ReadAt(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count) override
    {
        const std::size_t Got = FInner.ReadAt(Position, Buffer, Count);
        Bytes += Got;
        return Got;
    }
    std::uint64_t Size() const override { return FInner.Size(); }
    void WillNeed(std::uint64_t Position, std::uint64_t Count) override { FInner.WillNeed(Position, Count); }
    bool TellsHeld() const override { return FInner.TellsHeld(); }
    std::size_t ReadHeld(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count, bool& Held) override
    {
        const std::size_t Got = FInner.ReadHeld(Position, Buffer, Count, Held);
        Bytes += Got;
        return Got;
    }
    bool ParallelReads() const override { return FInner.ParallelReads(); }
    std::atomic<std::uint64_t> Bytes = 0;

private:
    RowSource& FInner;
};

// The bytes of a file held in memory: for tests and fuzzing.
class MemorySource final : public RowSource
{
public:
    explicit MemorySource(std::vector<std::uint8_t> Bytes) : FBytes(std::move(Bytes)) {}
    std::size_t ReadAt(std::uint64_t Position, std::uint8_t* Buffer, std::size_t Count) override;
    std::uint64_t Size() const override { return FBytes.size(); }
    bool ParallelReads() const override { return true; }

private:
    std::vector<std::uint8_t> FBytes;
};
