/*
 * The program's main window: it owns the MDI client, four toolbars, the status bar and three tool
 * windows, answers frame-level commands and their update passes, and hears every state notice
 * through the global state handler. Create builds the window and must run first. ActivateFrame
 * then restores the saved layout on the first show, which creates the tool windows, and starts the
 * first-run wizard, the tip and the automatic new document. Auto-save writes recovery copies from
 * a timer and when the program goes to the background, and it waits while the audio engine is
 * active. closeEvent hears about every changed document before any closes, stops playback, closes
 * the documents and saves the layout.
 */
#include "app/frame/CMainFrame.h"

#include "app/core/AppCommandIds.h"
#include "app/core/AppCommandTable.h"
#include "app/core/AppImages.h"
#include "app/core/AppStrings.h"
#include "app/core/CRecordInputNotice.h"
#include "app/core/CTransportEnable.h"
#include "app/dialogs/CAddMeasuresDlg.h"
#include "app/dialogs/CAddStaffDlg.h"
#include "app/dialogs/CChanModeDlg.h"
#include "app/dialogs/CGoToDlg.h"
#include "app/dialogs/CMouseSelectDlg.h"
#include "app/dialogs/CPerformanceOptionsDlg.h"
#include "app/dialogs/CRemoveMeasuresDlg.h"
#include "app/dialogs/CRemoveStavesDlg.h"
#include "app/dialogs/CSelectEventsDlg.h"
#include "app/dialogs/CSysExDlg.h"
#include "app/dialogs/CUndoHistoryDlg.h"
#include "app/frame/CClientWnd.h"
#include "app/frame/CSaveTemplateDlg.h"
#include "app/frame/CSplashWnd.h"
#include "app/frame/CEditBar.h"
#include "app/frame/CFileBar.h"
#include "app/frame/CMainStatusBar.h"
#include "app/frame/CTimeBar.h"
#include "app/frame/CToolPlaceholderWnd.h"
#include "app/frame/CTransportBar.h"
#include "app/frame/CWindowMenu.h"
#include "inspector/views/CPropertiesWnd.h"
#include "interface/controls/MCButton2.h"
#include "interface/core/MCBitmap.h"
#include "interface/core/MCImageMgr.h"
#include "interface/core/MCPalette.h"
#include "interface/core/MCPaths.h"
#include "interface/core/MCProgress.h"
#include "interface/document/CPluginEffects.h"
#include "interface/document/DocumentStrings.h"
#include "interface/document/MCHotKey.h"
#include "interface/document/MCOpusDoc.h"
#include "interface/document/MCOpusTemplate.h"
#include "interface/document/MCOpusWnd.h"
#include "interface/document/MCRecovery.h"
#include "interface/document/SCEffect.h"
#include "interface/document/SCHotKey.h"
#include "interface/views/MCToolWnd.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/prefs/Preferences.h"
#include "notabase/states/MCStateMgr.h"
#include "notabase/states/SCMode.h"
#include "notabase/states/SCPrefs.h"
#include "notabase/states/SCSelection.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/core/Profile.h"
#include "platform/core/Strings.h"
#include "platform/core/Trace.h"
#include "platform/core/UserPrompt.h"
#include "platform/ui/command/CommandActions.h"
#include "platform/ui/command/CommandRouter.h"
#include "platform/ui/dialog/ModalHooks.h"
#include "interface/controls/MCTimeSource.h"
#include "platform/ui/timer/UiTimers.h"
#include "preferences/sheet/CPrefsWnd.h"
#include "sequencer/states/SCMaster.h"
#include "sequencer/states/SCPerform.h"
#include "wavegate/CWGDevice.h"
#include "wavegate/CWavegate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMdiSubWindow>
#include <QPointer>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr const char* kSaveSection = "Settings\\Save";
constexpr const char* kToolbarSection = "Main\\Toolbars\\v2";
// Indexed like m_toolWindows and the tool-window makers. With blanks removed, the names are also
// the windows' object names, which the saved dock layout matches.
constexpr const char* kToolWindowNames[3] = {"Music Palette", "Mixer", "Inspector"};

// The notices that follow a playing piece many times a second: the current time, the
// metronome's lead-in count and the tempo shown. No command's state depends on them.
bool changesNoCommand(int code)
{
    return code == 1900 || code == 1902 || code == SCMaster::codeTempoDisplay;
}

// Tells the user of the documents whose recovery copy could not be written (a line each), if any.
void tellCopiesFailed(const std::string& failures)
{
    if (failures.empty())
        return;
    plat::UserPrompt::Message message;
    message.caption = DocumentStrings::applicationName();
    message.text = plat::format("Automatic save could not keep a copy of:\n\n%s\nUntil these documents are "
                                "saved, their changes are lost if %s ends unexpectedly.",
                                failures.c_str(), DocumentStrings::applicationName().c_str());
    message.icon = plat::UserPrompt::Icon::warning;
    message.buttons = plat::UserPrompt::Buttons::ok;
    plat::UserPrompt::ask(message);
}

// Uses the error-code overload, so a path that cannot be checked counts as absent instead of
// throwing.
bool exists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

}  // namespace

CMainFrame::Hooks& CMainFrame::hooks()
{
    // One Hooks value for the whole program, made on first use and replaced by SetHooks.
    static Hooks installed;
    return installed;
}

void CMainFrame::SetHooks(Hooks installed)
{
    hooks() = std::move(installed);
}

// Makers by slot. A slot with no maker, or whose maker returns null, gets a placeholder window in
// CreateToolWindows.
std::array<CMainFrame::ToolWindowMaker, 3>& CMainFrame::toolWindowMakers()
{
    static std::array<ToolWindowMaker, 3> makers;
    return makers;
}

CMainFrame::ToolWindowMaker CMainFrame::SetToolWindowMaker(ToolSlot slot, ToolWindowMaker maker)
{
    // Returns the maker it replaces, so a caller can put it back.
    return std::exchange(toolWindowMakers()[static_cast<size_t>(slot)], std::move(maker));
}

CMainFrame::CMainFrame(plat::ui::CommandActions& actions, MCOpusTemplate& docTemplate)
    : m_actions(actions), m_template(docTemplate)
{
    setObjectName("MainFrame");
    m_hotKeys.AddDefaults();
}

// Undoes what Create and LinkCommandRouter set up, so no router link, time-source provider, timer
// or state notice reaches a frame that is being destroyed.
CMainFrame::~CMainFrame()
{
    qApp->removeEventFilter(this);
    if (m_router) {
        for (const auto link : {plat::ui::CommandRouter::Link::activeView, plat::ui::CommandRouter::Link::document,
                                plat::ui::CommandRouter::Link::childFrame, plat::ui::CommandRouter::Link::mainFrame})
            m_router->setTarget(link, nullptr);
    }
    MCTimeSource::SetActiveProvider(nullptr);
    if (m_autoNewTimer)
        plat::ui::UiTimers::kill(m_autoNewTimer);
    if (m_autoSaveTimer)
        plat::ui::UiTimers::kill(m_autoSaveTimer);
    MCStateMgr::SetGlobalHandler(nullptr, nullptr);
    // The tool windows go while the frame they may still speak to stands.
    for (QPointer<MCToolWnd>& window : m_toolWindows)
        delete window.data();
    // The shared palette and the image manager's palette are cleared only if they are still this
    // frame's.
    if (MCPalette::GetSharedPalette() == m_palette.get()) {
        MCPalette::SetSharedPalette(nullptr);
        MCImageMgr::GetImageMgr().SetPalette(nullptr);
    }
}

