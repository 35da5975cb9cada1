/*
 * Builds and runs the inspector form for constant dynamic marks: a time edit, a MIDI value spin
 * edit, and a menu button that fills the value from a named dynamic. UpdateForm resets the field
 * states. MergeMarks then folds every selected dynamic mark into m_Time and m_nValue, and turns a
 * control indeterminate when the marks disagree. onNotice records which fields the user changed,
 * and UpdateEvent turns only those fields into commands: a time edit through CCEditTime and a
 * value set on an edited copy through CCEdit. OnUpdate refreshes the untouched fields when
 * commands run while an edit is pending.
 */
#include "inspector/forms/PCsqDynamicConstForm.h"

#include "interface/controls/MCDataExchange.h"
#include "interface/controls/MCMenuButton.h"
#include "interface/controls/MCSpinEdit.h"
#include "interface/controls/MCTimeEdit.h"
#include "notabase/commands/CCEdit.h"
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

PLAT_IMPLEMENT_DYNCREATE(PCsqDynamicConstForm, MCInspectorForm)

namespace {

// The named dynamics, loudest first, as the menu lists them.
constexpr const char* kDynamicNames[] = {"ffff", "fff", "ff", "f", "mf", "mp", "p", "pp", "ppp", "pppp"};

}  // namespace

PCsqDynamicConstForm::PCsqDynamicConstForm(MCInspectorPage* page) : MCInspectorForm(page, IDD)
{
    // Menu items run loudest first but carry ids counting up from the softest. For example, i = 0
    // ("ffff") gets kFirstDynamic + 9 = 36889, and i = 4 ("mf") gets kFirstDynamic + 5.
    for (int i = 0; i < 10; ++i)
        m_DynamicsMenu.addAction(kDynamicNames[i])->setData(kFirstDynamic + 9 - i);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox("Set a constant dynamic of", this);
    auto* grid = new QGridLayout(group);
    auto* time = new MCTimeEdit(group);
    plat::ui::setItemId(time, IDC_TIME);
    auto* value = new MCSpinEdit(group);
    plat::ui::setItemId(value, IDC_VALUE);
    auto* dynamics = new MCMenuButton(group);
    plat::ui::setItemId(dynamics, IDC_DYNAMICS);
    dynamics->setText(QString::fromUtf8("\u25BE"));
    // The button is twice the font's line height wide, so it stays a small drop-down beside the
    // value edit.
    dynamics->setFixedWidth(dynamics->fontMetrics().height() * 2);
    dynamics->setToolTip("Select a named dynamic");
    auto* timeLabel = new QLabel("&Time", group);
    timeLabel->setBuddy(time);
    auto* valueLabel = new QLabel("MIDI &value", group);
    valueLabel->setBuddy(value);
    grid->addWidget(timeLabel, 0, 0);
    grid->addWidget(time, 0, 1);
    grid->addWidget(valueLabel, 1, 0);
    grid->addWidget(value, 1, 1);
    grid->addWidget(dynamics, 1, 2);
    // The empty column 3 takes the spare width, so the edits and the button keep their natural
    // size.
    grid->setColumnStretch(3, 1);
    layout->addWidget(group);
    layout->addStretch(1);
}

bool PCsqDynamicConstForm::InitForm()
{
    if (!MCInspectorForm::InitForm())
        return false;
    auto* time = plat::ui::item<MCTimeEdit>(this, IDC_TIME);
    auto* value = plat::ui::item<MCSpinEdit>(this, IDC_VALUE);
    auto* dynamics = plat::ui::item<MCMenuButton>(this, IDC_DYNAMICS);
    // Initialisation fails unless all three controls exist and both edits subclass.
    if (!time || !value || !dynamics || !time->SubclassTimeEdit(IDC_TIME, this, 1, MCSpinEdit::kVisibleSpin) ||
        !value->SubclassSpinEdit(IDC_VALUE, this, MCSpinEdit::kVisibleSpin))
        return false;
    // MIDI values run from 0 to 127.
    value->SetRange(0, 127);
    dynamics->SetMenu(&m_DynamicsMenu);
    return true;
}

void PCsqDynamicConstForm::UpdateForm()
{
    MCInspectorForm::UpdateForm();
    // Every field starts with no value seen before the marks are merged, so a new selection
    // forgets earlier edits.
    m_fields.Reset();
    MergeMarks();
}

