/*
 * Writes and reads the text a recovery copy carries about itself, and uses it to judge whether the
 * copy's writer still runs and whether its document's file is unchanged. Now() describes the
 * current process by the boot id, getpid() and the start time from its /proc stat line. Text()
 * writes escaped key=value lines after a fixed first line. FromText() reads them back and rejects
 * anything malformed. Read() opens a compound file through plat::Storage and passes its
 * description stream to FromText(). WriterIsRunning() checks the boot, the pid and the start time
 * against /proc, so that a reused pid is not taken for the writer.
 */
#include "interface/document/MCCopyDescription.h"

#include "platform/core/Strings.h"
#include "platform/storage/Storage.h"
#include "platform/storage/StorageError.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// FromText compares the whole first line, newline included, so a text with any other first line is
// no description.
constexpr std::string_view kFirstLine = "Quavix recovery copy 1";

// The state and the start time /proc gives for a process; nothing when there is none.
struct ProcessStat {
    // Defaults that Now() uses through value_or, so a stat line that cannot be read gives a start
    // of 0.
    char state = '?';
    unsigned long long start = 0;
};

std::optional<ProcessStat> statOf(long pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!in || !std::getline(in, stat))
        return std::nullopt;
    // The name in parentheses may hold anything, so the fields are counted from its end: the
    // state comes first after it, the start time 20th.
    const size_t close = stat.rfind(')');
    // For a stat line "42 (a) b) S 1 …", the last ')' ends the name. What follows splits into "S",
    // "1" and so on.
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    ProcessStat result;
    std::string field;
    if (!(fields >> field) || field.size() != 1)
        return std::nullopt;
    result.state = field[0];
    // The empty loop reads fields 2 to 20 into field, leaving the 20th, the start time. A line
    // with fewer fields fails the stream, and the check below then rejects it.
    for (int i = 1; i < 20 && fields >> field; ++i) {
    }
    if (!fields)
        return std::nullopt;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), result.start);
    if (error != std::errc())
        return std::nullopt;
    return result;
}

// A byte no line of a description holds as it is: the control characters but the tab (which
// earlier writers left as it is).
bool isControl(char c)
{
    // The cast keeps bytes of 0x80 and above, such as the bytes of UTF-8 text, from counting as
    // negative. They pass as they are; only bytes below 0x20 (but the tab) and 0x7f count.
    const auto byte = static_cast<uint8_t>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7f;
}

