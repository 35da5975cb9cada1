#include "interface/document/MCRecovery.h"

#include "interface/document/DocumentStrings.h"
#include "interface/document/MCFileHold.h"
#include "interface/document/MCOpusDoc.h"
#include "interface/document/MCOpusHeader.h"
#include "interface/document/MCOpusTemplate.h"
#include "interface/document/MCOpusWnd.h"
#include "platform/core/Paths.h"
#include "platform/core/Profile.h"
#include "platform/core/Strings.h"
#include "platform/core/Trace.h"
#include "platform/core/UserPrompt.h"
#include "platform/storage/Storage.h"
#include "platform/storage/StorageError.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "Settings\\Recovery";
constexpr const char* kValue = "Copies";

// A process, told apart from a later one that got the same id by the time it started (in
// clock ticks since the machine started; 0 when not known).
struct Writer {
    long pid = 0;
    unsigned long long start = 0;
};

// One copy as the settings hold it: its writer ("pid" or "pid:start"; 0 when no process holds
// it), then the copy, then its document's title and file.
struct Record {
    Writer writer;
    MCRecovery::Copy copy;
};

// The start time /proc gives for a process; nothing when it is not running.
std::optional<unsigned long long> startTimeOf(long pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!in || !std::getline(in, stat))
        return std::nullopt;
    // The name in parentheses may hold anything, so the fields are counted from its end: the
    // start time is the 20th field after it.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int i = 0; i < 20 && fields >> field; ++i) {
    }
    if (!fields)
        return std::nullopt;
    return std::strtoull(field.c_str(), nullptr, 10);
}

const Writer& thisProcess()
{
    static const Writer self{static_cast<long>(::getpid()), startTimeOf(::getpid()).value_or(0)};
    return self;
}

std::string executableName(long pid)
{
    std::error_code error;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename().string();
}

// Whether the writer is a running instance of this program (this one included). A process id
// is used again after it ends, and after a restart by anything: the process must have started
// when the record says, or, for a record without a start time, run this program's file.
bool isRunningInstance(const Writer& writer)
{
    if (writer.pid <= 0)
        return false;
    const std::optional<unsigned long long> start = startTimeOf(writer.pid);
    if (!start)
        return false;
    if (writer.start != 0)
        return *start == writer.start;
    const std::string name = executableName(writer.pid);
    return !name.empty() && name == executableName(thisProcess().pid);
}

std::vector<Record> parseRecords(const std::string& text)
{
    std::vector<Record> records;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        fields.push_back(line.substr(start));
        if (fields.size() != 4 || fields[1].empty())
            continue;
        Record record;
        char* end = nullptr;
        record.writer.pid = std::strtol(fields[0].c_str(), &end, 10);
        if (end && *end == ':')
            record.writer.start = std::strtoull(end + 1, nullptr, 10);
        record.copy = {fields[1], fields[2], fields[3]};
        records.push_back(std::move(record));
    }
    return records;
}

std::string recordsText(const std::vector<Record>& records)
{
    std::string text;
    for (const Record& record : records) {
        const std::string writer = record.writer.start ? plat::format("%ld:%llu", record.writer.pid, record.writer.start)
                                                       : std::to_string(record.writer.pid);
        text += plat::format("%s\t%s\t%s\t%s\n", writer.c_str(), record.copy.path.c_str(), record.copy.title.c_str(),
                             record.copy.original.c_str());
    }
    return text;
}

// Reads the records, lets change change them and writes them back, as one step that no other
// instance sharing the settings runs meanwhile. When the step cannot be taken, change still
// sees the records as they are read. Whether the records were written.
bool updateRecords(const std::function<void(std::vector<Record>&)>& change)
{
    bool ran = false;
    const bool written = plat::Profile::instance().updateString(
        kSection, kValue, [&change, &ran](const std::optional<std::string>& stored) -> std::optional<std::string> {
            ran = true;
            std::vector<Record> records = parseRecords(stored.value_or(""));
            change(records);
            std::string text = recordsText(records);
            if (text.empty())
                return std::nullopt;
            return text;
        });
    if (!ran) {
        std::vector<Record> records =
            parseRecords(plat::Profile::instance().getString(kSection, kValue).value_or(""));
        change(records);
    }
    if (!written)
        plat::trace("MCRecovery: the records of the recovery copies cannot be written");
    return written;
}

std::vector<Record> readRecords()
{
    return parseRecords(plat::Profile::instance().getString(kSection, kValue).value_or(""));
}

