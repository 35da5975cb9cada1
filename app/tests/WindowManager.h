#pragma once

// A window manager on a virtual display, and the keyboard of a user sitting at it: for the
// tests that answer the program's real windows as a user does, by a key press on the window
// that has the keyboard. The window manager frames, focuses and closes windows as on a desktop
// (Alt+F4 closes the window in front, as its close button does). It ends when the object goes.

#include "app/tests/VirtualDisplay.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

class WindowManager {
public:
    // Whether the window manager and the keyboard tool are installed.
    static bool Installed() { return std::filesystem::exists(kManager) && std::filesystem::exists(kKeys); }

    WindowManager() = default;
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    ~WindowManager()
    {
        if (m_manager.state() != QProcess::NotRunning) {
            m_manager.terminate();
            if (!m_manager.waitForFinished(5000)) {
                m_manager.kill();
                m_manager.waitForFinished(5000);
            }
        }
    }

    // Starts the window manager in display, its settings in the folder home (its own defaults
    // there being none), and waits until it manages the display; whether it does.
    bool Start(const VirtualDisplay& display, const std::filesystem::path& home)
    {
        m_display = QString::fromStdString(display.Name());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(home.string()));
        m_manager.setProcessEnvironment(env);
        m_manager.setProcessChannelMode(QProcess::MergedChannels);
        m_manager.start(kManager, {"--sm-disable"});
        if (!m_manager.waitForStarted(kWaitMs))
            return false;
        // It announces itself on the root window once it manages the display; one that ends
        // meanwhile is seen at once, its words kept for the failure's message.
        return WaitFor([this] {
                   return m_manager.waitForFinished(1) || m_manager.state() != QProcess::Running ||
                          Run(kProperties, {"-root", "_NET_SUPPORTING_WM_CHECK"}).value_or("").find("window id") !=
                              std::string::npos;
               }) &&
               m_manager.state() == QProcess::Running;
    }

    // What the window manager wrote.
    std::string Output() { return m_manager.readAll().toStdString(); }

    // The window that has the keyboard: its title, and whether it is a dialog (a message box
    // is one; a main window is not).
    struct Focus {
        std::string title;
        bool dialog = false;
    };
    std::optional<Focus> Focused() const
    {
        const std::string id = Run(kKeys, {"getwindowfocus"}).value_or("");
        if (id.empty() || id.find_first_not_of("0123456789\n") != std::string::npos)
            return std::nullopt;
        const std::string said =
            Run(kProperties, {"-id", QString::fromStdString(id).trimmed(), "_NET_WM_WINDOW_TYPE", "WM_NAME"})
                .value_or("");
        const size_t name = said.find("WM_NAME(");
        const size_t open = name == std::string::npos ? std::string::npos : said.find('"', name);
        const size_t close = open == std::string::npos ? std::string::npos : said.rfind('"');
        if (close == std::string::npos || close <= open)
            return std::nullopt;
        return Focus{said.substr(open + 1, close - open - 1),
                     said.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos};
    }

    // Where the window that has the keyboard lies on the screen, its frame aside.
    struct Geometry {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    std::optional<Geometry> FocusedGeometry() const
    {
        const std::string said = Run(kKeys, {"getwindowfocus", "getwindowgeometry", "--shell"}).value_or("");
        const auto value = [&said](const std::string& key) -> std::optional<int> {
            const size_t at = said.find("\n" + key + "=");
            if (at == std::string::npos)
                return std::nullopt;
            return std::atoi(said.c_str() + at + key.size() + 2);
        };
        const std::optional<int> x = value("X"), y = value("Y"), width = value("WIDTH"), height = value("HEIGHT");
        if (!x || !y || !width || !height)
            return std::nullopt;
        return Geometry{*x, *y, *width, *height};
    }

    // Waits until a dialog titled title has the keyboard; whether one came.
    bool WaitForDialog(const std::string& title) const
    {
        return WaitFor([&] {
            const std::optional<Focus> focus = Focused();
            return focus && focus->dialog && focus->title == title;
        });
    }

    // Waits until no dialog has the keyboard; whether none has.
    bool WaitForNoDialog() const
    {
        return WaitFor([&] {
            const std::optional<Focus> focus = Focused();
            return focus && !focus->dialog;
        });
    }

    // Presses keys ("Return", "Escape", "alt+F4", "ctrl+o") on the window that has the
    // keyboard; whether they were pressed.
    bool Press(const std::string& keys) const
    {
        return Run(kKeys, {"key", "--delay", "50", QString::fromStdString(keys)}).has_value();
    }
    // Types text on the window that has the keyboard; whether it was typed.
    bool Type(const std::string& text) const
    {
        return Run(kKeys, {"type", "--delay", "20", QString::fromStdString(text)}).has_value();
    }

private:
    static constexpr const char* kManager = "/usr/bin/openbox";
    static constexpr const char* kKeys = "/usr/bin/xdotool";
    static constexpr const char* kProperties = "/usr/bin/xprop";
    // How long a window may take to come or go on a busy machine.
    static constexpr int kWaitMs = 60000;

    // Runs tool in the display; what it wrote, or nothing when it failed.
    std::optional<std::string> Run(const char* tool, const QStringList& args) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        process.setProcessEnvironment(env);
        process.start(tool, args);
        if (!process.waitForFinished(kWaitMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return std::nullopt;
        return process.readAllStandardOutput().toStdString();
    }

    template <typename Condition>
    static bool WaitFor(const Condition& condition)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > kWaitMs)
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    QString m_display;
    QProcess m_manager;
};
