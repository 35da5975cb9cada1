#include "rack/outside/plinthstore/MediaFileInfo.h"

#include "rack/outside/plinthtune/MidiFile.h"

#include "platform/core/RegularFile.h"
#include "platform/storage/RiffChunk.h"
#include "platform/storage/RiffFile.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <vector>

namespace rack {

namespace {

using plat::riff::fourcc;
using plat::riff::RiffChunk;
using plat::riff::RiffError;
using plat::riff::RiffFile;

constexpr uint32_t kWave = fourcc('W', 'A', 'V', 'E');
constexpr uint32_t kFmt = fourcc('f', 'm', 't', ' ');
constexpr uint32_t kData = fourcc('d', 'a', 't', 'a');

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// An extensible format chunk: the plain format, its extra size, the valid bits, the speaker
// mask and the sample kind, a GUID whose first two bytes are the plain format's tag.
constexpr uint32_t kExtensibleBytes = 40;
constexpr uint8_t kPcmSubFormatSuffix[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

}  // namespace

int MediaFileInfo::fileType(const std::string& path)
{
    const std::optional<std::vector<uint8_t>> read = plat::RegularFile::readHead(path, 12);
    if (!read)
        return -1;
    const char* head = reinterpret_cast<const char*>(read->data());
    const size_t got = read->size();
    if (got >= 4 && std::equal(head, head + 4, "MThd"))
        return kObjMidi;
    if (got == 12 && std::equal(head, head + 4, "RIFF")) {
        if (std::equal(head + 8, head + 12, "WAVE"))
            return kObjWave;
        if (std::equal(head + 8, head + 12, "RMID"))
            return kObjMidi;
    }
    return -1;
}

bool MediaFileInfo::readWave(const std::string& path, WaveRecord& record)
{
    RiffFile file;
    if (!plat::RegularFile::isRegular(path) || file.openRead(path) != RiffError::None)
        return false;
    // The file is a RIFF WAVE form from its first byte, as fileType() tells it.
    RiffChunk form;
    form.formType = kWave;
    if (file.descend(form, nullptr, RiffFile::Find::Riff) != RiffError::None || form.dataOffset != 8)
        return false;
    RiffChunk fmt;
    fmt.id = kFmt;
    if (file.descend(fmt, &form, RiffFile::Find::Chunk) != RiffError::None || fmt.size < 16)
        return false;
    uint8_t bytes[kExtensibleBytes] = {};
    const uint32_t wanted = std::min<uint32_t>(fmt.size, kExtensibleBytes);
    if (file.readExact(bytes, wanted) != RiffError::None || file.ascend(fmt) != RiffError::None)
        return false;
    auto le16 = [&bytes](int at) { return uint16_t(bytes[at] | bytes[at + 1] << 8); };
    auto le32 = [&bytes](int at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    uint16_t tag = le16(0);
    // An extensible format of plain PCM samples is plain PCM: recent programs write stereo
    // 16-bit sound that way too.
    if (tag == kFormatExtensible && wanted == kExtensibleBytes && le16(24) == kFormatPcm &&
        std::equal(std::begin(kPcmSubFormatSuffix), std::end(kPcmSubFormatSuffix), bytes + 26))
        tag = kFormatPcm;
    const uint16_t channels = le16(2);
    const uint32_t rate = le32(4);
    const uint16_t bits = le16(14);
    if (tag != kFormatPcm || channels < 1 || channels > 2 || rate < 1000 || rate > 192000 || (bits != 8 && bits != 16))
        return false;
    // "data" may come before or after "fmt ".
    RiffChunk data;
    data.id = kData;
    if (file.seek(form.dataOffset + 4) != RiffError::None ||
        file.descend(data, &form, RiffFile::Find::Chunk) != RiffError::None)
        return false;
    const WaveFormat format = WaveFormat::pcm(rate, channels, bits);
    // A take cut short (a kill, a crash) before its header was first told of its sound holds
    // a data chunk of size 0 followed by that sound, in a form that ends at the data header:
    // the chunk runs to the end of the file. A form that claims more holds an empty data chunk
    // followed by other chunks, which are not sound.
    const bool cutShortTake = data.claimedSize == 0 && form.dataOffset + form.claimedSize <= data.dataOffset;
    const uint64_t dataBytes = cutShortTake ? file.fileSize() - data.dataOffset : uint64_t{data.size};
    // Whole frames only: a file cut inside a frame loses that frame.
    const uint64_t samples = dataBytes / format.blockAlign * channels;
    // The record counts the sound's place and its samples in 32 bits: a sound that starts or
    // runs beyond them (8-bit sound of more than 2 GiB) is not one the rack can play.
    if (data.dataOffset > uint64_t{std::numeric_limits<int32_t>::max()} ||
        samples > uint64_t{std::numeric_limits<int32_t>::max()})
        return false;
    record.setFormat(format);
    record.dataOffset = static_cast<int32_t>(data.dataOffset);
    record.length = static_cast<int32_t>(samples);
    return true;
}

std::optional<int32_t> MediaFileInfo::midiLengthTenths(const std::string& path)
{
    std::string error;
    const std::optional<MidiFile> file = MidiFile::read(path, error);
    if (!file)
        return std::nullopt;
    // The record holds 32-bit tenths (over six years): a longer file shows the most it can.
    const double tenths = file->lengthMs() / 100 + 0.5;
    return tenths >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                  : static_cast<int32_t>(tenths);
}

}  // namespace rack
