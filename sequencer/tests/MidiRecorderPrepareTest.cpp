// How the MIDI recorder prepares the tracks of a take: which track it records into, the tracks it
// adds and names, what it clears for replace recording (at the start and at each pass of a
// loop), the arming it tells the mixer, and the voice a split keyboard's lower half goes to.

#include "notabase/model/ECText.h"
#include "notabase/model/EventTypes.h"
#include "notabase/score/ECStaff.h"
#include "sequencer/data/DCsqTrack.h"
#include "sequencer/states/SCTrack.h"
#include "sequencer/tests/RecorderFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An arming the recorder told the performance (state 3404): the tracks switched on and off.
struct Arming {
    std::vector<int> on;
    std::vector<int> off;
    bool operator==(const Arming&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Arming& arming)
{
    out << "on {";
    for (int track : arming.on)
        out << " " << track;
    out << " } off {";
    for (int track : arming.off)
        out << " " << track;
    return out << " }";
}

// The armings the recorder tells the performance are kept.
class MidiRecorderPrepareTest : public RecorderFixture {
protected:
    std::string Name(int staff)
    {
        const DCsqTrack* data = DCsqTrack::GetTrackData(static_cast<unsigned>(staff), 1, m_sequence.get());
        const ECText* name = data ? data->GetTrackName() : nullptr;
        return name ? name->GetText() : std::string("(none)");
    }

    // The voices of the notes of a staff.
    std::vector<int> VoicesOfNotes(int staff)
    {
        std::vector<int> voices;
        CollectVoices(m_piece.Conductor()->GetTrack(1, staff, 0), voices);
        return voices;
    }

    void Heard(SCBase& state) override
    {
        if (auto* track = dynamic_cast<SCTrack*>(&state); track && track->GetCode() == 3404)
            m_armings.push_back({track->GetOnList(), track->GetOffList()});
    }

    std::vector<Arming> m_armings;

private:
    static void CollectVoices(ECBase* element, std::vector<int>& voices)
    {
        MCEventList* children = element ? element->GetChildren() : nullptr;
        if (!children)
            return;
        for (ECBase* child : *children) {
            if (child->GetEventId() == EventId::Note && child->GetVoiceTrack())
                voices.push_back(child->GetVoiceTrack()->GetVoice());
            CollectVoices(child, voices);
        }
    }
};

// A take prepares its tracks: the armed track or the first empty one, with new tracks added
// after the last and named "Track %d", every staff without a name named too; with replace
// recording, the recording track is cleared from the take's start on. The mixer is told
// which tracks record, and at the stop that none does.
struct TakeCase {
    const char* name;
    int config;
    int armed;            // 0: none
    bool secondHasNotes;  // the first staff always has
    bool replace;
    int staves;           // after the preparation
    Arming arming;
    std::vector<float> firstNotes;  // of staff 1 after the preparation
    std::vector<float> firstControllers;
};

void PrintTo(const TakeCase& c, std::ostream* out)
{
    *out << c.name;
}

class MidiRecorderTakeTest : public MidiRecorderPrepareTest, public ::testing::WithParamInterface<TakeCase> {};

TEST_P(MidiRecorderTakeTest, ATakePreparesArmsNamesAndClearsItsTracks)
{
    const TakeCase& c = GetParam();
    Note(1, 1.0f, 0.5f, 60);
    Note(1, 6.0f, 0.5f, 62);
    AddMessage(1, 6.0f, Packed(0xB0, 7, 90));
    if (c.secondHasNotes)
        Note(2, 2.0f, 0.5f, 64);
    CSequence& seq = Ready();
    Recorder().SetRecordConfig(c.config);
    Recorder().SelectBaseRecordingTrack(c.armed);
    seq.EnableRecordReplace(c.replace ? 1 : 0);

    StartRecording(4.0f);
    ASSERT_EQ(m_piece.Conductor()->GetMaxTrackNumber(1), c.staves);
    for (int staff = 1; staff <= c.staves; ++staff)
        EXPECT_EQ(Name(staff), c.staves > 2 ? "Track " + std::to_string(staff) : "(none)") << staff;
    ASSERT_EQ(m_armings.size(), 1u);
    EXPECT_EQ(m_armings[0], c.arming);
    EXPECT_EQ(Recorded(1, EventId::Note), c.firstNotes);
    EXPECT_EQ(Recorded(1, EventId::ControlChange), c.firstControllers);

    StopRecording();
    ASSERT_EQ(m_armings.size(), 2u);
    Arming none;
    for (int staff = 1; staff <= c.staves; ++staff)
        none.off.push_back(staff);
    EXPECT_EQ(m_armings[1], none);
}

INSTANTIATE_TEST_SUITE_P(
    Takes, MidiRecorderTakeTest,
    ::testing::Values(TakeCase{"ArmedOverdub", 0, 1, false, false, 2, {{1}, {2}}, {1.0f, 6.0f}, {6.0f}},
                      TakeCase{"ArmedReplace", 0, 1, false, true, 2, {{1}, {2}}, {1.0f}, {}},
                      TakeCase{"FirstEmptyTrack", 0, 0, false, true, 2, {{2}, {1}}, {1.0f, 6.0f}, {6.0f}},
                      TakeCase{"NoEmptyTrackOneAdded", 0, 0, true, true, 3, {{3}, {1, 2}}, {1.0f, 6.0f}, {6.0f}},
                      TakeCase{"SplitToTwoTracksOneAdded", 2, 0, false, false, 3, {{2, 3}, {1}}, {1.0f, 6.0f}, {6.0f}}),
    [](const ::testing::TestParamInfo<TakeCase>& info) { return std::string(info.param.name); });

// Loop recording onto the same track: with replace recording each pass starts on a cleared
// track, so a pass takes the place of the one before; without, the passes pile up.
class MidiRecorderLoopTest : public MidiRecorderPrepareTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MidiRecorderLoopTest, EachPassOfALoopClearsWhatTheLastOneRecorded)
{
    const bool replace = GetParam();
    CSequence& seq = Ready();
    seq.SetLoopRegion(MCTime(0.0f), MCTime(4.0f));
    seq.EnableLoopRegion(1);
    seq.EnableLoopRecordSameTrack(1);
    seq.EnableRecordReplace(replace ? 1 : 0);
    Recorder().SelectBaseRecordingTrack(1);
    StartRecording(0.0f);
    // A note in the first pass (a quarter is half a second), then on into the second.
    Run(500);
    Feed(Packed(0x90, 60, 100));
    Run(200);
    Feed(Packed(0x80, 60));
    ASSERT_EQ(Recorded(1, EventId::Note).size(), 1u);
    Run(1800);
    ASSERT_EQ(seq.GetRecordLoopCount(), 1) << "the second pass";
    EXPECT_EQ(Recorded(1, EventId::Note).size(), replace ? 0u : 1u);
    StopRecording();
}

