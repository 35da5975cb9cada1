/*
 * Builds and runs the instrument page for staves: output device, channel and voice, a program tree
 * for the instrument, and a patch list editor for the shared track's timed patch changes. m_info
 * holds one CVoiceInfo per voice, and m_pInfo points at the entry the voice box selects, with
 * entry 0 standing for "All". UpdatePage refills the entries, and DoDataExchange shows the
 * selected one or, when saving under "All", copies it to every voice. Choices write into m_pInfo;
 * UpdateEvent writes either the placed or selected patch change, once, or each voice's settings.
 */
#include "inspector/pages/PCsqStaffInstrument.h"

#include "inspector/pages/CAuditionWnd.h"
#include "inspector/pages/CChanBox.h"
#include "inspector/pages/CPatchListCtrl.h"
#include "interface/controls/MCButton.h"
#include "interface/controls/MCMenuButton.h"
#include "interface/controls/MCTimeEdit.h"
#include "interface/dialogs/MCDeviceProperties.h"
#include "interface/document/MCOpusDoc.h"
#include "interface/pickers/MCDeviceBox.h"
#include "interface/pickers/MCProgramTree.h"
#include "notabase/actions/ACBase.h"
#include "notabase/commands/CCEditTime.h"
#include "notabase/commands/CCRemove.h"
#include "notabase/commands/CommandIds.h"
#include "notabase/commands/ConfigureRemove.h"
#include "notabase/commands/MCCommandList.h"
#include "notabase/commands/MCCommandMgr.h"
#include "notabase/model/ECEnvPoint.h"
#include "notabase/model/ECEnvelope.h"
#include "notabase/model/ECPatchEnv.h"
#include "notabase/model/EventTypes.h"
#include "notabase/model/MCEventList.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/prefs/Preferences.h"
#include "notabase/score/ECConductor.h"
#include "notabase/score/ECStaff.h"
#include "notabase/values/MCVoiceTrack.h"
#include "platform/core/Profile.h"
#include "platform/ui/dialog/ItemId.h"
#include "sequencer/commands/CCEditPatch.h"
#include "sequencer/data/DCsqStaff.h"
#include "sequencer/transport/CSequence.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <set>

PLAT_IMPLEMENT_DYNCREATE(PCsqStaffInstrument, MCInspectorPage)

namespace {

constexpr const char* kPrefs = "Components\\Inspector\\Staff\\Instrument";
constexpr const char* kPlayPrefs = "Sequencer\\Midi\\Play";
// This is the track kind passed to the conductor's GetTrack when VoiceHasNotes looks up the
// staff's track.
constexpr int kStaffKind = 1;

// A place in the layout that a control of the library takes over.
QWidget* placeholder(QWidget* parent, int id)
{
    auto* widget = new QWidget(parent);
    plat::ui::setItemId(widget, id);
    return widget;
}

QLabel* caption(const char* text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setBuddy(buddy);
    return label;
}

// The voice of a patch change: 15 once converted for playback.
int pointVoice(ECEnvPoint* point)
{
    // A point without a voice track gives noVoice rather than a voice number.
    MCVoiceTrack* word = point->GetVoiceTrack();
    return word ? word->GetVoice() : MCVoiceTrack::noVoice;
}

// Looks through everything under a track (tuplets and other groups included) for a note or
// grace note of one voice, and stops at the first.
class VoiceNoteFinder : public ACBase {
public:
    explicit VoiceNoteFinder(int voice) : m_voice(voice) {}
    // Returns 0 for an element that is not a note or grace note, 1 for a note of another voice,
    // and 2, after setting m_found, for a note of m_voice.
    int DoAction(ECBase* element) override
    {
        const int type = element->GetEventId();
        if (type != EventId::Note && type != EventId::GraceNote)
            return 0;
        if (element->GetVoice() != m_voice)
            return 1;
        m_found = true;
        return 2;
    }
    bool Found() const { return m_found; }

private:
    int m_voice;
    bool m_found = false;
};

QString timeText(const MCTime& time)
{
    std::string text;
    MCTimeEdit::FormatTimeString(text, time, 1, 0, 0);
    return QString::fromStdString(text);
}

}  // namespace

