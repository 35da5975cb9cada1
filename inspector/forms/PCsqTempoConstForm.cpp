/*
 * Builds and runs the inspector form for constant tempo marks: a time edit, and a tempo spin edit
 * with a menu of tempo words. UpdateForm loads both fields from the selected marks through
 * PCsqTempoMarkFields, and OnUpdate refreshes the untouched ones when commands change the marks
 * under a pending edit. onNotice marks a field changed as the user edits it, and DoDataExchange
 * moves values between the controls and the shared fields. UpdateEvent then turns the changed
 * fields into edit commands for each tempo mark.
 */
#include "inspector/forms/PCsqTempoConstForm.h"

#include "inspector/pages/PCsqTempo.h"

#include "interface/controls/MCDataExchange.h"
#include "interface/controls/MCMenuButton.h"
#include "interface/controls/MCTimeEdit.h"
#include "notabase/commands/MCCommandList.h"
#include "notabase/model/ECTempo.h"
#include "platform/ui/dialog/DataExchange.h"
#include "platform/ui/dialog/ItemId.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The mark's tempo as GetTempo gives it for 1.0, rounded half away from zero (120.4 gives 120,
// 120.5 gives 121); this is the number compared across marks and shown in the edit.
int BeatsPerMinute(ECTempo& tempo)
{
    return int(std::lround(tempo.GetTempo(1.0f)));
}

}  // namespace

PCsqTempoConstForm::PCsqTempoConstForm(MCInspectorPage* page) : MCInspectorForm(page, IDD)
{
    auto* layout = new QVBoxLayout(this);
    m_editTime = PCsqTempoMarkFields::AddTimeRow(this, layout, IDC_TIME, "Time");

    auto* group = new QGroupBox("Set a constant tempo of", this);
    auto* row = new QHBoxLayout(group);
    m_editBpm = new MCSpinEdit(group);
    m_editBpm->Create(group, IDC_BPM, MCSpinEdit::kVisibleSpin);
    m_editBpm->setToolTip("Tempo rate in beats per minute");
    m_menuWords = PCsqTempo::MakeTempoWordsMenu(this);
    m_buttonWords = new MCMenuButton(group);
    plat::ui::setItemId(m_buttonWords, IDC_WORDS);
    // The button's menu is attached in InitForm, not here.
    m_buttonWords->setText(QString::fromUtf8("\u25BE"));
    row->addWidget(m_editBpm, 1);
    row->addWidget(m_buttonWords);
    row->addWidget(new QLabel("Beats per minute", group));
    layout->addWidget(group);
    layout->addStretch(1);
}

PCsqTempoConstForm::~PCsqTempoConstForm() = default;

bool PCsqTempoConstForm::InitForm()
{
    MCInspectorForm::InitForm();
    m_editTime->SetTimeFormat(1);
    // A mark's tempo outside 20 to 400 is still shown, as text, by PCsqTempoMarkFields::Refresh.
    m_editBpm->SetRange(20, 400);
    m_buttonWords->SetMenu(m_menuWords);
    return true;
}

void PCsqTempoConstForm::UpdateForm()
{
    MCInspectorForm::UpdateForm();
    // Update resets every field state, so a full reload drops values the user entered and did not
    // apply.
    m_fields.Update(GetEventList(), m_editTime, m_editBpm, BeatsPerMinute);
}

void PCsqTempoConstForm::OnUpdate(long hint, plat::Object* object)
{
    MCInspectorForm::OnUpdate(hint, object);
    // Commands (an undo or redo among them) changed the marks while the page holds a change not
    // yet applied.
    if (hint == 500 && IsModified())
        m_fields.Refresh(GetEventList(), m_editTime, m_editBpm, BeatsPerMinute);
}

void PCsqTempoConstForm::UpdateEvent(ECBase* event, MCCommandList& commands)
{
    // Events that are not tempo marks get neither the base update nor any command.
    auto* tempo = plat::dynamicDowncast<ECTempo>(event);
    if (!tempo)
        return;
    MCInspectorForm::UpdateEvent(event, commands);
    m_fields.UpdateEvent(GetDocument(), tempo, commands, [](ECTempo& copy, int bpm) {
        // The page shows quarter notes a minute; each mark keeps the beat it counts in, so
        // the typed tempo is given back in that mark's own beats.
        const float beat = copy.GetBeat();
        // A beat of zero or less cannot be divided by, so such a mark is given the tempo against a
        // beat of 1.0; with beat 2.0, a typed 120 is stored as 60 per beat 2.0.
        if (beat > 0.0f)
            copy.SetTempo(float(bpm) / beat, beat);
        else
            copy.SetTempo(float(bpm), 1.0f);
    });
}

void PCsqTempoConstForm::DoDataExchange(plat::ui::DataExchange& exchange)
{
    // The forms of one page reuse item ids: each exchanges with its own controls.
    plat::ui::DataExchange own(this, exchange.saving());
    DDX_MCTimeEdit(own, IDC_TIME, m_fields.Time());
    PCsqTempo::ExchangeTempo(own, IDC_BPM, m_fields.Value(),
                             m_fields.GetState(PCsqTempoMarkFields::fieldValue) == MCFieldStates::stateChanged);
}

void PCsqTempoConstForm::onNotice(int id, int code, QWidget*)
{
    // Only the two edits' own notices mark a field and set the modified flag below.
    if (id == IDC_TIME && code == MCTimeEdit::kNotice) {
        m_fields.MarkChanged(PCsqTempoMarkFields::fieldTime);
    } else if (id == IDC_BPM && code == MCSpinEdit::kNotice) {
        m_fields.MarkChanged(PCsqTempoMarkFields::fieldValue);
    } else if (const int bpm = PCsqTempo::TempoOfWord(id); bpm > 0 && code == 0) {
        m_editBpm->SetIndeterminate(false);
        m_editBpm->SetValue(bpm);
        m_editBpm->OnChange();
        return;
    } else {
        return;
    }
    SetModifiedFlag(true);
}
