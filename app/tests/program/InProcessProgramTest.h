#pragma once

// What the tests that run the whole program in this process share: the user's folders in a
// scratch folder, memory MIDI and audio devices, a virtual display the program shows its
// windows on, the arguments its application is made with, and its end. The program runs from
// a folder of its own that holds what lies beside the installed program. Skipped where Xvfb is
// not installed.

#include "app/frame/CMainFrame.h"
#include "app/program/CMainApp.h"
#include "app/tests/InstalledProgram.h"
#include "app/tests/VirtualDisplay.h"
#include "interface/document/MCOpusDoc.h"
#include "interface/document/MCOpusTemplate.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#ifndef QUAVIX_BIN
#define QUAVIX_BIN "."
#endif

class InProcessProgramTest : public ::testing::Test {
protected:
    static constexpr int kPatienceMs = 60000;

    // Makes the user's folders in a scratch folder made from pattern (as mkdtemp takes it),
    // points this process at them with memory devices, and starts the display it shows its
    // windows on; skips the test where Xvfb is not installed. A SetUp that goes on after it
    // returns when the test IsSkipped() or HasFatalFailure().
    void UseFoldersAndStartDisplay(const char* pattern)
    {
        if (!VirtualDisplay::Installed())
            GTEST_SKIP() << "Xvfb is not installed (scripts/setup-deps.sh installs it)";
        ASSERT_TRUE(m_installed.Create(pattern));
        m_installed.UseHere("memory");
        ASSERT_TRUE(m_display.Start()) << "Xvfb did not come up";
        InstalledProgram::UseDisplay(m_display);
    }

    static bool RunUntil(const std::function<bool()>& done, int milliseconds = kPatienceMs)
    {
        return InstalledProgram::RunUntil(done, milliseconds);
    }

    // Lets the program run for a while: posted work, timers that come due.
    static void Run(int milliseconds) { RunUntil([] { return false; }, milliseconds); }

    // Ends the program: every document unchanged, so nothing asks.
    static void Quit(CMainApp& app)
    {
        for (MCOpusDoc* doc : app.Template()->GetDocuments())
            doc->SetModifiedFlag(0);
        EXPECT_TRUE(app.Frame()->close());
        Run(200);
        app.ExitInstance();
        // What the frame let go of later (its timers) goes before this test's application does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The command line the program's application is made with: its name alone.
    static inline int s_argc = 1;
    static inline char s_name[] = "Quavix";
    static inline char* s_argv[] = {s_name, nullptr};

    InstalledProgram m_installed;
    const std::filesystem::path& m_dir = m_installed.Dir();
    VirtualDisplay m_display;
};
