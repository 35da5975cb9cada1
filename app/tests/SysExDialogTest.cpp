/*
 * Drives the SysEx editor (CSysExEditDlg) and the message list dialog (CSysExDlg) over the
 * document of the ConductorDialogTest fixture, whose conductor staff holds the system messages.
 * Messages are set up directly with addSysEx or made through the dialogs, whose controls are found
 * by id and set before accept or a handler is called. Results are checked on the staff through
 * messages() and bytesOf, in the undo history of performance(), in the prompts m_prompts caught,
 * and in exported MIDI files, which trackChunks, holds and sequenceSysEx take apart. File choosers
 * and modal dialogs are answered by ModalHooks and DialogAnswers, set before the call that opens
 * them.
 */
#include "app/tests/ConductorDialogTest.h"

#include "app/dialogs/CSysExDlg.h"
#include "app/dialogs/CSysExEditDlg.h"
#include "interface/dialogs/MCWarnDialog.h"
#include "interface/document/MCOpusHeader.h"
#include "interface/midifile/MCMidiFormats.h"
#include "interface/pickers/MCSysExList.h"
#include "interface/controls/MCTimeEdit.h"
#include "interface/controls/MCTimeSource.h"
#include "notabase/model/ECSystemMessage.h"
#include "notabase/score/ECConductorStaff.h"
#include "notabase/values/MCVoiceTrack.h"
#include "platform/core/Strings.h"
#include "platform/media/Backend.h"
#include "platform/media/memory/MemoryProvider.h"
#include "sequencer/data/DCsqSysMsg.h"
#include "sequencer/transport/CSequence.h"
#include "wavegate/CMidiOut.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace {

// A message without data gives an empty vector, so a message with no bytes compares equal to {};
// otherwise the GetSysExBufLength bytes of its buffer are copied out.
std::vector<uint8_t> bytesOf(const FCMidiSysEx& message)
{
    if (!message.HasData())
        return {};
    return {message.GetSysExBuf(), message.GetSysExBuf() + message.GetSysExBufLength()};
}

// Adds to the conductor fixture the ways to make, find and read system messages under its staff.
class SysExDialogTest : public ConductorDialogTest {
protected:
    // The system messages among the conductor staff's children, in the order conductorChildren
    // gives them.
    std::vector<ECSystemMessage*> messages() { return conductorChildren<ECSystemMessage>(); }

    static std::vector<uint8_t> bytesOf(ECSystemMessage* element)
    {
        // When the element's data is not a DCsqSysMsg the cast gives null and the result is empty,
        // so the checks fail on a wrong byte list and not on a null pointer.
        auto* data = dynamic_cast<DCsqSysMsg*>(element->GetData(0, 0));
        return data ? ::bytesOf(data->GetSysExData()) : std::vector<uint8_t>();
    }

    // Puts a message on the staff without any dialog, at time seconds, named name, with the bytes
    // that hex gives. The tests give a negative time to make a pre-start message, for example -2.0
    // for "Early". A failed AddChild is recorded but the message is still returned.
    ECSystemMessage* addSysEx(float time, const std::string& name, const std::string& hex)
    {
        auto* message = new ECSystemMessage;
        message->SetMessageName(name);
        const MCTime at(time);
        message->SetTime(&at);
        EXPECT_TRUE(staff()->AddChild(message, 1));
        FCMidiSysEx bytes;
        bytes.ConvertFromString(hex);
        // The bytes are set only after the message is on the staff, through its data; when that
        // data is not a DCsqSysMsg the message keeps no bytes.
        if (auto* data = dynamic_cast<DCsqSysMsg*>(message->GetData(0, 1)))
            data->SetSysExData(bytes);
        return message;
    }

