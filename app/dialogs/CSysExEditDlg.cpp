/*
 * A modal dialog that edits one system-exclusive message of a document, or creates one on the
 * conductor track when it is given none. The constructor copies the element's name, time,
 * pre-start flag and bytes (as hex text) into members and builds the controls. doDataExchange
 * moves those members to and from the controls, so each handler first pulls the controls into the
 * members with updateData(true), changes the members and pushes them back with updateData(false).
 * Presets, Import and Export work only on the text and on files; the document is touched only when
 * accept parses the text and applyChange applies one undoable command list.
 */
#include "app/dialogs/CSysExEditDlg.h"

#include "app/core/AppStrings.h"
#include "app/dialogs/CSysExFile.h"
#include "interface/controls/MCDataExchange.h"
#include "interface/controls/MCMenuButton.h"
#include "interface/controls/MCTimeEdit.h"
#include "interface/core/MCPaths.h"
#include "interface/document/MCOpusDoc.h"
#include "notabase/commands/CCAddSysEx.h"
#include "notabase/commands/CCEdit.h"
#include "notabase/commands/CCEditData.h"
#include "notabase/commands/CCEditDataItem.h"
#include "notabase/commands/CCEditItem.h"
#include "notabase/commands/CCEditTime.h"
#include "notabase/commands/CommandIds.h"
#include "notabase/commands/MCCommandList.h"
#include "notabase/commands/MCCommandMgr.h"
#include "notabase/model/ECSystemMessage.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/prefs/Preferences.h"
#include "notabase/score/ECConductor.h"
#include "notabase/score/ECConductorStaff.h"
#include "platform/core/RefPtr.h"
#include "platform/core/UserPrompt.h"
#include "platform/ui/dialog/ItemId.h"
#include "platform/ui/dialog/ModalHooks.h"
#include "sequencer/data/DCsqSysMsg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Turns a stored font preference into a QFont. The monospace hint lets Qt fall back to some
// fixed-pitch face when the named one is missing, and a weight of 700 or more makes the font bold.
QFont fontFrom(const plat::FontDescription& description)
{
    QFont font(QString::fromStdString(description.faceName));
    font.setStyleHint(QFont::Monospace);
    // A negative height is the character height in pixels.
    font.setPixelSize(std::max(1, std::abs(description.height)));
    font.setBold(description.weight >= 700);
    font.setItalic(description.italic);
    return font;
}

// The part of a prompt string after its newline, or all of it when it has none.
QString tipOf(uint32_t id)
{
    const std::string prompt = AppStrings::text(id);
    // With a prompt "Name\nThe message's name", the tooltip is "The message's name"; a prompt with
    // no newline is used whole.
    const size_t newline = prompt.find('\n');
    return QString::fromStdString(newline == std::string::npos ? prompt : prompt.substr(newline + 1));
}

// The "|"-separated filter of the string table as the file dialogs take it.
std::string fileFilter()
{
    const QStringList parts = QString::fromStdString(AppStrings::text(AppStrings::sysExFileFilter)).split('|');
    QStringList filters;
    // Parts come in name/pattern pairs. An empty name ends the list, and an unpaired last part is
    // never read because of the i + 1 bound.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString pattern = parts[i + 1];
        // The match-all "*.*" becomes "*". Each name is cut at its first "(" and given the pattern
        // in brackets, so "SysEx Files (*.syx)|*.syx|All Files (*.*)|*.*|" gives "SysEx Files
        // (*.syx);;All Files (*)".
        pattern.replace("*.*", "*");
        QString name = parts[i];
        name.replace("(*.*)", "(*)");
        filters << name.section('(', 0, 0) + "(" + pattern + ")";
    }
    return filters.join(";;").toStdString();
}

// Builds the text by hand rather than through printf, so only the first "%d" is replaced and any
// other "%" sequence stays as text. "Error %d." with 13 gives "Error 13."; a format with no "%d"
// comes back unchanged.
std::string withNumber(uint32_t id, int number)
{
    const std::string format = AppStrings::text(id);
    const size_t at = format.find("%d");
    if (at == std::string::npos)
        return format;
    return format.substr(0, at) + std::to_string(number) + format.substr(at + 2);
}

// The most wrong bytes a report names.
constexpr size_t kWrongShown = 8;

// A stretch of the bytes' text: where it starts and how many characters it has.
struct Token {
    int start = 0;
    int length = 0;
};

