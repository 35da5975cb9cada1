/*
 * Edits the timing and the start and end MIDI values of the selected gradual dynamic marks in the
 * inspector. MergeMarks folds every selected dynamic into five fields (start, duration, stop,
 * from, to) and shows a field as indeterminate where the marks disagree. The change handlers keep
 * start, duration and stop consistent as the user types, and they record in m_fields which fields
 * were changed. UpdateEvent then turns only the changed fields into commands for each mark, so
 * values left alone stay each mark's own. UpdateForm resets the field states and the typed-time
 * marker, so it runs before a fresh round of edits.
 */
#include "inspector/forms/PCsqDynamicChangeForm.h"

#include "interface/controls/MCDataExchange.h"
#include "interface/controls/MCMenuButton.h"
#include "interface/controls/MCSpinEdit.h"
#include "interface/controls/MCTimeEdit.h"
#include "notabase/commands/CCEdit.h"
#include "notabase/commands/CCEditDuration.h"
#include "notabase/commands/CCEditTime.h"
#include "inspector/pages/PCsqPageCommand.h"
#include "notabase/commands/CommandIds.h"
#include "notabase/commands/MCCommandList.h"
#include "notabase/model/ECDynamic.h"
#include "notabase/model/EventTypes.h"
#include "notabase/model/MCEventList.h"
#include "notabase/names/DisplayNames.h"
#include "platform/ui/dialog/ItemId.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <iterator>

PLAT_IMPLEMENT_DYNCREATE(PCsqDynamicChangeForm, MCInspectorForm)

namespace {

// A menu caption and the length it stands for in beats, where a quarter note is one beat.
struct NoteValue {
    const char* text;
    float beats;
};
// The position in this table is the menu choice's offset from kFirstNoteValue, so NoteValueBeats
// and onNotice depend on this order.
constexpr NoteValue kNoteValues[] = {
    {"Whole Note (&1)", 4.0f},      {"Dotted Half Note", 3.0f},     {"Half Note (&2)", 2.0f},
    {"Dotted Quarter Note", 1.5f},  {"Quarter Note (&4)", 1.0f},    {"Dotted Eighth Note", 0.75f},
    {"Eighth Note (&8)", 0.5f},     {"Sixteenth Note (1&6)", 0.25f}, {"32nd Note (&32)", 0.125f},
    {"64th Note", 0.0625f},
};

// The controls of the fields, in field order.
constexpr int kFieldIds[] = {PCsqDynamicChangeForm::IDC_START, PCsqDynamicChangeForm::IDC_DURATION,
                             PCsqDynamicChangeForm::IDC_STOP, PCsqDynamicChangeForm::IDC_FROM,
                             PCsqDynamicChangeForm::IDC_TO};

// The names are listed loudest first. The constructor gives entry i the id kFirstDynamic + 9 - i,
// so "pppp" reaches OnDynamicChosen as k 0 and "ffff" as k 9.
constexpr const char* kDynamicNames[] = {"ffff", "fff", "ff", "f", "mf", "mp", "p", "pp", "ppp", "pppp"};

// The first and last points of a gradual mark's anchor group; false when it has none.
bool AnchorEnds(ECDynamic* mark, ECEnvPoint*& first, ECEnvPoint*& last)
{
    MCEventList anchors;
    mark->GetAnchorList(anchors);
    if (anchors.IsEmpty())
        return false;
    // first and last may already be written when the function returns false, for example when the
    // head is an envelope point but the tail is not.
    first = plat::dynamicDowncast<ECEnvPoint>(anchors.GetHead());
    last = plat::dynamicDowncast<ECEnvPoint>(anchors.GetTail());
    // The result is also false when either end is not an ECEnvPoint, so a true result means both
    // pointers can be used.
    return first && last;
}

}  // namespace

