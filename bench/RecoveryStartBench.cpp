// The scan of recovery copies that every start makes before its window shows, over many copies
// that programs which ended left behind, all of one title (each untitled document is
// "Untitled1" in its own run): copies in the recovery folder, and copies elsewhere that only
// the index names, which the scan moves into the folder under new names.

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

// A copy as auto-save writes it for an untitled document, by a process that has ended.
std::vector<uint8_t> LeftBehindCopy()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    MCCopyDescription description = MCCopyDescription::Now("Untitled1", "", std::nullopt);
    description.pid = child;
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

std::string Name(int n)
{
    return n == 1 ? "~Untitled1.kvd" : "~Untitled1 (" + std::to_string(n) + ").kvd";
}

// Copies in the recovery folder: each is read, held and listed, none moved.
void BM_LeftInFolder(benchmark::State& state)
{
    BenchProfile profile;
    const int copies = static_cast<int>(state.range(0));
    const fs::path folder = MCRecovery::Folder();
    fs::create_directories(folder);
    const std::vector<uint8_t> copy = LeftBehindCopy();
    for (int n = 1; n <= copies; ++n)
        WriteFile(folder / Name(n), copy);
    for (auto _ : state) {
        const std::vector<MCRecovery::Copy> left = MCRecovery::Left();
        if (static_cast<int>(left.size()) != copies)
            state.SkipWithError("not every copy was found");
    }
    state.SetComplexityN(copies);
}
BENCHMARK(BM_LeftInFolder)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

// Copies in another folder that the index names: each is moved into the recovery folder, which
// holds as many copies of the title already.
void BM_LeftFromIndex(benchmark::State& state)
{
    BenchProfile profile;
    const int copies = static_cast<int>(state.range(0));
    const fs::path folder = MCRecovery::Folder();
    const fs::path elsewhere = fs::path(plat::Profile::userFolder()).parent_path() / "Documents";
    fs::create_directories(folder);
    fs::create_directories(elsewhere);
    const std::vector<uint8_t> copy = LeftBehindCopy();
    std::vector<fs::path> outside;
    std::string index;
    for (int n = 1; n <= copies; ++n) {
        WriteFile(folder / Name(n), copy);
        outside.push_back(elsewhere / Name(n));
        WriteFile(outside.back(), copy);
        index += outside.back().string() + "\n";
    }
    for (auto _ : state) {
        state.PauseTiming();
        plat::Profile::instance().setString("Settings\\Recovery", "Copies", index);
        state.ResumeTiming();
        const std::vector<MCRecovery::Copy> left = MCRecovery::Left();
        state.PauseTiming();
        // The moved copies go back where the index names them; the folder keeps its own.
        size_t back = 0;
        for (const MCRecovery::Copy& each : left) {
            if (fs::path(each.path).parent_path() == folder && each.path.find(" (") != std::string::npos &&
                std::stoi(each.path.substr(each.path.rfind('(') + 1)) > copies && back < outside.size())
                fs::rename(each.path, outside[back++]);
        }
        if (back != outside.size())
            state.SkipWithError("not every copy was moved");
        state.ResumeTiming();
    }
    state.SetComplexityN(copies);
}
BENCHMARK(BM_LeftFromIndex)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
