// The installed program started where the display it names cannot be opened, as when a
// session starts it before its display server: it says which display in one line and ends with
// a failure, and writes no crash report, for nothing crashed.

#include "app/tests/InstalledProgramTest.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A display number no server holds here: neither its lock file nor its socket is there.
std::string UnusedDisplay()
{
    for (int number = 40000 + ::getpid() % 10000;; ++number) {
        const std::string digits = std::to_string(number);
        if (!fs::exists("/tmp/.X" + digits + "-lock") && !fs::exists("/tmp/.X11-unix/X" + digits))
            return ":" + digits;
    }
}

using UnreachableDisplayProgramTest = InstalledProgramTest;

TEST_F(UnreachableDisplayProgramTest, TheProgramNamesTheDisplayAndEndsWithoutACrashReport)
{
    ASSERT_NO_FATAL_FAILURE(Install("/tmp/quavix-no-display-XXXXXX"));
    const std::string display = UnusedDisplay();

    // The platform as the session leaves it, and as named.
    for (const char* platform : {"", "xcb"}) {
        SCOPED_TRACE(std::string("QT_QPA_PLATFORM=") + platform);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QUAVIX_TRACE"})
            env.remove(name);
        if (*platform)
            env.insert("QT_QPA_PLATFORM", platform);
        env.insert("DISPLAY", QString::fromStdString(display));
        env.insert("HOME", QString::fromStdString(m_dir.string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((m_dir / "config").string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((m_dir / "data").string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString((m_dir / "runtime").string()));
        env.insert("QUAVIX_MEDIA", "memory");
        m_program.setProcessEnvironment(env);
        m_program.setWorkingDirectory(QString::fromStdString((m_dir / "files").string()));
        m_program.start(QString::fromStdString((m_dir / "prog" / "Quavix").string()), {});
        ASSERT_TRUE(m_program.waitForStarted(10000));
        ASSERT_TRUE(m_program.waitForFinished(120000)) << "the program did not end";
        const std::string said = m_program.readAllStandardError().toStdString();
        EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << said;
        EXPECT_NE(m_program.exitCode(), 0);
        EXPECT_EQ(said, "Quavix cannot open the display \"" + display +
                            "\": no display server answers there, or it refused the connection.\n");
        EXPECT_EQ(m_program.readAllStandardOutput().toStdString(), "");
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_dir))
            EXPECT_NE(entry.path().filename(), "BugReport") << entry.path();
    }
}

}  // namespace