// m_pInfo starts on m_info[0], the entry used for "All", so the page has voice info to show before
// any voice is chosen.
PCsqStaffInstrument::PCsqStaffInstrument() : m_pInfo(&m_info[0])
{
    setWindowTitle("&Instrument");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // The placeholders go into the grid first, so that the device, channel, tree, time and list
    // controls created further down can take over the same item ids at these positions.
    QWidget* deviceSlot = placeholder(this, kDevice);
    QWidget* channelSlot = placeholder(this, kChannel);
    m_voiceBox = new QComboBox(this);
    plat::ui::setItemId(m_voiceBox, kVoice);
    // Index 0 is "All" and index n is voice n-1; OnChangeVoice and DoDataExchange both rely on
    // this mapping.
    m_voiceBox->addItem("All");
    for (int voice = 1; voice <= 8; ++voice)
        m_voiceBox->addItem(QString::number(voice));
    grid->addWidget(caption("&Device:", deviceSlot, this), 0, 0);
    grid->addWidget(deviceSlot, 0, 1, 1, 3);
    grid->addWidget(caption("&Channel:", channelSlot, this), 1, 0);
    grid->addWidget(channelSlot, 1, 1);
    grid->addWidget(caption("&Voice:", m_voiceBox, this), 1, 2);
    grid->addWidget(m_voiceBox, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);

    auto* findRow = new QHBoxLayout;
    m_menuButton = new MCMenuButton(this);
    plat::ui::setItemId(m_menuButton, kPatchMenu);
    m_menuButton->setText("Patch");
    m_find = new QLineEdit(this);
    plat::ui::setItemId(m_find, kFind);
    m_find->setPlaceholderText("Find");
    findRow->addWidget(m_menuButton);
    findRow->addWidget(m_find, 1);
    layout->addLayout(findRow);
    QWidget* treeSlot = placeholder(this, kTree);
    layout->addWidget(treeSlot, 1);

    auto* listRow = new QHBoxLayout;
    m_listButton = new QPushButton("List   >>", this);
    plat::ui::setItemId(m_listButton, kList);
    listRow->addStretch(1);
    listRow->addWidget(m_listButton);
    layout->addLayout(listRow);
    auto* line = new QFrame(this);
    plat::ui::setItemId(line, kLine);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    // The patch list editor, shown by "List".
    m_advancedPanel = new QWidget(this);
    auto* advanced = new QVBoxLayout(m_advancedPanel);
    advanced->setContentsMargins(0, 0, 0, 0);
    auto* timeRow = new QHBoxLayout;
    QWidget* timeSlot = placeholder(m_advancedPanel, kTime);
    auto* newSlot = new QPushButton("PATCHNEW", m_advancedPanel);
    plat::ui::setItemId(newSlot, kNewPatch);
    auto* deleteSlot = new QPushButton("PATCHDELETE", m_advancedPanel);
    plat::ui::setItemId(deleteSlot, kDeletePatch);
    timeRow->addWidget(caption("&Time:", timeSlot, m_advancedPanel));
    timeRow->addWidget(timeSlot, 1);
    timeRow->addWidget(newSlot);
    timeRow->addWidget(deleteSlot);
    advanced->addLayout(timeRow);
    QWidget* listSlot = placeholder(m_advancedPanel, kPatchList);
    advanced->addWidget(listSlot, 1);
    layout->addWidget(m_advancedPanel, 1);
    // The editor starts hidden; SetAdvanced shows and hides it and switches the text of the toggle
    // button.
    m_advancedPanel->hide();

    m_deviceBox = new MCDeviceBox(this);
    m_deviceBox->SubclassDeviceBox(kDevice, this, MCDeviceLabels::midiOutInstruments, -1);
    m_chanBox = new CChanBox(this);
    m_chanBox->SubclassChanBox(kChannel, this);
    m_tree = new MCProgramTree(this);
    m_tree->SubclassProgramTree(kTree, this);
    m_timeEdit = new MCTimeEdit(m_advancedPanel);
    m_timeEdit->SubclassTimeEdit(kTime, m_advancedPanel, 1, MCSpinEdit::kVisibleSpin);
    m_patchList = new CPatchListCtrl(m_advancedPanel);
    m_patchList->SubclassPatchList(kPatchList, m_advancedPanel);
    m_newButton = new MCButton(m_advancedPanel);
    m_deleteButton = new MCButton(m_advancedPanel);
    for (MCButton* button : {m_newButton, m_deleteButton}) {
        button->AutoLoad(button == m_newButton ? kNewPatch : kDeletePatch, m_advancedPanel);
        button->SetTransparentColor(0xFF0000);
        button->SetButtonStyle(MCBitmapButtonBase::Push);
        button->SetButtonMode(1);
        button->SetDisabledState(2);
    }

    m_deviceBox->setToolTip("List of available Midi playback devices");
    m_chanBox->setToolTip("Select Midi channel for playback");
    m_voiceBox->setToolTip("Select voice to change");
    m_menuButton->setToolTip("Instrument Display Options");
    m_find->setToolTip("Find text in instrument list");
    m_listButton->setToolTip("Toggle Patch List Editor");
    m_newButton->setToolTip("New Patch");
    m_deleteButton->setToolTip("Delete Patch");
    m_patchList->setToolTip("Time-ordered list of patches");

    // Only what the user does counts as a change: the page's own loading uses no signal.
    connect(m_deviceBox, &QComboBox::activated, this, [this] { OnChangeDevice(); });
    connect(m_chanBox, &QComboBox::activated, this, [this] { OnChangeChannel(); });
    connect(m_voiceBox, &QComboBox::activated, this, [this] { OnChangeVoice(); });
    connect(m_find, &QLineEdit::textEdited, this, [this] { OnUpdateFind(); });
    // Changes of the tree's current item during the page's own loading (m_bLoading) are not user
    // choices, so they must not send a program or mark the page modified.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_bLoading)
            OnChangeProgram();
    });
    connect(m_patchList, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_bLoading)
            OnPatchSelect();
    });
    connect(m_listButton, &QPushButton::clicked, this, [this] { OnAdvanced(); });
    // The filter lets Enter in the find box search the tree instead of reaching the page; see
    // eventFilter.
    m_find->installEventFilter(this);

    m_menu = std::make_unique<QMenu>();
    // Null entries become separators; each action carries its command id in data(), which
    // OnInitMenuPopup reads, and every action except Device Properties is checkable.
    const struct {
        int id;
        const char* text;
    } items[] = {
        {kAudition, "&Audition..."},     {kDeviceProps, "&Device Properties..."}, {0, nullptr},
        {kShowBank, "Show Bank &Number"}, {kShowProg, "Show &Program Change"},    {0, nullptr},
        {kGroupByBank, "Group by &Bank"}, {kGroupByType, "Group by &Type"},       {0, nullptr},
        {kExpandAll, "&Expand All"},
    };
    for (const auto& item : items) {
        if (!item.text) {
            m_menu->addSeparator();
            continue;
        }
        QAction* action = m_menu->addAction(QString::fromUtf8(item.text));
        action->setData(item.id);
        action->setCheckable(item.id != kDeviceProps);
    }
    // The check marks are set just before the menu shows, from the flags and tree settings as they
    // are at that moment.
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] { OnInitMenuPopup(); });
}

