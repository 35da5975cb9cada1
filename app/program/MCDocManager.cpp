/*
 * Opens, creates and prepares the documents of one template. OpenDocumentFile cleans the path and
 * brings an already open document of the same file to the front; it hands template files to
 * OpenTemplate and otherwise opens the file. Every opened or created document then passes through
 * SetUpDocument. That step upgrades it, names staves without a track name, checks its wave clips,
 * stamps the current version, applies a file state and a cleared selection, and shows plug-in view
 * frames. RelinkWaves gathers removals and replacements of clips in one command list, which
 * RelinkMissingWave also adds to, and applies it once at the end.
 */
#include "app/program/MCDocManager.h"

#include "app/core/AppStrings.h"
#include "app/program/CDocUpgrade.h"
#include "interface/core/MCPaths.h"
#include "interface/dialogs/MCWaveOpenDlg.h"
#include "interface/document/CPluginView.h"
#include "interface/document/DocumentStrings.h"
#include "interface/document/MCOpusDoc.h"
#include "interface/document/MCOpusTemplate.h"
#include "interface/document/MCOpusWnd.h"
#include "notabase/actions/ACFindEvents.h"
#include "notabase/commands/CCAdd.h"
#include "notabase/commands/CCRemove.h"
#include "notabase/commands/CommandIds.h"
#include "notabase/commands/MCCommandList.h"
#include "notabase/commands/MCCommandMgr.h"
#include "notabase/model/ECText.h"
#include "notabase/model/ECWave.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/prefs/Preferences.h"
#include "notabase/states/SCFile.h"
#include "notabase/states/SCSelection.h"
#include "notabase/values/FCMidi.h"
#include "platform/core/Object.h"
#include "platform/core/Paths.h"
#include "platform/core/Strings.h"
#include "platform/core/UserPrompt.h"
#include "sequencer/data/DCsqTrack.h"
#include "wavegate/CWaveFile.h"

#include <QWidget>

#include <filesystem>
#include <system_error>

namespace {

// Event type ids handed to ACFindEvents and GetAncestor below.
constexpr int kStaffId = 55;
constexpr int kWaveTrackId = 71;
constexpr int kWaveId = 70;
// The format tag a wave file must report to be kept; a clip whose file reports any other tag is
// removed.
constexpr uint16_t kPcm = 1;

// Shows text under the application's name and returns the button pressed; by default a single OK
// button with a warning icon.
plat::UserPrompt::Answer Tell(const std::string& text, plat::UserPrompt::Buttons buttons = plat::UserPrompt::Buttons::ok,
                              plat::UserPrompt::Icon icon = plat::UserPrompt::Icon::warning)
{
    plat::UserPrompt::Message message;
    message.caption = DocumentStrings::applicationName();
    message.text = text;
    message.buttons = buttons;
    message.icon = icon;
    return plat::UserPrompt::ask(message);
}

// The path as the command line or the shell hands it over: one leading quote dropped, cut at
// the last quote, made absolute, and a link followed through every link after it to the file
// at the end (a chain that ends nowhere stays as it was named, and fails to open as such).
std::string CleanPath(const char* path)
{
    // A null path becomes empty and comes back empty, so OpenDocumentFile returns null for it.
    std::string text = path ? path : "";
    if (!text.empty() && text.front() == '"')
        text.erase(0, 1);
    // Example: "/home/u/a.kvd" -x (quoted path, then an option) loses its first quote, is cut at
    // the closing one and gives /home/u/a.kvd.
    if (const size_t quote = text.rfind('"'); quote != std::string::npos)
        text.resize(quote);
    if (text.empty())
        return text;
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(plat::paths::withSlashes(text), error);
    // If the path cannot be made absolute, the unquoted text is returned as it was.
    if (error)
        return text;
    // Resolves "." and ".." by text alone, e.g. /a/b/../c.kvd becomes /a/c.kvd.
    full = full.lexically_normal();
    // A path that does not exist sets error and reads as no link, so it is returned as named.
    if (std::filesystem::is_symlink(full, error)) {
        const std::filesystem::path target = std::filesystem::canonical(full, error);
        if (!error)
            full = target;
    }
    return full.string();
}

// Empty names never match. Equal strings match without touching the disk. Otherwise both must name
// the same existing file; an error, such as a missing file, counts as no match.
bool SameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    if (a == b)
        return true;
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

bool IsTemplatePath(const std::string& path)
{
    return plat::paths::matches(plat::paths::name(path), "*.KVT");
}

// "description\npattern\n" of a filter string.
COpenDialog::Filter SplitFilter(const std::string& text)
{
    COpenDialog::Filter filter;
    const size_t first = text.find('\n');
    filter.description = text.substr(0, first);
    if (first != std::string::npos) {
        const size_t second = text.find('\n', first + 1);
        filter.pattern = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    }
    return filter;
}

}  // namespace

