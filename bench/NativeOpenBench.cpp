// Opening a large piece in the whole program, saved in the program's own format against the
// same notes in a Standard MIDI File of type 1: range(0) quarter notes over 64 staves, each
// with its note-on and note-off. The figures: the longest the program's event loop went
// without a turn from the opening on until the program settled (longest_gap_ms, seen by a
// timer of 5 ms firing in the program's own loop), which is as long as a key or a click waits;
// when that wait ended (longest_gap_end_seconds: at open_seconds, it is the work that follows
// the read, which a MIDI file's open does as well); the time on the clock until the open
// returned (open_seconds) and until the program settled (wall_seconds); and the processor time
// meanwhile. A document of the program's own format should keep the window answering as well
// as a MIDI file does.
//
// Each case runs in a child process of its own (the benchmark calls itself), started as the
// program starts, in a virtual display, with a fresh profile as a first start leaves it and
// memory MIDI devices. Skipped where Xvfb is missing.

#include "bench/BenchPlayedPiece.h"
#include "bench/BenchProgramMain.h"
#include "bench/BenchProgramOpen.h"
#include "interface/document/MCOpusDoc.h"
#include "interface/midifile/MCMidiMemFile.h"
#include "interface/midifile/MCMidiWrite.h"
#include "interface/midifile/MCOpusMidiDocument.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Enough staves that a million notes lie within the quarters a MIDI file may span.
constexpr int kStaves = 64;

enum Format { native = 0, midi = 1 };

// Saves a piece of notes notes at path, in the format given.
bool writePiece(int notes, Format format, const fs::path& path)
{
    MCOpusDoc piece;
    piece.OnNewDocument();
    FillPlayedPiece(piece, kStaves, notes);
    bool written = false;
    if (format == native) {
        written = piece.OnSaveDocument(path.string()) != 0;
    } else {
        MCMidiMemFile file(path.string());
        MCOpusMidiDocument source(piece);
        if (MCMidiWrite().SaveMidiFile(file, source, 1, 480)) {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(file.GetBytes().data()),
                      static_cast<std::streamsize>(file.GetBytes().size()));
            written = static_cast<bool>(out);
        }
    }
    piece.OnCloseDocument();
    MCOpusDoc::WaitThreadsFinished(0);
    return written;
}

// ---- The child: the program itself -----------------------------------------------------------

// Runs the program in this process, opens the piece once it has settled, and writes its
// figures to the standard output as name=value words; 0 when it ran.
int runProgram(int notes, Format format, const fs::path& folder, char* name)
{
    benchprogram::enterFirstStart(folder, "memory");
    const fs::path piece = folder / (format == native ? "large.kvd" : "large.mid");
    return benchprogram::runProgram(name, {}, [&](CMainApp& app) {
        if (!app.InitInstance() || !writePiece(notes, format, piece))
            return 1;
        const std::optional<benchprogram::OpenFigures> figures = benchprogram::openSettled(app, piece.string());
        if (!figures || !figures->settled) {
            std::fprintf(stderr, "opened=%d settled=0\n", figures && figures->opened ? 1 : 0);
            return 1;
        }
        std::printf("cpu=%.6f open_seconds=%.6f wall_seconds=%.6f longest_gap_ms=%lld longest_gap_end_seconds=%.6f\n",
                    benchprogram::processCpuSeconds() - figures->before.process, figures->openSeconds,
                    figures->settled->wall, static_cast<long long>(figures->longestGapMs), figures->longestGapEndSeconds);
        return 0;
    });
}

// ---- The parent: the benchmark ----------------------------------------------------------------

void BM_OpenLargePiece(benchmark::State& state)
{
    if (!benchprogram::displayUp(state))
        return;
    const int notes = static_cast<int>(state.range(0));
    const int format = static_cast<int>(state.range(1));
    state.SetLabel(format == native ? "native document" : "MIDI file");
    double cpu = 0, openSeconds = 0, wallSeconds = 0, longestGap = 0, longestGapEnd = 0;
    for (auto _ : state) {
        const auto figures = benchprogram::childRun(
            "--native-open-run=" + std::to_string(notes) + ":" + std::to_string(format), "/tmp/quavix-nativeopen-XXXXXX");
        if (figures.empty()) {
            state.SkipWithError("the program did not open the piece");
            return;
        }
        cpu += figures.at("cpu");
        openSeconds += figures.at("open_seconds");
        wallSeconds += figures.at("wall_seconds");
        if (figures.at("longest_gap_ms") > longestGap) {
            longestGap = figures.at("longest_gap_ms");
            longestGapEnd = figures.at("longest_gap_end_seconds");
        }
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["cpu_seconds"] = cpu / runs;
    state.counters["open_seconds"] = openSeconds / runs;
    state.counters["wall_seconds"] = wallSeconds / runs;
    state.counters["longest_gap_ms"] = longestGap;
    state.counters["longest_gap_end_seconds"] = longestGapEnd;
}
BENCHMARK(BM_OpenLargePiece)
    ->ArgNames({"notes", "midi"})
    ->ArgsProduct({{100000, 1000000}, {native, midi}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // A child run: the program itself.
    if (argc >= 3 && std::strncmp(argv[1], "--native-open-run=", 18) == 0) {
        const char* args = argv[1] + 18;
        const char* colon = std::strchr(args, ':');
        return runProgram(std::atoi(args), colon && std::atoi(colon + 1) == midi ? midi : native, argv[2], argv[0]);
    }

    benchprogram::self() = benchprogram::selfPath(argv[0]);
    return benchprogram::runBenchmarks(argc, argv);
}
