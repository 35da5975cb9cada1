#include "platform/core/Profile.h"

#include "platform/core/LockFile.h"
#include "platform/core/Paths.h"
#include "platform/core/SettingsTree.h"
#include "platform/core/Strings.h"
#include "platform/core/Trace.h"
#include "platform/core/UserPrompt.h"

#include <QDir>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace plat {

namespace {

constexpr const char* kOrganisation = "Tarnwick";

// Which file the profile lives in, as the program set it. Guarded by the one profile mutex,
// which also serialises every use of the settings object.
struct Config {
    std::mutex mutex;
    std::string application;
    std::string folder;
    // The program file's name, the application's name until one is set; read once, since the
    // link to the program file reads differently once the file is replaced.
    std::optional<std::string> programName;
};

Config& config()
{
    static Config instance;
    return instance;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The settings are written under a lock file, which its holder keeps locked (flock) while it
// writes. A holder killed after it made the file and before it wrote its name leaves an empty
// file, which the next write would wait half a minute for, at the start of the next run above
// all. A lock file nobody holds, made more than a second ago, is left over from a holder that
// ended: it goes. (A holder locks the file as soon as it has made it.)
void clearLockNobodyHolds(const std::string& settingsPath)
{
    const std::string lockPath = settingsPath + ".lock";
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat made {};
    timespec now {};
    const bool old = ::fstat(fd, &made) == 0 && S_ISREG(made.st_mode) && ::clock_gettime(CLOCK_REALTIME, &now) == 0 &&
                     now.tv_sec - made.st_mtim.tv_sec > 1;
    struct stat named {};
    // Only while the name still stands for the file found unheld: another writer may have
    // cleared it meanwhile and made its own.
    if (old && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::stat(lockPath.c_str(), &named) == 0 &&
        named.st_dev == made.st_dev && named.st_ino == made.st_ino && ::unlink(lockPath.c_str()) == 0)
        trace("Profile: the lock %s, which no running process holds, is cleared", lockPath.c_str());
    ::close(fd);
}

// paths::join(into, rest) written into into, so that a path made for every call reuses its
// storage instead of allocating anew.
void joinInto(std::string& into, std::string_view rest)
{
    if (into.empty() || (!rest.empty() && isSeparator(rest.front()))) {
        into.assign(rest);
        return;
    }
    if (rest.empty())
        return;
    if (!isSeparator(into.back()))
        into += '/';
    into += rest;
}

void baseFolderInto(std::string& into)
{
    const Config& c = config();
    if (!c.folder.empty()) {
        into.assign(c.folder);
    } else if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        into.assign(xdg);
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        into.assign(home);
        joinInto(into, ".config");
    } else if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) {
        into.assign(user->pw_dir);
        joinInto(into, ".config");
    } else {
        into.assign("/tmp");
    }
}

const std::string& applicationLocked()
{
    Config& c = config();
    if (!c.application.empty())
        return c.application;
    if (!c.programName) {
        const std::string program = paths::name(paths::programPath());
        c.programName = program.empty() ? std::string("Quavix") : program;
    }
    return *c.programName;
}

void userFolderInto(std::string& into)
{
    baseFolderInto(into);
    joinInto(into, kOrganisation);
}

std::string userFolderLocked()
{
    std::string folder;
    userFolderInto(folder);
    return folder;
}

// "<user folder>/<application>.conf".
void profilePathInto(std::string& into)
{
    userFolderInto(into);
    joinInto(into, applicationLocked());
    into += ".conf";
}

bool isSeparator(QChar c) { return c == u'/' || c == u'\\'; }

// The levels of a section path; empty levels (a leading separator, doubled separators) drop.
QStringList sectionLevels(std::string_view section)
{
    QStringList levels;
    QString level;
    for (QChar c : QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size()))) {
        if (isSeparator(c)) {
            if (!level.isEmpty())
                levels.append(level);
            level.clear();
        } else {
            level.append(c);
        }
    }
    if (!level.isEmpty())
        levels.append(level);
    return levels;
}

