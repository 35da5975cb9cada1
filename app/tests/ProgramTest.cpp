// The whole program in a virtual display: started with a document, handed a second copy's
// command line, closed by a request to end. Skipped where Xvfb is not installed.

#include "app/program/CMainApp.h"
#include "app/tests/InstalledProgramTest.h"
#include "platform/core/ReplacingFile.h"
#include "platform/ui/window/InstanceChannel.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#ifndef QUAVIX_CRASHING_PLUGIN
#define QUAVIX_CRASHING_PLUGIN "PlugIns/libCrashingPlugin.so"
#endif

namespace fs = std::filesystem;

namespace {

class ProgramTest : public InstalledProgramTest {
protected:
    void SetUp() override
    {
        InstallAndStartDisplay("/tmp/quavix-program-XXXXXX");
        if (IsSkipped() || HasFatalFailure())
            return;
        CopyTemplate("Piano.kvt", "first.kvd");
        CopyTemplate("String Quartet.kvt", "second song.kvd");
        m_installed.UseRuntimeHere();
    }

    void TearDown() override
    {
        End(m_first);
        End(m_second);
        InstalledProgramTest::TearDown();
    }

    void Start(QProcess& process, const QStringList& args, const QProcessEnvironment& extra = {})
    {
        ASSERT_TRUE(m_installed.Start(process, m_display, args, extra));
    }

    // Waits (at most 20 s) until the process printed text; everything it printed so far.
    bool WaitForOutput(QProcess& process, const std::string& text)
    {
        return InstalledProgram::WaitForOutput(process, text, m_output, 20000);
    }

