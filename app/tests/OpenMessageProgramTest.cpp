// The whole program in a virtual display with a window manager, answered as a user answers it:
// by a key press on the window in front. Each message an open shows closes by its keys (OK's
// Return, Escape, and Alt+F4, which the window manager turns into the close button) and the
// open goes on; a recovery copy whose file is now a few bytes opens, offered at the start or
// opened by hand. Skipped where Xvfb or the window manager is not installed.

#include "app/tests/UserFilesProgramTest.h"
#include "app/tests/LeftCopy.h"
#include "interface/document/MCCopyDescription.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/Profile.h"
#include "platform/storage/Storage.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class OpenMessageProgramTest : public UserFilesProgramTest {
protected:
    void SetUp() override { InstallAndStartDesktopInFiles("/tmp/quavix-open-message-XXXXXX"); }

    // Bytes as a damaged file holds them.
    static void WriteRandom(const fs::path& path, size_t size)
    {
        std::mt19937 random(20240611);
        std::ofstream out(path, std::ios::binary);
        for (size_t i = 0; i < size; ++i)
            out.put(static_cast<char>(random() & 0xFF));
    }

    // The installed template name saved at path as the copy of original that a program which
    // ended left behind.
    void LeaveCopy(const std::string& name, const fs::path& path, const fs::path& original) const
    {
        const std::vector<uint8_t> contents =
            plat::Storage::open((m_dir / "prog" / "Templates" / name).string())->readStream("Contents");
        MCCopyDescription description = MCCopyDescription::Now(original.filename().string(), original.string(),
                                                               plat::FileIdentity::of(original.string()));
        description.pid = EndedProcess();
        WriteCopy(path.string(), contents, description.Text());
    }

    // Waits until the program is up and hears a request to end.
    bool Listening() { return Wrote(kListening); }
};

TEST_F(OpenMessageProgramTest, EachMessageOfAnOpenClosesByItsKeysAndTheOpenGoesOn)
{
    WriteRandom(File("bad.kvd"), 3000);
    CopyTemplate("Piano.kvt", "song.kvd");
    const std::string cannotOpen = "CMainApp::OpenFile -- could not open ";
    struct Case {
        const char* what;
        QStringList args;
        // What the user does once the program is up, before the message comes.
        std::function<void()> act;
        const char* key;
        // What the program writes once the open has gone on.
        std::string after;
    };
    const auto fileOpen = [this] { OpenByFileOpen("bad.kvd"); };
    const Case cases[] = {
        {"a damaged file on the command line, Return", {"bad.kvd"}, {}, "Return", cannotOpen + File("bad.kvd").string()},
        {"a damaged file on the command line, Escape", {"bad.kvd"}, {}, "Escape", cannotOpen + File("bad.kvd").string()},
        {"a damaged file on the command line, the close button", {"bad.kvd"}, {}, "alt+F4",
         cannotOpen + File("bad.kvd").string()},
        {"a damaged file by File > Open", {}, fileOpen, "Return", cannotOpen + File("bad.kvd").string()},
        {"the copy of a document open already", {"song.kvd", "~song.kvd"}, {}, "Return",
         cannotOpen + File("~song.kvd").string()},
        // Last: the work set aside is offered at every start after it.
        {"a backup that holds changes never saved", {"work.kvd"}, {}, "Escape",
         "CMainApp::OpenFile -- opened " + File("work.kvd").string()},
    };
    CopyTemplate("Piano.kvt", "work.kvd");
    LeaveCopy("String Quartet.kvt", File("~work.kvd"), File("work.kvd"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(StartUntilAMessage(c.args, c.act));
        ASSERT_NO_FATAL_FAILURE(AnswerAndEnd(c.key, c.after));
    }
    // The message was the one about the work never saved: it was set aside for the next start.
    std::vector<fs::path> kept;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_dir / "config" / "Tarnwick" / "Autosave"))
        kept.push_back(entry.path());
    EXPECT_EQ(kept.size(), 1u);
}

// The file of a document whose copy was kept is now a few bytes that begin as a RIFF MIDI file
// does, cut short: the copy opens all the same, whether Yes to the start's offer opens it or
// the user opens it by hand, and the program goes on.
TEST_F(OpenMessageProgramTest, ACopyWhoseFileIsNowCutShortOpens)
{
    std::ofstream(File("song.rmi"), std::ios::binary) << std::string("RIFF\x06\x00", 6);
    const std::string kept = "CMainApp::SaveChangedCopies -- 1 kept";

    SCOPED_TRACE("offered at the start");
    LeaveCopy("Piano.kvt", File("~song.rmi"), File("song.rmi"));
    // Beside a file opened lately, where the start looks for copies.
    ASSERT_TRUE(plat::Profile::instance().setString("Recent File List", "File1", File("song.rmi").string()));
    m_output.clear();
    ASSERT_TRUE(m_installed.Start(m_program, m_display, {}));
    ASSERT_TRUE(Wrote("MCRecovery::Offer -- ")) << Said();
    ASSERT_TRUE(m_manager.WaitForDialog(CMainApp::kApplication)) << "no offer in front" << Said();
    // Yes is the offer's default.
    ASSERT_TRUE(m_manager.Press("Return"));
    ASSERT_TRUE(m_manager.WaitForNoDialog()) << Said();
    ASSERT_EQ(m_program.state(), QProcess::Running) << Said();
    // The recovered document, changed as every recovered one is, is kept when the program is
    // asked to end.
    ASSERT_TRUE(Listening()) << Said();
    m_program.terminate();
    EXPECT_TRUE(Wrote(kept)) << "the recovered document did not open, or the program ended" << Said();
    End(m_program);

    SCOPED_TRACE("opened by hand");
    ASSERT_TRUE(plat::Profile::instance().setString("Recent File List", "File1", ""));
    fs::remove_all(m_dir / "config" / "Tarnwick" / "Autosave");
    plat::Profile::instance().removeValue("Settings\\Recovery", "Copies");
    LeaveCopy("Piano.kvt", File("~song.rmi"), File("song.rmi"));
    m_output.clear();
    ASSERT_TRUE(m_installed.Start(m_program, m_display, {"~song.rmi"}));
    EXPECT_TRUE(Wrote("CMainApp::OpenFile -- opened " + File("~song.rmi").string())) << Said();
    EXPECT_EQ(m_output.find("MCRecovery::Offer -- "), std::string::npos) << "offered, not opened by hand";
    ASSERT_TRUE(Listening()) << Said();
    m_program.terminate();
    EXPECT_TRUE(Wrote(kept)) << Said();
}

}  // namespace
