// The whole program starting in a virtual display over settings and files that an earlier run,
// a crash or a hand left behind: what it finds that is no copy of its own never reaches the
// user and stays where it is; a copy whose writer was killed is offered even before that
// writer is reaped; a copy that cannot be written is said. Skipped where Xvfb is not installed.

#include "app/tests/InstalledProgramTest.h"
#include "platform/core/Profile.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

class RecoveryStartTest : public InstalledProgramTest {
protected:
    // How long the program may take for a step on a busy machine.
    static constexpr int kPatienceMs = 60000;

    void SetUp() override
    {
        InstallAndStartDisplay("/tmp/quavix-recovery-start-XXXXXX");
        if (IsSkipped() || HasFatalFailure())
            return;
        CopyTemplate("Piano.kvt", "first.kvd");
    }

    fs::path File(const std::string& name) const { return m_dir / "files" / name; }
    fs::path Settings() const { return m_dir / "config" / "Tarnwick" / "Quavix.conf"; }

    // Starts the installed program with args as a child of this process that nobody reaps when
    // it ends, its output going to log; the child's id.
    pid_t StartUnreaped(const std::vector<std::string>& args, const fs::path& log) const
    {
        const std::vector<std::pair<std::string, std::string>> own{
            {"DISPLAY", m_display.Name()},
            {"XDG_CONFIG_HOME", (m_dir / "config").string()},
            {"XDG_RUNTIME_DIR", (m_dir / "runtime").string()},
            {"XDG_DATA_HOME", (m_dir / "data").string()},
            {"QUAVIX_MEDIA", "memory"},
            {"QUAVIX_TRACE", "1"},
            {"QUAVIX_TEST_VIEW_EDITS", "first.kvd"}};
        std::vector<std::string> environment;
        for (char** variable = environ; *variable; ++variable) {
            const std::string_view name = std::string_view(*variable).substr(0, std::string_view(*variable).find('='));
            if (name == "QT_QPA_PLATFORM" ||
                std::any_of(own.begin(), own.end(), [name](const auto& set) { return set.first == name; }))
                continue;
            environment.emplace_back(*variable);
        }
        for (const auto& [name, value] : own)
            environment.push_back(name + "=" + value);
        const std::string program = (m_dir / "prog" / "Quavix").string();
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> argp;
        for (std::string& arg : argv)
            argp.push_back(arg.data());
        argp.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        const std::string files = (m_dir / "files").string();
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(out, 1);
            ::dup2(out, 2);
            if (::chdir(files.c_str()) == 0)
                ::execve(program.c_str(), argp.data(), envp.data());
            ::_exit(127);
        }
        ::close(out);
        return child;
    }

    // Waits (at most a minute) until the file at log holds text.
    static bool WaitForLog(const fs::path& log, const std::string& text)
    {
        return InstalledProgram::RunUntil(
            [&] { return InstalledProgram::ReadFile(log).find(text) != std::string::npos; }, kPatienceMs);
    }

    // Waits (at most a minute) until the process is in state (as /proc gives it), unreaped.
    static bool WaitForState(pid_t pid, char state)
    {
        return InstalledProgram::RunUntil(
            [&] {
                const std::string stat = InstalledProgram::ReadFile("/proc/" + std::to_string(pid) + "/stat");
                const size_t close = stat.rfind(')');
                return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == state;
            },
            kPatienceMs);
    }
};

TEST_F(RecoveryStartTest, WhatIsNoCopyOfTheProgramsIsLeftAlone)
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

    ASSERT_NO_FATAL_FAILURE(OpenAndKill("first.kvd"));

    EXPECT_EQ(InstalledProgram::ReadFile(File("notes.txt")), "my notes\n");
    EXPECT_EQ(InstalledProgram::ReadFile(File("~notes.txt")), "older notes\n");
    // A plain copy, the same as its file, may be the user's own: it stays.
    EXPECT_EQ(InstalledProgram::ReadFile(File("~song.kvd")), InstalledProgram::ReadFile(File("song.kvd")));
    EXPECT_TRUE(fs::exists(File("song.kvd")));
    const std::string settings = InstalledProgram::ReadFile(Settings());
    EXPECT_EQ(settings.find("notes.txt"), std::string::npos) << settings;
    EXPECT_FALSE(fs::exists(m_dir / "config" / "Tarnwick" / "Autosave" / "~notes.txt.kvd"));
}

