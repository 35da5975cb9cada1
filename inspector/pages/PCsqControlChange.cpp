/*
 * Shows and edits the time and value of the selected controller changes and pedal marks, and shows
 * their controller number read-only. MergeValues reads each shown element into three field states;
 * where elements differ, the time and value edits become indeterminate and the controller becomes
 * -1. onNotice marks time or value changed, and DoDataExchange moves values between the members
 * and the controls. UpdateEvent writes only the changed fields, through a time command and an
 * edited copy, and only to controller changes. OnUpdate re-merges the untouched fields while an
 * edit is pending.
 */
#include "inspector/pages/PCsqControlChange.h"

#include "interface/controls/MCDataExchange.h"
#include "interface/controls/MCSpinEdit.h"
#include "interface/controls/MCTimeEdit.h"
#include "notabase/commands/CCEdit.h"
#include "notabase/commands/CCEditTime.h"
#include "inspector/pages/PCsqPageCommand.h"
#include "notabase/commands/CommandIds.h"
#include "notabase/commands/MCCommandList.h"
#include "notabase/model/ECControlChange.h"
#include "notabase/model/EventTypes.h"
#include "notabase/model/MCEventList.h"
#include "notabase/names/DisplayNames.h"
#include "platform/ui/dialog/ItemId.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

PLAT_IMPLEMENT_DYNCREATE(PCsqControlChange, MCInspectorPage)

namespace {

// Controller changes and pedal marks: the elements the page shows.
ECControlChange* Shown(ECBase* element)
{
    if (!element)
        return nullptr;
    const int type = element->GetEventId();
    // Both ids are cast to ECControlChange; every other element is left out of the page.
    return type == EventId::ControlChange || type == EventId::Pedal ? static_cast<ECControlChange*>(element)
                                                                   : nullptr;
}

}  // namespace

PCsqControlChange::PCsqControlChange()
{
    setWindowTitle("&Performance");
    auto* layout = new QGridLayout(this);
    auto* time = new MCTimeEdit(this);
    plat::ui::setItemId(time, IDC_TIME);
    auto* value = new MCSpinEdit(this);
    plat::ui::setItemId(value, IDC_VALUE);
    auto* controller = new QLineEdit(this);
    plat::ui::setItemId(controller, IDC_CONTROLLER);
    // The controller is shown and never edited, so its box is read-only and takes no focus.
    controller->setReadOnly(true);
    controller->setFocusPolicy(Qt::NoFocus);

    auto* timeLabel = new QLabel("&Time", this);
    timeLabel->setBuddy(time);
    auto* valueLabel = new QLabel("&Value", this);
    valueLabel->setBuddy(value);
    layout->addWidget(timeLabel, 0, 0);
    layout->addWidget(time, 0, 1);
    layout->addWidget(valueLabel, 1, 0);
    layout->addWidget(value, 1, 1);
    layout->addWidget(new QLabel("Controller Type:", this), 2, 0);
    // The controller box spans two columns; column 2 takes the spare width and row 3 the spare
    // height.
    layout->addWidget(controller, 2, 1, 1, 2);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(3, 1);
}

bool PCsqControlChange::InitPage()
{
    auto* time = plat::ui::item<MCTimeEdit>(this, IDC_TIME);
    auto* value = plat::ui::item<MCSpinEdit>(this, IDC_VALUE);
    if (!time || !value || !time->SubclassTimeEdit(IDC_TIME, this, 1, MCSpinEdit::kVisibleSpin) ||
        !value->SubclassSpinEdit(IDC_VALUE, this, MCSpinEdit::kVisibleSpin))
        return false;
    // 0 to 127, the range of a MIDI controller value.
    value->SetRange(0, 127);
    return true;
}

void PCsqControlChange::UpdatePage()
{
    MCInspectorPage::UpdatePage();
    // States from the previous selection are cleared before merging.
    m_fields.Reset();
    MergeValues();
}

