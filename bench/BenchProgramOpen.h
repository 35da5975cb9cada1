#pragma once

// The child side of the benchmarks that time the whole program opening a file: waiting until
// the program has settled (it uses next to no processor time for a while), and the program's
// own opening of a file (what File > Open and the command line call) started from its event
// loop, while a timer of 5 ms firing in that loop sees the longest the loop went without a
// turn, which is as long as a key or a click waits.

#include "bench/BenchProgramChild.h"
#include "interface/document/MCOpusDoc.h"

#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <optional>
#include <string>

namespace benchprogram {

// The program has settled once it has used under kQuietSeconds of processor time in kQuietMs
// (at rest it uses about 2.5%: its device threads and the benchmark's own polls).
constexpr int kQuietMs = 500;
constexpr double kQuietSeconds = 0.025;
constexpr int kPollMs = 25;
constexpr int kPatienceMs = 300000;

// Skips the benchmark of state where the display is not up; whether it may run.
inline bool displayUp(benchmark::State& state)
{
    if (const std::string lacking = displayLacking(); !lacking.empty()) {
        state.SkipWithError(lacking.c_str());
        return false;
    }
    return true;
}

// The interface thread's processor time, when called on it.
inline double mainThreadCpuSeconds()
{
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// The processor time of the process and of the interface thread, and the time on a clock, in
// seconds.
struct Moment {
    double process = 0;
    double mainThread = 0;
    double wall = 0;
};

inline Moment momentOn(const QElapsedTimer& clock)
{
    return Moment{processCpuSeconds(), mainThreadCpuSeconds(), static_cast<double>(clock.nsecsElapsed()) / 1e9};
}

// The moment on clock when the process last worked before kQuietMs in which it used less than
// kQuietSeconds of processor time; nothing when it did not settle in time.
inline std::optional<Moment> settle(const QElapsedTimer& clock)
{
    Moment lastWork = momentOn(clock);
    QElapsedTimer quiet;
    quiet.start();
    const bool settled = runUntil(
        [&] {
            if (processCpuSeconds() - lastWork.process >= kQuietSeconds) {
                lastWork = momentOn(clock);
                quiet.restart();
            }
            return quiet.elapsed() >= kQuietMs;
        },
        kPatienceMs, kPollMs);
    return settled ? std::optional<Moment>(lastWork) : std::nullopt;
}

// What an open measured; the times on the clock are counted from the open's start.
struct OpenFigures {
    // As the open started.
    Moment before;
    // Whether the opening returned a document in time, and when it returned.
    bool opened = false;
    double openSeconds = 0;
    // When the program last worked before it settled after the open; nothing when it did not
    // open or did not settle in time.
    std::optional<Moment> settled;
    // The longest time between two turns of the event loop from the open on, and when it ended.
    qint64 longestGapMs = 0;
    double longestGapEndSeconds = 0;
};

// Waits until the program has settled, opens path with the program's own opening from its
// event loop, and waits until it has settled again; nothing when it did not settle before.
inline std::optional<OpenFigures> openSettled(CMainApp& app, const std::string& path)
{
    QElapsedTimer wall;
    wall.start();
    if (!settle(wall))
        return std::nullopt;
    OpenFigures figures;
    QElapsedTimer sinceTurn;
    QTimer turns;
    turns.setTimerType(Qt::PreciseTimer);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        if (const qint64 gap = sinceTurn.restart(); gap > figures.longestGapMs) {
            figures.longestGapMs = gap;
            figures.longestGapEndSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        }
    });
    wall.restart();
    figures.before = momentOn(wall);
    sinceTurn.start();
    turns.start(5);
    MCOpusDoc* doc = nullptr;
    QTimer::singleShot(0, [&] {
        doc = app.OpenFile(path);
        figures.openSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    });
    figures.opened = runUntil([&] { return doc != nullptr; }, kPatienceMs, kPollMs);
    if (figures.opened)
        figures.settled = settle(wall);
    turns.stop();
    return figures;
}

}  // namespace benchprogram
