/*
 * Shows and edits the duration and velocity factors of the selected accent marks as whole
 * percents. UpdatePage resets the field states, and MergeFactors reads every accent filter into
 * them, making a spin edit indeterminate where the accents differ. onNotice marks a field changed
 * when the user edits it, and DoDataExchange moves values between the factors and the controls.
 * UpdateEvent writes only the changed factors into an edited copy of each accent's filter, and
 * OnUpdate re-merges the untouched fields while an edit is pending.
 */
#include "inspector/pages/PCsqAccent.h"

#include "interface/controls/MCDataExchange.h"
#include "interface/controls/MCSpinEdit.h"
#include "notabase/commands/CCEditFilter.h"
#include "notabase/commands/CCEditFilterItem.h"
#include "inspector/pages/PCsqPageCommand.h"
#include "notabase/commands/CommandIds.h"
#include "notabase/commands/MCCommandList.h"
#include "notabase/model/EventTypes.h"
#include "notabase/model/MCEventList.h"
#include "platform/ui/dialog/ItemId.h"
#include "sequencer/data/DCsqBase.h"
#include "sequencer/layers/LCsqAccent.h"

#include <QGridLayout>
#include <QLabel>

#include <utility>

PLAT_IMPLEMENT_DYNCREATE(PCsqAccent, MCInspectorPage)

namespace {

// The accent filter of an accent mark's sequencer data; null for anything else.
LCsqAccent* AccentFilter(ECBase* element)
{
    if (!element || element->GetEventId() != EventId::Accent)
        return nullptr;
    auto* data = plat::dynamicDowncast<DCsqBase>(element->GetData(0, 0));
    return data ? plat::dynamicDowncast<LCsqAccent>(data->GetFilter()) : nullptr;
}

int Percent(float factor)
{
    // Rounds a non-negative factor to the nearest whole percent: 1.5f gives 150, and 0.333f gives
    // 33.8 truncated to 33.
    return int(factor * 100.0f + 0.5f);
}

}  // namespace

PCsqAccent::PCsqAccent()
{
    setWindowTitle("&Performance");
    auto* layout = new QGridLayout(this);
    const struct {
        int id;
        const char* label;
        const char* tip;
    } rows[] = {
        {IDC_DURATION, "&Duration:", "Percent the note's duration is changed by the accent"},
        {IDC_VELOCITY, "&Velocity:", "Percent the note's velocity is changed by the accent"},
    };
    // Each row holds a label, a spin edit set as the label's buddy, and a fixed unit label. The
    // row after the last one stretches, which keeps the rows at the top.
    int row = 0;
    for (const auto& field : rows) {
        auto* label = new QLabel(field.label, this);
        auto* edit = new MCSpinEdit(this);
        plat::ui::setItemId(edit, field.id);
        edit->setToolTip(field.tip);
        label->setBuddy(edit);
        layout->addWidget(label, row, 0);
        layout->addWidget(edit, row, 1);
        layout->addWidget(new QLabel("percent of original value", this), row, 2);
        ++row;
    }
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(row, 1);
}

bool PCsqAccent::InitPage()
{
    for (const int id : {int(IDC_DURATION), int(IDC_VELOCITY)}) {
        auto* edit = plat::ui::item<MCSpinEdit>(this, id);
        if (!edit || !edit->SubclassSpinEdit(id, this, MCSpinEdit::kVisibleSpin))
            return false;
        // 0 to 1000 percent, so factors from 0 to 10 can be entered.
        edit->SetRange(0, 1000);
    }
    return true;
}

void PCsqAccent::Merge(int field, int control, float& member, float value)
{
    // When the field's merge returns true, its spin edit shows indeterminate; the float member
    // itself is left as it is.
    if (m_fields.Merge(field, member, value))
        if (auto* edit = plat::ui::item<MCSpinEdit>(this, control))
            edit->SetIndeterminate(true);
}

void PCsqAccent::UpdatePage()
{
    MCInspectorPage::UpdatePage();
    // States from the previous selection are cleared before merging, so they do not mix into the
    // new one.
    m_fields.Reset();
    MergeFactors();
}

