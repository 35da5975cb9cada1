// The installed program started as a process of its own in a virtual display, over what lies
// on the disk at start-up: crash reports that may or may not be of this profile's last run,
// and settings that name a library out of the program's folder. Skipped where Xvfb is not
// installed.

#include "app/tests/InstalledProgramTest.h"
#include "app/tests/WindowManager.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#ifndef QUAVIX_MARK_ON_LOAD
#define QUAVIX_MARK_ON_LOAD "libMarkOnLoad.so"
#endif
#ifndef QUAVIX_CRASHING_PLUGIN
#define QUAVIX_CRASHING_PLUGIN "PlugIns/libCrashingPlugin.so"
#endif
#ifndef QUAVIX_APP_FIXTURES
#define QUAVIX_APP_FIXTURES "fixtures"
#endif

namespace fs = std::filesystem;

namespace {

class StartupProgramTest : public InstalledProgramTest {
protected:
    void SetUp() override
    {
        // The program lies four folders below base, so that "../../../../" from its folder
        // leads to base and never out of the test's own folder.
        char base[] = "/tmp/quavix-startup-XXXXXX";
        ASSERT_NE(::mkdtemp(base), nullptr);
        m_base = base;
        fs::create_directories(m_base / "opt" / "quavix");
        InstallAndStartDisplay((m_base / "opt" / "quavix" / "user-XXXXXX").string());
        if (IsSkipped() || HasFatalFailure())
            return;
        m_installed.UseRuntimeHere();
    }

    void TearDown() override
    {
        InstalledProgramTest::TearDown();
        if (!m_base.empty()) {
            std::error_code ignored;
            fs::remove_all(m_base, ignored);
        }
    }

    // Starts the installed program without arguments; its output so far is forgotten.
    void Start(const QProcessEnvironment& extra = {})
    {
        m_output.clear();
        ASSERT_TRUE(m_installed.Start(m_program, m_display, {}, extra));
    }

    // Waits (at most 20 s) until the program printed text.
    bool WaitForOutput(const std::string& text)
    {
        return InstalledProgram::WaitForOutput(m_program, text, m_output, 20000);
    }

    // Ends the program as a crash or a power cut would: at once, with nothing of its own run.
    void Kill()
    {
        m_program.kill();
        ASSERT_TRUE(m_program.waitForFinished(10000));
        ASSERT_EQ(m_program.exitStatus(), QProcess::CrashExit);
    }

    // The start-up goes on to its end: a notice would hold it until answered.
    void ExpectNoNotice()
    {
        ASSERT_TRUE(WaitForOutput("CMainApp::InitComponents -- One moment please...")) << m_output;
        EXPECT_EQ(m_output.find("CMainApp::OfferBugReport -- told"), std::string::npos) << m_output;
    }

    // The user is told of report, and the start-up waits for the answer.
    void ExpectNotice(const fs::path& report)
    {
        ASSERT_TRUE(WaitForOutput("CMainApp::OfferBugReport -- told of " + report.string())) << m_output;
        EXPECT_FALSE(InstalledProgram::WaitForOutput(m_program, "Loading Components...", m_output, 1500)) << m_output;
        EXPECT_EQ(m_program.state(), QProcess::Running);
    }

    static void Append(const fs::path& file, const std::string& text)
    {
        std::ofstream(file, std::ios::app) << text;
    }

    fs::path m_base;
};

// A crash report is the user's own: the program writes it into the user's settings folder,
// never beside the program, where every user's and session's crashes meet. The user is told of
// it only when it holds a report of this profile's last run, and answers the notice with a key.
TEST_F(StartupProgramTest, TheCrashNoticeIsAboutThisProfilesOwnLastRun)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers take the fatal signals for their own reports";
#endif
    if (!WindowManager::Installed())
        GTEST_SKIP() << "the window manager or xdotool is not installed (scripts/setup-deps.sh installs them)";
    WindowManager manager;
    ASSERT_TRUE(manager.Start(m_display, m_dir / "desktop")) << "the window manager did not come up";
    const fs::path shared = m_dir / "prog" / "BugReport";
    const fs::path own = m_dir / "config" / "Tarnwick" / "BugReport";
    Append(shared, "a report of some other user's run\n");

    // A fresh profile has no last run.
    SCOPED_TRACE("a fresh profile");
    Start();
    ExpectNoNotice();
    Kill();

