/*
 * Builds and runs the performance page of notes. It has start, duration and stop time edits, MIDI
 * pitch and velocity, a menu of note lengths and a play button. The states of the selected playing
 * notes are merged per field, and typed values mark fields as changed while start, duration and
 * stop are kept consistent. On apply, UpdateEvents asks the views for the notes' notated times and
 * warns when a new duration would move other notes. It then either applies every change at once
 * through CNoteShifts or edits the notes one by one, moving later notes, within one undo step.
 * InitPage must run before use.
 */
#include "inspector/pages/PCsqNote.h"

#include "inspector/pages/PCsqPageCommand.h"
#include "inspector/pages/ACFindSpanEvents.h"
#include "inspector/pages/ACPlayNotes.h"
#include "inspector/pages/CNoteShifts.h"

#include "interface/controls/MCButton.h"
#include "interface/controls/MCDataExchange.h"
#include "interface/controls/MCMenuButton.h"
#include "interface/controls/MCNoteEdit.h"
#include "interface/controls/MCSpinEdit.h"
#include "interface/controls/MCTimeEdit.h"
#include "interface/core/InterfaceImages.h"
#include "interface/dialogs/MCWarnDialog.h"
#include "interface/document/MCOpusDoc.h"
#include "interface/document/SCNotationInfo.h"
#include "notabase/actions/ACFindEvents.h"
#include "notabase/commands/CCEditData.h"
#include "notabase/commands/CCEditDataItem.h"
#include "notabase/commands/CCEditDuration.h"
#include "notabase/commands/CCEditTime.h"
#include "notabase/commands/CommandIds.h"
#include "notabase/commands/MCCommandList.h"
#include "notabase/commands/MCCommandMgr.h"
#include "notabase/model/ECNote.h"
#include "notabase/model/EventTypes.h"
#include "notabase/performance/ECPerformance.h"
#include "platform/core/Resources.h"
#include "platform/ui/dialog/ItemId.h"
#include "platform/ui/resource/ImageResources.h"
#include "sequencer/data/DCsqNote.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPolygonF>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <optional>
#include <utility>
#include <vector>

PLAT_IMPLEMENT_DYNCREATE(PCsqNote, MCInspectorPage)

namespace {

// These flags are combined into the info code that asks the views for a note's notated start and
// duration.
constexpr int kNotatedStart = 1;
constexpr int kNotatedDuration = 2;
constexpr int kStaffId = EventId::Staff;

const plat::Resources::Entry kStrings[] = {
    {PCsqNote::kTitleChangeTimes, "Change Note Times"},
    {PCsqNote::kChangeTimesWarning, "In order to accomodate the specified durations and/or start times, some notes "
                                    "will be moved.  Are you sure you want to do this?"},
};
const plat::Resources::Registration registeredStrings(PCsqNote::kModule, kStrings);

// The play button's faces, up and pressed: a note head with its stem and a sound wave, on the
// transparent face colour.
QImage playFace(int scale, bool pressed)
{
    // The face is drawn in a 28-unit square. The pressed face is shifted one unit right and down
    // and has a brighter wave, so the button looks pushed in.
    constexpr int size = 28;
    return InterfaceImages::Paint(size, size, scale, false, [pressed](QPainter& p) {
        // The face is filled with the face key colour, which InitPage tells the play button to
        // treat as transparent.
        p.fillRect(QRect(0, 0, size, size), plat::ui::toQColor(InterfaceImages::kFaceKey));
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(pressed ? 1 : 0, pressed ? 1 : 0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 20, 20));
        p.save();
        p.translate(9, 19);
        p.rotate(-20);
        p.drawEllipse(QRectF(-4, -3, 8, 6));
        p.restore();
        p.fillRect(QRectF(12, 5, 1.6, 14), QColor(20, 20, 20));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(pressed ? QColor(0, 140, 0) : QColor(0, 100, 0), 1.6));
        // Qt arc angles are in sixteenths of a degree, so each arc runs from -60 to +60 degrees
        // and opens to the right, away from the stem.
        p.drawArc(QRectF(14, 9, 6, 10), -60 * 16, 120 * 16);
        p.drawArc(QRectF(14, 6, 10, 16), -60 * 16, 120 * 16);
    });
}

