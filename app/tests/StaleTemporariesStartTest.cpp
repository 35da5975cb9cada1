// The whole program starting in a virtual display after saves that were killed in the middle:
// what they left beside the files opened lately, among the recovery copies and in any other
// folder goes, what a live writer holds and what only looks like it stays. Skipped where Xvfb
// is not installed.

#include "app/tests/InstalledProgramTest.h"
#include "platform/core/Profile.h"
#include "platform/core/ReplacingFile.h"
#include "platform/core/TemporaryRecord.h"
#include "platform/core/tests/support/FolderEntries.h"
#include "platform/storage/Storage.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A process that saves a document to path, a name no file has, and is killed once part of the
// file is written.
void KilledWhileSaving(const fs::path& path)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::vector<uint8_t> block(4096, 0x5a);
        plat::Storage::write(
            path.string(), "Contents",
            [&block](plat::ByteStream& out) {
                for (int i = 0; i < 64; ++i)
                    out.write(block.data(), block.size());
            },
            [](uint64_t written) {
                if (written >= 65536)
                    ::kill(::getpid(), SIGKILL);
            });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << path;
    ASSERT_FALSE(fs::exists(path)) << "never made";
}

class StaleTemporariesStartTest : public InstalledProgramTest {
protected:
    void SetUp() override
    {
        InstallAndStartDisplay("/tmp/quavix-stale-start-XXXXXX");
        if (IsSkipped() || HasFatalFailure())
            return;
        CopyTemplate("Piano.kvt", "first.kvd");
    }
};

TEST_F(StaleTemporariesStartTest, TheStartRemovesWhatKilledSavesLeftAndNothingElse)
{
    // A piece opened lately in a folder of its own, reached through a link.
    const fs::path music = m_dir / "files" / "music";
    const fs::path autosave = m_dir / "config" / "Tarnwick" / "Autosave";
    fs::create_directories(music);
    fs::create_directories(autosave);
    fs::copy(m_dir / "files" / "first.kvd", music / "piece.kvd");
    fs::create_symlink(music / "piece.kvd", m_dir / "files" / "piece link.kvd");
    ASSERT_TRUE(plat::Profile::instance().setString("Recent File List", "File1",
                                                    (m_dir / "files" / "piece link.kvd").string()));

    // Saves As to new names and an auto-save of a new copy, each killed in the middle.
    KilledWhileSaving(music / "piece 2.kvd");
    KilledWhileSaving(music / "piece 3.kvd");
    KilledWhileSaving(autosave / "~Untitled 1.kvd");
    // A save under way in another process, and the user's names that only look like a
    // temporary's.
    plat::ReplacingFile live((music / "piece.kvd").string());
    live.writeAt(0, "being written", 13);
    for (const char* name : {".quavix-0123456789ABCDEF-Ab12Cd", ".quavix-0123456789abcdef-Ab12C", ".quavix-notes",
                             "quavix-0123456789abcdef-Ab12Cd"})
        std::ofstream(music / name) << "the user's";
    std::ofstream(autosave / ".quavix-notes") << "the user's";

    const std::vector<std::string> musicBefore = folderEntries(music);
    const std::vector<std::string> autosaveBefore = folderEntries(autosave);
    std::vector<std::string> musicAfter, autosaveAfter;
    const auto temporary = [](const std::string& name) {
        return name.rfind(".quavix-", 0) == 0 && name.size() == 31 && name != ".quavix-0123456789ABCDEF-Ab12Cd";
    };
    const std::string held = fs::path(live.temporaryPath()).filename().string();
    for (const std::string& name : musicBefore) {
        if (!temporary(name) || name == held)
            musicAfter.push_back(name);
    }
    for (const std::string& name : autosaveBefore) {
        if (!temporary(name))
            autosaveAfter.push_back(name);
    }
    ASSERT_EQ(musicBefore.size(), musicAfter.size() + 2) << "the killed saves left their temporaries";
    ASSERT_EQ(autosaveBefore.size(), autosaveAfter.size() + 1);

    ASSERT_NO_FATAL_FAILURE(OpenAndKill("first.kvd"));

    EXPECT_EQ(folderEntries(music), musicAfter) << m_output;
    EXPECT_EQ(folderEntries(autosave), autosaveAfter) << m_output;
    EXPECT_EQ(InstalledProgram::ReadFile(music / ".quavix-notes"), "the user's");
    // The live writer is still whole and still replaces its file.
    live.writeAt(13, "!", 1);
    live.commit();
    EXPECT_EQ(InstalledProgram::ReadFile(music / "piece.kvd"), "being written!");
}

// A Save As into a folder that holds no file opened lately, killed in the middle, left its
// temporary where nothing points to: its record leads the start to it. A save under way there
// in another process keeps its temporary and its record.
TEST_F(StaleTemporariesStartTest, TheStartFindsWhatAKilledSaveLeftInAFolderOfNoRecentFile)
{
    const fs::path elsewhere = m_dir / "elsewhere" / "new pieces";
    fs::create_directories(elsewhere);
    KilledWhileSaving(elsewhere / "new piece.kvd");
    const std::vector<std::string> records = folderEntries(plat::TemporaryRecord::folder());
    ASSERT_EQ(folderEntries(elsewhere).size(), 1u) << "the killed save's temporary";
    ASSERT_EQ(records.size(), 1u) << "and its record";
    plat::ReplacingFile live((elsewhere / "other piece.kvd").string());
    live.writeAt(0, "being written", 13);
    std::vector<std::string> liveRecord = folderEntries(plat::TemporaryRecord::folder());
    std::erase(liveRecord, records[0]);
    ASSERT_EQ(liveRecord.size(), 1u);

    ASSERT_NO_FATAL_FAILURE(OpenAndKill("first.kvd"));

    EXPECT_EQ(folderEntries(elsewhere), (std::vector<std::string>{fs::path(live.temporaryPath()).filename().string()}))
        << m_output;
    EXPECT_EQ(folderEntries(plat::TemporaryRecord::folder()), liveRecord);
    live.commit();
    EXPECT_EQ(InstalledProgram::ReadFile(elsewhere / "other piece.kvd"), "being written");
    EXPECT_TRUE(folderEntries(plat::TemporaryRecord::folder()).empty());
}

}  // namespace
