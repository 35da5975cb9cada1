// The scan of recovery copies that every start makes before its window shows, over many copies
// that programs which ended left behind, all of one title: copies in the recovery folder (each
// untitled document is "Untitled1" in its own run), and the "~" copies beside documents of one
// name in many folders, whose files are gone, that only the index names and the scan moves
// into the folder under new names.

#include "bench/BenchProfile.h"
#include "interface/document/MCCopyDescription.h"
#include "interface/document/MCRecovery.h"
#include "platform/core/Profile.h"
#include "platform/storage/Storage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The id of a process that has ended.
pid_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A copy as auto-save writes it of the document original (untitled when empty), by a process
// that has ended.
std::vector<uint8_t> LeftBehindCopy(const std::string& title, const std::string& original = {})
{
    static const pid_t writer = EndedProcess();
    MCCopyDescription description = MCCopyDescription::Now(title, original, std::nullopt);
    description.pid = writer;
    const std::string text = description.Text();
    const std::vector<uint8_t> contents(4096, 0x5a);
    return plat::Storage::build(
        {{"Contents", contents},
         {MCCopyDescription::kStream,
          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())}});
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// The name of the n-th copy of title in the recovery folder.
std::string Name(const std::string& title, int n)
{
    return n == 1 ? "~" + title + ".kvd" : "~" + title + " (" + std::to_string(n) + ").kvd";
}

// Copies in the recovery folder: each is read, held and listed, none moved.
void BM_LeftInFolder(benchmark::State& state)
{
    BenchProfile profile;
    const int copies = static_cast<int>(state.range(0));
    const fs::path folder = MCRecovery::Folder();
    fs::create_directories(folder);
    const std::vector<uint8_t> copy = LeftBehindCopy("Untitled1");
    for (int n = 1; n <= copies; ++n)
        WriteFile(folder / Name("Untitled1", n), copy);
    for (auto _ : state) {
        const std::vector<MCRecovery::Copy> left = MCRecovery::Left();
        if (static_cast<int>(left.size()) != copies)
            state.SkipWithError("not every copy was found");
    }
    state.SetComplexityN(copies);
}
BENCHMARK(BM_LeftInFolder)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

// Copies beside documents of one name in as many folders, which the index names: each is moved
// into the recovery folder, which holds as many copies of the title already.
void BM_LeftFromIndex(benchmark::State& state)
{
    BenchProfile profile;
    const int copies = static_cast<int>(state.range(0));
    const fs::path folder = MCRecovery::Folder();
    const fs::path elsewhere = fs::path(plat::Profile::userFolder()).parent_path() / "Documents";
    fs::create_directories(folder);
    const std::vector<uint8_t> inFolder = LeftBehindCopy("song");
    std::vector<std::vector<uint8_t>> beside;
    std::vector<fs::path> outside;
    std::string index;
    for (int n = 1; n <= copies; ++n) {
        WriteFile(folder / Name("song", n), inFolder);
        const fs::path original = elsewhere / std::to_string(n) / "song.kvd";
        fs::create_directories(original.parent_path());
        beside.push_back(LeftBehindCopy("song", original.string()));
        outside.push_back(original.parent_path() / "~song.kvd");
        WriteFile(outside.back(), beside.back());
        index += outside.back().string() + "\n";
    }
    for (auto _ : state) {
        state.PauseTiming();
        plat::Profile::instance().setString("Settings\\Recovery", "Copies", index);
        state.ResumeTiming();
        const std::vector<MCRecovery::Copy> left = MCRecovery::Left();
        state.PauseTiming();
        // The moved copies go back beside their documents; the folder keeps its own.
        size_t back = 0;
        for (const MCRecovery::Copy& each : left) {
            if (!each.description.original.empty()) {
                fs::rename(each.path, fs::path(each.description.original).parent_path() / "~song.kvd");
                ++back;
            }
        }
        state.ResumeTiming();
        if (back != outside.size()) {
            state.SkipWithError("not every copy was moved");
            break;
        }
    }
    state.SetComplexityN(copies);
}
BENCHMARK(BM_LeftFromIndex)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
