#include "interface/document/MCRecovery.h"

#include "interface/document/DocumentStrings.h"
#include "interface/document/MCCopyDescription.h"
#include "interface/document/MCFileHold.h"
#include "interface/document/MCFreshNames.h"
#include "interface/document/MCOpusDoc.h"
#include "interface/document/MCOpusHeader.h"
#include "interface/document/MCOpusTemplate.h"
#include "interface/document/MCOpusWnd.h"
#include "platform/core/Paths.h"
#include "platform/core/Profile.h"
#include "platform/core/ReplacingFile.h"
#include "platform/core/Strings.h"
#include "platform/core/Trace.h"
#include "platform/core/UserPrompt.h"
#include "platform/storage/Storage.h"
#include "platform/storage/StorageError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "Settings\\Recovery";
constexpr const char* kValue = "Copies";

// The index: one path a line. A line of an earlier form ("writer", path, title, file, parted by
// tabs) gives its path.
std::vector<std::string> parseIndex(const std::string& text)
{
    std::vector<std::string> paths;
    std::unordered_set<std::string> listed;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (std::count(line.begin(), line.end(), '\t') == 3 && !line.empty() && std::isdigit(uint8_t(line[0]))) {
            const size_t first = line.find('\t');
            line = line.substr(first + 1, line.find('\t', first + 1) - first - 1);
        }
        if (!line.empty() && line[0] == '/' && listed.insert(line).second)
            paths.push_back(line);
    }
    return paths;
}

std::string indexText(const std::vector<std::string>& paths)
{
    std::string text;
    for (const std::string& path : paths) {
        // A path that would break a line cannot be listed; the copy is still found in the folder.
        if (path.find_first_of("\n\r") == std::string::npos)
            text += path + "\n";
    }
    return text;
}

// Reads the index, lets change change it and writes it back, as one step that no other
// instance sharing the settings runs meanwhile. When the step cannot be taken, change still
// sees the index as it is read. Whether the index was written.
bool updateIndex(const std::function<void(std::vector<std::string>&)>& change)
{
    bool ran = false;
    const bool written = plat::Profile::instance().updateString(
        kSection, kValue, [&change, &ran](const std::optional<std::string>& stored) -> std::optional<std::string> {
            ran = true;
            std::vector<std::string> paths = parseIndex(stored.value_or(""));
            change(paths);
            std::string text = indexText(paths);
            if (text.empty())
                return std::nullopt;
            return text;
        });
    if (!ran) {
        std::vector<std::string> paths = parseIndex(plat::Profile::instance().getString(kSection, kValue).value_or(""));
        change(paths);
    }
    if (!written)
        plat::trace("MCRecovery: the index of the recovery copies cannot be written");
    return written;
}

bool isRegularFile(const std::string& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::regular;
}

// Two names for one file: a link, another spelling, the same path.
bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    return a == b || fs::equivalent(a, b, error);
}

// The backup a document of the file original has beside it.
std::string besideName(const std::string& original)
{
    return plat::paths::join(plat::paths::folder(original), "~" + plat::paths::name(original));
}

bool inFolder(const std::string& path, const std::string& folder)
{
    return plat::paths::folder(path) == folder;
}

// Whether two files (never one under two names) hold the same bytes.
bool sameBytes(const std::string& a, const std::string& b)
{
    std::error_code error;
    if (sameFile(a, b) || !isRegularFile(a) || !fs::is_regular_file(b, error) ||
        fs::file_size(a, error) != fs::file_size(b, error) || error)
        return false;
    std::ifstream left(a, std::ios::binary);
    std::ifstream right(b, std::ios::binary);
    char x[65536];
    char y[65536];
    while (left && right) {
        left.read(x, sizeof(x));
        right.read(y, sizeof(y));
        if (left.gcount() != right.gcount() || std::memcmp(x, y, static_cast<size_t>(left.gcount())) != 0)
            return false;
    }
    return !left.bad() && !right.bad() && left.eof() && right.eof();
}