// The tokens of a text of bytes that are no byte, as the message reads its text: tokens are
// set apart by blanks and commas, and line ends and tabs count as blanks.
std::vector<Token> wrongTokens(const QString& text)
{
    const auto delimiter = [](QChar c) { return c == ',' || c.isSpace(); };
    std::vector<Token> wrong;
    for (int at = 0; at < text.size();) {
        if (delimiter(text[at])) {
            ++at;
            continue;
        }
        const int start = at;
        while (at < text.size() && !delimiter(text[at]))
            ++at;
        // Each token is parsed on its own as a whole message, and a token whose ConvertFromString
        // fails is listed with its offset in the text. For example, if "7g" fails in "f0 7g f7",
        // the one entry is start 3, length 2.
        FCMidiSysEx one;
        if (!one.ConvertFromString(text.mid(start, at - start).toStdString()))
            wrong.push_back({start, at - start});
    }
    return wrong;
}

// The sequencer data of a message, made when it has none.
DCsqSysMsg* sysExDataOf(ECSystemMessage* element)
{
    // Gives null for a null element and for data that is not a DCsqSysMsg.
    return element ? dynamic_cast<DCsqSysMsg*>(element->GetData(0, 1)) : nullptr;
}

}  // namespace

CSysExEditDlg::CSysExEditDlg(MCOpusDoc* doc, ECSystemMessage* element, QWidget* parent)
    : plat::ui::ExchangeDialog(parent), m_doc(doc), m_element(element), m_time(MCTime::TimeZero())
{
    setWindowTitle("System Exclusive Editor");
    if (m_element) {
        m_name = m_element->GetMessageName();
        if (const MCTime* at = m_element->GetTime())
            m_time = *at;
        // A stored time below zero marks a pre-start message, so the box starts checked. Without
        // an element, the dialog starts at time zero, not pre-start, with an empty name and empty
        // text.
        m_prestart = m_time < MCTime::TimeZero() ? 1 : 0;
        if (const DCsqSysMsg* data = sysExDataOf(m_element))
            m_data = data->GetSysExData().ConvertToString();
    }

    auto* layout = new QGridLayout(this);
    auto* name = new QLineEdit(this);
    // Each control gets an item id, and doDataExchange, itemWidget and item find the control again
    // by that id.
    plat::ui::setItemId(name, kName);
    name->setToolTip(tipOf(AppStrings::sysExNameTip));
    auto* time = new MCTimeEdit(this);
    time->SetTimeFormat(1);
    plat::ui::setItemId(time, kTime);
    time->setToolTip(tipOf(AppStrings::sysExTimeTip));
    auto* prestart = new QCheckBox("Pre-Start Message", this);
    plat::ui::setItemId(prestart, kPrestart);
    connect(prestart, &QCheckBox::clicked, this, [this] { OnPrestart(); });
    auto* data = new QPlainTextEdit(this);
    plat::ui::setItemId(data, kData);
    data->setToolTip(tipOf(AppStrings::sysExDataTip));
    // The fixed-pitch font preference lines the bytes up in columns. When none is stored, Courier
    // at -14 is used, which fontFrom reads as 14-pixel characters.
    data->setFont(fontFrom(LoadFontPreference("Settings\\Font", "Fixed-Pitch Font", "Courier", -14, 0, 0, 0, 0)));
    data->setMinimumSize(360, 140);

    // The presets menu lists each preset name with its command. Each action keeps the command as
    // its data, and its lambda keeps its own copy, which is what OnPreset receives.
    m_presets = new QMenu(this);
    const std::pair<int, const char*> presets[] = {{kSysExMessage, "Sys Ex Message"},
                                                   {kGMSystemOn, "GM System On"},
                                                   {kGMSystemOff, "GM System Off"},
                                                   {kGSReset, "GS Reset"},
                                                   {kXGSystemOn, "XG System On"}};
    for (const auto& preset : presets) {
        const int command = preset.first;
        QAction* action = m_presets->addAction(preset.second);
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { OnPreset(command); });
    }
    // The Add button opens the presets menu rather than running a command of its own.
    auto* add = new MCMenuButton(this);
    add->setText("&Add");
    add->SetMenu(m_presets);
    plat::ui::setItemId(add, kAdd);
    auto* import = new QPushButton("&Import", this);
    plat::ui::setItemId(import, kImport);
    connect(import, &QPushButton::clicked, this, [this] { OnImport(); });
    auto* exportButton = new QPushButton("&Export", this);
    plat::ui::setItemId(exportButton, kExport);
    connect(exportButton, &QPushButton::clicked, this, [this] { OnExport(); });

    // The buddy lets the label's "&" mnemonic move the focus to its control.
    const auto label = [this](const char* text, QWidget* buddy) {
        auto* created = new QLabel(text, this);
        created->setBuddy(buddy);
        return created;
    };
    layout->addWidget(label("&Name:", name), 0, 0);
    layout->addWidget(name, 0, 1, 1, 2);
    layout->addWidget(label("&Time:", time), 1, 0);
    layout->addWidget(time, 1, 1);
    layout->addWidget(prestart, 1, 2);
    layout->addWidget(label("&Data:", data), 2, 0, Qt::AlignTop);
    layout->addWidget(data, 2, 1, 1, 2);
    auto* tools = new QHBoxLayout;
    tools->addWidget(add);
    tools->addWidget(import);
    tools->addWidget(exportButton);
    tools->addStretch();
    layout->addLayout(tools, 3, 1, 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSysExEditDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSysExEditDlg::reject);
    layout->addWidget(buttons, 4, 0, 1, 3);
    // Fills the controls from the members read above. This also disables the time edit when the
    // message is pre-start.
    updateData(false);
}