void PCsqDynamicConstForm::OnUpdate(long hint, plat::Object* object)
{
    MCInspectorForm::OnUpdate(hint, object);
    // Commands (an undo or redo among them) changed the marks while the page holds a change
    // not yet applied: a field the user left alone shows them as they are now, a changed one
    // keeps what was entered.
    if (hint != 500 || !IsModified())
        return;
    // fieldValue + 1 is the field count, 2, so both the time field and the value field are cleared
    // when the user has not changed them.
    m_fields.ResetUnchanged(fieldValue + 1);  // the time and the value
    MergeMarks();
    // Only a field the marks agree on gets its control rewritten; a mixed field stays
    // indeterminate as MergeMarks left it.
    if (m_fields.Get(fieldTime) == stateOne)
        plat::ui::item<MCTimeEdit>(this, IDC_TIME)->SetTimeValue(m_Time, true);
    if (m_fields.Get(fieldValue) == stateOne)
        plat::ui::item<MCSpinEdit>(this, IDC_VALUE)->SetValue(m_nValue);
}

void PCsqDynamicConstForm::MergeMarks()
{
    auto* timeEdit = plat::ui::item<MCTimeEdit>(this, IDC_TIME);
    auto* valueEdit = plat::ui::item<MCSpinEdit>(this, IDC_VALUE);
    // Controls of untouched fields start determinate, and any disagreement found below makes them
    // indeterminate again. A changed field keeps the state the user gave it.
    if (!m_fields.IsChanged(fieldTime))
        timeEdit->SetIndeterminate(false);
    if (!m_fields.IsChanged(fieldValue))
        valueEdit->SetIndeterminate(false);
    MCEventList* events = GetEventList();
    if (!events)
        return;
    for (ECBase* element : *events) {
        // Only dynamic marks take part; null entries and other events in the selection are
        // skipped.
        if (!element || element->GetEventId() != EventId::Dynamic)
            continue;
        auto* mark = static_cast<ECDynamic*>(element);
        const MCTime time = *mark->GetTime();
        const int value = int(mark->GetValue());
        // A true result from Merge turns the matching control indeterminate, which is how
        // disagreeing marks are shown.
        if (m_fields.Merge(fieldTime, m_Time, time))
            timeEdit->SetIndeterminate(true);
        if (m_fields.Merge(fieldValue, m_nValue, value))
            valueEdit->SetIndeterminate(true);
    }
}

void PCsqDynamicConstForm::DoDataExchange(plat::ui::DataExchange& exchange)
{
    MCInspectorForm::DoDataExchange(exchange);
    DDX_MCTimeEdit(exchange, IDC_TIME, m_Time);
    DDX_MCSpinEdit(exchange, IDC_VALUE, m_nValue);
}

void PCsqDynamicConstForm::UpdateEvent(ECBase* event, MCCommandList& commands)
{
    MCInspectorForm::UpdateEvent(event, commands);
    // Events that are not dynamics get only the base form's changes.
    if (!event || event->GetEventId() != EventId::Dynamic)
        return;
    if (m_fields.IsChanged(fieldTime)) {
        // A changed time goes through the list's CCEditTime command rather than being set on the
        // mark itself.
        auto* move = PCsqPageCommand<CCEditTime>(commands, CommandIds::CCEditTime);
        move->EditTime(event, &m_Time);
    }
    if (m_fields.IsChanged(fieldValue)) {
        auto* edit = PCsqPageCommand<CCEdit>(commands, CommandIds::CCEdit);
        // The value is written to the copy that the CCEdit command holds for this mark. If no copy
        // comes back, the value is not set.
        if (auto* copy = PCsqEditedCopy<ECDynamic>(*edit, event))
                copy->SetValue(float(m_nValue));
    }
}

void PCsqDynamicConstForm::onNotice(int id, int code, QWidget*)
{
    // Ids from kFirstDynamic to kFirstDynamic + 9 with code 0 are picks from the dynamics menu.
    // For example, id 36885 takes GetDynamicValue(5).
    if (id >= kFirstDynamic && id <= kFirstDynamic + 9 && code == 0) {
        // The value of the named dynamic, as if typed.
        auto* value = plat::ui::item<MCSpinEdit>(this, IDC_VALUE);
        value->SetIndeterminate(false);
        value->SetValue(GetDynamicValue(id - kFirstDynamic));
        // OnChange runs the edit's own change handling, and this branch returns before the
        // modified flag is set below.
        value->OnChange();
        return;
    }
    if (id == IDC_TIME && code == MCTimeEdit::kNotice)
        m_fields.Set(fieldTime, stateChanged);
    else if (id == IDC_VALUE && code == MCSpinEdit::kNotice)
        m_fields.Set(fieldValue, stateChanged);
    else
        return;
    // Only a notice from one of the two edits reaches this line; any other id or code has already
    // returned without marking the page modified.
    SetModifiedFlag(true);
}
