// An exception that escapes the handling of an event, in a program with the program's
// application object, in a virtual display with a window manager: the user is told in a box,
// answers it with a key press, and the program goes on. The report the message names is
// there and tells of the exception, and names no run, so that the next start does not say the
// program ended unexpectedly. Skipped where Xvfb or the window manager is not installed.

#include "app/core/CBugReport.h"
#include "app/tests/InstalledProgram.h"
#include "app/tests/VirtualDisplay.h"
#include "app/tests/WindowManager.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef QUAVIX_EXCEPTION_IN_EVENT_HANDLER
#define QUAVIX_EXCEPTION_IN_EVENT_HANDLER "ExceptionInEventHandler"
#endif

namespace fs = std::filesystem;

namespace {

class ExceptionInEventHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!VirtualDisplay::Installed() || !WindowManager::Installed())
            GTEST_SKIP() << "Xvfb, the window manager or xdotool is not installed (scripts/setup-deps.sh installs them)";
        std::string folder = "/tmp/quavix-event-exception-XXXXXX";
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        m_dir = folder;
        ASSERT_TRUE(m_display.Start()) << "Xvfb did not come up";
        ASSERT_TRUE(m_manager.Start(m_display, m_dir / "desktop")) << "the window manager did not come up\n"
                                                                 << m_manager.Output();
    }

    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }

    bool Wrote(const std::string& text) { return InstalledProgram::WaitForOutput(m_program, text, m_output, 60000); }

    std::string Said() { return "\n" + (m_output += m_program.readAll().toStdString()); }

    fs::path m_dir;
    VirtualDisplay m_display;
    WindowManager m_manager;
    QProcess m_program;
    std::string m_output;
};

TEST_F(ExceptionInEventHandlerTest, TheUserIsToldOfAReportThatIsThereAndTheProgramGoesOn)
{
    const fs::path report = m_dir / "BugReport";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", QString::fromStdString(m_display.Name()));
    m_program.setProcessEnvironment(env);
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    m_program.start(QUAVIX_EXCEPTION_IN_EVENT_HANDLER, {QString::fromStdString(report.string()), "1717"});
    ASSERT_TRUE(m_program.waitForStarted(60000));

    ASSERT_TRUE(Wrote("told: ")) << Said();
    ASSERT_TRUE(m_manager.WaitForDialog("Quavix")) << "no message in front" << Said();
    ASSERT_TRUE(m_manager.Press("Return"));
    ASSERT_TRUE(Wrote("went on")) << "the program waits on the message still, or ended" << Said();
    ASSERT_TRUE(m_program.waitForFinished(60000)) << Said();
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << Said();
    EXPECT_EQ(m_program.exitCode(), 0) << Said();

    const std::string output = Said();
    const size_t told = output.find("told: ");
    ASSERT_NE(output.find(report.string(), told), std::string::npos)
        << "the message names no report, or another file" << output;
    const std::string written = InstalledProgram::ReadFile(report);
    EXPECT_NE(written.find("the handler found the score inconsistent"), std::string::npos)
        << "the report the message names does not tell of the exception:\n"
        << written;
    EXPECT_FALSE(CBugReport::ReportsRun(report.string(), "1717")) << "the next start would say the run ended";
}

}  // namespace