MCOpusDoc* CMainFrame::ActiveDocument()
{
    return MCOpusDoc::GetActiveDoc();
}

void CMainFrame::LinkCommandRouter(plat::ui::CommandRouter& router)
{
    using Link = plat::ui::CommandRouter::Link;
    m_router = &router;
    // The links are lambdas run at each routing, so they follow whichever child frame is current
    // at that moment.
    router.setLink(Link::activeView, [this]() -> plat::ui::CommandTarget* {
        const MCOpusWnd* frame = ActiveChildFrame();
        return frame ? dynamic_cast<plat::ui::CommandTarget*>(frame->widget()) : nullptr;
    });
    router.setLink(Link::document, [this]() -> plat::ui::CommandTarget* {
        const MCOpusWnd* frame = ActiveChildFrame();
        return frame ? frame->GetDocument() : nullptr;
    });
    router.setLink(Link::childFrame, [this]() -> plat::ui::CommandTarget* { return ActiveChildFrame(); });
    router.setTarget(Link::mainFrame, this);
}

MCOpusWnd* CMainFrame::ActiveChildFrame() const
{
    // The current child stays current while a dialog or another program has the focus.
    return m_client ? dynamic_cast<MCOpusWnd*>(m_client->currentSubWindow()) : nullptr;
}

bool CMainFrame::ApplyInspectorChanges()
{
    // True when there is no inspector or its pending edits were applied. False keeps a save as
    // template, a document-window close or the program's close from going ahead.
    auto* inspector = dynamic_cast<CPropertiesWnd*>(m_toolWindows[kInspector].data());
    return !inspector || inspector->ApplyChanges();
}

MCToolWnd* CMainFrame::ToolWindow(int index) const
{
    // There is no bounds check, so the index must be 0, 1 or 2.
    return m_toolWindows[static_cast<size_t>(index)].data();
}

int CMainFrame::Create()
{
    // Returns 0 when a toolbar fails to initialise, leaving the rest unbuilt, and 1 otherwise. The
    // client comes first, because the template and the window menu are given it.
    m_client = new CClientWnd(this);
    m_client->setViewMode(QMdiArea::SubWindowView);
    setCentralWidget(m_client);
    m_template.SetMdiArea(m_client);
    m_windowMenu = std::make_unique<CWindowMenu>(*this, *m_client, m_actions);

    // The shared palette comes from the splash picture's colours.
    auto bitmap = std::make_unique<MCBitmap>();
    // Without the splash picture, or a palette made from it, no shared palette is set. When one is
    // made, it is installed before any bar or window is built.
    if (bitmap->Create(AppImages::splash)) {
        m_palette = std::make_unique<MCPalette>();
        if (m_palette->Create(bitmap.get())) {
            MCPalette::SetSharedPalette(m_palette.get());
            MCImageMgr::GetImageMgr().SetPalette(m_palette.get());
        } else {
            m_palette.reset();
        }
    }

    CSplashWnd::Create()->SetMessage(AppStrings::loadingResources);
    MCStateMgr::SetGlobalHandler(&CMainFrame::StateHandler, this);
    SetAutoSaveTimer(1);

    // Reads the active document's sequence state on each call. It is empty when no document is
    // active.
    const auto activeStateWord = []() -> std::optional<uint32_t> {
        if (MCOpusDoc* doc = ActiveDocument())
            return doc->GetSequence()->GetState();
        return std::nullopt;
    };
    m_fileBar = new CFileBar(m_actions, this);
    m_editBar = new CEditBar(m_actions, this);
    m_transportBar = new CTransportBar(m_actions, activeStateWord, this);
    if (!m_fileBar->InitBar() || !m_editBar->InitBar() || !m_transportBar->InitBar())
        return 0;
    // Tells whether a state notice targets the active document's performance, so the time bar
    // follows only that document.
    const auto fromActive = [](SCBase* state) {
        const MCOpusDoc* doc = ActiveDocument();
        return doc && state && doc->GetBaseEvent() &&
               static_cast<ECPerformanceBase*>(doc->GetBaseEvent()) == state->GetTarget();
    };
    m_timeBar = new CTimeBar(fromActive, [] { return ActiveDocument() != nullptr; },
                             [this](uint32_t id) { m_actions.action(id)->trigger(); }, m_displayTick, this);
    m_timeBar->InitBar();
    m_toolBars = {m_fileBar, m_editBar, m_transportBar, m_timeBar};
    for (QToolBar* bar : m_toolBars)
        addToolBar(Qt::TopToolBarArea, bar);
    // The edit bar is given the hot-key state as the same 5000 or 5001 notice that OnStateChange
    // uses to switch hot keys.
    m_editBar->Update(m_hotKeys.IsEnabled() ? 5000 : 5001, nullptr);
    // The time edits read the active document's meters.
    MCTimeSource::SetActiveProvider([this]() -> MCTimeSource* {
        MCOpusDoc* doc = ActiveDocument();
        if (!doc) {
            m_timeSource.reset();
            m_timeSourceSequence = nullptr;
            return nullptr;
        }
        if (!m_timeSource || m_timeSourceSequence != doc->GetSequence()) {
            m_timeSource = std::make_unique<MCSequenceTimeSource>(*doc->GetSequence());
            m_timeSourceSequence = doc->GetSequence();
        }
        return m_timeSource.get();
    });
    // The status bar's callback sends a fresh SCPrefs to every document through
    // ApplyWithoutPerformance.
    m_statusBar = new CMainStatusBar(activeStateWord, [this] { ApplyWithoutPerformance(new SCPrefs()); }, this);
    setStatusBar(m_statusBar);
    m_statusBar->setSizeGripEnabled(true);
    m_statusBar->showMessage(tr("Ready"));
    m_statusBar->OnUpdate(SCMode::GetMode(), nullptr);
    // Installed for the whole application, so eventFilter sees document-window closes, step keys
    // and hot keys. It is removed in the destructor.
    qApp->installEventFilter(this);
    CSplashWnd::Instance()->SetMessage(AppStrings::loadingApplication);
    return 1;
}