PCsqDynamicChangeForm::PCsqDynamicChangeForm(MCInspectorPage* page) : MCInspectorForm(page, IDD)
{
    // Each note value's menu action carries kFirstNoteValue + n, which onNotice maps back to this
    // table.
    for (int n = 0; n < int(std::size(kNoteValues)); ++n)
        m_NoteValueMenu.addAction(kNoteValues[n].text)->setData(kFirstNoteValue + n);
    // The ids are reversed, so the loudest name at the top gets the highest id.
    for (int i = 0; i < 10; ++i)
        m_DynamicsMenu.addAction(kDynamicNames[i])->setData(kFirstDynamic + 9 - i);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox("Set a changing dynamic", this);
    auto* grid = new QGridLayout(group);
    // Each label is made the edit's buddy so that its & mnemonic focuses the edit. Labels go in
    // column 0 and edits in column 1 of the given row.
    const auto addTime = [&](int id, const char* caption, const char* tip, int row) {
        auto* edit = new MCTimeEdit(group);
        plat::ui::setItemId(edit, id);
        edit->setToolTip(tip);
        auto* label = new QLabel(caption, group);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
    };
    const auto addSpin = [&](int id, const char* caption, const char* tip, int row) {
        auto* edit = new MCSpinEdit(group);
        plat::ui::setItemId(edit, id);
        edit->setToolTip(tip);
        auto* label = new QLabel(caption, group);
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
    };
    // Menu buttons sit in column 2, on the row of the field they fill, and are twice the font
    // height wide.
    const auto addMenu = [&](int id, const char* tip, int row) {
        auto* button = new MCMenuButton(group);
        plat::ui::setItemId(button, id);
        button->setText(QString::fromUtf8("\u25BE"));
        button->setFixedWidth(button->fontMetrics().height() * 2);
        if (tip)
            button->setToolTip(tip);
        grid->addWidget(button, row, 2);
    };
    addTime(IDC_START, "&Start", "Time when the dynamic marking begins", 0);
    addTime(IDC_DURATION, "&Duration", "Duration of the dynamic marking", 1);
    addMenu(IDC_DURATIONS, "Select common durations", 1);
    addTime(IDC_STOP, "St&op", "Time when the dynamic marking ends", 2);
    addSpin(IDC_FROM, "&From", "MIDI value in effect when the dynamic begins", 3);
    addMenu(IDC_FROM_DYNAMICS, nullptr, 3);
    addSpin(IDC_TO, "&To", "MIDI value in effect when the dynamic ends", 4);
    addMenu(IDC_TO_DYNAMICS, nullptr, 4);
    // The empty fourth column takes all extra width, so the controls keep their natural size on
    // the left.
    grid->setColumnStretch(3, 1);
    layout->addWidget(group);
    layout->addStretch(1);
}

float PCsqDynamicChangeForm::NoteValueBeats(int n)
{
    return n >= 0 && n < int(std::size(kNoteValues)) ? kNoteValues[n].beats : 0.0f;
}

bool PCsqDynamicChangeForm::InitForm()
{
    if (!MCInspectorForm::InitForm())
        return false;
    // Start and stop are edited as positions, and only the duration edit is switched to show a
    // length.
    const struct {
        int id;
        int format;
        bool duration;
    } times[] = {{IDC_START, 1, false}, {IDC_DURATION, 5, true}, {IDC_STOP, 1, false}};
    for (const auto& time : times) {
        auto* edit = plat::ui::item<MCTimeEdit>(this, time.id);
        if (!edit)
            return false;
        edit->SetShowDuration(time.duration);
        // A missing or failing control makes the whole form fail to initialise.
        if (!edit->SubclassTimeEdit(time.id, this, time.format, MCSpinEdit::kVisibleSpin))
            return false;
    }
    for (const int id : {int(IDC_FROM), int(IDC_TO)}) {
        auto* edit = plat::ui::item<MCSpinEdit>(this, id);
        if (!edit || !edit->SubclassSpinEdit(id, this, MCSpinEdit::kVisibleSpin))
            return false;
        // Both values are limited to the MIDI range 0 to 127.
        edit->SetRange(0, 127);
    }
    const struct {
        int id;
        QMenu* menu;
    } buttons[] = {{IDC_DURATIONS, &m_NoteValueMenu}, {IDC_FROM_DYNAMICS, &m_DynamicsMenu}, {IDC_TO_DYNAMICS, &m_DynamicsMenu}};
    for (const auto& button : buttons) {
        auto* menuButton = plat::ui::item<MCMenuButton>(this, button.id);
        if (!menuButton)
            return false;
        menuButton->SetMenu(button.menu);
    }
    return true;
}

