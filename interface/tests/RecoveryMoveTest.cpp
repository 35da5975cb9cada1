// A copy left beside its document, moved into the folder of copies by a start as across file
// systems (the rename refused), with the start killed at a chosen point of the move: what is
// left is the source or the whole copy, and the next start offers that one copy, whole, and
// leaves nothing half made.

#include "interface/document/MCCopyDescription.h"
#include "interface/document/MCRecovery.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/Profile.h"
#include "platform/core/ReplacingFile.h"
#include "platform/core/TemporaryRecord.h"
#include "platform/core/tests/support/FolderEntries.h"
#include "platform/core/tests/support/ScopedProfileFolder.h"
#include "platform/storage/Storage.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Step = MCRecovery::MoveStep;

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The id of a process that ran and has ended.
long endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

class RecoveryMoveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/quavix-recovery-move-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_dir = folder;
    }
    void TearDown() override
    {
        MCRecovery::SetMoveProbe({});
        fs::remove_all(m_dir);
    }

    std::string Song() const { return (m_dir / "song.kvd").string(); }
    std::string Source() const { return (m_dir / "~song.kvd").string(); }

    // The copy of song.kvd that a program which ended left beside it, with some 300 kB of
    // work that its file does not hold; its bytes.
    std::string LeaveCopy() const
    {
        const std::vector<uint8_t> saved(1000, 7);
        plat::Storage::write(Song(), {{"Contents", saved}});
        std::vector<uint8_t> work(300 * 1024);
        for (size_t i = 0; i < work.size(); ++i)
            work[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
        MCCopyDescription description = MCCopyDescription::Now("song.kvd", Song(), plat::FileIdentity::of(Song()));
        description.pid = endedProcess();
        const std::string text = description.Text();
        plat::Storage::write(Source(), {{"Contents", work},
                                        {MCCopyDescription::kStream,
                                         std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()),
                                                                  text.size())}});
        return readBytes(Source());
    }

    // A start in a child process whose move into the folder copies, killed before step once
    // bytes were copied (with no step, the start ends as it does).
    void StartKilledAt(std::optional<Step> step, uint64_t bytes) const
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit core{0, 0};
            ::setrlimit(RLIMIT_CORE, &core);
            MCRecovery::SetMoveProbe({false, [step, bytes](Step now, uint64_t copied) {
                                          if (step && now == *step && copied >= bytes)
                                              ::raise(SIGKILL);
                                      }});
            MCRecovery::Left({Song()});
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (step)
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the start ended before the kill";
        else
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // What a start does before it looks for copies: it removes the temporaries of writers that
    // ended.
    static void RemoveStaleTemporaries()
    {
        plat::ReplacingFile::removeStaleRecorded();
        plat::ReplacingFile::removeStaleIn(MCRecovery::Folder());
    }

    ScopedProfileFolder m_settings;
    fs::path m_dir;
};

TEST_F(RecoveryMoveTest, AStartKilledDuringAMoveLeavesTheSourceOrTheWholeCopy)
{
    struct Case {
        const char* what;
        std::optional<Step> step;
        // Where in the copy, as a part of its size.
        double part;
    };
    const Case cases[] = {
        {"before the first block", Step::copy, 0},
        {"a third of the way", Step::copy, 1.0 / 3},
        {"three quarters of the way", Step::copy, 0.75},
        {"before the copy takes its name", Step::name, 0},
        {"after the copy took its name, before the source goes", Step::removeSource, 0},
        {"nowhere", std::nullopt, 0},
    };
    const fs::path folder = MCRecovery::Folder();
    const fs::path copy = folder / "~song.kvd";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        plat::Profile::instance().removeValue("Settings\\Recovery", "Copies");
        const std::string work = LeaveCopy();
        ASSERT_GT(work.size(), 300u * 1024);

        ASSERT_NO_FATAL_FAILURE(StartKilledAt(c.step, static_cast<uint64_t>(c.part * double(work.size()))));
        if (fs::exists(Source()))
            EXPECT_TRUE(readBytes(Source()) == work) << "the source changed";
        else
            EXPECT_TRUE(readBytes(copy) == work) << "the source went before its copy was whole";

        // The next start, on the same file systems.
        RemoveStaleTemporaries();
        MCRecovery::SetMoveProbe({false, {}});
        const std::vector<MCRecovery::Copy> left = MCRecovery::Left({Song()});
        MCRecovery::SetMoveProbe({});
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].path, copy.string());
        EXPECT_EQ(left[0].description.title, "song.kvd");
        EXPECT_TRUE(readBytes(copy) == work) << "the copy offered is not whole";
        EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"~song.kvd"}) << "nothing half made";
        EXPECT_EQ(folderEntries(m_dir), std::vector<std::string>{"song.kvd"});
        EXPECT_TRUE(!fs::exists(plat::TemporaryRecord::folder()) || fs::is_empty(plat::TemporaryRecord::folder()));
    }
}

}  // namespace
