/*
 * Builds and runs the inspector form for pauses: a start time edit, and a slider and percent edit
 * that mirror each other. The time and percent live in a shared PCsqTempoMarkFields, loaded by
 * UpdateForm and refreshed by OnUpdate. Slider moves and edit notices mark the percent changed and
 * set the modified flag, and UpdateEvent writes changed fields back to each tempo mark. Signal
 * blockers keep every programmatic slider move from reaching OnSliderMoved, so only the user's
 * moves count as changes.
 */
#include "inspector/forms/PCsqTempoPauseForm.h"

#include "interface/controls/MCDataExchange.h"
#include "interface/controls/MCTimeEdit.h"
#include "notabase/commands/MCCommandList.h"
#include "notabase/model/ECTempo.h"
#include "platform/ui/dialog/DataExchange.h"
#include "platform/ui/dialog/ItemId.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// The stored percent truncated toward zero: 37.9 gives 37.
int PausePercent(ECTempo& tempo)
{
    return int(tempo.GetPausePercent());
}

}  // namespace

PCsqTempoPauseForm::PCsqTempoPauseForm(MCInspectorPage* page) : MCInspectorForm(page, IDD)
{
    auto* layout = new QVBoxLayout(this);
    m_editTime = PCsqTempoMarkFields::AddTimeRow(this, layout, IDC_TIME, "Start Time");

    auto* group = new QGroupBox("Pause duration", this);
    auto* inside = new QVBoxLayout(group);
    auto* row = new QHBoxLayout;
    m_slider = new QSlider(Qt::Horizontal, group);
    plat::ui::setItemId(m_slider, IDC_SLIDER);
    row->addWidget(new QLabel("Shorter", group));
    row->addWidget(m_slider, 1);
    row->addWidget(new QLabel("Longer", group));
    inside->addLayout(row);
    m_editPercent = new MCSpinEdit(group);
    m_editPercent->Create(group, IDC_PERCENT, MCSpinEdit::kVisibleSpin);
    inside->addWidget(m_editPercent);
    layout->addWidget(group);
    layout->addStretch(1);

    // Only the user's moves count: loading the slider blocks its signals.
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) { OnSliderMoved(position); });
}

PCsqTempoPauseForm::~PCsqTempoPauseForm() = default;

bool PCsqTempoPauseForm::InitForm()
{
    MCInspectorForm::InitForm();
    m_editTime->SetTimeFormat(1);
    // Slider and edit share one range, so each percent maps to one slider position.
    m_slider->setRange(0, 400);
    m_editPercent->SetRange(0, 400);
    return true;
}

void PCsqTempoPauseForm::UpdateForm()
{
    MCInspectorForm::UpdateForm();
    // The slider is not touched here; DoDataExchange loads it.
    m_fields.Update(GetEventList(), m_editTime, m_editPercent, PausePercent);
}

void PCsqTempoPauseForm::OnUpdate(long hint, plat::Object* object)
{
    MCInspectorForm::OnUpdate(hint, object);
    // Commands (an undo or redo among them) changed the pauses while the page holds a change not
    // yet applied; the slider shows the percent the edit now holds.
    if (hint != 500 || !IsModified())
        return;
    m_fields.Refresh(GetEventList(), m_editTime, m_editPercent, PausePercent);
    // A percent the user changed keeps the slider where the user left it; otherwise the slider
    // takes the refreshed value, blocked so the move is not read as the user's.
    if (m_fields.GetState(PCsqTempoMarkFields::fieldValue) != MCFieldStates::stateChanged) {
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(m_fields.Value());
    }
}

void PCsqTempoPauseForm::UpdateEvent(ECBase* event, MCCommandList& commands)
{
    auto* tempo = plat::dynamicDowncast<ECTempo>(event);
    if (!tempo)
        return;
    MCInspectorForm::UpdateEvent(event, commands);
    m_fields.UpdateEvent(GetDocument(), tempo, commands,
                         [](ECTempo& copy, int percent) { copy.SetPausePercent(float(percent)); });
}

void PCsqTempoPauseForm::DoDataExchange(plat::ui::DataExchange& exchange)
{
    // The forms of one page reuse item ids: each exchanges with its own controls.
    plat::ui::DataExchange own(this, exchange.saving());
    DDX_MCTimeEdit(own, IDC_TIME, m_fields.Time());
    // The slider is only loaded, never saved: on saving the edit holds the value, having been set
    // by each slider move.
    if (!own.saving()) {
        const QSignalBlocker quiet(m_slider);
        // Without the blocker, loading would emit valueChanged and mark the percent changed.
        DDX_SliderCtrl(own, IDC_SLIDER, m_fields.Value());
    }
    // The edit holds what the slider shows, and what the user typed.
    DDX_MCSpinEdit(own, IDC_PERCENT, m_fields.Value());
}

void PCsqTempoPauseForm::OnSliderMoved(int position)
{
    // Clearing indeterminate lets the moved value show even where the marks differed.
    m_editPercent->SetIndeterminate(false);
    m_editPercent->SetValue(position);
    m_fields.MarkChanged(PCsqTempoMarkFields::fieldValue);
    SetModifiedFlag(true);
}

void PCsqTempoPauseForm::onNotice(int id, int code, QWidget*)
{
    if (id == IDC_TIME && code == MCTimeEdit::kNotice) {
        m_fields.MarkChanged(PCsqTempoMarkFields::fieldTime);
    } else if (id == IDC_PERCENT && code == MCSpinEdit::kNotice) {
        // Text that is not a valid number leaves the slider where it was, though the percent is
        // still marked changed.
        if (m_editPercent->IsTextValid()) {
            const QSignalBlocker quiet(m_slider);
            // Blocked so the slider's echo does not call OnSliderMoved and rewrite the edit while
            // the user types.
            m_slider->setValue(m_editPercent->GetValue());
            m_slider->update();
        }
        m_fields.MarkChanged(PCsqTempoMarkFields::fieldValue);
    } else {
        return;
    }
    // Reached only by the time and percent notices.
    SetModifiedFlag(true);
}