void PCsqDynamicChangeForm::UpdateForm()
{
    MCInspectorForm::UpdateForm();
    m_fields.Reset();
    // -1 means that no time field has been typed since the last refresh.
    m_nTypedTime = -1;
    MergeMarks();
}

void PCsqDynamicChangeForm::OnUpdate(long hint, plat::Object* object)
{
    MCInspectorForm::OnUpdate(hint, object);
    // Commands (an undo or redo among them) changed the marks while the page holds a change
    // not yet applied: a field the user left alone shows them as they are now, a changed one
    // keeps what was entered.
    if (hint != 500 || !IsModified())
        return;
    // fieldTo + 1 is the number of fields, so all five are covered, from start to to.
    m_fields.ResetUnchanged(fieldTo + 1);
    MergeMarks();
    // The array is indexed by field, so fieldStart, fieldDuration and fieldStop must be 0, 1 and
    // 2, the same order as kFieldIds.
    const MCTime* times[] = {&m_Start, &m_Duration, &m_Stop};
    for (const int field : {fieldStart, fieldDuration, fieldStop}) {
        // Only fields on which every mark agrees get a refreshed value here. Mixed fields were
        // already left indeterminate by MergeMarks.
        if (m_fields.Get(field) == stateOne)
            plat::ui::item<MCTimeEdit>(this, kFieldIds[field])->SetTimeValue(*times[field], true);
    }
    if (m_fields.Get(fieldFrom) == stateOne)
        plat::ui::item<MCSpinEdit>(this, IDC_FROM)->SetValue(m_nFrom);
    if (m_fields.Get(fieldTo) == stateOne)
        plat::ui::item<MCSpinEdit>(this, IDC_TO)->SetValue(m_nTo);
    // The times the typed one gives follow it again, from the refreshed values.
    if (m_nTypedTime == fieldStart)
        OnStartChanged();
    else if (m_nTypedTime == fieldDuration)
        OnDurationChanged();
    else if (m_nTypedTime == fieldStop)
        OnStopChanged();
}

void PCsqDynamicChangeForm::MergeMarks()
{
    // Only fields the user has not changed lose their indeterminate look, so a typed value is
    // never blanked out by the merge.
    for (int field = fieldStart; field <= fieldTo; ++field) {
        if (!m_fields.IsChanged(field))
            plat::ui::item<MCSpinEdit>(this, kFieldIds[field])->SetIndeterminate(false);
    }
    MCEventList* events = GetEventList();
    if (!events)
        return;
    // When Merge returns true for a field, its control is shown as indeterminate.
    const auto merge = [this](int field, auto& member, const auto& value) {
        if (m_fields.Merge(field, member, value))
            plat::ui::item<MCSpinEdit>(this, kFieldIds[field])->SetIndeterminate(true);
    };
    for (ECBase* element : *events) {
        if (!element || element->GetEventId() != EventId::Dynamic)
            continue;
        auto* mark = static_cast<ECDynamic*>(element);
        const MCTime start = *mark->GetTime();
        const MCTime duration = *mark->GetDuration();
        merge(fieldStart, m_Start, start);
        merge(fieldDuration, m_Duration, duration);
        // Stop is derived per mark, for example start 2 plus duration 3 gives 5. Two marks with
        // the same start but different durations leave stop mixed.
        merge(fieldStop, m_Stop, start + duration);
        // A mark without its anchor points has no values to show.
        ECEnvPoint* first = nullptr;
        ECEnvPoint* last = nullptr;
        if (AnchorEnds(mark, first, last)) {
            // The envelope values are truncated to int for the spin edits.
            merge(fieldFrom, m_nFrom, int(first->GetValue()));
            merge(fieldTo, m_nTo, int(last->GetValue()));
        }
    }
}

void PCsqDynamicChangeForm::DoDataExchange(plat::ui::DataExchange& exchange)
{
    MCInspectorForm::DoDataExchange(exchange);
    DDX_MCTimeEdit(exchange, IDC_START, m_Start);
    DDX_MCTimeEdit(exchange, IDC_DURATION, m_Duration);
    DDX_MCTimeEdit(exchange, IDC_STOP, m_Stop);
    DDX_MCSpinEdit(exchange, IDC_FROM, m_nFrom);
    DDX_MCSpinEdit(exchange, IDC_TO, m_nTo);
}