PCsqStaffInstrument::~PCsqStaffInstrument()
{
    // Teardown runs both here and from PostNcDestroy; since OnDestroy resets m_audition, a second
    // call does not detach the window again.
    OnDestroy();
}

void PCsqStaffInstrument::OnDestroy()
{
    // The audition window is detached before it is released, and options are saved only for a page
    // that was initialised, so a page never set up writes no preferences.
    if (m_audition) {
        m_audition->Detach();
        m_audition.reset();
    }
    if (IsInitialized())
        SaveOptions();
}

void PCsqStaffInstrument::PostNcDestroy()
{
    OnDestroy();
    MCInspectorPage::PostNcDestroy();
}

void PCsqStaffInstrument::SaveOptions() const
{
    // All five preferences are written while one Profile::Batch is alive.
    const plat::Profile::Batch batch;
    SaveIntPreference(kPrefs, "Audition", HasFlag(flagAudition) ? 1 : 0);
    SaveIntPreference(kPrefs, "Expanded", HasFlag(flagExpandAll) ? 1 : 0);
    SaveIntPreference(kPrefs, "Style", m_tree->GetDisplayStyle());
    SaveIntPreference(kPrefs, "ShowProg", m_tree->GetShowProg() ? 1 : 0);
    SaveIntPreference(kPrefs, "ShowBank", m_tree->GetShowBank() ? 1 : 0);
}

void PCsqStaffInstrument::SetFlag(uint8_t flag, bool on)
{
    // Sets or clears the bits of flag in m_flags; for example, m_flags 0b0101 with flag 0b0100 and
    // on false gives 0b0001.
    m_flags = static_cast<uint8_t>(on ? (m_flags | flag) : (m_flags & ~flag));
}

int PCsqStaffInstrument::DefaultDevice()
{
    // The preference is read on every call, so a change to the playback settings shows at the next
    // refresh.
    return LoadIntPreference(kPlayPrefs, "Default Device", 0);
}

bool PCsqStaffInstrument::PlayDefaultDevice()
{
    return LoadIntPreference(kPlayPrefs, "Play Default Device", 0) != 0;
}

int PCsqStaffInstrument::ShownDevice() const
{
    const int device = m_pInfo->GetDevice();
    // A negative stored device means that the voice follows the default device; for example, -1
    // shows DefaultDevice().
    return device < 0 ? DefaultDevice() : device;
}

void PCsqStaffInstrument::SetDocument(MCOpusDoc* document)
{
    MCInspectorPage::SetDocument(document);
    // A null document leaves both the sequence and the performance null; VoiceHasNotes and
    // OnPatchDelete check for that before use.
    m_pSequence = document ? document->GetSequence() : nullptr;
    m_pPerformance = document ? document->GetBaseEvent() : nullptr;
    m_chanBox->SetSequence(m_pSequence);
    m_patchList->SetDocument(document);
}

bool PCsqStaffInstrument::InitPage()
{
    if (!MCInspectorPage::InitPage())
        return false;
    // flagExpandPending is cleared so that UpdateInstrument can queue one delayed expand after the
    // next load.
    SetFlag(flagExpandPending, false);
    SetFlag(flagAudition, LoadIntPreference(kPrefs, "Audition", 0) != 0);
    SetFlag(flagExpandAll, LoadIntPreference(kPrefs, "Expanded", 0) != 0);
    m_menuButton->SetMenu(m_menu.get());
    m_tree->ClearCache();
    // A stored style of 1 groups the tree by banks; any other stored value falls back to grouping
    // by type.
    m_tree->SetDisplayStyle(LoadIntPreference(kPrefs, "Style", 0) == 1 ? MCProgramTree::byBanks : MCProgramTree::byGroups);
    m_tree->SetShowProg(LoadIntPreference(kPrefs, "ShowProg", 1) != 0);
    m_tree->SetShowBank(LoadIntPreference(kPrefs, "ShowBank", 0) != 0);
    // The audition window is created once and kept across re-initialisation; it is attached on
    // each init and shown only if the saved option asks for it.
    if (!m_audition)
        m_audition = std::make_unique<CAuditionWnd>();
    m_audition->Attach(this);
    Audition(HasFlag(flagAudition));
    m_timeEdit->setEnabled(false);
    // Closes the patch list editor if it was open; when it is already closed, SetAdvanced does
    // nothing.
    SetAdvanced(false);
    return true;
}

void PCsqStaffInstrument::UpdatePage()
{
    MCInspectorPage::UpdatePage();
    // m_track ends as the track that every selected staff shares, or kNoTrack when none is
    // selected or the tracks differ; staves on tracks 2, 2 and 5 give kNoTrack, and elements that
    // are not staves are ignored.
    m_track = kNoTrack;
    bool first = true;
    if (MCEventList* list = GetEventList()) {
        for (ECBase* element : *list) {
            if (element->GetEventId() != EventId::Staff)
                continue;
            if (first)
                m_track = element->GetTrack();
            else if (element->GetTrack() != m_track)
                m_track = kNoTrack;
            first = false;
        }
    }
    // Each refresh merges afresh: nothing seen on another selection, or changed before the
    // last Apply, stays behind.
    for (int voice = 0; voice < DCsqTrack::voiceCount; ++voice) {
        CVoiceInfo& info = m_info[static_cast<size_t>(voice)];
        info.Reset();
        info.SetVoice(voice);
        info.UpdateInfo(GetEventList());
    }
}

