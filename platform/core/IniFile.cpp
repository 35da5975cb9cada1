/*
 * Reads and edits INI profile files while keeping each line's bytes, line end, byte order mark and
 * encoding as found. Every public call takes one process-wide mutex and refreshes its State, which
 * compares the file's device, inode, size and write time with the last read. It then works on a
 * Text: the file's lines plus section and key indexes built on demand. A write never edits the
 * current Text's lines; it builds new lines, stores them through ReplacingFile and swaps in a new
 * Text. Lines that are not valid UTF-8 are read as Windows-1252.
 */
#include "platform/core/IniFile.h"

#include "platform/core/Paths.h"
#include "platform/core/Profile.h"
#include "platform/core/ReplacingFile.h"
#include "platform/core/Strings.h"
#include "platform/core/Trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace plat {

namespace {

// One lock for every IniFile of the process: two objects on the same file must not
// interleave their read-modify-write cycles and lose each other's change.
std::mutex& fileMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Stripped before lines are split and kept in Text::bom; serialize puts it back first, so a file
// keeps or lacks its mark on every write.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Windows-1252 code points for the bytes 0x80 to 0x9F. The five bytes the code page leaves
// unassigned map to the C1 control of the same number, so every byte survives a round trip.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Rejects what strict UTF-8 forbids. Leads 0x80 to 0xC1 and above 0xF4 fail outright; after
// decoding, overlong three- and four-byte forms, surrogates and code points past U+10FFFF fail
// too. E0 80 80 decodes to 0, below 0x800, and fails as overlong; ED A0 80 decodes to U+D800 and
// fails as a surrogate.
bool isValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        uint32_t codePoint = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07u;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails instead of reading past it.
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
        const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
        if (overlong || surrogate || codePoint > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

bool isAscii(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Writes one to three bytes only. Its callers pass Windows-1252 code points, all below U+10000, so
// no four-byte form is needed.
void appendUtf8(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Bytes 0xA0 to 0xFF equal their code points, so only 0x80 to 0x9F need the table; E9 becomes C3
// A9. Reserving twice the size covers most text, and three-byte characters may still grow the
// string.
std::string cp1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            out += c;
        else if (byte < 0xA0)
            appendUtf8(out, kCp1252High[byte - 0x80]);
        else
            appendUtf8(out, byte);
    }
    return out;
}

// The Windows-1252 bytes of a valid UTF-8 text, or nothing when a character has no byte.
std::optional<std::string> utf8ToCp1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += text[i++];
            continue;
        }
        // The input is taken to be valid UTF-8, so the lead byte alone gives the length and
        // continuation bytes are not checked.
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        uint32_t codePoint = lead & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
        for (size_t k = 1; k < length; ++k)
            codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        i += length;
        // U+00A0 to U+00FF become one byte of the same value. Anything else must be one of the 32
        // table entries: U+20AC becomes 0x80, while U+0100 makes the whole text unencodable.
        if (codePoint >= 0xA0 && codePoint <= 0xFF) {
            out += static_cast<char>(codePoint);
            continue;
        }
        bool found = false;
        for (size_t b = 0; b < 32 && !found; ++b) {
            if (kCp1252High[b] == codePoint) {
                out += static_cast<char>(0x80 + b);
                found = true;
            }
        }
        if (!found)
            return std::nullopt;
    }
    return out;
}

// A line of the file as stored: its bytes and its own line end ("", "\n" or "\r\n").
struct Line {
    std::string text;
    std::string end;
};

// The value other covers blank lines, comments starting with ';' or '#', and lines without a
// usable '='.
enum class Kind { other, section, key };

// What a line says, as views into its bytes. Every delimiter is ASCII, so the views are the
// same whatever the line's encoding.
struct Parsed {
    Kind kind = Kind::other;
    std::string_view name;
    std::string_view value;
    size_t valueStart = 0;  // where the value's text begins in the line, blanks skipped
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Comments count only at the start of the trimmed line. A section name runs from '[' to the first
// ']', or to the line's end when there is none, trimmed, and text after ']' is ignored. A key
// splits at the first '=', so values may contain '='. An empty name leaves the line as other. For
// '  Name = "a b"  ' the name is Name, the value is a b, and valueStart points at the opening
// quote.
Parsed parse(std::string_view raw)
{
    Parsed parsed;
    const std::string_view trimmed = trim(raw);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#')
        return parsed;
    if (trimmed.front() == '[') {
        const size_t close = trimmed.find(']', 1);
        parsed.kind = Kind::section;
        parsed.name = trim(trimmed.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return parsed;
    }
    const size_t equals = raw.find('=');
    if (equals == std::string_view::npos)
        return parsed;
    parsed.name = trim(raw.substr(0, equals));
    if (parsed.name.empty())
        return parsed;
    parsed.kind = Kind::key;
    parsed.valueStart = equals + 1;
    while (parsed.valueStart < raw.size() && isBlank(raw[parsed.valueStart]))
        ++parsed.valueStart;
    std::string_view value = trim(raw.substr(equals + 1));
    // Only one matching pair of quotes is stripped. A lone quote or mismatched quotes stay in the
    // value.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    parsed.value = value;
    return parsed;
}

// A piece of a line as UTF-8: lines that are not valid UTF-8 are Windows-1252.
std::string decode(const Line& line, std::string_view piece)
{
    // The whole line decides the encoding, not the piece, so a name and value on one line always
    // decode alike.
    return isValidUtf8(line.text) ? std::string(piece) : cp1252ToUtf8(piece);
}

// A name as the section index keys it: UTF-8 with ASCII letters in lower case.
std::string foldCase(std::string name)
{
    // Only ASCII letters fold, so non-ASCII letters in names must match their case exactly in the
    // indexes.
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

bool sameName(const Line& line, std::string_view stored, std::string_view wanted)
{
    // ASCII names go to equalsNoCase as stored. Other names are decoded first, so a Windows-1252
    // name is compared as UTF-8.
    if (isAscii(stored))
        return equalsNoCase(stored, wanted);
    return equalsNoCase(decode(line, stored), wanted);
}

// Scans the lines directly instead of Text's index, since removeSection erases from a copy and
// shifts positions. Returns lines.size() when no header matches at or after from.
size_t findSection(const std::vector<Line>& lines, std::string_view name, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i) {
        const Parsed parsed = parse(lines[i].text);
        if (parsed.kind == Kind::section && sameName(lines[i], parsed.name, name))
            return i;
    }
    return lines.size();
}

// The line after the last line of the section whose header is at header.
size_t sectionEnd(const std::vector<Line>& lines, size_t header)
{
    for (size_t i = header + 1; i < lines.size(); ++i) {
        if (parse(lines[i].text).kind == Kind::section)
            return i;
    }
    return lines.size();
}

// Returns the line of the first key of that name between header and end, or end itself when there
// is none.
size_t findKey(const std::vector<Line>& lines, size_t header, size_t end, std::string_view key)
{
    for (size_t i = header + 1; i < end; ++i) {
        const Parsed parsed = parse(lines[i].text);
        if (parsed.kind == Kind::key && sameName(lines[i], parsed.name, key))
            return i;
    }
    return end;
}

// Reads an optional sign and the digits after it, ignoring anything that follows; no digits gives
// 0. The magnitude is capped at 2^31 inside the loop so it cannot overflow, then a positive result
// is capped one lower. '12px' gives 12, '+3000000000' gives 2147483647, and '-9999999999' gives
// -2147483648.
int32_t leadingInt(std::string_view text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t magnitude = 0;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = std::min(kLimit, magnitude * 10 + (text[i] - '0'));
    const int64_t value = negative ? -magnitude : std::min(magnitude, kLimit - 1);
    return static_cast<int32_t>(value);
}

// The explicit length of three puts the NUL into the set. A CR, LF or NUL would split or cut the
// stored line.
bool hasLineBreak(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

bool isValidSectionName(std::string_view name)
{
    // Names must already be trimmed, because parse trims what it reads back. A ']' would end the
    // header early.
    return !name.empty() && trim(name) == name && !hasLineBreak(name) &&
           name.find(']') == std::string_view::npos && isValidUtf8(name);
}

bool isValidKeyName(std::string_view key)
{
    // A '=' would split the key, and a leading '[', ';' or '#' would make the line read back as a
    // section or a comment.
    return !key.empty() && trim(key) == key && !hasLineBreak(key) &&
           key.find('=') == std::string_view::npos && key.front() != '[' && key.front() != ';' &&
           key.front() != '#' && isValidUtf8(key);
}

// Values may hold '=' and quotes, since parse splits only at the first '='.
bool isValidValue(std::string_view value) { return !hasLineBreak(value) && isValidUtf8(value); }

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static Identity of(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }
    // Nanoseconds are compared too, so two same-size writes within one second still differ where
    // the file system records finer times.
    bool operator==(const Identity& o) const
    {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

// A file's lines as read, with what reads find in them. Every object on the file shares one
// while the file is unchanged, so that objects made one after another read it once.
struct Text {
    Identity identity;
    std::string content;  // the file's bytes
    std::string bom;
    std::vector<Line> lines;
    bool utf8File = false;  // a UTF-8 file with non-ASCII text
    std::string lineEnd = "\n";
    // The header line of the first section of each name, by folded name.
    std::unordered_map<std::string, size_t> sectionIndex;

    // A section's keys as reads find them: the line of the first key of each name, in file
    // order and by folded name. Made when the section is first read, so that listing its keys
    // and reading each of their values reads its lines once.
    struct SectionKeys {
        std::vector<size_t> lines;
        std::unordered_map<std::string, size_t> byName;
    };
    // By header line.
    std::unordered_map<size_t, SectionKeys> keyIndex;

    // Splits at LF and takes a CR just before it as part of a CRLF end. A last line without LF
    // keeps an empty end, so serialize gives back the same bytes. Returns false when a
    // newline-ended line pushes the count past kMaxLines.
    bool load(std::string bytes)
    {
        content = std::move(bytes);
        std::string_view rest = content;
        if (rest.starts_with(kUtf8Bom)) {
            bom = kUtf8Bom;
            rest.remove_prefix(kUtf8Bom.size());
        }
        // A file counts as UTF-8 when it has a mark or valid non-ASCII UTF-8. A pure ASCII file
        // does not, so encode may still write Windows-1252 into it.
        utf8File = !bom.empty() || (!isAscii(rest) && isValidUtf8(rest));
        lineEnd.clear();
        // The reservation follows the newline count but is capped at kMaxLines + 1.
        lines.reserve(std::min(static_cast<size_t>(std::count(rest.begin(), rest.end(), '\n')), IniFile::kMaxLines) + 1);
        while (!rest.empty()) {
            const size_t newline = rest.find('\n');
            if (newline == std::string_view::npos) {
                lines.push_back({std::string(rest), ""});
                break;
            }
            const bool crlf = newline > 0 && rest[newline - 1] == '\r';
            const size_t textLength = crlf ? newline - 1 : newline;
            lines.push_back({std::string(rest.substr(0, textLength)), crlf ? "\r\n" : "\n"});
            // lineEnd takes the end of the first terminated line, so added lines match the file.
            // An empty file or one with no newline falls back to LF.
            if (lineEnd.empty())
                lineEnd = lines.back().end;
            rest.remove_prefix(newline + 1);
            if (lines.size() > IniFile::kMaxLines)
                return false;
        }
        if (lineEnd.empty())
            lineEnd = "\n";
        reindex();
        return true;
    }

    void reindex()
    {
        for (size_t i = 0; i < lines.size(); ++i) {
            const Parsed parsed = parse(lines[i].text);
            if (parsed.kind == Kind::section)
                sectionIndex.try_emplace(foldCase(decode(lines[i], parsed.name)), i);
        }
    }

    // The section's header line, or lines.size().
    size_t section(std::string_view name) const
    {
        const auto found = sectionIndex.find(foldCase(std::string(name)));
        return found == sectionIndex.end() ? lines.size() : found->second;
    }

    // Built once per header and then cached; the returned reference stays valid because
    // unordered_map does not move its elements. The scan stops at the next header and keeps only
    // the first line of each folded key name, in file order.
    const SectionKeys& keysOf(size_t header)
    {
        const auto [found, added] = keyIndex.try_emplace(header);
        SectionKeys& keys = found->second;
        if (!added)
            return keys;
        for (size_t i = header + 1; i < lines.size(); ++i) {
            const Parsed parsed = parse(lines[i].text);
            if (parsed.kind == Kind::section)
                break;
            if (parsed.kind == Kind::key && keys.byName.try_emplace(foldCase(decode(lines[i], parsed.name)), i).second)
                keys.lines.push_back(i);
        }
        return keys;
    }

    std::optional<std::string> value(std::string_view sectionName, std::string_view key)
    {
        const size_t header = section(sectionName);
        if (header == lines.size())
            return std::nullopt;
        const SectionKeys& keys = keysOf(header);
        const auto line = keys.byName.find(foldCase(std::string(key)));
        if (line == keys.byName.end())
            return std::nullopt;
        // An absent section or key gives nothing, while a key with an empty value gives an empty
        // string.
        return decode(lines[line->second], parse(lines[line->second].text).value);
    }
};

// The texts of the files read or written last, by path, the newest last; guarded by
// fileMutex(). A few, and only small ones, are kept.
struct RecentTexts {
    // IniFile objects may hold the same Text through shared_ptr, so dropping an entry here does
    // not free a Text still in use.
    std::vector<std::pair<std::string, std::shared_ptr<Text>>> texts;
    // The bytes read last when they were a text kept already: their storage serves the next read.
    std::string scratch;
};

RecentTexts& recent()
{
    static RecentTexts instance;
    return instance;
}

constexpr size_t kRecentTexts = 8;
constexpr size_t kRecentBytes = 16 * 1024 * 1024;

std::shared_ptr<Text> recentText(const std::string& path)
{
    for (const auto& [known, text] : recent().texts) {
        if (known == path)
            return text;
    }
    return nullptr;
}

// Moves path to the newest position, then drops the oldest entries while more than 8 remain or
// their contents exceed 16 MiB together. The newest entry always stays, even when it alone is over
// the byte limit.
void keepText(const std::string& path, std::shared_ptr<Text> text)
{
    auto& texts = recent().texts;
    std::erase_if(texts, [&path](const auto& entry) { return entry.first == path; });
    texts.emplace_back(path, std::move(text));
    size_t bytes = 0;
    for (const auto& entry : texts)
        bytes += entry.second->content.size();
    while (texts.size() > 1 && (texts.size() > kRecentTexts || bytes > kRecentBytes)) {
        bytes -= texts.front().second->content.size();
        texts.erase(texts.begin());
    }
}

}  // namespace

struct IniFile::State {
    std::string requested;  // the path asked for, with "/" and, for a bare name, its folder
    // Set for bare names; store creates the folder before writing.
    bool inUserFolder = false;

    // The file as last read; read again whenever its identity on disk changes.
    std::string resolved;
    bool present = false;
    bool readable = true;
    std::shared_ptr<Text> text = std::make_shared<Text>();

    // Returns requested when it exists. Otherwise it returns the first entry in its folder whose
    // name matches without regard to case, or requested again when nothing matches or the folder
    // cannot be listed. If cfg/App.ini is missing but cfg/app.ini exists, the result is
    // cfg/app.ini.
    std::string resolve() const
    {
        std::error_code error;
        if (std::filesystem::exists(requested, error))
            return requested;
        const std::string folder = paths::folder(requested);
        const std::string wanted = paths::name(requested);
        std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, error);
        for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
            const std::string entry = entries->path().filename().string();
            if (equalsNoCase(entry, wanted))
                return paths::join(folder, entry);
        }
        return requested;
    }

    void forget(bool canRead)
    {
        // Replaces the Text instead of clearing it, since other objects and the cache may share
        // it. canRead stays true for a missing file so that a write can create it.
        if (present || !text->lines.empty())
            text = std::make_shared<Text>();
        present = false;
        readable = canRead;
    }

    void refresh()
    {
        // The file of the exact name is looked at first: a read costs one look at the disk.
        std::string path = requested;
        struct stat st {};
        int error = ::stat(path.c_str(), &st) == 0 ? 0 : errno;
        // Only a missing file or folder tries the case-insensitive name; other errors keep the
        // exact path.
        if (error == ENOENT || error == ENOTDIR) {
            if (std::string other = resolve(); other != requested) {
                path = std::move(other);
                error = ::stat(path.c_str(), &st) == 0 ? 0 : errno;
            }
        }
        if (error != 0) {
            const bool missing = error == ENOENT || error == ENOTDIR;
            if (!missing)
                trace("IniFile: cannot read %s: %s", path.c_str(), std::strerror(error));
            resolved = path;
            // A missing file reads as empty and stays writable. Any other failure marks it
            // unreadable, so writes refuse.
            forget(missing);
            return;
        }
        // The same path with the same identity means the Text still matches the disk, so nothing
        // is read.
        if (present && path == resolved && Identity::of(st) == text->identity)
            return;
        resolved = path;
        // Directories, devices and oversized files are refused before opening.
        if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxFileSize) {
            trace("IniFile: %s is not a profile file of at most %zu bytes", path.c_str(), kMaxFileSize);
            forget(false);
            return;
        }
        // Reads into the shared scratch buffer. When the bytes match a cached Text they stay
        // there, and their storage serves the next read; otherwise they move into the new Text.
        std::string& content = recent().scratch;
        // readFile re-examines the open descriptor into st, so the identity saved below belongs to
        // the bytes actually read.
        if (!readFile(path, content, st)) {
            trace("IniFile: cannot read %s: %s", path.c_str(), std::strerror(errno));
            forget(false);
            return;
        }
        present = true;
        readable = true;
        // The same bytes as another object read need not be taken apart again.
        if (std::shared_ptr<Text> known = recentText(path); known && known->content == content) {
            // For example, a file rewritten with the same bytes gets a new identity on the shared
            // Text, which every object holding it then sees.
            known->identity = Identity::of(st);
            text = std::move(known);
            return;
        }
        auto read = std::make_shared<Text>();
        // exchange leaves scratch empty, since its storage now belongs to the new Text.
        if (!read->load(std::exchange(content, std::string()))) {
            trace("IniFile: %s has more than %zu lines", path.c_str(), kMaxLines);
            forget(false);
            return;
        }
        read->identity = Identity::of(st);
        text = read;
        keepText(path, std::move(read));
    }

