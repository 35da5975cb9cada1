/*
 * Checks the sequence's meter-level and highlight managers, mostly by calling them directly as the
 * driver thread would. Levels are queued with a velocity and a due time, and a poll at a given
 * time takes what is due. Track gains reach the levels only after RefreshGains, and added staves
 * reach them only after UpdateTrackCount. Highlights are queued only while highlighting is
 * enabled, and a poll hands each element out once. The last fixture plays a real piece on the
 * memory devices to see the player feed both managers.
 */
#include "notabase/commands/CCAddTrack.h"
#include "notabase/model/ECNote.h"
#include "sequencer/data/DCsqTrack.h"
#include "sequencer/monitor/CHighlightMgr.h"
#include "sequencer/monitor/CMeterLevelMgr.h"
#include "sequencer/tests/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The fixture attaches the sequence to a two-staff piece in its constructor and detaches it in its
// destructor, before any member is destroyed.
class MonitorTest : public ::testing::Test {
protected:
    MonitorTest()
    {
        m_piece.AddStaves(2);
        m_sequence.Attach(m_piece.Performance());
    }
    ~MonitorTest() override { m_sequence.Detach(); }

    CMeterLevelMgr& Levels() { return m_sequence.GetMeterLevelMgr(); }
    CHighlightMgr& Highlights() { return m_sequence.GetHighlightMgr(); }

    // Copies the list into a vector so it can be compared with a vector literal.
    std::vector<ECBase*> Elements(MCEventList& list)
    {
        std::vector<ECBase*> out;
        for (ECBase* element : list)
            out.push_back(element);
        return out;
    }

    SequencerEnvironment m_environment;
    Piece m_piece;
    CSequence m_sequence;
};

TEST_F(MonitorTest, LevelsArePeakVelocityOver128TimesTheTrackGain)
{
    ASSERT_EQ(Levels().GetSlotCount(), 3);
    DCsqTrack::GetTrackData(2u, 1, &m_sequence)->SetTrackGain(0.5f);
    // The gains are read once, not at every poll: the reader asks again when one changes.
    Levels().RefreshGains();
    Levels().SetMeterLevel(1, 127, 0);
    Levels().SetMeterLevel(1, 60, 0);
    Levels().SetMeterLevel(2, 100, 1005);   // 5 ms ahead: counts
    Levels().SetMeterLevel(2, 120, 1020);   // 20 ms ahead: waits
    Levels().SetMeterLevel(5, 127, 0);      // no such track: dropped
    // The poll at 1000 takes track 1's peak of 127 and track 2's 100 due at 1005; the 120 due at
    // 1020 stays queued.
    std::vector<float> levels = Levels().GetCurrentLevels(1000);
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_FLOAT_EQ(levels[0], 0.0f);
    // 127 / 128 = 0.9921875, at track 1's gain of 1; the later 60 does not lower the peak.
    EXPECT_FLOAT_EQ(levels[1], 0.9921875f);
    // 100 / 128 × 0.5 = 0.390625, using track 2's refreshed gain.
    EXPECT_FLOAT_EQ(levels[2], 100.0f / 128.0f * 0.5f);
    levels = Levels().GetCurrentLevels(1015);
    EXPECT_FLOAT_EQ(levels[1], 0.0f) << "each poll shows what came since the last";
    EXPECT_FLOAT_EQ(levels[2], 120.0f / 128.0f * 0.5f);

    Levels().SetMeterLevel(1, 90, 5000);
    // Reset discards the queued 90 due at 5000, so the poll at 6000 finds nothing.
    Levels().ResetLevels();
    EXPECT_FLOAT_EQ(Levels().GetCurrentLevels(6000)[1], 0.0f);

    // A new staff adds a slot, with its gain.
    m_piece.AddStaves(1);
    Levels().UpdateTrackCount();
    EXPECT_EQ(Levels().GetSlotCount(), 4);
    Levels().SetMeterLevel(3, 64, 0);
    levels = Levels().GetCurrentLevels(0);
    ASSERT_EQ(levels.size(), 4u);
    // 64 / 128 = 0.5, scaled by the new track's own gain.
    EXPECT_FLOAT_EQ(levels[3], 0.5f * DCsqTrack::GetTrackData(3u, 1, &m_sequence)->GetTrackGain());
    EXPECT_GT(levels[3], 0.0f);

    // Detached, every slot is silent.
    Levels().SetMeterLevel(1, 127, 0);
    Levels().Detach();
    EXPECT_FLOAT_EQ(Levels().GetCurrentLevels(0)[1], 0.0f);
    // Reattaches the manager so the fixture's sequence is whole again when the fixture detaches
    // it.
    Levels().Attach(&m_sequence);
}

