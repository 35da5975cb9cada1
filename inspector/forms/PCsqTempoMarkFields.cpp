/*
 * Implements the time and number fields shared by the constant tempo and pause forms. Update and
 * Refresh both go through Merge, which walks the event list's tempo marks and folds each mark's
 * time and number into the field states, leaving an edit indeterminate where marks differ.
 * UpdateEvent later turns only the fields marked changed into edit commands. The state lives in
 * m_fields, m_time and m_nValue, which forms bind to their controls through Time() and Value().
 */
#include "inspector/forms/PCsqTempoMarkFields.h"

#include "inspector/pages/PCsqPageCommand.h"
#include "inspector/pages/PCsqTempo.h"

#include "interface/controls/MCTimeEdit.h"
#include "notabase/commands/CCEdit.h"
#include "notabase/commands/CCEditTime.h"
#include "notabase/commands/CommandIds.h"
#include "notabase/commands/MCCommandList.h"
#include "notabase/model/ECTempo.h"
#include "notabase/model/MCEventList.h"

#include <QBoxLayout>
#include <QFormLayout>

MCTimeEdit* PCsqTempoMarkFields::AddTimeRow(QWidget* form, QBoxLayout* layout, int id, const char* caption)
{
    // Each call adds a new form layout, so the caption sits beside its edit in a row of its own.
    auto* timeRow = new QFormLayout;
    auto* edit = new MCTimeEdit(form);
    edit->Create(form, id, MCSpinEdit::kVisibleSpin);
    edit->setToolTip("Time the tempo change takes affect");
    timeRow->addRow(caption, edit);
    layout->addLayout(timeRow);
    return edit;
}

void PCsqTempoMarkFields::Update(MCEventList* events, MCTimeEdit* timeEdit, MCSpinEdit* valueEdit,
                                 const std::function<int(ECTempo&)>& valueOf)
{
    // Reset clears every state, changed ones included.
    m_fields.Reset();
    Merge(events, timeEdit, valueEdit, valueOf);
}

void PCsqTempoMarkFields::Refresh(MCEventList* events, MCTimeEdit* timeEdit, MCSpinEdit* valueEdit,
                                  const std::function<int(ECTempo&)>& valueOf)
{
    // Only unchanged fields are reset; changed ones keep their state and value through Merge.
    m_fields.ResetUnchanged(fieldCount);
    Merge(events, timeEdit, valueEdit, valueOf);
    // Only values the marks agree on are written; mixed fields stay indeterminate and changed ones
    // keep what was entered.
    if (m_fields.Get(fieldTime) == MCFieldStates::stateCommon)
        timeEdit->SetTimeValue(m_time, true);
    if (m_fields.Get(fieldValue) == MCFieldStates::stateCommon) {
        valueEdit->SetValue(m_nValue);
        // A value the edit's range does not hold shows as it is.
        if (valueEdit->GetValue() != m_nValue)
            valueEdit->setText(QString::number(m_nValue));
    }
}

void PCsqTempoMarkFields::Merge(MCEventList* events, MCTimeEdit* timeEdit, MCSpinEdit* valueEdit,
                                const std::function<int(ECTempo&)>& valueOf)
{
    // Unchanged fields restart from zero so the first mark seeds them.
    if (!m_fields.IsChanged(fieldTime)) {
        timeEdit->SetIndeterminate(false);
        m_time = MCTime::TimeZero();
    }
    if (!m_fields.IsChanged(fieldValue)) {
        valueEdit->SetIndeterminate(false);
        m_nValue = 0;
    }
    if (!events)
        return;
    for (ECBase* event : *events) {
        auto* tempo = plat::dynamicDowncast<ECTempo>(event);
        if (!tempo)
            continue;
        if (m_fields.Merge(fieldTime, m_time, *tempo->GetTime()))
            timeEdit->SetIndeterminate(true);
        // The edit goes indeterminate whenever m_fields.Merge returns true for a mark.
        if (m_fields.Merge(fieldValue, m_nValue, valueOf(*tempo)))
            valueEdit->SetIndeterminate(true);
        // Once AllMixed reports every field mixed, the remaining marks are not read.
        if (m_fields.AllMixed(fieldCount))
            break;
    }
}

void PCsqTempoMarkFields::UpdateEvent(MCOpusDoc* document, ECTempo* tempo, MCCommandList& commands,
                                      const std::function<void(ECTempo& copy, int value)>& setValue) const
{
    if (m_fields.IsChanged(fieldTime)) {
        auto* edit = PCsqPageCommand<CCEditTime>(commands, CommandIds::CCEditTime);
        // The typed time is converted to the document's score time before the command gets it.
        const MCTime time = PCsqTempo::ScoreTime(document, m_time);
        edit->EditTime(tempo, &time);
    }
    if (m_fields.IsChanged(fieldValue)) {
        auto* edit = PCsqPageCommand<CCEdit>(commands, CommandIds::CCEdit);
        // The number is written only when PCsqEditedCopy gives a copy of the mark.
        if (auto* copy = PCsqEditedCopy<ECTempo>(*edit, tempo))
            setValue(*copy, m_nValue);
    }
}
