// What the rack's play-list editor costs as the list grows: a list of n files built as the
// editor builds it when it opens, and a whole session of the editor (files added at the end,
// as many again added at a selection in the middle, then Clear All). The list's own work
// grows in proportion to n: its per-entry time stays flat from 8,000 to 32,000 entries. In
// the session, the list box moves its later items once for each file of a run it inserts in
// the middle: that part grows with the square of the entries, some 80 ms at 32,000.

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

void BM_PlayListEditorSession(benchmark::State& state)
{
    const EditorApplication application;
    const int64_t half = state.range(0) / 2;
    const std::vector<std::string> atEnd = fileNames(half, "Take");
    const std::vector<std::string> atSelection = fileNames(half, "Mix");
    const std::vector<std::string>* chosen = &atEnd;
    rack::FileChooser::setHook([&chosen](plat::ui::Window*, const rack::FileRequest&) { return *chosen; });
    for (auto _ : state) {
        // The MIDI deck's editor: the wave deck's shares its list, and checks each wave file
        // it takes besides.
        rack::PlaylistDialog dialog(nullptr, rack::kObjMidi);
        QListView* list = listBox(dialog);
        chosen = &atEnd;
        dialog.add();
        list->setCurrentIndex(list->model()->index(int(half / 2), 0));
        chosen = &atSelection;
        dialog.add();
        if (list->model()->rowCount() != int(2 * half))
            state.SkipWithError("the editor did not take every file");
        dialog.clearAll();
    }
    rack::FileChooser::setHook({});
    reportPerEntry(state, 2 * half);
}
BENCHMARK(BM_PlayListEditorSession)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
