/*
 * Drives CMidiScoreMgr through a CSequence attached to a test Piece, feeding it packed MIDI words
 * and meta events and checking the score elements it builds. The fixture makes two staves and
 * switches the manager to file loading, so each add is in the score when it returns. Tests cover
 * how note offs end notes, the placement rules for meters and keys, text and flow-mark typing, bar
 * growth, channel modes, recording with per-channel tracks and quantizing, tuplet entry from a
 * template, and the channels new staves take.
 */
#include "notabase/model/ECChannelMode.h"
#include "notabase/model/ECMeter.h"
#include "notabase/model/ECMeterEnv.h"
#include "notabase/model/ECText.h"
#include "notabase/score/ECKey.h"
#include "notabase/score/ECStaff.h"
#include "notabase/score/ECTuplet.h"
#include "notabase/states/SCMode.h"
#include "sequencer/data/DCsqChannelMode.h"
#include "sequencer/data/DCsqTrack.h"
#include "sequencer/layers/LCsqQuantize.h"
#include "sequencer/score/CMidiScoreMgr.h"
#include "sequencer/tests/SequencerTestSupport.h"
#include "sequencer/transport/CSequence.h"
#include "sequencer/values/MCVoiceMap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

FCMidi Message(unsigned status, unsigned data1, unsigned data2 = 0)
{
    // Packs status into the low byte, data1 into the second and data2 into the third;
    // Message(0x90, 60, 100) gives 0x643C90.
    return FCMidi(static_cast<MIDIWORD>(status | data1 << 8 | data2 << 16));
}

class MidiScoreMgrTest : public ::testing::Test {
protected:
    MidiScoreMgrTest()
    {
        m_piece.AddStaves(2);
        m_sequence.Attach(m_piece.Performance());
        // As in a file load, each element is in the score when its add returns.
        Score().SetFileLoading(1);
    }
    // The destructor body runs before any member is destroyed, so the sequence is detached while
    // the piece it attached to still exists.
    ~MidiScoreMgrTest() override { m_sequence.Detach(); }

    CMidiScoreMgr& Score() { return m_sequence.GetMidiScoreMgr(); }
    // Every event goes to voice 0 of the given track, on device 0 unless another is given.
    ECBase* Midi(float time, int track, const FCMidi& message, int device = 0)
    {
        return Score().AddMidiEvent(MCTime(time), MCVoiceTrack(0, track), message, device, MCTime::TimeNull());
    }
    float Length(ECBase* note) { return note->GetDuration()->GetSeconds(); }
    int ConductorBars() { return m_piece.Conductor()->GetMeasureNumberAtTime(m_piece.Conductor()->GetMaxMeasureEndTime() - MCTime(0.001f)); }

    // Members are built in declaration order, so the environment exists before the piece and the
    // sequence and is destroyed after them.
    SequencerEnvironment m_environment;
    Piece m_piece;
    CSequence m_sequence;
};

