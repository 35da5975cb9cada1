/*
 * Runs the flow page form for a flow mark's time and its ignore-for-performance box. It is also
 * the base that the repeat form extends through its protected virtual hooks. MergeMarks clears the
 * untouched fields, then feeds each flow mark to MergeMark until every field is mixed, and
 * ShowUnchanged writes the agreed values back into the controls. onNotice marks fields changed
 * through MarkChanged. UpdateEvent applies a changed time with CCEditTime and, when DataChanged
 * says so, edits a copy of the mark's sequencer data through CCEditData and ChangeData.
 */
#include "inspector/forms/PCsqFlowTimeForm.h"

#include "inspector/pages/PCsqPageCommand.h"
#include "interface/controls/MCCheckBox.h"
#include "interface/controls/MCDataExchange.h"
#include "interface/controls/MCTimeEdit.h"
#include "notabase/commands/CCEditData.h"
#include "notabase/commands/CCEditDataItem.h"
#include "notabase/commands/CCEditTime.h"
#include "notabase/commands/CommandIds.h"
#include "notabase/commands/MCCommandList.h"
#include "notabase/model/ECFlowControl.h"
#include "notabase/model/EventTypes.h"
#include "notabase/model/MCEventList.h"
#include "platform/ui/dialog/DataExchange.h"
#include "platform/ui/dialog/ItemId.h"
#include "sequencer/data/DCsqFlowControl.h"

#include <QGridLayout>
#include <QLabel>

PLAT_IMPLEMENT_DYNCREATE(PCsqFlowTimeForm, MCInspectorForm)

PCsqFlowTimeForm::PCsqFlowTimeForm() : MCInspectorForm(nullptr, kTemplate)
{
    Build();
}

PCsqFlowTimeForm::PCsqFlowTimeForm(MCInspectorPage* page, int templateId) : MCInspectorForm(page, templateId)
{
    Build();
}

void PCsqFlowTimeForm::Build()
{
    m_layout = new QGridLayout(this);
    m_timeEdit = new MCTimeEdit(this);
    m_timeEdit->Create(this, kTime, MCSpinEdit::kVisibleSpin);
    m_timeEdit->setToolTip("Time of the mark");
    m_ignoreBox = new MCCheckBox(this);
    m_ignoreBox->setText("Ignore for performance");
    plat::ui::setItemId(m_ignoreBox, kIgnore);
    m_layout->addWidget(new QLabel("Time", this), 0, 0);
    m_layout->addWidget(m_timeEdit, 0, 1, 1, 2);
    // The ignore box sits in row 2, which leaves row 1 for a derived form's own row; row 3 takes
    // the spare height.
    m_layout->addWidget(m_ignoreBox, 2, 0, 1, 3);
    m_layout->setColumnStretch(1, 1);
    m_layout->setRowStretch(3, 1);
}

bool PCsqFlowTimeForm::InitForm()
{
    MCInspectorForm::InitForm();
    m_timeEdit->SetTimeFormat(1);
    return true;
}

void PCsqFlowTimeForm::MarkChanged(int field)
{
    m_fields.Set(field, stateChanged);
    SetModifiedFlag(true);
}

void PCsqFlowTimeForm::onNotice(int id, int code, QWidget*)
{
    if (id == kTime && code == MCTimeEdit::kNotice) {
        // The time is read straight from the edit, so m_time holds the typed value before any data
        // exchange runs.
        m_time = m_timeEdit->GetTimeValue();
        MarkChanged(fieldTime);
    } else if (id == kIgnore && code == 0) {
        MarkChanged(fieldIgnore);
    }
}

void PCsqFlowTimeForm::DoDataExchange(plat::ui::DataExchange& exchange)
{
    MCInspectorForm::DoDataExchange(exchange);
    // The page's forms have the same control ids: each looks in its own controls.
    plat::ui::DataExchange own(this, exchange.saving());
    DDX_MCTimeEdit(own, kTime, m_time);
    own.check(kIgnore, m_ignore);
    // A box still indeterminate when saving sets its field to UntouchedIgnoreState: none in this
    // form, mixed in the repeat form.
    if (own.saving() && m_ignore == ignoreMixed)
        m_fields.Set(fieldIgnore, UntouchedIgnoreState());
}

