/*
 * Rewrites a take's two RIFF size fields in place through a second write-only descriptor, so they
 * can be updated while the sound is still being written through the stream. open needs the file to
 * exist already, because no create flag is passed, and it closes any descriptor it held. Each
 * field is written with pwrite at its fixed offset, retrying on EINTR.
 */
#include "rack/rackplayer/wave/TakeHeader.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rack {

namespace {

// The header in front of the sound: "RIFF", its size, "WAVE", a 24-byte format chunk, "data"
// and its size.
constexpr off_t kFormSizeAt = 4;
constexpr off_t kDataSizeAt = 40;
// The form size counts the 36 header bytes after it plus the sound: 3000 bytes of sound make 3036.
constexpr uint32_t kHeaderAfterFormSize = 36;

bool writeU32At(int descriptor, off_t offset, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    ssize_t put;
    do
        put = ::pwrite(descriptor, bytes, sizeof bytes, offset);
    while (put < 0 && errno == EINTR);
    // A short write counts as a failure.
    return put == ssize_t(sizeof bytes);
}

}  // namespace

TakeHeader::~TakeHeader()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool TakeHeader::open(const std::string& path)
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    return m_descriptor >= 0;
}

bool TakeHeader::write(uint32_t dataBytes)
{
    // The form size is written first; the data size is attempted only if that write succeeded.
    return m_descriptor >= 0 && writeU32At(m_descriptor, kFormSizeAt, dataBytes + kHeaderAfterFormSize) &&
           writeU32At(m_descriptor, kDataSizeAt, dataBytes);
}

int64_t TakeHeader::fileLength() const
{
    struct stat info {};
    if (m_descriptor < 0 || ::fstat(m_descriptor, &info) != 0)
        return -1;
    return int64_t(info.st_size);
}

}  // namespace rack
