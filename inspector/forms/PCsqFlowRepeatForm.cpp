/*
 * Extends the flow time form with a repeat count. It puts a spin edit in the grid row the base
 * form leaves free and hooks each virtual step of the base's merge and apply path. MergeMark folds
 * each mark's repetition count into m_count, and ClearUnchanged and ShowUnchanged handle the extra
 * field. DataChanged and ChangeData make the base's CCEditData edit write the count as well.
 */
#include "inspector/forms/PCsqFlowRepeatForm.h"

#include "interface/controls/MCDataExchange.h"
#include "interface/controls/MCSpinEdit.h"
#include "notabase/model/ECBase.h"
#include "platform/ui/dialog/DataExchange.h"
#include "sequencer/data/DCsqFlowControl.h"

#include <QGridLayout>
#include <QLabel>

PLAT_IMPLEMENT_DYNCREATE(PCsqFlowRepeatForm, PCsqFlowTimeForm)

PCsqFlowRepeatForm::PCsqFlowRepeatForm() : PCsqFlowTimeForm(nullptr, kTemplate)
{
    Build();
}

PCsqFlowRepeatForm::PCsqFlowRepeatForm(MCInspectorPage* page, int templateId) : PCsqFlowTimeForm(page, templateId)
{
    Build();
}

void PCsqFlowRepeatForm::Build()
{
    m_countEdit = new MCSpinEdit(this);
    m_countEdit->Create(this, kRepeat, MCSpinEdit::kVisibleSpin);
    m_countEdit->setToolTip("Times the passage repeats");
    // Row 1 lies between the base form's time row 0 and its ignore row 2.
    m_layout->addWidget(new QLabel("Repeat", this), 1, 0);
    m_layout->addWidget(m_countEdit, 1, 1);
    m_layout->addWidget(new QLabel("times", this), 1, 2);
}

bool PCsqFlowRepeatForm::InitForm()
{
    PCsqFlowTimeForm::InitForm();
    // Counts from 0 to 10000 fit within the 16 bits that are kept when the count is saved.
    m_countEdit->SetRange(0, 10000);
    return true;
}

void PCsqFlowRepeatForm::onNotice(int id, int code, QWidget* control)
{
    if (id == kRepeat && code == MCSpinEdit::kNotice)
        MarkChanged(fieldRepeat);
    else
        PCsqFlowTimeForm::onNotice(id, code, control);
}

void PCsqFlowRepeatForm::DoDataExchange(plat::ui::DataExchange& exchange)
{
    PCsqFlowTimeForm::DoDataExchange(exchange);
    // This exchanges only with this form's controls, because the forms on one page share control
    // ids.
    plat::ui::DataExchange own(this, exchange.saving());
    DDX_MCSpinEdit(own, kRepeat, m_count);
}

void PCsqFlowRepeatForm::ClearUnchanged()
{
    PCsqFlowTimeForm::ClearUnchanged();
    if (!m_fields.IsChanged(fieldRepeat)) {
        m_fields.Set(fieldRepeat, stateNone);
        m_countEdit->SetIndeterminate(false);
    }
}

void PCsqFlowRepeatForm::ShowUnchanged()
{
    PCsqFlowTimeForm::ShowUnchanged();
    if (m_fields.Get(fieldRepeat) == stateCommon)
        m_countEdit->SetValue(m_count);
}

bool PCsqFlowRepeatForm::MergeMark(ECBase* mark)
{
    const bool timeOrIgnoreOpen = PCsqFlowTimeForm::MergeMark(mark);
    if (auto* data = plat::dynamicDowncast<DCsqFlowControl>(mark->GetData(0, 0))) {
        // Only the low 16 bits of the stored count are compared. For example, a stored 70000 reads
        // as 70000 & 0xFFFF = 4464.
        if (m_fields.Merge(fieldRepeat, m_count, int(data->GetNumRepetitions() & 0xFFFF)))
            m_countEdit->SetIndeterminate(true);
    }
    // Merging goes on while the time field, the ignore field or the count can still differ between
    // marks.
    return timeOrIgnoreOpen || m_fields.Get(fieldRepeat) != stateMixed;
}

bool PCsqFlowRepeatForm::DataChanged() const
{
    return PCsqFlowTimeForm::DataChanged() || m_fields.IsChanged(fieldRepeat);
}

void PCsqFlowRepeatForm::ChangeData(DCsqFlowControl& copy) const
{
    PCsqFlowTimeForm::ChangeData(copy);
    if (m_fields.IsChanged(fieldRepeat))
        copy.SetNumRepetitions(m_count & 0xFFFF);
}
