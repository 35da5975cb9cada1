#pragma once

// What the tests that open the user's files in the installed program through its windows
// share: File > Open starting in the user's files, the files named there, and the program
// asked to end as the desktop asks it. Skipped where Xvfb or the window manager is not
// installed.

#include "app/tests/DesktopProgramTest.h"
#include "notabase/prefs/Preferences.h"

#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <string>

class UserFilesProgramTest : public DesktopProgramTest {
protected:
    // Installs the program and starts the desktop as InstallAndStartDesktop does, with File >
    // Open starting in the user's files. A SetUp that goes on after it returns when the test
    // IsSkipped() or HasFatalFailure().
    void InstallAndStartDesktopInFiles(const std::string& pattern)
    {
        InstallAndStartDesktop(pattern);
        if (IsSkipped() || HasFatalFailure())
            return;
        SaveStringPreference("Settings\\Open", "Directory", (m_dir / "files").string().c_str());
    }

    std::filesystem::path File(const std::string& name) const { return m_dir / "files" / name; }

    // Once the program is up with nothing in front, opens name from the user's files by
    // File > Open, typed into the dialog.
    void OpenByFileOpen(const std::string& name)
    {
        ASSERT_TRUE(Wrote(kListening)) << Said();
        ASSERT_TRUE(m_manager.WaitForNoDialog()) << Said();
        ASSERT_TRUE(m_manager.Press("ctrl+o"));
        ASSERT_TRUE(m_manager.WaitForDialog("Open")) << Said();
        ASSERT_TRUE(m_manager.Type(name));
        ASSERT_TRUE(m_manager.Press("Return"));
    }

    // Starts the program with args, lets the user act once it is up (when act is given), and
    // waits until a message of the program's is in front.
    void StartUntilAMessage(const QStringList& args, const std::function<void()>& act)
    {
        m_output.clear();
        ASSERT_TRUE(m_installed.Start(m_program, m_display, args));
        if (act) {
            ASSERT_NO_FATAL_FAILURE(act());
        }
        ASSERT_TRUE(m_manager.WaitForDialog(CMainApp::kApplication)) << "no message in front" << Said();
    }

    // Answers the message in front by key, waits until the program has written after, which
    // the open that showed the message writes once it has gone on, and ends the program.
    void AnswerAndEnd(const char* key, const std::string& after)
    {
        ASSERT_TRUE(m_manager.Press(key));
        ASSERT_TRUE(Wrote(after)) << "the open waits on the message still" << Said();
        EXPECT_TRUE(m_manager.WaitForNoDialog()) << Said();
        EndProgram();
    }

    // Asks the program to end, as the desktop does, and waits until it has.
    void EndProgram()
    {
        ASSERT_TRUE(Wrote(kListening)) << Said();
        m_program.terminate();
        EXPECT_TRUE(m_program.waitForFinished(60000)) << "the program answers no more" << Said();
        EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << Said();
    }
};