void PCsqDynamicChangeForm::UpdateEvent(ECBase* event, MCCommandList& commands)
{
    MCInspectorForm::UpdateEvent(event, commands);
    if (!event || event->GetEventId() != EventId::Dynamic)
        return;
    auto* mark = static_cast<ECDynamic*>(event);
    // Each time goes only to the marks when it was changed: a start left alone stays each
    // mark's own even when the duration or the stop changed.
    if (m_fields.IsChanged(fieldStart)) {
        auto* move = PCsqPageCommand<CCEditTime>(commands, CommandIds::CCEditTime);
        move->EditTime(event, &m_Start);
    }
    if (m_fields.IsChanged(fieldDuration)) {
        auto* lengthen = PCsqPageCommand<CCEditDuration>(commands, CommandIds::CCEditDuration);
        lengthen->EditDuration(event, &m_Duration);
    } else if (m_fields.IsChanged(fieldStop)) {
        // A stop typed over starts that differ ends each mark there, from its own start.
        const MCTime start = m_fields.IsChanged(fieldStart) ? m_Start : *mark->GetTime();
        // The duration is measured from each mark's own start. With a stop of 8, a mark at 6 gets
        // 2, and a mark at 9 gets zero instead of a negative length.
        const MCTime duration = m_Stop < start ? MCTime::TimeZero() : m_Stop - start;
        auto* lengthen = PCsqPageCommand<CCEditDuration>(commands, CommandIds::CCEditDuration);
        lengthen->EditDuration(event, &duration);
    } else if (m_fields.IsChanged(fieldStart)) {
        // A mark moved keeps its length, as the page shows: its closing point goes along.
        const MCTime duration = *mark->GetDuration();
        // The unchanged duration is applied again after the move, so that the mark's end follows
        // its new start.
        auto* lengthen = PCsqPageCommand<CCEditDuration>(commands, CommandIds::CCEditDuration);
        lengthen->EditDuration(event, &duration);
    }
    const bool from = m_fields.IsChanged(fieldFrom);
    const bool to = m_fields.IsChanged(fieldTo);
    ECEnvPoint* first = nullptr;
    ECEnvPoint* last = nullptr;
    // The values are left alone when neither was changed or when the mark lacks usable anchor
    // ends.
    if ((!from && !to) || !AnchorEnds(mark, first, last))
        return;
    auto* edit = PCsqPageCommand<CCEdit>(commands, CommandIds::CCEdit);
    // The edit goes to a copy of the anchor point held by the CCEdit command: the first point for
    // From, the last for To.
    if (from)
        if (auto* copy = PCsqEditedCopy<ECEnvPoint>(*edit, first))
                copy->SetValue(float(m_nFrom));
    if (to)
        if (auto* copy = PCsqEditedCopy<ECEnvPoint>(*edit, last))
                copy->SetValue(float(m_nTo));
}

void PCsqDynamicChangeForm::OnStartChanged()
{
    auto* start = plat::ui::item<MCTimeEdit>(this, IDC_START);
    auto* duration = plat::ui::item<MCTimeEdit>(this, IDC_DURATION);
    auto* stop = plat::ui::item<MCTimeEdit>(this, IDC_STOP);
    m_Start = start->GetTimeValue();
    // The stop follows only from a duration the marks share; over others the stops differ.
    if (duration->GetIndeterminate()) {
        stop->SetIndeterminate(true);
    } else {
        // For example, a start of 2 with a shared duration of 3 shows a stop of 5.
        m_Stop = m_Start + duration->GetTimeValue();
        stop->SetIndeterminate(false);
        stop->SetTimeValue(m_Stop);
    }
    m_fields.Set(fieldStart, stateChanged);
    // OnUpdate uses this to run the handler again after an undo or redo.
    m_nTypedTime = fieldStart;
    SetModifiedFlag(true);
}