// Index 0 is the face at rest and index 1 is the pressed face.
const plat::ui::ImageResources::Entry kImages[] = {
    {"PLAYMIDI0", [](int scale) { return playFace(scale, false); }},
    {"PLAYMIDI1", [](int scale) { return playFace(scale, true); }},
};
const plat::ui::ImageResources::Registration registeredImages(PCsqNote::kModule, kImages);

struct DurationItem {
    int id;
    const char* text;
    float beats;
};
// Each entry pairs a menu action id with a length in beats, where a quarter note is 1. A dotted
// value is one and a half times the plain one; for example, a dotted eighth is 0.5 × 1.5 = 0.75.
constexpr std::array<DurationItem, 10> kDurations{{
    {36864, "Whole Note (&1)", 4.0f},
    {36865, "Dotted Half Note", 3.0f},
    {36866, "Half Note (&2)", 2.0f},
    {36867, "Dotted Quarter Note", 1.5f},
    {36868, "Quarter Note (&4)", 1.0f},
    {36869, "Dotted Eighth Note", 0.75f},
    {36870, "Eighth Note (&8)", 0.5f},
    {36871, "Sixteenth Note (1&6)", 0.25f},
    {36872, "32nd Note (&32)", 0.125f},
    {36873, "64th Note", 0.0625f},
}};

// Returns the element's data at 0, 0 as a DCsqNote, or null when that data is some other kind.
DCsqNote* noteData(ECBase* element)
{
    return plat::dynamicDowncast<DCsqNote>(element->GetData(0, 0));
}

QLabel* label(const char* text, QWidget* parent)
{
    auto* shown = new QLabel(QString::fromUtf8(text), parent);
    plat::ui::setItemId(shown, 0xFFFF);
    return shown;
}

}  // namespace

// The duration menu has no Qt parent, so the page owns it through the unique_ptr.
PCsqNote::PCsqNote(QWidget* parent) : MCInspectorPage(parent), m_durationMenu(std::make_unique<QMenu>())
{
    setWindowTitle("&Performance");
    auto* page = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    page->addLayout(left, 1);

    auto* times = new QGridLayout;
    left->addLayout(times);
    auto makeTime = [this](int id, int format, bool duration) {
        auto* edit = new MCTimeEdit(this);
        edit->SetShowDuration(duration);
        edit->SetTimeFormat(format);
        edit->Create(this, id, MCSpinEdit::kVisibleSpin);
        return edit;
    };
    m_startEdit = makeTime(kStart, 1, false);
    m_durationEdit = makeTime(kDuration, 5, true);
    m_stopEdit = makeTime(kStop, 1, false);
    m_startEdit->setToolTip("Time to begin playing the note");
    m_durationEdit->setToolTip("Length of time to play the note");
    times->addWidget(label("Start", this), 0, 0);
    times->addWidget(m_startEdit, 0, 1);
    times->addWidget(label("Duration", this), 1, 0);
    times->addWidget(m_durationEdit, 1, 1);
    m_menuButton = new MCMenuButton(this);
    plat::ui::setItemId(m_menuButton, kDurationMenuButton);
    m_menuButton->setText(QStringLiteral("\u25BE"));
    m_menuButton->setToolTip("Note durations");
    m_menuButton->setFixedWidth(24);
    times->addWidget(m_menuButton, 1, 2);
    times->addWidget(label("Stop", this), 2, 0);
    times->addWidget(m_stopEdit, 2, 1);
    times->setColumnStretch(1, 1);

    auto* midi = new QGroupBox("MIDI Data", this);
    plat::ui::setItemId(midi, 0xFFFF);
    auto* midiLayout = new QGridLayout(midi);
    m_pitchEdit = new MCNoteEdit(midi);
    m_pitchEdit->Create(midi, kPitch, MCSpinEdit::kVisibleSpin);
    m_pitchEdit->setToolTip("MIDI pitch value for the note");
    m_velocityEdit = new MCSpinEdit(midi);
    m_velocityEdit->Create(midi, kVelocity, MCSpinEdit::kVisibleSpin);
    m_velocityEdit->setToolTip("MIDI velocity value for the note");
    midiLayout->addWidget(label("Pitch", midi), 0, 0);
    midiLayout->addWidget(m_pitchEdit, 0, 1);
    midiLayout->addWidget(label("Velocity", midi), 1, 0);
    midiLayout->addWidget(m_velocityEdit, 1, 1);
    left->addWidget(midi);
    left->addStretch(1);

    // The play button takes this placeholder's place when the page is first filled.
    auto* right = new QVBoxLayout;
    page->addLayout(right);
    auto* placeholder = new QPushButton("PLAYMIDI", this);
    plat::ui::setItemId(placeholder, kPlay);
    placeholder->setFixedSize(28, 28);
    right->addWidget(placeholder, 0, Qt::AlignHCenter);
    right->addWidget(label("Play", this), 0, Qt::AlignHCenter);
    right->addStretch(1);

    // The actions sit in a "Durations" submenu. InitPage hands that submenu to the menu button
    // through the first top-level action.
    QMenu* lengths = m_durationMenu->addMenu("Durations");
    for (const DurationItem& item : kDurations) {
        QAction* action = lengths->addAction(QString::fromUtf8(item.text));
        action->setData(item.id);
        // Each action carries its id into OnDurationCommand, which looks up the id's beats.
        connect(action, &QAction::triggered, this, [this, id = item.id] { OnDurationCommand(id); });
    }
}