bool isValueName(std::string_view name)
{
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) { return isSeparator(c); });
}

std::optional<QString> valueName(std::string_view name)
{
    if (!isValueName(name))
        return std::nullopt;
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QString childPath(const QString& group, const QString& child)
{
    return group.isEmpty() ? child : group + u'/' + child;
}

std::optional<int32_t> parseInt(const QString& text)
{
    // The text of an integer is short and ASCII, so it is converted on the stack; a character
    // beyond ASCII makes no number, and a longer text (leading zeros) takes the long way.
    const QString trimmed = text.trimmed();
    std::array<char, 32> ascii{};
    std::string longer;
    std::string_view digits;
    if (trimmed.size() <= static_cast<qsizetype>(ascii.size())) {
        for (qsizetype i = 0; i < trimmed.size(); ++i) {
            const char16_t c = trimmed[i].unicode();
            if (c > 0x7F)
                return std::nullopt;
            ascii[static_cast<size_t>(i)] = static_cast<char>(c);
        }
        digits = std::string_view(ascii.data(), static_cast<size_t>(trimmed.size()));
    } else {
        longer = trimmed.toStdString();
        digits = longer;
    }
    const char* first = digits.data();
    const char* last = first + digits.size();
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last)
        return std::nullopt;
    return value;
}

bool isIntegral(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Whether writing value where stored is would leave the file's text as it is: the file keeps
// no types, so an integer and its decimal text are the same.
bool writesSame(const QVariant& stored, const QVariant& value)
{
    const bool storedText = stored.typeId() == QMetaType::QString || isIntegral(stored);
    const bool valueText = value.typeId() == QMetaType::QString || isIntegral(value);
    if (storedText && valueText)
        return stored.toString() == value.toString();
    if (stored.typeId() == QMetaType::QByteArray && value.typeId() == QMetaType::QByteArray)
        return stored.toByteArray() == value.toByteArray();
    return false;
}

// An existing section as the memo found it: nothing until it is looked up, then the stored
// group path, or nothing when the section is missing.
using ResolvedSection = std::optional<std::optional<QString>>;

// What tells one version of the file from another: a sync replaces the file, so its inode
// changes as well as its time and size.
struct FileStamp {
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};

    static FileStamp of(const std::string& path)
    {
        FileStamp stamp;
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) {
            stamp.inode = info.st_ino;
            stamp.size = info.st_size;
            stamp.modified = info.st_mtim;
        }
        return stamp;
    }
    bool operator==(const FileStamp& other) const
    {
        return inode == other.inode && size == other.size && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

}  // namespace

struct Profile::Store {
    std::string path;  // the file that settings was opened on
    std::unique_ptr<QSettings> settings;
    // The file as settings last read or wrote it.
    std::optional<FileStamp> known;
    // The names settings holds: made when first needed, kept up to date through this
    // profile's own changes, and dropped whenever settings reads the file anew.
    std::unique_ptr<SettingsTree> names;
    // Open batches, and whether values were set in them that the file does not hold yet.
    int batches = 0;
    bool unwritten = false;
    // Set while the file must not be written: it could not be read, nor set aside.
    bool refused = false;
    // Whether the file was found writable since it was opened.
    bool writableSeen = false;
    // The path open() works out on every call, kept so that working it out allocates nothing.
    std::string wanted;

    // What could not be read or written, to be told once a run: what was noted (by what and
    // which file) and the messages not yet told. They are told once the program asks for it
    // (reportProblems), after the call that found them, outside the profile's lock: a message
    // box runs a loop in which the program reads settings.
    std::set<std::string> noted;
    std::vector<UserPrompt::Message> untold;
    std::atomic<bool> hasUntold{false};
    bool reporting = false;

    // What reads found, by section and value name as the caller spelt them: the stored key,
    // or nothing. Dropped when settings reads the file anew or the names stored change.
    struct SectionMemo {
        ResolvedSection group;
        std::map<std::string, std::optional<QString>, std::less<>> keys;
    };
    std::map<std::string, SectionMemo, std::less<>> memo;
    size_t memoValues = 0;
    // Names a caller makes up could grow the memo without end: past this many it starts anew.
    static constexpr size_t kMemoLimit = 1024;

