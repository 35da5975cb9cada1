// Showing an instrument definition file in the program tree: the tree lists the file's groups,
// finds the voice in force (the last one, so every group is read) and opens every group. The
// file holds the given number of voices, in groups of the given size (0: all in one group),
// as large synthesizers' files do.

#include "bench/BenchWidgetMain.h"

#include "interface/pickers/MCProgramTree.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
        file << "[Info]\nName=Large Synthesizer\nType=BankMSB\n\n[Banks]\n";
        for (int bank = 0; bank < 128; ++bank)
            file << bank << "=Bank " << bank << '\n';
        file << "\n[Groups]\n";
        for (int group = 0; group < groups; ++group)
            file << "G" << group << "=Group " << group << '\n';
        for (int voice = 0; voice < voices; ++voice) {
            if (voice % groupSize == 0)
                file << "\n[Group " << voice / groupSize << "]\n";
            m_lastBank = (voice / 128) % 128;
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
    // The MIDI bank (the file's bank as a bank select MSB) and 0-based program of the last voice.
    int lastMidiBank() const { return m_lastBank << 7; }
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

}  // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
