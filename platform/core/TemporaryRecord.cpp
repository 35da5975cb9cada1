#include "platform/core/TemporaryRecord.h"

#include "platform/core/Profile.h"
#include "platform/core/Trace.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr char kTag[] = "record-";
constexpr size_t kRandomCharacters = 12;
// How often a record is made again when a cleaner of another process took it first.
constexpr int kAttempts = 16;
// The longest path a record holds.
constexpr size_t kMaxPath = 4096;

bool isLetterOrDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isRecordName(const std::string& name)
{
    constexpr size_t tag = sizeof(kTag) - 1;
    if (name.size() != tag + kRandomCharacters || name.compare(0, tag, kTag) != 0)
        return false;
    for (size_t i = tag; i < name.size(); ++i) {
        if (!isLetterOrDigit(name[i]))
            return false;
    }
    return true;
}

std::string randomName()
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    std::uniform_int_distribution<size_t> pick(0, sizeof(kAlphabet) - 2);
    std::string name = kTag;
    for (size_t i = 0; i < kRandomCharacters; ++i)
        name += kAlphabet[pick(source)];
    return name;
}

// Whether the entry at path is the file the descriptor holds.
bool namesFile(int folder, const char* name, int fd)
{
    struct stat byName {}, held {};
    return ::fstatat(folder, name, &byName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0 &&
           byName.st_dev == held.st_dev && byName.st_ino == held.st_ino;
}

// The folder, made when it is not there; its parent, the settings folder, is made too, but no
// folder above it: a settings folder that went away (a test's) gets no records.
bool makeFolder(const std::string& folder)
{
    const std::string settings = Profile::userFolder();
    return (::mkdir(settings.c_str(), 0700) == 0 || errno == EEXIST) &&
           (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST);
}

}  // namespace

TemporaryRecord::~TemporaryRecord()
{
    release();
}

TemporaryRecord::TemporaryRecord(TemporaryRecord&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path))
{
}

TemporaryRecord& TemporaryRecord::operator=(TemporaryRecord&& other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

void TemporaryRecord::release()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so that no cleaner takes it meanwhile.
    ::unlink(m_path.c_str());
    ::close(std::exchange(m_fd, -1));
}

TemporaryRecord TemporaryRecord::make()
{
    TemporaryRecord record;
    const std::string records = folder();
    bool made = false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string path = records + "/" + randomName();
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == ENOENT && !made) {
                made = true;
                if (makeFolder(records))
                    continue;
            }
            if (errno == EEXIST)
                continue;
            trace("no record of a temporary file in %s: %s", records.c_str(), std::strerror(errno));
            return record;
        }
        // Held, and still under its name: a cleaner of another process that came between the
        // making and the holding took it for one left behind.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK) {
                ::close(fd);
                continue;
            }
            // A record its writer cannot hold would be taken for one left behind.
            ::unlink(path.c_str());
            ::close(fd);
            trace("no record of a temporary file in %s: %s", records.c_str(), std::strerror(error));
            return record;
        }
        struct stat byName {}, held {};
        if (::lstat(path.c_str(), &byName) != 0 || ::fstat(fd, &held) != 0 || byName.st_dev != held.st_dev ||
            byName.st_ino != held.st_ino) {
            ::close(fd);
            continue;
        }
        record.m_fd = fd;
        record.m_path = std::move(path);
        return record;
    }
    trace("no record of a temporary file in %s", records.c_str());
    return record;
}

void TemporaryRecord::note(const std::string& path)
{
    if (m_fd < 0)
        return;
    const std::string text = path + "\n";
    if (::ftruncate(m_fd, 0) != 0 || ::pwrite(m_fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
        trace("the record %s of %s is not whole: %s", m_path.c_str(), path.c_str(), std::strerror(errno));
}

std::string TemporaryRecord::folder()
{
    return Profile::userFolder() + "/Temporaries";
}

void TemporaryRecord::takeUnheld(const std::function<void(const std::string& path)>& take)
{
    const std::string records = folder();
    const int folderFd = ::open(records.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    DIR* listing = ::fdopendir(folderFd);
    if (!listing) {
        ::close(folderFd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (!isRecordName(entry->d_name))
            continue;
        const int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // Only a record that nobody holds and that still has its name is taken.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            namesFile(folderFd, entry->d_name, fd)) {
            std::string text(kMaxPath + 1, '\0');
            const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
            text.resize(n > 0 ? static_cast<size_t>(n) : 0);
            // A record cut short names nothing: its writer never made the temporary.
            const size_t end = text.find('\n');
            if (end != std::string::npos)
                take(text.substr(0, end));
            ::unlinkat(folderFd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(listing);
}

}  // namespace plat