TEST_F(MidiScoreMgrTest, NoteDurationsFollowTheirNoteOffs)
{
    struct Case {
        const char* what;
        float on;
        FCMidi off;
        float offAt;
        float length;
    };
    // All cases use key 60 on channel 0, and each note is ended inside its own case, so no note on
    // is left pending for the next one.
    const std::vector<Case> cases = {
        {"a note off", 1.0f, Message(0x80, 60), 2.5f, 1.5f},
        {"a note on of velocity 0", 1.0f, Message(0x90, 60, 0), 1.25f, 0.25f},
        {"a note off at the note's own time", 1.0f, Message(0x80, 60), 1.0f, 0.1f},
        {"across a bar line", 3.5f, Message(0x80, 60), 4.5f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ECBase* note = Midi(c.on, 1, Message(0x90, 60, 100));
        ASSERT_NE(note, nullptr);
        // Holds a reference so the note can still be read after the note off.
        plat::RefPtr<ECBase> hold(note);
        EXPECT_EQ(Midi(c.offAt, 1, c.off), nullptr) << "a note off adds nothing";
        EXPECT_FLOAT_EQ(Length(note), c.length);
        EXPECT_NE(note->GetAncestor(EventId::Measure, -1), nullptr);
    }
    // Key 61 has no pending note on, so this note off is ignored and adds nothing.
    EXPECT_EQ(Midi(3.0f, 1, Message(0x80, 61)), nullptr) << "a note off with no note on";
}

// Past 16,384 quarter notes a float of quarters steps by 1/512: an end given a tick of 2,500 to
// the quarter after its start falls onto it. Such a note, ended by its note off or by the next
// note on its key, lasts that one step; a note whose end is its start, however finely given,
// lasts a tenth of a quarter.
TEST_F(MidiScoreMgrTest, ANoteWhoseEndFallsOntoItsStartLastsTheStepThePieceHoldsThere)
{
    m_piece.AddBarsUpTo(16392.0f);
    const double start = 16384.25;
    const double later = start + 0.0004;
    // Guards the premise: the two doubles round to one float, so only the optional exact time can
    // tell them apart.
    ASSERT_EQ(static_cast<float>(start), static_cast<float>(later));
    // The double is passed only for exact cases; otherwise the manager sees just the float time.
    const auto add = [&](double at, const FCMidi& message, bool exact) {
        const MCTime time(static_cast<float>(at));
        return Score().AddMidiEvent(time, MCVoiceTrack(0, 1), message, 0, MCTime::TimeNull(),
                                    exact ? std::optional<double>(at) : std::nullopt);
    };
    struct Case {
        const char* what;
        bool exact;
        double end;
        bool byNoteOn;
        float length;
    };
    const std::vector<Case> cases = {
        {"a note off a tick later", true, later, false, 1.0f / 512},
        {"the next note on its key a tick later", true, later, true, 1.0f / 512},
        {"a note off at its own time", true, start, false, CMidiScoreMgr::kZeroLength},
        {"a note off given only as a float", false, later, false, CMidiScoreMgr::kZeroLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::RefPtr<ECBase> note(add(start, Message(0x90, 60, 100), c.exact));
        ASSERT_NE(note, nullptr);
        plat::RefPtr<ECBase> next(add(c.end, c.byNoteOn ? Message(0x90, 60, 100) : Message(0x80, 60), c.exact));
        // Exact equality holds because 1/512 is a power of two and kZeroLength is the constant
        // itself.
        EXPECT_EQ(Length(note.get()), c.length);
        // Drops the pending note left by the next-note-on case so it cannot end the next case's
        // note.
        Score().ClearPendingEvents();
    }
}

TEST_F(MidiScoreMgrTest, TheNoteOffEndsTheLatestNoteOnOfItsKeyChannelAndDevice)
{
    plat::RefPtr<ECBase> first(Midi(0.0f, 1, Message(0x90, 60, 100)));
    plat::RefPtr<ECBase> second(Midi(1.0f, 1, Message(0x90, 60, 100)));
    plat::RefPtr<ECBase> otherChannel(Midi(1.0f, 1, Message(0x91, 60, 100)));
    plat::RefPtr<ECBase> otherDevice(Midi(1.0f, 1, Message(0x90, 60, 100), 1));
    // Ends the latest matching note, which is second; first had already been ended at 1.0 by
    // second.
    Midi(3.0f, 1, Message(0x80, 60));
    EXPECT_FLOAT_EQ(Length(second.get()), 2.0f);
    EXPECT_FLOAT_EQ(Length(first.get()), 1.0f) << "the earlier note ends where the later one begins";
    // Status 0x81 is a note off on channel 1, so it ends only otherChannel, 1.0 to 4.0.
    Midi(4.0f, 1, Message(0x81, 60));
    // The same key and channel on device 1 ends only otherDevice, 1.0 to 5.0.
    Midi(5.0f, 1, Message(0x80, 60), 1);
    EXPECT_FLOAT_EQ(Length(otherChannel.get()), 3.0f);
    EXPECT_FLOAT_EQ(Length(otherDevice.get()), 4.0f);

    // Forgotten notes keep their length; a later note off finds nothing.
    plat::RefPtr<ECBase> open(Midi(6.0f, 1, Message(0x90, 64, 100)));
    const float before = Length(open.get());
    Score().ClearPendingEvents();
    Midi(7.0f, 1, Message(0x80, 64));
    EXPECT_FLOAT_EQ(Length(open.get()), before);
}

TEST_F(MidiScoreMgrTest, MetersStandOnBarLinesAndKeysOncePerTime)
{
    const MCVoiceTrack conductor(0, 0);
    m_piece.AddBarsUpTo(16.0f);
    // With no meter in force, any time is accepted.
    EXPECT_NE(Score().AddMeterEvent(MCTime(0.0f), conductor, 3, 4), nullptr) << "no meter in force";
    ASSERT_NE(Score().AddMeterEvent(MCTime(0.0f), conductor, 4, 4), nullptr);
    // The 4/4 bar lines fall at 0, 4 and 8, so 6 is refused.
    EXPECT_EQ(Score().AddMeterEvent(MCTime(6.0f), conductor, 3, 4), nullptr) << "off the bar line of 4/4";
    ASSERT_NE(Score().AddMeterEvent(MCTime(8.0f), conductor, 3, 4), nullptr);
    // Under 3/4 from 8 the bar lines are 8, 11 and 14, so 10 is refused and 11 accepted.
    EXPECT_EQ(Score().AddMeterEvent(MCTime(10.0f), conductor, 2, 4), nullptr) << "off the bar line of 3/4";
    EXPECT_NE(Score().AddMeterEvent(MCTime(11.0f), conductor, 2, 4), nullptr);
    // 13 is a 2/4 bar line (11 plus 2), so these two fail only on their numbers.
    EXPECT_EQ(Score().AddMeterEvent(MCTime(13.0f), conductor, 0, 4), nullptr) << "no beats";
    EXPECT_EQ(Score().AddMeterEvent(MCTime(13.0f), conductor, 3, 5), nullptr) << "no power of two";

    const MCVoiceTrack staff(0, 1);
    ECBase* key = Score().AddKeySignature(MCTime(4.0f), staff, 2, 0, 0);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(static_cast<ECKey*>(key)->GetNumSharps(), 2);
    EXPECT_EQ(Score().AddKeySignature(MCTime(4.0f), staff, 0, 3, 1), nullptr) << "a key already stands there";
    // Track 9 has no staff in this piece.
    EXPECT_EQ(Score().AddKeySignature(MCTime(4.0f), MCVoiceTrack(0, 9), 0, 3, 1), nullptr) << "no staff";
}

TEST_F(MidiScoreMgrTest, TextTypesFollowTheMetaType)
{
    struct Case {
        int metaType;
        int track;
        const char* text;
        int type;
    };
    // Meta type 3 maps by track (conductor 8, staff 3), and meta type 6 maps by its text (15 for
    // "Verse", 14 for "Part 2"); an unknown meta type such as 10 falls back to type 0 like meta
    // type 1.
    const std::vector<Case> cases = {
        {1, 1, "text", 0},       {2, 0, "(c)", 1},   {3, 0, "Song", 8},   {3, 1, "Piano", 3},
        {4, 1, "Piano", 4},      {6, 0, "Verse", 15}, {6, 0, "Part 2", 14}, {7, 0, "cue", 6},
        {10, 1, "other", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        ECBase* element = Score().AddTextEvent(MCTime(0.0f), MCVoiceTrack(0, c.track),
                                               reinterpret_cast<const unsigned char*>(text.data()), static_cast<long>(text.size()), c.metaType);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(static_cast<ECText*>(element)->GetTextType(), c.type);
        EXPECT_EQ(static_cast<ECText*>(element)->GetText(), text);
    }
    // The embedded zero byte shows the text is copied by the given length, not up to the first
    // zero.
    const unsigned char bytes[] = {'a', 0, 'b'};
    ECBase* embedded = Score().AddTextEvent(MCTime(0.0f), MCVoiceTrack(0, 1), bytes, 3, 1);
    EXPECT_EQ(static_cast<ECText*>(embedded)->GetText(), std::string("a\0b", 3)) << "exactly the given length";
}

TEST_F(MidiScoreMgrTest, FlowMarksStandInVoiceFourteenOfTheConductor)
{
    // Each mark is moved to voice 14 of track 0, even the sequence number given voice 3 of track
    // 2.
    for (ECBase* flow : {Score().AddSequenceNumber(MCTime(0.0f), MCVoiceTrack(3, 2), 7),
                         Score().AddTrackEnd(MCTime(2.0f), MCVoiceTrack(0, 1)),
                         Score().AddSMPTEOffset(MCTime(0.0f), MCVoiceTrack(0, 1), 1, 2, 3, 4, 5)}) {
        ASSERT_NE(flow, nullptr);
        EXPECT_EQ(flow->GetVoiceTrack()->GetVoice(), 14);
        EXPECT_EQ(flow->GetVoiceTrack()->GetTrack(), 0);
    }
}

TEST_F(MidiScoreMgrTest, BarsComeOneAtATimeWhenLoadingAndTenAtATimeWhileRecording)
{
    // While loading, bars are added until the cap is covered: two 4/4 bars end at 8, past 5.
    Score().CapMeasures(MCTime(5.0f));
    EXPECT_EQ(m_piece.Conductor()->GetMaxMeasureEndTime().GetSeconds(), 8.0f);
    Score().SetFileLoading(0);
    m_sequence.AddState(CSequence::stateRecording);
    // While recording, reaching past 8 adds ten bars of 4 at once: 8 + 40 = 48.
    Score().CapMeasures(MCTime(9.0f));
    EXPECT_EQ(m_piece.Conductor()->GetMaxMeasureEndTime().GetSeconds(), 48.0f) << "ten more bars of 4/4";
    m_sequence.ClearState(CSequence::stateRecording);
}

TEST_F(MidiScoreMgrTest, ChannelModesFollowTheOmniAndPolyMasks)
{
    struct Step {
        FCMidi message;
        int type;
    };
    // Channel 3: omni off (poly) is mode 3, mono on (omni off) mode 4, omni on (mono) mode 2,
    // poly on (omni on) mode 1.
    const std::vector<Step> steps = {
        {Message(0xB3, 120), 0}, {Message(0xB3, 121), 1}, {Message(0xB3, 122, 1), 2}, {Message(0xB3, 122, 0), 3},
        {Message(0xB3, 123), 4}, {Message(0xB3, 124), 7}, {Message(0xB3, 126, 4), 8}, {Message(0xB3, 125), 6},
        {Message(0xB3, 127), 5},
    };
    float time = 0.0f;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.type);
        ECBase* mode = Midi(time, 1, step.message);
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(static_cast<ECChannelMode*>(mode)->GetChannelModeType(), step.type);
        // The basic channel comes from the low nibble of status 0xB3.
        auto* data = plat::dynamicDowncast<DCsqChannelMode>(mode->GetData(0, 0));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetBasicChannel(), 3);
        time += 1.0f;
    }
    // The omni-on message (125) earlier in the steps leaves all sixteen channels in the omni mask.
    EXPECT_EQ(Score().GetOmniMask(), 0xFFFF);
    // Mono on for channel 3 clears bit 3 of the poly mask: 0xFFFF less 0x0008 is 0xFFF7.
    Midi(time, 1, Message(0xB3, 126, 1));
    EXPECT_EQ(Score().GetPolyMask(), 0xFFF7);
    Score().SetFileLoading(1);
    // Turning file loading on again restores the full poly mask.
    EXPECT_EQ(Score().GetPolyMask(), 0xFFFF);
}