PCsqNote::~PCsqNote() = default;

// Searches the ten entries in order. An unknown id gives 0, which OnDurationCommand takes as
// nothing to do.
float PCsqNote::DurationBeats(int id)
{
    for (const DurationItem& item : kDurations)
        if (item.id == id)
            return item.beats;
    return 0.0f;
}

bool PCsqNote::InitPage()
{
    if (!MCInspectorPage::InitPage())
        return false;
    // The button is made only once. The module switch lets AutoLoad find the images registered
    // under kModule. If AutoLoad fails, the unique_ptr deletes the button and m_play stays null,
    // so a later InitPage tries again.
    if (!m_play) {
        const plat::Resources::ModuleSwitch own(kModule);
        auto play = std::make_unique<MCButton>(this);
        play->SetTransparentColor(InterfaceImages::kFaceKey);
        play->SetButtonStyle(MCButton::Push);
        play->SetButtonMode(MCButton::NotifyOnPress | MCButton::Framed);
        if (play->AutoLoad(kPlay, this))
            m_play = play.release();
    }
    m_startEdit->SetTimeFormat(1);
    m_stopEdit->SetTimeFormat(1);
    m_durationEdit->SetShowDuration(true);
    m_durationEdit->SetTimeFormat(5);
    // The menu button gets null when the menu has no first action or that action has no submenu.
    m_menuButton->SetMenu(m_durationMenu->actions().value(0) ? m_durationMenu->actions().value(0)->menu() : nullptr);
    // MIDI data bytes run from 0 to 127, so both edits are held to that range.
    m_pitchEdit->SetRange(0, 127);
    m_velocityEdit->SetRange(0, 127);
    return true;
}

void PCsqNote::DoDataExchange(plat::ui::DataExchange& exchange)
{
    MCInspectorPage::DoDataExchange(exchange);
    DDX_MCTimeEdit(exchange, kStart, m_start);
    DDX_MCTimeEdit(exchange, kDuration, m_duration);
    DDX_MCTimeEdit(exchange, kStop, m_stop);
    DDX_MCSpinEdit(exchange, kVelocity, m_velocity);
    DDX_MCNoteEdit(exchange, kPitch, m_pitch);
}

MCSpinEdit* PCsqNote::FieldEdit(Field field) const
{
    // The array is indexed by Field, so its order follows the fields. A field outside 0 to
    // fieldCount-1 reads past the array.
    const std::array<MCSpinEdit*, fieldCount> edits{m_startEdit, m_durationEdit, m_stopEdit, m_pitchEdit,
                                                    m_velocityEdit};
    return edits[size_t(field)];
}

void PCsqNote::UpdatePage()
{
    MCInspectorPage::UpdatePage();
    // The states are cleared so that the merge reflects only the current selection.
    m_fields.Reset();
    MergeNotes();
}

