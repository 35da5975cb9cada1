// The memory of the process around a document of 200,000 and 1,000,000 notes on 16 staves:
// resident before it is opened, while it is open, and once it is closed, its piece freed and no
// other piece followed for a while.
// Each file is written by a child process, so that this one has never held a piece of that size
// before it measures. Each size is opened once; the counters are in megabytes, and "kept"
// is the part of what the open added that the close left.

#include "bench/BenchPlayedPiece.h"
#include "interface/document/MCFreeingThreads.h"
#include "interface/document/MCOpusDoc.h"
#include "interface/midifile/MCMidiFormats.h"
#include "platform/core/MessageLoop.h"
#include "platform/core/Profile.h"
#include "sequencer/InitSequencer.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

namespace {

constexpr int kStaves = 16;

// The folder of the settings and the files, removed at exit.
struct BenchFolder {
    BenchFolder()
    {
        char pattern[] = "/tmp/quavix-memory-bench-XXXXXX";
        if (::mkdtemp(pattern))
            path = pattern;
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    std::string path;
    bool prepared = false;
};

BenchFolder& benchFolder()
{
    static BenchFolder folder;
    return folder;
}

void Prepare(BenchFolder& folder)
{
    if (folder.prepared)
        return;
    plat::Profile::setFolder(folder.path);
    InitSequencer();
    MCMidiFormats::Install();
    folder.prepared = true;
}

// The document of the given number of notes, written by a child process.
std::string PieceFile(int notes)
{
    BenchFolder& folder = benchFolder();
    const std::string path = folder.path + "/memory" + std::to_string(notes) + ".kvd";
    if (!std::filesystem::exists(path)) {
        const pid_t child = ::fork();
        if (child == 0) {
            Prepare(folder);
            {
                MCOpusDoc doc;
                doc.OnNewDocument();
                FillPlayedPiece(doc, kStaves, notes);
                doc.DoSave(path, 1);
                doc.OnCloseDocument();
            }
            MCOpusDoc::WaitThreadsFinished(1);
            ::_exit(0);
        }
        int status = 0;
        if (child > 0)
            ::waitpid(child, &status, 0);
    }
    Prepare(folder);
    return path;
}

double ResidentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    size_t size = 0;
    size_t resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_DocumentOpenCloseMemory(benchmark::State& state)
{
    const int notes = static_cast<int>(state.range(0));
    const std::string path = PieceFile(notes);
    if (!std::filesystem::exists(path)) {
        state.SkipWithError("the piece was not written");
        return;
    }
    double before = 0;
    double open = 0;
    double closed = 0;
    for (auto _ : state) {
        MCOpusDoc::WaitThreadsFinished(0);
        plat::MessageLoop::current().pump();
        before = ResidentMegabytes();
        auto doc = std::make_unique<MCOpusDoc>();
        if (!doc->OnOpenDocument(path)) {
            state.SkipWithError("the piece was not read");
            return;
        }
        open = ResidentMegabytes();
        doc->OnCloseDocument();
        doc.reset();
        // The memory goes back once no other piece followed for a while; a wait would leave it
        // to the next piece.
        std::this_thread::sleep_for(MCFreeingThreads::kQuiet + std::chrono::seconds(1));
        plat::MessageLoop::current().pump();
        closed = ResidentMegabytes();
    }
    state.counters["before_MB"] = before;
    state.counters["open_MB"] = open;
    state.counters["closed_MB"] = closed;
    state.counters["kept"] = open > before ? (closed - before) / (open - before) : 0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * notes);
}

BENCHMARK(BM_DocumentOpenCloseMemory)->Arg(200000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
