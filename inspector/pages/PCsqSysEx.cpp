/*
 * Shows and edits the system-exclusive messages among the selected events: each message's name,
 * its time, and its bytes as hexadecimal text. UpdatePage clears every field's state and
 * MergeMessages folds each message's values into the members, leaving a field empty or null where
 * the messages differ. Typing in a field, or a notice from the time edit, marks only that field
 * changed. DoDataExchange moves the members to and from the controls and refuses bytes it cannot
 * read. UpdateEvent then adds an edit command for each changed field only, so fields the user left
 * alone keep each message's own value.
 */
#include "inspector/pages/PCsqSysEx.h"

#include "inspector/pages/PCsqPageCommand.h"
#include "interface/controls/MCDataExchange.h"
#include "interface/controls/MCTimeEdit.h"
#include "interface/document/MCOpusDoc.h"
#include "notabase/commands/CCEdit.h"
#include "notabase/commands/CCEditData.h"
#include "notabase/commands/CCEditDataItem.h"
#include "notabase/commands/CCEditTime.h"
#include "notabase/commands/CommandIds.h"
#include "notabase/commands/MCCommandList.h"
#include "notabase/model/ECSystemMessage.h"
#include "notabase/model/MCEventList.h"
#include "notabase/prefs/Preferences.h"
#include "platform/ui/dialog/DataExchange.h"
#include "platform/ui/dialog/ItemId.h"
#include "sequencer/data/DCsqSysMsg.h"
#include "sequencer/transport/CSequence.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

PLAT_IMPLEMENT_DYNCREATE(PCsqSysEx, MCInspectorPage)

namespace {

// Gives the message's first data item as sequencer sysex data; callers treat a null result as a
// message with no bytes to show or edit.
DCsqSysMsg* MessageData(ECBase* event)
{
    return plat::dynamicDowncast<DCsqSysMsg>(event->GetData(0, 0));
}

}  // namespace

PCsqSysEx::PCsqSysEx(QWidget* parent) : MCInspectorPage(parent)
{
    setWindowTitle("&Performance");
    const plat::FontDescription font = LoadFontPreference("Settings\\Font", "Fixed-Pitch Font", "Courier", -14, 0, 0, 0, 1);
    m_fontData = QFont(QString::fromStdString(font.faceName));
    m_fontData.setStyleHint(QFont::Monospace);
    m_fontData.setFixedPitch(true);
    // The stored height may be negative, so its magnitude becomes the pixel size, and never less
    // than 1.
    m_fontData.setPixelSize(std::max(1, std::abs(font.height)));
    m_fontData.setBold(font.isBold());
    m_fontData.setItalic(font.italic);

    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    m_editName = new QLineEdit(this);
    plat::ui::setItemId(m_editName, IDC_NAME);
    m_editTime = new MCTimeEdit(this);
    // The edit is created with IDC_TIME, so its notices reach onNotice under that id.
    m_editTime->Create(this, IDC_TIME, MCSpinEdit::kVisibleSpin);
    fields->addRow("Name", m_editName);
    fields->addRow("Time", m_editTime);
    layout->addLayout(fields);
    m_editData = new QPlainTextEdit(this);
    plat::ui::setItemId(m_editData, IDC_DATA);
    m_editData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_editData, 1);

    // Only what the user types marks a field changed: loading the fields must not.
    connect(m_editName, &QLineEdit::textEdited, this, [this] { OnChangeName(); });
    // textChanged also fires when the text is set in code, so every load sets the text under a
    // QSignalBlocker, and OnChangeData also ignores the signal while signals are blocked.
    connect(m_editData, &QPlainTextEdit::textChanged, this, [this] { OnChangeData(); });
}

PCsqSysEx::~PCsqSysEx() = default;

bool PCsqSysEx::InitPage()
{
    if (!MCInspectorPage::InitPage())
        return false;
    m_editTime->SetTimeFormat(1);
    m_editData->setFont(m_fontData);
    m_editData->update();
    return true;
}

void PCsqSysEx::UpdatePage()
{
    MCInspectorPage::UpdatePage();
    // Every field's state is cleared, so a new selection is merged from scratch and edits made for
    // the old one are dropped.
    m_fields.Reset();
    MergeMessages();
}

void PCsqSysEx::OnUpdate(long hint, plat::Object* object)
{
    MCInspectorPage::OnUpdate(hint, object);
    // Commands (an undo or redo among them) changed the messages while the page holds a change
    // not yet applied: a field the user left alone shows them as they are now, a changed one
    // keeps what was entered.
    if (hint != 500 || !IsModified())
        return;
    // Only fields the user has not changed are reset; a changed field keeps its typed value
    // through the merge below.
    m_fields.ResetUnchanged(fieldCount);
    MergeMessages();
    if (!m_fields.IsChanged(fieldName))
        m_editName->setText(QString::fromStdString(m_strName));
    // A mixed time is not written here; MergeMessages has already made the edit indeterminate.
    if (m_fields.Get(fieldTime) == stateCommon)
        m_editTime->SetTimeValue(m_time, true);
    if (!m_fields.IsChanged(fieldData)) {
        // Without the blocker, this reload would mark the data as changed by the user.
        const QSignalBlocker quiet(m_editData);
        m_editData->setPlainText(QString::fromStdString(m_strData));
    }
}