void PCsqNote::OnUpdate(long hint, plat::Object* object)
{
    MCInspectorPage::OnUpdate(hint, object);
    // Commands (an undo or redo among them) changed the notes while the page holds changes not
    // yet applied: the fields the user left alone show the notes as they are now, the ones
    // the user changed keep what was entered.
    if (hint != 500 || !IsModified())
        return;
    m_fields.ResetUnchanged(fieldCount);
    MergeNotes();
    // Only fields that came out common are written back to their edits. The merge has already
    // marked mixed fields as indeterminate, and changed fields keep what the user typed.
    if (GetFieldState(fieldStart) == stateCommon)
        m_startEdit->SetTimeValue(m_start, true);
    if (GetFieldState(fieldDuration) == stateCommon)
        m_durationEdit->SetTimeValue(m_duration, true);
    if (GetFieldState(fieldStop) == stateCommon)
        m_stopEdit->SetTimeValue(m_stop, true);
    if (GetFieldState(fieldPitch) == stateCommon)
        m_pitchEdit->SetValue(m_pitch);
    if (GetFieldState(fieldVelocity) == stateCommon)
        m_velocityEdit->SetValue(m_velocity);
    // The stop shown for a typed start follows the duration shown now.
    if (m_fields.IsChanged(fieldStart) && !m_fields.IsChanged(fieldStop))
        ShowStop();
}

void PCsqNote::MergeNotes()
{
    // Indeterminate marks are cleared first on the fields the user has not changed, so a field
    // that is common again loses the mixed look left by an earlier merge.
    for (int field = 0; field < fieldCount; ++field) {
        if (!m_fields.IsChanged(field))
            FieldEdit(Field(field))->SetIndeterminate(false);
    }
    MCEventList* events = GetEventList();
    if (!events)
        return;
    for (ECBase* element : *events) {
        // Only playing notes count, and any whose data is not note data is skipped too.
        if (!ACFindSpanEvents::IsPlayingNote(element))
            continue;
        DCsqNote* data = noteData(element);
        if (!data)
            continue;
        const MCTime start = *element->GetTime();
        const MCTime duration = *element->GetDuration();
        // For example, a note starting at 2.0 with duration 0.5 merges a stop of 2.5.
        const MCTime stop = start + duration;
        // Pitch and velocity are the first and second data bytes of the note-on message.
        const uint8_t pitch = data->GetNoteOnData().GetDataByte1();
        const uint8_t velocity = data->GetNoteOnData().GetDataByte2();
        // Merge returning true means the notes disagree on that field, and the edit then shows as
        // indeterminate.
        if (m_fields.Merge(fieldStart, m_start, start))
            m_startEdit->SetIndeterminate(true);
        if (m_fields.Merge(fieldDuration, m_duration, duration))
            m_durationEdit->SetIndeterminate(true);
        if (m_fields.Merge(fieldStop, m_stop, stop))
            m_stopEdit->SetIndeterminate(true);
        if (m_fields.Merge(fieldPitch, m_pitch, pitch))
            m_pitchEdit->SetIndeterminate(true);
        if (m_fields.Merge(fieldVelocity, m_velocity, velocity))
            m_velocityEdit->SetIndeterminate(true);
        // Once all five fields are mixed, no later note can change them, so the scan stops.
        if (m_fields.AllMixed(fieldCount))
            break;
    }
}

void PCsqNote::MarkChanged(Field field)
{
    m_fields.Set(field, stateChanged);
    SetModifiedFlag(true);
}

void PCsqNote::ShowStop()
{
    // For example, a start of 4.0 and a duration of 1.5 give a stop of 5.5. m_stop is updated even
    // when a mixed start or duration keeps it hidden.
    m_stop = m_start + m_duration;
    // A stop is only worth showing when start and duration are one value each.
    if (GetFieldState(fieldStart) == stateMixed || GetFieldState(fieldDuration) == stateMixed)
        return;
    m_stopEdit->SetIndeterminate(false);
    m_stopEdit->SetTimeValue(m_stop, true);
}

