#pragma once

// What the tests that start the installed program as a process of its own share: the program
// installed in a scratch folder, a virtual display of its own and the process it runs in,
// ended at once at the test's end if it still runs. Skipped where Xvfb is not installed.

#include "app/program/CMainApp.h"
#include "app/tests/InstalledProgram.h"
#include "app/tests/VirtualDisplay.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef QUAVIX_BIN
#define QUAVIX_BIN "."
#endif
#ifndef QUAVIX_TEST_PLUGINS
#define QUAVIX_TEST_PLUGINS "PlugIns"
#endif

class InstalledProgramTest : public ::testing::Test {
protected:
    void TearDown() override { End(m_program); }

    // Installs the program in a scratch folder made from pattern (as mkdtemp takes it).
    void Install(const std::string& pattern)
    {
        ASSERT_TRUE(m_installed.Create(pattern.c_str()));
        m_installed.Install(QUAVIX_BIN, QUAVIX_TEST_PLUGINS);
    }

    // Installs the program as Install does and starts the display; skips the test where Xvfb
    // is not installed. A SetUp that goes on after it returns when the test IsSkipped() or
    // HasFatalFailure().
    void InstallAndStartDisplay(const std::string& pattern)
    {
        if (!VirtualDisplay::Installed())
            GTEST_SKIP() << "Xvfb is not installed (scripts/setup-deps.sh installs it)";
        ASSERT_NO_FATAL_FAILURE(Install(pattern));
        ASSERT_TRUE(m_display.Start()) << "Xvfb did not come up";
    }

    // Copies the installed template name into the user's folder of files as document.
    void CopyTemplate(const std::string& name, const std::string& document) const
    {
        std::filesystem::copy(m_dir / "prog" / "Templates" / name, m_dir / "files" / document);
    }

    // Starts the program with document from the user's files, waits until it opened it (past
    // whatever the start offered) and kills it: what the start did is on the disk by then, and
    // how the program ends has no part in it.
    void OpenAndKill(const std::string& document)
    {
        ASSERT_TRUE(m_installed.Start(m_program, m_display, {QString::fromStdString(document)}));
        const std::string opened = "CMainApp::OpenFile -- opened " + (m_dir / "files" / document).string();
        ASSERT_TRUE(InstalledProgram::WaitForOutput(m_program, opened, m_output, 20000))
            << "a question in the way? " << m_output;
        m_program.kill();
        ASSERT_TRUE(m_program.waitForFinished(20000));
    }

    // The key of the program's channel, as a copy in the test's display has it.
    std::string ProgramKey() const
    {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        const std::string savedPlatform = platform ? platform : "";
        const char* display = std::getenv("DISPLAY");
        const std::string savedDisplay = display ? display : "";
        ::unsetenv("QT_QPA_PLATFORM");
        ::setenv("DISPLAY", m_display.Name().c_str(), 1);
        const std::string key = CMainApp::InstanceKey();
        if (platform)
            ::setenv("QT_QPA_PLATFORM", savedPlatform.c_str(), 1);
        if (display)
            ::setenv("DISPLAY", savedDisplay.c_str(), 1);
        else
            ::unsetenv("DISPLAY");
        return key;
    }

    // Ends process at once if it still runs.
    static void End(QProcess& process)
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    InstalledProgram m_installed;
    const std::filesystem::path& m_dir = m_installed.Dir();
    VirtualDisplay m_display;
    std::string m_output;
    QProcess m_program;
};
