/*
 * Builds and runs the performance page for pitch bends, which has a time edit and a spin edit for
 * the bend. UpdatePage clears the field states and MergeValues gathers the selected pitch bends
 * into m_Time and m_nValue, turning a control indeterminate when the bends differ. DoDataExchange
 * carries those two members between the controls and the page. onNotice marks a field changed when
 * the user edits it, and UpdateEvent then writes only the changed fields: a time through
 * CCEditTime and a bend through an edited copy held by CCEdit.
 */
#include "inspector/pages/PCsqPitchBend.h"

#include "interface/controls/MCDataExchange.h"
#include "interface/controls/MCSpinEdit.h"
#include "interface/controls/MCTimeEdit.h"
#include "notabase/commands/CCEdit.h"
#include "notabase/commands/CCEditTime.h"
#include "inspector/pages/PCsqPageCommand.h"
#include "notabase/commands/CommandIds.h"
#include "notabase/commands/MCCommandList.h"
#include "notabase/model/ECPitchBend.h"
#include "notabase/model/EventTypes.h"
#include "notabase/model/MCEventList.h"
#include "platform/ui/dialog/ItemId.h"

#include <QGridLayout>
#include <QLabel>

PLAT_IMPLEMENT_DYNCREATE(PCsqPitchBend, MCInspectorPage)

PCsqPitchBend::PCsqPitchBend()
{
    setWindowTitle("&Performance");
    auto* layout = new QGridLayout(this);
    auto* time = new MCTimeEdit(this);
    plat::ui::setItemId(time, IDC_TIME);
    auto* value = new MCSpinEdit(this);
    plat::ui::setItemId(value, IDC_VALUE);
    auto* timeLabel = new QLabel("&Time", this);
    timeLabel->setBuddy(time);
    auto* valueLabel = new QLabel("&Value", this);
    valueLabel->setBuddy(value);
    layout->addWidget(timeLabel, 0, 0);
    layout->addWidget(time, 0, 1);
    layout->addWidget(valueLabel, 1, 0);
    layout->addWidget(value, 1, 1);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(2, 1);
}

bool PCsqPitchBend::InitPage()
{
    if (!MCInspectorPage::InitPage())
        return false;
    auto* time = plat::ui::item<MCTimeEdit>(this, IDC_TIME);
    auto* value = plat::ui::item<MCSpinEdit>(this, IDC_VALUE);
    // Both controls must exist and take over their item ids before the range is set; if either
    // fails, InitPage returns false and the page is not initialised.
    if (!time || !value || !time->SubclassTimeEdit(IDC_TIME, this, 1, MCSpinEdit::kVisibleSpin) ||
        !value->SubclassSpinEdit(IDC_VALUE, this, MCSpinEdit::kVisibleSpin))
        return false;
    // The range is the stored 0..16383 shifted by kCentre: 0 - 8192 = -8192 and 16383 - 8192 =
    // 8191.
    value->SetRange(-8192, 8191);
    return true;
}

void PCsqPitchBend::UpdatePage()
{
    MCInspectorPage::UpdatePage();
    // Every field state is cleared first, so values left from the previous selection cannot make
    // the new one look mixed.
    m_fields.Reset();
    MergeValues();
}

void PCsqPitchBend::OnUpdate(long hint, plat::Object* object)
{
    MCInspectorPage::OnUpdate(hint, object);
    // Commands (an undo or redo among them) changed the elements while the page holds a change
    // not yet applied: a field the user left alone shows them as they are now, a changed one
    // keeps what was entered.
    if (hint != 500 || !IsModified())
        return;
    m_fields.ResetUnchanged(fieldCount);
    MergeValues();
    // Only a field that now holds one shared value is written back to its control; a mixed field
    // keeps the indeterminate look that MergeValues gave it.
    if (m_fields.Get(fieldTime) == stateOne)
        plat::ui::item<MCTimeEdit>(this, IDC_TIME)->SetTimeValue(m_Time, true);
    if (m_fields.Get(fieldValue) == stateOne)
        plat::ui::item<MCSpinEdit>(this, IDC_VALUE)->SetValue(m_nValue);
}

void PCsqPitchBend::MergeValues()
{
    auto* timeEdit = plat::ui::item<MCTimeEdit>(this, IDC_TIME);
    auto* valueEdit = plat::ui::item<MCSpinEdit>(this, IDC_VALUE);
    // Only untouched fields lose their indeterminate look before merging; a field the user changed
    // keeps what it shows, since that entry stands.
    if (!m_fields.IsChanged(fieldTime))
        timeEdit->SetIndeterminate(false);
    if (!m_fields.IsChanged(fieldValue))
        valueEdit->SetIndeterminate(false);
    MCEventList* events = GetEventList();
    if (!events)
        return;
    for (ECBase* element : *events) {
        if (!element || element->GetEventId() != EventId::PitchBend)
            continue;
        auto* bend = static_cast<ECPitchBend*>(element);
        const MCTime time = *bend->GetTime();
        // Stored 0 to 16383; the page counts from the centre.
        const int value = int(bend->GetValue()) - kCentre;
        // When Merge reports that this bend differs from what the field holds, the control turns
        // indeterminate; stored bends 8192 and 9000 merge as 0 and 808, so the value field goes
        // mixed.
        if (m_fields.Merge(fieldTime, m_Time, time))
            timeEdit->SetIndeterminate(true);
        if (m_fields.Merge(fieldValue, m_nValue, value))
            valueEdit->SetIndeterminate(true);
        // Once both fields are mixed, no further element can change what is shown, so the loop
        // stops early.
        if (m_fields.AllMixed(fieldCount))
            break;
    }
}

void PCsqPitchBend::DoDataExchange(plat::ui::DataExchange& exchange)
{
    MCInspectorPage::DoDataExchange(exchange);
    DDX_MCTimeEdit(exchange, IDC_TIME, m_Time);
    DDX_MCSpinEdit(exchange, IDC_VALUE, m_nValue);
}

void PCsqPitchBend::UpdateEvent(ECBase* event, MCCommandList& commands)
{
    // Only pitch-bend elements are edited; any other element in the selection is passed over
    // before the base class sees it.
    if (!event || event->GetEventId() != EventId::PitchBend)
        return;
    MCInspectorPage::UpdateEvent(event, commands);
    // Each field is written only when the user changed it, so a field left alone keeps differing
    // bends as they were.
    if (m_fields.IsChanged(fieldTime)) {
        auto* move = PCsqPageCommand<CCEditTime>(commands, CommandIds::CCEditTime);
        move->EditTime(event, &m_Time);
    }
    if (m_fields.IsChanged(fieldValue)) {
        auto* edit = PCsqPageCommand<CCEdit>(commands, CommandIds::CCEdit);
        // The copy takes the stored form: an entered 0 is stored as 8192, and -8192 is stored as
        // 0.
        if (auto* copy = PCsqEditedCopy<ECPitchBend>(*edit, event))
                copy->SetValue(float(m_nValue + kCentre));
    }
}

void PCsqPitchBend::onNotice(int id, int code, QWidget*)
{
    // Only the controls' own change notices count; any other id or code returns before the page is
    // marked modified.
    if (id == IDC_TIME && code == MCTimeEdit::kNotice)
        m_fields.Set(fieldTime, stateChanged);
    else if (id == IDC_VALUE && code == MCSpinEdit::kNotice)
        m_fields.Set(fieldValue, stateChanged);
    else
        return;
    SetModifiedFlag(true);
}
