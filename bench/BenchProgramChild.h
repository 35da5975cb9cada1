#pragma once

// The child side of the benchmarks that run the whole program in child processes: the program
// runs in the child's own process, in the display the parent named, with a fresh profile as a
// first start leaves it, and every question it asks answered as a user who presses Enter does.

#include "app/frame/CMainFrame.h"
#include "app/program/CMainApp.h"
#include "app/program/CQuavixApplication.h"
#include "bench/BenchProgramMain.h"
#include "platform/core/UserPrompt.h"
#include "platform/ui/dialog/ModalHooks.h"

#include <QDialog>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace benchprogram {

// The processor time on clock, in seconds.
inline double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

inline double processCpuSeconds()
{
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// Runs the program's own event loop until done() holds or the time is up, looking at done()
// every pollMs; whether it held.
inline bool runUntil(const std::function<bool()>& done, int milliseconds, int pollMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start(pollMs);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// Points this process at a first start's folders in folder (firstStart), with the MIDI and
// audio devices media names and the display's own platform.
inline void enterFirstStart(const std::filesystem::path& folder, const char* media)
{
    for (const auto& [name, value] : firstStart(folder))
        ::setenv(name.c_str(), value.c_str(), 1);
    ::setenv("QUAVIX_MEDIA", media, 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

// Runs the program in this process, called name and given files to open: work(app) starts it
// and measures; then the program closes and ends. What work gave.
inline int runProgram(char* name, const std::vector<std::string>& files, const std::function<int(CMainApp&)>& work)
{
    static int argc = 1;
    static char* argv[] = {name, nullptr};
    CQuavixApplication application(argc, argv);
    plat::ui::ModalHooks::Hooks answers;
    answers.runDialog = [](QDialog&) { return int(QDialog::Accepted); };
    answers.chooseFile = [](const plat::ui::ModalHooks::FileRequest&) { return std::optional<std::string>(); };
    plat::ui::ModalHooks::Scoped hooks(answers);
    const plat::UserPrompt::Hook previousPrompt =
        plat::UserPrompt::setHook([](const plat::UserPrompt::Message& message) { return plat::UserPrompt::defaultAnswer(message); });
    int result = 1;
    {
        CMainApp app(files);
        result = work(app);
        if (app.Frame())
            app.Frame()->close();
        runUntil([] { return false; }, 200, 25);
        app.ExitInstance();
    }
    plat::UserPrompt::setHook(previousPrompt);
    return result;
}

}  // namespace benchprogram