    // The file's bytes into content, read straight into its storage.
    static bool readFile(const std::string& path, std::string& content, struct stat& st)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        bool ok = ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) <= kMaxFileSize;
        // One byte more than the file holds tells that it grew while it was read.
        content.resize(ok ? static_cast<size_t>(st.st_size) + 1 : 0);
        size_t length = 0;
        while (ok) {
            // When the buffer is full it doubles up to kMaxFileSize + 1, and once that many bytes
            // are read, ok turns false. A 100-byte file gets 101 bytes and ends on a zero-length
            // read. If it grew to 150 bytes, the 101 filled bytes double the buffer to 202.
            if (length == content.size()) {
                ok = content.size() <= kMaxFileSize;
                content.resize(std::min(content.size() * 2, kMaxFileSize + 1));
                continue;
            }
            const ssize_t got = ::read(fd, content.data() + length, content.size() - length);
            // A read interrupted by a signal is retried.
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                // Zero means end of file; a negative result other than EINTR is a failure.
                ok = got == 0;
                break;
            }
            length += static_cast<size_t>(got);
        }
        ::close(fd);
        content.resize(length);
        return ok;
    }

    // Writes the current Text's BOM, then each line followed by its own end, so unedited lines
    // come back byte for byte.
    std::string serialize(const std::vector<Line>& from) const
    {
        std::string out = text->bom;
        for (const Line& line : from) {
            out += line.text;
            out += line.end;
        }
        return out;
    }

    // The bytes to store for a UTF-8 text. Windows-1252 keeps old files in their encoding,
    // unless the bytes would also read as UTF-8 and so come back as another text.
    std::string encode(std::string_view value) const
    {
        if (isAscii(value) || text->utf8File)
            return std::string(value);
        // For 'é' the result is the lone byte E9, which is not valid UTF-8, so it is kept. For
        // 'Ã©' it would be C3 A9, which reads back as 'é', so UTF-8 is stored instead. Characters
        // outside Windows-1252 also fall back to UTF-8.
        if (std::optional<std::string> legacy = utf8ToCp1252(value); legacy && !isValidUtf8(*legacy))
            return *legacy;
        return std::string(value);
    }

    // Replaces the file with the new lines, atomically; on failure the file and the lines
    // kept here are as they were.
    bool store(std::vector<Line> updated)
    {
        // A file that exists but could not be read is never overwritten, since its lines are
        // unknown.
        if (!readable)
            return false;
        const std::string content = serialize(updated);
        // Identical bytes skip the write entirely.
        if (present && content == text->content)
            return true;
        if (content.size() > kMaxFileSize || updated.size() > kMaxLines) {
            trace("IniFile: %s would grow beyond a profile file's size", resolved.c_str());
            return false;
        }
        if (inUserFolder) {
            if (const std::string folder = paths::folder(resolved); !folder.empty()) {
                std::error_code ignored;
                std::filesystem::create_directories(folder, ignored);
            }
        }
        // Through a symbolic link the file it points to is replaced, never the link.
        try {
            ReplacingFile file(resolved);
            file.writeAt(0, content.data(), content.size());
            file.commit();
        } catch (const std::system_error& error) {
            trace("IniFile: cannot write %s: %s", resolved.c_str(), error.what());
            return false;
        }
        // A new Text is built instead of editing the current one, which other objects may share;
        // its key index starts empty.
        auto written = std::make_shared<Text>();
        written->content = content;
        written->bom = text->bom;
        written->utf8File = text->utf8File;
        written->lineEnd = text->lineEnd;
        written->lines = std::move(updated);
        written->reindex();
        text = written;
        struct stat st {};
        // The identity comes from a fresh stat after the replace. If that stat fails, present
        // stays false and the next refresh reads the file again.
        present = ::stat(resolved.c_str(), &st) == 0;
        if (present) {
            written->identity = Identity::of(st);
            keepText(resolved, std::move(written));
        }
        return true;
    }
};

