/*
 * Keeps step times in one static record, set up from the environment on first use; Note adds to it
 * until Finish prints it and closes it.
 */
#include "ui/start_steps.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace StartSteps {
namespace {

struct Kept
{
    // Only the pointer is kept, so the text must still exist when Finish prints it.
    const char* Name;
    double Ms;
};

struct Steps
{
    bool On = false;
    bool Done = false;
    long long Start = 0; // nanoseconds of the steady clock
    Kept List[16] = {};
    int Count = 0;
};

Steps& Recorded()
{
    static Steps S = [] {
        Steps New;
        if (const char* Clock = std::getenv("KAVELIN_START_STEPS")) {
            // Text that is no number gives 0, which leaves recording off.
            New.Start = std::atoll(Clock);
            New.On = New.Start > 0;
        }
        return New;
    }();
    return S;
}

} // namespace

void Note(const char* Step)
{
    Steps& S = Recorded();
    // A seventeenth name is dropped, even the one Finish passes.
    if (!S.On || S.Done || S.Count == 16)
        return;
    for (int I = 0; I < S.Count; ++I)
        if (std::strcmp(S.List[I].Name, Step) == 0)
            return;
    using namespace std::chrono;
    const long long Now = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    // 1200000 ns after Start is kept as 1.2.
    S.List[S.Count++] = {Step, static_cast<double>(Now - S.Start) / 1e6};
}

void Finish(const char* Step)
{
    Steps& S = Recorded();
    if (!S.On || S.Done)
        return;
    // Must come before Done is set, since Note then returns at once.
    Note(Step);
    S.Done = true;
    std::fputs("start-steps", stderr);
    for (int I = 0; I < S.Count; ++I)
        std::fprintf(stderr, " %s=%.2f", S.List[I].Name, S.List[I].Ms);
    std::fputs("\n", stderr);
    std::fflush(stderr);
}

} // namespace StartSteps