// The program killed right after it kept a changed document's copy, its parent not yet aware
// of it: the process is a zombie, and the next start offers the copy all the same, without
// waiting for the settings' lock the kill left behind.
TEST_F(RecoveryStartTest, ACopyWhoseWriterWasKilledAndNotReapedIsOffered)
{
    const fs::path log = m_dir / "first run.log";
    const pid_t first = StartUnreaped({"first.kvd"}, log);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitForLog(log, "TestView -- changed first.kvd")) << InstalledProgram::ReadFile(log);
    ASSERT_TRUE(WaitForLog(log, "main -- a request to end is heard: 1")) << InstalledProgram::ReadFile(log);
    ::kill(first, SIGTERM);
    ASSERT_TRUE(WaitForLog(log, "CMainApp::SaveChangedCopies -- 1 kept")) << InstalledProgram::ReadFile(log);
    ::kill(first, SIGKILL);
    ASSERT_TRUE(WaitForState(first, 'Z'));
    const fs::path copy = File("~first.kvd");
    ASSERT_TRUE(fs::exists(copy));
    const std::string work = InstalledProgram::ReadFile(copy);
    // The kill came as it began to write its settings, as one that comes while the program
    // ends may: it had made the settings' lock file, empty, and no more.
    const std::string lock = Settings().string() + ".lock";
    std::ofstream(lock, std::ios::binary).close();
    const timespec made[2] = {{::time(nullptr) - 2, 0}, {::time(nullptr) - 2, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lock.c_str(), made, 0), 0);

    ASSERT_TRUE(m_installed.Start(m_program, m_display, {}));
    EXPECT_TRUE(InstalledProgram::WaitForOutput(m_program, "the lock " + lock + ", which no running process holds, is cleared",
                                                m_output, kPatienceMs))
        << m_output;
    const std::string offered = "first.kvd (" + File("first.kvd").string() + "), written ";
    EXPECT_TRUE(InstalledProgram::WaitForOutput(m_program, offered, m_output, kPatienceMs)) << m_output;
    // Cancel (what a request to end answers) keeps it for the next start.
    m_program.terminate();
    ASSERT_TRUE(m_program.waitForFinished(kPatienceMs));
    EXPECT_EQ(WaitForState(first, 'Z'), true) << "still not reaped";
    ::waitpid(first, nullptr, 0);

    // Out of the way of the document's next backup, whole.
    EXPECT_FALSE(fs::exists(copy));
    std::vector<fs::path> kept;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_dir / "config" / "Tarnwick" / "Autosave"))
        kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(InstalledProgram::ReadFile(kept[0]), work);
}

// A changed document whose copy cannot be written anywhere (its backup's place taken by a
// folder, the folder of copies by a file) is said, with the reason, when the program is told
// to end and when its display goes.
TEST_F(RecoveryStartTest, ACopyThatCannotBeWrittenIsSaid)
{
    for (const bool displayLoss : {false, true}) {
        SCOPED_TRACE(displayLoss ? "the display goes" : "told to end");
        fs::create_directories(File("~first.kvd"));
        std::ofstream(m_dir / "config" / "Tarnwick" / "Autosave") << "in the way\n";
        m_output.clear();
        QProcessEnvironment edits;
        edits.insert("QUAVIX_TEST_VIEW_EDITS", "first.kvd");
        ASSERT_TRUE(m_installed.Start(m_program, m_display, {"first.kvd"}, edits));
        ASSERT_TRUE(InstalledProgram::WaitForOutput(m_program, "TestView -- changed first.kvd", m_output, kPatienceMs))
            << m_output;
        ASSERT_TRUE(InstalledProgram::WaitForOutput(m_program, "main -- a request to end is heard: 1", m_output, kPatienceMs))
            << m_output;
        const std::string reason = "The folder " + (m_dir / "config" / "Tarnwick" / "Autosave").string() +
                                   " cannot be made: ";
        if (displayLoss) {
            ASSERT_TRUE(m_display.Kill());
            ASSERT_TRUE(m_program.waitForFinished(kPatienceMs));
            m_output += m_program.readAll().toStdString();
            EXPECT_NE(m_output.find("Quavix could not keep a copy of:\n  first.kvd: " + reason), std::string::npos)
                << m_output;
        } else {
            m_program.terminate();
            EXPECT_TRUE(InstalledProgram::WaitForOutput(m_program, "CMainApp::SaveChangedCopies -- not kept:\n  first.kvd: " +
                                                                       reason,
                                                        m_output, kPatienceMs))
                << m_output;
            m_program.kill();
            ASSERT_TRUE(m_program.waitForFinished(5000));
        }
        EXPECT_TRUE(fs::is_directory(File("~first.kvd")));
        EXPECT_EQ(InstalledProgram::ReadFile(m_dir / "config" / "Tarnwick" / "Autosave"), "in the way\n");
    }
}

}  // namespace
