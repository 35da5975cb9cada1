#include "platform/core/ReplacingFile.h"

#include "platform/core/Trace.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// The links a chain may hold before it counts as a loop, as the system counts them.
constexpr int kMaxLinks = 40;
// How often a temporary is made again when a cleaner of another process took it first.
constexpr int kAttempts = 16;
constexpr char kTag[] = ".quavix-";
constexpr size_t kHashDigits = 16;
constexpr size_t kRandomCharacters = 6;
// How much of a file a copy reads at a time.
constexpr size_t kCopyBlock = 1 << 20;

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::system_error failure(int error, const std::string& what)
{
    return std::system_error(error, std::generic_category(), what);
}

// The first part of a temporary's name for a file name: the same in every run and version.
std::string namePrefix(const std::string& name)
{
    // FNV-1a, 64 bits.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : name)
        hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001b3ull;
    char digits[kHashDigits + 1];
    std::snprintf(digits, sizeof(digits), "%016llx", static_cast<unsigned long long>(hash));
    return std::string(kTag) + digits + "-";
}

// Whether name is a temporary's, made for any file: the tag, the hash's lower-case hex digits,
// a dash and the random characters.
bool isTemporaryName(const std::string& name)
{
    constexpr size_t tag = sizeof(kTag) - 1;
    if (name.size() != tag + kHashDigits + 1 + kRandomCharacters || name.compare(0, tag, kTag) != 0 ||
        name[tag + kHashDigits] != '-')
        return false;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    for (size_t i = tag; i < tag + kHashDigits; ++i) {
        if (!digit(name[i]) && (name[i] < 'a' || name[i] > 'f'))
            return false;
    }
    for (size_t i = tag + kHashDigits + 1; i < name.size(); ++i) {
        if (!digit(name[i]) && !lower(name[i]) && !upper(name[i]))
            return false;
    }
    return true;
}

std::string randomCharacters()
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    std::uniform_int_distribution<size_t> pick(0, sizeof(kAlphabet) - 2);
    std::string text;
    for (size_t i = 0; i < kRandomCharacters; ++i)
        text += kAlphabet[pick(source)];
    return text;
}

bool sameInode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the entry of the folder at name is the file the descriptor holds.
bool namesFile(int folder, const char* name, int fd)
{
    struct stat byName {}, held {};
    return ::fstatat(folder, name, &byName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0 &&
           sameInode(byName, held);
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& path)
    : m_target(finalTarget(path)), m_folder(folderOf(m_target))
{
    if (::access(m_target.c_str(), F_OK) == 0 && ::access(m_target.c_str(), W_OK) != 0)
        throw failure(EACCES, "cannot write " + path + ": it is read-only");
    removeStale(m_target);

    // The new file gets the old one's permissions before anything is written into it, or what a
    // new file gets.
    std::optional<mode_t> mode;
    struct stat old {};
    if (::stat(m_target.c_str(), &old) == 0)
        mode = old.st_mode & 07777;
    const std::string prefix = m_folder + "/" + namePrefix(nameOf(m_target));
    // The record names each temporary before it is made, so that a start after a kill finds it.
    m_record = TemporaryRecord::make();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string temporary = prefix + randomCharacters();
        m_record.note(temporary);
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw failure(errno, "cannot write " + path);
        }
        // Locked, and still under its name: a cleaner of another process that came between the
        // making and the locking took it for a stale one.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            continue;
        }
        struct stat byName {}, held {};
        if (::lstat(temporary.c_str(), &byName) != 0 || ::fstat(fd, &held) != 0 || !sameInode(byName, held)) {
            ::close(fd);
            continue;
        }
        if (mode && ::fchmod(fd, *mode) != 0) {
            const int error = errno;
            ::unlink(temporary.c_str());
            ::close(fd);
            throw failure(error, "cannot write " + path);
        }
        m_fd = fd;
        m_temporary = std::move(temporary);
        return;
    }
    throw failure(EEXIST, "cannot write " + path + ": no temporary file could be made beside it");
}

ReplacingFile::~ReplacingFile()
{
    if (m_fd < 0)
        return;
    // Removed while still locked, so that no cleaner sees it meanwhile.
    if (!m_replaced)
        ::unlink(m_temporary.c_str());
    ::close(m_fd);
}

void ReplacingFile::writeAt(uint64_t offset, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(m_fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw failure(errno, "cannot write " + m_target);
        }
        done += static_cast<size_t>(n);
    }
}

