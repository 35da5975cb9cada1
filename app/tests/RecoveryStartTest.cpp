// The whole program starting in a virtual display over settings and files that an earlier run,
// a crash or a hand left behind: what it finds that is no copy of its own, and what holds
// nothing new, never reaches the user, and only its own needless copies go. Skipped where Xvfb
// is not installed.

#include "app/tests/InstalledProgram.h"
#include "app/tests/VirtualDisplay.h"
#include "platform/core/Profile.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#ifndef QUAVIX_BIN
#define QUAVIX_BIN "."
#endif
#ifndef QUAVIX_TEST_PLUGINS
#define QUAVIX_TEST_PLUGINS "PlugIns"
#endif

namespace fs = std::filesystem;

namespace {

class RecoveryStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!VirtualDisplay::Installed())
            GTEST_SKIP() << "Xvfb is not installed (scripts/setup-deps.sh installs it)";
        ASSERT_TRUE(m_installed.Create("/tmp/quavix-recovery-start-XXXXXX"));
        // The program as installed: itself, the files beside it and the test view.
        m_installed.Install(QUAVIX_BIN, QUAVIX_TEST_PLUGINS);
        fs::copy(m_dir / "prog" / "Templates" / "Piano.kvt", m_dir / "files" / "first.kvd");
        ASSERT_TRUE(m_display.Start()) << "Xvfb did not come up";
    }

    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
    }

    fs::path File(const std::string& name) const { return m_dir / "files" / name; }
    fs::path Settings() const { return m_dir / "config" / "Tarnwick" / "Quavix.conf"; }

    // Starts the program with first.kvd, waits until it opened it (after whatever the start
    // offered), and ends it.
    void StartAndEnd()
    {
        ASSERT_TRUE(m_installed.Start(m_program, m_display, {"first.kvd"}));
        const std::string opened = "CMainApp::OpenFile -- opened " + File("first.kvd").string();
        InstalledProgram::WaitForOutput(m_program, opened, m_output, 20000);
        ASSERT_NE(m_output.find(opened), std::string::npos) << "a question in the way? " << m_output;
        // What the start did is on the disk by now; how the program ends has no part in it.
        m_program.kill();
        ASSERT_TRUE(m_program.waitForFinished(20000));
    }

    InstalledProgram m_installed;
    const fs::path& m_dir = m_installed.Dir();
    VirtualDisplay m_display;
    std::string m_output;
    QProcess m_program;
};

TEST_F(RecoveryStartTest, WhatIsNoCopyOfTheProgramsIsLeftAloneAndNeedlessCopiesGo)
{
    // A settings file edited or damaged to name the user's own files as copies left behind.
    std::ofstream(File("notes.txt")) << "my notes\n";
    std::ofstream(File("~notes.txt")) << "older notes\n";
    // A crash left a backup beside a file opened lately, holding the file as it is.
    fs::copy_file(File("first.kvd"), File("song.kvd"));
    fs::copy_file(File("first.kvd"), File("~song.kvd"));
    ASSERT_TRUE(plat::Profile::instance().setString(
        "Settings\\Recovery", "Copies",
        "0\t" + File("notes.txt").string() + "\tnotes.txt\t\n" + "0\t" + File("~notes.txt").string() +
            "\tnotes.txt\t" + File("notes.txt").string() + "\n"));
    ASSERT_TRUE(plat::Profile::instance().setString("Recent File List", "File1", File("song.kvd").string()));

    StartAndEnd();

    EXPECT_EQ(InstalledProgram::ReadFile(File("notes.txt")), "my notes\n");
    EXPECT_EQ(InstalledProgram::ReadFile(File("~notes.txt")), "older notes\n");
    EXPECT_FALSE(fs::exists(File("~song.kvd")));
    EXPECT_TRUE(fs::exists(File("song.kvd")));
    const std::string settings = InstalledProgram::ReadFile(Settings());
    EXPECT_EQ(settings.find("notes.txt"), std::string::npos) << settings;
    EXPECT_FALSE(fs::exists(m_dir / "config" / "Tarnwick" / "Autosave" / "~notes.txt.kvd"));
}

}  // namespace
