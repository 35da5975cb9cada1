// The program started over a settings file it cannot read in full, as a user meets it: the
// program starts with what could be read, the file as it was is kept beside the new one, and
// the user is told once where.

#include "app/program/CMainApp.h"
#include "app/tests/AppTestSupport.h"
#include "interface/tests/DocumentTestSupport.h"
#include "notabase/prefs/Preferences.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class SettingsStartupTest : public apptest::ProgramStartTest {
protected:
    void SetUp() override
    {
        apptest::ProgramStartTest::SetUp();
        m_file = WriteSettings(kDamaged);
    }

    // What the program stores so that it starts without its first-run windows, and a line that
    // is not a setting.
    static constexpr const char* kDamaged = "[Settings]\nFirstRun=0\nRunning=0\nNew\\AutoNew=0\n"
                                            "Tips\\ShowStartUp=0\nTips\\TipNumber=7\n"
                                            "this line was typed into the file by hand\n";

    std::string m_file;
};

TEST_F(SettingsStartupTest, ADamagedSettingsFileIsSetAsideAndSaidOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());

    const std::string aside = m_file + ".damaged";
    std::ifstream kept(aside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), kDamaged);
    EXPECT_EQ(LoadIntPreference("Settings\\Tips", "TipNumber", 1), 7) << "what could be read is kept";

    // Told in a message box once the program can show one; when an earlier start in this
    // process has already asked for them, as soon as the file was read.
    const std::vector<std::string> said = Said();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(aside), std::string::npos) << said[0];
}

}  // namespace