    QProcess m_first;
    QProcess m_second;
};

TEST_F(ProgramTest, OneCopyTakesTheOtherCopysFilesAndEndsCleanly)
{
    const std::string first = (m_dir / "files" / "first.kvd").string();
    Start(m_first, {"first.kvd"});
    ASSERT_TRUE(WaitForOutput(m_first, "CMainApp::OpenFile -- opened " + first)) << m_output;
    ASSERT_TRUE(WaitForOutput(m_first, "CMainApp::InitComponents -- One moment please...")) << m_output;
    const std::string order = m_output;
    const size_t components = order.find("Loading Components...");
    const size_t sequencer = order.find("InitSequencer: 25");
    const size_t plugins = order.find("Loading Plugins...");
    const size_t loaded = order.find("CPlugin::Initialize: 1");
    EXPECT_TRUE(components < sequencer && sequencer < plugins && plugins < loaded) << order;
    EXPECT_LT(order.find("One moment please..."), order.find("CMainApp::OpenFile")) << "files open last";
    EXPECT_TRUE(plat::ui::InstanceChannel::isRunning(ProgramKey()));

    // A second copy, started in the files' folder with a name that holds a blank, hands the
    // name over whole and made absolute, and ends without a window.
    Start(m_second, {"second song.kvd"});
    ASSERT_TRUE(m_second.waitForFinished(15000));
    EXPECT_EQ(m_second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_second.exitCode(), 0);
    EXPECT_NE(m_second.readAll().toStdString().find("handed over: 1"), std::string::npos);
    EXPECT_TRUE(WaitForOutput(m_first, "CMainApp::OpenFile -- opened " + (m_dir / "files" / "second song.kvd").string()))
        << m_output;

    const std::string settings = InstalledProgram::ReadFile((m_dir / "config" / "Tarnwick" / "Quavix.conf").string());
    EXPECT_NE(settings.find("Running=1"), std::string::npos) << settings;

    // A request to end closes the frame as the user would.
    m_first.terminate();
    ASSERT_TRUE(m_first.waitForFinished(20000));
    m_output += m_first.readAll().toStdString();
    EXPECT_EQ(m_first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_first.exitCode(), 0) << m_output;
    const std::string after = InstalledProgram::ReadFile((m_dir / "config" / "Tarnwick" / "Quavix.conf").string());
    EXPECT_NE(after.find("Running=0"), std::string::npos) << after;
    EXPECT_NE(after.find("File2=" + first), std::string::npos) << "the recent files, newest first: " << after;
    EXPECT_FALSE(plat::ui::InstanceChannel::isRunning(ProgramKey()));
}

TEST_F(ProgramTest, LosingTheDisplayKeepsTheChangedDocumentAndEndsCleanly)
{
    QProcessEnvironment edits;
    edits.insert("QUAVIX_TEST_VIEW_EDITS", "first.kvd");
    Start(m_first, {"first.kvd"}, edits);
    ASSERT_TRUE(WaitForOutput(m_first, "TestView -- changed first.kvd")) << m_output;
    // A document the user did not change leaves nothing behind.
    const std::string second = (m_dir / "files" / "second song.kvd").string();
    Start(m_second, {"second song.kvd"});
    ASSERT_TRUE(m_second.waitForFinished(15000));
    ASSERT_TRUE(WaitForOutput(m_first, "CMainApp::OpenFile -- opened " + second)) << m_output;
    ASSERT_TRUE(WaitForOutput(m_first, "CMainApp::InitComponents -- One moment please...")) << m_output;

    ASSERT_TRUE(m_display.Kill());
    ASSERT_TRUE(m_first.waitForFinished(20000));
    m_output += m_first.readAll().toStdString();
    EXPECT_EQ(m_first.exitStatus(), QProcess::NormalExit) << m_output;
    EXPECT_EQ(m_first.exitCode(), 0) << m_output;
    EXPECT_NE(m_output.find("DisplayLoss -- the display is gone"), std::string::npos) << m_output;
    for (const fs::path& report : {m_dir / "prog" / "BugReport", m_dir / "config" / "Tarnwick" / "BugReport"})
        EXPECT_FALSE(fs::exists(report)) << report;

    // The changed document's copy is where auto-save puts it, recorded for the next start.
    const fs::path copy = m_dir / "files" / "~first.kvd";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_GT(fs::file_size(copy), 0u);
    const std::string settings = InstalledProgram::ReadFile((m_dir / "config" / "Tarnwick" / "Quavix.conf").string());
    EXPECT_NE(settings.find("Running=0"), std::string::npos) << settings;
    EXPECT_NE(settings.find(copy.string()), std::string::npos) << settings;
    EXPECT_FALSE(fs::exists(m_dir / "files" / "~second song.kvd"));
}

// Told to end from outside (a session logging out) with a changed document, the program keeps
// the document's copy before it asks whether to save: the kill that follows when nobody answers
// in time loses nothing.
TEST_F(ProgramTest, AskedToEndItKeepsTheChangedDocumentBeforeAskingToSave)
{
    QProcessEnvironment edits;
    edits.insert("QUAVIX_TEST_VIEW_EDITS", "first.kvd");
    Start(m_first, {"first.kvd"}, edits);
    ASSERT_TRUE(WaitForOutput(m_first, "TestView -- changed first.kvd")) << m_output;
    ASSERT_TRUE(WaitForOutput(m_first, "main -- a request to end is heard: 1")) << m_output;
    const fs::path copy = m_dir / "files" / "~first.kvd";
    const fs::path settingsFile = m_dir / "config" / "Tarnwick" / "Quavix.conf";
    ASSERT_TRUE(!fs::exists(copy) || InstalledProgram::ReadFile(settingsFile.string()).find(copy.string()) == std::string::npos)
        << "no copy is recorded before the request";

    m_first.terminate();
    ASSERT_TRUE(WaitForOutput(m_first, "CMainApp::SaveChangedCopies -- 1 kept")) << m_output;
    // The question waits for an answer that never comes.
    EXPECT_FALSE(m_first.waitForFinished(1500)) << m_output;
    m_first.kill();
    ASSERT_TRUE(m_first.waitForFinished(5000));

    ASSERT_TRUE(fs::exists(copy));
    EXPECT_GT(fs::file_size(copy), 0u);
    std::ifstream in(copy, std::ios::binary);
    char signature[8] = {};
    in.read(signature, sizeof signature);
    EXPECT_EQ(std::string(signature, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        << "a whole native document";
    EXPECT_NE(InstalledProgram::ReadFile(settingsFile.string()).find(copy.string()), std::string::npos) << "recorded for the next start";
}

// A plug-in that crashes while it starts ends the program with a report that names it, so the
// user can tell which library to take away.
TEST_F(ProgramTest, APlugInThatCrashesAsItLoadsIsNamedInTheReport)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers take the fatal signals for their own reports";
#endif
    const fs::path plugin = m_dir / "prog" / "PlugIns" / "libCrashingPlugin.so";
    fs::copy(fs::path(QUAVIX_CRASHING_PLUGIN), plugin);
    Start(m_first, {});
    ASSERT_TRUE(m_first.waitForFinished(20000));
    m_output += m_first.readAll().toStdString();
    EXPECT_EQ(m_first.exitStatus(), QProcess::CrashExit) << m_output;
    const std::string report = InstalledProgram::ReadFile((m_dir / "config" / "Tarnwick" / "BugReport").string());
    EXPECT_NE(report.find("While loading the plug-in " + plugin.string() + "\n"), std::string::npos) << report;
}

// Started on a link to a link to a document, the program opens the file at the end of the chain
// and removes what saves of it that were killed left beside it, but not a save under way.
TEST_F(ProgramTest, ADocumentOpenedThroughLinksLosesTheTemporariesOfKilledSaves)
{
    const fs::path files = m_dir / "files";
    fs::create_directories(files / "music");
    fs::rename(files / "first.kvd", files / "music" / "real.kvd");
    fs::create_symlink("music/real.kvd", files / "middle.kvd");
    fs::create_symlink(files / "middle.kvd", files / "link.kvd");
    const std::string real = fs::canonical(files / "music" / "real.kvd").string();
    const std::string prefix = plat::ReplacingFile::temporaryPrefix(real);
    for (const char* end : {"Stale1", "Stale2", "Held01"})
        std::ofstream(prefix + end) << "part of a save";
    const int held = ::open((prefix + "Held01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    Start(m_first, {"link.kvd"});
    ASSERT_TRUE(WaitForOutput(m_first, "CMainApp::OpenFile -- opened " + (files / "link.kvd").string())) << m_output;
    EXPECT_NE(m_output.find("removed " + prefix + "Stale1"), std::string::npos) << m_output;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(files / "music"))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    // The backup copy beside the file at the end of the chain shows that file is the one open.
    EXPECT_EQ(left, (std::vector<std::string>{fs::path(prefix + "Held01").filename().string(), "real.kvd", "~real.kvd"}));
    EXPECT_FALSE(fs::exists(files / "~link.kvd"));
    EXPECT_FALSE(fs::exists(files / "~middle.kvd"));
    ::close(held);
    m_first.terminate();
    ASSERT_TRUE(m_first.waitForFinished(20000));
    EXPECT_TRUE(fs::is_symlink(files / "link.kvd"));
    EXPECT_TRUE(fs::is_symlink(files / "middle.kvd"));
}

}  // namespace