void PCsqStaffInstrument::OnUpdate(long hint, plat::Object* object)
{
    MCInspectorPage::OnUpdate(hint, object);
    // Commands (an undo or redo among them) changed the staves while the page holds a change not
    // yet applied: what the user left alone shows the staves as they are now, what they chose
    // stays. A patch change being placed or edited keeps the list and its selection as they are.
    if (hint != 500 || !IsModified() || HasFlag(flagNewPatch) || HasFlag(flagPatchSelected))
        return;
    for (CVoiceInfo& info : m_info)
        info.RefreshInfo(GetEventList());
    updateData(false);
}

void PCsqStaffInstrument::DoDataExchange(plat::ui::DataExchange& exchange)
{
    MCInspectorPage::DoDataExchange(exchange);
    // Saving reads nothing from the controls here, because the change handlers have already
    // written the user's choices into m_info; the only step left is spreading the "All" entry.
    if (exchange.saving()) {
        if (m_voice == kAllVoices) {
            // Every voice takes what "All" shows, each keeping its own voice number.
            for (int voice = 1; voice < DCsqTrack::voiceCount; ++voice) {
                CVoiceInfo& info = m_info[static_cast<size_t>(voice)];
                // Entry 0 holds what "All" shows; copying it overwrites voices 1 to voiceCount-1,
                // and SetVoice then gives each entry back its own voice number.
                info = m_info[0];
                info.SetVoice(voice);
            }
        }
        return;
    }
    // The box's index is the voice plus one, so voice 3 shows at index 4, and "All" at 0.
    m_voiceBox->setCurrentIndex(m_voice == kAllVoices ? 0 : m_voice + 1);
    m_deviceBox->LoadDevices();
    const int device = m_pInfo->GetDevice();
    // When playback is forced to the default device, the box shows that device whatever the voice
    // has stored.
    m_deviceBox->SetSelectedDevice(PlayDefaultDevice() ? DefaultDevice() : device);
    // While a patch change is placed or edited, its output is the voice's own.
    EnableOutputControls(!HasFlag(flagNewPatch) && !HasFlag(flagPatchSelected));
    // The channel box is given the voice and track before its device, channel and index are set.
    m_chanBox->SetVoiceTrack(m_voice, m_track);
    m_chanBox->SetDevChan(ShownDevice(), m_pInfo->GetChannel());
    m_chanBox->setCurrentIndex(m_pInfo->GetChannel());
    // false keeps this refresh from sending the program; UpdatePatchInfo refills the list only
    // while the editor is open.
    UpdateInstrument(false);
    UpdatePatchInfo(HasFlag(flagAdvanced));
}

QSize PCsqStaffInstrument::GetSize()
{
    // The layout is activated first so that the size hint reflects the controls as currently
    // shown, including the patch list editor when it has just been opened or closed.
    if (QLayout* own = layout())
        own->activate();
    return sizeHint().expandedTo(minimumSizeHint());
}

void PCsqStaffInstrument::UpdateInstrument(bool send)
{
    const int device = m_pInfo->GetDevice();
    const int channel = m_pInfo->GetChannel();
    const int bank = m_pInfo->GetBank();
    const int program = m_pInfo->GetProgram();
    const std::string& file = m_pInfo->GetInstrumentFile();
    // m_bLoading around LoadInstrument keeps the tree's currentItemChanged from running
    // OnChangeProgram for a load the user did not make.
    m_bLoading = true;
    m_tree->setUpdatesEnabled(false);
    m_tree->LoadInstrument(file, bank, program);
    m_bLoading = false;
    // Only a voice with an instrument file and a known bank and program gets scrolling, audition
    // and sending; a bank or program of -1 skips all of this.
    if (!file.empty() && bank != -1 && program != -1) {
        if (QTreeWidgetItem* item = m_tree->currentItem())
            m_tree->scrollToItem(item);
        if (m_audition) {
            if (QTreeWidgetItem* item = m_tree->currentItem())
                m_audition->SetInfo(item->text(0).toStdString());
            // For the audition window, a negative device falls back to the default device and a
            // negative channel to 0.
            m_audition->SetDevChan(device < 0 ? DefaultDevice() : device, std::max(channel, 0));
            RefreshAudition();
        }
        // A refresh stays silent: only the user's own choice is sent, so nothing that plays
        // is cut off by looking at a staff.
        if (send)
            m_pInfo->SendProgram(GetEventList());
    }
    // Expanding is queued on a zero-delay timer so that it runs after the tree has loaded;
    // flagExpandPending makes it happen once, and OnExpand treats the queued call as a plain
    // expand rather than a toggle.
    if (HasFlag(flagExpandAll) && !HasFlag(flagExpandPending)) {
        SetFlag(flagExpandPending, true);
        QTimer::singleShot(0, this, [this] { onNotice(kExpandAll, 0, nullptr); });
    }
    // Painting of the tree is held off from the start of the load until here, so the load shows as
    // a single repaint.
    m_tree->setUpdatesEnabled(true);
    m_tree->viewport()->update();
}

void PCsqStaffInstrument::RefreshAudition()
{
    if (m_audition && m_audition->isVisible())
        m_audition->updateData(false);
}

