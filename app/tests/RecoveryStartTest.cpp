// The whole program starting in a virtual display over settings and files that an earlier run,
// a crash or a hand left behind: what it finds that is no copy of its own, and what holds
// nothing new, never reaches the user, and only its own needless copies go. Skipped where Xvfb
// is not installed.

#include "app/program/CMainApp.h"
#include "app/tests/VirtualDisplay.h"
#include "notabase/prefs/Preferences.h"
#include "platform/core/Profile.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef QUAVIX_BIN
#define QUAVIX_BIN "."
#endif
#ifndef QUAVIX_TEST_PLUGINS
#define QUAVIX_TEST_PLUGINS "PlugIns"
#endif

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class RecoveryStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!VirtualDisplay::Installed())
            GTEST_SKIP() << "Xvfb is not installed (scripts/setup-deps.sh installs it)";
        char folder[] = "/tmp/quavix-recovery-start-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_dir = folder;
        // The program as installed: itself, the files beside it and the test view.
        const fs::path prog = m_dir / "prog";
        fs::create_directories(prog / "PlugIns");
        for (const char* name : {"Quavix", "libBackdrape.so", "libKnobset.so", "addr.sys", "Music.tip"})
            fs::copy(fs::path(QUAVIX_BIN) / name, prog / name);
        fs::copy(fs::path(QUAVIX_BIN) / "Templates", prog / "Templates", fs::copy_options::recursive);
        fs::copy(fs::path(QUAVIX_TEST_PLUGINS) / "libTestView.so", prog / "PlugIns" / "libTestView.so");
        fs::create_directories(m_dir / "files");
        fs::copy(prog / "Templates" / "Piano.kvt", m_dir / "files" / "first.kvd");
        for (const char* sub : {"config", "runtime", "data"})
            fs::create_directories(m_dir / sub);
        fs::permissions(m_dir / "runtime", fs::perms::owner_all, fs::perm_options::replace);

        m_previousApplication = plat::Profile::application();
        plat::Profile::setFolder((m_dir / "config").string());
        plat::Profile::setApplication(CMainApp::kApplication);
        SaveIntPreference("Settings\\Tips", "ShowStartUp", 0);
        SaveIntPreference("Settings", "FirstRun", 0);
        ASSERT_TRUE(m_display.Start()) << "Xvfb did not come up";
    }

    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
        if (!m_dir.empty()) {
            plat::Profile::setApplication(m_previousApplication);
            fs::remove_all(m_dir);
        }
    }

    fs::path File(const std::string& name) const { return m_dir / "files" / name; }
    fs::path Settings() const { return m_dir / "config" / "Tarnwick" / "Quavix.conf"; }

    // Starts the program with first.kvd, waits until it opened it (after whatever the start
    // offered), and ends it.
    void StartAndEnd()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.insert("DISPLAY", QString::fromStdString(m_display.Name()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((m_dir / "config").string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString((m_dir / "runtime").string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((m_dir / "data").string()));
        env.insert("QUAVIX_MEDIA", "memory");
        env.insert("QUAVIX_TRACE", "1");
        const fs::path suppressions = m_dir / "lsan.supp";
        std::ofstream(suppressions) << "leak:libdbus-1.so\n";
        env.insert("LSAN_OPTIONS", QString::fromStdString("suppressions=" + suppressions.string()));
        m_program.setProcessEnvironment(env);
        m_program.setWorkingDirectory(QString::fromStdString((m_dir / "files").string()));
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        m_program.start(QString::fromStdString((m_dir / "prog" / "Quavix").string()), {"first.kvd"});
        ASSERT_TRUE(m_program.waitForStarted(5000));
        const std::string opened = "CMainApp::OpenFile -- opened " + File("first.kvd").string();
        QElapsedTimer clock;
        clock.start();
        while (m_output.find(opened) == std::string::npos && clock.elapsed() < 20000 &&
               m_program.state() != QProcess::NotRunning) {
            m_program.waitForReadyRead(200);
            m_output += m_program.readAll().toStdString();
        }
        ASSERT_NE(m_output.find(opened), std::string::npos) << "a question in the way? " << m_output;
        // What the start did is on the disk by now; how the program ends has no part in it.
        m_program.kill();
        ASSERT_TRUE(m_program.waitForFinished(20000));
    }

    fs::path m_dir;
    VirtualDisplay m_display;
    std::string m_previousApplication;
    std::string m_output;
    QProcess m_program;
};

TEST_F(RecoveryStartTest, WhatIsNoCopyOfTheProgramsIsLeftAloneAndNeedlessCopiesGo)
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

    StartAndEnd();

    EXPECT_EQ(readText(File("notes.txt")), "my notes\n");
    EXPECT_EQ(readText(File("~notes.txt")), "older notes\n");
    EXPECT_FALSE(fs::exists(File("~song.kvd")));
    EXPECT_TRUE(fs::exists(File("song.kvd")));
    const std::string settings = readText(Settings());
    EXPECT_EQ(settings.find("notes.txt"), std::string::npos) << settings;
    EXPECT_FALSE(fs::exists(m_dir / "config" / "Tarnwick" / "Autosave" / "~notes.txt.kvd"));
}

}  // namespace