// Whether a described copy holds the document its file holds now: their "Contents" are the
// same. Only ever asked of two files.
bool holdsWhatItsFileHolds(const std::string& copy, const std::string& original)
{
    if (original.empty() || sameFile(copy, original) || !isRegularFile(copy))
        return false;
    std::error_code error;
    if (!fs::is_regular_file(original, error))
        return false;
    try {
        const std::unique_ptr<plat::Storage> mine = plat::Storage::open(copy);
        const std::unique_ptr<plat::Storage> theirs = plat::Storage::open(original);
        if (theirs->kind() != plat::Storage::Kind::compound || !theirs->hasStream("Contents"))
            return false;
        const std::span<const uint8_t> a = mine->streamData("Contents");
        const std::span<const uint8_t> b = theirs->streamData("Contents");
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    } catch (const std::exception&) {
        return false;
    }
}

MCRecovery::MoveProbe& moveProbe()
{
    static MCRecovery::MoveProbe probe;
    return probe;
}

// What the name of the note beside a copy being copied into the folder ends with.
constexpr std::string_view kMovingEnding = ".moving";
// The block a copy is copied in.
constexpr size_t kCopyBlock = 64 * 1024;

// The note beside target, the name a copy is being copied to, that names the copy's source.
std::string movingNote(const std::string& target)
{
    return plat::paths::join(plat::paths::folder(target), "." + plat::paths::name(target) + std::string(kMovingEnding));
}

// Writes the note that names source, on the disk; whether it is there.
bool writeNote(const std::string& note, const std::string& source)
{
    const int fd = ::open(note.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const std::string line = source + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
    ::close(fd);
    return written;
}

// Copies the copy at source to target, the empty name it took in the folder on another file
// system, and removes source. The copy is written into a recorded temporary beside target (see
// plat::ReplacingFile) and takes target's name only once it is whole and on the disk; until
// source is gone a note beside target, held meanwhile, names source. A move cut short at any
// byte leaves source or the whole copy (see finishMoves). Whether source is at target now;
// when not, target is as it was and source where it lies.
bool copyInto(const std::string& source, const std::string& target, const MCRecovery::MoveProbe& probe)
{
    const auto before = [&probe](MCRecovery::MoveStep step, uint64_t copied) {
        if (probe.before)
            probe.before(step, copied);
    };
    const std::string note = movingNote(target);
    std::error_code ignored;
    try {
        if (!writeNote(note, source))
            throw std::system_error(errno, std::generic_category(), "cannot write " + note);
        const MCFileHold noteHold(note);
        std::ifstream in(source, std::ios::binary);
        if (!in || !noteHold.IsHolding())
            throw std::system_error(errno, std::generic_category(), "cannot read " + source);
        plat::ReplacingFile copy(target);
        std::vector<uint8_t> buffer(kCopyBlock);
        uint64_t copied = 0;
        while (in) {
            before(MCRecovery::MoveStep::copy, copied);
            in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
            const auto n = static_cast<size_t>(in.gcount());
            copy.writeAt(copied, buffer.data(), n);
            copied += n;
        }
        if (in.bad())
            throw std::system_error(EIO, std::generic_category(), "cannot read " + source);
        before(MCRecovery::MoveStep::name, copied);
        copy.commit();
        before(MCRecovery::MoveStep::removeSource, copied);
        std::error_code removal;
        if (!fs::remove(source, removal) && removal) {
            // Two whole copies would both be offered: the one that stays is the source.
            fs::remove(target, ignored);
            throw std::system_error(removal, "cannot remove " + source);
        }
    } catch (const std::exception& e) {
        plat::trace("MCRecovery: %s cannot be moved to %s: %s", source.c_str(), target.c_str(), e.what());
        fs::remove(note, ignored);
        return false;
    }
    fs::remove(note, ignored);
    return true;
}

// Finishes the moves into the folder that were cut short (the process killed, the machine gone
// down), as the notes they left say: a source whose whole copy took its name goes. The note
// goes with it; the name a move took and never filled goes as any empty one (see leftBehind),
// and the temporary it wrote into as any stale one (see plat::ReplacingFile), so the source
// that stays is moved again.
void finishMoves(const std::string& folder)
{
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(".~") || !name.ends_with(kMovingEnding) || !isRegularFile(it->path().string()) ||
            MCFileHold::IsHeld(it->path().string()))
            continue;
        const std::string target = plat::paths::join(folder, name.substr(1, name.size() - 1 - kMovingEnding.size()));
        std::ifstream in(it->path(), std::ios::binary);
        std::string source;
        std::getline(in, source);
        std::error_code ignored;
        if (!source.empty() && source[0] == '/' && isRegularFile(target) && fs::file_size(target, ignored) > 0 &&
            sameBytes(source, target)) {
            plat::trace("MCRecovery: %s was moved to %s; it goes", source.c_str(), target.c_str());
            fs::remove(source, ignored);
        }
        fs::remove(it->path(), ignored);
    }
}