void PCsqStaffInstrument::ShowInstrument(ECEnvPoint* point)
{
    if (!point)
        return;
    // flagDisplaying and m_bLoading together mark this as display only: the tree follows the
    // selected patch change, but no program is sent and the page is not marked modified.
    SetFlag(flagDisplaying, true);
    const float value = point->GetValue();
    // The bank is rebuilt from its two 7-bit parts: MSB 1 and LSB 3 give 1 << 7 | 3 = 131.
    const int bank = ECPatchEnv::GetBankMSB(value) << 7 | ECPatchEnv::GetBankLSB(value);
    m_bLoading = true;
    m_tree->LoadInstrument(m_pInfo->GetInstrumentFile(), bank, ECPatchEnv::GetProgram(value));
    m_bLoading = false;
    SetFlag(flagDisplaying, false);
}

// Returns the first selected staff on the shared track, or null when the staves are on different
// tracks or there is no event list.
ECBase* PCsqStaffInstrument::SharedStaff() const
{
    if (m_track == kNoTrack || !GetEventList())
        return nullptr;
    for (ECBase* element : *GetEventList())
        if (element->GetEventId() == EventId::Staff && element->GetTrack() == m_track)
            return element;
    return nullptr;
}

void PCsqStaffInstrument::UpdatePatchInfo(bool refill)
{
    // Without a document there is no shared staff, so m_bPatchEdit turns false and no patch change
    // can be placed.
    ECBase* staff = GetDocument() ? SharedStaff() : nullptr;
    DCsqStaff* data = CVoiceInfo::StaffData(staff);
    // Under "All", the first voice's map decides whether patch changes can be placed.
    const int voice = m_voice == kAllVoices ? 0 : m_voice;
    // The envelope is made by the first change placed, inside its command.
    m_bPatchEdit = data && data->GetVoiceMap(voice);
    if (!refill)
        return;
    // New stays disabled while a new change is already being placed, and Delete waits for a
    // selection in the list.
    m_newButton->setEnabled(m_bPatchEdit && !HasFlag(flagNewPatch));
    m_deleteButton->setEnabled(false);
    FillPatchList();
}

void PCsqStaffInstrument::FillPatchList()
{
    // Clearing the list fires itemSelectionChanged; m_bLoading keeps OnPatchSelect out of it.
    m_bLoading = true;
    m_patchList->DeleteAllItems();
    m_bLoading = false;
    DCsqStaff* data = CVoiceInfo::StaffData(SharedStaff());
    if (!data)
        return;
    const bool all = m_voice == kAllVoices;
    MCEventList points;
    std::set<ECEnvPoint*> seen;
    bool otherVoices = false;
    // Walks the patch envelope of each voice, or of m_voice alone, keeping only program changes
    // and envelope points and skipping null points.
    for (int voice = 0; voice < DCsqTrack::voiceCount; ++voice) {
        if (!all && voice != m_voice)
            continue;
        ECEnvelope* envelope = data->GetEnvelope(DCsqStaff::envPatch, 0, voice, -1, -1);
        if (!envelope)
            continue;
        for (int index = 0; index < envelope->GetPointCount(); ++index) {
            ECEnvPoint* point = envelope->GetPointAtIndex(index);
            const int type = point ? point->GetEventId() : -1;
            if (type != EventId::ProgramChange && type != EventId::EnvPoint)
                continue;
            // A single-voice view also filters on each point's own voice, since the envelope
            // looked up for that voice can hold points of other voices.
            if (!all && pointVoice(point) != m_voice)
                continue;
            // Voices on one output share their envelope: each change is listed once.
            if (!seen.insert(point).second)
                continue;
            // otherVoices records whether any listed change belongs to a voice other than the
            // first; only then does "All" label each entry with its voice.
            otherVoices = otherVoices || pointVoice(point) != 0;
            points.AddEvent(point, 1);
        }
    }
    m_bLoading = true;
    for (ECBase* element : points) {
        auto* point = static_cast<ECEnvPoint*>(element);
        const float value = point->GetValue();
        std::string group, name;
        MCProgramTree::GetPatchName(m_pInfo->GetInstrumentFile(),
                                    ECPatchEnv::GetBankMSB(value) << 7 | ECPatchEnv::GetBankLSB(value),
                                    ECPatchEnv::GetProgram(value), group, name, 0, false, false);
        QString text = QString::fromStdString(name);
        if (all && otherVoices)
            text += QString(" (voice %1)").arg(pointVoice(point) + 1);
        m_patchList->AddPoint(point, timeText(*point->GetTime()), text);
    }
    m_bLoading = false;
}

void PCsqStaffInstrument::EnableOutputControls(bool enable)
{
    // The device box also stays disabled while playback is forced to the default device.
    m_deviceBox->setEnabled(enable && !PlayDefaultDevice());
    m_chanBox->setEnabled(enable);
    m_voiceBox->setEnabled(enable);
}

void PCsqStaffInstrument::SetAdvanced(bool advanced)
{
    // Switching to the state the page is already in does nothing, so a repeated call does not
    // reset the panel's controls or flags.
    if (HasFlag(flagAdvanced) == advanced)
        return;
    SetFlag(flagAdvanced, advanced);
    if (advanced) {
        UpdatePatchInfo(true);
        m_timeEdit->setEnabled(false);
        m_deleteButton->setEnabled(false);
        m_newButton->setEnabled(m_bPatchEdit);
        m_advancedPanel->show();
        m_listButton->setText("List  <<");
    } else {
        m_advancedPanel->hide();
        m_listButton->setText("List  >>");
        // Closing the editor drops any patch change being placed or selected, so that a later
        // Apply writes the voice settings instead of a patch.
        EnableOutputControls(true);
        SetFlag(flagNewPatch, false);
        SetFlag(flagPatchSelected, false);
    }
    plat::ui::notifyParent(this, kPageActivated);
}