INSTANTIATE_TEST_SUITE_P(ReplaceAndOverdub, MidiRecorderLoopTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Replace" : "Overdub"; });

// A split keyboard on one staff (configuration 3) plays its lower half into voice 4 of a
// staff of staff type 1, into voice 1 of any other; a stop forgets it.
class MidiRecorderSplitTest : public MidiRecorderPrepareTest, public ::testing::WithParamInterface<int> {};

TEST_P(MidiRecorderSplitTest, TheLowerHalfOfASplitGoesToVoiceFourOnAStaffOfType1)
{
    const int staffType = GetParam();
    plat::dynamicDowncast<ECStaff>(m_piece.Conductor()->GetTrack(1, 1, 0))->SetStaffType(static_cast<unsigned char>(staffType));
    Ready();
    Recorder().SetRecordConfig(3);
    Recorder().SetSplitPitch(60);
    Recorder().SelectBaseRecordingTrack(1);
    StartRecording(0.0f);
    const int lower = staffType == 1 ? 4 : 1;
    EXPECT_EQ(Recorder().GetRealVoiceTrack(0, 0, 40), MCVoiceTrack(lower, 1));
    EXPECT_EQ(Recorder().GetRealVoiceTrack(0, 0, 60), MCVoiceTrack(0, 1));
    // A key of the lower half, played, lands in that voice.
    Run(500);
    Feed(Packed(0x90, 40, 100));
    Run(200);
    Feed(Packed(0x80, 40));
    StopRecording();
    EXPECT_EQ(VoicesOfNotes(1), std::vector<int>{lower});
    EXPECT_EQ(Recorder().GetRealVoiceTrack(0, 0, 40), MCVoiceTrack(1, 1)) << "after the stop";
}

INSTANTIATE_TEST_SUITE_P(StaffTypes, MidiRecorderSplitTest, ::testing::Values(1, 0, 2));

}  // namespace