void PCsqControlChange::OnUpdate(long hint, plat::Object* object)
{
    MCInspectorPage::OnUpdate(hint, object);
    // Commands (an undo or redo among them) changed the elements while the page holds a change
    // not yet applied: a field the user left alone shows them as they are now, a changed one
    // keeps what was entered.
    if (hint != 500 || !IsModified())
        return;
    // The time and the value, the fields before the controller's.
    m_fields.ResetUnchanged(fieldController);
    MergeValues();
    // Only fields with one common value get their control set. A mixed field stays indeterminate,
    // and a changed one keeps the user's entry.
    if (m_fields.Get(fieldTime) == stateOne)
        plat::ui::item<MCTimeEdit>(this, IDC_TIME)->SetTimeValue(m_Time, true);
    if (m_fields.Get(fieldValue) == stateOne)
        plat::ui::item<MCSpinEdit>(this, IDC_VALUE)->SetValue(m_nValue);
}

void PCsqControlChange::MergeValues()
{
    auto* timeEdit = plat::ui::item<MCTimeEdit>(this, IDC_TIME);
    auto* valueEdit = plat::ui::item<MCSpinEdit>(this, IDC_VALUE);
    // Indeterminate is cleared only on fields the user has not changed, so the merge below marks
    // again the fields where the elements differ.
    if (!m_fields.IsChanged(fieldTime))
        timeEdit->SetIndeterminate(false);
    if (!m_fields.IsChanged(fieldValue))
        valueEdit->SetIndeterminate(false);
    MCEventList* events = GetEventList();
    if (!events)
        return;
    for (ECBase* element : *events) {
        ECControlChange* change = Shown(element);
        if (!change)
            continue;
        const MCTime time = *change->GetTime();
        const int value = int(change->GetValue());
        const int controller = change->GetControllerNum();
        if (m_fields.Merge(fieldTime, m_Time, time))
            timeEdit->SetIndeterminate(true);
        if (m_fields.Merge(fieldValue, m_nValue, value))
            valueEdit->SetIndeterminate(true);
        // A controller that differs becomes -1, which DoDataExchange shows as an empty box.
        if (m_fields.Merge(fieldController, m_nController, controller))
            m_nController = -1;
        // Once all three fields differ, later elements cannot change what is shown.
        if (m_fields.AllMixed(fieldCount))
            break;
    }
}

void PCsqControlChange::DoDataExchange(plat::ui::DataExchange& exchange)
{
    MCInspectorPage::DoDataExchange(exchange);
    DDX_MCTimeEdit(exchange, IDC_TIME, m_Time);
    DDX_MCSpinEdit(exchange, IDC_VALUE, m_nValue);
    // The controller is only written to the box and never read back. Numbers outside 0 to 127, -1
    // among them, show an empty box.
    if (!exchange.saving()) {
        if (auto* controller = plat::ui::item<QLineEdit>(this, IDC_CONTROLLER)) {
            const bool known = m_nController >= 0 && m_nController <= 127;
            controller->setText(known ? QString::fromStdString(
                                            GetControllerString(static_cast<unsigned char>(m_nController), 2))
                                      : QString());
        }
    }
}

void PCsqControlChange::UpdateEvent(ECBase* event, MCCommandList& commands)
{
    // Pedal marks are shown with the controllers but keep their own values.
    if (!event || event->GetEventId() != EventId::ControlChange)
        return;
    MCInspectorPage::UpdateEvent(event, commands);
    // Each change goes through its own command from the list: the time through CCEditTime, the
    // value through an edited copy of the element. A field the user left alone keeps each
    // element's own value.
    if (m_fields.IsChanged(fieldTime)) {
        auto* move = PCsqPageCommand<CCEditTime>(commands, CommandIds::CCEditTime);
        move->EditTime(event, &m_Time);
    }
    if (m_fields.IsChanged(fieldValue)) {
        auto* edit = PCsqPageCommand<CCEdit>(commands, CommandIds::CCEdit);
        // The value is stored on the copy as a float; when there is no copy, this element's value
        // is not changed.
        if (auto* copy = PCsqEditedCopy<ECControlChange>(*edit, event))
                copy->SetValue(float(m_nValue));
    }
}

void PCsqControlChange::onNotice(int id, int code, QWidget*)
{
    // Each id counts only with the notice of its own control type; anything else returns without
    // flagging the page modified.
    if (id == IDC_TIME && code == MCTimeEdit::kNotice)
        m_fields.Set(fieldTime, stateChanged);
    else if (id == IDC_VALUE && code == MCSpinEdit::kNotice)
        m_fields.Set(fieldValue, stateChanged);
    else
        return;
    SetModifiedFlag(true);
}