    // Finds a dialog control by id and records the id when none is found, so a missing control is
    // named in the failure; the caller still gets null.
    template <class Control>
    static Control* item(QWidget& dialog, int id)
    {
        auto* control = plat::ui::item<Control>(&dialog, id);
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
};

// A preset fills the name and the bytes; OK adds the message under the conductor staff at
// time zero, and one undo takes it away again.
TEST_F(SysExDialogTest, NewMessageFromPresetIsAddedAndUndone)
{
    // No message is given, so the editor makes a new one.
    CSysExEditDlg dialog(&doc, nullptr);
    dialog.show();
    dialog.OnPreset(CSysExEditDlg::kGMSystemOn);
    EXPECT_EQ(item<QLineEdit>(dialog, CSysExEditDlg::kName)->text(), "GM System On");
    // The editor writes each byte as two lowercase digits followed by a blank, so the text ends in
    // a blank.
    EXPECT_EQ(item<QPlainTextEdit>(dialog, CSysExEditDlg::kData)->toPlainText(), "f0 7e 7f 09 01 f7 ");
    // The name typed after the preset, not the preset's, is what the new message takes.
    item<QLineEdit>(dialog, CSysExEditDlg::kName)->setText("Wake up");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(messages().size(), 1u);
    ECSystemMessage* added = messages()[0];
    EXPECT_EQ(added->GetMessageName(), "Wake up");
    EXPECT_EQ(*added->GetTime(), MCTime::TimeZero());
    EXPECT_EQ(bytesOf(added), (std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    EXPECT_TRUE(doc.IsModified());
    std::string undo;
    performance()->GetUndoString(undo, -1);
    EXPECT_EQ(undo, "New SysEx Message");
    // A single undo step takes the new message away, so the creation was recorded as one step.
    performance()->Undo(1);
    EXPECT_TRUE(messages().empty());
}

TEST_F(SysExDialogTest, PresetsGiveTheStandardMessages)
{
    // Each preset command with the name and the text it fills in; the dialog is never shown, as
    // GetName and GetDataText read the fields directly. The plain "Sys Ex Message" preset gives
    // only the two framing bytes.
    const struct {
        int command;
        const char* name;
        const char* text;
    } cases[] = {
        {CSysExEditDlg::kSysExMessage, "Sys Ex Message", "f0 f7 "},
        {CSysExEditDlg::kGMSystemOff, "GM System Off", "f0 7e 7f 09 02 f7 "},
        {CSysExEditDlg::kGSReset, "GS Reset", "f0 41 10 42 12 40 00 7f 00 41 f7 "},
        {CSysExEditDlg::kXGSystemOn, "XG System On", "f0 43 10 4c 00 00 7e 00 f7 "},
    };
    CSysExEditDlg dialog(&doc, nullptr);
    for (const auto& c : cases) {
        dialog.OnPreset(c.command);
        EXPECT_EQ(dialog.GetName(), c.name);
        EXPECT_EQ(dialog.GetDataText(), c.text);
    }
}

// OK on a text that gives no bytes says what is wrong, names the bytes that are no byte and
// selects the first of them, keeps the editor open with the focus on the bytes, and adds nothing.
TEST_F(SysExDialogTest, TextWithoutBytesSaysWhichBytesAreWrong)
{
    // The second line of every warning about bad bytes; the cases with no bytes at all have their
    // own second line with an example.
    const std::string mend = "\nWrite each byte as one or two hexadecimal digits, set apart by blanks or commas.";
    // Each text typed, the warning it must give and the text left selected. Blanks, commas, tabs
    // and line ends all part the bytes, so "7g,-1" is two bad bytes; a word of three digits such
    // as "123" or one with a sign like "f7;" is bad too. One bad byte reads "This byte is", more
    // read "These bytes are"; at most eight are named, so the ten from g1 to ga end in "and 2
    // more". The first bad byte is selected, and nothing is selected when there are no bytes.
    const struct {
        const char* text;
        std::string told;
        const char* selected;
    } cases[] = {
        {"", "The message has no bytes.\nWrite each byte as one or two hexadecimal digits, set apart by blanks or "
             "commas, such as f0 7e 7f 09 01 f7.", ""},
        {" ,\n, ", "The message has no bytes.\nWrite each byte as one or two hexadecimal digits, set apart by blanks "
                   "or commas, such as f0 7e 7f 09 01 f7.", ""},
        {"f0 zz f7", "This byte is not a hexadecimal number from 00 to ff: \"zz\"." + mend, "zz"},
        {"f0 123 f7", "This byte is not a hexadecimal number from 00 to ff: \"123\"." + mend, "123"},
        {"f0 7e\n7g,-1\tf7", "These bytes are not a hexadecimal number from 00 to ff: \"7g\", \"-1\"." + mend, "7g"},
        {"sysex: f0 0x f7;", "These bytes are not a hexadecimal number from 00 to ff: \"sysex:\", \"0x\", \"f7;\"." + mend,
         "sysex:"},
        {"f0 g1 g2 g3 g4 g5 g6 g7 g8 g9 ga f7",
         "These bytes are not a hexadecimal number from 00 to ff: \"g1\", \"g2\", \"g3\", \"g4\", \"g5\", \"g6\", "
         "\"g7\", \"g8\" and 2 more." + mend,
         "g1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared for each case, so exactly one prompt is expected per text.
        m_prompts.Clear();
        CSysExEditDlg dialog(&doc, nullptr);
        dialog.show();
        // The dialog is made the active window so that focus moves can be read back through
        // QApplication::focusWidget.
        QApplication::setActiveWindow(&dialog);
        auto* data = item<QPlainTextEdit>(dialog, CSysExEditDlg::kData);
        data->setPlainText(c.text);
        // The focus starts on the name, so finding it on the bytes afterwards proves the refusal
        // moved it there.
        item<QLineEdit>(dialog, CSysExEditDlg::kName)->setFocus();
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        ASSERT_EQ(m_prompts.Texts().size(), 1u);
        EXPECT_EQ(m_prompts.Texts()[0], c.told);
        EXPECT_EQ(m_prompts.Icons()[0], plat::UserPrompt::Icon::warning);
        EXPECT_EQ(data->textCursor().selectedText().toStdString(), c.selected);
        EXPECT_EQ(data->toPlainText().toStdString(), c.text) << "the text stays as typed";
        EXPECT_EQ(QApplication::focusWidget(), data);
        EXPECT_TRUE(messages().empty());
        // A refused OK leaves no undo step either.
        EXPECT_EQ(performance()->GetUndoCount(), 0);
    }
}

// The track chunks of a Standard MIDI File, each as its bytes after the chunk header.
std::vector<std::vector<uint8_t>> trackChunks(const std::vector<uint8_t>& file)
{
    // Skips the 14 bytes of the header chunk, eight of chunk header and six of header data, then
    // reads one chunk after another: four id bytes, a big-endian length in the next four, then the
    // data. For example a chunk at 14 with length 26 gives bytes 22 to 47 and the next chunk
    // starts at 48. The end is clamped to the file's size, so a short last chunk gives what is
    // there; the loop ends when fewer than eight bytes are left.
    std::vector<std::vector<uint8_t>> chunks;
    for (size_t at = 14; at + 8 <= file.size();) {
        const size_t length = size_t(file[at + 4]) << 24 | size_t(file[at + 5]) << 16 | size_t(file[at + 6]) << 8 |
                              file[at + 7];
        // A chunk with another id is recorded as a failure but still returned.
        EXPECT_TRUE(std::equal(file.begin() + long(at), file.begin() + long(at) + 4, "MTrk"));
        const size_t end = std::min(file.size(), at + 8 + length);
        chunks.emplace_back(file.begin() + long(at) + 8, file.begin() + long(end));
        at = end;
    }
    return chunks;
}

// True when part appears as one unbroken run inside bytes; an empty part is always found.
bool holds(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& part)
{
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

// The system-exclusive bytes of a document's sequence, as it plays and writes them.
std::vector<std::vector<uint8_t>> sequenceSysEx(MCOpusDoc& document)
{
    // Walks the sequence's list from its head through GetNext, keeping the bytes of the system
    // messages only, in the order the sequence holds them.
    std::vector<std::vector<uint8_t>> found;
    for (DCsqBase* data = document.GetSequence()->GetHead(); data; data = data->GetNext()) {
        if (auto* message = plat::dynamicDowncast<DCsqSysMsg>(data))
            found.push_back(bytesOf(message->GetSysExData()));
    }
    return found;
}

// A message made in the editor is written by every export: in the one track of a Type 0 file
// and in the first track of a Type 1 file, where a message read from a file goes too; both
// files read back with it, and so does the native document, whose Type 1 export still has it.
TEST_F(SysExDialogTest, NewMessageIsInEveryExportAndTheDocument)
{
    SaveIntPreference("Settings\\Save", "PromptKVD", 0);
    MCMidiFormats::Install();
    CSysExEditDlg dialog(&doc, nullptr);
    dialog.show();
    dialog.OnPreset(CSysExEditDlg::kGMSystemOn);
    // A time other than zero, so reading back 2.0 proves the time went into the message and into
    // the files.
    item<MCTimeEdit>(dialog, CSysExEditDlg::kTime)->SetTimeValue(MCTime(2.0f));
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(messages().size(), 1u);
    // The file form drops the leading F0 from the count: the six message bytes give the length 5.
    const std::vector<uint8_t> bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // In the file: the status, the length of the rest, the rest.
    const std::vector<uint8_t> event{0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};

    // Sets the header's format and saves under that name, then checks the chunk count: one for
    // Type 0, two for Type 1, the conductor's and one other. The event must be in the first chunk
    // only, and a fresh document opened from the file must hold exactly the one message. A fatal
    // assertion ends only this call, so the later exports still run.
    const auto exportAs = [this, &event, &bytes](MCOpusDoc& document, int format, const std::string& name) {
        SCOPED_TRACE(name);
        document.GetHeader()->SetFormat(format);
        // On a failed save the last prompt is printed, which tells why.
        ASSERT_EQ(document.OnSaveDocument(File(name)), 1) << (m_prompts.Texts().empty() ? "" : m_prompts.Texts().back());
        const std::vector<std::vector<uint8_t>> chunks = trackChunks(documenttest::readFile(File(name)));
        ASSERT_EQ(chunks.size(), format == MCOpusHeader::formatMidi0 ? 1u : 2u);
        EXPECT_TRUE(holds(chunks[0], event));
        for (size_t i = 1; i < chunks.size(); ++i)
            EXPECT_FALSE(holds(chunks[i], event)) << "written once, in the conductor's track";
        MCOpusDoc back;
        ASSERT_EQ(back.OnOpenDocument(File(name)), 1);
        EXPECT_EQ(sequenceSysEx(back), std::vector<std::vector<uint8_t>>{bytes});
    };
    exportAs(doc, MCOpusHeader::formatMidi0, "type0.mid");
    exportAs(doc, MCOpusHeader::formatMidi1, "type1.mid");

    // The last export left the header at Type 1; it goes back to native before the .kvd save.
    doc.GetHeader()->SetFormat(MCOpusHeader::formatNative);
    ASSERT_TRUE(doc.OnSaveDocument(File("piece.kvd")));
    // A copy is opened into a second document, so what is checked was read back from the disk and
    // not held in doc.
    std::filesystem::copy_file(File("piece.kvd"), File("copy.kvd"));
    MCOpusDoc stored;
    ASSERT_TRUE(stored.OnOpenDocument(File("copy.kvd")));
    std::vector<ECSystemMessage*> kept;
    // GetChildren may give no list, and then no message is kept and the count check fails.
    if (MCEventList* children = stored.GetBaseEvent()->GetConductor()->GetConductorStaff()->GetChildren()) {
        for (ECBase* child : *children) {
            if (auto* message = dynamic_cast<ECSystemMessage*>(child))
                kept.push_back(message);
        }
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]->GetMessageName(), "GM System On");
    EXPECT_EQ(*kept[0]->GetTime(), MCTime(2.0f));
    EXPECT_EQ(bytesOf(kept[0]), bytes);
    // The reopened document must still export the message as doc did.
    exportAs(stored, MCOpusHeader::formatMidi1, "stored.mid");
}

// A message the editor makes a pre-start message opens every export, at tick 0 ahead of the
// first note (which follows a quarter later), in the one track of a Type 0 file and the first
// of a Type 1 file, and so after the piece is saved and opened again.
TEST_F(SysExDialogTest, NewPreStartMessageOpensEveryExport)
{
    SaveIntPreference("Settings\\Save", "PromptKVD", 0);
    MCMidiFormats::Install();
    CSysExEditDlg dialog(&doc, nullptr);
    dialog.show();
    dialog.OnPreset(CSysExEditDlg::kGMSystemOn);
    // Checking pre-start takes the time away, as PrestartCheckTakesTheTimeAway shows.
    item<QCheckBox>(dialog, CSysExEditDlg::kPrestart)->click();
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(messages().size(), 1u);
    // A bar of one quarter at 120 beats a minute, the message at its start.
    const std::vector<uint8_t> opening{0x00, 0xFF, 0x58, 0x04, 0x01, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                                       0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // Saves both MIDI formats, each under the name joined with the format's value, and compares
    // the start of the first chunk byte for byte, so anything before the message or a delta other
    // than zero fails.
    const auto exportAs = [this, &opening](MCOpusDoc& document, const std::string& name) {
        for (const int format : {MCOpusHeader::formatMidi0, MCOpusHeader::formatMidi1}) {
            SCOPED_TRACE(name + plat::format(" as type %d", format == MCOpusHeader::formatMidi0 ? 0 : 1));
            const std::string path = File(plat::format("%s%d.mid", name.c_str(), format));
            document.GetHeader()->SetFormat(format);
            ASSERT_EQ(document.OnSaveDocument(path), 1) << (m_prompts.Texts().empty() ? "" : m_prompts.Texts().back());
            const std::vector<std::vector<uint8_t>> chunks = trackChunks(documenttest::readFile(path));
            ASSERT_FALSE(chunks.empty());
            ASSERT_GE(chunks[0].size(), opening.size());
            // Only the opening is compared; the notes that follow it are not checked.
            EXPECT_EQ(std::vector<uint8_t>(chunks[0].begin(), chunks[0].begin() + static_cast<long>(opening.size())), opening);
        }
    };
    exportAs(doc, "made");

    doc.GetHeader()->SetFormat(MCOpusHeader::formatNative);
    ASSERT_TRUE(doc.OnSaveDocument(File("prestart.kvd")));
    std::filesystem::copy_file(File("prestart.kvd"), File("reopened.kvd"));
    MCOpusDoc stored;
    ASSERT_TRUE(stored.OnOpenDocument(File("reopened.kvd")));
    // The same opening must come from the document read back, so the pre-start state survives the
    // native save.
    exportAs(stored, "reopened");
}

// A message without a track, as documents of earlier versions hold those made in the dialog,
// is written in the conductor's track of a Type 1 file as it is in a Type 0 one.
TEST_F(SysExDialogTest, StoredMessageWithoutTrackIsInEveryExport)
{
    SaveIntPreference("Settings\\Save", "PromptKVD", 0);
    MCMidiFormats::Install();
    ECSystemMessage* message = addSysEx(3.0f, "Old", "f0 43 10 4c f7");
    // The message is left with no voice track before the save, as documents of earlier versions
    // hold it.
    message->SetVoiceTrack(15, MCVoiceTrack::noTrack);
    doc.GetHeader()->SetFormat(MCOpusHeader::formatNative);
    ASSERT_TRUE(doc.OnSaveDocument(File("old.kvd")));
    std::filesystem::copy_file(File("old.kvd"), File("stored-old.kvd"));
    MCOpusDoc stored;
    ASSERT_TRUE(stored.OnOpenDocument(File("stored-old.kvd")));
    // Five message bytes, so the length after F0 is 4.
    const std::vector<uint8_t> event{0xF0, 0x04, 0x43, 0x10, 0x4C, 0xF7};
    for (const int format : {MCOpusHeader::formatMidi0, MCOpusHeader::formatMidi1}) {
        SCOPED_TRACE(format);
        const std::string name = plat::format("old%d.mid", format);
        stored.GetHeader()->SetFormat(format);
        ASSERT_EQ(stored.OnSaveDocument(File(name)), 1);
        const std::vector<std::vector<uint8_t>> chunks = trackChunks(documenttest::readFile(File(name)));
        ASSERT_FALSE(chunks.empty());
        EXPECT_TRUE(holds(chunks[0], event));
        // In Type 1 the later chunks must not hold the event, so it is written exactly once.
        for (size_t i = 1; i < chunks.size(); ++i)
            EXPECT_FALSE(holds(chunks[i], event)) << "written once, in the conductor's track";
    }
}

// Bytes on several lines, or set apart by tabs, make one message, on OK and on export alike.
TEST_F(SysExDialogTest, BytesOnSeveralLinesMakeOneMessage)
{
    plat::ui::ModalHooks::Hooks hooks;
    // Every file request is answered with lines.syx, so OnExport writes there without a chooser.
    hooks.chooseFile = [this](const plat::ui::ModalHooks::FileRequest&) {
        return std::optional<std::string>(File("lines.syx"));
    };
    plat::ui::ModalHooks::Scoped scope(hooks);
    const std::vector<uint8_t> expected{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    CSysExEditDlg dialog(&doc, nullptr);
    dialog.show();
    // The text mixes a line feed, a tab, a carriage return with a line feed, and a trailing line
    // end; all of them only part the bytes.
    item<QPlainTextEdit>(dialog, CSysExEditDlg::kData)->setPlainText("f0 7e 7f\n09\t01\r\nf7\n");
    dialog.OnExport();
    // No prompt means the export took the bytes as they were.
    EXPECT_TRUE(m_prompts.Texts().empty());
    EXPECT_EQ(documenttest::readFile(File("lines.syx")), expected);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(bytesOf(messages()[0]), expected);
}

// An edit moves, renames and re-fills the message in one step, which one undo takes back.
TEST_F(SysExDialogTest, EditChangesTimeNameAndBytesWithUndo)
{
    // Opened on a message that already exists, the editor loads its name, its bytes in the
    // editor's own form, its time, and an unchecked pre-start box because the time is not
    // negative.
    ECSystemMessage* message = addSysEx(2.0f, "Old", "f0 01 f7");
    CSysExEditDlg dialog(&doc, message);
    EXPECT_EQ(item<QLineEdit>(dialog, CSysExEditDlg::kName)->text(), "Old");
    EXPECT_EQ(item<QPlainTextEdit>(dialog, CSysExEditDlg::kData)->toPlainText(), "f0 01 f7 ");
    EXPECT_EQ(item<MCTimeEdit>(dialog, CSysExEditDlg::kTime)->GetTimeValue(), MCTime(2.0f));
    EXPECT_FALSE(item<QCheckBox>(dialog, CSysExEditDlg::kPrestart)->isChecked());
    item<QLineEdit>(dialog, CSysExEditDlg::kName)->setText("New");
    // Uppercase digits, single digits and commas are accepted: this text gives F0 02 03 F7.
    item<QPlainTextEdit>(dialog, CSysExEditDlg::kData)->setPlainText("F0,2,3 f7");
    item<MCTimeEdit>(dialog, CSysExEditDlg::kTime)->SetTimeValue(MCTime(5.0f));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(message->GetMessageName(), "New");
    EXPECT_EQ(*message->GetTime(), MCTime(5.0f));
    EXPECT_EQ(bytesOf(message), (std::vector<uint8_t>{0xF0, 0x02, 0x03, 0xF7}));
    // One undo gives back the old name, time and bytes together.
    performance()->Undo(1);
    EXPECT_EQ(message->GetMessageName(), "Old");
    EXPECT_EQ(*message->GetTime(), MCTime(2.0f));
    EXPECT_EQ(bytesOf(message), (std::vector<uint8_t>{0xF0, 0x01, 0xF7}));
}

TEST_F(SysExDialogTest, PrestartCheckTakesTheTimeAway)
{
    // A new message's time starts at zero; the check sets it to null and disables the time field,
    // and a second click gives back zero and the field.
    CSysExEditDlg dialog(&doc, nullptr);
    auto* check = item<QCheckBox>(dialog, CSysExEditDlg::kPrestart);
    auto* time = item<MCTimeEdit>(dialog, CSysExEditDlg::kTime);
    check->click();
    EXPECT_EQ(dialog.GetTime(), MCTime::TimeNull());
    EXPECT_FALSE(time->isEnabled());
    check->click();
    EXPECT_EQ(dialog.GetTime(), MCTime::TimeZero());
    EXPECT_TRUE(time->isEnabled());

    // A message with a negative time opens with the pre-start box checked and the time disabled.
    ECSystemMessage* prestart = addSysEx(-2.0f, "Early", "f0 f7");
    CSysExEditDlg editor(&doc, prestart);
    EXPECT_TRUE(item<QCheckBox>(editor, CSysExEditDlg::kPrestart)->isChecked());
    EXPECT_FALSE(item<MCTimeEdit>(editor, CSysExEditDlg::kTime)->isEnabled());
}

// Import takes any file as the bytes of one message named after the file; export writes the
// bytes back; a text without bytes or a missing file is reported with its cause.
TEST_F(SysExDialogTest, ImportAndExportThroughFiles)
{
    // What the file chooser answers; each call below sets it first, and the hook checks the filter
    // on every request.
    std::optional<std::string> chosen;
    plat::ui::ModalHooks::Hooks hooks;
    hooks.chooseFile = [&chosen](const plat::ui::ModalHooks::FileRequest& request) {
        EXPECT_EQ(request.filter, "SysEx binaries (*.syx);;All Files (*)");
        return chosen;
    };
    plat::ui::ModalHooks::Scoped scope(hooks);
    // Any bytes are taken, even ones outside the framing bytes of a system message, and shown as
    // 61 62 00 ff.
    const std::vector<uint8_t> raw{'a', 'b', 0x00, 0xFF};
    documenttest::writeFile(File("patch.syx"), raw);

    CSysExEditDlg dialog(&doc, nullptr);
    chosen = File("patch.syx");
    dialog.OnImport();
    // The message is named after the file without its extension.
    EXPECT_EQ(item<QLineEdit>(dialog, CSysExEditDlg::kName)->text(), "patch");
    EXPECT_EQ(item<QPlainTextEdit>(dialog, CSysExEditDlg::kData)->toPlainText(), "61 62 00 ff ");
    EXPECT_EQ(dialog.GetTime(), MCTime::TimeZero());

    // The answer has no extension, and the file written is copy.syx.
    chosen = File("copy");
    dialog.OnExport();
    EXPECT_EQ(documenttest::readFile(File("copy.syx")), raw);
    EXPECT_TRUE(m_prompts.Texts().empty());

    // A text that gives no bytes fails the export with EINVAL in the message and leaves the
    // earlier file as it was.
    item<QPlainTextEdit>(dialog, CSysExEditDlg::kData)->setPlainText("not hex");
    chosen = File("copy.syx");
    dialog.OnExport();
    EXPECT_EQ(documenttest::readFile(File("copy.syx")), raw);
    ASSERT_EQ(m_prompts.Texts().size(), 1u);
    EXPECT_EQ(m_prompts.Texts()[0],
              "There was an unexpected error while saving sysex binary.\nError code: " + std::to_string(EINVAL));

    // A missing file fails with ENOENT and the bytes typed before stay in the editor.
    chosen = File("missing.syx");
    dialog.OnImport();
    ASSERT_EQ(m_prompts.Texts().size(), 2u);
    EXPECT_EQ(m_prompts.Texts()[1],
              "There was an unexpected error while reading sysex binary.\nError code: " + std::to_string(ENOENT));
    EXPECT_EQ(m_prompts.Icons()[1], plat::UserPrompt::Icon::warning);
    EXPECT_EQ(item<QPlainTextEdit>(dialog, CSysExEditDlg::kData)->toPlainText(), "not hex");

    dialog.OnPreset(CSysExEditDlg::kXGSystemOn);
    dialog.resize(480, 300);
    apptest::saveScreenshot(dialog, "sysex-editor.png");
}

// The pre-start messages, top to bottom, as the list shows them, with their times.
std::vector<std::pair<std::string, float>> prestartOrder(CSysExDlg& dialog)
{
    // Reads the pre-start list row by row and takes each row's message name and time in seconds.
    std::vector<std::pair<std::string, float>> order;
    auto* list = plat::ui::item<MCSysExList>(&dialog, CSysExDlg::kPrestartList);
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        auto* message = dynamic_cast<ECSystemMessage*>(list->GetEvent(row));
        order.emplace_back(message->GetMessageName(), message->GetTime()->GetSeconds());
    }
    return order;
}

// Moving a pre-start message re-times the whole sequence to -n .. -1 in its new order; the
// first cannot go up nor the last down, and the move is one undo step.
TEST_F(SysExDialogTest, MovingPrestartMessagesRetimesTheSequence)
{
    // Three pre-start messages with uneven gaps and one later message, which goes in the other
    // list.
    addSysEx(-7.0f, "A", "f0 01 f7");
    ECSystemMessage* b = addSysEx(-5.0f, "B", "f0 02 f7");
    ECSystemMessage* c = addSysEx(-0.5f, "C", "f0 03 f7");
    addSysEx(1.0f, "Later", "f0 04 f7");
    CSysExDlg dialog(&doc);
    dialog.show();
    auto* list = plat::ui::item<MCSysExList>(&dialog, CSysExDlg::kPrestartList);
    using Order = std::vector<std::pair<std::string, float>>;
    EXPECT_EQ(prestartOrder(dialog), (Order{{"A", -7.0f}, {"B", -5.0f}, {"C", -0.5f}}));

    list->SelectEvent(c);
    plat::ui::item<QAbstractButton>(&dialog, CSysExDlg::kMoveUp)->click();
    // Moving C up renumbers all three to -3, -2, -1, so the first of n messages sits at -n and the
    // old gaps are gone; the selection follows C to row 1.
    EXPECT_EQ(prestartOrder(dialog), (Order{{"A", -3.0f}, {"C", -2.0f}, {"B", -1.0f}}));
    EXPECT_EQ(list->topLevelItem(1)->isSelected(), true);
    EXPECT_TRUE(doc.IsModified());

    // B is last, so down does nothing; A is first, so up does nothing; neither changes a time.
    list->SelectEvent(b);
    dialog.OnMoveDown();
    EXPECT_EQ(prestartOrder(dialog), (Order{{"A", -3.0f}, {"C", -2.0f}, {"B", -1.0f}}));
    list->SelectEvent(list->GetEvent(0));
    dialog.OnMoveUp();
    EXPECT_EQ(prestartOrder(dialog), (Order{{"A", -3.0f}, {"C", -2.0f}, {"B", -1.0f}}));

    list->SelectEvent(c);
    dialog.OnMoveUp();
    EXPECT_EQ(prestartOrder(dialog), (Order{{"C", -3.0f}, {"A", -2.0f}, {"B", -1.0f}}));
    // The undo is done on the performance, so the lists are refreshed before they are read again.
    performance()->Undo(1);
    dialog.RefreshLists();
    EXPECT_EQ(prestartOrder(dialog), (Order{{"A", -3.0f}, {"C", -2.0f}, {"B", -1.0f}}));
    // The message at 1.0 stays in the other list and moves with none of this.
    auto* normal = plat::ui::item<MCSysExList>(&dialog, CSysExDlg::kList);
    ASSERT_EQ(normal->topLevelItemCount(), 1);
    EXPECT_EQ(normal->topLevelItem(0)->text(0), "Later");
    dialog.resize(520, 420);
    apptest::saveScreenshot(dialog, "sysex-messages.png");
}

// New and Edit run the editor (through the dialog hook) and show the result in the lists; Edit
// and Remove act on the list that last had the focus; Remove asks first and does nothing
// without consent or without a selection.
TEST_F(SysExDialogTest, NewEditAndRemoveFromTheLists)
{
    ECSystemMessage* early = addSysEx(-1.0f, "Early", "f0 01 f7");
    // answer is run on each modal dialog opened through the hook, and runs counts the dialogs
    // opened.
    DialogAnswers dialogs;
    auto& answer = dialogs.answer;
    const int& runs = dialogs.runs;
    CSysExDlg dialog(&doc);
    dialog.show();
    auto* prestart = plat::ui::item<MCSysExList>(&dialog, CSysExDlg::kPrestartList);
    auto* normal = plat::ui::item<MCSysExList>(&dialog, CSysExDlg::kList);

    answer = [](QDialog& editor) {
        plat::ui::item<QLineEdit>(&editor, CSysExEditDlg::kName)->setText("Reset");
        plat::ui::item<QPlainTextEdit>(&editor, CSysExEditDlg::kData)->setPlainText("f0 7e 7f 09 01 f7");
        editor.accept();
    };
    // The new message's time is zero, not negative, so it shows in the list of normal messages.
    dialog.OnNew();
    ASSERT_EQ(normal->topLevelItemCount(), 1);
    EXPECT_EQ(normal->topLevelItem(0)->text(0), "Reset");

    answer = [](QDialog& editor) {
        EXPECT_EQ(plat::ui::item<QLineEdit>(&editor, CSysExEditDlg::kName)->text(), "Early");
        plat::ui::item<QLineEdit>(&editor, CSysExEditDlg::kName)->setText("First");
        editor.accept();
    };
    // Nothing is selected yet, so no editor is opened and runs stays at the one from New.
    dialog.OnEdit();
    EXPECT_EQ(runs, 1) << "nothing selected: no editor";
    // The dialog is made active so that selecting in a list makes that list the active one, which
    // GetActiveList reports.
    QApplication::setActiveWindow(&dialog);
    prestart->SelectEvent(early);
    EXPECT_EQ(dialog.GetActiveList(), prestart);
    dialog.OnEdit();
    EXPECT_EQ(early->GetMessageName(), "First");
    EXPECT_EQ(prestart->topLevelItem(0)->text(0), "First");

    // Declining the warning removes nothing, though the warning itself is counted as a run.
    answer = [](QDialog& warning) { warning.reject(); };
    QApplication::setActiveWindow(&dialog);
    normal->SelectEvent(normal->GetEvent(0));
    EXPECT_EQ(dialog.GetActiveList(), normal);
    const int before = runs;
    dialog.OnRemove();
    EXPECT_EQ(runs, before + 1);
    EXPECT_EQ(messages().size(), 2u);
    answer = [](QDialog& warning) {
        EXPECT_NE(dynamic_cast<MCWarnDialog*>(&warning), nullptr);
        warning.accept();
    };
    dialog.OnRemove();
    EXPECT_EQ(normal->topLevelItemCount(), 0);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], early);
    // With no selection Remove asks nothing and removes nothing.
    normal->clearSelection();
    dialog.OnRemove();
    EXPECT_EQ(messages().size(), 1u);
}

// The removal cannot be undone, so the history of the messages goes with it: undoing what came
// before must not run on a message that is gone, and redoing its creation must not bring it back.
TEST_F(SysExDialogTest, RemovedMessageStaysRemovedThroughUndoAndRedo)
{
    DialogAnswers dialogs;
    auto& answer = dialogs.answer;
    CSysExDlg dialog(&doc);
    dialog.show();
    auto* normal = plat::ui::item<MCSysExList>(&dialog, CSysExDlg::kList);
    answer = [](QDialog& editor) {
        plat::ui::item<QPlainTextEdit>(&editor, CSysExEditDlg::kData)->setPlainText("f0 7e 7f 09 01 f7");
        editor.accept();
    };
    // New and the rename below make two undo steps.
    dialog.OnNew();
    answer = [](QDialog& editor) {
        plat::ui::item<QLineEdit>(&editor, CSysExEditDlg::kName)->setText("Renamed");
        editor.accept();
    };
    QApplication::setActiveWindow(&dialog);
    normal->SelectEvent(normal->GetEvent(0));
    dialog.OnEdit();
    ASSERT_EQ(messages().size(), 1u);
    ASSERT_EQ(performance()->GetUndoCount(), 2);

    answer = [](QDialog& warning) { warning.accept(); };
    normal->SelectEvent(normal->GetEvent(0));
    dialog.OnRemove();
    ASSERT_TRUE(messages().empty());
    // The removal empties the whole undo history, so the two steps before it are gone.
    EXPECT_EQ(performance()->GetUndoCount(), 0);
    // With an empty history neither two undos nor two redos bring the message back.
    performance()->Undo(2);
    EXPECT_TRUE(messages().empty());
    performance()->Redo(2);
    EXPECT_TRUE(messages().empty());
}

// Send Now puts each selected playing message on every MIDI output, queued for the next slice
// of the driver; unselected ones stay home. Send Pre-Start sends the pre-start sequence.
TEST_F(SysExDialogTest, SendNowReachesEveryMidiOutput)
{
    // A clock that moves only when the test advances it, feeding a provider with three MIDI
    // outputs, as the loops below read.
    auto timers = std::make_unique<plat::media::ManualTimerService>(10000);
    plat::media::ManualTimerService* clock = timers.get();
    auto memory = std::make_unique<plat::media::MemoryProvider>(*clock, 3, 0);
    plat::media::MemoryProvider* outputs = memory.get();
    std::vector<std::unique_ptr<plat::media::DeviceProvider>> providers;
    providers.push_back(std::move(memory));
    // The previous backend is handed back and installed again at the end of the test.
    auto previous = plat::media::Backend::install(
        std::make_unique<plat::media::Backend>(std::move(timers), std::move(providers)));
    {
        CWavegate wavegate;
        ASSERT_EQ(wavegate.Initialize(CWavegate::WG_INIT_MIDI), 1);
        wavegate.OpenDevices();
        ASSERT_EQ(wavegate.StartDevices(), 1);
        addSysEx(-1.0f, "Early", "f0 01 f7");
        // Of the three messages only Chosen is selected; Early is a pre-start message and Other
        // stays unselected.
        ECSystemMessage* chosen = addSysEx(1.0f, "Chosen", "f0 7e 7f 09 01 f7");
        addSysEx(2.0f, "Other", "f0 02 f7");
        CSysExDlg dialog(&doc);
        dialog.show();
        plat::ui::item<MCSysExList>(&dialog, CSysExDlg::kList)->SelectEvent(chosen);
        plat::ui::item<QAbstractButton>(&dialog, CSysExDlg::kSendNow)->click();
        // Forty steps of ten on the clock, each followed by a sync of the driver thread and of
        // every output, let the queued message reach the outputs.
        for (int step = 0; step < 40; ++step) {
            clock->advance(10);
            wavegate.SyncDriverThread();
            for (int i = 0; i < 3; ++i)
                static_cast<CMidiOut*>(wavegate.GetDevice(CWavegate::WG_MIDI, CWavegate::WG_OUT, i))->Sync();
        }
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const auto played = outputs->midiOut(i).played();
            // Exactly one message per output, so neither the unselected message nor the pre-start
            // one was sent by Send Now.
            ASSERT_EQ(played.size(), 1u);
            EXPECT_EQ(played[0].bytes, (std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
        }
        // Read right after the click with no clock step, so the pre-start sequence is delivered at
        // once, after the message sent earlier.
        plat::ui::item<QAbstractButton>(&dialog, CSysExDlg::kSendPrestart)->click();
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const auto played = outputs->midiOut(i).played();
            ASSERT_EQ(played.size(), 2u);
            EXPECT_EQ(played[1].bytes, (std::vector<uint8_t>{0xF0, 0x01, 0xF7}));
        }
    }
    plat::media::Backend::install(std::move(previous));
}

}  // namespace
