#include "platform/media/file/WavFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace plat::media {

namespace {

using riff::RiffError;
using riff::RiffFile;

// The RIFF size counts everything after its own field: "WAVE", the fmt chunk and the data
// chunk, whose bytes may add at most this much.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - (WavFileWriter::kHeaderBytes - 8);

void put16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

std::string quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

// After a failed call, with its errno.
std::string cannotRead(const std::string& path)
{
    return "Cannot read " + quoted(path) + ": " + std::strerror(errno);
}

std::string notAFile(const std::string& path)
{
    return quoted(path) + " is not a file";
}

// Opens an existing file to look into, without blocking on a pipe nor taking a terminal;
// -1 with errno when it cannot.
int openToLook(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// Empty when the open file fd is a regular file that holds a WAV ("RIFF", its size,
// "WAVE"); else why not.
std::string whyNotWav(int fd, const std::string& path)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return cannotRead(path);
    if (!S_ISREG(info.st_mode))
        return notAFile(path);
    std::array<char, 12> head{};
    ssize_t got = 0;
    do {
        got = ::pread(fd, head.data(), head.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return cannotRead(path);
    if (got != static_cast<ssize_t>(head.size()) || std::memcmp(head.data(), "RIFF", 4) != 0 ||
        std::memcmp(head.data() + 8, "WAVE", 4) != 0)
        return quoted(path) + " is not a WAV file";
    return {};
}

}  // namespace

std::string WavFileWriter::refusal(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? std::string() : cannotRead(path);
    // A link is looked at through: the file it leads to is the one emptied.
    if (::stat(path.c_str(), &info) != 0)
        return cannotRead(path);
    if (!S_ISREG(info.st_mode))
        return notAFile(path);
    const int fd = openToLook(path);
    if (fd < 0)
        return cannotRead(path);
    std::string why = whyNotWav(fd, path);
    ::close(fd);
    return why;
}

WavFileWriter::WavFileWriter() = default;

WavFileWriter::~WavFileWriter()
{
    close();
}

bool WavFileWriter::fail(const char* what)
{
    m_error = std::string(what) + " \"" + m_path + "\": " + std::strerror(m_file.lastErrno());
    return false;
}

bool WavFileWriter::open(const std::string& path, const PcmFormat& format)
{
    close();
    m_path = path;
    m_format = format;
    m_dataBytes = 0;
    m_error.clear();
    if (format.channels == 0 || format.samplesPerSec == 0 || format.bitsPerSample % 8 != 0 || format.bitsPerSample == 0) {
        m_error = "Unsupported sound format for \"" + path + "\"";
        return false;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        // Looked at by its name first, so that a device or a pipe is never opened, then
        // through the descriptor that empties it.
        std::string why = refusal(path);
        if (why.empty()) {
            fd = openToLook(path);
            why = fd < 0 ? cannotRead(path) : whyNotWav(fd, path);
        }
        if (!why.empty()) {
            if (fd >= 0)
                ::close(fd);
            m_error = std::move(why);
            return false;
        }
    }
    if (fd < 0) {
        m_error = "Cannot create " + quoted(path) + ": " + std::strerror(errno);
        return false;
    }
    // The file looked at is the one emptied, reached by its descriptor: its name may have come
    // to name another file meanwhile.
    const RiffError created = m_file.create("/proc/self/fd/" + std::to_string(fd));
    ::close(fd);
    if (created != RiffError::None)
        return fail("Cannot create");
    m_riff = riff::RiffChunk{};
    m_riff.formType = riff::fourcc('W', 'A', 'V', 'E');
    riff::RiffChunk fmt;
    fmt.id = riff::fourcc('f', 'm', 't', ' ');
    std::array<uint8_t, 16> body{};
    put16(&body[0], 1);  // linear PCM
    put16(&body[2], m_format.channels);
    put32(&body[4], m_format.samplesPerSec);
    put32(&body[8], m_format.avgBytesPerSec());
    put16(&body[12], m_format.blockAlign());
    put16(&body[14], m_format.bitsPerSample);
    m_data = riff::RiffChunk{};
    m_data.id = riff::fourcc('d', 'a', 't', 'a');
    if (m_file.createChunk(m_riff, RiffFile::Kind::Riff) != RiffError::None ||
        m_file.createChunk(fmt) != RiffError::None || m_file.write(body.data(), body.size()) != RiffError::None ||
        m_file.ascend(fmt) != RiffError::None || m_file.createChunk(m_data) != RiffError::None ||
        !flush()) {
        fail("Cannot write");
        m_file.close();
        return false;
    }
    return true;
}

bool WavFileWriter::write(std::span<const uint8_t> bytes)
{
    if (!isOpen())
        return false;
    if (bytes.size() % m_format.blockAlign() != 0) {
        m_error = "Not whole frames for \"" + m_path + "\"";
        return false;
    }
    if (m_dataBytes + bytes.size() > kMaxDataBytes) {
        m_error = "The sound file \"" + m_path + "\" is full";
        return false;
    }
    if (m_file.write(bytes) != RiffError::None)
        return fail("Cannot write");
    m_dataBytes += bytes.size();
    return true;
}

bool WavFileWriter::flush()
{
    if (!isOpen())
        return false;
    if (m_file.updateSize(m_data) != RiffError::None || m_file.updateSize(m_riff) != RiffError::None ||
        m_file.flush() != RiffError::None)
        return fail("Cannot write");
    return true;
}

bool WavFileWriter::close()
{
    if (!isOpen())
        return true;
    // Ascending pads a data chunk of odd length to a whole word, outside its counted size.
    bool ok = (m_file.ascend(m_data) == RiffError::None && m_file.ascend(m_riff) == RiffError::None) ||
              fail("Cannot write");
    if (m_file.close() != RiffError::None && ok)
        ok = fail("Cannot close");
    return ok;
}

}  // namespace plat::media