CSysExEditDlg::~CSysExEditDlg() = default;

// The dialog lives on the stack for the modal run. The result is whatever the run returns, and
// accept applies the change before the dialog closes as accepted.
int CSysExEditDlg::Run(MCOpusDoc* doc, ECSystemMessage* element, QWidget* parent)
{
    CSysExEditDlg dialog(doc, element, parent);
    return plat::ui::ModalHooks::runDialog(dialog);
}

void CSysExEditDlg::doDataExchange(plat::ui::DataExchange& dx)
{
    dx.text(kName, m_name);
    DDX_MCTimeEdit(dx, kTime, m_time);
    dx.check(kPrestart, m_prestart);
    // When saving, the text is simplified: the ends are trimmed and each run of blanks, tabs or
    // line ends becomes one blank, so "f0\n\t7e  f7" is stored as "f0 7e f7".
    if (auto* data = dx.control<QPlainTextEdit>(kData)) {
        // Bytes typed or pasted over several lines, or with tabs, are as good as on one line.
        if (dx.saving())
            m_data = data->toPlainText().simplified().toStdString();
        else
            data->setPlainText(QString::fromStdString(m_data));
    }
    // Only when loading does the time edit follow the pre-start flag. When saving, the edit keeps
    // whatever state it had.
    if (!dx.saving()) {
        if (QWidget* time = plat::ui::itemWidget(this, kTime))
            time->setEnabled(!m_prestart);
    }
}

// The controls are read first, so a time or pre-start flag the user typed survives. The preset
// then replaces only the name and the bytes. An unknown command returns before anything is pushed
// back, leaving the controls as they were.
void CSysExEditDlg::OnPreset(int command)
{
    updateData(true);
    FCMidiSysEx message;
    switch (command) {
    case kSysExMessage:
        m_name = "Sys Ex Message";
        // This is the bare frame, holding only the start and end bytes of a system-exclusive
        // message.
        message.ConvertFromString("f0 f7");
        break;
    case kGMSystemOn:
        m_name = "GM System On";
        message.SetGMSystemOn(127);
        break;
    case kGMSystemOff:
        m_name = "GM System Off";
        message.SetGMSystemOff(127);
        break;
    case kGSReset:
        m_name = "GS Reset";
        message.SetGSSystemOn(16);
        break;
    case kXGSystemOn:
        m_name = "XG System On";
        message.SetXGSystemOn(16);
        break;
    default:
        return;
    }
    m_data = message.ConvertToString();
    updateData(false);
}

// Reads the box's new state. The time becomes null for a pre-start message and zero otherwise, and
// pushing the members back disables or enables the time edit to match.
void CSysExEditDlg::OnPrestart()
{
    updateData(true);
    m_time = m_prestart ? MCTime::TimeNull() : MCTime::TimeZero();
    updateData(false);
}

