/*
 * Finds a resource library only beside the program, by a checked module name. It loads that
 * library and makes its module current, keeping the module it replaced. release switches back
 * before unloading, and the destructor releases.
 */
#include "platform/ui/resource/ResourceLibrary.h"

#include "platform/core/Paths.h"

#include <algorithm>
#include <filesystem>

namespace plat::ui {

namespace {

// Whether name can name a module: no path and no file name of any kind.
bool isModuleName(std::string_view name)
{
    constexpr size_t kLongest = 64;
    if (name.empty() || name.size() > kLongest)
        return false;
    // Only ASCII letters, digits, "_" and "-" pass, so no "/" or "." can reach the path that
    // fileFor builds.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

}  // namespace

std::optional<std::string> ResourceLibrary::fileFor(std::string_view name)
{
    const std::string folder = paths::programFolder();
    if (!isModuleName(name) || folder.empty())
        return std::nullopt;
    std::string beside = paths::join(folder, "lib" + std::string(name) + ".so");
    std::error_code error;
    // The error_code overload returns false rather than throwing when the path cannot be examined.
    if (!std::filesystem::is_regular_file(beside, error))
        return std::nullopt;
    return beside;
}

std::string ResourceLibrary::moduleOf(std::string_view file)
{
    // Strips "lib" and everything from the first dot: "libKnobset.so" gives "Knobset", and
    // "libfoo.so.1" gives "foo".
    std::string name = paths::name(paths::withSlashes(file));
    if (name.starts_with("lib"))
        name.erase(0, 3);
    if (const size_t dot = name.find('.'); dot != std::string::npos)
        name.erase(dot);
    return name;
}

ResourceLibrary::~ResourceLibrary()
{
    release();
}

bool ResourceLibrary::load(std::string_view name)
{
    release();
    const std::optional<std::string> file = fileFor(name);
    if (!file) {
        m_error = "\"" + std::string(name) + "\" is not a library beside the program";
        return false;
    }
    if (!m_library.load(*file))
        return false;
    // This is read before the switch is made, so it names the module being replaced.
    m_previous = Resources::currentModule();
    m_switch.emplace(moduleOf(*file));
    return true;
}

void ResourceLibrary::release()
{
    // The module switch is undone before the library is unloaded, so the earlier module is current
    // again first.
    m_switch.reset();
    m_library.unload();
    m_previous.clear();
    m_error.clear();
}

}  // namespace plat::ui