void PCsqStaffInstrument::SelectVoice(const QString& text, bool reverse, bool exact)
{
    // The search starts from the current item among the visible items, then restarts from the top,
    // then looks inside closed groups; Shift+Enter steps to the previous match.
    const int relation = reverse ? MCProgramTree::previousVisible : MCProgramTree::nextVisible;
    QTreeWidgetItem* found = m_tree->GetNextItemWithString(text, m_tree->currentItem(), relation, exact);
    if (!found)
        found = m_tree->GetNextItemWithString(text, nullptr, relation, exact);
    // When nothing shown matches, the closed groups are looked through: among the shown items
    // only, "violin" would stay on the first voice that held "vi".
    if (!found)
        found = m_tree->FindInAllGroups(text, m_tree->currentItem(), reverse, exact);
    if (found) {
        m_tree->setCurrentItem(found);
        m_tree->scrollToItem(found);
    }
}

void PCsqStaffInstrument::Audition(bool show)
{
    if (!m_audition)
        return;
    if (show) {
        // Before showing, the audition window is pointed at the shown device and at the voice's
        // channel, with a negative channel taken as 0.
        m_audition->SetDevChan(ShownDevice(), std::max(m_pInfo->GetChannel(), 0));
        m_audition->show();
        m_audition->updateData(false);
    } else {
        m_audition->hide();
    }
}

void PCsqStaffInstrument::Expand(bool expand)
{
    m_tree->ExpandAll(expand);
}

void PCsqStaffInstrument::UpdateEvents()
{
    // The flag is cleared before the base class walks the selection, so each apply writes the
    // patch change at most once.
    m_bPatchWritten = false;
    MCInspectorPage::UpdateEvents();
    // The change placed or edited was written once for the whole selection.
    SetFlag(flagNewPatch, false);
    SetFlag(flagPatchSelected, false);
    m_timeEdit->setEnabled(false);
}

void PCsqStaffInstrument::UpdateEvent(ECBase* event, MCCommandList& commands)
{
    if (!event || event->GetEventId() != EventId::Staff)
        return;
    MCInspectorPage::UpdateEvent(event, commands);
    auto* staff = static_cast<ECStaff*>(event);
    // In patch mode the voice settings are not written; a patch change is placed or edited instead
    // of them, never along with them.
    if (HasFlag(flagNewPatch) || HasFlag(flagPatchSelected)) {
        // The list shows the shared track's changes: they are written once, through its staff.
        if (m_bPatchWritten || event != SharedStaff())
            return;
        m_bPatchWritten = true;
        const MCTime time = m_timeEdit->GetTimeValue();
        const int voice = m_pInfo->GetVoice();
        auto* edit = static_cast<CCEditPatch*>(commands.GetCommand(CommandIds::CCEditPatch, plat::runtimeClassOf<CCEditPatch>()));
        if (HasFlag(flagNewPatch)) {
            // A change at a time that has one already edits that one.
            CCEditPatchItem* item = edit->EditPatch(staff, voice, time);
            item->SetPatch(m_pInfo->GetProgram(), m_pInfo->GetBank());
            return;
        }
        // With an empty selection in the list, there is nothing to write.
        const std::vector<ECEnvPoint*> selected = m_patchList->GetSelectedPoints();
        if (selected.empty())
            return;
        // Only the first selected point is edited; the program chosen in the tree is packed and
        // compared with the point's stored value.
        ECEnvPoint* point = selected.front();
        const MCTime at = *point->GetTime();
        const float value = point->GetValue();
        const MCProgramEntry* entry = m_tree->GetEntry(m_tree->currentItem());
        if (entry) {
            const int bank = entry->GetMidiBank();
            // The tree's bank is split into MSB (bits 7 to 13) and LSB (bits 0 to 6) for packing,
            // so bank 131 gives MSB 1 and LSB 3; a packed value equal to the point's own writes
            // nothing.
            const float chosen = ECPatchEnv::MakePatchValue(static_cast<unsigned char>((bank >> 7) & 127),
                                                            static_cast<unsigned char>(bank & 127), entry->GetProgram());
            if (chosen != value)
                edit->EditPatch(staff, pointVoice(point), at)->SetPatch(entry->GetProgram(), bank);
        }
        // A time that differs from the point's moves the point through CCEditTime; an unchanged
        // time adds no command.
        if (time != at) {
            auto* move = static_cast<CCEditTime*>(commands.GetCommand(CommandIds::CCEditTime, plat::runtimeClassOf<CCEditTime>()));
            move->EditTime(point, &time);
        }
        return;
    }
    // Outside patch mode, each voice writes its own settings to this staff.
    for (const CVoiceInfo& info : m_info)
        info.UpdateEvent(event, commands);
}

bool PCsqStaffInstrument::OnQueryCancel()
{
    // Cancelling drops any change being placed or selected, so the next Apply does not write it.
    SetFlag(flagNewPatch, false);
    SetFlag(flagPatchSelected, false);
    m_timeEdit->setEnabled(false);
    return MCInspectorPage::OnQueryCancel();
}

