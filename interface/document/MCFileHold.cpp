/*
 * Takes and tests whole-file open-file-description read locks through fcntl. The constructor opens
 * the path read-only, locks it, and records the file's identity from the descriptor. The
 * descriptor, and with it the lock, stays until destruction or until it is moved out. IsOn()
 * compares the recorded identity with the path's current one. IsHeld() probes for a lock without
 * taking one.
 */
#include "interface/document/MCFileHold.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace {

int openForHold(const std::string& path)
{
    // O_NOFOLLOW fails on a symlink as the last part of the path. O_NONBLOCK keeps opening a FIFO
    // from blocking.
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

struct flock wholeFile(short type)
{
    // l_start and l_len stay zero, which covers the whole file however far it grows.
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    return range;
}

}  // namespace

MCFileHold::MCFileHold(const std::string& path) : m_fd(openForHold(path))
{
    if (m_fd < 0)
        return;
    struct flock range = wholeFile(F_RDLCK);
    // F_OFD_SETLK does not wait; it fails while any write lock is on the file.
    if (::fcntl(m_fd, F_OFD_SETLK, &range) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_identity = plat::FileIdentity::ofDescriptor(m_fd);
}

MCFileHold::~MCFileHold()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

MCFileHold::MCFileHold(MCFileHold&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_identity(std::exchange(other.m_identity, std::nullopt))
{
}

MCFileHold& MCFileHold::operator=(MCFileHold&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_identity = std::exchange(other.m_identity, std::nullopt);
    }
    return *this;
}

bool MCFileHold::IsOn(const std::string& path) const
{
    return m_fd >= 0 && m_identity && plat::FileIdentity::of(path) == m_identity;
}

bool MCFileHold::IsHeld(const std::string& path)
{
    const int fd = openForHold(path);
    if (fd < 0)
        return false;
    // Asks which lock would stand in the way of a write lock, without taking one.
    struct flock range = wholeFile(F_WRLCK);
    // l_type stays F_UNLCK only when no read or write lock, of any open description, conflicts.
    const bool held = ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
    ::close(fd);
    return held;
}