// Tabs and line ends would break a record; a slash would leave the folder.
std::string cleanTitle(std::string title)
{
    for (char& c : title) {
        if (c == '\t' || c == '\n' || c == '\r' || c == '/')
            c = ' ';
    }
    return title.empty() ? std::string("Untitled") : title;
}

// A new name in the folder, taken at once by an empty file so that no other instance takes
// it too; nothing when the folder cannot be made or written to.
std::optional<std::string> freshPath(const std::string& folder, const std::string& title)
{
    std::error_code error;
    fs::create_directories(folder, error);
    // The copy is a native document whatever its document's file: a title without that
    // ending gets it.
    std::string stem = cleanTitle(title);
    if (plat::paths::matches(stem, "*.KVD"))
        stem.resize(stem.size() - 4);
    for (int n = 1; n < 10000; ++n) {
        const std::string path = plat::paths::join(
            folder, n == 1 ? "~" + stem + ".kvd" : plat::format("~%s (%d).kvd", stem.c_str(), n));
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

bool isRegularFile(const std::string& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::regular;
}

// The backup a document of the file original has beside it.
std::string besideName(const std::string& original)
{
    return plat::paths::join(plat::paths::folder(original), "~" + plat::paths::name(original));
}

// Whether path lies where the program puts copies: in the folder under a name it makes, or
// beside original as its backup; and is a regular file of its own (not a link).
bool isCopyPlace(const std::string& path, const std::string& original, const std::string& folder)
{
    const std::string name = plat::paths::name(path);
    if (name.size() < 2 || name[0] != '~' || !isRegularFile(path))
        return false;
    if (plat::paths::folder(path) == folder && plat::paths::matches(name, "~*.KVD"))
        return true;
    return !original.empty() && path == besideName(original);
}

enum class Content { native, other, busy };

// Whether the file is a native document, which is what the program writes into every copy:
// a compound file whose "Contents" stream begins with the document header. busy when another
// holder has it open for editing, so it cannot be read now.
Content contentOf(const std::string& path)
{
    try {
        if (!plat::Storage::isStorageFile(path))
            return Content::other;
        const std::unique_ptr<plat::Storage> storage = plat::Storage::open(path);
        if (!storage->hasStream("Contents"))
            return Content::other;
        const std::span<const uint8_t> bytes = storage->streamData("Contents");
        const std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min<size_t>(bytes.size(), 64));
        return head.find("KVDF") != std::string_view::npos || head.find("OPUS") != std::string_view::npos
                   ? Content::native
                   : Content::other;
    } catch (const plat::StorageError& e) {
        return e.cause() == plat::StorageError::Cause::locked ? Content::busy : Content::other;
    }
}

bool sameBytes(const std::string& a, const std::string& b)
{
    std::error_code error;
    if (!isRegularFile(a) || !fs::is_regular_file(b, error) || fs::file_size(a, error) != fs::file_size(b, error) ||
        error)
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

// Moves a copy to a new name in folder (copied, then removed, across file systems); the new
// path, or nothing when it stays where it lies.
std::optional<std::string> moveInto(const std::string& folder, const std::string& path, const std::string& title)
{
    const std::optional<std::string> moved = freshPath(folder, title);
    if (!moved)
        return std::nullopt;
    std::error_code error;
    fs::rename(path, *moved, error);
    if (!error)
        return moved;
    if (fs::copy_file(path, *moved, fs::copy_options::overwrite_existing, error) && !error) {
        fs::remove(path, error);
        return moved;
    }
    fs::remove(*moved, error);
    return std::nullopt;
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

void remember(const MCRecovery::Copy& copy, const Writer& writer)
{
    updateRecords([&copy, &writer](std::vector<Record>& records) {
        std::erase_if(records, [&copy](const Record& record) { return record.copy.path == copy.path; });
        records.push_back({writer, copy});
    });
}

// The copies left behind, claimed for this process; recorded tells whether the records
// could be written.
std::vector<MCRecovery::Copy> leftBehind(const std::vector<std::string>& recentFiles, bool& recorded)
{
    const std::string folder = MCRecovery::Folder();
    const Writer& self = thisProcess();
    std::vector<MCRecovery::Copy> left;
    recorded = updateRecords([&](std::vector<Record>& records) {
        left.clear();
        std::vector<Record> kept;
        const auto named = [&kept](const std::string& path) {
            return std::any_of(kept.begin(), kept.end(), [&path](const Record& r) { return r.copy.path == path; });
        };
        const auto offer = [&](Record record) {
            if (plat::paths::folder(record.copy.path) != folder) {
                if (const std::optional<std::string> moved = moveInto(folder, record.copy.path, record.copy.title))
                    record.copy.path = *moved;
            }
            record.writer = self;
            left.push_back(record.copy);
            kept.push_back(std::move(record));
        };
        for (Record& record : records) {
            if (named(record.copy.path))
                continue;
            if (isRunningInstance(record.writer)) {
                kept.push_back(record);
                continue;
            }
            // A record may have been damaged or edited: what it names is touched only when
            // it is a copy the program wrote, where the program writes copies.
            if (!isCopyPlace(record.copy.path, record.copy.original, folder))
                continue;
            const Content content = contentOf(record.copy.path);
            if (MCFileHold::IsHeld(record.copy.path) || content == Content::busy) {
                kept.push_back(record);
                continue;
            }
            std::error_code error;
            if (!record.copy.original.empty() && sameBytes(record.copy.path, record.copy.original)) {
                fs::remove(record.copy.path, error);
                continue;
            }
            if (content == Content::native)
                offer(record);
        }
        // A backup beside a file opened lately outlives a crash whose record was never
        // written: one that holds nothing new goes, one with work is offered.
        for (const std::string& file : recentFiles) {
            const std::string backup = besideName(file);
            if (named(backup) || !isRegularFile(backup) || MCFileHold::IsHeld(backup))
                continue;
            std::error_code error;
            if (sameBytes(backup, file))
                fs::remove(backup, error);
            else if (contentOf(backup) == Content::native)
                offer({self, {backup, cleanTitle(plat::paths::name(file)), file}});
        }
        // So is a copy in the folder that no record names.
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string path = it->path().string();
            if (named(path) || !isCopyPlace(path, {}, folder) || MCFileHold::IsHeld(path) ||
                contentOf(path) != Content::native)
                continue;
            const std::string stem = it->path().stem().string().substr(1);
            offer({self, {path, stem.empty() ? std::string("Untitled") : stem, {}}});
        }
        records = std::move(kept);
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
    if (error) {
        tell(plat::format("The copy of %s could not be opened, nor moved out of the way. It stays as\n\n%s",
                          copy.title.c_str(), copy.path.c_str()),
             plat::UserPrompt::Icon::warning);
        return;
    }
    tell(plat::format("The copy of %s could not be opened. It was set aside as\n\n%s\n\nand is not offered again.",
                      copy.title.c_str(), target.c_str()),
         plat::UserPrompt::Icon::information);
}

}  // namespace

std::string MCRecovery::Folder()
{
    return plat::paths::join(plat::Profile::userFolder(), "Autosave");
}

MCRecovery::Saved MCRecovery::SaveCopy(MCOpusDoc& doc, bool withoutBackup, std::string* error)
{
    if (!doc.IsModified() || !doc.GetBaseEvent())
        return Saved::nothing;
    bool fresh = false;
    if (doc.GetBackupPath().empty()) {
        // An untitled document is kept in the settings folder, never by asking for a name.
        if (!withoutBackup)
            return Saved::nothing;
        const std::string folder = Folder();
        const std::optional<std::string> path = freshPath(folder, doc.GetTitle());
        if (!path) {
            if (error)
                *error = plat::format("The folder %s cannot be made or written to.", folder.c_str());
            return Saved::failed;
        }
        doc.SetBackupPath(*path);
        fresh = true;
    }
    if (!doc.SaveBackupFile(error)) {
        if (fresh) {
            std::error_code ignored;
            fs::remove(doc.GetBackupPath(), ignored);
            doc.SetBackupPath({});
        }
        return Saved::failed;
    }
    remember({doc.GetBackupPath(), cleanTitle(doc.GetTitle()), doc.GetPathName()}, thisProcess());
    return Saved::written;
}

void MCRecovery::Forget(const std::string& path)
{
    if (path.empty())
        return;
    updateRecords([&path](std::vector<Record>& records) {
        std::erase_if(records, [&path](const Record& record) { return record.copy.path == path; });
    });
}

bool MCRecovery::MakeWayForBackup(const std::string& backup, const std::string& original)
{
    std::error_code error;
    const fs::file_type type = fs::symlink_status(backup, error).type();
    if (type == fs::file_type::not_found)
        return true;
    if (type != fs::file_type::regular || MCFileHold::IsHeld(backup))
        return false;
    const std::vector<Record> records = readRecords();
    if (std::any_of(records.begin(), records.end(), [&backup](const Record& record) {
            return record.copy.path == backup && isRunningInstance(record.writer);
        }))
        return false;
    if (sameBytes(backup, original))
        return true;
    if (contentOf(backup) != Content::native)
        return false;
    // Work of an earlier run that was never saved: kept, and offered at the next start.
    Copy copy{backup, cleanTitle(plat::paths::name(original)), original};
    const std::optional<std::string> moved = moveInto(Folder(), backup, copy.title);
    if (moved)
        copy.path = *moved;
    const bool recorded = updateRecords([&copy, &backup](std::vector<Record>& all) {
        std::erase_if(all, [&copy, &backup](const Record& record) {
            return record.copy.path == backup || record.copy.path == copy.path;
        });
        all.push_back({Writer{}, copy});
    });
    const std::string application = DocumentStrings::applicationName();
    std::string text = plat::format("%s holds changes to %s that were never saved. They were kept as\n\n%s\n\n",
                                    backup.c_str(), original.c_str(), copy.path.c_str());
    text += recorded ? plat::format("and are offered when %s next starts.", application.c_str())
                     : plat::format("%s cannot note them in its settings: open that file to get them back.",
                                    application.c_str());
    tell(text, plat::UserPrompt::Icon::information);
    return moved.has_value();
}

std::vector<MCRecovery::Copy> MCRecovery::Left(const std::vector<std::string>& recentFiles)
{
    bool recorded = true;
    return leftBehind(recentFiles, recorded);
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
    bool recorded = true;
    const std::vector<Copy> copies = leftBehind(recentFiles, recorded);
    if (copies.empty())
        return opened;
    std::string list;
    for (const Copy& copy : copies)
        list += "  " + copy.title + (copy.original.empty() ? std::string(" (never saved)") : " (" + copy.original + ")") +
                "\n";
    plat::UserPrompt::Message message;
    message.caption = DocumentStrings::applicationName();
    message.text = plat::format("%s ended before these documents were saved:\n\n%s\nCopies of them were kept. Open "
                                "them now?\n\nNo deletes the copies; Cancel keeps them for the next start.",
                                DocumentStrings::applicationName().c_str(), list.c_str());
    message.buttons = plat::UserPrompt::Buttons::yesNoCancel;
    message.icon = plat::UserPrompt::Icon::question;
    message.defaultAnswer = plat::UserPrompt::Answer::yes;
    switch (plat::UserPrompt::ask(message)) {
    case plat::UserPrompt::Answer::yes:
        for (const Copy& copy : copies) {
            // A copy that cannot be opened is told of as it fails; the others open all the same.
            MCOpusDoc* doc = templ.OpenRecoveryCopy(copy.path, copy.title, copy.original);
            if (!doc) {
                setAsideDamaged(copy);
                continue;
            }
            for (MCOpusWnd* frame : templ.GetFrames(doc))
                frame->ActivateFrame();
            opened.push_back(doc);
        }
        break;
    case plat::UserPrompt::Answer::no:
        for (const Copy& copy : copies)
            Discard(copy);
        break;
    default: {
        // Kept for whichever instance starts next.
        const bool released = updateRecords([&copies](std::vector<Record>& records) {
            for (Record& record : records) {
                if (std::any_of(copies.begin(), copies.end(),
                                [&record](const Copy& copy) { return copy.path == record.copy.path; }))
                    record.writer = Writer{};
            }
        });
        if (!recorded || !released) {
            std::string paths;
            for (const Copy& copy : copies)
                paths += "  " + copy.path + "\n";
            tell(plat::format("%s cannot note the copies in its settings (%s), so it may not offer them again. "
                              "They are kept as:\n\n%s",
                              DocumentStrings::applicationName().c_str(),
                              plat::Profile::instance().filePath().c_str(), paths.c_str()),
                 plat::UserPrompt::Icon::warning);
        }
        break;
    }
    }
    return opened;
}

int MCRecovery::FormatOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[64] = {};
    in.read(head, sizeof(head));
    const std::string_view bytes(head, static_cast<size_t>(in.gcount()));
    // A RIFF MIDI file holds a Standard MIDI File in its "data" chunk.
    size_t midi = 0;
    if (bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "RMID")
        midi = bytes.find("MThd", 12);
    if (midi == std::string_view::npos || bytes.substr(midi, 4) != "MThd" || bytes.size() < midi + 10)
        return MCOpusHeader::formatNative;
    const int type = static_cast<uint8_t>(bytes[midi + 8]) << 8 | static_cast<uint8_t>(bytes[midi + 9]);
    if (type > 2)
        return MCOpusHeader::formatNative;
    return MCOpusHeader::formatMidi0 + type;
}
