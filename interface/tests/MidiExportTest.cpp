// MIDI files written from a document's sequence: what a file read into a piece becomes when the
// piece is written again.

#include "interface/midifile/MCMidiMemFile.h"
#include "interface/midifile/MCMidiRead.h"
#include "interface/midifile/MCMidiWrite.h"
#include "interface/midifile/MCOpusMidiDocument.h"
#include "interface/tests/DocumentTestSupport.h"
#include "interface/tests/MidiTestSupport.h"
#include "notabase/commands/CCAdd.h"
#include "notabase/commands/CCAddSysEx.h"
#include "notabase/commands/CommandIds.h"
#include "notabase/commands/MCCommandList.h"
#include "notabase/model/ECSystemMessage.h"
#include "notabase/prefs/Preferences.h"
#include "notabase/states/SCFile.h"
#include "platform/core/MessageLoop.h"
#include "platform/core/Strings.h"
#include "platform/media/synth/SynthProvider.h"
#include "sequencer/prefs/MCSeqPreferences.h"
#include "sequencer/transport/CSequence.h"

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One event of a track as the file says it: its absolute tick and its bytes, with the status
// a running status left out.
struct FileEvent {
    long tick = 0;
    Bytes bytes;
    bool operator==(const FileEvent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FileEvent& e)
{
    out << e.tick << ":";
    for (uint8_t b : e.bytes)
        out << " " << std::hex << static_cast<int>(b) << std::dec;
    return out;
}

// The events of each track chunk of a well-formed file; a test fails where it is not one.
std::vector<std::vector<FileEvent>> TrackEvents(const Bytes& file)
{
    std::vector<std::vector<FileEvent>> tracks;
    const auto u32 = [&](size_t i) {
        return static_cast<uint32_t>(file[i]) << 24 | static_cast<uint32_t>(file[i + 1]) << 16 |
               static_cast<uint32_t>(file[i + 2]) << 8 | file[i + 3];
    };
    size_t at = 14;
    while (at + 8 <= file.size()) {
        const size_t end = at + 8 + u32(at + 4);
        EXPECT_LE(end, file.size());
        at += 8;
        std::vector<FileEvent>& events = tracks.emplace_back();
        long tick = 0;
        uint8_t running = 0;
        const auto varLength = [&] {
            long value = 0;
            while (at < end && (file[at] & 0x80))
                value = value << 7 | (file[at++] & 0x7F);
            return at < end ? value << 7 | file[at++] : value;
        };
        while (at < end) {
            tick += varLength();
            const size_t start = at;
            const uint8_t status = file[at];
            if (status == 0xFF || status == 0xF0 || status == 0xF7) {
                at += status == 0xFF ? 2 : 1;
                at += static_cast<size_t>(varLength());
                running = 0;
            } else if (status & 0x80) {
                EXPECT_LT(status, 0xF0) << "a bare system message at byte " << at;
                running = status;
                at += (status & 0xE0) == 0xC0 ? 2 : 3;
            } else {
                EXPECT_NE(running, 0) << "a data byte without a status at byte " << at;
                at += (running & 0xE0) == 0xC0 ? 1 : 2;
            }
            EXPECT_LE(at, end);
            events.push_back({tick, Bytes(file.begin() + static_cast<long>(start), file.begin() + static_cast<long>(std::min(at, end)))});
        }
        at = end;
    }
    return tracks;
}

bool IsMeta(const FileEvent& e, uint8_t type)
{
    return e.bytes.size() >= 2 && e.bytes[0] == 0xFF && e.bytes[1] == type;
}

// A channel message of a file with its status, whether or not the file wrote it again.
struct ChannelMessage {
    long tick = 0;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    auto operator<=>(const ChannelMessage&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ChannelMessage& m)
{
    return out << m.tick << ": " << std::hex << int(m.status) << " " << int(m.data1) << " " << int(m.data2) << std::dec;
}

// The channel messages of every track, in the order of their ticks, a note-on of velocity 0
// read as the note-off it is.
std::vector<ChannelMessage> ChannelMessages(const Bytes& file)
{
    std::vector<ChannelMessage> messages;
    for (const auto& events : TrackEvents(file)) {
        uint8_t running = 0;
        for (const FileEvent& e : events) {
            if (e.bytes[0] >= 0xF0) {
                running = 0;
                continue;
            }
            Bytes bytes = e.bytes;
            if (bytes[0] & 0x80)
                running = bytes[0];
            else
                bytes.insert(bytes.begin(), running);
            ChannelMessage m{e.tick, bytes[0], bytes[1], bytes.size() > 2 ? bytes[2] : uint8_t(0)};
            if ((m.status & 0xF0) == 0x90 && m.data2 == 0)
                m.status = static_cast<uint8_t>(0x80 | (m.status & 0x0F));
            messages.push_back(m);
        }
    }
    std::stable_sort(messages.begin(), messages.end(), [](const ChannelMessage& a, const ChannelMessage& b) { return a.tick < b.tick; });
    return messages;
}

// A preference set for one test and given back its value after.
class PreferenceScope {
public:
    PreferenceScope(const char* section, const char* key, int value)
        : m_section(section), m_key(key), m_before(LoadIntPreference(section, key, 0))
    {
        SaveIntPreference(section, key, value);
    }
    ~PreferenceScope() { SaveIntPreference(m_section, m_key, m_before); }
    PreferenceScope(const PreferenceScope&) = delete;
    PreferenceScope& operator=(const PreferenceScope&) = delete;

private:
    const char* m_section;
    const char* m_key;
    int m_before;
};

void PutVarLength(Bytes& out, uint32_t value)
{
    Bytes bytes{static_cast<uint8_t>(value & 0x7F)};
    while ((value >>= 7) > 0)
        bytes.insert(bytes.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

class MidiExportTest : public documenttest::DocumentTest {
protected:
    // Reads the file into the document as the program opens one.
    void Import(const Bytes& bytes) { ImportInto(m_doc, bytes); }
    Bytes Export(int format) { return Export(m_doc, format); }
    static Bytes Export(MCOpusDoc& doc, int format)
    {
        MCOpusMidiDocument source(doc);
        MCMidiMemFile file("out.mid");
        EXPECT_EQ(MCMidiWrite().SaveMidiFile(file, source, format, 480), 1);
        return file.GetBytes();
    }

    // A pre-start message as the System Exclusive editor makes one: at no time at all, on the
    // conductor's staff.
    static void AddPreStartMessage(MCOpusDoc& doc, const std::string& name, const Bytes& bytes)
    {
        ECPerformance* performance = doc.GetBaseEvent();
        ECConductor* conductor = performance->GetConductor();
        plat::RefPtr<ECSystemMessage> message(new ECSystemMessage(0));
        message->SetMessageName(name);
        message->SetTime(&MCTime::TimeNull());
        message->SetVoiceTrack(0, conductor->GetTrackNumber(ECConductor::conductorTrack, conductor->GetConductorStaff()));
        MCCommandList list;
        auto* add = static_cast<CCAddSysEx*>(list.GetCommand(CommandIds::CCAddSysEx, &CCAddSysEx::classObject));
        add->Add(message.get(), conductor->GetConductorStaff(), FCMidiSysEx(bytes.data(), static_cast<unsigned>(bytes.size())));
        list.SetSynchronous(1);
        list.Apply(performance);
    }
    // Reads the file into the document as the program opens one.
    static void ImportInto(MCOpusDoc& doc, const Bytes& bytes)
    {
        MCOpusMidiDocument source(doc);
        MCMidiMemFile file("in.mid", bytes);
        MCMidiRead reader;
        ASSERT_EQ(reader.LoadMidiFile(file, source), 1) << reader.GetErrorText();
        (new SCFile(1301))->Apply(doc.GetBaseEvent());
    }

    MCOpusDoc m_doc;
};

TEST_F(MidiExportTest, SystemMessagesOfAPieceAreWrittenAsEscapesAndTheFileReadsBackWhole)
{
    // A 3/4 conductor; a track whose notes have a song position, a song select, clocks, a
    // start, a tune request and an active sensing among them.
    const Bytes conductor = {0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes track = {0x00, 0xF2, 0x10, 0x00, 0x00, 0xF3, 0x02, 0x00, 0xFA, 0x00, 0xF6,
                         0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0xF8, 0x00, 0x80, 0x3C, 0x00,
                         0x00, 0xFE, 0x00, 0xFC, 0x00, 0xFF, 0x2F, 0x00};
    Import(SmfBytes().Header(1, 2, 480).Track(conductor).Track(track).Bytes());

    for (int format : {0, 1}) {
        SCOPED_TRACE(format);
        const Bytes written = Export(format);
        std::vector<Bytes> escapes;
        for (const auto& events : TrackEvents(written)) {
            for (const FileEvent& e : events) {
                if (e.bytes[0] == 0xF7)
                    escapes.push_back(e.bytes);
            }
        }
        std::sort(escapes.begin(), escapes.end());
        EXPECT_EQ(escapes, (std::vector<Bytes>{{0xF7, 0x01, 0xF6}, {0xF7, 0x01, 0xF8}, {0xF7, 0x01, 0xFA}, {0xF7, 0x01, 0xFC},
                                               {0xF7, 0x01, 0xFE}, {0xF7, 0x02, 0xF3, 0x02}, {0xF7, 0x03, 0xF2, 0x10, 0x00}}));

        MidiTestDocument back;
        MCMidiMemFile file("out.mid", written);
        MCMidiRead reader;
        ASSERT_EQ(reader.LoadMidiFile(file, back), 1) << reader.GetErrorText();
        EXPECT_EQ(reader.GetWarningText(), "");
        const std::vector<ECBase*> meters = ConductorMarks(back.Conductor(), false);
        ASSERT_EQ(meters.size(), 1u);
        EXPECT_EQ(static_cast<ECMeter*>(meters[0])->GetNumerator(), 3);
        const std::vector<MidiNote> notes = PieceNotes(back.GetSequence());
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].key, 0x3C);
        EXPECT_FLOAT_EQ(notes[0].length, 1.0f);
    }
}

TEST_F(MidiExportTest, ATrackEndsAtTheEndOfThePiece)
{
    // Two bars of 4/4: the last note ends on the eighth quarter.
    const Bytes conductor = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes track = {0x00, 0x90, 0x3C, 0x64, 0x8E, 0x00, 0x80, 0x3C, 0x00,   // 0 to 4
                         0x00, 0x90, 0x40, 0x64, 0x8E, 0x00, 0x80, 0x40, 0x00,   // 4 to 8
                         0x00, 0xFF, 0x2F, 0x00};
    Import(SmfBytes().Header(1, 2, 480).Track(conductor).Track(track).Bytes());
    ASSERT_FLOAT_EQ(m_doc.GetBaseEvent()->GetConductor()->GetMaxMeasureEndTime().GetSeconds(), 8.0f);
    for (int format : {0, 1}) {
        SCOPED_TRACE(format);
        for (const auto& events : TrackEvents(Export(format))) {
            ASSERT_FALSE(events.empty());
            EXPECT_TRUE(IsMeta(events.back(), 0x2F)) << events.back();
            EXPECT_EQ(events.back().tick, 8 * 480) << events.back();
        }
    }
}

TEST_F(MidiExportTest, AFileWithASequenceNumberIsWrittenWithItsTempi)
{
    // A sequence number and a tempo of 100 at the start, 140 from the third quarter.
    const Bytes conductor = {0x00, 0xFF, 0x00, 0x02, 0x00, 0x07,
                             0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0,
                             0x87, 0x40, 0xFF, 0x51, 0x03, 0x06, 0x8A, 0x1B,
                             0x00, 0xFF, 0x2F, 0x00};
    const Bytes track = {0x00, 0x90, 0x3C, 0x64, 0x8F, 0x00, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    Import(SmfBytes().Header(1, 2, 480).Track(conductor).Track(track).Bytes());
    for (int format : {0, 1}) {
        SCOPED_TRACE(format);
        // The sanitizer build fails here where the marks are freed before they are written.
        const std::vector<std::vector<FileEvent>> tracks = TrackEvents(Export(format));
        ASSERT_FALSE(tracks.empty());
        std::vector<FileEvent> tempi;
        for (const FileEvent& e : tracks[0]) {
            if (IsMeta(e, 0x51))
                tempi.push_back(e);
        }
        EXPECT_EQ(tempi, (std::vector<FileEvent>{{0, {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}},
                                                 {960, {0xFF, 0x51, 0x03, 0x06, 0x8A, 0x1B}}}));
        // The staff's settings at the start come once.
        long programs = 0;
        for (const auto& events : tracks)
            programs += std::count_if(events.begin(), events.end(), [](const FileEvent& e) { return (e.bytes[0] & 0xF0) == 0xC0; });
        EXPECT_EQ(programs, 1);
    }
}

TEST_F(MidiExportTest, ARepeatToTheStartWritesTheTempiOfBothPasses)
{
    // A tempo of 100, 140 from the second quarter; a repeat back to the start at the third.
    const Bytes conductor = {0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0,
                             0x83, 0x60, 0xFF, 0x51, 0x03, 0x06, 0x8A, 0x1B,
                             0x00, 0xFF, 0x2F, 0x00};
    const Bytes track = {0x00, 0x90, 0x3C, 0x64, 0x8F, 0x00, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    Import(SmfBytes().Header(1, 2, 480).Track(conductor).Track(track).Bytes());
    auto* repeat = new ECFlowControl(1);
    const MCTime at(2.0f);
    repeat->SetTime(&at);
    auto* add = new CCAdd(repeat, m_doc.GetBaseEvent()->GetConductor()->GetConductorStaff(), FCMidi::MidiNull());
    add->SetSynchronous(1);
    // As an edit does: the sequence learns of the commands when the bracket closes.
    MCCommandMgr::BeginNotify(m_doc.GetBaseEvent());
    add->Apply(m_doc.GetBaseEvent());
    MCCommandMgr::EndNotify(m_doc.GetBaseEvent());
    for (int format : {0, 1}) {
        SCOPED_TRACE(format);
        // The sanitizer build fails here where the marks of the first pass are freed before
        // they are written.
        const std::vector<std::vector<FileEvent>> tracks = TrackEvents(Export(format));
        ASSERT_FALSE(tracks.empty());
        std::vector<FileEvent> tempi;
        for (const FileEvent& e : tracks[0]) {
            if (IsMeta(e, 0x51))
                tempi.push_back(e);
        }
        EXPECT_EQ(tempi, (std::vector<FileEvent>{{0, {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}},
                                                 {480, {0xFF, 0x51, 0x03, 0x06, 0x8A, 0x1B}},
                                                 {960, {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}},
                                                 {1440, {0xFF, 0x51, 0x03, 0x06, 0x8A, 0x1B}}}));
    }
}

// A pre-start message as the System Exclusive editor makes one, at no time at all, opens every
// export: at tick 0 before the first note, in either type, and so after a save and a reopen.
// The notes follow a quarter later, the time the message is given to be taken in.
TEST_F(MidiExportTest, APreStartMessageOpensEveryExport)
{
    FillPiece(m_doc, 2, 4);
    AddPreStartMessage(m_doc, "GM System On", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    const auto check = [&](MCOpusDoc& doc) {
        for (int format : {0, 1}) {
            SCOPED_TRACE(format);
            const std::vector<std::vector<FileEvent>> tracks = TrackEvents(Export(doc, format));
            ASSERT_FALSE(tracks.empty());
            const std::vector<FileEvent>& first = tracks[0];
            const auto sysEx = std::find_if(first.begin(), first.end(), [](const FileEvent& e) { return e.bytes[0] == 0xF0; });
            ASSERT_NE(sysEx, first.end()) << "the pre-start message is written";
            EXPECT_EQ(*sysEx, (FileEvent{0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}));
            const auto note = std::find_if(first.begin(), first.end(), [](const FileEvent& e) { return (e.bytes[0] & 0xF0) == 0x90; });
            if (format == 0) {
                EXPECT_LT(sysEx, note) << "before the first note";
            }
            std::vector<ChannelMessage> ons;
            for (const ChannelMessage& m : ChannelMessages(Export(doc, format))) {
                if ((m.status & 0xF0) == 0x90)
                    ons.push_back(m);
            }
            ASSERT_EQ(ons.size(), 8u);
            EXPECT_EQ(ons.front().tick, 480) << "the music starts a quarter later";
        }
    };
    {
        SCOPED_TRACE("as made");
        check(m_doc);
    }
    const std::string path = File("prestart.kvd");
    m_doc.GetHeader()->SetFormat(MCOpusHeader::formatNative);
    ASSERT_EQ(m_doc.DoSave(path, 1), 1);
    m_doc.ReleaseRootStorage();
    MCOpusDoc again;
    ASSERT_EQ(again.OnOpenDocument(path), 1);
    {
        SCOPED_TRACE("saved and opened again");
        check(again);
    }
}

// 64-bit FNV-1a: a file's bytes in one word, to compare with what was written before.
uint64_t Fingerprint(const Bytes& bytes)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (uint8_t b : bytes)
        hash = (hash ^ b) * 0x100000001B3ull;
    return hash;
}

// A piece with a little of everything a file carries: tempo changes, two meters and a key on
// the conductor; programs, controllers, bends, pressure, a system-exclusive message, texts,
// a lyric, overlapping and held notes on three channels over two tracks.
Bytes MixedPiece()
{
    Bytes conductor = {0x00, 0xFF, 0x03, 0x04, 'M', 'i', 'x', 'd', 0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08,
                       0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
    for (uint32_t i = 1; i <= 24; ++i) {
        PutVarLength(conductor, 240 + (i * 37) % 200);
        const uint32_t micro = 400000 + (i * 7919) % 300000;
        conductor.insert(conductor.end(), {0xFF, 0x51, 0x03, static_cast<uint8_t>(micro >> 16), static_cast<uint8_t>(micro >> 8),
                                           static_cast<uint8_t>(micro)});
        if (i == 12)
            conductor.insert(conductor.end(), {0x00, 0xFF, 0x58, 0x04, 0x06, 0x03, 0x18, 0x08});
    }
    conductor.insert(conductor.end(), {0x00, 0xFF, 0x2F, 0x00});

    Bytes melody = {0x00, 0xFF, 0x03, 0x05, 'P', 'i', 'a', 'n', 'o', 0x00, 0xFF, 0x59, 0x02, 0x02, 0x00,
                    0x00, 0xC0, 0x05, 0x00, 0xB0, 0x07, 0x64, 0x00, 0xB0, 0x0A, 0x20,
                    0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    Bytes bass = {0x00, 0xFF, 0x03, 0x04, 'B', 'a', 's', 's', 0x00, 0xC1, 0x21, 0x00, 0xC9, 0x00};
    for (uint32_t i = 0; i < 300; ++i) {
        const uint8_t key = static_cast<uint8_t>(48 + (i * 5) % 30);
        melody.insert(melody.end(), {0x00, 0x90, key, static_cast<uint8_t>(40 + i % 80)});
        if (i % 25 == 0)
            melody.insert(melody.end(), {0x00, 0xFF, 0x05, 0x02, 'l', 'a'});
        if (i % 7 == 0)
            melody.insert(melody.end(), {0x3C, 0xE0, static_cast<uint8_t>(i % 128), 0x40});
        PutVarLength(melody, i % 7 == 0 ? 180 : 240);
        melody.insert(melody.end(), {0x80, key, 0x40});
        bass.insert(bass.end(), {0x00, 0x91, static_cast<uint8_t>(36 + i % 12), 0x60, 0x00, 0x99, 0x24, 0x70});
        PutVarLength(bass, 120);
        bass.insert(bass.end(), {0xD1, static_cast<uint8_t>(i % 100), 0x00, 0xA1, static_cast<uint8_t>(36 + i % 12), 0x30});
        PutVarLength(bass, 240 + (i % 3) * 120);
        bass.insert(bass.end(), {0x81, static_cast<uint8_t>(36 + i % 12), 0x00, 0x00, 0x89, 0x24, 0x00});
    }
    // A note held past the end.
    melody.insert(melody.end(), {0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x03, 'E', 'n', 'd', 0x00, 0xFF, 0x2F, 0x00});
    bass.insert(bass.end(), {0x00, 0xFF, 0x2F, 0x00});
    return SmfBytes().Header(1, 3, 96).Track(conductor).Track(melody).Track(bass).Bytes();
}

// Sixteen channels of notes a sixteenth long, one after another, in one chunk.
Bytes DensePiece(int events)
{
    Bytes track;
    for (uint8_t channel = 0; channel < 16; ++channel)
        track.insert(track.end(), {0x00, static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(channel * 7)});
    for (int i = 0; i < events / 32; ++i) {
        const auto key = static_cast<uint8_t>(36 + (i * 7) % 48);
        for (uint8_t channel = 0; channel < 16; ++channel)
            track.insert(track.end(), {0x00, static_cast<uint8_t>(0x90 | channel), key, 0x64});
        PutVarLength(track, 120);
        for (uint8_t channel = 0; channel < 16; ++channel)
            track.insert(track.end(), {static_cast<uint8_t>(0x80 | channel), key, 0x00, 0x00});
        track.pop_back();
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    return SmfBytes().Header(0, 1, 480).Track(track).Bytes();
}

// Pieces written as types 0 and 1 at two divisions give the very bytes they always have: their
// length and fingerprint, and so do files of the shared test folder where this checkout has it.
// (A Type 0 file of a piece with a reset at tick 0 writes it before the staves' set-up.)
TEST_F(MidiExportTest, PiecesAreWrittenToTheBytesTheyAlwaysWere)
{
    struct Case {
        std::string name;
        Bytes bytes;
        bool repeat;
        std::vector<std::pair<size_t, uint64_t>> written;  // types 0 and 1 at 480, then at 96
    };
    std::vector<Case> cases = {
        {"mixed", MixedPiece(), false,
         {{8362, 0xB604B7FF2AC98566ull}, {8212, 0x83ADF3DD485A03AAull}, {7856, 0x97748087D0265AAEull}, {7869, 0xDD10D850F9DA39CFull}}},
        {"mixed with a repeat", MixedPiece(), true,
         {{8552, 0xAC802A2C66F61AF7ull}, {8404, 0x4AD953DC1F16D02Dull}, {8041, 0x5CD38BC5B747137Bull}, {8055, 0x39C37F8739448EE4ull}}},
        {"dense", DensePiece(6000), false,
         {{24021, 0x712B573C5FED0BEFull}, {18635, 0x7B5674BCC9BE0E69ull}, {24020, 0x2F6523C9EC95832Bull}, {18618, 0x011FABC6FF05C16Aull}}},
    };
    const std::filesystem::path corpus = MidiCorpusFolder();
    const std::vector<std::pair<const char*, std::vector<std::pair<size_t, uint64_t>>>> shared = {
        {"test-all-gs-sounds.mid",
         {{88859, 0x0364005EC2D6615Eull}, {88874, 0xFA757E9735671CF6ull}, {85075, 0x438D69AB4321D68Cull}, {85089, 0x606A6F0A55F88C1Full}}},
        {"test-2-tracks-type-1.mid",
         {{319, 0x699D75DC21FCEF82ull}, {332, 0x6D4469EB112DD5DDull}, {310, 0x35E339989ACDA9D2ull}, {323, 0x8A67673E826CC86Dull}}},
        {"test-control-40-damper.mid",
         {{316, 0xBB690D7099B1DF89ull}, {329, 0x1CC1150EC0AD70A2ull}, {307, 0xE1644B35D939F8AFull}, {320, 0xA99D423DDF1CEC14ull}}},
        {"../bench/dense16.mid",
         {{61148, 0x2ADCE792EAE27A75ull}, {46877, 0x130EA0B209BEA860ull}, {61148, 0x52D19C58EE21D9C4ull}, {46876, 0x8E0AE37AEC50D1B9ull}}},
    };
    for (const auto& [name, written] : shared) {
        if (!corpus.empty() && std::filesystem::is_regular_file(corpus / name))
            cases.push_back({name, ReadWholeFile(corpus / name), false, written});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MCOpusDoc doc;
        MCOpusMidiDocument source(doc);
        MCMidiMemFile in("in.mid", c.bytes);
        MCMidiRead reader;
        ASSERT_EQ(reader.LoadMidiFile(in, source), 1) << reader.GetErrorText();
        (new SCFile(1301))->Apply(doc.GetBaseEvent());
        if (c.repeat) {
            auto* repeat = new ECFlowControl(1);
            const MCTime at(6.0f);
            repeat->SetTime(&at);
            auto* add = new CCAdd(repeat, doc.GetBaseEvent()->GetConductor()->GetConductorStaff(), FCMidi::MidiNull());
            add->SetSynchronous(1);
            MCCommandMgr::BeginNotify(doc.GetBaseEvent());
            add->Apply(doc.GetBaseEvent());
            MCCommandMgr::EndNotify(doc.GetBaseEvent());
        }
        std::vector<std::pair<size_t, uint64_t>> written;
        for (int division : {480, 96}) {
            for (int format : {0, 1}) {
                MCMidiMemFile out("out.mid");
                ASSERT_EQ(MCMidiWrite().SaveMidiFile(out, source, format, division), 1);
                written.emplace_back(out.GetBytes().size(), Fingerprint(out.GetBytes()));
            }
        }
        EXPECT_EQ(written, c.written);
        plat::MessageLoop::current().pump();
    }
}

// With "Thin Controllers" on, each track still starts with its volume, pan, reverb and chorus
// (every second track lost them): only a controller stream is thinned, every second message of
// it left out.
TEST_F(MidiExportTest, ThinnedControllersLeaveEveryTracksSettingsAtItsStart)
{
    const Bytes conductor = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x2F, 0x00};
    SmfBytes smf;
    smf.Header(1, 5, 480).Track(conductor);
    // Four tracks on channels 1 to 4, each setting its volume, pan, reverb and chorus and
    // playing a note of a bar; the first sweeps its modulation in six steps under its note.
    for (uint8_t channel = 0; channel < 4; ++channel) {
        const auto cc = static_cast<uint8_t>(0xB0 | channel);
        Bytes track = {0x00, cc, 7, static_cast<uint8_t>(100 - channel * 10), 0x00, cc, 10, static_cast<uint8_t>(channel * 40),
                       0x00, cc, 91, static_cast<uint8_t>(30 + channel),   0x00, cc, 93, static_cast<uint8_t>(10 + channel),
                       0x00, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(60 + channel), 100};
        uint32_t at = 0;
        if (channel == 0) {
            for (uint8_t step = 1; step <= 6; ++step) {
                track.insert(track.end(), {0x50, cc, 1, static_cast<uint8_t>(step * 20)});
                at += 0x50;
            }
        }
        PutVarLength(track, 1920 - at);
        track.insert(track.end(), {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(60 + channel), 0x00, 0x00, 0xFF, 0x2F, 0x00});
        smf.Track(track);
    }
    Import(smf.Bytes());
    const auto controllers = [](const Bytes& file, bool atStart) {
        std::vector<ChannelMessage> found;
        for (const ChannelMessage& m : ChannelMessages(file)) {
            if ((m.status & 0xF0) == 0xB0 && (m.tick == 0) == atStart)
                found.push_back(m);
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    for (int format : {0, 1}) {
        SCOPED_TRACE(format);
        const Bytes whole = Export(format);
        const std::vector<ChannelMessage> settings = controllers(whole, true);
        for (uint8_t channel = 0; channel < 4; ++channel) {
            for (const auto& [number, value] : {std::pair<int, int>{7, 100 - channel * 10}, {10, channel * 40}, {91, 30 + channel},
                                                {93, 10 + channel}}) {
                const ChannelMessage wanted{0, static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(number),
                                            static_cast<uint8_t>(value)};
                EXPECT_NE(std::find(settings.begin(), settings.end(), wanted), settings.end()) << wanted;
            }
        }
        const std::vector<ChannelMessage> stream = controllers(whole, false);
        ASSERT_EQ(stream.size(), 6u);

        PreferenceScope thin("Sequencer\\Midi\\Play", "Thin Controllers", 1);
        MCSeqPreferences::UpdatePreferences(m_doc.GetSequence());
        const Bytes thinned = Export(format);
        EXPECT_EQ(controllers(thinned, true), settings) << "the settings at the start are all written";
        const std::vector<ChannelMessage> kept = controllers(thinned, false);
        EXPECT_EQ(kept, (std::vector<ChannelMessage>{stream[0], stream[2], stream[4]})) << "every second step of the sweep left out";
        SaveIntPreference("Sequencer\\Midi\\Play", "Thin Controllers", 0);
        MCSeqPreferences::UpdatePreferences(m_doc.GetSequence());
    }
}

// Notes of odd lengths at odd places: each note begins a tick or a few after the one before
// ends, with lengths from one tick to past a beat.
Bytes OddTimesPiece(int division)
{
    const Bytes conductor = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x2F, 0x00};
    const uint32_t d = static_cast<uint32_t>(division);
    const uint32_t lengths[] = {1, 2, d - 1, d + 1, d * 11 / 12 + 1, 7, d / 3 + 1, d * 2 - 1, d / 2 + 1, 3};
    const uint32_t gaps[] = {1, 3, d / 7 + 1, 2};
    Bytes track;
    uint32_t gap = 0;
    for (size_t i = 0; i < std::size(lengths); ++i) {
        const auto key = static_cast<uint8_t>(60 + i);
        PutVarLength(track, gap);
        track.insert(track.end(), {0x90, key, 100});
        PutVarLength(track, lengths[i]);
        track.insert(track.end(), {0x80, key, 0});
        gap = gaps[i % std::size(gaps)];
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    return SmfBytes().Header(1, 2, division).Track(conductor).Track(track).Bytes();
}

std::vector<ChannelMessage> NoteMessages(const Bytes& file)
{
    std::vector<ChannelMessage> notes;
    for (const ChannelMessage& m : ChannelMessages(file)) {
        if ((m.status & 0xE0) == 0x80)
            notes.push_back({m.tick, m.status, m.data1, 0});
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

// A file read and written back at its own resolution keeps every note's times, at each
// resolution the program offers (10 to 1000 pulses to the quarter); at 960, ticks were lost.
TEST_F(MidiExportTest, AFileWrittenBackAtItsResolutionKeepsItsTimes)
{
    std::vector<int> changed;
    for (int division = 10; division <= 1000; ++division) {
        const Bytes original = OddTimesPiece(division);
        MCOpusDoc doc;
        MCOpusMidiDocument source(doc);
        MCMidiMemFile in("in.mid", original);
        ASSERT_EQ(MCMidiRead().LoadMidiFile(in, source), 1) << division;
        (new SCFile(1301))->Apply(doc.GetBaseEvent());
        MCMidiMemFile out("out.mid");
        ASSERT_EQ(MCMidiWrite().SaveMidiFile(out, source, 1, division), 1) << division;
        if (NoteMessages(out.GetBytes()) != NoteMessages(original))
            changed.push_back(division);
        plat::MessageLoop::current().pump();
    }
    EXPECT_EQ(changed, std::vector<int>{}) << "the resolutions whose notes moved";
}

// A save hands each window's records back to the sequence and the next window fills them
// again, so a save keeps no more records than a window holds; the next save reuses them and
// writes the same file.
TEST_F(MidiExportTest, EachWindowsRecordsAreFilledAgainByTheNext)
{
    Import(DensePiece(6000));
    const Bytes first = Export(1);
    const CWGEventList& spare = m_doc.GetSequence()->GetPlayer().GetEventPool().GetSpareRecords();
    EXPECT_GT(spare.size(), 0u);
    EXPECT_LT(spare.size(), 400u) << "a piece of 6,000 events in windows of a few hundred";
    for (const auto& record : spare)
        EXPECT_EQ(record->type, CWGEventData::WG_EVENT_NONE);
    EXPECT_EQ(Export(1), first);
}

// The resets a file opens with, as a device receives them: GM System On, GS Reset and XG
// System On. Each brings every channel of a device to a piano.
struct Reset {
    const char* name;
    Bytes message;
};

const std::vector<Reset>& Resets()
{
    static const std::vector<Reset> resets = {
        {"GM System On", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
        {"GS Reset", {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}},
        {"XG System On", {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}},
    };
    return resets;
}

// A system-exclusive message as a file holds it: F0, the length, the bytes after the F0.
Bytes FileSysEx(const Bytes& message)
{
    Bytes bytes = {0xF0};
    PutVarLength(bytes, static_cast<uint32_t>(message.size() - 1));
    bytes.insert(bytes.end(), message.begin() + 1, message.end());
    return bytes;
}

Bytes Joined(std::initializer_list<Bytes> parts)
{
    Bytes bytes;
    for (const Bytes& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// A staff's set-up at tick 0: bank 0, program 40 (a violin) unless another is given, volume
// 90; and its middle C, two quarters long.
Bytes StaffSetUp(uint8_t program = 40)
{
    return {0x00, 0xB0, 0x00, 0x00, 0x00, 0xB0, 0x20, 0x00, 0x00, 0xC0, program, 0x00, 0xB0, 0x07, 90};
}
const Bytes kStaffNotes = {0x00, 0x90, 0x3C, 0x64, 0x87, 0x40, 0x80, 0x3C, 0x00};
const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};
const Bytes kFourFour = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08};

// That staff after the reset at tick 0: in a Type 0 file, all in its chunk; in a Type 1 file,
// the reset in the first chunk and the staff in the second.
Bytes ResetPiece(const Reset& reset, int format)
{
    const Bytes sysEx = Joined({{0x00}, FileSysEx(reset.message)});
    if (format == 0)
        return SmfBytes().Header(0, 1, 480).Track(Joined({kFourFour, sysEx, StaffSetUp(), kStaffNotes, kEndOfTrack})).Bytes();
    return SmfBytes()
        .Header(1, 2, 480)
        .Track(Joined({kFourFour, sysEx, kEndOfTrack}))
        .Track(Joined({StaffSetUp(), kStaffNotes, kEndOfTrack}))
        .Bytes();
}

// An event of a file where a player sends it: its chunk, its tick and its bytes, a channel
// message with its status though the file left it to the running status.
struct PlayedEvent {
    size_t chunk = 0;
    long tick = 0;
    Bytes bytes;
};

std::ostream& operator<<(std::ostream& out, const PlayedEvent& e)
{
    return out << "chunk " << e.chunk << " " << FileEvent{e.tick, e.bytes};
}

// The events of a file in the order a player sends them: by their ticks, and at one tick the
// first chunk's before the second's.
std::vector<PlayedEvent> PlayedOrder(const Bytes& file)
{
    std::vector<PlayedEvent> played;
    const std::vector<std::vector<FileEvent>> tracks = TrackEvents(file);
    for (size_t chunk = 0; chunk < tracks.size(); ++chunk) {
        uint8_t running = 0;
        for (const FileEvent& e : tracks[chunk]) {
            Bytes bytes = e.bytes;
            if (bytes[0] >= 0xF0)
                running = 0;
            else if (bytes[0] & 0x80)
                running = bytes[0];
            else
                bytes.insert(bytes.begin(), running);
            played.push_back({chunk, e.tick, bytes});
        }
    }
    std::stable_sort(played.begin(), played.end(), [](const PlayedEvent& a, const PlayedEvent& b) { return a.tick < b.tick; });
    return played;
}

// A reset at the start of a file, read from a file of either type, is written before the
// staff's bank, program and volume in an export of either type, and the note after them: in a
// Type 1 export the reset stays in the first chunk. A pre-start message the document holds
// comes first of all, and the music, the reset with it, a quarter later.
TEST_F(MidiExportTest, AResetAtTheStartIsWrittenBeforeTheStaffsSetUp)
{
    const Bytes masterVolume = {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x60, 0xF7};
    for (const Reset& reset : Resets()) {
        for (int source : {0, 1}) {
            for (bool preStart : {false, true}) {
                MCOpusDoc doc;
                ImportInto(doc, ResetPiece(reset, source));
                if (preStart)
                    AddPreStartMessage(doc, "Master Volume", masterVolume);
                for (int format : {0, 1}) {
                    SCOPED_TRACE(plat::format("%s, a Type %d file written as Type %d%s", reset.name, source, format,
                                              preStart ? ", with a pre-start message" : ""));
                    const std::vector<PlayedEvent> played = PlayedOrder(Export(doc, format));
                    const auto find = [&](const auto& wanted) {
                        return std::find_if(played.begin(), played.end(), wanted);
                    };
                    const auto resetAt = find([&](const PlayedEvent& e) { return e.bytes == FileSysEx(reset.message); });
                    ASSERT_NE(resetAt, played.end()) << "the reset is written";
                    const long start = preStart ? 480 : 0;
                    EXPECT_EQ(resetAt->tick, start);
                    if (preStart) {
                        const auto first = find([](const PlayedEvent& e) { return e.bytes[0] == 0xF0; });
                        EXPECT_EQ(first->bytes, FileSysEx(masterVolume)) << "the pre-start message goes first";
                        EXPECT_EQ(first->tick, 0);
                        EXPECT_EQ(first->chunk, 0u);
                    }
                    if (format == 1) {
                        EXPECT_EQ(resetAt->chunk, 0u) << "in the first chunk";
                    }
                    const auto programAt = find([](const PlayedEvent& e) { return e.bytes[0] == 0xC0; });
                    ASSERT_NE(programAt, played.end());
                    EXPECT_EQ(programAt->bytes, (Bytes{0xC0, 40}));
                    EXPECT_EQ(programAt->tick, start);
                    // The staff's set-up: its channel messages at the start, the notes aside.
                    std::vector<Bytes> setUp;
                    std::vector<std::string> early;
                    for (auto it = played.begin(); it != played.end(); ++it) {
                        const uint8_t kind = it->bytes[0] & 0xF0;
                        if (it->tick != start || it->bytes[0] >= 0xF0 || kind == 0x90 || kind == 0x80)
                            continue;
                        setUp.push_back(it->bytes);
                        if (it < resetAt)
                            early.push_back((std::ostringstream() << *it).str());
                    }
                    EXPECT_EQ(early, std::vector<std::string>{}) << "the set-up written before the reset";
                    EXPECT_NE(std::find(setUp.begin(), setUp.end(), Bytes{0xB0, 0x07, 90}), setUp.end()) << "the volume is set up";
                    const auto noteAt = find([](const PlayedEvent& e) { return (e.bytes[0] & 0xF0) == 0x90; });
                    ASSERT_NE(noteAt, played.end());
                    EXPECT_GT(noteAt - played.begin(), programAt - played.begin()) << "the note after the set-up";
                    EXPECT_EQ(noteAt->tick, start);
                }
                plat::MessageLoop::current().pump();
            }
        }
    }
}

// FluidSynth's own player, rendering a file into memory with the General MIDI font as a GM,
// GS or XG device plays it: the library takes GM System On for a reset, and this device takes
// the GS and XG resets too, which the library passes over. A file reports what channel 1 plays
// once its first half second has sounded, and that half second.
class FilePlayer {
public:
    static constexpr int kRate = 22050;
    static constexpr int kFrames = kRate * 6 / 10;

    struct Heard {
        int bank = -1;
        int program = -1;
        int volume = -1;
        std::vector<float> samples;
    };

    explicit FilePlayer(const std::string& font)
        : m_settings(new_fluid_settings(), &delete_fluid_settings)
    {
        fluid_settings_setstr(m_settings.get(), "player.timing-source", "sample");
        fluid_settings_setnum(m_settings.get(), "synth.sample-rate", kRate);
        fluid_settings_setint(m_settings.get(), "synth.reverb.active", 0);
        fluid_settings_setint(m_settings.get(), "synth.chorus.active", 0);
        m_synth.reset(new_fluid_synth(m_settings.get()));
        m_loaded = m_synth && fluid_synth_sfload(m_synth.get(), font.c_str(), 1) != FLUID_FAILED;
    }
    bool Loaded() const { return m_loaded; }

    Heard Play(const Bytes& file)
    {
        fluid_synth_system_reset(m_synth.get());
        std::unique_ptr<fluid_player_t, decltype(&delete_fluid_player)> player(new_fluid_player(m_synth.get()), &delete_fluid_player);
        Heard heard;
        if (!player || fluid_player_set_playback_callback(player.get(), &FilePlayer::OnEvent, m_synth.get()) != FLUID_OK ||
            fluid_player_add_mem(player.get(), file.data(), file.size()) != FLUID_OK || fluid_player_play(player.get()) != FLUID_OK)
            return heard;
        heard.samples.resize(kFrames);
        std::vector<float> right(kFrames);
        fluid_synth_write_float(m_synth.get(), kFrames, heard.samples.data(), 0, 1, right.data(), 0, 1);
        int font = 0;
        fluid_synth_get_program(m_synth.get(), 0, &font, &heard.bank, &heard.program);
        fluid_synth_get_cc(m_synth.get(), 0, 7, &heard.volume);
        fluid_player_stop(player.get());
        return heard;
    }

private:
    static int OnEvent(void* data, fluid_midi_event_t* event)
    {
        auto* synth = static_cast<fluid_synth_t*>(data);
        const int result = fluid_synth_handle_midi_event(synth, event);
        if (fluid_midi_event_get_type(event) != 0xF0)
            return result;
        // The library hands out a message's bytes (without F0 and F7) only for a text event.
        void* bytes = nullptr;
        int size = 0;
        fluid_midi_event_set_type(event, 0x01);
        const int got = fluid_midi_event_get_text(event, &bytes, &size);
        fluid_midi_event_set_type(event, 0xF0);
        if (got != FLUID_OK || !bytes || size < 0)
            return result;
        const Bytes message(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
        for (const Reset& reset : Resets()) {
            if (std::equal(message.begin(), message.end(), reset.message.begin() + 1, reset.message.end() - 1))
                fluid_synth_system_reset(synth);
        }
        return result;
    }

    std::unique_ptr<fluid_settings_t, decltype(&delete_fluid_settings)> m_settings;
    std::unique_ptr<fluid_synth_t, decltype(&delete_fluid_synth)> m_synth{nullptr, &delete_fluid_synth};
    bool m_loaded = false;
};

// The magnitudes of the spectrum of a stretch of the sound after its attack, to 5.5 kHz.
std::vector<double> Spectrum(const std::vector<float>& samples)
{
    constexpr size_t n = 4096;
    constexpr size_t offset = 2048;
    std::vector<double> magnitudes;
    if (samples.size() < offset + n)
        return magnitudes;
    std::vector<double> cosines(n);
    std::vector<double> sines(n);
    std::vector<double> windowed(n);
    for (size_t i = 0; i < n; ++i) {
        const double angle = 2.0 * std::numbers::pi * static_cast<double>(i) / n;
        cosines[i] = std::cos(angle);
        sines[i] = std::sin(angle);
        windowed[i] = (0.5 - 0.5 * cosines[i]) * samples[offset + i];
    }
    for (size_t k = 1; k < n / 4; ++k) {
        double re = 0.0;
        double im = 0.0;
        for (size_t i = 0; i < n; ++i) {
            re += windowed[i] * cosines[k * i % n];
            im -= windowed[i] * sines[k * i % n];
        }
        magnitudes.push_back(std::hypot(re, im));
    }
    return magnitudes;
}

// How alike two spectra are, whatever their loudness: 1 for the same shape, less the more
// they differ.
double Likeness(const std::vector<double>& a, const std::vector<double>& b)
{
    double ab = 0.0;
    double aa = 0.0;
    double bb = 0.0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        ab += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// Played from its start, a piece whose file opened with a reset sends its staff's bank, program
// and volume after the reset, as a file player would: the device plays the violin, not the
// piano the reset left.
TEST_F(MidiExportTest, APlayFromTheStartSendsTheStaffsProgramAfterTheReset)
{
    for (const Reset& reset : Resets()) {
        for (int source : {0, 1}) {
            SCOPED_TRACE(plat::format("%s, a Type %d file", reset.name, source));
            MemoryDevices devices;
            MCOpusDoc doc;
            ImportInto(doc, ResetPiece(reset, source));
            CSequence& sequence = *doc.GetSequence();
            sequence.SetLocation(MCTime(0.0f));
            devices.Start();
            devices.Step(500);
            devices.Out(0).takePlayed();
            sequence.Play();
            devices.Step(600);
            std::vector<Bytes> sent;
            for (const auto& played : devices.Out(0).takePlayed())
                sent.push_back(played.bytes);
            const auto resetAt = std::find(sent.begin(), sent.end(), reset.message);
            ASSERT_NE(resetAt, sent.end()) << "the reset was not sent";
            const auto noteAt = std::find_if(sent.begin(), sent.end(), [](const Bytes& b) {
                return b.size() == 3 && (b[0] & 0xF0) == 0x90 && b[2] != 0;
            });
            ASSERT_NE(noteAt, sent.end()) << "the note was not played";
            ASSERT_LT(resetAt, noteAt);
            const auto programAfter = std::find_if(resetAt, noteAt, [](const Bytes& b) { return b.size() == 2 && (b[0] & 0xF0) == 0xC0; });
            ASSERT_NE(programAfter, noteAt) << "no program between the reset and the note";
            EXPECT_EQ((*programAfter)[1], 40);
        }
    }
}

// What a player hears of the file read and written again: the violin, with its volume, and a
// sound as like that of a violin file as it is unlike a piano's. A device resets on each of
// the messages, so that with the reset written after the staff's set-up it plays a piano.
TEST_F(MidiExportTest, AFileWrittenAfterAResetStillSoundsItsInstrument)
{
    const std::string font(plat::media::SynthProvider::kDefaultSoundFont);
    if (!std::filesystem::is_regular_file(font))
        GTEST_SKIP() << "the General MIDI sound font is not installed: " << font;
    FilePlayer player(font);
    ASSERT_TRUE(player.Loaded());
    const auto reference = [&](uint8_t program) {
        const FilePlayer::Heard heard =
            player.Play(SmfBytes().Header(0, 1, 480).Track(Joined({StaffSetUp(program), kStaffNotes, kEndOfTrack})).Bytes());
        EXPECT_EQ(heard.program, program);
        return Spectrum(heard.samples);
    };
    const std::vector<double> violin = reference(40);
    const std::vector<double> piano = reference(0);
    ASSERT_LT(Likeness(violin, piano), 0.97) << "the font's violin and piano sound apart";

    for (const Reset& reset : Resets()) {
        SCOPED_TRACE(reset.name);
        const Bytes sysEx = Joined({{0x00}, FileSysEx(reset.message)});
        const FilePlayer::Heard late =
            player.Play(SmfBytes().Header(0, 1, 480).Track(Joined({StaffSetUp(), sysEx, kStaffNotes, kEndOfTrack})).Bytes());
        EXPECT_EQ(late.program, 0) << "the device resets on the message";
        for (int source : {0, 1}) {
            const Bytes original = ResetPiece(reset, source);
            EXPECT_EQ(player.Play(original).program, 40) << "the file read plays a violin";
            MCOpusDoc doc;
            ImportInto(doc, original);
            for (int format : {0, 1}) {
                SCOPED_TRACE(plat::format("a Type %d file written as Type %d", source, format));
                const FilePlayer::Heard heard = player.Play(Export(doc, format));
                EXPECT_EQ(heard.bank, 0);
                EXPECT_EQ(heard.program, 40);
                EXPECT_EQ(heard.volume, 90);
                const std::vector<double> spectrum = Spectrum(heard.samples);
                EXPECT_GT(Likeness(spectrum, violin), 0.99);
                EXPECT_GT(Likeness(spectrum, violin), Likeness(spectrum, piano));
            }
            plat::MessageLoop::current().pump();
        }
    }
}

}  // namespace
