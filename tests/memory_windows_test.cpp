// The program's memory on Windows: the working set that the information
// reports, and the trim that the memory optimization asks for.

#include "ui/memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace {

constexpr qint64 MiB = qint64(1) << 20;

// Whether this runs under wine, whose ntdll says so.
bool UnderWine()
{
    const HMODULE Ntdll = GetModuleHandleW(L"ntdll.dll");
    return Ntdll && GetProcAddress(Ntdll, "wine_get_version");
}

TEST(WorkingSet, GrowsWithTouchedMemoryAndTheTrimTakesItBack)
{
    const qint64 Before = ProcessMemoryUsage();
    EXPECT_GT(Before, 0);
    // Every page written, so that each is in the working set.
    std::vector<char> Block(64 * MiB);
    for (std::size_t I = 0; I < Block.size(); I += 512)
        Block[I] = static_cast<char>(I / 512 + 1);
    const qint64 Touched = ProcessMemoryUsage();
    EXPECT_GE(Touched - Before, 48 * MiB) << Before << " -> " << Touched;
    if (UnderWine())
        GTEST_SKIP() << "wine's SetProcessWorkingSetSize leaves the working set as it is";
    // The pages stay allocated; the trim takes them out of the working set
    // all the same, until they are touched again.
    TrimWorkingSet();
    const qint64 Trimmed = ProcessMemoryUsage();
    EXPECT_LE(Trimmed, Touched - 48 * MiB) << Touched << " -> " << Trimmed;
    EXPECT_EQ(Block[Block.size() / 2], static_cast<char>(Block.size() / 2 / 512 + 1));
}

} // namespace