void CMainFrame::ActivateFrame()
{
    // The first call restores the layout and runs the start-up steps. Later calls only show the
    // frame.
    if (IsFirstActivationDone()) {
        show();
        return;
    }
    RestoreLayout();
    // The first run is over once the wizard ran; a program without one keeps it for later.
    if (LoadIntPreference("Settings", "FirstRun", 1) && hooks().deviceWizard) {
        hooks().deviceWizard();
        SaveIntPreference("Settings", "FirstRun", 0);
    }
    if (LoadIntPreference("Settings\\Tips", "ShowStartUp", 1) && hooks().tipOfTheDay)
        hooks().tipOfTheDay();
    // The automatic new document waits for a one-shot 10 ms timer, so it opens after activation
    // has finished. The timer kills itself before opening the template, and CancelAutoNew can stop
    // it first.
    if (LoadIntPreference("Settings\\New", "AutoNew", 1) && !m_autoNewTimer) {
        m_autoNewTimer = plat::ui::UiTimers::set(10, [this] {
            plat::ui::UiTimers::kill(m_autoNewTimer);
            m_autoNewTimer = 0;
            OpenAutoTemplate();
        });
    }
    m_flags |= 1;
}

void CMainFrame::CancelAutoNew()
{
    if (m_autoNewTimer)
        plat::ui::UiTimers::kill(m_autoNewTimer);
    m_autoNewTimer = 0;
}

void CMainFrame::RestoreLayout()
{
    // The frame stays within the work area of a screen (the primary screen's first), with its
    // title and borders as far as the window system tells them before it shows.
    winId();
    // The winId() call above makes the native window whose margins are read here. With no window
    // handle, the margins are taken as none.
    const QMargins borders = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    std::vector<plat::WindowPlacement::Rect> workAreas;
    const QScreen* const primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Each work area shrinks by the frame's borders, so a rectangle kept inside it keeps the
        // title bar and borders on that screen.
        const QRect area = screen->availableGeometry().marginsRemoved(borders);
        const plat::WindowPlacement::Rect rect{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
        // The primary screen goes first in the list and the others follow in Qt's order.
        workAreas.insert(screen == primary ? workAreas.begin() : workAreas.end(), rect);
    }
    plat::WindowPlacement placement;
    const bool stored = LoadWindowPrefs("Main", placement, workAreas) != 0;
    // Nothing stored, or a frame that was closed minimised, opens maximised and 30 pixels
    // inside the work area when restored.
    if (!stored || placement.show == plat::WindowPlacement::Show::minimized) {
        auto& r = placement.normalPosition;
        // For example, a stored rectangle of 0,0 to 1920,1080 becomes 30,30 to 1890,1050.
        r = {r.left + 30, r.top + 30, r.right - 30, r.bottom - 30};
        placement.show = plat::WindowPlacement::Show::maximized;
    }
    const auto& r = placement.normalPosition;
    // The window is at least 200 by 150 pixels, whatever was stored.
    setGeometry(r.left, r.top, std::max(200, r.width()), std::max(150, r.height()));
    if (placement.show == plat::WindowPlacement::Show::maximized)
        showMaximized();
    else
        showNormal();

    CreateToolWindows();
    onCommand(33210);
    m_hotKeys.Enable(LoadIntPreference("Main", "Hotkeys", 0) ? 0 : 1);
    onCommand(33212);
    // The toolbar and dock state is restored after CreateToolWindows, so each named tool window
    // exists to be matched.
    if (const auto state = plat::Profile::instance().getBinary(kToolbarSection, "State"))
        restoreState(QByteArray(reinterpret_cast<const char*>(state->data()), static_cast<qsizetype>(state->size())));
}

void CMainFrame::SaveLayout()
{
    const plat::Profile::Batch batch;
    plat::WindowPlacement placement;
    // normalGeometry is invalid until the window has had a normal geometry, and then the current
    // geometry is saved instead.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    // QRect's right and bottom are inclusive, so 1 is added to store exclusive edges, as
    // RestoreLayout reads them.
    placement.normalPosition = {normal.left(), normal.top(), normal.right() + 1, normal.bottom() + 1};
    placement.show = isMinimized()   ? plat::WindowPlacement::Show::minimized
                     : isMaximized() ? plat::WindowPlacement::Show::maximized
                                     : plat::WindowPlacement::Show::normal;
    SaveWindowPrefs("Main", placement);
    SaveIntPreference("Main", "Mode", SCMode::GetMode());
    SaveIntPreference("Main", "Hotkeys", m_hotKeys.IsEnabled());
}

void CMainFrame::CreateToolWindows()
{
    // Only the mixer docks, at the bottom; the palette and the inspector float.
    const Qt::DockWidgetAreas placeholderDocking[3] = {Qt::NoDockWidgetArea, Qt::BottomDockWidgetArea,
                                                       Qt::NoDockWidgetArea};
    // Slots already filled are kept, so calling this again makes only the missing windows.
    for (size_t i = 0; i < m_toolWindows.size(); ++i) {
        if (m_toolWindows[i])
            continue;
        MCToolWnd* window = nullptr;
        if (const ToolWindowMaker& make = toolWindowMakers()[i])
            window = make(*this, m_client);
        if (!window)
            window = new CToolPlaceholderWnd(tr(kToolWindowNames[i]), placeholderDocking[i], this);
        // Stable names, so the saved layout finds each one again.
        QString name = kToolWindowNames[i];
        // Blanks are removed, so "Music Palette" becomes "MusicPalette".
        window->setObjectName(name.remove(' '));
        m_toolWindows[i] = window;
    }
}

// ---- State handling -------------------------------------------------------------------

int CMainFrame::StateHandler(ECBase*, int phase, void* state, void* user)
{
    // Only phase 0 is passed on, and the handler always returns 0.
    auto* frame = static_cast<CMainFrame*>(user);
    auto* s = static_cast<SCBase*>(state);
    if (phase == 0 && frame && s)
        frame->OnStateChange(s->GetCode(), s);
    return 0;
}