void PCsqDynamicChangeForm::OnDurationChanged()
{
    auto* start = plat::ui::item<MCTimeEdit>(this, IDC_START);
    auto* duration = plat::ui::item<MCTimeEdit>(this, IDC_DURATION);
    auto* stop = plat::ui::item<MCTimeEdit>(this, IDC_STOP);
    m_Duration = duration->GetTimeValue();
    // A single start lets the stop be shown directly. Otherwise each mark's stop would be its own
    // start plus the typed duration.
    if (!start->GetIndeterminate()) {
        m_Stop = start->GetTimeValue() + m_Duration;
        stop->SetIndeterminate(false);
        stop->SetTimeValue(m_Stop);
        m_fields.Set(fieldStop, stateChanged);
    } else {
        // Each mark stops at its own start plus the duration: the stops differ.
        stop->SetIndeterminate(true);
        m_fields.Set(fieldStop, stateMixed);
    }
    m_fields.Set(fieldDuration, stateChanged);
    m_nTypedTime = fieldDuration;
    SetModifiedFlag(true);
}

void PCsqDynamicChangeForm::OnStopChanged()
{
    auto* start = plat::ui::item<MCTimeEdit>(this, IDC_START);
    auto* duration = plat::ui::item<MCTimeEdit>(this, IDC_DURATION);
    auto* stop = plat::ui::item<MCTimeEdit>(this, IDC_STOP);
    m_Stop = stop->GetTimeValue();
    // Over starts that differ, each mark's duration is found from its own start on Apply.
    if (!start->GetIndeterminate()) {
        // The stop minus the shared start gives the duration. A stop before the start, such as 3
        // after a start of 4, clamps the duration to zero.
        m_Duration = m_Stop - start->GetTimeValue();
        if (m_Duration.GetSeconds() < 0.0f)
            m_Duration = MCTime::TimeZero();
        duration->SetIndeterminate(false);
        duration->SetTimeValue(m_Duration);
        m_fields.Set(fieldDuration, stateChanged);
    } else {
        duration->SetIndeterminate(true);
        m_fields.Set(fieldDuration, stateMixed);
    }
    m_fields.Set(fieldStop, stateChanged);
    m_nTypedTime = fieldStop;
    SetModifiedFlag(true);
}

void PCsqDynamicChangeForm::OnDynamicChosen(int k, QWidget* button)
{
    // A choice from any other button, or from a null one, goes to the To field.
    const bool from = button && plat::ui::itemId(button) == IDC_FROM_DYNAMICS;
    auto* edit = plat::ui::item<MCSpinEdit>(this, from ? IDC_FROM : IDC_TO);
    edit->SetIndeterminate(false);
    // k runs from 0 for "pppp" to 9 for "ffff", as set by the ids in the constructor.
    edit->SetValue(GetDynamicValue(k));
    edit->OnChange();
}

void PCsqDynamicChangeForm::onNotice(int id, int code, QWidget* control)
{
    // Menu choices arrive with code 0. For example, id kFirstNoteValue + 3 sets a dotted quarter,
    // 1.5 beats, as the duration.
    if (code == 0 && id >= kFirstNoteValue && id < kFirstNoteValue + int(std::size(kNoteValues))) {
        auto* duration = plat::ui::item<MCTimeEdit>(this, IDC_DURATION);
        duration->SetIndeterminate(false);
        duration->SetTimeValue(MCTime(NoteValueBeats(id - kFirstNoteValue)));
        duration->OnChange();
        return;
    }
    // The ten dynamics ids span from kFirstDynamic to kFirstDynamic + 9.
    if (code == 0 && id >= kFirstDynamic && id <= kFirstDynamic + 9) {
        OnDynamicChosen(id - kFirstDynamic, control);
        return;
    }
    // The edits report typing with their own kNotice codes. Other codes for these ids are ignored.
    switch (id) {
    case IDC_START:
        if (code == MCTimeEdit::kNotice)
            OnStartChanged();
        break;
    case IDC_DURATION:
        if (code == MCTimeEdit::kNotice)
            OnDurationChanged();
        break;
    case IDC_STOP:
        if (code == MCTimeEdit::kNotice)
            OnStopChanged();
        break;
    case IDC_FROM:
    case IDC_TO:
        if (code == MCSpinEdit::kNotice) {
            // From and To derive nothing from each other, so recording the change and flagging the
            // page is all that is needed.
            m_fields.Set(id == IDC_FROM ? fieldFrom : fieldTo, stateChanged);
            SetModifiedFlag(true);
        }
        break;
    default: break;
    }
}