    // The settings object for the current application and folder, reopened when either
    // changed. The caller holds the profile mutex.
    QSettings& open()
    {
        profilePathInto(wanted);
        if (!settings || wanted != path)
            reopen(wanted);
        return *settings;
    }

    SettingsTree& tree()
    {
        if (!names)
            names = std::make_unique<SettingsTree>(settings->allKeys());
        return *names;
    }

    void openSettings()
    {
        settings = std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat);
        // Every write is synced at once or when its batch ends, so the object needs no event
        // loop. Detached from any thread, it posts no deferred-sync events that a thread
        // without a Qt event loop would never deliver.
        settings->moveToThread(nullptr);
    }

    void reopen(const std::string& file)
    {
        settings.reset();
        forget();
        names.reset();
        path = file;
        refused = false;
        writableSeen = false;
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) {
            if (!S_ISREG(info.st_mode))
                refuse(plat::format("it is not a file"));
            else if (static_cast<uint64_t>(info.st_size) > kMaxFileSize)
                refuse(plat::format("at %.1f MB it is larger than a settings file can be (%zu MB)",
                                    static_cast<double>(info.st_size) / (1024.0 * 1024.0),
                                    kMaxFileSize / (1024 * 1024)));
        }
        openSettings();
        // Settings reads a section's lines when it is first used: listing every key reads
        // them all, so that a line it cannot read shows now.
        names = std::make_unique<SettingsTree>(settings->allKeys());
        if (settings->status() == QSettings::FormatError)
            salvage();
        known = FileStamp::of(path);
        if (!refused && ::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
            noteUnsaved();
    }

    // The file, which is not read: set aside when it can be, so that a fresh one takes its
    // place, else left alone and never written.
    void refuse(const std::string& why)
    {
        if (const std::optional<std::string> aside = setAside()) {
            note("aside", plat::format("The settings file\n%s\nwas not read: %s. It has been kept as\n%s\nand the "
                                       "settings start afresh.",
                                       path.c_str(), why.c_str(), aside->c_str()));
            return;
        }
        refused = true;
        note("refused", plat::format("The settings file\n%s\nwas not read: %s. It cannot be set aside either, so "
                                     "settings changed now will not be saved.",
                                     path.c_str(), why.c_str()));
    }

    // A file settings could not read in full: what it could read is kept, in a new file, and
    // the damaged one is set aside.
    void salvage()
    {
        names.reset();
        std::vector<std::pair<QString, QVariant>> readable;
        for (const QString& key : settings->allKeys()) {
            if (!key.isEmpty())
                readable.emplace_back(key, settings->value(key));
        }
        settings.reset();
        const std::optional<std::string> aside = setAside();
        openSettings();
        if (!aside) {
            refused = true;
            note("refused", plat::format("The settings file\n%s\nis damaged: only part of it could be read. It cannot "
                                         "be set aside, so settings changed now will not be saved.",
                                         path.c_str()));
            return;
        }
        for (const auto& [key, value] : readable)
            settings->setValue(key, value);
        settings->sync();
        note("aside", plat::format("The settings file\n%s\nis damaged: only part of it could be read. What could be "
                                   "read is kept; the file as it was has been kept as\n%s",
                                   path.c_str(), aside->c_str()));
        if (settings->status() != QSettings::NoError) {
            noteUnsaved();
            openSettings();
        }
    }

    // Moves the file to a name of its own beside it, never over another file; the new name,
    // or nothing when it cannot be moved.
    std::optional<std::string> setAside() const
    {
        for (int n = 1; n <= 100; ++n) {
            const std::string aside = path + (n == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(n));
            if (::link(path.c_str(), aside.c_str()) == 0) {
                if (::unlink(path.c_str()) == 0)
                    return aside;
                ::unlink(aside.c_str());
                return std::nullopt;
            }
            if (errno == EEXIST)
                continue;
            // Where a file cannot have a second name (a folder, a file system without
            // links), it is renamed, as long as nothing has the new name.
            struct stat info {};
            if (::lstat(aside.c_str(), &info) == 0)
                continue;
            if (errno == ENOENT && ::rename(path.c_str(), aside.c_str()) == 0)
                return aside;
            trace("Profile: cannot set %s aside: %s", path.c_str(), std::strerror(errno));
            return std::nullopt;
        }
        return std::nullopt;
    }

    void noteUnsaved()
    {
        if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
            note("unsaved", plat::format("Settings cannot be saved: the settings file\n%s\nis read-only. Settings "
                                         "changed now will be lost when the program ends.",
                                         path.c_str()));
        else
            note("unsaved", plat::format("Settings cannot be saved in\n%s\nSettings changed now will be lost when "
                                         "the program ends.",
                                         path.c_str()));
    }

    void note(const std::string& what, std::string text)
    {
        if (!noted.insert(what + '\n' + path).second)
            return;
        untold.push_back({applicationLocked(), std::move(text), UserPrompt::Buttons::ok, UserPrompt::Icon::warning,
                          std::nullopt});
        hasUntold = true;
    }

    // Tells what was noted, once the program asked for it. The caller does not hold the
    // profile mutex.
    void tell()
    {
        if (!hasUntold)
            return;
        std::vector<UserPrompt::Message> messages;
        {
            std::lock_guard lock(config().mutex);
            if (!reporting)
                return;
            messages.swap(untold);
            hasUntold = false;
        }
        for (const UserPrompt::Message& message : messages)
            UserPrompt::ask(message);
    }

    void forget()
    {
        memo.clear();
        memoValues = 0;
    }

    bool writable()
    {
        // Once the file could be written, a write that fails later shows when it is synced.
        if (!refused && (writableSeen || settings->isWritable())) {
            writableSeen = true;
            return true;
        }
        noteUnsaved();
        return false;
    }

    // Writes pending changes; on failure drops what could not be written, so reads go on
    // telling what the file holds.
    bool commit()
    {
        // Settings reads the file anew when another program changed it: what it holds then
        // is no longer what this profile's changes made it.
        if (!known || !(*known == FileStamp::of(path))) {
            forget();
            names.reset();
        }
        clearLockNobodyHolds(path);
        settings->sync();
        const QSettings::Status status = settings->status();
        if (status == QSettings::NoError) {
            known = FileStamp::of(path);
            return true;
        }
        trace("Profile: cannot write %s", path.c_str());
        // A file damaged by another program is read in part and written over with what was
        // read and set here; the object keeps its error, so it is opened anew.
        if (status != QSettings::FormatError)
            noteUnsaved();
        reopen(path);
        return status == QSettings::FormatError;
    }

    // Sets a value or removes a key, at once or at the end of the batch.
    bool change()
    {
        if (batches > 0) {
            unwritten = true;
            return true;
        }
        return commit();
    }

    bool write(std::string_view section, std::string_view name, const QVariant& value)
    {
        const std::optional<QString> name16 = valueName(name);
        if (!name16)
            return false;
        open();
        if (!writable())
            return false;
        const QString group = *tree().group(sectionLevels(section), true);
        const std::optional<QString> stored = tree().value(group, *name16);
        // Writing what the file already holds needs no sync, as long as nobody else has
        // replaced the file since it was read.
        if (stored && writesSame(settings->value(childPath(group, *stored)), value) && known &&
            *known == FileStamp::of(path))
            return true;
        const QString key = childPath(group, stored.value_or(*name16));
        settings->setValue(key, value);
        if (!stored) {
            // Reads that found nothing may find this value now.
            tree().add(key);
            forget();
        }
        return change();
    }

    bool remove(const QString& key)
    {
        if (!writable())
            return false;
        settings->remove(key);
        tree().remove(key);
        forget();
        return change();
    }

    void endBatch()
    {
        if (--batches > 0 || !unwritten)
            return;
        unwritten = false;
        if (settings)
            commit();
    }

    // The stored key of a value, or nothing.
    std::optional<QString> find(std::string_view section, std::string_view name)
    {
        if (!isValueName(name))
            return std::nullopt;
        open();
        if (const auto cached = memo.find(section); cached != memo.end()) {
            if (const auto key = cached->second.keys.find(name); key != cached->second.keys.end())
                return key->second;
        }
        if (memoValues >= kMemoLimit)
            forget();
        SectionMemo& entry = memo.try_emplace(std::string(section)).first->second;
        if (!entry.group)
            entry.group = tree().group(sectionLevels(section), false);
        std::optional<QString> key;
        if (const std::optional<QString>& group = *entry.group) {
            if (const std::optional<QString> stored = tree().value(*group, *valueName(name)))
                key = childPath(*group, *stored);
        }
        entry.keys.emplace(std::string(name), key);
        ++memoValues;
        return key;
    }

    std::optional<QVariant> read(std::string_view section, std::string_view name)
    {
        const std::optional<QString> key = find(section, name);
        if (!key)
            return std::nullopt;
        return settings->value(*key);
    }
};

