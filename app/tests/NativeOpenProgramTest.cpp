// The whole program in a virtual display with a window manager, opening documents of its own
// format that are large enough for their read to turn the event loop, answered as a user
// answers it: by a key press on the window in front. The message a damaged document shows
// during its open closes by each of its keys and the open ends; Escape pressed while a large
// document opens does what it does while a MIDI file of the same notes opens: the file opens
// whole and the program answers on. Skipped where Xvfb or the window manager is not installed.

#include "app/tests/UserFilesProgramTest.h"
#include "interface/document/MCOpusDoc.h"
#include "interface/midifile/MCMidiMemFile.h"
#include "interface/midifile/MCMidiWrite.h"
#include "interface/midifile/MCOpusMidiDocument.h"
#include "interface/tests/DocumentTestSupport.h"
#include "platform/storage/Storage.h"
#include "sequencer/tests/SequencerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

class NativeOpenProgramTest : public UserFilesProgramTest {
protected:
    void SetUp() override { InstallAndStartDesktopInFiles("/tmp/quavix-native-open-XXXXXX"); }
    void TearDown() override
    {
        UserFilesProgramTest::TearDown();
        MCOpusDoc::WaitThreadsFinished(0);
    }

    // A new piece of staves staves, a note on each at each of quarters quarters, saved in the
    // program's own format as name, and as a Standard MIDI File of type 1 as midiName when
    // that is given.
    void WritePiece(int staves, int quarters, const std::string& name, const std::string& midiName = {})
    {
        MCOpusDoc piece;
        ASSERT_NO_FATAL_FAILURE(documenttest::fillPiece(piece, staves, quarters));
        piece.GetHeader()->SetFormat(MCOpusHeader::formatNative);
        ASSERT_TRUE(piece.OnSaveDocument(File(name).string()));
        if (!midiName.empty()) {
            MCMidiMemFile file(File(midiName).string());
            MCOpusMidiDocument source(piece);
            ASSERT_EQ(MCMidiWrite().SaveMidiFile(file, source, 1, 480), 1);
            documenttest::writeFile(File(midiName).string(), file.GetBytes());
        }
        piece.OnCloseDocument();
    }

    // The document's piece cut short near its end, as a file a full disk ended holds: it is
    // read for the most part before it is found damaged.
    void Damage(const std::string& name) const
    {
        std::vector<uint8_t> contents = plat::Storage::open(File(name).string())->readStream("Contents");
        contents.resize(contents.size() * 9 / 10);
        plat::Storage::write(File(name).string(), {{"Contents", contents}});
    }

    SequencerEnvironment m_sequencer;
};

TEST_F(NativeOpenProgramTest, TheMessageOfADamagedDocumentClosesByItsKeysDuringTheOpen)
{
    ASSERT_NO_FATAL_FAILURE(WritePiece(16, 4000, "damaged.kvd"));
    Damage("damaged.kvd");
    const std::string cannotOpen = "CMainApp::OpenFile -- could not open " + File("damaged.kvd").string();
    const auto fileOpen = [this] { OpenByFileOpen("damaged.kvd"); };
    struct Case {
        const char* what;
        QStringList args;
        // What the user does once the program is up, before the message comes.
        std::function<void()> act;
        const char* key;
    };
    const Case cases[] = {
        {"on the command line, Return", {"damaged.kvd"}, {}, "Return"},
        {"on the command line, Escape", {"damaged.kvd"}, {}, "Escape"},
        {"on the command line, the close button", {"damaged.kvd"}, {}, "alt+F4"},
        {"by File > Open, Return", {}, fileOpen, "Return"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(StartUntilAMessage(c.args, c.act));
        // The message is the open's own: the open waits on it.
        EXPECT_EQ(Said().find(cannotOpen), std::string::npos) << m_output;
        ASSERT_NO_FATAL_FAILURE(AnswerAndEnd(c.key, cannotOpen));
    }
}

// Escape while a large file opens: keys wait until the open is over, so the file opens whole,
// a document of the program's own format as a MIDI file of the same notes, and the program
// answers the keys that follow.
TEST_F(NativeOpenProgramTest, EscapeDuringALongOpenDoesWhatItDoesDuringAMidiFilesOpen)
{
    ASSERT_NO_FATAL_FAILURE(WritePiece(16, 6250, "large.kvd", "large.mid"));
    for (const char* name : {"large.mid", "large.kvd"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = documenttest::readFile(File(name).string());
        m_output.clear();
        ASSERT_TRUE(m_installed.Start(m_program, m_display, {name}));
        ASSERT_TRUE(Wrote("CMainApp::OpenFile -- opening " + File(name).string())) << Said();
        ASSERT_TRUE(m_manager.Press("Escape"));
        ASSERT_TRUE(Wrote("CMainApp::OpenFile -- opened " + File(name).string())) << Said();
        EXPECT_TRUE(m_manager.WaitForNoDialog()) << Said();
        // The program answers: File > Open comes, and Escape takes it away again.
        ASSERT_TRUE(m_manager.Press("ctrl+o"));
        EXPECT_TRUE(m_manager.WaitForDialog("Open")) << Said();
        ASSERT_TRUE(m_manager.Press("Escape"));
        EXPECT_TRUE(m_manager.WaitForNoDialog()) << Said();
        EndProgram();
        EXPECT_TRUE(documenttest::readFile(File(name).string()) == bytes) << "the file is as it was";
    }
}

}  // namespace
