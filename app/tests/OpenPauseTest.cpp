#include "app/tests/AppTestSupport.h"

#include "app/program/COpenPause.h"
#include "interface/document/MCReadPause.h"
#include "interface/midifile/MCMidiFormats.h"
#include "interface/midifile/MCMidiMemFile.h"
#include "interface/midifile/MCMidiRead.h"
#include "interface/midifile/MCMidiWrite.h"
#include "interface/midifile/MCOpusMidiDocument.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/prefs/Preferences.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A format 1 file: a conductor chunk, then `tracks` tracks of 48 notes over the same beats,
// each named, as a file of many parts is.
std::vector<uint8_t> ManyTrackFile(int tracks)
{
    const auto put32 = [](std::vector<uint8_t>& out, uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(value >> shift));
    };
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    file.push_back(static_cast<uint8_t>((tracks + 1) >> 8));
    file.push_back(static_cast<uint8_t>(tracks + 1));
    file.insert(file.end(), {0x01, 0xE0});
    const std::vector<uint8_t> conductor = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00};
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    put32(file, static_cast<uint32_t>(conductor.size()));
    file.insert(file.end(), conductor.begin(), conductor.end());
    for (int track = 1; track <= tracks; ++track) {
        const std::string name = "Part " + std::to_string(track);
        std::vector<uint8_t> events = {0x00, 0xFF, 0x03, static_cast<uint8_t>(name.size())};
        for (const char letter : name)
            events.push_back(static_cast<uint8_t>(letter));
        const uint8_t channel = static_cast<uint8_t>(track % 16);
        for (int note = 0; note < 48; ++note) {
            const uint8_t key = static_cast<uint8_t>(36 + (track + note) % 48);
            if (note == 0)
                events.push_back(0x00);
            else
                events.insert(events.end(), {0x81, 0x70});
            events.insert(events.end(), {static_cast<uint8_t>(0x90 | channel), key, 0x64, 0x81, 0x70,
                                         static_cast<uint8_t>(0x80 | channel), key, 0x00});
        }
        events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        put32(file, static_cast<uint32_t>(events.size()));
        file.insert(file.end(), events.begin(), events.end());
    }
    return file;
}

// The piece written back as a format 1 file: its tracks, their notes and their order.
std::vector<uint8_t> Written(MCOpusDoc& doc)
{
    MCMidiMemFile file("written.mid");
    MCOpusMidiDocument source(doc);
    EXPECT_EQ(MCMidiWrite().SaveMidiFile(file, source, 1, 480), 1);
    return file.GetBytes();
}

class OpenPauseTest : public apptest::FrameTest {
protected:
    void SetUp() override
    {
        apptest::FrameTest::SetUp();
        MCMidiFormats::Install();
    }