void PCsqNote::OnStartChanged()
{
    m_start = m_startEdit->GetTimeValue();
    ShowStop();
    MarkChanged(fieldStart);
}

void PCsqNote::OnDurationChanged()
{
    m_duration = m_durationEdit->GetTimeValue();
    ShowStop();
    // A new duration moves the stop too, so both fields are marked as changed.
    MarkChanged(fieldDuration);
    MarkChanged(fieldStop);
}

void PCsqNote::OnStopChanged()
{
    m_stop = m_stopEdit->GetTimeValue();
    // A stop before the start clamps the duration to zero. For example, start 3.0 with a typed
    // stop of 2.0 gives duration 0, while the stop edit keeps 2.0.
    m_duration = m_stop - m_start;
    if (m_duration < MCTime::TimeZero())
        m_duration = MCTime::TimeZero();
    m_durationEdit->SetIndeterminate(false);
    m_durationEdit->SetTimeValue(m_duration, true);
    MarkChanged(fieldDuration);
    MarkChanged(fieldStop);
}

void PCsqNote::OnDurationCommand(int id)
{
    const float beats = DurationBeats(id);
    if (beats <= 0.0f)
        return;
    // The menu's length in beats goes through ECNote::ScaleDuration before it is shown, and from
    // there it takes the same path as a typed duration.
    MCTime length(beats);
    const MCTime played = ECNote::ScaleDuration(&length, 0);
    m_durationEdit->SetIndeterminate(false);
    m_durationEdit->SetTimeValue(played, true);
    OnDurationChanged();
}

void PCsqNote::onNotice(int id, int code, QWidget*)
{
    switch (id) {
    case kPlay:
        if (code == 0)
            OnPlay();
        break;
    case kStart:
        if (code == MCTimeEdit::kNotice)
            OnStartChanged();
        break;
    case kDuration:
        if (code == MCTimeEdit::kNotice)
            OnDurationChanged();
        break;
    case kStop:
        if (code == MCTimeEdit::kNotice)
            OnStopChanged();
        break;
    case kPitch:
        if (code == MCNoteEdit::kNotice)
            MarkChanged(fieldPitch);
        break;
    case kVelocity:
        if (code == MCSpinEdit::kNotice)
            MarkChanged(fieldVelocity);
        break;
    default:
        break;
    }
}

void PCsqNote::OnPlay()
{
    MCOpusDoc* document = MCOpusDoc::GetActiveDoc();
    // Nothing plays when there is no active document or the selection is empty. What plays is the
    // document's whole selection.
    if (!document || document->GetSelection().IsEmpty())
        return;
    ACPlayNotes play(true);
    play.SetDocument(document);
    play.Apply(&document->GetSelection(), 1);
}

void PCsqNote::PrepareNotationInfo()
{
    // The request and the note list are cleared first, so an early return leaves neither stale
    // answers nor old notes behind.
    m_notationInfo.reset();
    m_noteList.RemoveAll();
    MCEventList* events = GetEventList();
    if (!events || !m_performance)
        return;
    ACFindEvents notes;
    notes.AddEvtType(EventId::Note);
    notes.AddEvtType(EventId::GraceNote);
    notes.SetDepth(0);
    notes.Apply(events, 1);
    for (ECBase* note : notes.GetEvents())
        if (ACFindSpanEvents::IsPlayingNote(note))
            m_noteList.AddTail(note);
    if (m_noteList.IsEmpty())
        return;
    m_noteList.Sort();

    // Several notes can share a staff, so the staves found for the note list have their duplicates
    // removed before sorting.
    ACFindEvents staves;
    staves.SetReverse(1);
    staves.AddEvtType(kStaffId);
    staves.Apply(&m_noteList, 1);
    MCEventList staffList;
    staffList.AddEvents(staves.GetEvents());
    staffList.RemoveDuplicates();
    staffList.Sort();

    // The notated times are asked for every playing note on those staves from the first sorted
    // note's time onward. UpdateEvent may move such later notes, so their times are needed as
    // well.
    ACFindTime later(*m_noteList.GetHead()->GetTime(), MCTime::TimeMax(), ACFindTime::closed);
    later.AddEvtType(EventId::Note);
    later.AddEvtType(EventId::GraceNote);
    later.Apply(&staffList, 1);
    MCEventList asked;
    for (ECBase* note : later.GetEvents())
        if (ACFindSpanEvents::IsPlayingNote(note))
            asked.AddTail(note);

    // The request stays the page's: the views answer into it while it is applied, and the page
    // reads it until the next apply.
    m_notationInfo = std::make_unique<SCNotationInfo>(SCNotationInfo::kRequest);
    // Flags 1 and 2 combine into 3, asking for both the notated start and the notated duration.
    m_notationInfo->SetInfoCode(kNotatedStart | kNotatedDuration);
    m_notationInfo->SetEvents(&asked);
    ACFindSpanEvents::PrefillNotationInfo(*m_notationInfo);
    m_notationInfo->Apply(m_performance);
    // The fresh answers already include every earlier move, so the flag is cleared.
    m_movedOthers = false;
}

