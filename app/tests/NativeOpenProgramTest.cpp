// The whole program in a virtual display with a window manager, opening documents of its own
// format that are large enough for their read to turn the event loop, answered as a user
// answers it: by a key press on the window in front. The message a damaged document shows
// during its open closes by each of its keys and the open ends; Escape pressed while a large
// document opens does what it does while a MIDI file of the same notes opens: the file opens
// whole and the program answers on. Skipped where Xvfb or the window manager is not installed.

#include "app/tests/DesktopProgramTest.h"
#include "interface/document/MCOpusDoc.h"
#include "interface/midifile/MCMidiMemFile.h"
#include "interface/midifile/MCMidiWrite.h"
#include "interface/midifile/MCOpusMidiDocument.h"
#include "notabase/commands/CCAddTrack.h"
#include "notabase/model/ECNote.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/prefs/Preferences.h"
#include "notabase/score/ECConductor.h"
#include "notabase/score/ECConductorStaff.h"
#include "notabase/score/ECMeasure.h"
#include "platform/storage/Storage.h"
#include "sequencer/data/DCsqNote.h"
#include "sequencer/tests/SequencerTestSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class NativeOpenProgramTest : public DesktopProgramTest {
protected:
    void SetUp() override
    {
        InstallAndStartDesktop("/tmp/quavix-native-open-XXXXXX");
        if (IsSkipped() || HasFatalFailure())
            return;
        // File > Open starts in the user's files.
        SaveStringPreference("Settings\\Open", "Directory", (m_dir / "files").string().c_str());
    }
    void TearDown() override
    {
        DesktopProgramTest::TearDown();
        MCOpusDoc::WaitThreadsFinished(0);
    }

    fs::path File(const std::string& name) const { return m_dir / "files" / name; }

    // A new piece of staves staves, a note on each at each of quarters quarters.
    static void FillPiece(MCOpusDoc& doc, int staves, int quarters)
    {
        ASSERT_TRUE(doc.OnNewDocument());
        auto* add = new CCAddTrack;
        add->AddMidiTrack(0, staves);
        add->SetSynchronous(1);
        add->Apply(doc.GetBaseEvent());
        ECConductor* conductor = doc.GetBaseEvent()->GetConductor();
        conductor->GetConductorStaff()->GetConductorMeasureAtTime(MCTime(quarters - 0.001f), 1, 1);
        for (int staff = 1; staff <= staves; ++staff) {
            for (int q = 0; q < quarters; ++q) {
                auto* note = new ECNote(MCTime(float(q)), MCTime(1.0f));
                note->SetVoiceTrack(0, staff);
                conductor->GetMeasure(staff, MCTime(float(q)), 0, 0)->AddChild(note, 1);
                if (auto* data = plat::dynamicDowncast<DCsqNote>(note->GetData(0, 1))) {
                    const auto key = static_cast<MIDIWORD>(40 + (q * 7 + staff) % 48);
                    data->SetNoteOnData(FCMidi(0x90u | key << 8 | 100u << 16));
                    data->SetNoteOffData(FCMidi(0x80u | key << 8));
                }
            }
        }
        doc.GetSequence()->CheckDataIntegrity();
        doc.GetHeader()->SetFormat(MCOpusHeader::formatNative);
    }

    // The piece saved in the program's own format as name, and as a Standard MIDI File of
    // type 1 as midiName when that is given.
    void WritePiece(int staves, int quarters, const std::string& name, const std::string& midiName = {})
    {
        MCOpusDoc piece;
        ASSERT_NO_FATAL_FAILURE(FillPiece(piece, staves, quarters));
        ASSERT_TRUE(piece.OnSaveDocument(File(name).string()));
        if (!midiName.empty()) {
            MCMidiMemFile file(File(midiName).string());
            MCOpusMidiDocument source(piece);
            ASSERT_EQ(MCMidiWrite().SaveMidiFile(file, source, 1, 480), 1);
            std::ofstream out(File(midiName), std::ios::binary);
            out.write(reinterpret_cast<const char*>(file.GetBytes().data()),
                      static_cast<std::streamsize>(file.GetBytes().size()));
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

    static std::vector<char> Bytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Asks the program to end, as the desktop does, and waits until it has.
    void EndProgram()
    {
        ASSERT_TRUE(Wrote(kListening)) << Said();
        m_program.terminate();
        EXPECT_TRUE(m_program.waitForFinished(60000)) << "the program answers no more" << Said();
        EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << Said();
    }

    SequencerEnvironment m_sequencer;
};

TEST_F(NativeOpenProgramTest, TheMessageOfADamagedDocumentClosesByItsKeysDuringTheOpen)
{
    ASSERT_NO_FATAL_FAILURE(WritePiece(16, 4000, "damaged.kvd"));
    Damage("damaged.kvd");
    const std::string cannotOpen = "CMainApp::OpenFile -- could not open " + File("damaged.kvd").string();
    const auto fileOpen = [this] {
        ASSERT_TRUE(Wrote(kListening)) << Said();
        ASSERT_TRUE(m_manager.WaitForNoDialog()) << Said();
        ASSERT_TRUE(m_manager.Press("ctrl+o"));
        ASSERT_TRUE(m_manager.WaitForDialog("Open")) << Said();
        ASSERT_TRUE(m_manager.Type("damaged.kvd"));
        ASSERT_TRUE(m_manager.Press("Return"));
    };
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
        m_output.clear();
        ASSERT_TRUE(m_installed.Start(m_program, m_display, c.args));
        if (c.act) {
            ASSERT_NO_FATAL_FAILURE(c.act());
        }
        ASSERT_TRUE(m_manager.WaitForDialog(CMainApp::kApplication)) << "no message in front" << Said();
        // The message is the open's own: the open waits on it.
        EXPECT_EQ(Said().find(cannotOpen), std::string::npos) << m_output;
        ASSERT_TRUE(m_manager.Press(c.key));
        ASSERT_TRUE(Wrote(cannotOpen)) << "the open waits on the message still" << Said();
        EXPECT_TRUE(m_manager.WaitForNoDialog()) << Said();
        EndProgram();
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
        const std::vector<char> bytes = Bytes(File(name));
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
        EXPECT_TRUE(Bytes(File(name)) == bytes) << "the file is as it was";
    }
}

}  // namespace