void PCsqAccent::OnUpdate(long hint, plat::Object* object)
{
    MCInspectorPage::OnUpdate(hint, object);
    // Commands (an undo or redo among them) changed the accents while the page holds a change
    // not yet applied: a factor the user left alone shows them as they are now, a changed one
    // keeps what was entered.
    if (hint != 500 || !IsModified())
        return;
    m_fields.ResetUnchanged(fieldCount);
    MergeFactors();
    // Only fields with one common value get their control set. Mixed fields were made
    // indeterminate by Merge, and changed fields keep what the user entered.
    if (m_fields.Get(fieldDuration) == stateOne)
        plat::ui::item<MCSpinEdit>(this, IDC_DURATION)->SetValue(Percent(m_fDuration));
    if (m_fields.Get(fieldVelocity) == stateOne)
        plat::ui::item<MCSpinEdit>(this, IDC_VELOCITY)->SetValue(Percent(m_fVelocity));
}

void PCsqAccent::MergeFactors()
{
    const std::pair<int, int> fields[] = {{fieldDuration, IDC_DURATION}, {fieldVelocity, IDC_VELOCITY}};
    for (const auto& [field, id] : fields) {
        // Indeterminate is cleared only on fields the user has not changed, so a changed entry
        // stays as typed; the merge below sets it again where the accents differ.
        if (auto* edit = plat::ui::item<MCSpinEdit>(this, id); edit && !m_fields.IsChanged(field))
            edit->SetIndeterminate(false);
    }
    MCEventList* events = GetEventList();
    if (!events)
        return;
    for (ECBase* element : *events) {
        LCsqAccent* filter = AccentFilter(element);
        if (!filter)
            continue;
        Merge(fieldDuration, IDC_DURATION, m_fDuration, filter->GetDurationChange());
        Merge(fieldVelocity, IDC_VELOCITY, m_fVelocity, filter->GetVelocityOnChange());
        // Once both fields differ, further accents cannot change what is shown.
        if (m_fields.AllMixed(fieldCount))
            break;
    }
}

void PCsqAccent::DoDataExchange(plat::ui::DataExchange& exchange)
{
    MCInspectorPage::DoDataExchange(exchange);
    // The controls hold whole percents, and saving divides by 100. A factor of 0.333 shown as 33
    // is therefore stored back as 0.33 once the page saves.
    int duration = Percent(m_fDuration);
    int velocity = Percent(m_fVelocity);
    DDX_MCSpinEdit(exchange, IDC_DURATION, duration);
    DDX_MCSpinEdit(exchange, IDC_VELOCITY, velocity);
    if (exchange.saving()) {
        m_fDuration = float(duration) / 100.0f;
        m_fVelocity = float(velocity) / 100.0f;
    }
}

void PCsqAccent::UpdateEvent(ECBase* event, MCCommandList& commands)
{
    LCsqAccent* filter = AccentFilter(event);
    if (!filter)
        return;
    // Only accent marks are edited, and the base page's update runs before the factors are
    // written.
    MCInspectorPage::UpdateEvent(event, commands);
    const bool duration = m_fields.IsChanged(fieldDuration);
    const bool velocity = m_fields.IsChanged(fieldVelocity);
    if (!duration && !velocity)
        return;
    // A factor the user left alone is not written, so each accent keeps its own. Nothing is set
    // when the new filter is not an accent filter.
    auto* edit = PCsqPageCommand<CCEditFilter>(commands, CommandIds::CCEditFilter);
    auto* copy = plat::dynamicDowncast<LCsqAccent>(edit->EditFilter(filter)->GetNewFilter());
    if (!copy)
        return;
    if (duration)
        copy->SetDurationChange(m_fDuration);
    if (velocity)
        copy->SetVelocityOnChange(m_fVelocity);
}

void PCsqAccent::onNotice(int id, int code, QWidget*)
{
    // Only the spin edits' change notice counts, and other ids return before the page is flagged
    // modified.
    if (code != MCSpinEdit::kNotice)
        return;
    if (id == IDC_DURATION)
        m_fields.Set(fieldDuration, stateChanged);
    else if (id == IDC_VELOCITY)
        m_fields.Set(fieldVelocity, stateChanged);
    else
        return;
    SetModifiedFlag(true);
}