void PCsqNote::NotatedTimes(ECBase* note, MCTime& start, MCTime& duration)
{
    ACFindSpanEvents::GetNotatedTimes(note, m_notationInfo.get(), m_performance, start, duration);
}

bool PCsqNote::FindSpanNotes(ECBase* note, const MCTime& from, const MCTime& to, MCEventList& found)
{
    // Without a staff ancestor or a voice track, the search cannot be scoped, and no notes are
    // reported.
    ECBase* staff = note->GetAncestor(kStaffId, -1);
    const MCVoiceTrack* word = note->GetVoiceTrack();
    if (!staff || !word)
        return false;
    ACFindSpanEvents span(m_performance);
    span.AddEvtType(EventId::Note);
    span.AddEvtType(EventId::GraceNote);
    span.SetSpan(from, to, ACFindTime::openEnd);
    // A converted voice track searches every voice and track; otherwise the search keeps to the
    // note's own voice and track.
    span.SetVoiceFilter(word->IsConverted() ? ACFindSpanEvents::kAnyVoice : word->GetVoice());
    span.SetTrackFilter(word->IsConverted() ? ACFindSpanEvents::kAnyTrack : word->GetTrack());
    span.SetNotationInfo(m_notationInfo.get());
    span.Apply(staff);
    if (span.GetEvents().IsEmpty())
        return false;

    // The notes of the voice that start where the span starts sound with the note (its chord,
    // edited or not): they are neither in its way nor moved away from it.
    ACFindSpanEvents chord(m_performance);
    chord.AddEvtType(EventId::Note);
    chord.AddEvtType(EventId::GraceNote);
    chord.SetSpan(from, from, ACFindTime::closed);
    chord.SetVoiceFilter(word->IsConverted() ? ACFindSpanEvents::kAnyVoice : word->GetVoice());
    chord.SetTrackFilter(word->IsConverted() ? ACFindSpanEvents::kAnyTrack : word->GetTrack());
    chord.SetNotationInfo(m_notationInfo.get());
    chord.Apply(staff);
    MCEventList rest;
    rest.AddEvents(span.GetEvents());
    rest.RemoveEvents(chord.GetEvents());
    // Nor is the note itself, wherever its new start puts it.
    rest.RemoveEvent(note);
    // For example, a span holding the note, a chord partner at from and one later note leaves just
    // the later note, so the result is true.
    const bool any = !rest.IsEmpty();
    found.AddEvents(rest);
    return any;
}

bool PCsqNote::SpanHitsOtherNotes(ECBase* note, const CNoteShifts* shifts)
{
    MCTime start;
    MCTime duration;
    NotatedTimes(note, start, duration);
    // A typed start or duration replaces the notated one, since that is where the note will end
    // up.
    if (m_fields.IsChanged(fieldStart))
        start = m_start;
    if (m_fields.IsChanged(fieldDuration))
        duration = m_duration;
    if (shifts) {
        // CNoteShifts answers when it can. An empty optional falls back to the span search.
        if (const std::optional<bool> hits = shifts->HitsLaterNote(note, start, start + duration))
            return *hits;
    }
    MCEventList found;
    return FindSpanNotes(note, start, start + duration, found);
}