std::optional<FileIdentity> ReplacingFile::commit()
{
    if (::fsync(m_fd) != 0)
        throw failure(errno, "cannot write " + m_target);
    // Renamed while still locked: until it has its new name it is a temporary being written.
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        throw failure(errno, "cannot replace " + m_target);
    m_replaced = true;
    m_record = TemporaryRecord();
    const std::optional<FileIdentity> identity = FileIdentity::ofDescriptor(m_fd);
    ::close(std::exchange(m_fd, -1));
    // The rename reaches the disk with the folder.
    const int folder = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return identity;
}

std::string ReplacingFile::finalTarget(const std::string& path)
{
    // Each link's text is read as the system reads it, relative to the folder the link lies in;
    // nothing is shortened by hand, since ".." after a linked folder leads where the system says.
    std::string current = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string text(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4095) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), text.data(), text.size());
        if (n < 0)
            return current;
        if (static_cast<size_t>(n) == text.size())
            continue;  // the link grew meanwhile: read it again
        text.resize(static_cast<size_t>(n));
        current = !text.empty() && text.front() == '/' ? text : folderOf(current) + "/" + text;
    }
    throw failure(ELOOP, "cannot follow the links of " + path);
}

std::string ReplacingFile::temporaryPrefix(const std::string& path)
{
    const std::string target = finalTarget(path);
    return folderOf(target) + "/" + namePrefix(nameOf(target));
}

void ReplacingFile::removeStale(const std::string& path)
{
    std::string target;
    try {
        target = finalTarget(path);
    } catch (const std::system_error&) {
        return;
    }
    if (nameOf(target).empty())
        return;
    const std::string prefix = namePrefix(nameOf(target));
    removeUnheld(folderOf(target), [&prefix](const std::string& name) {
        return name.size() == prefix.size() + kRandomCharacters && name.compare(0, prefix.size(), prefix) == 0;
    });
}

void ReplacingFile::removeStaleIn(const std::string& folder)
{
    removeUnheld(folder, [](const std::string& name) { return isTemporaryName(name); });
}

void ReplacingFile::removeStaleBeside(const std::string& path)
{
    try {
        removeStaleIn(folderOf(finalTarget(path)));
    } catch (const std::system_error&) {
        // A chain of links without an end leads to no folder.
    }
}

void ReplacingFile::removeStaleRecorded()
{
    TemporaryRecord::takeUnheld([](const std::string& path) {
        // Whatever the record says, nothing but an unheld temporary goes.
        const std::string name = nameOf(path);
        if (path.empty() || path.front() != '/' || !isTemporaryName(name))
            return;
        const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return;
        removeIfUnheld(folder, folderOf(path), name.c_str());
        ::close(folder);
    });
}

void ReplacingFile::removeUnheld(const std::string& folderPath, const std::function<bool(const std::string&)>& isTemporary)
{
    const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    DIR* listing = ::fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        if (isTemporary(entry->d_name))
            removeIfUnheld(folder, folderPath, entry->d_name);
    }
    ::closedir(listing);
}

void ReplacingFile::removeIfUnheld(int folder, const std::string& folderPath, const char* name)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    // Only a regular file that nobody holds and that still has its name goes.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        namesFile(folder, name, fd)) {
        if (::unlinkat(folder, name, 0) == 0)
            trace("removed %s/%s, left by a save that did not end", folderPath.c_str(), name);
    }
    ::close(fd);
}

std::optional<FileIdentity> ReplacingFile::copy(const std::string& source, const std::string& path)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
        throw failure(errno, "cannot read " + source);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};
    struct stat st {};
    if (::fstat(in, &st) != 0)
        throw failure(errno, "cannot read " + source);
    if (!S_ISREG(st.st_mode))
        throw failure(EINVAL, "cannot copy " + source + ": it is no regular file");
    ReplacingFile file(path);
    if (::fchmod(file.m_fd, st.st_mode & 07777) != 0)
        throw failure(errno, "cannot write " + path);
    std::vector<uint8_t> buffer(kCopyBlock);
    uint64_t offset = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw failure(errno, "cannot read " + source);
        }
        if (n == 0)
            break;
        file.writeAt(offset, buffer.data(), static_cast<size_t>(n));
        offset += static_cast<uint64_t>(n);
    }
    return file.commit();
}

}  // namespace plat
