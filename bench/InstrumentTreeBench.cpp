// Showing an instrument definition file in the program tree: the tree lists the file's groups,
// finds the voice in force (the last one, so every group is read) and opens every group. The
// file holds the given number of voices, in groups of the given size (0: all in one group),
// as large synthesizers' files do. Then, each tree of many groups built with the timer
// paused: opening every group of a listed tree by Expand All, and taking a tree with every group
// open down again, by Collapse All and by clearing it for another instrument. The time per group
// should not grow with the number of groups.

#include "bench/BenchWidgetMain.h"

#include "interface/pickers/MCProgramTree.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

namespace {

// A scratch folder holding one instrument definition file, which goes with the object.
class InstrumentFile {
public:
    InstrumentFile(int voices, int perGroup)
    {
        char pattern[] = "/tmp/quavix-instrument-bench-XXXXXX";
        if (::mkdtemp(pattern))
            m_folder = pattern;
        m_path = m_folder + "/Large Synthesizer.INI";
        const int groupSize = perGroup > 0 ? perGroup : voices;
        const int groups = (voices + groupSize - 1) / groupSize;
        std::ofstream file(m_path, std::ios::binary);
        file << "[Info]\nName=Large Synthesizer\nType=BankMSBLSB\n\n[Banks]\n";
        for (int bank = 0; bank < 128; ++bank)
            file << bank << "=Bank " << bank << '\n';
        file << "\n[Groups]\n";
        for (int group = 0; group < groups; ++group)
            file << "G" << group << "=Group " << group << '\n';
        for (int voice = 0; voice < voices; ++voice) {
            if (voice % groupSize == 0)
                file << "\n[Group " << voice / groupSize << "]\n";
            // Every voice has a bank and program of its own, beyond the 128 banks of an MSB alone.
            m_lastBank = voice / 128;
            m_lastProgram = voice % 128;
            file << voice + 1 << "=Voice " << voice << ',' << m_lastBank << ',' << m_lastProgram + 1 << '\n';
        }
    }
    ~InstrumentFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    InstrumentFile(const InstrumentFile&) = delete;
    InstrumentFile& operator=(const InstrumentFile&) = delete;

    const std::string& path() const { return m_path; }
    // The MIDI bank (the file's bank is the whole 14-bit bank) and 0-based program of the last voice.
    int lastMidiBank() const { return m_lastBank; }
    int lastProgram() const { return m_lastProgram; }

private:
    std::string m_folder;
    std::string m_path;
    int m_lastBank = 0;
    int m_lastProgram = 0;
};

void BM_ShowInstrumentFile(benchmark::State& state)
{
    const InstrumentFile file(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // What Qt makes once (fonts, images) is made before the timing starts, with one group open.
    {
        MCProgramTree warm;
        warm.LoadInstrument(file.path(), -1, -1);
        warm.topLevelItem(0)->setExpanded(true);
    }
    for (auto _ : state) {
        MCProgramTree tree;
        tree.LoadInstrument(file.path(), file.lastMidiBank(), file.lastProgram());
        tree.ExpandAll(true);
        benchmark::DoNotOptimize(tree.currentItem());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ShowInstrumentFile)
    ->ArgsProduct({{1000, 4000, 16000}, {128, 0}})
    ->ArgNames({"voices", "perGroup"})
    ->Unit(benchmark::kMillisecond);

// A tree of the given number of groups of four voices, every group closed and none selected,
// as the picker shows a file it has just listed.
class ClosedTree {
public:
    explicit ClosedTree(const InstrumentFile& file) { m_tree.LoadInstrument(file.path(), -1, -1); }
    MCProgramTree& tree() { return m_tree; }

private:
    MCProgramTree m_tree;
};

// A tree of the given number of groups of four voices, every group open and the last voice
// selected, as Expand All leaves it.
class OpenTree {
public:
    explicit OpenTree(const InstrumentFile& file)
    {
        m_tree.LoadInstrument(file.path(), file.lastMidiBank(), file.lastProgram());
        m_tree.ExpandAll(true);
    }
    MCProgramTree& tree() { return m_tree; }
    bool lastVoiceCurrent() const
    {
        const QTreeWidgetItem* last = m_tree.topLevelItem(m_tree.topLevelItemCount() - 1);
        return last && last->childCount() > 0 && m_tree.currentItem() == last->child(last->childCount() - 1);
    }

private:
    MCProgramTree m_tree;
};

// Expand All alone: each group's voices read and every group opened, the tree listed before
// the timing.
void BM_ExpandAllGroups(benchmark::State& state)
{
    const int groups = static_cast<int>(state.range(0));
    const InstrumentFile file(groups * 4, 4);
    for (auto _ : state) {
        state.PauseTiming();
        auto closed = std::make_unique<ClosedTree>(file);
        state.ResumeTiming();
        closed->tree().ExpandAll(true);
        benchmark::DoNotOptimize(closed->tree().topLevelItem(0)->childCount());
        state.PauseTiming();
        closed.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * groups);
}

void BM_CollapseAllGroups(benchmark::State& state)
{
    const int groups = static_cast<int>(state.range(0));
    const InstrumentFile file(groups * 4, 4);
    if (!OpenTree(file).lastVoiceCurrent()) {
        state.SkipWithError("the open tree's last voice is not current");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto open = std::make_unique<OpenTree>(file);
        state.ResumeTiming();
        open->tree().ExpandAll(false);
        benchmark::DoNotOptimize(open->tree().topLevelItem(0)->childCount());
        state.PauseTiming();
        open.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * groups);
}

// The picker showing another instrument: the open tree is cleared and the other file's few
// groups listed.
void BM_ClearForAnotherInstrument(benchmark::State& state)
{
    const int groups = static_cast<int>(state.range(0));
    const InstrumentFile file(groups * 4, 4);
    const InstrumentFile other(4, 4);
    for (auto _ : state) {
        state.PauseTiming();
        auto open = std::make_unique<OpenTree>(file);
        state.ResumeTiming();
        open->tree().LoadInstrument(other.path(), -1, -1);
        benchmark::DoNotOptimize(open->tree().topLevelItemCount());
        state.PauseTiming();
        open.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * groups);
}

BENCHMARK(BM_ExpandAllGroups)->Arg(4000)->Arg(8000)->Arg(16000)->ArgName("groups")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollapseAllGroups)->Arg(4000)->Arg(8000)->Arg(16000)->ArgName("groups")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearForAnotherInstrument)->Arg(4000)->Arg(8000)->Arg(16000)->ArgName("groups")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