bool PCsqNote::onApply()
{
    // If the user refused the move warning while the base apply ran, the page stays modified and
    // the apply reports failure, so the typed values survive.
    m_declined = false;
    const bool applied = MCInspectorPage::onApply();
    if (m_declined) {
        SetModifiedFlag(true);
        return false;
    }
    return applied;
}

void PCsqNote::UpdateEvents()
{
    MCOpusDoc* document = GetDocument();
    // The document's base event is kept in m_performance, which the notation request, the span
    // searches and the commands all use.
    m_performance = document ? document->GetBaseEvent() : nullptr;
    if (!m_performance)
        return;
    PrepareNotationInfo();
    if (m_noteList.IsEmpty())
        return;
    // A new duration alone is worked out for all notes at once where that gives what editing
    // them one by one gives.
    std::optional<CNoteShifts> shifts;
    // Batch shifts are tried only for a new duration on its own; a new start always goes through
    // the notes one by one.
    if (m_fields.IsChanged(fieldDuration) && !m_fields.IsChanged(fieldStart)) {
        shifts.emplace(*m_notationInfo);
        if (!shifts->IsValid())
            shifts.reset();
    }
    if (m_fields.IsChanged(fieldDuration)) {
        bool moves = false;
        // Grace notes never move other notes: their new lengths need no warning.
        for (ECBase* note : m_noteList) {
            // For example, lengthening a note into the next note of its voice finds that note in
            // the way, so the warning is shown once before anything is edited.
            if (note->GetEventId() == EventId::Note && SpanHitsOtherNotes(note, shifts ? &*shifts : nullptr)) {
                moves = true;
                break;
            }
        }
        if (moves) {
            const plat::Resources::ModuleSwitch own(kModule);
            MCWarnDialog warning(kTitleChangeTimes, kChangeTimesWarning, this);
            if (!warning.OkToProceed()) {
                m_declined = true;
                return;
            }
        }
    }
    // Inside an undo step the sheet opened, the notes' commands join that one.
    const bool ownStep = !m_performance->GetCommandMgr().GetUndoMode();
    // ApplyAtOnce returns false only before it has built or applied anything, so the note-by-note
    // loop can then do the whole edit.
    if (shifts && ApplyAtOnce(*shifts, ownStep))
        return;
    // The notes are edited one by one, each seeing where the ones before it moved the others;
    // the whole edit is one undo step, and none when nothing changed.
    MCEventList notes;
    // The loop iterates over a copy because PrepareNotationInfo empties and rebuilds m_noteList
    // during the loop.
    notes.AddEvents(m_noteList);
    bool applied = false;
    for (ECBase* note : notes) {
        // After a note has moved others, the notated times are asked for again so that the next
        // note sees where those notes are now.
        if (m_movedOthers)
            PrepareNotationInfo();
        MCCommandList commands;
        UpdateEvent(note, commands);
        if (commands.IsEmpty())
            continue;
        // The undo step begins at the first note that produces commands.
        if (!applied && ownStep)
            MCCommandMgr::BeginUndo(m_performance, "Edit Note");
        applied = true;
        commands.SetSynchronous(1);
        commands.Apply(m_performance);
    }
    if (!applied)
        return;
    if (ownStep)
        MCCommandMgr::EndUndo(m_performance);
    document->SetModifiedFlag(1);
}

bool PCsqNote::ApplyAtOnce(CNoteShifts& shifts, bool ownStep)
{
    // The typed duration goes through ECNote::ScaleDuration as in UpdateEvent. The shifts get both
    // the scaled length and the typed one.
    MCTime played = m_duration;
    const MCTime duration = ECNote::ScaleDuration(&played, 1);
    for (ECBase* note : m_noteList) {
        // Grace notes are not given to the shifts. If the shifts refuse any note, the method
        // returns before any command is built.
        if (note->GetEventId() == EventId::Note && !shifts.SetDuration(note, duration, m_duration))
            return false;
    }
    MCCommandList commands;
    // Every note's field edits go into one list, and all moves from the shifts go into a single
    // CCEditTime.
    for (ECBase* note : m_noteList)
        EditFields(note, commands);
    const std::vector<std::pair<ECBase*, MCTime>> moves = shifts.Moves();
    if (!moves.empty()) {
        auto* move = PCsqPageCommand<CCEditTime>(commands, CommandIds::CCEditTime);
        for (const auto& [note, time] : moves)
            move->EditTime(note, &time);
    }
    // An empty list still counts as done, so UpdateEvents does not fall back to editing note by
    // note.
    if (commands.IsEmpty())
        return true;
    if (ownStep)
        MCCommandMgr::BeginUndo(m_performance, "Edit Note");
    commands.SetSynchronous(1);
    commands.Apply(m_performance);
    if (ownStep)
        MCCommandMgr::EndUndo(m_performance);
    GetDocument()->SetModifiedFlag(1);
    return true;
}

