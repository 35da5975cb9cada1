#pragma once

// The main of the benchmarks that run the whole program in child processes: the runs share
// one virtual display, up while the benchmarks run; each run has a fresh profile of its own.

#include "app/tests/VirtualDisplay.h"
#include "notabase/prefs/Preferences.h"
#include "platform/core/Profile.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace benchprogram {

// The virtual display the runs share; none while it is down.
inline VirtualDisplay*& display()
{
    static VirtualDisplay* shown = nullptr;
    return shown;
}

// This program's own path, to start it again or to find the programs beside it.
inline std::string selfPath(const char* argv0)
{
    char path[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string(argv0);
}

// Where main put selfPath, for the runs that start this program again.
inline std::string& self()
{
    static std::string path;
    return path;
}

// Why the runs cannot go, or "" when the display is up.
inline std::string displayLacking()
{
    if (!VirtualDisplay::Installed())
        return "Xvfb is not installed (scripts/setup-deps.sh installs it)";
    if (!display())
        return "Xvfb did not come up";
    return {};
}

// Makes the program's folders in folder (settings, runtime, data) and its profile there as a
// first start leaves it, with no tip and no wizard: the environment variables that point the
// program at them, by name.
inline std::vector<std::pair<std::string, std::string>> firstStart(const std::filesystem::path& folder)
{
    for (const char* sub : {"config", "runtime", "data"})
        std::filesystem::create_directories(folder / sub);
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    plat::Profile::setFolder((folder / "config").string());
    plat::Profile::setApplication("Quavix");
    SaveIntPreference("Settings\\Tips", "ShowStartUp", 0);
    SaveIntPreference("Settings", "FirstRun", 0);
    return {{"XDG_CONFIG_HOME", (folder / "config").string()},
            {"XDG_RUNTIME_DIR", (folder / "runtime").string()},
            {"XDG_DATA_HOME", (folder / "data").string()}};
}

// A child run: this program started again with argument and a scratch folder made from
// pattern (as mkdtemp takes it), in the display; the name=value words it wrote, empty when it
// failed.
inline std::map<std::string, double> childRun(const std::string& argument, const char* pattern)
{
    std::map<std::string, double> figures;
    std::string scratch = pattern;
    if (!::mkdtemp(scratch.data()))
        return figures;
    const std::filesystem::path folder = scratch;
    const std::string command =
        "DISPLAY='" + display()->Name() + "' '" + self() + "' " + argument + " '" + folder.string() + "' 2>/dev/null";
    if (FILE* out = ::popen(command.c_str(), "r")) {
        std::string said;
        char chunk[256];
        while (std::fgets(chunk, sizeof chunk, out))
            said += chunk;
        if (::pclose(out) == 0) {
            std::istringstream words(said);
            std::string word;
            while (words >> word) {
                if (const size_t equals = word.find('='); equals != std::string::npos)
                    figures[word.substr(0, equals)] = std::atof(word.c_str() + equals + 1);
            }
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return figures;
}

// Runs the benchmarks the command line names, with the display up.
inline int runBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        VirtualDisplay server;
        if (VirtualDisplay::Installed() && server.Start())
            display() = &server;
        benchmark::RunSpecifiedBenchmarks();
        display() = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchprogram
