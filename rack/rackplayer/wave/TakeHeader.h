#pragma once

#include <cstdint>
#include <string>

namespace rack {

// The sizes in the header of a take being recorded, written in place through a descriptor of
// their own beside the buffered stream that writes the sound: the RIFF form's at byte 4, the
// data chunk's at byte 40. Writing them costs two small writes and never a sync.
class TakeHeader {
public:
    TakeHeader() = default;
    ~TakeHeader();
    TakeHeader(const TakeHeader&) = delete;
    TakeHeader& operator=(const TakeHeader&) = delete;

    // Opens the take's file, made already; false when it cannot be written.
    bool open(const std::string& path);
    // Writes the sizes of a take of dataBytes bytes of sound; false when they were refused.
    bool write(uint32_t dataBytes);
    // The bytes the file really holds, -1 when that cannot be found.
    int64_t fileLength() const;

private:
    int m_descriptor = -1;
};

}  // namespace rack