bool PCsqNote::EditFields(ECBase* event, MCCommandList& commands)
{
    // The base update runs for every event, before the check for a note or grace note.
    MCInspectorPage::UpdateEvent(event, commands);
    const int id = event ? event->GetEventId() : -1;
    if (id != EventId::Note && id != EventId::GraceNote)
        return false;
    if (m_fields.IsChanged(fieldStart)) {
        // Each changed field adds its edit of this note to the command of its kind in the list.
        auto* edit = PCsqPageCommand<CCEditTime>(commands, CommandIds::CCEditTime);
        edit->EditTime(event, &m_start);
    }
    if (m_fields.IsChanged(fieldDuration)) {
        auto* edit =
            PCsqPageCommand<CCEditDuration>(commands, CommandIds::CCEditDuration);
        edit->EditDuration(event, &m_duration);
    }
    if (m_fields.IsChanged(fieldPitch) || m_fields.IsChanged(fieldVelocity)) {
        // Without data, the start and duration edits stay in the list, but false makes UpdateEvent
        // skip moving other notes.
        DCBase* data = event->GetData(0, 0);
        if (!data)
            return false;
        auto* edit = PCsqPageCommand<CCEditData>(commands, CommandIds::CCEditData);
        // Pitch and velocity are set on an edited copy of the data. With no copy, neither is set.
        if (auto* copy = PCsqEditedData<DCsqNote>(*edit, data)) {
            if (m_fields.IsChanged(fieldPitch))
                copy->ChangeMidiPitch(m_pitch);
            if (m_fields.IsChanged(fieldVelocity))
                copy->GetNoteOnData().SetDataByte2(m_velocity);
        }
    }
    return true;
}

void PCsqNote::UpdateEvent(ECBase* event, MCCommandList& commands)
{
    if (!EditFields(event, commands))
        return;
    const int id = event->GetEventId();
    // Only a new duration makes room or takes it back: a note that only moves keeps the notes
    // after it where they are, whatever the duration functions make of its length.
    if (id != EventId::Note || !m_fields.IsChanged(fieldDuration))
        return;
    MCTime oldStart;
    MCTime oldDuration;
    NotatedTimes(event, oldStart, oldDuration);
    const MCTime start = m_fields.IsChanged(fieldStart) ? m_start : oldStart;
    MCTime played = m_duration;
    const MCTime duration = ECNote::ScaleDuration(&played, 1);
    MCEventList inTheWay;
    if (!FindSpanNotes(event, start, start + duration, inTheWay))
        return;
    // For example, an old notated duration of 1.0 and a new one of 1.5 give a shift of 0.5, which
    // moves the later notes 0.5 later; a shorter note pulls them earlier.
    const MCTime shift = duration - oldDuration;
    if (shift == MCTime::TimeZero())
        return;
    MCEventList later;
    // The later notes are found the same way from the start onward, so the note's chord and the
    // note itself stay where they are.
    FindSpanNotes(event, start, MCTime::TimeMax(), later);
    auto* move = PCsqPageCommand<CCEditTime>(commands, CommandIds::CCEditTime);
    for (ECBase* note : later) {
        MCTime time = *note->GetTime() + shift;
        // A move earlier is clamped at zero; for example, a note at 0.3 shifted by -0.5 goes to 0.
        if (!(time > MCTime::TimeZero()))
            time = MCTime::TimeZero();
        move->EditTime(note, &time);
    }
    // This tells UpdateEvents to ask for the notated times again before it edits the next note.
    m_movedOthers = true;
}
