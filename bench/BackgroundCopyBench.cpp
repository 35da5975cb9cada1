// How long the main window waits as the program goes to the background with a changed piece of
// 100,000 and 1,000,000 notes on 16 staves, opened from its file as the user opens it: the main
// frame's whole deactivation (the auto-save timer stopped, the devices closed, the recovery copy
// of what changed written beside the file), which runs in one turn of the window's event loop,
// so its time is the window's longest wait. Beside it, a plain Save of the same piece. Each piece
// is changed (marked modified, as a mixer change does) before each deactivation, and the program
// comes back to the front, outside the timed part; the aim is a wait no longer than the Save's.
// Last, the deactivation with nothing changed since the copy, which writes nothing.
#include "app/frame/CMainFrame.h"
#include "app/frame/CMainMenus.h"
#include "app/frame/CSplashWnd.h"
#include "bench/BenchPlayedPiece.h"
#include "bench/BenchProfile.h"
#include "bench/BenchWidgetMain.h"
#include "interface/document/MCOpusDoc.h"
#include "interface/document/MCOpusTemplate.h"
#include "interface/midifile/MCMidiFormats.h"
#include "notabase/prefs/Preferences.h"
#include "notabase/states/MCStateMgr.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/UserPrompt.h"
#include "platform/ui/command/CommandActions.h"
#include "platform/ui/command/CommandRouter.h"
#include "wavegate/CWavegate.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr int kStaves = 16;

// A piece of quarter notes over the staves, saved natively at path.
void WritePiece(const std::string& path, int notes)
{
    MCOpusDoc doc;
    doc.OnNewDocument();
    FillPlayedPiece(doc, kStaves, notes);
    doc.OnSaveDocument(path);
    doc.OnCloseDocument();
}

// The main frame over a document template, on memory devices, with the piece of the given size
// opened from its file (a backup beside it) as the one document; what the program asked the
// user meanwhile is counted, answered with its default.
class OpenPiece {
public:
    explicit OpenPiece(int notes)
    {
        ::setenv("QUAVIX_MEDIA", "memory", 1);
        SaveIntPreference("Settings\\Tips", "ShowStartUp", 0);
        SaveIntPreference("Settings", "FirstRun", 0);
        SaveIntPreference("Settings\\New", "AutoNew", 0);
        SaveIntPreference("Settings\\Save", "CreateBackup", 1);
        SaveIntPreference("Settings\\Save", "AutoSave", 1);
        MCMidiFormats::Install();
        m_path = (std::filesystem::path(plat::Profile::userFolder()) / "piece.kvd").string();
        std::filesystem::create_directories(plat::Profile::userFolder());
        WritePiece(m_path, notes);
        m_wavegate = std::make_unique<CWavegate>();
        m_actions = std::make_unique<plat::ui::CommandActions>(m_router);
        m_template = std::make_unique<MCOpusTemplate>(131, nullptr, nullptr);
        CMainMenus::AddCommands(*m_actions);
        m_frame = std::make_unique<CMainFrame>(*m_actions, *m_template);
        MCStateMgr::SetMainWindowHandler([this](SCBase* state) { m_frame->OnStateWithoutPerformance(state); });
        m_created = m_frame->Create() == 1;
        m_frame->EnableMediaDevices(1);
        CSplashWnd::Instance()->Hide();
        m_frame->ActivateFrame();
        m_frame->show();
        m_doc = m_created ? m_template->OpenDocumentFile(m_path) : nullptr;
        QApplication::processEvents();
    }
    ~OpenPiece()
    {
        MCStateMgr::SetMainWindowHandler({});
        m_template.reset();
        m_frame.reset();
        m_actions.reset();
        CSplashWnd::Destroy();
        m_wavegate.reset();
        MCOpusDoc::WaitThreadsFinished(0);
    }
    OpenPiece(const OpenPiece&) = delete;
    OpenPiece& operator=(const OpenPiece&) = delete;