    // Opens the file as the program's File > Open does, with a zero timer running that calls
    // atTurn at each of its firings; the document, or null. However fast the machine reads,
    // the read outlasts several turns' intervals: each of its pauses (some 900 in the files
    // below) takes a fifth of a millisecond more.
    MCOpusDoc* Open(const std::string& path, const std::function<void()>& atTurn)
    {
        QTimer turns;
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout, atTurn);
        turns.start();
        const COpenPause pause;
        MCMidiRead::Pause turn = MCMidiFormats::SetPause({});
        MCMidiFormats::SetPause([&turn] {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            return turn();
        });
        MCOpusDoc* doc = m_template->OpenDocumentFile(path);
        MCMidiFormats::SetPause(std::move(turn));
        return doc;
    }

    // A document of the program's own format of kStaves staves, a note on each at each of
    // kQuarters quarters: some 800 of the read's pauses.
    std::string NativeFile(const std::string& name)
    {
        const std::string path = File(name);
        WriteNativePiece(path, kStaves, kQuarters);
        return path;
    }

    // Closes the main window while the file at path is read: the read stops, no document is
    // opened, the file and its folder are as they were, nothing is said, and the window closes
    // once the read has unwound. The program opens the file afterwards as ever, a piece
    // written back in more than leastBytes.
    void ExpectACloseStopsTheRead(const std::string& path, size_t leastBytes)
    {
        const std::vector<uint8_t> bytes = documenttest::readFile(path);
        const std::vector<std::string> before = Entries();

        bool closed = false;
        MCOpusDoc* doc = Open(path, [&] {
            if (!closed) {
                closed = true;
                m_frame->close();
            }
        });
        ASSERT_TRUE(closed) << "the event loop turned during the read";
        EXPECT_EQ(doc, nullptr);
        EXPECT_TRUE(m_template->GetDocuments().empty());
        EXPECT_TRUE(m_prompts.Texts().empty()) << m_prompts.Texts()[0];
        EXPECT_TRUE(m_frame->isVisible()) << "the close waits for the read to unwind";
        EXPECT_EQ(Entries(), before);
        EXPECT_TRUE(documenttest::readFile(path) == bytes) << "the file is as it was";

        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_frame->isVisible(); }, 5000))
            << "the window closed once the read had unwound";

        MCOpusDoc* again = Open(path, [] {});
        ASSERT_NE(again, nullptr);
        EXPECT_GT(Written(*again).size(), leastBytes);
    }

    // An auto-save that comes while the file at path is read keeps nothing of the piece half
    // read: the backup beside the file, called backupName, still holds the file when the
    // document is open.
    void ExpectAnAutoSaveKeepsTheFile(const std::string& path, const std::string& backupName)
    {
        const std::vector<uint8_t> bytes = documenttest::readFile(path);
        SaveIntPreference("Settings\\Save", "CreateBackup", 1);
        int saves = 0;
        MCOpusDoc* doc = Open(path, [&] {
            if (saves++ == 0)
                m_frame->OnAutoSave();
        });
        ASSERT_NE(doc, nullptr);
        ASSERT_GT(saves, 0) << "the event loop turned during the read";
        const std::string backup = File(backupName);
        ASSERT_TRUE(std::filesystem::exists(backup)) << "the open keeps a backup of the file beside it";
        EXPECT_TRUE(documenttest::readFile(backup) == bytes) << "the backup holds the file, not a piece half read";
        EXPECT_FALSE(doc->IsModified());
    }

    static constexpr int kTracks = 600;
    static constexpr int kStaves = 16;
    static constexpr int kQuarters = 4000;
};

// The event loop turns while a file of many tracks is read, and what is read that way is the
// piece read in one go: the same tracks, notes and order.
TEST_F(OpenPauseTest, TheLoopTurnsDuringTheReadAndThePieceIsAsReadInOneGo)
{
    const std::vector<uint8_t> bytes = ManyTrackFile(kTracks);
    const std::string path = File("many parts.mid");
    documenttest::writeFile(path, bytes);

    int turns = 0;
    MCOpusDoc* doc = Open(path, [&turns] { ++turns; });
    ASSERT_NE(doc, nullptr) << (m_prompts.Texts().empty() ? "" : m_prompts.Texts()[0]);
    EXPECT_GT(turns, 0) << "the event loop turned during the read";
    EXPECT_FALSE(doc->IsModified());

    MCOpusDoc whole;
    MCOpusMidiDocument target(whole);
    MCMidiMemFile file("many parts.mid", bytes);
    MCMidiRead reader;
    ASSERT_EQ(reader.LoadMidiFile(file, target), 1) << reader.GetErrorText();
    const std::vector<uint8_t> expected = Written(whole);
    const std::vector<uint8_t> read = Written(*doc);
    EXPECT_GT(read.size(), static_cast<size_t>(kTracks) * 48 * 6);
    EXPECT_TRUE(read == expected) << "the piece read with turns differs from the piece read in one go";
}

// Closing the main window while a file is read stops the read: no document is opened, the
// file and its folder are as they were, nothing is said, and the window closes once the read
// has unwound. The program opens the file afterwards as ever.
TEST_F(OpenPauseTest, ClosingTheWindowDuringTheReadStopsItAndThenCloses)
{
    const std::string path = File("many parts.mid");
    documenttest::writeFile(path, ManyTrackFile(kTracks));
    ExpectACloseStopsTheRead(path, static_cast<size_t>(kTracks) * 48 * 6);
}

// An auto-save that comes while a file is read keeps nothing of the piece half read: the
// backup beside the file still holds the file when the document is open.
TEST_F(OpenPauseTest, AnAutoSaveDuringTheReadKeepsNothingOfThePieceHalfRead)
{
    const std::string path = File("many parts.mid");
    documenttest::writeFile(path, ManyTrackFile(kTracks));
    ExpectAnAutoSaveKeepsTheFile(path, "~many parts.mid");
}