// Moves a copy to a new name of names' folder (copied, then removed, across file systems); the
// new path, or nothing when it stays where it lies.
std::optional<std::string> moveInto(MCFreshNames& names, const std::string& path, const std::string& title)
{
    std::string why;
    const std::optional<std::string> moved = names.Take(title, why);
    if (!moved)
        return std::nullopt;
    // Held until the copy is there, so that a start meanwhile does not take it for a name that a
    // move cut short left empty.
    const MCFileHold reservation(*moved);
    if (!reservation.IsHolding())
        return std::nullopt;
    const MCRecovery::MoveProbe probe = moveProbe();
    std::error_code error;
    if (probe.rename) {
        fs::rename(path, *moved, error);
        if (!error)
            return moved;
    }
    if ((!probe.rename || error.value() == EXDEV) && copyInto(path, *moved, probe))
        return moved;
    fs::remove(*moved, error);
    return std::nullopt;
}

// The copies the offer names in its message, the newest; the others are counted.
constexpr size_t kShownCopies = 10;
// The longest title or path the message shows whole.
constexpr size_t kShownLength = 100;

// text, or its start and end around an ellipsis when it is longer than longest bytes; no
// character is cut in two.
std::string shortened(const std::string& text, size_t longest)
{
    if (text.size() <= longest)
        return text;
    const auto isContinuation = [&text](size_t i) { return (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80; };
    size_t head = longest / 2;
    while (head > 0 && isContinuation(head))
        --head;
    size_t tail = text.size() - longest / 2;
    while (tail < text.size() && isContinuation(tail))
        ++tail;
    return text.substr(0, head) + "\xE2\x80\xA6" + text.substr(tail);
}

void tell(const std::string& text, plat::UserPrompt::Icon icon)
{
    plat::UserPrompt::Message message;
    message.caption = DocumentStrings::applicationName();
    message.text = text;
    message.icon = icon;
    message.buttons = plat::UserPrompt::Buttons::ok;
    plat::UserPrompt::ask(message);
}

void remember(const std::string& path)
{
    updateIndex([&path](std::vector<std::string>& paths) {
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    });
}

// Hashes a file's device and inode.
struct FileKeyHash {
    size_t operator()(const std::pair<dev_t, ino_t>& key) const
    {
        return std::hash<uint64_t>()(static_cast<uint64_t>(key.first) * 0x9e3779b97f4a7c15ull ^ static_cast<uint64_t>(key.second));
    }
};

// A copy found, held by this process while it decides.
struct Found {
    MCRecovery::Copy copy;
    MCFileHold hold;
};

// The copies left behind, held for this process; indexed tells whether the index could be
// written.
std::vector<Found> leftBehind(const std::vector<std::string>& recentFiles, bool& indexed)
{
    const std::string folder = MCRecovery::Folder();
    std::vector<Found> left;
    indexed = updateIndex([&](std::vector<std::string>& paths) {
        left.clear();
        std::vector<std::string> candidates = paths;
        for (const std::string& file : recentFiles)
            candidates.push_back(besideName(file));
        std::error_code error;
        finishMoves(folder);
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string path = it->path().string();
            if (!it->path().filename().string().starts_with("~"))
                continue;
            // An empty file that nobody holds is a name that a move or a save took and never
            // filled, cut short: it goes before any copy takes a new name.
            std::error_code ignored;
            if (isRegularFile(path) && fs::file_size(path, ignored) == 0 && !ignored && !MCFileHold::IsHeld(path)) {
                fs::remove(path, ignored);
                continue;
            }
            candidates.push_back(path);
        }
        std::vector<std::string> kept;
        // Each file once, whatever its names: a link, another spelling, the same path.
        std::unordered_set<std::pair<dev_t, ino_t>, FileKeyHash> seenFiles;
        std::unordered_set<std::string> seenPaths;
        MCFreshNames names(folder);
        for (const std::string& path : candidates) {
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0 ? !seenFiles.emplace(st.st_dev, st.st_ino).second
                                               : !seenPaths.insert(path).second)
                continue;
            if (!isRegularFile(path))
                continue;
            if (MCFileHold::IsHeld(path)) {
                kept.push_back(path);
                continue;
            }
            MCCopyDescription description;
            const MCCopyDescription::Found found = MCCopyDescription::Read(path, description);
            // What carries no description is not the program's, nor a described file where the
            // program puts no copies: it stays, and out of the index.
            if (found == MCCopyDescription::Found::notDescribed ||
                (found == MCCopyDescription::Found::described && !MCRecovery::IsWhereCopiesGo(path, description)))
                continue;
            if (found == MCCopyDescription::Found::busy || description.WriterIsRunning()) {
                kept.push_back(path);
                continue;
            }
            if (holdsWhatItsFileHolds(path, description.original)) {
                fs::remove(path, error);
                continue;
            }
            Found copy{{path, description}, MCFileHold(path)};
            if (!inFolder(path, folder)) {
                if (const std::optional<std::string> moved = moveInto(names, path, description.title)) {
                    copy.copy.path = *moved;
                    copy.hold = MCFileHold(*moved);
                }
            }
            kept.push_back(copy.copy.path);
            left.push_back(std::move(copy));
        }
        paths = std::move(kept);
    });
    return left;
}