void PCsqSysEx::MergeMessages()
{
    // Clearing a field the user has not changed lets the first message's value be taken; a changed
    // field keeps what was typed.
    if (!m_fields.IsChanged(fieldName))
        m_strName.clear();
    if (!m_fields.IsChanged(fieldData))
        m_strData.clear();
    if (!m_fields.IsChanged(fieldTime))
        m_time = MCTime::TimeZero();
    if (MCEventList* events = GetEventList()) {
        for (ECBase* event : *events) {
            auto* message = plat::dynamicDowncast<ECSystemMessage>(event);
            if (!message)
                continue;
            DCsqSysMsg* data = MessageData(message);
            const std::string name = message->GetMessageName();
            // A message without sysex data adds empty text, so it differs from any message that
            // has bytes.
            const std::string text = data ? data->GetSysExData().ConvertToString() : std::string();
            const MCTime time = *message->GetTime();
            // When Merge returns true, the values differ: the name and data are shown empty, and
            // the time is set to TimeNull.
            if (m_fields.Merge(fieldName, m_strName, name))
                m_strName.clear();
            if (m_fields.Merge(fieldData, m_strData, text))
                m_strData.clear();
            if (m_fields.Merge(fieldTime, m_time, time))
                m_time = MCTime::TimeNull();
            // Once every field is mixed, no further message can change what the page shows.
            if (m_fields.AllMixed(fieldCount))
                break;
        }
    }
    // A changed time keeps the display the user gave it; otherwise the edit shows empty only when
    // the times differ.
    if (!m_fields.IsChanged(fieldTime))
        m_editTime->SetIndeterminate(m_fields.Get(fieldTime) == stateMixed);
}

void PCsqSysEx::UpdateEvent(ECBase* event, MCCommandList& commands)
{
    auto* message = plat::dynamicDowncast<ECSystemMessage>(event);
    // Events that are not system messages are left alone, even when they are in the same
    // selection.
    if (!message)
        return;
    MCInspectorPage::UpdateEvent(event, commands);
    DCsqSysMsg* data = MessageData(message);
    if (m_fields.IsChanged(fieldName)) {
        auto* edit = PCsqPageCommand<CCEdit>(commands, CommandIds::CCEdit);
        if (auto* copy = PCsqEditedCopy<ECSystemMessage>(*edit, message))
            copy->SetMessageName(m_strName);
    }
    if (m_fields.IsChanged(fieldTime)) {
        auto* edit = PCsqPageCommand<CCEditTime>(commands, CommandIds::CCEditTime);
        // The edit gives the time as typed (bar, beat and tick): the score keeps it normalized.
        MCTime time = m_time;
        if (MCOpusDoc* document = GetDocument())
            document->GetSequence()->NormalizeTime(time);
        edit->EditTime(message, &time);
    }
    // When the bytes were changed but this message has no sysex data, there is nothing to write
    // them into.
    if (m_fields.IsChanged(fieldData) && data) {
        auto* edit = PCsqPageCommand<CCEditData>(commands, CommandIds::CCEditData);
        if (auto* copy = PCsqEditedData<DCsqSysMsg>(*edit, data)) {
            // The text was checked when it was read from the page.
            FCMidiSysEx bytes = copy->GetSysExData();
            bytes.ConvertFromString(m_strData);
            copy->SetSysExData(bytes);
        }
    }
}

void PCsqSysEx::onNotice(int id, int code, QWidget*)
{
    if (id == IDC_TIME && code == MCTimeEdit::kNotice) {
        m_fields.Set(fieldTime, stateChanged);
        SetModifiedFlag(true);
    }
}

void PCsqSysEx::OnChangeName()
{
    m_fields.Set(fieldName, stateChanged);
    SetModifiedFlag(true);
}

void PCsqSysEx::OnChangeData()
{
    if (m_editData->signalsBlocked())
        return;
    m_fields.Set(fieldData, stateChanged);
    SetModifiedFlag(true);
}

void PCsqSysEx::DoDataExchange(plat::ui::DataExchange& exchange)
{
    MCInspectorPage::DoDataExchange(exchange);
    exchange.text(IDC_NAME, m_strName);
    DDX_MCTimeEdit(exchange, IDC_TIME, m_time);
    exchange.prepareControl(IDC_DATA);
    // Loading writes the data text under a blocker and returns; the hexadecimal check below runs
    // only when saving.
    if (!exchange.saving()) {
        const QSignalBlocker quiet(m_editData);
        m_editData->setPlainText(QString::fromStdString(m_strData));
        return;
    }
    // The text is always read back, but it is checked only when the user changed it, so unchanged
    // bytes are never refused.
    m_strData = m_editData->toPlainText().toStdString();
    // Bytes that cannot be read are refused before anything is applied, so a message is
    // never replaced by part of what was typed.
    if (m_fields.IsChanged(fieldData) && !FCMidiSysEx().ConvertFromString(m_strData))
        exchange.fail("Enter the message as hexadecimal bytes from 00 to ff, separated by blanks or commas.");
}