// The event loop turns while a document of the program's own format is read, and what is read
// that way is the piece read in one go. While the loop turns, the piece half read is out of
// reach: the document active before the open is active still, and no document but that one is
// a change an auto-save would keep.
TEST_F(OpenPauseTest, TheLoopTurnsDuringANativeReadAndThePieceHalfReadIsOutOfReach)
{
    const std::string path = NativeFile("many notes.kvd");
    MCOpusDoc* before = NewDocument();
    ASSERT_NE(before, nullptr);
    before->SetModifiedFlag(1);
    ASSERT_EQ(MCOpusDoc::GetActiveDoc(), before);

    int turns = 0;
    std::vector<std::string> faults;
    MCOpusDoc* doc = Open(path, [&] {
        ++turns;
        if (MCOpusDoc::GetActiveDoc() != before || ECPerformance::GetActivePerformance() != before->GetBaseEvent())
            faults.push_back("the piece half read was the active one");
        for (MCOpusDoc* open : m_template->GetDocuments()) {
            if (open != before && open->IsModified())
                faults.push_back("the piece half read was a change to keep");
        }
    });
    ASSERT_NE(doc, nullptr) << (m_prompts.Texts().empty() ? "" : m_prompts.Texts()[0]);
    EXPECT_GT(turns, 0) << "the event loop turned during the read";
    EXPECT_TRUE(faults.empty()) << faults.size() << " times, first: " << faults.front();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(before->IsModified());

    MCOpusDoc whole;
    const MCReadPause::Pause none = MCReadPause::Set({});
    ASSERT_EQ(whole.OnOpenDocumentCopy(path), 1);
    MCReadPause::Set(none);
    const std::vector<uint8_t> expected = Written(whole);
    const std::vector<uint8_t> read = Written(*doc);
    EXPECT_GT(read.size(), static_cast<size_t>(kStaves) * kQuarters * 6);
    EXPECT_TRUE(read == expected) << "the piece read with turns differs from the piece read in one go";
    whole.OnCloseDocument();
}

// Closing the main window while a document of the program's own format is read stops the read
// as it stops a MIDI file's: no document, nothing said, the file and its folder as they were,
// and the window closes once the read has unwound. The program opens the file afterwards.
TEST_F(OpenPauseTest, ClosingTheWindowDuringANativeReadStopsItAndThenCloses)
{
    ExpectACloseStopsTheRead(NativeFile("many notes.kvd"), static_cast<size_t>(kStaves) * kQuarters * 6);
}

// An auto-save that comes while a document of the program's own format is read keeps nothing
// of the piece half read: the backup beside the file still holds the file.
TEST_F(OpenPauseTest, AnAutoSaveDuringANativeReadKeepsNothingOfThePieceHalfRead)
{
    ExpectAnAutoSaveKeepsTheFile(NativeFile("many notes.kvd"), "~many notes.kvd");
}

// A message box shown while a file opens (the open's own message that the file is damaged,
// say) closes by each of its answers, the close button among them: the open waits on it.
TEST_F(OpenPauseTest, AMessageShownDuringTheOpenClosesByEachAnswer)
{
    const std::vector<std::pair<const char*, std::function<void(QMessageBox&)>>> answers = {
        {"Return", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }},
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }},
        {"OK clicked", [](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); }},
        {"the close button", [](QMessageBox& box) { box.close(); }},
    };
    for (const auto& [what, answer] : answers) {
        SCOPED_TRACE(what);
        const COpenPause pause;
        QMessageBox box(QMessageBox::Warning, "Quavix", "The file cannot be opened by Quavix.", QMessageBox::Ok);
        // Answered as soon as it shows; the box is taken away by hand only when the answer
        // did not close it, so that the test ends either way.
        bool answered = false;
        bool shownStill = false;
        QTimer::singleShot(0, &box, [&, answer = answer] {
            answered = true;
            answer(box);
            shownStill = box.isVisible();
            if (shownStill)
                QTimer::singleShot(0, &box, [&box] { box.hide(); });
        });
        box.exec();
        ASSERT_TRUE(answered);
        EXPECT_FALSE(shownStill) << "the answer did not close the box";
        EXPECT_EQ(box.clickedButton(), box.button(QMessageBox::Ok));
    }
}

}  // namespace
