#pragma once

// What the tests that answer the installed program's real windows as a user does share: the
// installed program on a virtual display with a window manager, and the program's output
// waited on and shown. Skipped where Xvfb or the window manager is not installed.

#include "app/tests/InstalledProgramTest.h"
#include "app/tests/WindowManager.h"

#include <string>

class DesktopProgramTest : public InstalledProgramTest {
protected:
    // Installs the program in a scratch folder made from pattern (as mkdtemp takes it) and
    // starts the display and the window manager on it; skips the test where either is not
    // installed. A SetUp that goes on after it returns when the test IsSkipped() or
    // HasFatalFailure().
    void InstallAndStartDesktop(const std::string& pattern)
    {
        if (!WindowManager::Installed())
            GTEST_SKIP() << "the window manager or xdotool is not installed (scripts/setup-deps.sh installs them)";
        InstallAndStartDisplay(pattern);
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_manager.Start(m_display, m_dir / "desktop")) << "the window manager did not come up\n"
                                                                 << m_manager.Output();
    }

    // Waits until the program has written text.
    bool Wrote(const std::string& text) { return InstalledProgram::WaitForOutput(m_program, text, m_output, 60000); }

    // All the program has written, for a failure's message.
    std::string Said() { return "\n" + (m_output += m_program.readAll().toStdString()); }

    // What the program writes once it is up and hears a request to end.
    static constexpr const char* kListening = "main -- a request to end is heard: 1";

    WindowManager m_manager;
};