bool PCsqFlowTimeForm::MergeMark(ECBase* mark)
{
    if (m_fields.Merge(fieldTime, m_time, *mark->GetTime()))
        m_timeEdit->SetIndeterminate(true);
    if (auto* data = plat::dynamicDowncast<DCsqFlowControl>(mark->GetData(0, 0))) {
        // An enabled mark counts as obeyed (0), and a disabled one as ignored (1).
        const int ignore = data->IsEnabled() ? obeyed : ignored;
        if (m_fields.Merge(fieldIgnore, m_ignore, ignore)) {
            // Disagreeing marks store ignoreMixed, which DoDataExchange and ShowUnchanged both
            // read.
            m_ignore = ignoreMixed;
            m_ignoreBox->SetIndeterminate(true);
        }
    }
    // Returns false once time and ignore are both mixed, which stops MergeMarks early.
    return !m_fields.AllMixed(fieldCount);
}

void PCsqFlowTimeForm::UpdateForm()
{
    MCInspectorForm::UpdateForm();
    m_fields.Reset();
    MergeMarks();
}

void PCsqFlowTimeForm::OnUpdate(long hint, plat::Object* object)
{
    MCInspectorForm::OnUpdate(hint, object);
    // Commands (an undo or redo among them) changed the marks while the page holds a change not
    // yet applied: a field the user left alone shows them as they are now, a changed one keeps
    // what was entered.
    if (hint != 500 || !IsModified())
        return;
    // Fields the user left alone are refreshed from the marks and then shown; ClearUnchanged, run
    // inside MergeMarks, leaves the changed fields as typed.
    MergeMarks();
    ShowUnchanged();
}

void PCsqFlowTimeForm::ClearUnchanged()
{
    m_fields.ResetUnchanged(fieldCount);
    if (!m_fields.IsChanged(fieldTime))
        m_timeEdit->SetIndeterminate(false);
    if (!m_fields.IsChanged(fieldIgnore)) {
        m_ignoreBox->SetIndeterminate(false);
        // An untouched ignore field starts as obeyed before the marks are merged.
        m_ignore = obeyed;
    }
}

void PCsqFlowTimeForm::ShowUnchanged()
{
    if (m_fields.Get(fieldTime) == stateCommon)
        m_timeEdit->SetTimeValue(m_time, true);
    if (m_fields.Get(fieldIgnore) == stateCommon)
        m_ignoreBox->setChecked(m_ignore == ignored);
    else if (m_fields.Get(fieldIgnore) == stateMixed)
        m_ignoreBox->setCheckState(Qt::PartiallyChecked);
}

void PCsqFlowTimeForm::MergeMarks()
{
    ClearUnchanged();
    MCEventList* events = GetEventList();
    if (!events)
        return;
    for (ECBase* element : *events) {
        // Only flow control events are merged.
        if (element->GetEventId() != EventId::FlowControl)
            continue;
        if (!MergeMark(element))
            break;
    }
}

void PCsqFlowTimeForm::ChangeData(DCsqFlowControl& copy) const
{
    if (m_fields.IsChanged(fieldIgnore))
        copy.SetEnabled(m_ignore == obeyed ? 1 : 0);
}

void PCsqFlowTimeForm::UpdateEvent(ECBase* event, MCCommandList& commands)
{
    MCInspectorForm::UpdateEvent(event, commands);
    if (!event || event->GetEventId() != EventId::FlowControl)
        return;
    if (m_fields.IsChanged(fieldTime)) {
        auto* edit = PCsqPageCommand<CCEditTime>(commands, CommandIds::CCEditTime);
        edit->EditTime(event, &m_time);
    }
    DCBase* data = event->GetData(0, 0);
    // A mark without sequencer data, or with no data field changed, gets no data edit.
    if (!data || !DataChanged())
        return;
    auto* edit = PCsqPageCommand<CCEditData>(commands, CommandIds::CCEditData);
    // ChangeData is virtual, so the repeat form also writes its count into this same copy.
    if (auto* copy = PCsqEditedData<DCsqFlowControl>(*edit, data))
        ChangeData(*copy);
}
