/*
 * Declares the repeat-mark flow form, which adds a repeat count to the time form's fields and
 * overrides its merge, show and apply hooks.
 */
#pragma once

#include "inspector/InspectorExport.h"

#include "inspector/forms/PCsqFlowTimeForm.h"

class MCSpinEdit;

// The form of the flow page for repeat marks: the time form with how many times the passage
// repeats.
class INSPECTOR_API PCsqFlowRepeatForm : public PCsqFlowTimeForm {
    PLAT_DECLARE_DYNCREATE(PCsqFlowRepeatForm)
public:
    enum : int { kTemplate = 4225, kRepeat = 4226 };

    PCsqFlowRepeatForm();
    PCsqFlowRepeatForm(MCInspectorPage* page, int templateId);

    bool InitForm() override;
    void DoDataExchange(plat::ui::DataExchange& exchange) override;
    void onNotice(int id, int code, QWidget* control) override;

    FieldState GetRepeatState() const { return FieldState(m_fields.Get(fieldRepeat)); }
    int GetRepeatCount() const { return m_count; }

protected:
    // The repeat field takes the index after the base fields, so the base form's loops up to
    // fieldCount still cover only time and ignore.
    enum : int { fieldRepeat = fieldCount };

    void ClearUnchanged() override;
    bool MergeMark(ECBase* mark) override;
    void ShowUnchanged() override;
    bool DataChanged() const override;
    void ChangeData(DCsqFlowControl& copy) const override;
    // An ignore box left indeterminate on saving makes the ignore field mixed here, not none as in
    // the base form.
    FieldState UntouchedIgnoreState() const override { return stateMixed; }

private:
    void Build();

    int m_count = 0;
    MCSpinEdit* m_countEdit = nullptr;
};
