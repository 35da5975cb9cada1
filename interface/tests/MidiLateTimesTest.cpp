// Notes late in a long piece, read from a file and written back at the file's resolution: each
// keeps its tick and its length, as far out as a piece reaches.

#include "interface/midifile/MCMidiMemFile.h"
#include "interface/midifile/MCMidiRead.h"
#include "interface/midifile/MCMidiWrite.h"
#include "interface/midifile/MCOpusMidiDocument.h"
#include "interface/tests/DocumentTestSupport.h"
#include "interface/tests/MidiTestSupport.h"
#include "notabase/states/SCFile.h"
#include "platform/core/MessageLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>

namespace {

using Bytes = std::vector<uint8_t>;

// A note as a file says it, in ticks.
struct TickNote {
    int64_t start = 0;
    int64_t length = 0;
    int key = 0;
    auto operator<=>(const TickNote&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TickNote& note)
{
    return out << "key " << note.key << " at " << note.start << " for " << note.length;
}

void PutVarLength(Bytes& out, uint32_t value)
{
    Bytes bytes{static_cast<uint8_t>(value & 0x7F)};
    while ((value >>= 7) > 0)
        bytes.insert(bytes.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The notes of every track chunk of a well-formed file (channel messages and meta events only,
// as the writer makes them), by start.
std::vector<TickNote> FileNotes(const Bytes& file)
{
    std::vector<TickNote> notes;
    size_t at = 14;
    while (at + 8 <= file.size()) {
        const size_t length = static_cast<size_t>(file[at + 4]) << 24 | static_cast<size_t>(file[at + 5]) << 16 |
                              static_cast<size_t>(file[at + 6]) << 8 | file[at + 7];
        const size_t end = std::min(file.size(), at + 8 + length);
        at += 8;
        int64_t tick = 0;
        uint8_t running = 0;
        std::map<int, int64_t> sounding;
        const auto varLength = [&] {
            int64_t value = 0;
            while (at < end && (file[at] & 0x80))
                value = value << 7 | (file[at++] & 0x7F);
            return at < end ? value << 7 | file[at++] : value;
        };
        while (at < end) {
            tick += varLength();
            if (file[at] == 0xFF) {
                at += 2;
                at += static_cast<size_t>(varLength());
                running = 0;
                continue;
            }
            if (file[at] & 0x80)
                running = file[at++];
            const int size = (running & 0xE0) == 0xC0 ? 1 : 2;
            if (at + static_cast<size_t>(size) > end)
                break;
            const int key = file[at];
            const bool on = (running & 0xF0) == 0x90 && file[at + 1] != 0;
            const bool off = (running & 0xF0) == 0x80 || ((running & 0xF0) == 0x90 && file[at + 1] == 0);
            if (on)
                sounding[key] = tick;
            else if (off && sounding.count(key)) {
                notes.push_back({sounding[key], tick - sounding[key], key});
                sounding.erase(key);
            }
            at += static_cast<size_t>(size);
        }
        at = end;
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

// A file of a conductor (4/4) and one track of the notes, which must not overlap on a key.
Bytes PieceOf(const std::vector<TickNote>& notes, int division)
{
    const Bytes conductor = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x2F, 0x00};
    // Each note as its on and its off, in the order of their ticks, offs first.
    std::vector<std::pair<int64_t, Bytes>> messages;
    for (const TickNote& note : notes) {
        messages.push_back({note.start, {0x90, static_cast<uint8_t>(note.key), 0x64}});
        messages.push_back({note.start + note.length, {0x80, static_cast<uint8_t>(note.key), 0x00}});
    }
    std::stable_sort(messages.begin(), messages.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second[0] < b.second[0];
    });
    Bytes track;
    int64_t last = 0;
    for (const auto& [tick, bytes] : messages) {
        PutVarLength(track, static_cast<uint32_t>(tick - last));
        track.insert(track.end(), bytes.begin(), bytes.end());
        last = tick;
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    return SmfBytes().Header(1, 2, division).Track(conductor).Track(track).Bytes();
}

// Whether a piece holds the tick of a file of the resolution apart from its neighbours: the
// time it reads it as (a float number of quarter notes) is nearer to it than to either
// neighbour. Up to 16,384 quarter notes every tick of every resolution up to 1000 is held;
// past that only about half the ticks of 960 and 1000 are.
bool PieceHolds(int64_t tick, int division)
{
    const float time = static_cast<float>(static_cast<double>(tick) / division);
    return std::abs(static_cast<double>(time) * division - static_cast<double>(tick)) < 0.5;
}

// Thirty-six notes from 8,000 quarter notes on: on odd ticks and of odd lengths (1, 2 and 3
// ticks among them), a dozen in the first 200 quarters, then every few hundred up to 16,000,
// then in the last bars a piece may reach, there on ticks the piece holds (at 960 no note of
// 1 tick is held there: of two neighbouring ticks one always reads as a time nearer to
// another tick).
std::vector<TickNote> LateNotes(int division)
{
    std::vector<TickNote> notes;
    const int64_t d = division;
    const int64_t lengths[] = {3, 1, 2, d - 1, d + 1, 7, d / 3 + 1, 2 * d - 1, d / 2 + 1, 5, 11, 3};
    for (int i = 0; i < 30; ++i) {
        const int64_t quarter = i < 12 ? 8000 + 15 * i : 8200 + 430 * (i - 12);
        const int64_t offset = (i * 389 + 1) % d;
        notes.push_back({quarter * d + offset, lengths[i % std::size(lengths)], 40 + i});
    }
    // The latest quarter notes an imported event may lie on, up to 20,000.
    int64_t tick = 19993 * d;
    for (int64_t length : {int64_t{3}, int64_t{2}, int64_t{3}, int64_t{5}, d, int64_t{3}}) {
        const int64_t from = tick;
        while (tick < from + d && !(PieceHolds(tick, division) && PieceHolds(tick + length, division)))
            ++tick;
        notes.push_back({tick, length, 70 + static_cast<int>(notes.size())});
        tick += length + d;
    }
    return notes;
}

class MidiLateTimesTest : public documenttest::DocumentTest {
protected:
    // The notes of the file read into a document and written back at the same resolution, as a
    // Type 0 file and as a Type 1 file (in that order); none when the file is not read.
    static std::vector<std::vector<TickNote>> WrittenBack(const Bytes& file, int division)
    {
        MCOpusDoc doc;
        MCOpusMidiDocument source(doc);
        MCMidiMemFile in("in.mid", file);
        MCMidiRead reader;
        EXPECT_EQ(reader.LoadMidiFile(in, source), 1) << reader.GetErrorText();
        if (HasFailure())
            return {};
        (new SCFile(1301))->Apply(doc.GetBaseEvent());
        std::vector<std::vector<TickNote>> written;
        for (int format : {0, 1}) {
            MCMidiMemFile out("out.mid");
            EXPECT_EQ(MCMidiWrite().SaveMidiFile(out, source, format, division), 1) << "format " << format;
            written.push_back(FileNotes(out.GetBytes()));
        }
        plat::MessageLoop::current().pump();
        return written;
    }
};

// Read and written back at its own resolution, a long piece keeps every note's start and length
// to the tick, a note of 3 ticks among them, out to the last quarter a file may reach.
TEST_F(MidiLateTimesTest, NotesLateInALongPieceKeepTheirTicks)
{
    for (int division : {960, 1000}) {
        SCOPED_TRACE(division);
        const std::vector<TickNote> notes = LateNotes(division);
        ASSERT_EQ(notes.size(), 36u);
        ASSERT_GT(notes.back().start + notes.back().length, 19999 * division);
        for (const TickNote& note : notes)
            ASSERT_TRUE(PieceHolds(note.start, division) && PieceHolds(note.start + note.length, division)) << note;
        const Bytes original = PieceOf(notes, division);
        ASSERT_EQ(FileNotes(original), notes);

        const std::vector<std::vector<TickNote>> formats = WrittenBack(original, division);
        ASSERT_EQ(formats.size(), 2u);
        for (int format : {0, 1}) {
            SCOPED_TRACE(format);
            const std::vector<TickNote>& written = formats[static_cast<size_t>(format)];
            std::vector<TickNote> moved;
            std::set_difference(notes.begin(), notes.end(), written.begin(), written.end(), std::back_inserter(moved));
            EXPECT_EQ(moved, std::vector<TickNote>{}) << "the notes written elsewhere or with another length";
            EXPECT_EQ(written.size(), notes.size());
        }
    }
}

// Notes of one tick past 16,384 quarter notes at resolutions finer than the piece holds there,
// each on a tick whose next one reads as the same time: each keeps the shortest length the
// piece holds there (under two ticks) and its start to the nearest time the piece holds. The
// last stands on the first such tick, a note before them still keeps its tick. They came back
// a tenth of a quarter long, as notes that end where they start.
TEST_F(MidiLateTimesTest, OneTickNotesPastWhereTheTicksFallTogetherStayShort)
{
    for (int division : {513, 960, 1000}) {
        SCOPED_TRACE(division);
        const auto sameTime = [&](int64_t tick) {
            return static_cast<float>(static_cast<double>(tick) / division) ==
                   static_cast<float>(static_cast<double>(tick + 1) / division);
        };
        int64_t first = 16384 * int64_t{division};
        while (!sameTime(first))
            ++first;
        ASSERT_LT(first, 16385 * int64_t{division}) << "ticks fall together from the first quarter past 16,384";
        std::vector<TickNote> notes = {{16383 * int64_t{division} + 7, 1, 40}};
        for (int64_t tick = 17000 * int64_t{division}; notes.size() < 12; tick += 37 * division + 11) {
            int64_t start = tick;
            while (!sameTime(start))
                ++start;
            notes.push_back({start, 1, 41 + static_cast<int>(notes.size())});
        }
        notes.push_back({first, 1, 60});
        std::sort(notes.begin(), notes.end());
        const Bytes original = PieceOf(notes, division);

        const std::vector<std::vector<TickNote>> formats = WrittenBack(original, division);
        ASSERT_EQ(formats.size(), 2u);
        for (int format : {0, 1}) {
            SCOPED_TRACE(format);
            std::vector<TickNote> written = formats[static_cast<size_t>(format)];
            ASSERT_EQ(written.size(), notes.size());
            std::sort(written.begin(), written.end(), [](const TickNote& a, const TickNote& b) { return a.key < b.key; });
            std::vector<TickNote> byKey = notes;
            std::sort(byKey.begin(), byKey.end(), [](const TickNote& a, const TickNote& b) { return a.key < b.key; });
            EXPECT_EQ(written.front(), byKey.front()) << "before 16,384 quarters the tick is kept";
            for (size_t i = 1; i < written.size(); ++i) {
                SCOPED_TRACE(byKey[i]);
                EXPECT_LE(std::abs(written[i].start - byKey[i].start), 1) << written[i];
                EXPECT_GE(written[i].length, 1) << written[i];
                EXPECT_LE(written[i].length, 2) << written[i];
            }
        }
    }
}

}  // namespace