void Profile::setApplication(std::string_view title)
{
    std::lock_guard lock(config().mutex);
    config().application = title;
}

std::string Profile::application()
{
    std::lock_guard lock(config().mutex);
    return applicationLocked();
}

void Profile::setFolder(std::string_view folder)
{
    std::lock_guard lock(config().mutex);
    config().folder = paths::withSlashes(folder);
}

std::string Profile::userFolder()
{
    std::lock_guard lock(config().mutex);
    return userFolderLocked();
}

Profile::Batch::Batch()
{
    std::lock_guard lock(config().mutex);
    ++instance().m_store->batches;
}

Profile::Batch::~Batch()
{
    Store& store = *instance().m_store;
    {
        std::lock_guard lock(config().mutex);
        store.endBatch();
    }
    store.tell();
}

Profile& Profile::instance()
{
    static Profile profile;
    return profile;
}

Profile::Profile() : m_store(std::make_unique<Store>()) {}

Profile::~Profile() = default;

void Profile::reportProblems()
{
    Store& store = *instance().m_store;
    {
        std::lock_guard lock(config().mutex);
        store.reporting = true;
        store.open();
    }
    store.tell();
}

std::string Profile::filePath() const
{
    std::string path;
    {
        std::lock_guard lock(config().mutex);
        path = m_store->open().fileName().toStdString();
    }
    m_store->tell();
    return path;
}