    // Why the piece cannot be measured, or "" when it can.
    std::string Lacking() const
    {
        if (!m_created)
            return "the main frame was not created";
        if (!m_doc || m_doc->GetBackupPath().empty())
            return "the piece did not open with a backup beside it";
        if (m_prompts > 0)
            return "the program asked the user something";
        return {};
    }
    std::optional<plat::FileIdentity> Copy() const { return plat::FileIdentity::of(m_doc->GetBackupPath()); }

    MCOpusDoc& doc() { return *m_doc; }
    CMainFrame& frame() { return *m_frame; }
    const std::string& path() const { return m_path; }

private:
    BenchProfile m_profile;
    int m_prompts = 0;
    plat::UserPrompt::ScopedHook m_hook{[this](const plat::UserPrompt::Message& message) {
        ++m_prompts;
        return plat::UserPrompt::defaultAnswer(message);
    }};
    std::string m_path;
    std::unique_ptr<CWavegate> m_wavegate;
    plat::ui::CommandRouter m_router;
    std::unique_ptr<plat::ui::CommandActions> m_actions;
    std::unique_ptr<MCOpusTemplate> m_template;
    std::unique_ptr<CMainFrame> m_frame;
    bool m_created = false;
    MCOpusDoc* m_doc = nullptr;
};

void countNotes(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_GoingToTheBackgroundChanged(benchmark::State& state)
{
    OpenPiece piece(static_cast<int>(state.range(0)));
    if (const std::string lacking = piece.Lacking(); !lacking.empty()) {
        state.SkipWithError(lacking.c_str());
        return;
    }
    std::optional<plat::FileIdentity> copied = piece.Copy();
    for (auto _ : state) {
        state.PauseTiming();
        piece.frame().OnActivateApp(true);
        piece.doc().SetModifiedFlag(1);
        QApplication::processEvents();
        state.ResumeTiming();
        piece.frame().OnActivateApp(false);
        state.PauseTiming();
        const std::optional<plat::FileIdentity> now = piece.Copy();
        if (now == copied)
            state.SkipWithError("no new copy was written");
        copied = now;
        state.ResumeTiming();
    }
    piece.frame().OnActivateApp(true);
    countNotes(state);
}

void BM_GoingToTheBackgroundUnchanged(benchmark::State& state)
{
    OpenPiece piece(static_cast<int>(state.range(0)));
    if (const std::string lacking = piece.Lacking(); !lacking.empty()) {
        state.SkipWithError(lacking.c_str());
        return;
    }
    piece.doc().SetModifiedFlag(1);
    piece.frame().OnActivateApp(false);
    const std::optional<plat::FileIdentity> copied = piece.Copy();
    for (auto _ : state) {
        state.PauseTiming();
        piece.frame().OnActivateApp(true);
        QApplication::processEvents();
        state.ResumeTiming();
        piece.frame().OnActivateApp(false);
    }
    if (piece.Copy() != copied)
        state.SkipWithError("a copy was written with nothing changed");
    piece.frame().OnActivateApp(true);
    countNotes(state);
}

// File > Save of the same piece, changed, into its own file.
void BM_PlainSave(benchmark::State& state)
{
    OpenPiece piece(static_cast<int>(state.range(0)));
    if (const std::string lacking = piece.Lacking(); !lacking.empty()) {
        state.SkipWithError(lacking.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        piece.doc().SetModifiedFlag(1);
        state.ResumeTiming();
        if (!piece.doc().DoSave(piece.path(), 1))
            state.SkipWithError("the save failed");
    }
    countNotes(state);
}

// A fixed count of runs: opening the piece costs more than each of them.
BENCHMARK(BM_GoingToTheBackgroundChanged)->Arg(100000)->Arg(1000000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSave)->Arg(100000)->Arg(1000000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoingToTheBackgroundUnchanged)->Arg(100000)->Arg(1000000)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
