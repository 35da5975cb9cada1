// The installed program started where the display it names cannot be opened, as when a
// session starts it before its display server: it says which display in one line and ends with
// a failure, and writes no crash report, for nothing crashed.

#include "app/tests/InstalledProgram.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#ifndef QUAVIX_BIN
#define QUAVIX_BIN "."
#endif
#ifndef QUAVIX_TEST_PLUGINS
#define QUAVIX_TEST_PLUGINS "PlugIns"
#endif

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

TEST(UnreachableDisplayProgramTest, TheProgramNamesTheDisplayAndEndsWithoutACrashReport)
{
    InstalledProgram installed;
    ASSERT_TRUE(installed.Create("/tmp/quavix-no-display-XXXXXX"));
    installed.Install(QUAVIX_BIN, QUAVIX_TEST_PLUGINS);
    const fs::path& dir = installed.Dir();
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
        env.insert("HOME", QString::fromStdString(dir.string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / "config").string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((dir / "data").string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir / "runtime").string()));
        env.insert("QUAVIX_MEDIA", "memory");
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(QString::fromStdString((dir / "files").string()));
        program.start(QString::fromStdString((dir / "prog" / "Quavix").string()), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not end";
        const std::string said = program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said;
        EXPECT_NE(program.exitCode(), 0);
        EXPECT_EQ(said, "Quavix cannot open the display \"" + display +
                            "\": no display server answers there, or it refused the connection.\n");
        EXPECT_EQ(program.readAllStandardOutput().toStdString(), "");
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
            EXPECT_NE(entry.path().filename(), "BugReport") << entry.path();
    }
}

}  // namespace