// A copy that could not be opened goes to a folder of its own, where it is not offered again.
void setAsideDamaged(const MCRecovery::Copy& copy)
{
    const std::string damaged = plat::paths::join(MCRecovery::Folder(), "Damaged");
    std::error_code error;
    fs::create_directories(damaged, error);
    std::string name = plat::paths::name(copy.path);
    if (name.size() > 1 && name[0] == '~')
        name.erase(0, 1);
    std::string target = plat::paths::join(damaged, name);
    for (int n = 2; fs::exists(fs::symlink_status(target, error)) && n < 10000; ++n)
        target = plat::paths::join(damaged, plat::format("%d %s", n, name.c_str()));
    fs::rename(copy.path, target, error);
    MCRecovery::Forget(copy.path);
    const std::string& title = copy.description.title;
    if (error) {
        tell(plat::format("The copy of %s could not be opened, nor moved out of the way (%s). It stays as\n\n%s",
                          title.c_str(), error.message().c_str(), copy.path.c_str()),
             plat::UserPrompt::Icon::warning);
        return;
    }
    tell(plat::format("The copy of %s could not be opened. It was set aside as\n\n%s\n\nand is not offered again.",
                      title.c_str(), target.c_str()),
         plat::UserPrompt::Icon::information);
}

// Writes doc's copy into a new file of the folder, which becomes its backup; its former
// backup, when there was one, is kept when this fails and removed when it works.
MCRecovery::Saved saveIntoFolder(MCOpusDoc& doc, std::string& why)
{
    const std::string former = doc.GetBackupPath();
    // What another instance saved over the former copy since is theirs, to keep.
    const bool formerOwn = doc.HoldsBackup() != 0;
    const std::optional<std::string> path = MCFreshNames(MCRecovery::Folder()).Take(doc.GetTitle(), why);
    if (!path)
        return MCRecovery::Saved::failed;
    doc.SetBackupPath(*path);
    if (!doc.SaveBackupFile(&why)) {
        std::error_code ignored;
        fs::remove(*path, ignored);
        doc.SetBackupPath(formerOwn ? former : std::string());
        return MCRecovery::Saved::failed;
    }
    remember(*path);
    if (!former.empty()) {
        // This process wrote it, and the new copy holds more.
        std::error_code ignored;
        if (formerOwn)
            fs::remove(former, ignored);
        MCRecovery::Forget(former);
    }
    return MCRecovery::Saved::written;
}

}  // namespace

std::string MCRecovery::Folder()
{
    return plat::paths::join(plat::Profile::userFolder(), "Autosave");
}

bool MCRecovery::IsWhereCopiesGo(const std::string& path, const MCCopyDescription& description)
{
    std::error_code error;
    const std::string folder = plat::paths::folder(fs::absolute(path, error).string());
    if (error)
        return false;
    if (sameFile(folder, Folder()))
        return true;
    const std::string& original = description.original;
    return !original.empty() && plat::paths::name(path) == "~" + plat::paths::name(original) &&
           sameFile(folder, plat::paths::folder(original));
}