// The file is chosen before the controls are read, so cancelling the file dialog leaves everything
// as it was.
void CSysExEditDlg::OnImport()
{
    plat::ui::ModalHooks::FileRequest request;
    request.parent = this;
    request.caption = "Import";
    request.filter = fileFilter();
    const std::optional<std::string> path = plat::ui::ModalHooks::chooseFile(request);
    if (!path)
        return;
    // On a read error, the warning shows the errno from CSysExFile, and the fields keep the values
    // just read from the controls.
    updateData(true);
    FCMidiSysEx message;
    if (const int error = CSysExFile::Read(*path, message)) {
        reportFileError(AppStrings::sysExReadErrorTitle, AppStrings::sysExReadError, error);
        return;
    }
    // A successful import starts the message at time zero, not pre-start, and names it after the
    // file.
    m_time = MCTime::TimeZero();
    m_prestart = 0;
    m_data = message.ConvertToString();
    m_name = MCGetTitle(MCGetFileName(*path));
    updateData(false);
}

// Unlike import, export reads the controls first and stops when the exchange fails, before any
// file is chosen.
void CSysExEditDlg::OnExport()
{
    if (!updateData(true))
        return;
    plat::ui::ModalHooks::FileRequest request;
    request.parent = this;
    request.caption = "Export";
    request.filter = fileFilter();
    request.save = true;
    std::optional<std::string> path = plat::ui::ModalHooks::chooseFile(request);
    if (!path)
        return;
    // A name with no suffix gets ".syx": "dump" becomes "dump.syx", while "dump.bin" is kept as
    // typed.
    if (QFileInfo(QString::fromStdString(*path)).suffix().isEmpty())
        *path += ".syx";
    // A text that gives no bytes is refused rather than written as an empty file.
    FCMidiSysEx message;
    message.ConvertFromString(m_data);
    if (const int error = CSysExFile::Write(*path, message))
        reportFileError(AppStrings::sysExWriteErrorTitle, AppStrings::sysExWriteError, error);
}

// Shows a warning whose caption is the title string and whose text is the message string, with its
// first "%d" replaced by the errno.
void CSysExEditDlg::reportFileError(int titleId, int messageId, int error)
{
    plat::UserPrompt::Message message;
    message.caption = AppStrings::text(uint32_t(titleId));
    message.text = withNumber(uint32_t(messageId), error);
    message.icon = plat::UserPrompt::Icon::warning;
    plat::UserPrompt::ask(message);
}

// The exchange must succeed first. HasData is false both for text with a wrong token and for text
// with no bytes, and reportWrongBytes tells these apart.
void CSysExEditDlg::accept()
{
    if (!updateData(true))
        return;
    FCMidiSysEx bytes;
    bytes.ConvertFromString(m_data);
    if (!bytes.HasData()) {
        reportWrongBytes();
        return;
    }
    // The change is applied before QDialog::accept, so the dialog closes only after the commands
    // have run. When applyChange returns early (no conductor, or nothing changed), the dialog
    // still closes as accepted.
    applyChange(bytes);
    QDialog::accept();
}

void CSysExEditDlg::reportWrongBytes()
{
    auto* data = plat::ui::item<QPlainTextEdit>(this, kData);
    // The text is read from the control rather than from m_data, so the token offsets match what
    // the user sees. m_data has been simplified, and its offsets can differ.
    const QString text = data ? data->toPlainText() : QString::fromStdString(m_data);
    const std::vector<Token> wrong = wrongTokens(text);
    plat::UserPrompt::Message message;
    message.caption = "System Exclusive Editor";
    message.icon = plat::UserPrompt::Icon::warning;
    if (!wrong.empty()) {
        std::string listed;
        // At most kWrongShown tokens are quoted. With 11 wrong tokens, the list quotes 8 and ends
        // with " and 3 more".
        const size_t shown = std::min<size_t>(wrong.size(), kWrongShown);
        for (size_t i = 0; i < shown; ++i)
            listed += (i ? ", \"" : "\"") + text.mid(wrong[i].start, wrong[i].length).toStdString() + "\"";
        if (wrong.size() > shown)
            listed += " and " + std::to_string(wrong.size() - shown) + " more";
        message.text = (wrong.size() == 1 ? "This byte is not" : "These bytes are not") +
                       std::string(" a hexadecimal number from 00 to ff: ") + listed +
                       ".\nWrite each byte as one or two hexadecimal digits, set apart by blanks or commas.";
    } else if (QString(text).remove(',').trimmed().isEmpty()) {
        // No wrong token and nothing left once the commas and blanks are removed: the message is
        // empty.
        message.text = "The message has no bytes.\nWrite each byte as one or two hexadecimal digits, set apart by "
                       "blanks or commas, such as f0 7e 7f 09 01 f7.";
    } else {
        // Every token is a byte and the text is not empty, so the remaining case is reported as
        // the length limit of FCMidiSysEx.
        message.text = "The message is longer than a system-exclusive message can be (" +
                       std::to_string(FCMidiSysEx::maxLength) + " bytes).";
    }
    plat::UserPrompt::ask(message);
    // Without the data control, there is nothing to select or focus.
    if (!data)
        return;
    // The first wrong byte is selected, where the user mends it.
    if (!wrong.empty()) {
        // The cursor anchors at the token's start and moves with KeepAnchor to its end, so the
        // whole token is selected.
        QTextCursor cursor = data->textCursor();
        cursor.setPosition(wrong.front().start);
        cursor.setPosition(wrong.front().start + wrong.front().length, QTextCursor::KeepAnchor);
        data->setTextCursor(cursor);
    }
    // Focus goes to the data even when no token is selected, so the user can type at once.
    data->setFocus();
}

