/*
 * Opens the file once and takes an exclusive flock without blocking; the timed take retries every
 * 5 ms until it holds the lock, time runs out, or flock fails for a reason other than another
 * holder.
 */
#include "platform/core/LockFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace plat {

LockFile::LockFile(const std::string& path)
    : m_descriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
{
}

LockFile::~LockFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool LockFile::take()
{
    if (!m_held && m_descriptor >= 0) {
        int result;
        // A signal can interrupt flock; EINTR is retried, not taken as failure.
        do
            result = ::flock(m_descriptor, LOCK_EX | LOCK_NB);
        while (result != 0 && errno == EINTR);
        m_held = result == 0;
    }
    return m_held;
}

bool LockFile::take(std::chrono::milliseconds wait)
{
    const auto until = std::chrono::steady_clock::now() + wait;
    while (!take()) {
        if (m_descriptor < 0 || errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace plat