// A path with no '/' after withSlashes is a bare name and goes under Profile::userFolder(), so
// 'app.ini' becomes that folder joined with app.ini. The disk is first looked at by a later call.
IniFile::IniFile(std::string_view path) : m_state(std::make_unique<State>())
{
    std::string file = paths::withSlashes(path);
    if (file.find('/') == std::string::npos) {
        file = paths::join(Profile::userFolder(), file);
        m_state->inUserFolder = true;
    }
    m_state->requested = std::move(file);
}

IniFile::~IniFile() = default;

std::string IniFile::path() const
{
    std::lock_guard lock(fileMutex());
    // Resolved afresh, so the result can differ from the path the last read used if files appeared
    // or vanished since.
    return m_state->resolve();
}

std::string IniFile::getString(std::string_view section, std::string_view key,
                               std::string_view defaultValue) const
{
    std::lock_guard lock(fileMutex());
    // Every read refreshes first, so each call sees the file as it is on disk now.
    m_state->refresh();
    return m_state->text->value(section, key).value_or(std::string(defaultValue));
}

int32_t IniFile::getInt(std::string_view section, std::string_view key, int32_t defaultValue) const
{
    std::lock_guard lock(fileMutex());
    m_state->refresh();
    const std::optional<std::string> text = m_state->text->value(section, key);
    // An absent or empty value gives defaultValue. Text without leading digits, such as 'abc',
    // gives 0.
    return text && !text->empty() ? leadingInt(*text) : defaultValue;
}

