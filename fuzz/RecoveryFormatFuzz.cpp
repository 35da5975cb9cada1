// Reads any bytes as the file of a recovered document, whose format the recovery takes from the
// file as it is now: the answer is one of the formats a document saves in, and the read never
// throws nor reads outside the bytes.

#include "fuzz/FuzzTempFolder.h"
#include "interface/document/MCOpusHeader.h"
#include "interface/document/MCRecovery.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = (FuzzTempFolder::Path() / "song.rmi").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const int format = MCRecovery::FormatOf(path);
    if (format < MCOpusHeader::formatNative || format > MCOpusHeader::formatMidi2)
        std::abort();
    return 0;
}