void CMainFrame::OnStateChange(int code, SCBase* state)
{
    // Bit 2 is set while OnStateWithoutPerformance applies one state to each document. The
    // per-document notices are skipped, and a single notice follows at the end.
    if (m_flags & 2)
        return;
    // A pass asks every command of the program again: it waits for a notice that may change one.
    if (!changesNoCommand(code))
        m_actions.requestUpdate();
    if (m_editBar)
        m_editBar->Update(code, state);
    if (m_transportBar)
        m_transportBar->Update(code, state);
    if (m_timeBar)
        m_timeBar->Update(code, state);
    if (m_statusBar)
        m_statusBar->OnUpdate(code, state);
    for (const QPointer<MCToolWnd>& window : m_toolWindows) {
        if (window)
            window->OnUpdate(code, state);
    }
    switch (code) {
    case 1303:
        UpdateEffectsMenu();
        break;
    case 1502:
        // 1502 is the notice of the InsertMode command. The palette comes forward and takes the
        // focus, and the inspector hides unless its AutoHide setting is 0.
        if (MCToolWnd* palette = m_toolWindows[kMusicPalette]) {
            palette->show();
            palette->setFocus();
        }
        if (m_toolWindows[kInspector] && LoadIntPreference("Components\\Inspector", "AutoHide", 1))
            m_toolWindows[kInspector]->hide();
        break;
    case 1600:
        // This notice reloads the background and rereads the auto-save settings.
        m_client->LoadBackground();
        SetAutoSaveTimer(1);
        break;
    case 1700:
    case 1701:
    case 1702:
    case 1703:
    case 1705:
        // A dynamic selection change leaves the effects menu alone. Other selection notices, and a
        // state that is not an SCSelection, rebuild it.
        if (auto* selection = dynamic_cast<SCSelection*>(state); !selection || !selection->IsDynamic())
            UpdateEffectsMenu();
        break;
    case 3304: {
        MCOpusDoc* doc = ActiveDocument();
        if (!doc)
            break;
        if (doc->GetSequence()->TestState(0x00020000) && m_toolWindows[kMusicPalette])
            m_toolWindows[kMusicPalette]->show();
        DeviceReleaseCheck();
        break;
    }
    // 5000 and 5001 are the notices the HotKeySwitch command sends.
    case 5000:
        m_hotKeys.Enable(1);
        break;
    case 5001:
        m_hotKeys.Enable(0);
        break;
    case 5002: {
        auto* hotKey = dynamic_cast<SCHotKey*>(state);
        MCOpusDoc* doc = ActiveDocument();
        // Only the space key, with an active document that has a performance, drives the
        // transport. The code chosen from the sequence's state is applied synchronously.
        if (!hotKey || !hotKey->GetHotKey() || hotKey->GetHotKey()->GetInput() != CHotKeyTable::VK_SPACE || !doc ||
            !doc->GetBaseEvent())
            break;
        const CSequence* sequence = doc->GetSequence();
        const int transport = sequence->TestState(0x00020000) ? 3303 : sequence->TestState(0x10) ? 3300 : 3302;
        auto* perform = new SCPerform(transport);
        perform->SetSynchronous(1);
        perform->Apply(doc->GetBaseEvent());
        break;
    }
    default:
        if ((code >= 3300 && code <= 3303) || (code >= 3305 && code <= 3312))
            DeviceReleaseCheck();
        break;
    }
}

void CMainFrame::DeviceReleaseCheck()
{
    CWavegate* wavegate = CWavegate::GetWavegate();
    const bool busy = wavegate && wavegate->IsActive();
    // When the program is in the background and the engine is idle, the devices are closed.
    if (!m_appActive && !busy) {
        EnableMediaDevices(0);
        return;
    }
    // Bit 4 marks an auto-save put off while the engine was active. Once the engine is idle, it is
    // cleared, and if the program is in front the save is retried after kRetryAutoSaveMs.
    if ((m_flags & 4) && !busy) {
        m_flags &= ~4;
        if (m_appActive) {
            if (m_autoSaveTimer)
                plat::ui::UiTimers::kill(m_autoSaveTimer);
            m_autoSaveTimer = plat::ui::UiTimers::set(kRetryAutoSaveMs, [this] { OnAutoSave(); });
        }
    }
}

void CMainFrame::OnStateWithoutPerformance(SCBase* state)
{
    // The sender's choice comes back afterwards: a state on the sender's stack stays its own.
    const int autoDelete = state->IsAutoDelete();
    state->SetAutoDelete(0);
    state->SetSynchronous(1);
    m_flags |= 2;
    for (MCOpusDoc* doc : m_template.GetDocuments()) {
        if (doc->GetBaseEvent())
            state->Apply(doc->GetBaseEvent());
    }
    m_flags &= ~2;
    state->SetAutoDelete(autoDelete);
    // The target is cleared, so the final notice names no single performance.
    state->SetTarget(nullptr);
    OnStateChange(state->GetCode(), state);
}

void CMainFrame::ApplyWithoutPerformance(SCBase* state)
{
    state->SetSynchronous(1);
    MCStateMgr::ApplyState(state, nullptr);
}

void CMainFrame::OnActivateApp(bool active)
{
    // Before the first activation is done, only the flag is recorded.
    m_appActive = active;
    if (!IsFirstActivationDone())
        return;
    SetAutoSaveTimer(active ? 1 : 0);
    EnableMediaDevices(active ? 1 : 0);
    // The timer does not run in the background: what changed since the last copy is copied
    // as the program goes there, unless auto-save is off or the transport plays. Last, so a
    // warning that brings the program back finds it set up as active.
    CWavegate* wavegate = CWavegate::GetWavegate();
    if (!active && LoadIntPreference(kSaveSection, "AutoSave", 1) && !(wavegate && wavegate->IsActive()))
        tellCopiesFailed(WriteRecoveryCopies(true));
}

// ---- Devices, timers and auto-save ------------------------------------------------------

int CMainFrame::EnableMediaDevices(int open)
{
    CWavegate* wavegate = CWavegate::GetWavegate();
    // Devices are neither opened nor closed while the engine is active, and the result is 0.
    if (!wavegate || wavegate->IsActive())
        return 0;
    int result = 0;
    if (open) {
        // Wave input is the one kind left disabled; MIDI in and out and wave out are enabled.
        wavegate->Initialize(0xFFFF);
        wavegate->EnableDevice(CWavegate::WG_MIDI, CWavegate::WG_IN, CWavegate::WG_ALL_DEVICES, 1);
        wavegate->EnableDevice(CWavegate::WG_MIDI, CWavegate::WG_OUT, CWavegate::WG_ALL_DEVICES, 1);
        wavegate->EnableDevice(CWavegate::WG_WAVE, CWavegate::WG_IN, CWavegate::WG_ALL_DEVICES, 0);
        wavegate->EnableDevice(CWavegate::WG_WAVE, CWavegate::WG_OUT, CWavegate::WG_ALL_DEVICES, 1);
        WG_DevFormat format{};
        CWGDevice::FillFormat(&format, LoadIntPreference("Sequencer\\WaveAudio", "Default Input Format", 8));
        wavegate->SetDeviceFormat(CWavegate::WG_WAVE, CWavegate::WG_IN, CWavegate::WG_ALL_DEVICES, &format);
        CWGDevice::FillFormat(&format, LoadIntPreference("Sequencer\\WaveAudio", "Default Output Format", 9));
        wavegate->SetDeviceFormat(CWavegate::WG_WAVE, CWavegate::WG_OUT, CWavegate::WG_ALL_DEVICES, &format);
        result = wavegate->OpenDevices();
        // In sync mode 2, only MIDI input 0 is started; otherwise all devices start. The result
        // returned is that of the start, replacing the open's.
        if (wavegate->GetSyncMode() == 2)
            result = wavegate->StartDevice(CWavegate::WG_MIDI, CWavegate::WG_IN, 0);
        else
            result = wavegate->StartDevices();
        // Each document prefetches wave data from its current location once the devices run.
        for (MCOpusDoc* doc : m_template.GetDocuments()) {
            CSequence* sequence = doc->GetSequence();
            sequence->GetWavePrefetchMgr().DoPrefetch(sequence->GetLocation(), 1);
        }
    } else {
        // Prefetching is reset for every document before the devices close.
        for (MCOpusDoc* doc : m_template.GetDocuments())
            doc->GetSequence()->GetWavePrefetchMgr().Reset(MCTime::TimeNull());
        result = wavegate->CloseDevices();
    }
    return result;
}

