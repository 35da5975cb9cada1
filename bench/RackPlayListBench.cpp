// What the rack's play-list editor costs as the list grows, at 8,000, 16,000 and 32,000
// entries: a list of n files built as the editor builds it when it opens; a whole session of
// the editor (half the files added at the end, the other half at a selection in their middle,
// then Clear All); and that middle insert alone. All three grow in proportion to n, their
// per-entry time flat. Measured on an eight-core machine under load: the session about 4 ms at
// 8,000 and 16 ms at 32,000, the middle insert about 2 ms and 7 ms. A list box that moves its
// later rows once for each file of a run took 27 ms for that insert at 32,000, 11 times its
// cost at 8,000.

#include "rack/outside/plinthstore/FileChooser.h"
#include "rack/outside/plinthstore/StoreRecords.h"
#include "rack/rackplayer/PlayList.h"
#include "rack/rackplayer/PlaylistDialog.h"

#include "platform/core/Profile.h"

#include <QApplication>
#include <QAbstractItemModel>
#include <QListView>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> fileNames(int64_t count, const std::string& stem)
{
    std::vector<std::string> names;
    names.reserve(size_t(count));
    for (int64_t i = 0; i < count; ++i)
        names.push_back("/home/user/Music/" + stem + " " + std::to_string(i) + ".mid");
    return names;
}

void reportPerEntry(benchmark::State& state, int64_t entries)
{
    state.SetComplexityN(entries);
    state.counters["per_entry"] = benchmark::Counter(
        double(entries), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PlayListAppends(benchmark::State& state)
{
    const std::vector<std::string> names = fileNames(state.range(0), "Take");
    for (auto _ : state) {
        rack::PlayList list;
        for (const std::string& name : names)
            rack::pl_Insert(list, name, -1, 1);
        benchmark::DoNotOptimize(list.first.get());
    }
    reportPerEntry(state, state.range(0));
}
BENCHMARK(BM_PlayListAppends)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The editor needs an application (offscreen) and a profile folder of its own.
class EditorApplication {
public:
    EditorApplication()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("QUAVIX_MEDIA", "memory", 0);
        std::string pattern = (std::filesystem::temp_directory_path() / "rack-playlist-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_folder = pattern;
        plat::Profile::setFolder(m_folder);
        static int argc = 1;
        static char name[] = "RackPlayListBench";
        static char* argv[] = {name, nullptr};
        m_application = std::make_unique<QApplication>(argc, argv);
    }

    ~EditorApplication()
    {
        m_application.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

private:
    std::string m_folder;
    std::unique_ptr<QApplication> m_application;
};

QListView* listBox(rack::PlaylistDialog& dialog)
{
    for (QListView* widget : dialog.findChildren<QListView*>())
        if (widget->property("itemId").toInt() == rack::PlaylistDialog::kListBox)
            return widget;
    return nullptr;
}

// The editor's session: the files chosen for its two Adds, answered by the file chooser.
class EditorSession {
public:
    explicit EditorSession(int64_t entries)
        : m_half(entries / 2), m_atEnd(fileNames(m_half, "Take")), m_atSelection(fileNames(m_half, "Mix"))
    {
        rack::FileChooser::setHook([this](plat::ui::Window*, const rack::FileRequest&) { return *m_chosen; });
    }

    ~EditorSession() { rack::FileChooser::setHook({}); }

    // Half the entries added at the end, and the entry in their middle selected.
    void addAtEnd(rack::PlaylistDialog& dialog)
    {
        m_chosen = &m_atEnd;
        dialog.add();
        QListView* list = listBox(dialog);
        list->setCurrentIndex(list->model()->index(int(m_half / 2), 0));
    }

    // The other half added at the selection.
    void addAtSelection(rack::PlaylistDialog& dialog)
    {
        m_chosen = &m_atSelection;
        dialog.add();
    }

    bool tookAll(rack::PlaylistDialog& dialog) const { return listBox(dialog)->model()->rowCount() == int(2 * m_half); }

private:
    int64_t m_half;
    std::vector<std::string> m_atEnd;
    std::vector<std::string> m_atSelection;
    const std::vector<std::string>* m_chosen = &m_atEnd;
};

// The MIDI deck's editor: the wave deck's shares its list, and checks each wave file it takes
// besides.
void BM_PlayListEditorSession(benchmark::State& state)
{
    const EditorApplication application;
    EditorSession session(state.range(0));
    for (auto _ : state) {
        rack::PlaylistDialog dialog(nullptr, rack::kObjMidi);
        session.addAtEnd(dialog);
        session.addAtSelection(dialog);
        if (!session.tookAll(dialog))
            state.SkipWithError("the editor did not take every file");
        dialog.clearAll();
    }
    reportPerEntry(state, state.range(0));
}
BENCHMARK(BM_PlayListEditorSession)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The session's second Add alone: half the entries going in at the selection in the middle of
// the other half.
void BM_PlayListEditorMiddleInsert(benchmark::State& state)
{
    const EditorApplication application;
    EditorSession session(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto dialog = std::make_unique<rack::PlaylistDialog>(nullptr, rack::kObjMidi);
        session.addAtEnd(*dialog);
        state.ResumeTiming();
        session.addAtSelection(*dialog);
        state.PauseTiming();
        if (!session.tookAll(*dialog))
            state.SkipWithError("the editor did not take every file");
        dialog.reset();
        state.ResumeTiming();
    }
    reportPerEntry(state, state.range(0));
}
BENCHMARK(BM_PlayListEditorMiddleInsert)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
