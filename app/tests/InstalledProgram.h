#pragma once

// The program as a user has it, for the tests that run the whole program in a virtual display:
// a scratch folder that holds the user's folders (settings, runtime, data) with the settings as
// a first start leaves them, a folder of documents and, for the tests that start the program as
// a process of its own, a copy of the program as installed with the test view plug-in beside
// it. The folder goes, and the settings' application and this process's runtime folder are
// put back, when the object goes.

#include "app/program/CMainApp.h"
#include "app/tests/VirtualDisplay.h"
#include "notabase/prefs/Preferences.h"
#include "platform/core/Profile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QThread>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

class InstalledProgram {
public:
    InstalledProgram() = default;
    InstalledProgram(const InstalledProgram&) = delete;
    InstalledProgram& operator=(const InstalledProgram&) = delete;

    ~InstalledProgram()
    {
        if (m_dir.empty())
            return;
        plat::Profile::setApplication(m_previousApplication);
        if (m_runtimeHere) {
            if (m_previousRuntime)
                ::setenv("XDG_RUNTIME_DIR", m_previousRuntime->c_str(), 1);
            else
                ::unsetenv("XDG_RUNTIME_DIR");
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    // Makes the scratch folder from pattern (as mkdtemp takes it) with the user's folders and
    // "files" in it, and points this process's settings at the user's, with no tip and no
    // wizard in the way; whether the folder was made.
    bool Create(const char* pattern)
    {
        std::string folder = pattern;
        if (!::mkdtemp(folder.data()))
            return false;
        m_dir = folder;
        for (const char* sub : {"config", "runtime", "data", "files"})
            std::filesystem::create_directories(m_dir / sub);
        std::filesystem::permissions(m_dir / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        m_previousApplication = plat::Profile::application();
        plat::Profile::setFolder((m_dir / "config").string());
        plat::Profile::setApplication(CMainApp::kApplication);
        SaveIntPreference("Settings\\Tips", "ShowStartUp", 0);
        SaveIntPreference("Settings", "FirstRun", 0);
        return true;
    }

    // The scratch folder; empty until Create made it.
    const std::filesystem::path& Dir() const { return m_dir; }

    // Copies the program as installed in bin to "prog": itself, the files beside it and the
    // templates, and the test view plug-in from the folder testPlugins.
    void Install(const std::filesystem::path& bin, const std::filesystem::path& testPlugins) const
    {
        const std::filesystem::path prog = m_dir / "prog";
        std::filesystem::create_directories(prog / "PlugIns");
        for (const char* name : {"Quavix", "libBackdrape.so", "libKnobset.so", "addr.sys", "Music.tip"})
            std::filesystem::copy(bin / name, prog / name);
        std::filesystem::copy(bin / "Templates", prog / "Templates", std::filesystem::copy_options::recursive);
        std::filesystem::copy(testPlugins / "libTestView.so", prog / "PlugIns" / "libTestView.so");
    }

    // Starts the installed copy in display as a process of its own, in "files", with args and
    // the user's folders, memory devices and traces, and extra added to (or overriding) this
    // process's environment; whether it started.
    bool Start(QProcess& process, const VirtualDisplay& display, const QStringList& args,
               const QProcessEnvironment& extra = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.insert("DISPLAY", QString::fromStdString(display.Name()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((m_dir / "config").string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString((m_dir / "runtime").string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((m_dir / "data").string()));
        env.insert("QUAVIX_MEDIA", "memory");
        env.insert("QUAVIX_TRACE", "1");
        // In a sanitizer build: the desktop bus library keeps a buffer to the end, which is
        // not the program's to free.
        const std::filesystem::path suppressions = m_dir / "lsan.supp";
        std::ofstream(suppressions) << "leak:libdbus-1.so\n";
        env.insert("LSAN_OPTIONS", QString::fromStdString("suppressions=" + suppressions.string()));
        // Last, so that a test may choose other device families.
        env.insert(extra);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(QString::fromStdString((m_dir / "files").string()));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QString::fromStdString((m_dir / "prog" / "Quavix").string()), args);
        return process.waitForStarted(5000);
    }

    // Points the program run in this process at the user's folders, with the MIDI and audio
    // devices media names.
    void UseHere(const char* media) const
    {
        ::setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (m_dir / "runtime").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        ::setenv("QUAVIX_MEDIA", media, 1);
    }

    // Points this process's runtime folder at the user's, so that it finds the channels of the
    // copies it starts, until the object goes.
    void UseRuntimeHere()
    {
        if (!m_runtimeHere) {
            const char* previous = std::getenv("XDG_RUNTIME_DIR");
            m_previousRuntime = previous ? std::optional<std::string>(previous) : std::nullopt;
            m_runtimeHere = true;
        }
        ::setenv("XDG_RUNTIME_DIR", (m_dir / "runtime").c_str(), 1);
    }

    // Points the program run in this process at display.
    static void UseDisplay(const VirtualDisplay& display)
    {
        ::setenv("DISPLAY", display.Name().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }

    // Waits at most milliseconds until process has written text, adding what it writes to
    // output; whether it wrote it.
    static bool WaitForOutput(QProcess& process, const std::string& text, std::string& output, int milliseconds)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds) {
            output += process.readAll().toStdString();
            if (output.find(text) != std::string::npos)
                return true;
            if (process.state() == QProcess::NotRunning)
                return false;
            process.waitForReadyRead(200);
        }
        return false;
    }

    // What a file the program wrote holds (empty when there is none).
    static std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs this process's event loop until done() holds or the time is up; whether it held.
    static bool RunUntil(const std::function<bool()>& done, int milliseconds)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > milliseconds)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return true;
    }

private:
    std::filesystem::path m_dir;
    std::string m_previousApplication;
    bool m_runtimeHere = false;
    std::optional<std::string> m_previousRuntime;
};