MCRecovery::Saved MCRecovery::SaveCopy(MCOpusDoc& doc, bool withoutBackup, std::string* error)
{
    if (!doc.IsModified() || !doc.GetBaseEvent())
        return Saved::nothing;
    std::string why;
    Saved saved = Saved::failed;
    if (doc.GetBackupPath().empty()) {
        // An untitled document is kept in the settings folder, never by asking for a name.
        if (!withoutBackup)
            return Saved::nothing;
        saved = saveIntoFolder(doc, why);
    } else if (doc.SaveBackupFile(&why)) {
        remember(doc.GetBackupPath());
        saved = Saved::written;
    } else if (doc.GetBackupPath().empty() || !inFolder(doc.GetBackupPath(), Folder())) {
        // The document's folder is full or cannot be written, or another instance saved a
        // document where the copy was and the document let go of it: the folder takes the copy.
        std::string folderWhy;
        saved = saveIntoFolder(doc, folderWhy);
        why += " " + folderWhy;
    }
    if (saved == Saved::failed) {
        plat::trace("MCRecovery: no copy of %s: %s", doc.GetTitle().c_str(), why.c_str());
        if (error)
            *error = why;
    }
    return saved;
}

void MCRecovery::Forget(const std::string& path)
{
    if (path.empty())
        return;
    updateIndex([&path](std::vector<std::string>& paths) { std::erase(paths, path); });
}

bool MCRecovery::MakeWayForBackup(const std::string& backup, const std::string& original)
{
    std::error_code error;
    const fs::file_type type = fs::symlink_status(backup, error).type();
    if (type == fs::file_type::not_found)
        return true;
    if (type != fs::file_type::regular || sameFile(backup, original) || MCFileHold::IsHeld(backup))
        return false;
    MCCopyDescription description;
    const MCCopyDescription::Found found = MCCopyDescription::Read(backup, description);
    if (found == MCCopyDescription::Found::busy)
        return false;
    if (found == MCCopyDescription::Found::notDescribed || !IsWhereCopiesGo(backup, description)) {
        // Not the program's to move (a description naming another document is no copy of this
        // one): written over only when that loses nothing.
        return sameBytes(backup, original);
    }
    if (description.WriterIsRunning())
        return false;
    if (holdsWhatItsFileHolds(backup, original))
        return true;
    // Work of an earlier run that was never saved: kept, and offered at the next start.
    std::string kept = backup;
    MCFreshNames names(Folder());
    const std::optional<std::string> moved = moveInto(names, backup, description.title);
    if (moved)
        kept = *moved;
    const bool indexed = updateIndex([&kept, &backup](std::vector<std::string>& paths) {
        std::erase(paths, backup);
        if (std::find(paths.begin(), paths.end(), kept) == paths.end())
            paths.push_back(kept);
    });
    const std::string application = DocumentStrings::applicationName();
    std::string text = plat::format("%s holds changes to %s that were never saved (written %s). They were kept "
                                    "as\n\n%s\n\n",
                                    backup.c_str(), original.c_str(), description.WrittenText().c_str(), kept.c_str());
    text += moved || indexed ? plat::format("and are offered when %s next starts; opening that file gets them back too.",
                                            application.c_str())
                             : std::string("Open that file to get them back.");
    tell(text, plat::UserPrompt::Icon::information);
    return moved.has_value();
}

std::vector<MCRecovery::Copy> MCRecovery::Left(const std::vector<std::string>& recentFiles)
{
    bool indexed = true;
    std::vector<Copy> copies;
    for (Found& found : leftBehind(recentFiles, indexed))
        copies.push_back(std::move(found.copy));
    return copies;
}

void MCRecovery::Discard(const Copy& copy)
{
    std::error_code ignored;
    fs::remove(copy.path, ignored);
    Forget(copy.path);
}