std::string escaped(std::string_view value)
{
    std::string out;
    for (const char c : value) {
        // Backslashes are doubled first so that unescaped() can tell an escape from a written
        // backslash. For example, "a\b" followed by byte 0x01 becomes "a\\b\x01".
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (isControl(c))
            out += plat::format("\\x%02x", static_cast<unsigned>(static_cast<uint8_t>(c)));
        else
            out += c;
    }
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The inverse of escaped(). A lone backslash at the end, an unknown escape, a short or non-hex \x
// escape, or \x00 makes the whole value unreadable.
std::optional<std::string> unescaped(std::string_view value)
{
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        if (value[i] == '\\') {
            out += '\\';
        } else if (value[i] == 'n') {
            out += '\n';
        } else if (value[i] == 'r') {
            out += '\r';
        } else if (value[i] == 'x' && i + 2 < value.size() && hexDigit(value[i + 1]) >= 0 &&
                   hexDigit(value[i + 2]) >= 0) {
            // No path or title holds a NUL: a description that says so is damaged.
            const int byte = hexDigit(value[i + 1]) * 16 + hexDigit(value[i + 2]);
            if (byte == 0)
                return std::nullopt;
            out += static_cast<char>(byte);
            // This skips the two digits; the loop's ++i then moves past the second.
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

template <typename T>
bool number(std::string_view text, T& value)
{
    // The whole text must be the number. "", "12a", "+3" and a value out of T's range fail, as
    // does "-1" for an unsigned T.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

MCCopyDescription MCCopyDescription::Now(std::string title, std::string original,
                                         std::optional<plat::FileIdentity> identity)
{
    MCCopyDescription description;
    description.title = std::move(title);
    description.original = std::move(original);
    description.originalIdentity = identity;
    description.bootId = ThisBoot();
    description.pid = static_cast<long>(::getpid());
    // A process whose stat line cannot be read is described with start 0.
    description.start = statOf(description.pid).value_or(ProcessStat{}).start;
    description.written = static_cast<int64_t>(std::time(nullptr));
    return description;
}

const std::string& MCCopyDescription::ThisBoot()
{
    // This is read once, on the first call. A boot id that cannot be read stays empty, and
    // WriterIsRunning() then answers false for every description.
    static const std::string boot = [] {
        std::ifstream in("/proc/sys/kernel/random/boot_id");
        std::string id;
        std::getline(in, id);
        return id;
    }();
    return boot;
}

std::string MCCopyDescription::Text() const
{
    std::string text(kFirstLine);
    text += '\n';
    const auto line = [&text](std::string_view key, const std::string& value) {
        text += key;
        text += '=';
        text += escaped(value);
        text += '\n';
    };
    line("title", title);
    line("original", original);
    // The identity's five lines are written all or none, which is what FromText requires.
    if (originalIdentity) {
        line("device", std::to_string(originalIdentity->device));
        line("inode", std::to_string(originalIdentity->inode));
        line("size", std::to_string(originalIdentity->size));
        line("modified", std::to_string(originalIdentity->modifiedSeconds));
        line("modifiedNanoseconds", std::to_string(originalIdentity->modifiedNanoseconds));
    }
    line("boot", bootId);
    line("pid", std::to_string(pid));
    line("start", std::to_string(start));
    line("written", std::to_string(written));
    return text;
}

std::optional<MCCopyDescription> MCCopyDescription::FromText(std::string_view text)
{
    // The size limit is checked before any parsing, so an oversized text costs nothing more.
    if (text.size() > kMaxText || text.substr(0, kFirstLine.size() + 1) != std::string(kFirstLine) + "\n")
        return std::nullopt;
    text.remove_prefix(kFirstLine.size() + 1);
    MCCopyDescription description;
    plat::FileIdentity identity;
    int identityFields = 0;
    bool titled = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // Every line, the last included, must end in a newline, so text cut off mid-line is
        // rejected.
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        // The program writes every control character escaped: one found as it is was put there
        // by something else, or the text is damaged.
        if (std::any_of(line.begin(), line.end(), isControl))
            return std::nullopt;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = line.substr(0, equals);
        const std::optional<std::string> value = unescaped(line.substr(equals + 1));
        if (!value)
            return std::nullopt;
        bool parsed = true;
        if (key == "title") {
            description.title = *value;
            titled = true;
        } else if (key == "original") {
            description.original = *value;
        } else if (key == "device") {
            parsed = number(*value, identity.device);
            ++identityFields;
        } else if (key == "inode") {
            parsed = number(*value, identity.inode);
            ++identityFields;
        } else if (key == "size") {
            parsed = number(*value, identity.size);
            ++identityFields;
        } else if (key == "modified") {
            parsed = number(*value, identity.modifiedSeconds);
            ++identityFields;
        } else if (key == "modifiedNanoseconds") {
            parsed = number(*value, identity.modifiedNanoseconds);
            ++identityFields;
        } else if (key == "boot") {
            description.bootId = *value;
        } else if (key == "pid") {
            parsed = number(*value, description.pid);
        } else if (key == "start") {
            parsed = number(*value, description.start);
        } else if (key == "written") {
            parsed = number(*value, description.written);
        }
        if (!parsed)
            return std::nullopt;
    }
    // A title is what the user knows the copy by; a path that is not absolute names nothing
    // the program wrote.
    if (!titled || description.title.empty() || (!description.original.empty() && description.original[0] != '/'))
        return std::nullopt;
    // Only all five identity fields make an identity; one to four of them reject the description.
    if (identityFields == 5)
        description.originalIdentity = identity;
    else if (identityFields != 0)
        return std::nullopt;
    return description;
}

MCCopyDescription::Found MCCopyDescription::Read(const std::string& path, MCCopyDescription& description)
{
    std::error_code error;
    // symlink_status does not follow a link, so a symlink is notDescribed even if it points at a
    // copy. On an error the type is not regular either.
    if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::regular)
        return Found::notDescribed;
    try {
        if (!plat::Storage::isStorageFile(path))
            return Found::notDescribed;
        const std::unique_ptr<plat::Storage> storage = plat::Storage::open(path);
        // A description counts only beside the document's own "Contents" stream.
        if (!storage->hasStream(kStream) || !storage->hasStream("Contents"))
            return Found::notDescribed;
        const std::span<const uint8_t> bytes = storage->streamData(kStream);
        if (bytes.size() > kMaxText)
            return Found::notDescribed;
        std::optional<MCCopyDescription> read =
            FromText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (!read)
            return Found::notDescribed;
        description = std::move(*read);
        return Found::described;
    } catch (const plat::StorageError& e) {
        // Only a locked file is busy; any other storage error makes the file notDescribed.
        return e.cause() == plat::StorageError::Cause::locked ? Found::busy : Found::notDescribed;
    }
}

bool MCCopyDescription::OriginalIsAsDescribed() const
{
    if (original.empty())
        return true;
    // Gone means not there: a file that cannot be looked at now may well be there.
    std::error_code error;
    // status follows links. Only not_found counts as gone; a file that cannot be looked at for
    // another reason goes on to the identity test.
    if (std::filesystem::status(original, error).type() == std::filesystem::file_type::not_found)
        return true;
    const std::optional<plat::FileIdentity> now = plat::FileIdentity::of(original);
    // Both identities must be known and equal, so a named file whose identity was never recorded
    // is never as described.
    return now && originalIdentity && *now == *originalIdentity;
}

bool MCCopyDescription::WriterIsRunning() const
{
    if (pid <= 0)
        return false;
    // A process id counts only on the boot it was written on.
    if (bootId.empty() || bootId != ThisBoot())
        return false;
    const std::optional<ProcessStat> stat = statOf(pid);
    // A process that ended and was not reaped yet is no longer running.
    if (!stat || stat->state == 'Z' || stat->state == 'X' || stat->state == 'x')
        return false;
    // If the pid was reused by a later process on this boot, that process has another start time,
    // so a match means the same process.
    return stat->start == start;
}

std::string MCCopyDescription::WrittenText() const
{
    const std::time_t when = static_cast<std::time_t>(written);
    std::tm local{};
    char text[64] = {};
    // strftime returns 0 when the text does not fit. The year-month-day hours:minutes:seconds form
    // fits well within 64 bytes.
    if (!localtime_r(&when, &local) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
        return "an unknown time";
    return text;
}
