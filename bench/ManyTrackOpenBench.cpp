// Opening a format 1 MIDI file of many tracks in the whole program, with the mixer shown: the
// file holds a conductor chunk and range(0) tracks of 48 notes each, the tracks spread over the
// same 48 beats. The figures: the processor time from the program's own opening of the file
// (what File > Open and the command line call) until the program has settled (the file read,
// the document and its window made, a mixer strip for every track), per track; and the longest
// the program's event loop went without a turn meanwhile (longest_gap_ms, seen by a timer of
// 5 ms firing in the program's own loop), which is as long as a key or a click waits. Opening
// the largest file a piece holds should cost within three times the per-track cost of 250
// tracks, and keep the longest wait under half a second.
//
// Each size runs in a child process of its own (the benchmark calls itself), started as the
// program starts, in a virtual display, with a fresh profile as a first start leaves it and
// memory MIDI devices. Skipped where Xvfb is missing.

#include "bench/BenchMidiFile.h"
#include "bench/BenchProgramMain.h"
#include "bench/BenchProgramOpen.h"
#include "interface/document/MCOpusDoc.h"
#include "interface/midifile/MCMidiRead.h"
#include "mixer/views/CMixerWnd.h"
#include "mixer/views/CTrackList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kNotesPerTrack = 48;

// ---- The child: the program itself -----------------------------------------------------------

// Runs the program in this process, opens a file of `tracks` tracks once it has settled, and
// writes its figures to the standard output as name=value words; 0 when it ran.
int runProgram(int tracks, const fs::path& folder, char* name)
{
    benchprogram::enterFirstStart(folder, "memory");
    const fs::path piece = folder / "many tracks.mid";
    {
        const std::vector<uint8_t> bytes = benchmidi::notesOverTracksFile(tracks, kNotesPerTrack, true);
        std::ofstream out(piece, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return benchprogram::runProgram(name, {}, [&](CMainApp& app) {
        auto* mixer = app.InitInstance() && app.Frame() ? dynamic_cast<CMixerWnd*>(app.Frame()->ToolWindow(CMainFrame::kMixer)) : nullptr;
        if (!mixer)
            return 1;
        mixer->show();
        const std::optional<benchprogram::OpenFigures> figures = benchprogram::openSettled(app, piece.string());
        const int strips = mixer->TrackList() ? mixer->TrackList()->GetStripCount() : 0;
        if (!figures || !figures->settled || strips != tracks) {
            std::fprintf(stderr, "opened=%d settled=%d strips=%d of %d\n", figures && figures->opened ? 1 : 0,
                         figures && figures->settled ? 1 : 0, strips, tracks);
            return 1;
        }
        const benchprogram::Moment& before = figures->before;
        const benchprogram::Moment& after = *figures->settled;
        std::printf("cpu=%.6f main_cpu=%.6f seconds=%.6f longest_gap_ms=%lld\n", after.process - before.process,
                    after.mainThread - before.mainThread, after.wall, static_cast<long long>(figures->longestGapMs));
        return 0;
    });
}

// ---- The parent: the benchmark ----------------------------------------------------------------

void BM_OpenManyTrackFile(benchmark::State& state)
{
    if (!benchprogram::displayUp(state))
        return;
    const int tracks = static_cast<int>(state.range(0));
    double cpu = 0, mainCpu = 0, seconds = 0, longestGap = 0;
    for (auto _ : state) {
        const auto figures = benchprogram::childRun("--open-run=" + std::to_string(tracks), "/tmp/quavix-opentracks-XXXXXX");
        if (figures.empty()) {
            state.SkipWithError("the program did not open the file");
            return;
        }
        cpu += figures.at("cpu");
        mainCpu += figures.at("main_cpu");
        seconds += figures.at("seconds");
        longestGap = std::max(longestGap, figures.at("longest_gap_ms"));
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["cpu_seconds"] = cpu / runs;
    state.counters["cpu_ms_per_track"] = 1000.0 * cpu / runs / tracks;
    state.counters["main_thread_cpu_seconds"] = mainCpu / runs;
    state.counters["wall_seconds"] = seconds / runs;
    state.counters["longest_gap_ms"] = longestGap;
}
BENCHMARK(BM_OpenManyTrackFile)->Arg(250)->Arg(1000)->Arg(2000)->Arg(MCMidiRead::kMaxTrack)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // A child run: the program itself.
    if (argc >= 3 && std::strncmp(argv[1], "--open-run=", 11) == 0)
        return runProgram(std::atoi(argv[1] + 11), argv[2], argv[0]);

    benchprogram::self() = benchprogram::selfPath(argv[0]);
    return benchprogram::runBenchmarks(argc, argv);
}