// Keeps a reference, so the template must outlive the manager.
MCDocManager::MCDocManager(MCOpusTemplate& docTemplate) : m_template(docTemplate) {}

MCDocManager::~MCDocManager() = default;

// The window parents the open dialog and the wave dialog, and is activated when a document already
// open is shown in another window.
void MCDocManager::SetMainWindow(QWidget* window)
{
    m_mainWindow = window;
    m_openDialog.SetParent(window);
}

MCOpusDoc* MCDocManager::OpenDocumentFile(const char* path)
{
    const std::string full = CleanPath(path);
    if (full.empty())
        return nullptr;
    // Compared after cleaning, so a quoted or relative name still finds the open document.
    for (MCOpusDoc* doc : m_template.GetDocuments()) {
        if (!SameFile(doc->GetPathName(), full))
            continue;
        const std::vector<MCOpusWnd*> frames = m_template.GetFrames(doc);
        MCOpusWnd* shown = nullptr;
        // A visible frame is preferred; otherwise the first frame is taken, even a hidden one.
        for (MCOpusWnd* frame : frames) {
            if (frame->isVisible()) {
                shown = frame;
                break;
            }
        }
        if (!shown && !frames.empty())
            shown = frames.front();
        if (shown) {
            shown->ActivateFrame();
            if (m_mainWindow && shown->window() != m_mainWindow)
                m_mainWindow->activateWindow();
        }
        // The document becomes active even when it has no frame to show.
        MCOpusDoc::SetActiveDoc(doc);
        return doc;
    }
    // A template opens as a new document made from it.
    if (IsTemplatePath(full))
        return OpenTemplate(full.c_str());
    // A failed open returns null, which SetUpDocument turns down with 0, so null is returned.
    MCOpusDoc* doc = m_template.OpenDocumentFile(full);
    SetUpDocument(doc, 0);
    return doc;
}

void MCDocManager::OnFileNew()
{
    std::string path;
    // Without a callback, or when it returns false, nothing is created. An empty path it leaves
    // gives a blank document; any other path gives a document made from that template.
    if (!m_newMusic || !m_newMusic(path))
        return;
    MCOpusDoc* doc = !path.empty() ? m_template.OpenDocumentTemplate(path) : m_template.OpenNewDocument();
    SetUpDocument(doc, 1);
}

void MCDocManager::OnFileOpen()
{
    std::string fileName;
    if (!DoPromptOpen(fileName, "Open", COpenDialog::kHideReadOnly | COpenDialog::kFileMustExist |
                                            COpenDialog::kAllowMultiSelect))
        return;
    // Every selected file is opened, not only the first one DoPromptOpen reports; a set opener
    // takes each path in place of OpenDocumentFile.
    for (const std::string& path : m_openDialog.GetPathNames()) {
        if (path.empty())
            continue;
        if (m_opener)
            m_opener(path);
        else
            OpenDocumentFile(path.c_str());
    }
}

MCOpusDoc* MCDocManager::OpenTemplate(const char* path)
{
    // A null path is passed on as an empty one.
    MCOpusDoc* doc = m_template.OpenDocumentTemplate(path ? path : "");
    SetUpDocument(doc, 1);
    return doc;
}

int MCDocManager::DoPromptOpen(std::string& fileName, const std::string& title, uint32_t flags)
{
    // The preference holds the string id of the filter last used.
    const int extension = LoadIntPreference("Settings\\Open", "Extension", kDefaultExtension);
    std::vector<COpenDialog::Filter> filters;
    int selected = 0;
    // Walks the ids from filterAllMusic to filterAll inclusive; a filter whose description or
    // pattern is empty is left out.
    for (uint32_t id = AppStrings::filterAllMusic; id <= AppStrings::filterAll; ++id) {
        const COpenDialog::Filter filter = SplitFilter(AppStrings::text(id));
        if (filter.description.empty() || filter.pattern.empty())
            continue;
        filters.push_back(filter);
        if (static_cast<int>(id) == extension) {
            // The default extension is the pattern without its first two characters, e.g. "*.kvd"
            // gives "kvd"; a pattern of two characters or fewer gives none.
            m_openDialog.SetDefExt(filter.pattern.size() > 2 ? filter.pattern.substr(2) : std::string());
            // The position among the kept filters counts from 1, so 0 means the saved id matched
            // none.
            selected = static_cast<int>(filters.size());
        }
    }
    m_openDialog.SetFilters(std::move(filters));
    m_openDialog.SetFilterIndex(selected);
    m_openDialog.SetInitialDir(COpenDialog::StartFolder(LoadStringPreference("Settings\\Open", "Directory", "")));
    m_openDialog.AddFlags(flags);
    m_openDialog.SetTitle(title);
    // A cancelled dialog returns 0 and writes no preference.
    if (!m_openDialog.DoModal())
        return 0;
    if (m_openDialog.GetFilterIndex() > 0)
        SaveIntPreference("Settings\\Open", "Extension", m_openDialog.GetFilterIndex() + 354);
    const std::vector<std::string>& paths = m_openDialog.GetPathNames();
    // Only the first chosen path is returned, and its folder is stored as the next start folder.
    fileName = paths.empty() ? std::string() : paths.front();
    if (!fileName.empty())
        SaveStringPreference("Settings\\Open", "Directory", plat::paths::folder(fileName).c_str());
    return 1;
}