void CSysExEditDlg::applyChange(const FCMidiSysEx& bytes)
{
    // Without a document, performance or conductor, nothing is applied. Every change goes into one
    // MCCommandList under one undo step.
    ECPerformance* performance = m_doc ? m_doc->GetBaseEvent() : nullptr;
    ECConductor* conductor = performance ? performance->GetConductor() : nullptr;
    if (!conductor)
        return;
    MCCommandList list;
    if (!m_element) {
        // The new message gets its name, time and track before it is handed, with its bytes, to
        // the add command under the conductor staff.
        plat::RefPtr<ECSystemMessage> message(new ECSystemMessage(0));
        message->SetMessageName(m_name);
        message->SetTime(&m_time);
        // On the conductor's track, as a message read from a MIDI file is: a file written
        // track by track takes it into its first track, and without a track no track has it.
        message->SetVoiceTrack(0, conductor->GetTrackNumber(ECConductor::conductorTrack, conductor->GetConductorStaff()));
        auto* add = static_cast<CCAddSysEx*>(list.GetCommand(CommandIds::CCAddSysEx, &CCAddSysEx::classObject));
        add->Add(message.get(), conductor->GetConductorStaff(), bytes);
    } else {
        // For an existing message, each kind of change gets its own command, and only when it
        // differs: a time that changed or was missing, a name, or the bytes. An edit that changes
        // nothing leaves the list empty.
        const MCTime* at = m_element->GetTime();
        if (!at || *at != m_time) {
            auto* move = static_cast<CCEditTime*>(list.GetCommand(CommandIds::CCEditTime, &CCEditTime::classObject));
            move->EditTime(m_element, &m_time);
        }
        if (m_element->GetMessageName() != m_name) {
            auto* edit = static_cast<CCEdit*>(list.GetCommand(CommandIds::CCEdit, &CCEdit::classObject));
            // The new name goes on the command's copy of the event, not on the element itself, so
            // the command carries both versions.
            CCEditItem* item = edit->EditEvent(m_element);
            if (auto* copy = item ? dynamic_cast<ECSystemMessage*>(item->GetNewEvent()) : nullptr)
                copy->SetMessageName(m_name);
        }
        DCsqSysMsg* data = sysExDataOf(m_element);
        // The old and new bytes are compared through their hex text. A message without sequencer
        // data gets no data command.
        if (data && data->GetSysExData().ConvertToString() != bytes.ConvertToString()) {
            auto* edit = static_cast<CCEditData*>(list.GetCommand(CommandIds::CCEditData, &CCEditData::classObject));
            CCEditDataItem* item = edit->EditData(data, 0);
            if (auto* copy = item ? dynamic_cast<DCsqSysMsg*>(item->GetNewData()) : nullptr)
                copy->SetSysExData(bytes);
        }
    }
    // An unchanged message adds no undo step and leaves the document's modified flag alone.
    if (list.IsEmpty())
        return;
    // The list is set to run synchronously inside the undo bracket. The undo name tells a new
    // message from an edit.
    list.SetSynchronous(1);
    MCCommandMgr::BeginUndo(performance, m_element ? "Edit SysEx Message" : "New SysEx Message");
    list.Apply(performance);
    MCCommandMgr::EndUndo(performance);
    m_doc->SetModifiedFlag();
}