void CMainFrame::SetAutoSaveTimer(int arm)
{
    if (m_autoSaveTimer) {
        plat::ui::UiTimers::kill(m_autoSaveTimer);
        m_autoSaveTimer = 0;
    }
    // At most a day, so the period in milliseconds fits the timer.
    const int period = LoadIntPreference(kSaveSection, "AutoSavePeriod", 10, 0, 1440);
    if (arm && LoadIntPreference(kSaveSection, "AutoSave", 1) && period > 0)
        m_autoSaveTimer = plat::ui::UiTimers::set(static_cast<uint32_t>(period) * 60000u, [this] { OnAutoSave(); });
}

void CMainFrame::OnAutoSave()
{
    CWavegate* wavegate = CWavegate::GetWavegate();
    // While the engine is active, the save is put off: the timer stops, and bit 4 asks
    // DeviceReleaseCheck to arm a retry once the engine is idle.
    if (wavegate && wavegate->IsActive()) {
        if (m_autoSaveTimer)
            plat::ui::UiTimers::kill(m_autoSaveTimer);
        m_autoSaveTimer = 0;
        m_flags |= 4;
        return;
    }
    // The timer is off while the copies are written and restarted afterwards, so the next period
    // counts from the end of this save.
    SetAutoSaveTimer(0);
    const std::string failures = WriteRecoveryCopies(false);
    SetAutoSaveTimer(1);
    tellCopiesFailed(failures);
}

std::string CMainFrame::WriteRecoveryCopies(bool changedOnly)
{
    // Returns one line for each document whose copy failed and had not yet been reported. It is
    // empty when there is no such document.
    const bool saveNew = LoadIntPreference(kSaveSection, "AutoSaveNew", 0) != 0;
    const std::vector<MCOpusDoc*> docs = m_template.GetDocuments();
    // Closed documents are forgotten: another may come at the same address.
    std::erase_if(m_copiesWritten, [&docs](const auto& entry) {
        return std::find(docs.begin(), docs.end(), entry.first) == docs.end();
    });
    std::string failures;
    if (!docs.empty()) {
        MCProgressBegin(AppStrings::text(AppStrings::autosaving), 0, static_cast<int>(docs.size()));
        for (MCOpusDoc* doc : docs) {
            // Read before the copy is written: a change that comes while it is written is then
            // not taken for copied.
            const uint64_t changes = doc->GetChangeCount();
            // In changed-only mode, a modified document is skipped when its change count, backup
            // path and file identity all match the last copy written. A copy that was deleted or
            // replaced on disk is therefore written again.
            if (changedOnly && doc->IsModified()) {
                const auto last = m_copiesWritten.find(doc);
                if (last != m_copiesWritten.end() && last->second.changes == changes &&
                    last->second.path == doc->GetBackupPath() &&
                    last->second.file == plat::FileIdentity::of(last->second.path)) {
                    MCProgressStep();
                    continue;
                }
            }
            // An untitled document is kept in a folder of its own, never by asking for a name
            // from a timer; so is a titled one that has no backup beside its file.
            std::string error;
            const MCRecovery::Saved saved =
                MCRecovery::SaveCopy(*doc, saveNew || !doc->GetPathName().empty(), &error);
            // A written copy clears the reported flag and records what the next changed-only pass
            // compares. A result other than written or failed changes nothing.
            if (saved == MCRecovery::Saved::written) {
                doc->SetBackupFailureTold(0);
                m_copiesWritten[doc] = {changes, doc->GetBackupPath(), plat::FileIdentity::of(doc->GetBackupPath())};
            } else if (saved == MCRecovery::Saved::failed && !doc->GetBackupFailureTold()) {
                // Said once, until an auto-save of the document works again.
                doc->SetBackupFailureTold(1);
                failures += "  " + doc->GetTitle() + ": " + error + "\n";
            }
            MCProgressStep();
        }
        MCProgressEnd();
    }
    return failures;
}

void CMainFrame::OpenAutoTemplate()
{
    // Only when no document is open, so a document opened meanwhile prevents it.
    if (!m_template.GetDocuments().empty())
        return;
    const std::string name = LoadStringPreference("Settings\\New", "AutoTemplate", "Single Staff");
    // The template name from the settings, "Single Staff" by default, becomes "Templates/Single
    // Staff.kvt", passed to MCGetAppPath. A missing file opens nothing.
    const std::string path = MCGetAppPath("Templates/" + name + ".kvt");
    if (!exists(path))
        return;
    // When an opener is set, it does the opening instead of the template.
    if (m_templateOpener) {
        m_templateOpener(path);
        return;
    }
    if (MCOpusDoc* doc = m_template.OpenDocumentTemplate(path)) {
        for (MCOpusWnd* frame : m_template.GetFrames(doc))
            frame->ActivateFrame();
    }
}

// ---- Commands ------------------------------------------------------------------------

bool CMainFrame::AnyToolBarVisible() const
{
    for (const QToolBar* bar : m_toolBars) {
        if (bar && bar->isVisible())
            return true;
    }
    return false;
}

void CMainFrame::ToggleToolWindow(int index)
{
    // Shows and raises a hidden window and focuses its content; hides a visible one.
    MCToolWnd* window = m_toolWindows[static_cast<size_t>(index)];
    if (!window)
        return;
    if (window->isVisible()) {
        window->hide();
    } else {
        window->show();
        window->raise();
        if (window->widget())
            window->widget()->setFocus();
    }
}

void CMainFrame::UpdateEffectsMenu()
{
    // The Actions menu is found by its title; if several entries match, the last is used. It is
    // rebuilt from the plug-in list and disabled when empty.
    const QString title = QString::fromStdString(DocumentStrings::text(DocumentStrings::menuActions));
    QMenu* menu = nullptr;
    for (QAction* action : menuBar()->actions()) {
        if (action->text() == title)
            menu = action->menu();
    }
    if (!menu)
        return;
    menu->clear();
    if (const std::vector<MCMenuItem>* items = CPluginEffects::UpdateMenu()) {
        for (const MCMenuItem& item : *items) {
            QAction* action = m_actions.action(item.command);
            action->setText(QString::fromStdString(item.text));
            menu->addAction(action);
        }
    }
    menu->setEnabled(!menu->isEmpty());
}

std::string CMainFrame::WebLink(const std::string& key)
{
    // Reads the key from the URL section of an ini file in the program folder. The value is cut to
    // 512 characters, and it is empty when the key or the file is missing, which onCommand
    // reports.
    const plat::IniFile file(plat::paths::join(plat::paths::programFolder(), "addr.sys"));
    std::string address = file.getString("URL", key, "");
    if (address.size() > 512)
        address.resize(512);
    return address;
}

