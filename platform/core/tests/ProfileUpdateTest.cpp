// One value read, changed and written back as one step by several processes that share the
// settings file: no process's change is lost to another's.

#include "platform/core/Profile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace plat {
namespace {

namespace fs = std::filesystem;

// SetUp points Profile at a new folder under the system temp directory, and TearDown deletes it,
// so no test sees another test's values.
class ProfileUpdateTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "profile-update-XXXXXX").string();
        // mkdtemp fills in the six X's in place and creates the folder, returning nullptr on
        // failure.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        Profile::setFolder(m_folder.string());
        Profile::setApplication("ProfileUpdateTest");
    }
    void TearDown() override
    {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // Adds a line to the value.
    static bool AddLine(const std::string& line)
    {
        // The callback appends the line and a newline to the stored text, or to "" if none is
        // stored: stored "first\n" plus line "0.0" gives "first\n0.0\n".
        return Profile::instance().updateString("Shared", "Lines", [&line](const std::optional<std::string>& stored) {
            return std::optional<std::string>(stored.value_or("") + line + "\n");
        });
    }

    fs::path m_folder;
};

TEST_F(ProfileUpdateTest, ChangesOfProcessesSharingTheFileAreAllKept)
{
    // The parent writes before forking, so every child finds "first" already stored.
    ASSERT_TRUE(AddLine("first"));
    constexpr int kProcesses = 4;
    constexpr int kLines = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool ok = true;
            // AddLine is evaluated before "&& ok" so one failed add does not skip the rest; _exit
            // ends the child without running the test framework's exit handling.
            for (int i = 0; i < kLines; ++i)
                ok = AddLine(std::to_string(p) + "." + std::to_string(i)) && ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // What the other processes wrote is read back before this one's next change.
    ASSERT_TRUE(AddLine("last"));
    std::istringstream text(Profile::instance().getString("Shared", "Lines").value_or(""));
    std::set<std::string> lines;
    for (std::string line; std::getline(text, line);)
        lines.insert(line);
    // Four processes times 25 lines, plus "first" and "last", gives 102 distinct lines; a lost
    // update would leave fewer.
    EXPECT_EQ(lines.size(), size_t(kProcesses * kLines + 2));
    EXPECT_TRUE(lines.count("first") && lines.count("last") && lines.count("3.24"));
}

TEST_F(ProfileUpdateTest, NothingRemovesTheValueAndAnUnchangedValueIsNotWritten)
{
    ASSERT_TRUE(AddLine("one"));
    const fs::path file = Profile::instance().filePath();
    // The file's write time is taken here so the unchanged update below can be checked against it.
    const auto written = fs::last_write_time(file);
    EXPECT_TRUE(Profile::instance().updateString("Shared", "Lines", [](const std::optional<std::string>& stored) {
        return stored;
    }));
    EXPECT_EQ(fs::last_write_time(file), written);
    // Returning an empty optional removes the value rather than storing an empty one.
    EXPECT_TRUE(Profile::instance().updateString("Shared", "Lines", [](const std::optional<std::string>&) {
        return std::optional<std::string>();
    }));
    EXPECT_FALSE(Profile::instance().contains("Shared", "Lines"));
}

TEST_F(ProfileUpdateTest, TheFirstUpdateMakesTheSettingsFolder)
{
    // Neither folder level exists yet, so the update itself must create both before it can write.
    Profile::setFolder((m_folder / "not" / "there").string());
    EXPECT_TRUE(AddLine("one"));
    EXPECT_EQ(Profile::instance().getString("Shared", "Lines"), "one\n");
}

TEST_F(ProfileUpdateTest, AFileThatCannotBeWrittenIsReported)
{
    // A file where the settings folder should be: nothing below it can be written.
    std::ofstream(m_folder / "plain") << "not a folder";
    // The settings folder path is a regular file, so the write fails: the update returns false and
    // no value is stored.
    Profile::setFolder((m_folder / "plain").string());
    EXPECT_FALSE(AddLine("lost"));
    EXPECT_FALSE(Profile::instance().contains("Shared", "Lines"));
}

}  // namespace
}  // namespace plat