std::optional<int32_t> Profile::getInt(std::string_view section, std::string_view name) const
{
    std::optional<QVariant> value;
    {
        std::lock_guard lock(config().mutex);
        value = m_store->read(section, name);
    }
    m_store->tell();
    if (!value)
        return std::nullopt;
    if (isIntegral(*value)) {
        bool ok = false;
        const qlonglong number = value->toLongLong(&ok);
        if (!ok || number < std::numeric_limits<int32_t>::min() ||
            number > std::numeric_limits<int32_t>::max())
            return std::nullopt;
        return static_cast<int32_t>(number);
    }
    if (value->typeId() == QMetaType::QString)
        return parseInt(value->toString());
    return std::nullopt;
}

std::optional<std::string> Profile::getString(std::string_view section, std::string_view name) const
{
    std::optional<QVariant> value;
    {
        std::lock_guard lock(config().mutex);
        value = m_store->read(section, name);
    }
    m_store->tell();
    if (!value)
        return std::nullopt;
    if (value->typeId() == QMetaType::QString || isIntegral(*value))
        return value->toString().toStdString();
    // A hand-edited file may hold a text with commas unquoted, which the format reads as a
    // list; the list's items were separated by ", " when it was written.
    if (value->typeId() == QMetaType::QStringList)
        return value->toStringList().join(u", ").toStdString();
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> Profile::getBinary(std::string_view section,
                                                       std::string_view name) const
{
    std::optional<QVariant> value;
    {
        std::lock_guard lock(config().mutex);
        value = m_store->read(section, name);
    }
    m_store->tell();
    if (!value || value->typeId() != QMetaType::QByteArray)
        return std::nullopt;
    const QByteArray bytes = value->toByteArray();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool Profile::setInt(std::string_view section, std::string_view name, int32_t value)
{
    bool written = false;
    {
        std::lock_guard lock(config().mutex);
        written = m_store->write(section, name, QVariant(static_cast<int>(value)));
    }
    m_store->tell();
    return written;
}

bool Profile::setString(std::string_view section, std::string_view name, std::string_view value)
{
    bool written = false;
    {
        std::lock_guard lock(config().mutex);
        written = m_store->write(section, name, QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    }
    m_store->tell();
    return written;
}

bool Profile::setBinary(std::string_view section, std::string_view name,
                        const std::vector<uint8_t>& value)
{
    bool written = false;
    {
        std::lock_guard lock(config().mutex);
        written = m_store->write(
            section, name,
            QByteArray(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size())));
    }
    m_store->tell();
    return written;
}

bool Profile::contains(std::string_view section, std::string_view name) const
{
    bool found = false;
    {
        std::lock_guard lock(config().mutex);
        found = m_store->find(section, name).has_value();
    }
    m_store->tell();
    return found;
}

std::vector<std::string> Profile::valueNames(std::string_view section) const
{
    std::vector<std::string> names;
    {
        std::lock_guard lock(config().mutex);
        m_store->open();
        SettingsTree& tree = m_store->tree();
        if (const std::optional<QString> group = tree.group(sectionLevels(section), false)) {
            // A file written by hand can hold names no call can reach (empty, or holding a
            // separator): only the names that read back are listed.
            for (const QString& key : tree.valueNames(*group))
                if (std::string name = key.toStdString(); isValueName(name))
                    names.push_back(std::move(name));
        }
    }
    m_store->tell();
    return names;
}

std::vector<std::string> Profile::sectionNames(std::string_view section) const
{
    std::vector<std::string> names;
    {
        std::lock_guard lock(config().mutex);
        m_store->open();
        SettingsTree& tree = m_store->tree();
        if (const std::optional<QString> group = tree.group(sectionLevels(section), false)) {
            for (const QString& child : tree.groupNames(*group))
                if (std::string name = child.toStdString(); isValueName(name))
                    names.push_back(std::move(name));
        }
    }
    m_store->tell();
    return names;
}

bool Profile::removeValue(std::string_view section, std::string_view name)
{
    if (!isValueName(name))
        return false;
    bool removed = true;
    {
        std::lock_guard lock(config().mutex);
        if (const std::optional<QString> key = m_store->find(section, name))
            removed = m_store->remove(*key);
    }
    m_store->tell();
    return removed;
}

bool Profile::removeSection(std::string_view section)
{
    const QStringList levels = sectionLevels(section);
    // The top level is not a section one deletes: that would wipe every setting.
    if (levels.isEmpty())
        return false;
    bool removed = true;
    {
        std::lock_guard lock(config().mutex);
        m_store->open();
        if (const std::optional<QString> group = m_store->tree().group(levels, false))
            removed = m_store->remove(*group);
    }
    m_store->tell();
    return removed;
}

// ---- One value read, changed and written as one step among processes ----------------------

bool Profile::updateString(std::string_view section, std::string_view name, const StringChange& change)
{
    if (!isValueName(name))
        return false;
    std::string path;
    {
        std::lock_guard lock(config().mutex);
        m_store->open();
        path = m_store->path;
    }
    // The settings folder may not exist before the first write.
    QDir().mkpath(QString::fromStdString(paths::folder(path)));
    LockFile lock(path + ".update-lock");
    if (!lock.take(std::chrono::seconds(5))) {
        trace("Profile: cannot lock %s for an update", path.c_str());
        return false;
    }
    {
        // What other processes wrote meanwhile is read back first.
        std::lock_guard guard(config().mutex);
        m_store->open();
        m_store->commit();
    }
    const std::optional<std::string> stored = getString(section, name);
    const std::optional<std::string> changed = change(stored);
    if (changed == stored)
        return true;
    return changed ? setString(section, name, *changed) : removeValue(section, name);
}

}  // namespace plat