TEST_F(MidiScoreMgrTest, ARecordingThatMakesATrackPerChannelNamesAndRoutesTheNewStaff)
{
    m_sequence.GetMidiRecorder().SetRecordConfig(1);
    m_sequence.AddState(CSequence::stateRecording);
    // Note on channel 5 (status 0x95) from device 1 on track 3, recorded with config 1.
    plat::RefPtr<ECBase> note(Midi(1.0f, 3, Message(0x95, 60, 100), 1));
    m_sequence.ClearState(CSequence::stateRecording);
    ASSERT_NE(note.get(), nullptr);
    // The recording made this staff; the test finds it with GetTrack(1, 3, 0).
    ECTrack* staff = m_piece.Conductor()->GetTrack(1, 3, 0);
    ASSERT_NE(staff, nullptr) << "the staff was made for the recording";
    plat::MessageLoop::current().pump();
    bool named = false;
    for (ECBase* child : *staff->GetChildren()) {
        if (child->GetEventId() == EventId::Text)
            named = named || static_cast<ECText*>(child)->GetText() == "Track 3";
    }
    EXPECT_TRUE(named);
    DCsqTrack* data = DCsqTrack::GetTrackData(3, 1, &m_sequence);
    ASSERT_NE(data, nullptr);
    // All eight voices of the new track route to the device and channel the note came from.
    for (int voice = 0; voice < 8; ++voice) {
        EXPECT_EQ(data->GetVoiceMap(voice)->GetDevice(), 1u);
        EXPECT_EQ(data->GetVoiceMap(voice)->GetChannel(), 5u);
    }
}