void PCsqStaffInstrument::onNotice(int id, int code, QWidget*)
{
    switch (id) {
    case kAudition: OnAudition(); break;
    case kDeviceProps: OnDeviceProps(); break;
    case kShowProg: OnShowProg(); break;
    case kShowBank: OnShowBank(); break;
    case kGroupByType:
    case kGroupByBank: OnDisplayStyle(id); break;
    case kExpandAll: OnExpand(); break;
    case kNewPatch: OnPatchNew(); break;
    case kDeletePatch: OnPatchDelete(); break;
    case kTime:
        // The time edit's notices only mark the page modified; its value is read in UpdateEvent.
        if (code == MCTimeEdit::kNotice)
            OnChangeTime();
        break;
    default: break;
    }
}

bool PCsqStaffInstrument::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_find && (type == QEvent::KeyPress || type == QEvent::ShortcutOverride)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter finds the next instrument; it does not apply the page. The sheet asks first
        // (as a shortcut override) whether the box takes it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (type == QEvent::ShortcutOverride)
                event->accept();
            else
                OnUpdateFind();
            // Returning true keeps Enter from reaching the page, both for the override query and
            // for the key press itself.
            return true;
        }
    }
    return MCInspectorPage::eventFilter(watched, event);
}

void PCsqStaffInstrument::OnChangeDevice()
{
    // A device change resends the tree's current program so that it plays on the new output at
    // once; with no current entry, only the device is stored.
    m_pInfo->SetDevice(m_deviceBox->GetSelectedDevice());
    if (const MCProgramEntry* entry = m_tree->GetEntry(m_tree->currentItem())) {
        m_pInfo->SetBank(entry->GetMidiBank());
        m_pInfo->SetProgram(entry->GetProgram());
        m_pInfo->SendProgram(GetEventList());
        if (m_audition)
            m_audition->SetDevChan(ShownDevice(), std::max(m_pInfo->GetChannel(), 0));
        RefreshAudition();
    }
    updateData(false);
    SetModifiedFlag(true);
}

void PCsqStaffInstrument::OnChangeChannel()
{
    // The channel box's index is the channel number, counted from 0, the same way DoDataExchange
    // sets it.
    m_pInfo->SetChannel(m_chanBox->currentIndex());
    m_chanBox->SetDevChan(ShownDevice(), m_pInfo->GetChannel());
    // UpdateInstrument(true) reloads the tree for the voice and sends the program on the new
    // channel.
    UpdateInstrument(true);
    SetModifiedFlag(true);
}

void PCsqStaffInstrument::OnChangeVoice()
{
    const int index = m_voiceBox->currentIndex();
    // Index 0 selects "All" and entry 0, and index n selects voice n-1 and entry n-1; the page is
    // not marked modified, since only which voice is shown changes.
    m_voice = index <= 0 ? kAllVoices : index - 1;
    m_pInfo = &m_info[static_cast<size_t>(index <= 0 ? 0 : index - 1)];
    updateData(false);
}

void PCsqStaffInstrument::OnUpdateFind()
{
    // Holding Shift searches backwards, and matching is by part of the text, not the exact text.
    SelectVoice(m_find->text(), QApplication::keyboardModifiers() & Qt::ShiftModifier, false);
}

void PCsqStaffInstrument::OnChangeProgram()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    const MCProgramEntry* entry = m_tree->GetEntry(item);
    // A tree item without a program entry changes nothing.
    if (!entry)
        return;
    m_pInfo->SetBank(entry->GetMidiBank());
    m_pInfo->SetProgram(entry->GetProgram());
    // The program is sent at once, so the user hears the choice before applying it.
    m_pInfo->SendProgram(GetEventList());
    if (m_audition) {
        m_audition->SetInfo(item->text(0).toStdString());
        RefreshAudition();
    }
    if (!HasFlag(flagDisplaying))
        SetModifiedFlag(true);
}

void PCsqStaffInstrument::OnPatchSelect()
{
    const std::vector<ECEnvPoint*> selected = m_patchList->GetSelectedPoints();
    // flagPatchSelected follows the list; an empty selection ends the editing of a patch change,
    // except that a new change being placed keeps its time edit enabled and its output controls
    // locked.
    SetFlag(flagPatchSelected, !selected.empty());
    if (selected.empty()) {
        m_timeEdit->setEnabled(HasFlag(flagNewPatch));
        m_deleteButton->setEnabled(false);
        if (!HasFlag(flagNewPatch))
            EnableOutputControls(true);
        return;
    }
    // Selecting an existing change leaves new-change mode.
    SetFlag(flagNewPatch, false);
    ECEnvPoint* point = selected.front();
    const MCTime time = *point->GetTime();
    m_timeEdit->SetTimeValue(time);
    if (time == MCTime()) {
        // The first patch of a voice stays at the start; only a voice other than the first,
        // with no notes left on the track, can lose it.
        m_timeEdit->setEnabled(false);
        const int voice = pointVoice(point);
        // For example, a patch of voice index 2 at the start can be deleted only when that voice
        // has no notes on the track, while one of voice index 0 never can.
        m_deleteButton->setEnabled(voice != 0 && !VoiceHasNotes(voice));
    } else {
        m_timeEdit->setEnabled(true);
        m_deleteButton->setEnabled(true);
    }
    // The output controls are locked while a change is selected, because its output is the voice's
    // own.
    EnableOutputControls(false);
    // The tree shows the selected change's instrument without sending it or marking the page
    // modified.
    ShowInstrument(point);
}

bool PCsqStaffInstrument::VoiceHasNotes(int voice) const
{
    ECConductor* conductor = m_pPerformance ? m_pPerformance->GetConductor() : nullptr;
    // Without a performance, a conductor or the track, the voice counts as having no notes.
    ECBase* track = conductor ? conductor->GetTrack(kStaffKind, m_track, 0) : nullptr;
    if (!track)
        return false;
    VoiceNoteFinder finder(voice);
    finder.Apply(track);
    return finder.Found();
}