std::vector<MCOpusDoc*> MCRecovery::Offer(MCOpusTemplate& templ, const std::vector<std::string>& recentFiles)
{
    std::vector<MCOpusDoc*> opened;
    bool indexed = true;
    std::vector<Found> found = leftBehind(recentFiles, indexed);
    if (found.empty())
        return opened;
    // Newest first: the work the user last did is what they look for.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.copy.description.written > b.copy.description.written;
    });
    const auto line = [](const MCCopyDescription& description, size_t longest) {
        return "  " + shortened(description.title, longest) +
               (description.original.empty() ? std::string(" (never saved)")
                                              : " (" + shortened(description.original, longest) + ")") +
               ", written " + description.WrittenText() + "\n";
    };
    std::string list;
    std::string shown;
    for (size_t i = 0; i < found.size(); ++i) {
        list += line(found[i].copy.description, std::string::npos);
        if (i < kShownCopies)
            shown += line(found[i].copy.description, kShownLength);
    }
    // The message keeps within the screen however many copies there are; the whole list
    // unfolds below it.
    if (found.size() > kShownCopies)
        shown += plat::format("  and %zu older ones, the oldest written %s: Show Details lists them all.\n",
                              found.size() - kShownCopies, found.back().copy.description.WrittenText().c_str());
    plat::UserPrompt::Message message;
    message.caption = DocumentStrings::applicationName();
    message.text = plat::format("%s ended before these documents were saved:\n\n%s\nCopies of them were kept. Open "
                                "them now?\n\nNo deletes the copies; Cancel keeps them for the next start.",
                                DocumentStrings::applicationName().c_str(), shown.c_str());
    if (found.size() > kShownCopies)
        message.details = list;
    message.buttons = plat::UserPrompt::Buttons::yesNoCancel;
    message.icon = plat::UserPrompt::Icon::question;
    message.defaultAnswer = plat::UserPrompt::Answer::yes;
    plat::trace("MCRecovery::Offer -- %s", list.c_str());
    switch (plat::UserPrompt::ask(message)) {
    case plat::UserPrompt::Answer::yes:
        for (Found& each : found) {
            // A copy that cannot be opened is told of as it fails; the others open all the same.
            MCOpusDoc* doc = nullptr;
            try {
                doc = templ.OpenRecoveryCopy(each.copy.path, each.copy.description);
            } catch (const std::exception& e) {
                plat::trace("MCRecovery::Offer -- %s cannot be opened: %s", each.copy.path.c_str(), e.what());
            }
            each.hold = MCFileHold();
            if (!doc) {
                setAsideDamaged(each.copy);
                continue;
            }
            for (MCOpusWnd* frame : templ.GetFrames(doc))
                frame->ActivateFrame();
            opened.push_back(doc);
        }
        break;
    case plat::UserPrompt::Answer::no:
        for (Found& each : found) {
            // Another instance may have saved over a copy while the question was open.
            const bool own = each.hold.IsOn(each.copy.path);
            each.hold = MCFileHold();
            if (own)
                Discard(each.copy);
            else
                Forget(each.copy.path);
        }
        break;
    default: {
        // Kept for whichever instance starts next: those in the folder are found there, the
        // others through the index.
        std::string paths;
        for (const Found& each : found) {
            if (!inFolder(each.copy.path, Folder()))
                paths += "  " + each.copy.path + "\n";
        }
        if (!indexed && !paths.empty())
            tell(plat::format("%s cannot note the copies in its settings (%s), so it may not offer them again. "
                              "They are kept as:\n\n%s",
                              DocumentStrings::applicationName().c_str(),
                              plat::Profile::instance().filePath().c_str(), paths.c_str()),
                 plat::UserPrompt::Icon::warning);
        break;
    }
    }
    return opened;
}

MCRecovery::MoveProbe MCRecovery::SetMoveProbe(MoveProbe probe)
{
    return std::exchange(moveProbe(), std::move(probe));
}

int MCRecovery::FormatOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[64] = {};
    in.read(head, sizeof(head));
    const std::string_view bytes(head, static_cast<size_t>(in.gcount()));
    // A RIFF MIDI file holds a Standard MIDI File in its "data" chunk. The file may be anything
    // by now, a few bytes among them.
    size_t midi = 0;
    if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "RMID")
        midi = bytes.find("MThd", 12);
    if (midi == std::string_view::npos || bytes.substr(midi, 4) != "MThd" || bytes.size() < midi + 10)
        return MCOpusHeader::formatNative;
    const int type = static_cast<uint8_t>(bytes[midi + 8]) << 8 | static_cast<uint8_t>(bytes[midi + 9]);
    if (type > 2)
        return MCOpusHeader::formatNative;
    return MCOpusHeader::formatMidi0 + type;
}