std::vector<std::string> IniFile::sections() const
{
    std::lock_guard lock(fileMutex());
    m_state->refresh();
    const Text& text = *m_state->text;
    const std::vector<Line>& lines = text.lines;
    std::vector<std::string> names;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Parsed parsed = parse(lines[i].text);
        if (parsed.kind != Kind::section)
            continue;
        std::string name = decode(lines[i], parsed.name);
        // Only the first section of each name counts.
        if (text.section(name) == i)
            names.push_back(std::move(name));
    }
    return names;
}

// Lists the keys of the first section of that name only, each key name once, in file order and
// decoded to UTF-8.
std::vector<std::string> IniFile::keys(std::string_view section) const
{
    std::lock_guard lock(fileMutex());
    m_state->refresh();
    Text& text = *m_state->text;
    const std::vector<Line>& lines = text.lines;
    std::vector<std::string> names;
    const size_t header = text.section(section);
    if (header == lines.size())
        return names;
    const Text::SectionKeys& keys = text.keysOf(header);
    names.reserve(keys.lines.size());
    for (const size_t line : keys.lines)
        names.push_back(decode(lines[line], parse(lines[line].text).name));
    return names;
}

bool IniFile::setString(std::string_view section, std::string_view key, std::string_view value)
{
    // Checked before the lock, so invalid input never touches the file. This also keeps encode's
    // input valid UTF-8, as utf8ToCp1252 requires.
    if (!isValidSectionName(section) || !isValidKeyName(key) || !isValidValue(value))
        return false;
    std::lock_guard lock(fileMutex());
    State& state = *m_state;
    state.refresh();
    if (!state.readable)
        return false;
    std::vector<Line> lines = state.text->lines;
    const std::string end = state.text->lineEnd;
    const size_t header = state.text->section(section);
    // A missing section is appended. An unterminated last line first gets the file's line end, and
    // a blank line separates the new section from non-blank text. 'x=1' without a newline becomes
    // 'x=1', a blank line, '[S]' and 'k=v', each with that end.
    if (header == lines.size()) {
        if (!lines.empty()) {
            if (lines.back().end.empty())
                lines.back().end = end;
            if (!trim(lines.back().text).empty())
                lines.push_back({"", end});
        }
        lines.push_back({"[" + state.encode(section) + "]", end});
        lines.push_back({state.encode(key) + "=" + state.encode(value), end});
        return state.store(std::move(lines));
    }
    const size_t sectionStop = sectionEnd(lines, header);
    const size_t existing = findKey(lines, header, sectionStop, key);
    if (existing != sectionStop) {
        Line& line = lines[existing];
        const Parsed parsed = parse(line.text);
        // The same value is left as written, quotes and blanks included.
        if (decode(line, parsed.value) == value)
            return true;
        // Keeps the name, '=' and blanks up to valueStart as written and replaces the rest. Quotes
        // the old value had are not carried over.
        line.text = line.text.substr(0, parsed.valueStart) + state.encode(value);
        return state.store(std::move(lines));
    }
    // A new key goes after the section's last key, so trailing blank lines and comments stay below
    // it. With no keys it follows the header.
    size_t insertAt = header + 1;
    for (size_t i = header + 1; i < sectionStop; ++i) {
        if (parse(lines[i].text).kind == Kind::key)
            insertAt = i + 1;
    }
    // insertAt - 1 is at least the header line, so it exists. An unterminated line there would
    // otherwise run into the new one.
    if (lines[insertAt - 1].end.empty())
        lines[insertAt - 1].end = end;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                 Line{state.encode(key) + "=" + state.encode(value), end});
    return state.store(std::move(lines));
}

