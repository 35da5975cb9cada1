#include "interface/document/MCFreshNames.h"

#include "platform/core/Paths.h"
#include "platform/core/Strings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The longest part of a title a name takes: with "~", a number and ".kvd" the name stays far
// below the 255 bytes a file system allows.
constexpr size_t kMaxStem = 120;
// The numbers a title's names go up to.
constexpr int kMaxNumber = 10000;

// The length of the UTF-8 character that begins text, or 0 when none does (a byte out of
// place, a character cut short or written too long, a surrogate).
size_t characterLength(std::string_view text)
{
    const auto byte = [&text](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(0);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 0 || text.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
    }
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0) || (lead == 0xF0 && byte(1) < 0x90) ||
        (lead == 0xF4 && byte(1) >= 0x90))
        return 0;
    return length;
}

// A name takes only what a user could type: control characters (a NUL among them) and slashes
// become spaces, bytes that are no UTF-8 question marks; spaces at either end go.
std::string cleanTitle(std::string_view title)
{
    std::string clean;
    while (!title.empty()) {
        const size_t length = characterLength(title);
        const std::string_view character = title.substr(0, std::max<size_t>(length, 1));
        title.remove_prefix(character.size());
        const auto lead = static_cast<uint8_t>(character[0]);
        if (length == 0)
            clean += '?';
        else if (lead < 0x20 || lead == 0x7F || lead == '/' ||
                 (lead == 0xC2 && static_cast<uint8_t>(character[1]) < 0xA0))
            clean += ' ';
        else
            clean += character;
    }
    const size_t first = clean.find_first_not_of(' ');
    if (first == std::string::npos)
        return "Untitled";
    return clean.substr(first, clean.find_last_not_of(' ') - first + 1);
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