void CMainFrame::SaveAsTemplate()
{
    // Nothing happens without an active document, or when the inspector's pending edits cannot be
    // applied.
    MCOpusDoc* doc = ActiveDocument();
    if (!doc || !ApplyInspectorChanges())
        return;
    CSaveTemplateDlg dialog(this);
    if (plat::ui::ModalHooks::runDialog(dialog) != QDialog::Accepted)
        return;
    const std::string path = dialog.GetTemplatePath();
    namespace fs = std::filesystem;
    std::error_code error;
    // An existing template is made writable for its owner before it is overwritten. The error code
    // is ignored.
    if (exists(path))
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, error);
    // The template is a copy: the document keeps its file, its backup, its recovery copy and
    // its unsaved changes as they were.
    std::string failure;
    // A failed copy shows the reason WriteCopy gives. The permissions are still reset below.
    if (!doc->WriteCopy(path, &failure)) {
        plat::UserPrompt::Message message;
        message.caption = DocumentStrings::applicationName();
        message.text = failure;
        message.icon = plat::UserPrompt::Icon::warning;
        message.buttons = plat::UserPrompt::Buttons::ok;
        plat::UserPrompt::ask(message);
    }
    // Afterwards, the file is left read-only for owner, group and others.
    if (exists(path))
        fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, error);
}

void CMainFrame::CloseAllChildren()
{
    // Every child is asked once, the active one first. Closing a document's last frame
    // deletes all its frames and brings another document's frame to the front, so the
    // children are taken from a list made beforehand. A child that stays visible after it was
    // asked (its document's save was cancelled) ends the command.
    std::vector<QPointer<QMdiSubWindow>> children;
    // The active child comes first.
    if (QMdiSubWindow* active = m_client->activeSubWindow())
        children.emplace_back(active);
    // StackingOrder lists the bottom window first, so walking it backwards goes from front to
    // back.
    const QList<QMdiSubWindow*> stacked = m_client->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stacked.crbegin(); it != stacked.crend(); ++it) {
        if (*it != m_client->activeSubWindow())
            children.emplace_back(*it);
    }
    for (const QPointer<QMdiSubWindow>& child : children) {
        if (!child || !child->isVisible())
            continue;
        child->close();
        // The QPointer turns null when closing deleted the child, and that does not end the loop.
        if (child && child->isVisible())
            break;
    }
}

bool CMainFrame::onCommand(uint32_t id)
{
    using namespace AppCommandIds;
    MCOpusDoc* doc = ActiveDocument();
    if (CTransportEnable::StateOf(id)) {
        // A transport command without a performance is taken as handled and does nothing.
        if (!doc || !doc->GetBaseEvent())
            return true;
        // Record with nothing to record from says why instead of running the lead-in for nothing.
        if (id == Record && !CRecordInputNotice::Check(CWavegate::GetWavegate(), *doc->GetSequence())) {
            // The button the click latched shows Record off again.
            if (CTransportBar* bar = TransportBar())
                bar->Button(int(Record))->SetButtonState(0);
            return true;
        }
        if (id == 778 || id == Record)
            m_silentNotice.Check(CWavegate::GetWavegate());
        // The transport state is applied to the active document's performance.
        auto* state = new SCPerform(CTransportEnable::StateOf(id));
        state->Apply(doc->GetBaseEvent());
        return true;
    }
    if (id >= PaletteButton && id <= InspectorButton) {
        // The button shows whether its window is there, so a click on it asks for the other
        // state. Its latch cannot be read for that: the button and its check mark are set
        // again from the window before the command runs.
        ToggleToolWindow(static_cast<int>(id - PaletteButton));
        return true;
    }
    if (id >= FileToolbar && id <= TimeToolbar) {
        // m_toolBars is indexed from FileToolbar in the order the bars were stored in Create.
        if (QToolBar* bar = m_toolBars[id - FileToolbar])
            bar->setVisible(!bar->isVisible());
        return true;
    }
    if (id >= MusicPalette && id <= Inspector) {
        ToggleToolWindow(static_cast<int>(id - MusicPalette));
        return true;
    }
    if (id >= FirstPalettePage && id <= LastPalettePage) {
        // The palette's page items bring that page of the palette forward.
        auto* palette = dynamic_cast<plat::ui::CommandTarget*>(m_toolWindows[kMusicPalette].data());
        // Page ids go to the palette window. Without a palette they are left unhandled.
        return palette ? palette->onCommand(id) : false;
    }
    if (id >= FirstView && id <= LastView) {
        if (MCOpusWnd* frame = doc ? m_template.GetViewFrame(doc, id) : nullptr) {
            // A minimised view is restored to normal; any other view is shown as it was, then made
            // active and focused.
            if (frame->isMinimized())
                frame->showNormal();
            else
                frame->show();
            m_client->setActiveSubWindow(frame);
            frame->setFocus();
        }
        return true;
    }
    if (id >= FirstWindowEntry && id <= LastWindowEntry) {
        m_windowMenu->Activate(id);
        return true;
    }
    if (id >= FirstPreferences && id <= LastPreferences) {
        // The preferences sheet opens on the page given by the id's offset from FirstPreferences.
        CPrefsWnd sheet(static_cast<int>(id - FirstPreferences), this);
        plat::ui::ModalHooks::runDialog(sheet);
        return true;
    }
    if (id >= FirstEffect && id <= LastEffect) {
        // An effect first shows the inspector, then sends an SCEffect carrying the command id to
        // every document.
        if (QDockWidget* inspector = m_toolWindows[2]; inspector && !inspector->isVisible())
            inspector->show();
        auto* effect = new SCEffect(5100);
        effect->SetCommandID(id);
        ApplyWithoutPerformance(effect);
        return true;
    }
    switch (id) {
    case SelectModeButton:
    case InsertModeButton:
    // The button ids run parallel to SelectMode, InsertMode and HotKeySwitch, so the offset maps
    // each button onto its command.
    case HotKeySwitchButton: return onCommand(id - SelectModeButton + SelectMode);
    case MidiPanic:
        if (CWavegate* wavegate = CWavegate::GetWavegate())
            wavegate->OnPanicButton();
        return true;
    case SelectMode:
    case InsertMode:
        ApplyWithoutPerformance(new SCMode(id == SelectMode ? 1500 : 1502));
        return true;
    case HotKeySwitch:
        ApplyWithoutPerformance(new SCHotKey(m_hotKeys.IsEnabled() ? 5001 : 5000));
        return true;
    case UndoHistory:
        if (doc && doc->GetBaseEvent()) {
            // The undo index is read before the dialog, to tell afterwards whether the dialog
            // moved it.
            const int index = doc->GetBaseEvent()->GetUndoIndex();
            CUndoHistoryDlg dialog(doc->GetBaseEvent(), this);
            plat::ui::ModalHooks::runDialog(dialog);
            // Steps undone or redone there change the music as the Edit commands do.
            if (doc->GetBaseEvent() && doc->GetBaseEvent()->GetUndoIndex() != index)
                doc->SetModifiedFlag(1);
        }
        return true;
    case ClearSelection:
        if (ECPerformance* performance = ECPerformance::GetActivePerformance()) {
            auto* clear = new SCSelection(1700);
            clear->Apply(performance);
        }
        return true;
    case SelectEvents:
        if (doc)
            CSelectEventsDlg::Run(doc, this);
        return true;
    case MouseSelectOptions:
        if (doc) {
            CMouseSelectDlg dialog(this);
            plat::ui::ModalHooks::runDialog(dialog);
        }
        return true;
    case HideAllToolbars: {
        // If any bar is visible, all bars hide; if none is, all of them show.
        const bool hide = AnyToolBarVisible();
        for (QToolBar* bar : m_toolBars) {
            if (bar)
                bar->setVisible(!hide);
        }
        return true;
    }
    case SystemExclusive:
        if (doc) {
            CSysExDlg dialog(doc, this);
            plat::ui::ModalHooks::runDialog(dialog);
        }
        return true;
    case ChannelMode:
        if (doc) {
            CChanModeDlg dialog(doc, this);
            plat::ui::ModalHooks::runDialog(dialog);
        }
        return true;
    case WebHome:
    case WebNews:
    case WebSupport:
    case WebFree: {
        const char* key = id == WebHome ? "Home" : id == WebNews ? "News" : id == WebSupport ? "Support" : "Free";
        const std::string address = WebLink(key);
        const auto warn = [](const std::string& text) {
            plat::UserPrompt::ask({plat::Profile::application(), text, plat::UserPrompt::Buttons::ok,
                                   plat::UserPrompt::Icon::warning, std::nullopt});
        };
        // An empty address, from a missing key or file, gives a warning instead of opening.
        if (address.empty()) {
            warn(AppStrings::text(AppStrings::urlFileMissing));
            return true;
        }
        // The result of opening can arrive later, so the lambda keeps its own copies of the
        // address and of the warning.
        plat::ui::ModalHooks::openUrl(address, this, [address, warn](bool opened) {
            if (!opened)
                warn(plat::format(AppStrings::text(AppStrings::browserMissing).c_str(), address.c_str()));
        });
        return true;
    }
    case TipOfTheDay:
        if (hooks().tipOfTheDay)
            hooks().tipOfTheDay();
        return true;
    case DeviceWizard:
        if (hooks().deviceWizard)
            hooks().deviceWizard();
        return true;
    case AppCommandIds::SaveAsTemplate:
        SaveAsTemplate();
        return true;
    case PerformanceOptions:
        if (doc)
            CPerformanceOptionsDlg::Run(doc, this);
        return true;
    case GoTo:
        if (doc && doc->GetBaseEvent() && m_timeBar)
            CGoToDlg::Run(doc->GetBaseEvent(), m_timeBar->GetTime(), this);
        return true;
    case AddStaff:
        if (doc)
            CAddStaffDlg::Run(doc, this);
        return true;
    case RemoveStaves:
        if (doc)
            CRemoveStavesDlg::Run(doc, this);
        return true;
    case AddMeasures:
        if (doc)
            CAddMeasuresDlg::Run(doc, this);
        return true;
    case RemoveMeasures:
        if (doc)
            CRemoveMeasuresDlg::Run(doc, this);
        return true;
    case Properties:
        if (QDockWidget* inspector = m_toolWindows[2]) {
            inspector->show();
            if (inspector->widget())
                inspector->widget()->setFocus();
        }
        return true;
    case CloseWindow:
        if (QMdiSubWindow* child = m_client->activeSubWindow())
            child->close();
        return true;
    case CloseAllWindows:
        CloseAllChildren();
        return true;
    case NextWindow:
    case PreviousWindow:
        m_windowMenu->Step(id == NextWindow ? 1 : -1);
        return true;
    // Ids not listed are returned as unhandled.
    default: return false;
    }
}