bool IniFile::setInt(std::string_view section, std::string_view key, int32_t value)
{
    // Stored as decimal text, which getInt reads back as the same number.
    return setString(section, key, std::to_string(value));
}

// Removes every line with that key name inside the first section of that name; later sections of
// the same name are untouched. An absent section or key succeeds without writing.
bool IniFile::removeKey(std::string_view section, std::string_view key)
{
    std::lock_guard lock(fileMutex());
    State& state = *m_state;
    state.refresh();
    if (!state.readable)
        return false;
    std::vector<Line> lines = state.text->lines;
    const size_t header = state.text->section(section);
    if (header == lines.size())
        return true;
    size_t stop = sectionEnd(lines, header);
    bool removed = false;
    for (size_t i = header + 1; i < stop;) {
        const Parsed parsed = parse(lines[i].text);
        if (parsed.kind == Kind::key && sameName(lines[i], parsed.name, key)) {
            // Erasing shifts the following lines down, so i stays put and stop shrinks by one.
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            --stop;
            removed = true;
        } else {
            ++i;
        }
    }
    return !removed || state.store(std::move(lines));
}

// Removes every section of that name, each from its header up to the next header, including blank
// lines and comments inside it. Nothing found succeeds without writing.
bool IniFile::removeSection(std::string_view section)
{
    std::lock_guard lock(fileMutex());
    State& state = *m_state;
    state.refresh();
    if (!state.readable)
        return false;
    std::vector<Line> lines = state.text->lines;
    bool removed = false;
    for (size_t header = findSection(lines, section); header < lines.size();
         header = findSection(lines, section, header)) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header),
                    lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd(lines, header)));
        removed = true;
    }
    return !removed || state.store(std::move(lines));
}

}  // namespace plat
