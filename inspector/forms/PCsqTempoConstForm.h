/*
 * Declares the constant tempo form, whose time and tempo live in a shared PCsqTempoMarkFields that
 * the form's edits, notices and data exchange all read and write.
 */
#pragma once

#include "inspector/InspectorExport.h"

#include "inspector/forms/PCsqTempoMarkFields.h"
#include "interface/pages/MCInspectorForm.h"
#include "platform/ui/dialog/ControlNotice.h"

class MCMenuButton;
class MCSpinEdit;
class MCTimeEdit;
class QMenu;

// The form of constant tempo marks: their time and their tempo in quarter notes per minute,
// typed or picked as a tempo word.
class INSPECTOR_API PCsqTempoConstForm : public MCInspectorForm, public plat::ui::NoticeListener {
public:
    // IDC_TIME has the same value as the pause form's IDC_TIME.
    enum : int { IDD = 4370, IDC_TIME = 4371, IDC_BPM = 4372, IDC_WORDS = 4373 };
    // Each enumerator takes its value from MCFieldStates, so casting a stored state to FieldState
    // keeps its meaning.
    enum FieldState : unsigned char {
        stateNone = MCFieldStates::stateNone,
        stateCommon = MCFieldStates::stateCommon,
        stateChanged = MCFieldStates::stateChanged,
        stateMixed = MCFieldStates::stateMixed,
    };

    explicit PCsqTempoConstForm(MCInspectorPage* page);
    ~PCsqTempoConstForm() override;

    bool InitForm() override;
    void UpdateForm() override;
    void OnUpdate(long hint, plat::Object* object) override;
    void UpdateEvent(ECBase* event, MCCommandList& commands) override;
    void DoDataExchange(plat::ui::DataExchange& exchange) override;
    void onNotice(int id, int code, QWidget* control) override;

    FieldState GetTimeState() const { return FieldState(m_fields.GetState(PCsqTempoMarkFields::fieldTime)); }
    // The tempo is the shared object's fieldValue.
    FieldState GetBpmState() const { return FieldState(m_fields.GetState(PCsqTempoMarkFields::fieldValue)); }

private:
    MCTimeEdit* m_editTime = nullptr;
    MCSpinEdit* m_editBpm = nullptr;
    QMenu* m_menuWords = nullptr;
    MCMenuButton* m_buttonWords = nullptr;
    // Holds the time, the tempo and their states; the pointers above are child widgets made in the
    // constructor.
    PCsqTempoMarkFields m_fields;
};
