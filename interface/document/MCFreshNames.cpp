#include "interface/document/MCFreshNames.h"

#include "platform/core/Paths.h"
#include "platform/core/Strings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The longest part of a title a name takes: with "~", a number and ".kvd" the name stays far
// below the 255 bytes a file system allows.
constexpr size_t kMaxStem = 120;
// The numbers a title's names go up to.
constexpr int kMaxNumber = 10000;

// Tabs and line ends would be awkward in a name; a slash would leave the folder.
std::string cleanTitle(std::string title)
{
    for (char& c : title) {
        if (c == '\t' || c == '\n' || c == '\r' || c == '/')
            c = ' ';
    }
    return title.empty() ? std::string("Untitled") : title;
}

// At most max bytes of text, cut where no UTF-8 character is split.
std::string bounded(std::string text, size_t max)
{
    if (text.size() <= max)
        return text;
    size_t cut = max;
    while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80)
        --cut;
    text.resize(cut);
    return text;
}

}  // namespace

MCFreshNames::MCFreshNames(std::string folder) : m_folder(std::move(folder)) {}

bool MCFreshNames::List(std::string& why)
{
    if (m_listed)
        return true;
    std::error_code error;
    fs::create_directories(m_folder, error);
    if (error) {
        why = plat::format("The folder %s cannot be made: %s.", m_folder.c_str(), error.message().c_str());
        return false;
    }
    for (fs::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error))
        m_taken.insert(it->path().filename().string());
    // A name missed here is still refused by the file system as it is taken.
    m_listed = true;
    return true;
}

std::optional<std::string> MCFreshNames::Take(const std::string& title, std::string& why)
{
    if (!List(why))
        return std::nullopt;
    // The description holds the whole title; the name takes its start.
    std::string stem = cleanTitle(title);
    if (plat::paths::matches(stem, "*.KVD"))
        stem.resize(stem.size() - 4);
    stem = bounded(std::move(stem), kMaxStem);
    int& next = m_next.try_emplace(stem, 1).first->second;
    for (; next < kMaxNumber; ++next) {
        std::string name = next == 1 ? "~" + stem + ".kvd" : plat::format("~%s (%d).kvd", stem.c_str(), next);
        if (m_taken.contains(name))
            continue;
        const std::string path = plat::paths::join(m_folder, name);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            why = plat::format("No copy can be made in the folder %s: %s.", m_folder.c_str(), std::strerror(errno));
            return std::nullopt;
        }
        m_taken.insert(std::move(name));
        if (fd >= 0) {
            ::close(fd);
            ++next;
            return path;
        }
    }
    why = plat::format("The folder %s holds too many copies of %s.", m_folder.c_str(), stem.c_str());
    return std::nullopt;
}