void PCsqStaffInstrument::OnChangeTime()
{
    SetModifiedFlag(true);
}

void PCsqStaffInstrument::OnAudition()
{
    SetFlag(flagAudition, !HasFlag(flagAudition));
    // Each option toggle is saved at once, not only at teardown.
    SaveOptions();
    Audition(HasFlag(flagAudition));
}

void PCsqStaffInstrument::OnAuditionClose()
{
    SetFlag(flagAudition, false);
    SaveOptions();
    Audition(false);
}

void PCsqStaffInstrument::OnDeviceProps()
{
    MCDeviceProperties dialog(this);
    if (dialog.DoDevice(ShownDevice()) == QDialog::Accepted)
        SetModifiedFlag(true);
}

void PCsqStaffInstrument::OnShowProg()
{
    m_tree->SetShowProg(!m_tree->GetShowProg());
    SaveOptions();
    m_tree->Refresh();
    updateData(false);
}

void PCsqStaffInstrument::OnShowBank()
{
    m_tree->SetShowBank(!m_tree->GetShowBank());
    SaveOptions();
    m_tree->Refresh();
    updateData(false);
}

void PCsqStaffInstrument::OnDisplayStyle(int id)
{
    m_tree->SetDisplayStyle(id == kGroupByType ? MCProgramTree::byGroups : MCProgramTree::byBanks);
    SaveOptions();
    m_tree->Refresh();
    updateData(false);
}

void PCsqStaffInstrument::OnExpand()
{
    // A call queued by UpdateInstrument arrives with flagExpandPending set; it expands the tree
    // without toggling the saved option.
    if (HasFlag(flagExpandPending)) {
        SetFlag(flagExpandPending, false);
        Expand(true);
        return;
    }
    SetFlag(flagExpandAll, !HasFlag(flagExpandAll));
    SaveOptions();
    Expand(HasFlag(flagExpandAll));
}

void PCsqStaffInstrument::OnAdvanced()
{
    SetAdvanced(!HasFlag(flagAdvanced));
}

void PCsqStaffInstrument::OnPatchNew()
{
    SetFlag(flagPatchSelected, false);
    SetFlag(flagNewPatch, true);
    m_timeEdit->setEnabled(true);
    m_deleteButton->setEnabled(false);
    m_newButton->setEnabled(false);
    EnableOutputControls(false);
    // The list's selection is cleared without OnPatchSelect running, and the new change starts at
    // time zero.
    m_bLoading = true;
    m_patchList->clearSelection();
    m_bLoading = false;
    m_timeEdit->SetTimeValue(MCTime());
    // Placing a change is itself a change to apply.
    SetModifiedFlag(true);
}

void PCsqStaffInstrument::OnPatchDelete()
{
    const std::vector<ECEnvPoint*> selected = m_patchList->GetSelectedPoints();
    if (selected.empty() || !m_pPerformance)
        return;
    MCEventList points;
    for (ECEnvPoint* point : selected)
        points.AddTail(point);
    MCCommandList commands;
    // The selected points go into the remove commands first; their envelope is removed as well
    // only when all its points are among them, so selecting two of three points keeps it.
    ConfigureRemove(&points, commands);
    // An envelope goes with its points only when every one of them goes.
    if (DCsqStaff* data = CVoiceInfo::StaffData(SharedStaff())) {
        for (ECEnvPoint* point : selected) {
            ECEnvelope* envelope = data->GetEnvelope(DCsqStaff::envPatch, 0, pointVoice(point), -1, -1);
            if (!envelope)
                continue;
            int going = 0;
            for (ECEnvPoint* other : selected)
                if (envelope->GetIndexForPoint(other) >= 0)
                    ++going;
            if (going >= envelope->GetPointCount()) {
                auto* remove = static_cast<CCRemove*>(commands.GetCommand(CommandIds::CCRemove, plat::runtimeClassOf<CCRemove>()));
                remove->Remove(envelope);
            }
        }
    }
    // The removals form one undo step, "Delete Patches", applied straight to the performance
    // instead of waiting for the page's Apply.
    MCCommandMgr::BeginUndo(m_pPerformance, "Delete Patches");
    commands.Apply(m_pPerformance);
    MCCommandMgr::EndUndo(m_pPerformance);
    if (MCOpusDoc* document = GetDocument())
        document->SetModifiedFlag(1);
    SetFlag(flagPatchSelected, false);
    m_timeEdit->setEnabled(false);
    EnableOutputControls(true);
    // The list is refilled from the performance after the removal, with the Delete button disabled
    // again.
    UpdatePatchInfo(true);
}

void PCsqStaffInstrument::OnInitMenuPopup()
{
    // Actions are matched by the id stored in their data; separators carry no id, and Device
    // Properties falls to the default case with no check.
    for (QAction* action : m_menu->actions()) {
        switch (action->data().toInt()) {
        case kAudition: action->setChecked(HasFlag(flagAudition)); break;
        case kShowProg: action->setChecked(m_tree->GetShowProg()); break;
        case kShowBank: action->setChecked(m_tree->GetShowBank()); break;
        case kGroupByType: action->setChecked(m_tree->GetDisplayStyle() == MCProgramTree::byGroups); break;
        case kGroupByBank: action->setChecked(m_tree->GetDisplayStyle() == MCProgramTree::byBanks); break;
        case kExpandAll: action->setChecked(HasFlag(flagExpandAll)); break;
        default: break;
        }
    }
}
