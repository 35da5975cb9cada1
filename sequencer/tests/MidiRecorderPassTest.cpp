// What a take leaves of the music already there: replace recording in a punch region clears
// only the region, and loop recording clears or mutes, at each new pass, the tracks the last
// pass recorded into, the tracks it added for channels played for the first time among them.

#include "notabase/model/EventTypes.h"
#include "sequencer/data/DCsqTrack.h"
#include "sequencer/states/SCTrack.h"
#include "sequencer/tests/RecorderFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The performance's list of tracks to mute reaches the sequence as it reaches it in the
// document, and the test keeps each list.
class MidiRecorderPassTest : public RecorderFixture {
protected:
    // A note of a fifth of a second on the channel, handed on by the input's thread before the
    // clock moves on.
    void Play(unsigned channel, unsigned key)
    {
        ASSERT_NO_FATAL_FAILURE(Feed(Packed(0x90 | channel, key, 100)));
        Run(170);
        ASSERT_NO_FATAL_FAILURE(Feed(Packed(0x80 | channel, key)));
    }

    // Loop recording over the first four seconds, channel 1 into the recording track 1 and any
    // other channel into a track of its own, with the loop's other settings as the sequence has
    // them: the first pass records a note on channel 1 and one on channel 2, which adds track 3.
    void RecordTheFirstPass(CSequence& seq)
    {
        seq.SetLoopRegion(MCTime(0.0f), MCTime(4.0f));
        seq.EnableLoopRegion(1);
        Recorder().SetRecordConfig(1);
        Recorder().SelectBaseRecordingTrack(1);
        StartRecording(0.0f);
        Run(500);
        ASSERT_NO_FATAL_FAILURE(Play(0, 60));
        ASSERT_NO_FATAL_FAILURE(Play(1, 64));
        ASSERT_EQ(Staves(), 3) << "a track added for the second channel";
    }

    // The start times of the notes of a staff.
    std::vector<float> Notes(int staff) { return Recorded(staff, EventId::Note); }
    int Staves() { return m_piece.Conductor()->GetMaxTrackNumber(1); }
    bool Muted(int staff)
    {
        const DCsqTrack* data = DCsqTrack::GetTrackData(static_cast<unsigned>(staff), 1, m_sequence.get());
        return data && data->IsMuted();
    }

    void Heard(SCBase& state) override
    {
        if (auto* track = dynamic_cast<SCTrack*>(&state); track && track->GetCode() == SCTrack::codeMuteList) {
            m_muteLists.push_back(track->GetMuteList());
            m_sequence->OnUpdate(state.GetCode(), &state);
        }
    }

    std::vector<std::vector<int>> m_muteLists;
};

// Replace recording with a punch region clears the recording track from the punch-in up to the
// punch-out only: a note on the punch-in goes, one on the punch-out and everything before and
// after the region stays.
TEST_F(MidiRecorderPassTest, ReplaceRecordingInAPunchRegionKeepsWhatLiesOutsideIt)
{
    for (const float at : {1.0f, 2.0f, 3.0f, 4.9f, 5.0f, 6.0f})
        Note(1, at, 0.25f, 60);
    CSequence& seq = Ready();
    seq.SetRecordRegion(MCTime(2.0f), MCTime(5.0f));
    seq.EnableRecordRegion(1);
    seq.EnableRecordReplace(1);
    Recorder().SelectBaseRecordingTrack(1);
    StartRecording(0.0f);
    EXPECT_EQ(Notes(1), (std::vector<float>{1.0f, 5.0f, 6.0f}));
    StopRecording();
    EXPECT_EQ(Notes(1), (std::vector<float>{1.0f, 5.0f, 6.0f}));
}

// Loop recording onto the same track with replace recording: the second pass starts with the
// track recorded into cleared, and the track added for a channel first played in the first
// pass cleared too.
TEST_F(MidiRecorderPassTest, EachPassClearsTheTracksTheLastPassAdded)
{
    CSequence& seq = Ready();
    seq.EnableLoopRecordSameTrack(1);
    seq.EnableRecordReplace(1);
    ASSERT_NO_FATAL_FAILURE(RecordTheFirstPass(seq));
    ASSERT_EQ(Notes(1).size(), 1u);
    ASSERT_EQ(Notes(3).size(), 1u);
    Run(1600);
    ASSERT_EQ(seq.GetRecordLoopCount(), 1) << "the second pass";
    EXPECT_TRUE(Notes(1).empty());
    EXPECT_TRUE(Notes(3).empty()) << "the added track is cleared as well";
    StopRecording();
}

// Loop recording onto a new track each pass with muting: the second pass mutes every track the
// first one recorded into, the added one included, and records into the next empty track,
// which plays.
TEST_F(MidiRecorderPassTest, EachPassMutesTheTracksOfTheLastPass)
{
    CSequence& seq = Ready();
    seq.EnableLoopRecordSameTrack(0);
    seq.EnableLoopRecordAutoMute(1);
    ASSERT_NO_FATAL_FAILURE(RecordTheFirstPass(seq));
    EXPECT_TRUE(m_muteLists.empty()) << "nothing is muted in the first pass";
    Run(1600);
    ASSERT_EQ(seq.GetRecordLoopCount(), 1) << "the second pass";
    ASSERT_EQ(m_muteLists.size(), 1u);
    EXPECT_EQ(m_muteLists[0], (std::vector<int>{1, 3}));
    EXPECT_TRUE(Muted(1));
    EXPECT_TRUE(Muted(3));
    EXPECT_FALSE(Muted(2)) << "the next empty track records and plays";
    Run(500);
    Play(0, 67);
    EXPECT_EQ(Notes(2).size(), 1u) << "the second pass records into the next empty track";
    EXPECT_EQ(Notes(1).size(), 1u) << "the first pass's take is kept";
    StopRecording();
}

}  // namespace
