/*
 * Finds, loads and starts plug-in libraries, and keeps the loaded ones in one process-wide table
 * keyed by path. Initialize and UnInitialize walk a folder's matching regular files in sorted name
 * order and hand each path to InitPlugin or FreePlugin, then turn the outcome of the walk into 1
 * or 0. InitPlugin checks the exported functions and runs the library's init under the table's
 * lock, and only then enters the library in the table.
 */
#include "notabase/plugins/CPlugin.h"

#include "platform/core/Library.h"
#include "platform/core/Paths.h"
#include "platform/core/Strings.h"
#include "platform/core/Trace.h"
#include "platform/core/UserPrompt.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr const char* pluginPattern = "*.so";

// The plug-in libraries loaded in the process, by path. They stay loaded until freed: the
// classes they registered live in them.
struct LoadedPlugins {
    // Recursive: a plug-in's InitPlugins may ask whether a plug-in is loaded.
    std::recursive_mutex mutex;
    std::map<std::string, plat::Library> libraries;
    CPlugin::LoadNotice loadNotice;

    // Built on first use; it is the one table that every static member of CPlugin shares.
    static LoadedPlugins& instance()
    {
        static LoadedPlugins plugins;
        return plugins;
    }
};

void tell(const std::string& text, plat::UserPrompt::Icon icon)
{
    plat::trace("%s\n", text.c_str());
    plat::UserPrompt::ask({"Quavix", text, plat::UserPrompt::Buttons::ok, icon, std::nullopt});
}

enum class Walk { noFolder, noPlugins, allDone, someFailed };

// Applies fn to each plug-in file of the folder in name order; a failure does not stop the walk.
template <class Fn>
Walk walkFolder(const std::string& folder, Fn&& fn)
{
    std::error_code error;
    // An error reading the path also counts as no folder, which Initialize treats as success.
    if (!std::filesystem::is_directory(folder, error)) {
        plat::trace("CPlugin -- no plug-in folder %s\n", folder.c_str());
        return Walk::noFolder;
    }
    std::vector<std::string> names;
    // An error while reading the folder ends the listing without a message, and the files seen so
    // far are still walked.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (plat::paths::matches(name, pluginPattern) && it->is_regular_file(typeError))
            names.push_back(name);
    }
    if (names.empty()) {
        tell("No plugins were found!", plat::UserPrompt::Icon::error);
        return Walk::noPlugins;
    }
    // Sorting makes the load order the same on every run, whatever order the folder lists its
    // files in.
    std::sort(names.begin(), names.end());
    bool failed = false;
    for (const std::string& name : names)
        failed = !fn(plat::paths::join(folder, name)) || failed;
    return failed ? Walk::someFailed : Walk::allDone;
}

}  // namespace

CPlugin::~CPlugin() = default;

std::string CPlugin::PluginFolder()
{
    return plat::paths::join(plat::paths::programFolder(), "PlugIns");
}

int CPlugin::Initialize()
{
    return Initialize(PluginFolder());
}

int CPlugin::Initialize(const std::string& folder)
{
    const Walk walk = walkFolder(folder, [](const std::string& path) { return InitPlugin(path) != 0; });
    // A missing folder counts as success; an empty folder or any failed plug-in gives 0.
    return walk == Walk::noFolder || walk == Walk::allDone ? 1 : 0;
}

int CPlugin::UnInitialize()
{
    return UnInitialize(PluginFolder());
}

int CPlugin::UnInitialize(const std::string& folder)
{
    const Walk walk = walkFolder(folder, [](const std::string& path) { return FreePlugin(path) != 0; });
    // Only a folder holding no plug-in file gives 0; a missing folder gives 1.
    return walk == Walk::noPlugins ? 0 : 1;
}

int CPlugin::InitPlugin(const std::string& path)
{
    LoadedPlugins& loaded = LoadedPlugins::instance();
    std::lock_guard lock(loaded.mutex);
    // A path already in the table answers 1 without calling its InitPlugins again.
    if (loaded.libraries.count(path))
        return 1;

    // The notice hears an empty path however the load ends.
    struct Loading {
        const CPlugin::LoadNotice& notice;
        void tell(const std::string& text) const
        {
            if (notice)
                notice(text);
        }
        ~Loading() { tell({}); }
    } const loading{loaded.loadNotice};
    loading.tell(path);
    plat::Library library;
    if (!library.load(path)) {
        tell(plat::format("The plugin, %s, could not be loaded (%s).", path.c_str(), library.error().c_str()),
             plat::UserPrompt::Icon::error);
        return 0;
    }
    loading.tell(path);
    using VersionFunction = unsigned int (*)();
    using InitFunction = void (*)();
    const auto version = library.function<VersionFunction>("GetPluginVersion");
    if (!version) {
        tell(plat::format("The plugin, %s, is incompatible (no version info).", path.c_str()),
             plat::UserPrompt::Icon::error);
        return 0;
    }
    const unsigned int pluginVersion = version();
    if (pluginVersion < 1) {
        tell(plat::format("Plugin, %s (version %u), is incompatible (current version = %u).", path.c_str(),
                          pluginVersion, currentVersion),
             plat::UserPrompt::Icon::error);
        return 0;
    }
    const auto init = library.function<InitFunction>("InitPlugins");
    if (!init) {
        tell(plat::format("Plugin, %s, could not be initialized.", path.c_str()), plat::UserPrompt::Icon::information);
        return 0;
    }
    // InitPlugins runs under the lock before the path is entered: the recursive mutex lets it
    // query the table, and during it IsPluginLoaded for this same path answers false.
    init();
    // A library that failed any check above never reaches the table; only here is it kept.
    loaded.libraries.emplace(path, std::move(library));
    return 1;
}

int CPlugin::FreePlugin(const std::string& path)
{
    LoadedPlugins& loaded = LoadedPlugins::instance();
    std::lock_guard lock(loaded.mutex);
    // Erasing a path that is not in the table does nothing, so the answer is 1 either way.
    loaded.libraries.erase(path);
    return 1;
}

bool CPlugin::IsPluginLoaded(const std::string& path)
{
    LoadedPlugins& loaded = LoadedPlugins::instance();
    std::lock_guard lock(loaded.mutex);
    return loaded.libraries.count(path) != 0;
}

void CPlugin::SetLoadNotice(LoadNotice notice)
{
    LoadedPlugins& loaded = LoadedPlugins::instance();
    std::lock_guard lock(loaded.mutex);
    loaded.loadNotice = std::move(notice);
}