// The slots follow the tracks as staves are added one at a time (as a file of many tracks is
// read) and before the others, which moves every later track to the next slot: each slot shows
// its track's gain at the next poll.
TEST_F(MonitorTest, EachSlotKeepsItsTracksGainAsStavesAreAddedAfterOrBefore)
{
    const auto gain = [this](unsigned track) { return DCsqTrack::GetTrackData(track, 1, &m_sequence)->GetTrackGain(); };
    // Feeds 64 to every track slot from 1 to slots − 1 and polls once, so each slot reads 0.5 ×
    // its track's gain.
    const auto levels = [this](int slots) {
        for (unsigned track = 1; track < static_cast<unsigned>(slots); ++track)
            Levels().SetMeterLevel(track, 64, 0);
        return Levels().GetCurrentLevels(0);
    };
    DCsqTrack::GetTrackData(1u, 1, &m_sequence)->SetTrackGain(0.25f);
    DCsqTrack::GetTrackData(2u, 1, &m_sequence)->SetTrackGain(0.75f);
    Levels().RefreshGains();

    // Adds 40 staves one at a time: 42 tracks, 43 slots.
    for (int added = 1; added <= 40; ++added) {
        m_piece.AddStaves(1);
        Levels().UpdateTrackCount();
    }
    DCsqTrack::GetTrackData(42u, 1, &m_sequence)->SetTrackGain(0.5f);
    std::vector<float> polled = levels(43);
    ASSERT_EQ(polled.size(), 43u);
    EXPECT_FLOAT_EQ(polled[1], 0.5f * 0.25f);
    EXPECT_FLOAT_EQ(polled[2], 0.5f * 0.75f);
    EXPECT_FLOAT_EQ(polled[3], 0.5f * gain(3));
    EXPECT_FLOAT_EQ(polled[42], 0.5f * 0.5f);

    // A staff put first: the earlier tracks and their gains move one slot on.
    auto* add = new CCAddTrack;
    add->AddMidiTrack(0, 1);
    // Inserting at position 1 puts the new staff first, giving 43 tracks and 44 slots.
    add->SetInsertPosition(1);
    add->SetSynchronous(1);
    add->Apply(m_piece.Performance());
    Levels().UpdateTrackCount();
    ASSERT_FLOAT_EQ(gain(2), 0.25f) << "the first track is now the second";
    polled = levels(44);
    ASSERT_EQ(polled.size(), 44u);
    EXPECT_FLOAT_EQ(polled[1], 0.5f * gain(1));
    EXPECT_FLOAT_EQ(polled[2], 0.5f * 0.25f);
    EXPECT_FLOAT_EQ(polled[3], 0.5f * 0.75f);
    EXPECT_FLOAT_EQ(polled[43], 0.5f * 0.5f);
}

TEST_F(MonitorTest, HighlightsComeOutWhenDueOldestFirst)
{
    const plat::RefPtr<ECBase> firstNote(new ECNote);
    const plat::RefPtr<ECBase> secondNote(new ECNote);
    const plat::RefPtr<ECBase> thirdNote(new ECNote);
    ECBase& first = *firstNote;
    ECBase& second = *secondNote;
    ECBase& third = *thirdNote;
    // Highlighting is still off here, so this request is dropped.
    Highlights().SetHighlightOn(&first, 1000);
    EXPECT_TRUE(Elements(Highlights().GetHighlightOnList(5000)).empty()) << "nothing while highlighting is off";

    Highlights().EnableHighlighting(1);
    Highlights().SetHighlightOn(&first, 1000);
    Highlights().SetHighlightOn(&second, 1200);
    // Only the first note, due at 1000, is due at 1100; the second, due at 1200, waits.
    EXPECT_EQ(Elements(Highlights().GetHighlightOnList(1100)), (std::vector<ECBase*>{&first}));
    // The same poll again is empty, because each element comes out once.
    EXPECT_EQ(Elements(Highlights().GetHighlightOnList(1100)), (std::vector<ECBase*>{}));
    EXPECT_EQ(Elements(Highlights().GetHighlightOnList(1200)), (std::vector<ECBase*>{&second}));

    Highlights().SetHighlightOff(&first, 3000);
    Highlights().SetHighlightOff(&third, 4000);
    // With a first argument of 0 nothing comes out; with 1 both offs come out in the order set,
    // even though their times of 3000 and 4000 lie after 2000.
    EXPECT_TRUE(Elements(Highlights().GetHighlightOffList(0, 2000)).empty());
    EXPECT_EQ(Elements(Highlights().GetHighlightOffList(1, 2000)), (std::vector<ECBase*>{&first, &third}));

    // The queued on for the third note is emptied when highlighting is turned off.
    Highlights().SetHighlightOn(&third, 0);
    Highlights().EnableHighlighting(0);
    EXPECT_TRUE(Elements(Highlights().GetHighlightOnList(10000)).empty()) << "switching empties the queues";
}

