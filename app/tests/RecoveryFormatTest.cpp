// The format a recovered document saves in is read from its file as the file is now, which may
// be anything by then: a few bytes, a file cut short, a file of another kind.

#include "interface/document/MCOpusHeader.h"
#include "interface/document/MCRecovery.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A Standard MIDI File header of type.
std::string Midi(int type)
{
    return std::string("MThd\0\0\0\6\0", 9) + static_cast<char>(type) + std::string("\0\1\1\xE0", 4);
}

// The same in a RIFF MIDI file.
std::string Rmi(int type)
{
    return std::string("RIFF\x40\0\0\0RMIDdata\x2e\0\0\0", 20) + Midi(type);
}

TEST(RecoveryFormatTest, TheFormatOfAFileOfAnyLengthIsReadWithoutFault)
{
    std::string folder = "/tmp/quavix-recovery-format-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/song";
    struct Case {
        std::string what;
        std::string bytes;
        int format;
    };
    std::vector<Case> cases = {
        {"empty", "", MCOpusHeader::formatNative},
        {"a MIDI file of type 0", Midi(0), MCOpusHeader::formatMidi0},
        {"a MIDI file of type 1", Midi(1), MCOpusHeader::formatMidi1},
        {"a MIDI file of type 2", Midi(2), MCOpusHeader::formatMidi2},
        {"a MIDI file of no type there is", Midi(3), MCOpusHeader::formatNative},
        {"a MIDI header cut short", Midi(1).substr(0, 9), MCOpusHeader::formatNative},
        {"a RIFF MIDI file of type 1", Rmi(1), MCOpusHeader::formatMidi1},
        {"a RIFF MIDI file of type 0", Rmi(0), MCOpusHeader::formatMidi0},
        {"a RIFF file of another kind", std::string("RIFF\x40\0\0\0WAVEfmt ", 16), MCOpusHeader::formatNative},
    };
    // A RIFF MIDI file cut short anywhere before its MIDI header ends.
    const std::string whole = Rmi(1);
    for (size_t size = 1; size < whole.size() - 4; ++size)
        cases.push_back({"a RIFF MIDI file cut to " + std::to_string(size) + " bytes", whole.substr(0, size),
                         MCOpusHeader::formatNative});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        int format = -2;
        EXPECT_NO_THROW(format = MCRecovery::FormatOf(path));
        EXPECT_EQ(format, c.format);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