TEST_F(MidiScoreMgrTest, ARecordedNoteIsQuantizedAtItsNoteOff)
{
    // The recorder's quantizer moves note starts to the nearest sixteenth.
    LCsqQuantize& quantizer = m_sequence.GetMidiRecorder().GetQuantizer();
    quantizer.SetPrimaryDivision(4);
    quantizer.SetQuantizationPercent(100);
    quantizer.SetQuantizationMode(LCsqQuantize::modeNoteStarts);
    quantizer.SetEnabled(1);
    m_sequence.AddState(CSequence::stateRecording);
    // 1.02 lies nearest the sixteenth at 1.0, so the start moves back by 0.02.
    plat::RefPtr<ECBase> note(Midi(1.02f, 1, Message(0x90, 60, 100)));
    Midi(1.52f, 1, Message(0x80, 60));
    m_sequence.ClearState(CSequence::stateRecording);
    // The start is read only after the note off, which is when the quantizing shows.
    EXPECT_FLOAT_EQ(note->GetTime()->GetSeconds(), 1.0f);
    EXPECT_NEAR(Length(note.get()), 0.5f, 1e-5f) << "the length the note off gave stays";
    // Not recording: nothing is quantized.
    plat::RefPtr<ECBase> played(Midi(2.02f, 1, Message(0x90, 62, 100)));
    Midi(2.52f, 1, Message(0x80, 62));
    EXPECT_FLOAT_EQ(played->GetTime()->GetSeconds(), 2.02f);
    // Nor with the quantizer off.
    quantizer.SetEnabled(0);
    m_sequence.AddState(CSequence::stateRecording);
    plat::RefPtr<ECBase> loose(Midi(3.02f, 1, Message(0x90, 64, 100)));
    Midi(3.52f, 1, Message(0x80, 64));
    m_sequence.ClearState(CSequence::stateRecording);
    EXPECT_FLOAT_EQ(loose->GetTime()->GetSeconds(), 3.02f);
}