// The driver thread writes while this thread reads: nothing is lost or read twice, in order.
TEST_F(MonitorTest, ReadersOnThisThreadTakeWhatAWriterThreadFeeds)
{
    Highlights().EnableHighlighting(1);
    std::vector<plat::RefPtr<ECBase>> notes;
    for (int i = 0; i < 2000; ++i)
        notes.emplace_back(new ECNote);
    std::atomic<bool> done{false};
    // The writer queues 2000 highlights due at 1 and meter levels, so every poll at 10 takes all
    // that has arrived.
    std::thread writer([&] {
        for (size_t i = 0; i < notes.size(); ++i) {
            Highlights().SetHighlightOn(notes[i].get(), 1);
            Levels().SetMeterLevel(1, static_cast<unsigned>(i % 128), 0);
        }
        done = true;
    });
    std::vector<ECBase*> seen;
    while (!done) {
        for (ECBase* element : Highlights().GetHighlightOnList(10))
            seen.push_back(element);
        Levels().GetCurrentLevels(10);
    }
    writer.join();
    // A last poll after the join takes whatever the writer added after the loop's final poll.
    for (ECBase* element : Highlights().GetHighlightOnList(10))
        seen.push_back(element);
    ASSERT_EQ(seen.size(), notes.size());
    for (size_t i = 0; i < notes.size(); ++i)
        EXPECT_EQ(seen[i], notes[i].get());
}

// Played notes light up and feed their track's meter from the driver thread.
class PlayedMonitorTest : public PlayerFixture {
protected:
    // Two staves, hence three level slots.
    PlayedMonitorTest() : PlayerFixture(2) {}
};

TEST_F(PlayedMonitorTest, ThePlayerFeedsHighlightsAndLevels)
{
    SetTempo(0.0f, 120.0f);
    ECNote* low = Note(1, 1.0f, 1.0f, 60);
    ECNote* high = Note(2, 1.0f, 0.5f, 72);
    // The play goes on past the notes: a stop empties the meters.
    Note(1, 8.0f, 1.0f, 40);
    CSequence& sequence = Sequence(0.0f);
    sequence.GetHighlightMgr().EnableHighlighting(1);
    StartDevices();
    sequence.Play();
    // Advances the manual clock by 1500 ms, settling the driver after each 10 ms step.
    m_devices.Step(1500);
    CWavegate& wavegate = m_devices.Wavegate();
    // Beat 1 at 120 sounds half a second after the play began.
    MCTime beat(1.0f);
    sequence.AbsoluteTime(beat);
    const auto onAt = static_cast<uint32_t>(beat.GetMSec());
    ASSERT_GE(wavegate.GetElapsedPlayTime(), onAt);
    std::vector<ECBase*> on;
    // A poll at onAt − 1 must find nothing, and the poll at onAt must find both notes, which start
    // together.
    for (ECBase* element : sequence.GetHighlightMgr().GetHighlightOnList(onAt - 1))
        on.push_back(element);
    EXPECT_TRUE(on.empty()) << "not before the notes sound";
    for (ECBase* element : sequence.GetHighlightMgr().GetHighlightOnList(onAt))
        on.push_back(element);
    EXPECT_EQ(on.size(), 2u);
    EXPECT_NE(std::find(on.begin(), on.end(), low), on.end());
    EXPECT_NE(std::find(on.begin(), on.end(), high), on.end());
    const std::vector<float> levels = sequence.GetMeterLevelMgr().GetCurrentLevels(onAt);
    ASSERT_EQ(levels.size(), 3u);
    // The notes carry velocity 100, so the level is 100 / 128 = 0.78125, at an unchanged gain of
    // 1.
    EXPECT_FLOAT_EQ(levels[1], 100.0f / 128.0f);
    EXPECT_FLOAT_EQ(levels[2], 100.0f / 128.0f);
    PlayToTheEnd();
    std::vector<ECBase*> off;
    // After the play ends, three offs are queued, one for each note.
    for (ECBase* element : sequence.GetHighlightMgr().GetHighlightOffList(1, 0))
        off.push_back(element);
    EXPECT_EQ(off.size(), 3u);
}

}  // namespace