// Answers the same id ranges as onCommand and fills the state. It returns false for ids the frame
// does not own.
bool CMainFrame::onUpdateCommand(uint32_t id, plat::ui::CommandState& state)
{
    using namespace AppCommandIds;
    MCOpusDoc* doc = ActiveDocument();
    if (CTransportEnable::IsTransportCommand(id)) {
        CTransportEnable::Document info;
        if (doc) {
            info.state = doc->GetSequence()->GetState();
            info.loopRegion = doc->GetSequence()->LoopRegionEnabled() != 0;
            info.stepMode = doc->GetSequence()->GetStepMode() != 0;
        }
        // Without an active document, the transport state is computed from no document at all.
        state = CTransportEnable::Update(id, doc ? &info : nullptr);
        return true;
    }
    if (id >= PaletteButton && id <= InspectorButton) {
        // A button is checked when its window exists and is visible, whatever its own latch says.
        const QDockWidget* window = m_toolWindows[id - PaletteButton];
        state.checked = window && window->isVisible();
        return true;
    }
    if (id >= FileToolbar && id <= TimeToolbar) {
        // An update pass may come while the frame is still being made.
        const QToolBar* bar = m_toolBars[id - FileToolbar];
        state.enabled = bar != nullptr;
        state.checked = bar && bar->isVisible();
        return true;
    }
    if (id >= FirstPalettePage && id <= LastPalettePage) {
        auto* palette = dynamic_cast<plat::ui::CommandTarget*>(m_toolWindows[kMusicPalette].data());
        return palette ? palette->onUpdateCommand(id, state) : false;
    }
    if (id >= MusicPalette && id <= Inspector) {
        const QDockWidget* window = m_toolWindows[id - MusicPalette];
        state.checked = window && window->isVisible();
        return true;
    }
    if (id >= FirstView && id <= LastView) {
        state.enabled = doc != nullptr;
        return true;
    }
    if (id >= FirstWindowEntry && id <= LastWindowEntry) {
        m_windowMenu->Update(id, state);
        return true;
    }
    // Effect and preference ids are claimed without changing the state they arrive with.
    if ((id >= FirstEffect && id <= LastEffect) || (id >= FirstPreferences && id <= LastPreferences))
        return true;
    switch (id) {
    case SelectModeButton:
    case InsertModeButton:
    // The buttons take the state of their menu commands, through the same offset as in onCommand.
    case HotKeySwitchButton: return onUpdateCommand(id - SelectModeButton + SelectMode, state);
    case SelectMode:
    case InsertMode:
        state.enabled = doc != nullptr;
        state.checked = SCMode::GetMode() == (id == SelectMode ? 1500 : 1502);
        return true;
    case HotKeySwitch:
        state.enabled = doc != nullptr;
        state.checked = m_hotKeys.IsEnabled() != 0;
        return true;
    case HideAllToolbars:
        state.text = AppStrings::text(AnyToolBarVisible() ? AppStrings::hideAll : AppStrings::showAll);
        return true;
    case AppCommandIds::SaveAsTemplate:
    case UndoHistory:
    case GoTo:
        state.enabled = doc != nullptr;
        return true;
    case CloseWindow:
    case CloseAllWindows:
    case NextWindow:
    case PreviousWindow:
        // The window commands need an active child; a frame with no client yet disables them.
        state.enabled = m_client && m_client->activeSubWindow() != nullptr;
        return true;
    // The editing commands belong to the active view and document; they reach the frame only
    // when neither takes them, and then there is nothing to edit. Undo and Redo lose the name
    // of the step the last document gave them.
    case EditUndo:
    case EditRedo:
        state.enabled = false;
        state.text = AppCommandTable::Text(id);
        return true;
    case EditCut:
    case EditCopy:
    case EditPaste:
    case EditClear:
        state.enabled = false;
        return true;
    case MidiPanic:
    case ClearSelection:
    case SelectEvents:
    case MouseSelectOptions:
    case SystemExclusive:
    case ChannelMode:
    case WebHome:
    case WebNews:
    case WebSupport:
    case WebFree:
    case TipOfTheDay:
    case DeviceWizard:
    case Properties:
    case AddStaff:
    case RemoveStaves:
    case AddMeasures:
    case RemoveMeasures: return true;
    default: return false;
    }
}

