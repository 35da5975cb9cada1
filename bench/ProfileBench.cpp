// Reading stored settings from a profile as the program's start-up leaves it (a MIDI save
// reads four of them each time, the Select Events dialog dozens), reading them while values
// are being stored, and the settings a first start stores. Each runs on a settings file of
// the given size in KB besides, as years of use leave it.

#include "notabase/prefs/Preferences.h"
#include "platform/core/Profile.h"
#include "sequencer/InitSequencer.h"
#include "sequencer/prefs/MCSeqPreferences.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

constexpr const char* kMidiSave = "Sequencer\\Midi\\Save";

// Fills the profile's file, before anything opened it, with about the given KB of values in
// groups that no one reads.
void WriteFiller(int kilobytes)
{
    const std::filesystem::path file =
        std::filesystem::path(plat::Profile::userFolder()) / (plat::Profile::application() + ".conf");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::app);
    const std::streamoff wanted = std::streamoff{kilobytes} * 1024;
    for (int group = 0; out.tellp() < wanted; ++group) {
        out << "[Filler" << group << "]\n";
        for (int value = 0; value < 30; ++value)
            out << "Value" << value << "=a value of no interest " << value << "\n";
        out << '\n';
    }
}

// A scratch folder the profile points at, its file filled with the given KB, and the
// sequencer initialized over it when asked; the folder goes with the object.
class ScratchProfile {
public:
    ScratchProfile(int kilobytes, bool initialize)
    {
        char pattern[] = "/tmp/quavix-bench-XXXXXX";
        if (::mkdtemp(pattern))
            m_folder = pattern;
        plat::Profile::setFolder(m_folder);
        plat::Profile::setApplication("ProfileBench");
        WriteFiller(kilobytes);
        if (initialize)
            InitSequencer();
    }
    ~ScratchProfile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    ScratchProfile(const ScratchProfile&) = delete;
    ScratchProfile& operator=(const ScratchProfile&) = delete;

private:
    std::string m_folder;
};

void FileSizes(benchmark::internal::Benchmark* bench)
{
    bench->ArgName("KB");
    for (const int kilobytes : {0, 100, 938})
        bench->Arg(kilobytes);
}

// The settings the sequencer stores when it starts: all of them the first time, none after.
void Start(benchmark::State& state, bool first)
{
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            const ScratchProfile profile(static_cast<int>(state.range(0)), false);
            if (!first) {
                MCSeqPreferences::InitPreferences();
                // The program started again reads the file anew: the profile opens a copy.
                const std::filesystem::path was = plat::Profile::instance().filePath();
                plat::Profile::setApplication("ProfileBenchAgain" + std::to_string(++run));
                std::filesystem::copy_file(was, plat::Profile::instance().filePath());
            }
            state.ResumeTiming();
            MCSeqPreferences::InitPreferences();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

void BM_FirstStart(benchmark::State& state)
{
    Start(state, true);
}
BENCHMARK(BM_FirstStart)->Apply(FileSizes)->Unit(benchmark::kMillisecond);

void BM_SecondStart(benchmark::State& state)
{
    Start(state, false);
}
BENCHMARK(BM_SecondStart)->Apply(FileSizes)->Unit(benchmark::kMillisecond);

// Values read while values are being stored (in a batch, so the file is not written): each
// value stored, then the four values a MIDI save reads, one in another spelling, and one that
// is not stored.
void BM_ReadsAfterWrites(benchmark::State& state)
{
    const ScratchProfile profile(static_cast<int>(state.range(0)), true);
    constexpr std::array<const char*, 4> names{"Ignore Track State", "Ignore Filters", "Ignore Repeats",
                                               "Ignore Prestart"};
    const plat::Profile::Batch batch;
    int counter = 0;
    for (auto _ : state) {
        SaveIntPreference("Settings\\Counter", "Count", ++counter);
        for (const char* name : names)
            benchmark::DoNotOptimize(LoadIntPreference(kMidiSave, name, 0));
        benchmark::DoNotOptimize(LoadIntPreference("settings\\COUNTER", "count", 0));
        benchmark::DoNotOptimize(LoadIntPreference("Settings\\Nowhere", "Nothing", 7));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadsAfterWrites)->Apply(FileSizes);

// The four values a MIDI save reads.
void BM_ReadSavePreferences(benchmark::State& state)
{
    const ScratchProfile profile(static_cast<int>(state.range(0)), true);
    constexpr std::array<const char*, 4> names{"Ignore Track State", "Ignore Filters", "Ignore Repeats",
                                               "Ignore Prestart"};
    for (auto _ : state) {
        for (const char* name : names)
            benchmark::DoNotOptimize(LoadIntPreference(kMidiSave, name, 0));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_ReadSavePreferences)->Apply(FileSizes);

// A stored value asked for in another spelling of its section and name.
void BM_ReadOtherSpelling(benchmark::State& state)
{
    const ScratchProfile profile(static_cast<int>(state.range(0)), true);
    SaveIntPreference("Settings\\Select\\Events", "Channel", 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadIntPreference("settings\\SELECT\\events", "CHANNEL", 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadOtherSpelling)->Apply(FileSizes);

// A value of a section nothing stored: the caller's default.
void BM_ReadMissing(benchmark::State& state)
{
    const ScratchProfile profile(static_cast<int>(state.range(0)), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadIntPreference("Settings\\Nowhere", "Nothing", 7));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadMissing)->Apply(FileSizes);

}  // namespace
