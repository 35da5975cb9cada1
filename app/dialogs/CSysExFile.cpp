/*
 * Reads and writes .syx files as the raw bytes of one message through POSIX calls. Read opens the
 * path without blocking, checks that it is a regular file no larger than kMaxFileSize, reads it
 * whole into a buffer and passes the buffer to FromBytes, which sets the message's bytes. Write
 * refuses a message without bytes and writes through plat::ReplacingFile, turning a thrown
 * std::system_error into its error code. Every failure comes back as an errno value, and 0 means
 * success.
 */
#include "app/dialogs/CSysExFile.h"

#include "notabase/values/FCMidiSysEx.h"
#include "platform/core/ReplacingFile.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Closes the descriptor on every path out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    // The descriptor cannot be copied, so each descriptor is closed exactly once.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        // A failed open gives -1, which is never closed.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

int CSysExFile::FromBytes(const unsigned char* bytes, std::size_t length, FCMidiSysEx& message)
{
    // The size check comes before the message is touched, so an oversized input leaves the message
    // as it was.
    if (length > kMaxFileSize)
        return EFBIG;
    // An empty input passes a null buffer with length 0.
    message.SetSysExBuf(length ? bytes : nullptr, unsigned(length));
    return 0;
}

int CSysExFile::Read(const std::string& path, FCMidiSysEx& message)
{
    // O_NONBLOCK keeps the open itself from waiting on a FIFO before the S_ISREG check can refuse
    // it. O_CLOEXEC keeps the descriptor out of any process the program starts.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0)
        return errno;
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0)
        return errno;
    // A pipe or device could block or never end.
    if (!S_ISREG(status.st_mode))
        return EINVAL;
    // The size is checked before any allocation, so a huge file costs no memory.
    if (status.st_size < 0 || std::size_t(status.st_size) > kMaxFileSize)
        return EFBIG;
    const std::size_t size = std::size_t(status.st_size);
    // At least one byte is allocated, so an empty file still has a buffer; FromBytes then sees a
    // length of 0.
    auto buffer = std::make_unique<unsigned char[]>(size ? size : 1);
    std::size_t done = 0;
    // A file that shrinks meanwhile gives what it still holds; one that grows, its first bytes.
    while (done < size) {
        const ssize_t got = ::read(file.Get(), buffer.get() + done, size - done);
        if (got < 0) {
            // A read interrupted by a signal is retried at the same offset.
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return FromBytes(buffer.get(), done, message);
}

int CSysExFile::Write(const std::string& path, const FCMidiSysEx& message)
{
    // The emptiness check comes before ReplacingFile is made, so no temporary file is ever created
    // for an empty message.
    if (!message.HasData())
        return EINVAL;
    try {
        plat::ReplacingFile file(path);
        // Any failure from ReplacingFile, whether in writing or in commit, arrives as
        // std::system_error and becomes its error code.
        file.writeAt(0, message.GetSysExBuf(), message.GetSysExBufLength());
        file.commit();
    } catch (const std::system_error& error) {
        return error.code().value();
    }
    return 0;
}