int MCDocManager::SetUpDocument(MCOpusDoc* document, int newDocument)
{
    // Returns 0 for a null document or one without a performance; nothing is touched then.
    if (!document || !document->GetBaseEvent())
        return 0;
    const std::vector<CPluginView*>& plugins = CPluginView::GetPlugins();
    ECPerformance* performance = document->GetBaseEvent();
    MCOpusDoc::SetActiveDoc(document);
    // The upgrade, the track naming and the wave checks run between BeginNotify and EndNotify on
    // the same performance.
    MCCommandMgr::BeginNotify(performance);
    CDocUpgrade(document).Run();
    NameTracks(document);
    RelinkWaves(document);
    MCCommandMgr::EndNotify(performance);

    // Stamped only after CDocUpgrade has run, which therefore still finds the version the document
    // was read with.
    document->GetHeader()->SetVersion(MCOpusHeader::currentVersion);
    performance->SetVersion(MCOpusHeader::currentVersion);
    MCOpusDoc::SetActiveDoc(document);

    (new SCFile(newDocument ? 1300 : 1301))->Apply(performance);
    auto* clear = new SCSelection(SCSelection::kClear);
    clear->SetSynchronous(0);
    clear->Apply(performance);

    bool shown = false;
    for (CPluginView* plugin : plugins) {
        MCOpusWnd* frame = m_template.GetViewFrame(document, plugin->GetViewID());
        if (!frame)
            frame = m_template.CreateNewFrameClass(document, nullptr, plugin->GetFrameClass(), plugin->GetViewClass());
        std::string menu;
        plugin->LoadMenuString(menu);
        const std::string section = "\\PlugIns\\Views\\" + menu;
        if (frame && LoadIntPreference(section.c_str(), "Visible", 0)) {
            frame->ActivateFrame();
            shown = true;
        }
    }
    if (!shown) {
        // The first view's frame; without any view plug-in, the template's own frame.
        const std::vector<MCOpusWnd*> frames = m_template.GetFrames(document);
        MCOpusWnd* frame = plugins.empty() ? (frames.empty() ? nullptr : frames.front())
                                           : m_template.GetViewFrame(document, plugins.front()->GetViewID());
        if (frame)
            frame->ActivateFrame();
    }
    return 1;
}

void MCDocManager::NameTracks(MCOpusDoc* document)
{
    ECPerformance* performance = document ? document->GetBaseEvent() : nullptr;
    if (!performance)
        return;
    ACFindEvents find;
    find.AddEvtType(kStaffId);
    find.SetDepth(2);
    find.Apply(performance);
    // Finds staff events down to depth 2. A staff gets a name unless its data is a DCsqTrack with
    // a track name; data of another type counts as unnamed.
    MCEventList staves(10);
    staves.AddTail(find.GetEvents());
    MCPosition position = staves.GetHeadPosition();
    while (position) {
        ECBase* staff = staves.GetNext(position);
        auto* data = plat::dynamicDowncast<DCsqTrack>(staff->GetData(0, 1));
        if (data && data->GetTrackName())
            continue;
        const int track = staff->GetTrack();
        // For a staff on track 3 the text is "Track 3", placed at time zero on the staff's voice
        // track and added at once by its own CCAdd.
        auto* name = new ECText(3, plat::format("Track %d", track));
        name->SetTime(&MCTime::TimeZero());
        name->SetVoiceTrack(staff->GetVoiceTrack());
        auto* add = new CCAdd;
        add->Add(name, staff, FCMidi::MidiNull());
        add->SetSynchronous(1);
        add->Apply(performance);
    }
}