    // That run did not end; another user's run crashed after it began.
    Append(shared, "\n\n" + std::string(68, '=') + "\nOmbrelune Bug Report\nQuavix (ver 6.06)\n"
                   "Exception code: 000b0001 ACCESS_VIOLATION\n");
    SCOPED_TRACE("another user's report after a killed run");
    Start();
    ExpectNoNotice();
    Kill();

    // This profile's run crashes: a plug-in crashes as it loads. The next start, without it,
    // tells of the report in the user's folder.
    const fs::path plugin = m_dir / "prog" / "PlugIns" / "libCrashingPlugin.so";
    fs::copy(fs::path(QUAVIX_CRASHING_PLUGIN), plugin);
    const std::string sharedBefore = InstalledProgram::ReadFile(shared);
    Start();
    ASSERT_TRUE(m_program.waitForFinished(20000));
    ASSERT_EQ(m_program.exitStatus(), QProcess::CrashExit) << m_program.readAll().toStdString();
    fs::remove(plugin);
    EXPECT_EQ(InstalledProgram::ReadFile(shared), sharedBefore) << "a report beside the program";
    ASSERT_TRUE(fs::exists(own));
    SCOPED_TRACE("a report of the crashed run");
    Start();
    ExpectNotice(own);
    // The user answers the notice with a key, and the start goes on.
    ASSERT_TRUE(manager.WaitForDialog("Quavix")) << m_output;
    ASSERT_TRUE(manager.Press("Return"));
    ASSERT_TRUE(WaitForOutput("CMainApp::InitComponents -- One moment please...")) << m_output;
    // Killed: this run did not end either, and left no report.
    Kill();

    // The report is of the run before the killed one.
    SCOPED_TRACE("a report of an earlier run");
    Start();
    ExpectNoNotice();

    // A run that ends as the user ends it leaves no notice either.
    ASSERT_TRUE(WaitForOutput("main -- a request to end is heard: 1")) << m_output;
    m_program.terminate();
    ASSERT_TRUE(m_program.waitForFinished(20000));
    m_output += m_program.readAll().toStdString();
    ASSERT_EQ(m_program.exitStatus(), QProcess::NormalExit) << m_output;
    ASSERT_EQ(m_program.exitCode(), 0) << m_output;
    SCOPED_TRACE("after a run that ended");
    Start();
    ExpectNoNotice();
}

// A settings value that names a library by a path out of the program's folder loads nothing:
// the library there, which would leave a mark when loaded, is never loaded.
TEST_F(StartupProgramTest, ABackgroundLibraryNamedByAPathIsNeverLoaded)
{
    const fs::path evil = m_base / "elsewhere" / "evil.so";
    fs::create_directories(evil.parent_path());
    fs::copy_file(QUAVIX_MARK_ON_LOAD, evil);
    ASSERT_EQ(fs::weakly_canonical(m_dir / "prog" / "../../../../elsewhere/evil.so"), fs::weakly_canonical(evil));
    // The library does leave its mark when something loads it.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("QUAVIX_TEST_MARK", (m_base / "probe").c_str(), 1);
        ::_exit(::dlopen(evil.c_str(), RTLD_NOW) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(fs::exists(m_base / "probe")) << "the library leaves no mark";

    fs::copy_file(fs::path(QUAVIX_APP_FIXTURES) / "background-module-elsewhere.conf",
                  m_dir / "config" / "Tarnwick" / "Quavix.conf", fs::copy_options::overwrite_existing);
    QProcessEnvironment mark;
    mark.insert("QUAVIX_TEST_MARK", QString::fromStdString((m_base / "mark").string()));
    Start(mark);
    ASSERT_TRUE(WaitForOutput("CMainApp::InitComponents -- One moment please...")) << m_output;
    // The background is loaded when the frame first paints.
    const std::string refused = "CClientWnd::LoadPicture -- refused the background module ../../../../elsewhere/evil.so";
    for (int wait = 0; wait < 100 && !fs::exists(m_base / "mark") && m_output.find(refused) == std::string::npos; ++wait)
        InstalledProgram::WaitForOutput(m_program, refused, m_output, 100);
    const std::string maps = InstalledProgram::ReadFile("/proc/" + std::to_string(m_program.processId()) + "/maps");
    ASSERT_NE(maps.find("Quavix"), std::string::npos) << "the program's own map";
    EXPECT_EQ(maps.find("evil.so"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_base / "mark"));
    EXPECT_NE(m_output.find(refused), std::string::npos) << m_output;
}

}  // namespace
