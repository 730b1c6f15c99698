// kavelin-bench-floor: the least a load can cost. Reads exactly the pixel rows
// that kavelin-render reads for the same file, client area and options (the
// list comes from the loaders' own LoadReads), and does nothing with them. A
// run-length file is indexed first, untimed: its reads are the codes of the
// rows shown.
//
//   kavelin-bench-floor [--client WxH] [--smooth] [--fragment L,T,R,B]
//                       [--parallel N | --list] FILE
//
// With --parallel N, N threads take the rows in order, so that up to N reads
// are in flight. Prints the reads, the bytes and the milliseconds they took;
// with --list, instead of reading, each read as "POSITION COUNT".

#include "viewer/bmp/bmp_header.h"
#include "viewer/kavelin_error.h"
#include "viewer/loaders.h"
#include "viewer/row_source.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr, "Usage: kavelin-bench-floor [--client WxH] [--smooth] [--fragment L,T,R,B] "
                         "[--parallel N | --list] FILE\n");
    return 2;
}

// Reads Reads[I] for every I that this worker takes from Next.
void ReadRows(RowSource& Source, const std::vector<FileSpan>& Reads, std::atomic<std::size_t>& Next)
{
    std::uint64_t Longest = 0;
    for (const FileSpan& R : Reads)
        Longest = std::max(Longest, R.Count);
    std::vector<std::uint8_t> Buffer(static_cast<std::size_t>(Longest));
    for (std::size_t I = Next++; I < Reads.size(); I = Next++)
        Source.ReadAt(Reads[I].Position, Buffer.data(), static_cast<std::size_t>(Reads[I].Count));
}

class NoProgress final : public LoadProgress
{
public:
    bool RowDone(std::int64_t, std::int64_t, bool) override { return true; }
};

} // namespace

int main(int Argc, char** Argv)
{
    Size Client{1920, 1080};
    bool Smooth = false;
    bool List = false;
    std::optional<Fragment> Zoom;
    int Parallel = 1;
    std::string Input;
    for (int I = 1; I < Argc; ++I) {
        const std::string Arg = Argv[I];
        const bool HasValue = I + 1 < Argc;
        if (Arg == "--smooth") {
            Smooth = true;
        } else if (Arg == "--list") {
            List = true;
        } else if (Arg == "--client" && HasValue) {
            if (std::sscanf(Argv[++I], "%dx%d", &Client.Width, &Client.Height) != 2 || Client.IsEmpty())
                return Usage();
        } else if (Arg == "--fragment" && HasValue) {
            long long V[4];
            if (std::sscanf(Argv[++I], "%lld,%lld,%lld,%lld", &V[0], &V[1], &V[2], &V[3]) != 4)
                return Usage();
            Zoom = Fragment{V[0], V[1], V[2], V[3]};
        } else if (Arg == "--parallel" && HasValue) {
            Parallel = std::atoi(Argv[++I]);
            if (Parallel < 1)
                return Usage();
        } else if (Arg.rfind("--", 0) != 0 && Input.empty()) {
            Input = Arg;
        } else {
            return Usage();
        }
    }
    if (Input.empty())
        return Usage();
    try {
        FileSource Source(Input);
        const HeaderCheck Check = CheckHeader(Source);
        if (Check.Refusal != HeaderRefusal::None) {
            std::fprintf(stderr, "kavelin-bench-floor: not a BMP file the viewer shows\n");
            return 1;
        }
        // The loads kavelin-render runs: the whole picture, then the fragment.
        ImageGeometry G = GeometryOf(Check);
        NoProgress Quiet;
        PrepareGeometry(G, Source, Quiet);
        std::vector<FileSpan> Reads =
            LoadReads(ChooseWholeLoader(G, Client, Smooth, Source.Size()), {G, WholeImage(G), Client});
        if (Zoom) {
            const bool PartFits = FitsClient(Zoom->Width(), Zoom->Height(), Client);
            const std::vector<FileSpan> More =
                LoadReads(ChooseFragmentLoader(G.BitCount, PartFits, Smooth), {G, *Zoom, Client});
            Reads.insert(Reads.end(), More.begin(), More.end());
        }
        if (List) {
            for (const FileSpan& R : Reads)
                std::printf("%llu %llu\n", static_cast<unsigned long long>(R.Position),
                            static_cast<unsigned long long>(R.Count));
            return 0;
        }
        std::uint64_t Bytes = 0;
        for (const FileSpan& R : Reads)
            Bytes += R.Count;

        const auto Start = std::chrono::steady_clock::now();
        std::atomic<std::size_t> Next{0};
        std::vector<std::thread> Workers;
        for (int T = 1; T < Parallel; ++T)
            Workers.emplace_back([&] { ReadRows(Source, Reads, Next); });
        ReadRows(Source, Reads, Next);
        for (std::thread& W : Workers)
            W.join();
        const double Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
        std::printf("reads %zu bytes %llu ms %.2f\n", Reads.size(), static_cast<unsigned long long>(Bytes), Ms);
    } catch (const KavelinError& Error) {
        std::fprintf(stderr, "kavelin-bench-floor: %s\n", Error.what());
        return 1;
    }
    return 0;
}