void MCDocManager::RelinkWaves(MCOpusDoc* document)
{
    ECPerformance* performance = document ? document->GetBaseEvent() : nullptr;
    if (!performance)
        return;
    MCCommandList list(10);
    ACFindEvents tracks;
    tracks.AddEvtType(kWaveTrackId);
    tracks.SetDepth(2);
    tracks.Apply(performance);
    ACFindEvents clips;
    clips.AddEvtType(kWaveId);
    // Clips are searched only inside the wave tracks found, not in the whole performance.
    clips.Apply(&tracks.GetEvents(), 1);
    MCEventList found(10);
    found.AddTail(clips.GetEvents());

    // Queues the clip into a CCRemove taken from the list; it is removed only when the list is
    // applied.
    auto removeClip = [&list](ECBase* clip) {
        auto* remove = static_cast<CCRemove*>(list.GetCommand(CommandIds::CCRemove, &CCRemove::classObject));
        remove->SetSynchronous(1);
        remove->Remove(clip);
    };
    MCPosition position = found.GetHeadPosition();
    while (position) {
        auto* clip = plat::dynamicDowncast<ECWave>(found.GetNext(position));
        if (!clip)
            continue;
        const std::string path = clip->GetFileName();
        // A missing file goes to RelinkMissingWave, which may queue a replacement into the same
        // list.
        if (!CWaveFile::FileExists(path.c_str())) {
            RelinkMissingWave(clip, &list);
            continue;
        }
        WG_DevFormat format;
        if (!CWaveFile::FileFormat(path.c_str(), format)) {
            Tell(plat::format(AppStrings::text(AppStrings::waveOpenError).c_str(), path.c_str()));
            removeClip(clip);
        } else if (format.formatTag != kPcm) {
            Tell(plat::format(AppStrings::text(AppStrings::waveNotPcm).c_str(), path.c_str()));
            removeClip(clip);
        } else {
            // The duration is read in milliseconds and set in seconds: 2500 gives 2.5. Set
            // directly on the clip, it alone does not mark the document changed.
            const MCTime duration(static_cast<float>(CWaveFile::FileDuration(path.c_str())) / 1000.0f);
            clip->SetDuration(&duration);
        }
    }
    // The list is applied, and the document marked changed, only when a removal or replacement was
    // queued.
    if (list.GetHead()) {
        list.Apply(performance);
        document->SetModifiedFlag(1);
    }
}

// Returns 1 only when a replacement was queued; every other path leaves the clip as it is.
int MCDocManager::RelinkMissingWave(ECWave* clip, MCCommandList* list)
{
    if (!clip || !list)
        return 0;
    // The clip stays unless a file to replace it was chosen: a wave on a drive that is only
    // missing for now must not be lost with the next save.
    const std::string text =
        plat::format(AppStrings::text(AppStrings::waveMissing).c_str(), clip->GetFileName().c_str(), clip->GetTrack());
    // Only Yes goes on; the text names the file and the clip's track.
    if (Tell(text, plat::UserPrompt::Buttons::yesNo) != plat::UserPrompt::Answer::yes)
        return 0;
    // The dialog starts from the missing file's name and leaves the chosen one in chosen.
    std::string chosen = clip->GetFileName();
    MCWaveOpenDlg dialog(m_mainWindow);
    if (!dialog.DoOpen(chosen))
        return 0;
    WG_DevFormat format;
    // A chosen file that cannot be read, or is not PCM, is reported and nothing is queued.
    if (!CWaveFile::FileFormat(chosen.c_str(), format)) {
        Tell(plat::format(AppStrings::text(AppStrings::waveOpenError).c_str(), chosen.c_str()));
        return 0;
    }
    if (format.formatTag != kPcm) {
        Tell(AppStrings::text(AppStrings::waveChosenNotPcm));
        return 0;
    }
    ECBase* waveTrack = clip->GetAncestor(kWaveTrackId, -1);
    if (!waveTrack)
        return 0;
    // The new clip takes the old one's time and the wave track's track number, with the chosen
    // file's duration.
    auto* wave = new ECWave(*clip->GetTime(), chosen);
    wave->SetVoiceTrack(0, waveTrack->GetTrack());
    const MCTime duration(static_cast<float>(CWaveFile::FileDuration(chosen.c_str())) / 1000.0f);
    wave->SetDuration(&duration);
    // The removal of the old clip and the addition of the new one are queued in the caller's list
    // and applied with it in RelinkWaves.
    auto* remove = static_cast<CCRemove*>(list->GetCommand(CommandIds::CCRemove, &CCRemove::classObject));
    remove->SetSynchronous(1);
    remove->Remove(clip);
    auto* add = static_cast<CCAdd*>(list->GetCommand(CommandIds::CCAdd, &CCAdd::classObject));
    add->SetSynchronous(1);
    add->Add(wave, waveTrack, FCMidi::MidiNull());
    return 1;
}