TEST_F(MidiScoreMgrTest, ATupletEntryAddsACopyOfTheTemplateAboveThePlayedKey)
{
    // Without an input-mode template the entry adds nothing.
    EXPECT_EQ(Score().AddTupletEvent(MCTime(0.0f), MCVoiceTrack(0, 1), Message(0x90, 60, 100), 0, MCTime(0.5f)), nullptr)
        << "no entry template";

    m_piece.AddBarsUpTo(8.0f);
    // Triplet template of three eighths in the time of two, holding a C major chord (60, 64, 67)
    // of thirds.
    plat::RefPtr<ECTuplet> entry(new ECTuplet(3, 2, ECTuplet::unitsEighth));
    for (int key : {60, 64, 67}) {
        auto* note = new ECNote(MCTime(0.0f), MCTime(1.0f / 3));
        entry->AddChild(note, 1);
        auto* data = plat::dynamicDowncast<DCsqNote>(note->GetData(0, 1));
        data->SetNoteOnData(Message(0x90, static_cast<unsigned>(key), 90));
    }
    // The event function hands back the template pointer it is given, so the manager receives the
    // entry tuplet.
    SCMode::SetEventFunc([](void* template_) { return static_cast<ECBase*>(template_); }, entry.get());
    SCMode::SetMode(SCMode::kEventMode);
    ECBase* added = Score().AddTupletEvent(MCTime(1.0f), MCVoiceTrack(0, 1), Message(0x92, 62, 100), 0, MCTime(1.0f / 3));
    // Restores the mode and clears the function so no later test sees the template.
    SCMode::SetMode(SCMode::kFirstMode);
    SCMode::SetEventFunc(nullptr, nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, entry.get()) << "the template stays the input mode's";
    EXPECT_EQ(added->GetEventId(), EventId::Tuplet);
    std::vector<int> keys;
    for (ECBase* note : *added->GetChildren()) {
        EXPECT_FLOAT_EQ(note->GetTime()->GetSeconds(), 1.0f);
        EXPECT_FLOAT_EQ(note->GetDuration()->GetSeconds(), 1.0f / 3);
        const FCMidi& on = plat::dynamicDowncast<DCsqNote>(note->GetData(0, 0))->GetNoteOnData();
        keys.push_back(on.GetDataByte1());
        EXPECT_EQ(on.GetStatusByte(), 0x92);
    }
    // Played key 62 is 2 above the template's lowest key 60, so every key moves up by 2: 60, 64,
    // 67 become 62, 66, 69, each on the played channel 2.
    EXPECT_EQ(keys, (std::vector<int>{62, 66, 69}));
    // Children and parents hold each other: the template is taken apart to be freed.
    entry->RemoveChildren(1);
}

}  // namespace

namespace {

TEST_F(MidiScoreMgrTest, ANewStaffTakesAChannelNoOtherVoiceUses)
{
    MemoryDevices devices;
    // With the fixture's two staves this makes tracks 1 to 4, the last two added after the
    // sequence was attached.
    m_piece.AddStaves(2);
    std::vector<unsigned> channels;
    for (int track = 1; track <= 4; ++track) {
        DCsqTrack* data = DCsqTrack::GetTrackData(static_cast<unsigned>(track), 1, &m_sequence);
        ASSERT_NE(data, nullptr);
        // Each track's eight voices share the channel of voice 0, so one channel per staff is
        // compared.
        for (int voice = 1; voice < 8; ++voice)
            EXPECT_EQ(data->GetVoiceMap(voice)->GetChannel(), data->GetVoiceMap(0)->GetChannel());
        channels.push_back(data->GetVoiceMap(0)->GetChannel());
    }
    EXPECT_NE(channels[2], channels[3]) << "the two staves added to the sequence";
    EXPECT_NE(channels[2], channels[0]);
    EXPECT_NE(channels[3], 9u) << "never the drum channel";
}

}  // namespace