// ---- Window events --------------------------------------------------------------------

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // A document window asked to close (its close button, its system menu, the window
    // commands) closes with the change typed for its elements, or not at all.
    if (event->type() == QEvent::Close) {
        // Only closes of this frame's own document windows are checked. A failed inspector apply
        // ignores the close and stops it there.
        auto* child = qobject_cast<QMdiSubWindow*>(watched);
        if (child && child->mdiArea() == m_client && !ApplyInspectorChanges()) {
            event->ignore();
            return true;
        }
        return QMainWindow::eventFilter(watched, event);
    }
    // The keys that step through the document windows are the frame's: a floating tool
    // window keeps them for itself (the inspector's pages take Ctrl+Tab).
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() != this && m_windowMenu &&
        m_windowMenu->IsStepKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    // Only key presses aimed at widgets go on to the hot-key handling.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QMainWindow::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    // Only keys meant for this frame's windows, and only once per key (Qt offers a key to
    // the focus widget and then to its parents).
    const QWidget* focus = QApplication::focusWidget();
    // Only the focus widget, or the frame when nothing has the focus, is handled, and only inside
    // this frame.
    if (widget->window() != this || widget != (focus ? focus : this))
        return QMainWindow::eventFilter(watched, event);
    // Widgets the hot-key table lists as keeping their keys get them untouched.
    if (CHotKeyTable::KeepsKeys(widget))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // A key with no virtual-key equivalent passes through.
    const unsigned vk = CHotKeyTable::VirtualKey(key->key());
    if (!vk)
        return false;
    const Qt::KeyboardModifiers mods = key->modifiers();
    // The key is consumed only when the hot-key table turns it into a command.
    return m_hotKeys.Translate(vk, mods.testFlag(Qt::ControlModifier), mods.testFlag(Qt::AltModifier),
                               mods.testFlag(Qt::ShiftModifier), key->isAutoRepeat()) != 0;
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Any drag with URLs is accepted. dropEvent then opens only local files, and only when an
    // opener is set.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile() && m_openFile)
            m_openFile(url.toLocalFile().toStdString());
    }
    event->acceptProposedAction();
}

namespace {

// Whether a piece plays, records or pauses: what the transport shows.
bool running(const CSequence& sequence)
{
    return sequence.TestState(CSequence::statePausing | CSequence::statePaused | CSequence::statePlaying |
                              CSequence::stateStepPlaying | CSequence::statePlayLeadIn | CSequence::stateRecordPaused |
                              CSequence::stateRecording | CSequence::stateStepRecording |
                              CSequence::stateRecordLeadIn) != 0;
}

// Stops a document's piece as the Stop button does, so that every window of it shows the stop.
void stopShown(MCOpusDoc& doc)
{
    auto* stop = new SCPerform(SCPerform::codeStop);
    stop->SetSynchronous(1);
    // Applied synchronously, so the stop is in effect before the caller goes on.
    stop->Apply(doc.GetBaseEvent());
}

}  // namespace

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The inspector's pending edits come first, and a failure cancels the close before anything is
    // saved.
    if (!ApplyInspectorChanges()) {
        event->ignore();
        return;
    }
    const QByteArray state = saveState();
    // The toolbar and dock state is saved before any question, so it is kept even if the close is
    // then cancelled.
    plat::Profile::instance().setBinary(kToolbarSection, "State",
                                        std::vector<uint8_t>(state.begin(), state.end()));
    // Every changed document answers before any document closes: a Cancel for any of them
    // keeps the program running with the session as it was, every document still open and
    // what was playing still playing. A document saved on the way stops as a save does; its
    // windows are told, so that none of them still shows it playing.
    const std::vector<MCOpusDoc*> docs = m_template.GetDocuments();
    // Documents playing before the questions are noted, so that keepRunning can tell which ones a
    // save stopped.
    std::vector<MCOpusDoc*> playing;
    for (MCOpusDoc* doc : docs) {
        if (doc->GetBaseEvent() && running(*doc->GetSequence()))
            playing.push_back(doc);
    }
    // Each noted document that is no longer running gets a stop notice, so its windows show the
    // stop, and the close is ignored.
    const auto keepRunning = [&playing, event] {
        for (MCOpusDoc* doc : playing) {
            if (doc->GetBaseEvent() && !running(*doc->GetSequence()))
                stopShown(*doc);
        }
        event->ignore();
    };
    std::vector<MCOpusDoc*> unsaved;
    for (MCOpusDoc* doc : docs) {
        if (!doc->IsModified())
            continue;
        // A false answer means Cancel. A document still modified after answering is one whose
        // changes the user chose to drop.
        if (!doc->SaveModified()) {
            keepRunning();
            return;
        }
        if (doc->IsModified())
            unsaved.push_back(doc);
    }
    // Everything stops, and the devices play out what they hold, before the documents go.
    CWavegate* wavegate = CWavegate::GetWavegate();
    // Every document is stopped, with its prefetching reset, only when the engine is active. Those
    // still running also send a stop notice to their windows.
    if (wavegate && wavegate->IsActive()) {
        for (MCOpusDoc* doc : docs) {
            if (doc->GetBaseEvent() && running(*doc->GetSequence()))
                stopShown(*doc);
            doc->GetSequence()->Stop(1);
            doc->GetSequence()->GetWavePrefetchMgr().Reset(MCTime::TimeNull());
        }
        // Blocks the interface thread for one second while the devices play out.
        QThread::msleep(1000);
    }
    // The changes the user chose not to save go without a second question.
    for (MCOpusDoc* doc : unsaved)
        doc->SetModifiedFlag(0);
    // The documents the user chose not to save have their modified flag cleared above, so closing
    // them asks nothing again.
    for (MCOpusDoc* doc : docs) {
        // A document that refuses to close cancels the rest; documents already closed stay closed.
        if (!m_template.CloseDocument(doc)) {
            event->ignore();
            return;
        }
    }
    // The window layout is saved only once every document has closed.
    SaveLayout();
    event->accept();
}
