/*
 * Tests CSeqEventPool: events taken into an event list and given back come out reset and in
 * last-in-first-out order, spares beyond kMaxSpare are freed, a recycled event filled by
 * SplitNoteOff converts to the same records as a freshly split one, and media records given back
 * are reset and reused by ConvertData. A last test checks that events, records and their list
 * nodes come from the large-page pool.
 */
#include "platform/core/LargePagePool.h"
#include "sequencer/data/DCsqTrack.h"
#include "sequencer/events/CSeqEventPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

uint32_t msg(uint8_t status, uint8_t d1, uint8_t d2 = 0)
{
    // Status in the low byte, then the two data bytes: msg(0x90, 60, 100) is 0x00643C90.
    return uint32_t{status} | uint32_t{d1} << 8 | uint32_t{d2} << 16;
}

TEST(CSeqEventPoolTest, AnEventGivenBackIsTakenAgainInItsNodeWithNothingSet)
{
    CSeqEventPool pool;
    CSeqEventList made;
    const uint8_t bytes[] = {0xF0, 0x7E, 0xF7};
    // Take appends the event to the list it is given, which is why made holds two after two takes.
    CSeqEvent* sysEx = pool.Take(made);
    ASSERT_NE(sysEx, nullptr);
    sysEx->SetSysExEvent(FCMidiSysEx(bytes, sizeof bytes), nullptr, nullptr, MCTime(1.0f), MCVoiceTrack(0, 2));
    // Muting is set so the reset after recycling can be seen.
    sysEx->SetMuted(1);
    // A wave event owns its block: the pool frees it (a leak shows under the sanitizers).
    CSeqEvent* wave = pool.Take(made);
    ASSERT_NE(wave, nullptr);
    wave->SetWaveStartEvent(new WG_WaveParams, nullptr, nullptr, MCTime(2.0f), MCVoiceTrack());
    ASSERT_EQ(made.size(), 2u);

    // Each Give unlinks the node at the iterator: first the system-exclusive event, then the wave.
    pool.Give(made, made.begin());
    pool.Give(made, made.begin());
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(pool.GetSpareCount(), 2u);

    // The last given back comes first: its memory is the warmest.
    CSeqEventList again;
    EXPECT_EQ(pool.Take(again), wave);
    EXPECT_EQ(pool.Take(again), sysEx);
    EXPECT_EQ(pool.GetSpareCount(), 0u);
    // Nothing of the earlier use may survive: type, mute, wave block and system-exclusive bytes
    // are all cleared, and conversion yields no records.
    for (const auto& event : again) {
        EXPECT_EQ(event->GetDataType(), CSeqEvent::typeNone);
        EXPECT_EQ(event->IsMuted(), 0);
        EXPECT_EQ(event->GetWaveParams(), nullptr);
        EXPECT_FALSE(event->GetSysExData().HasData());
        CWGEventList records;
        event->ConvertData(records, 0);
        EXPECT_TRUE(records.empty());
    }

    // With no pool an event is made anew.
    CSeqEvent* fresh = CSeqEventPool::Take(nullptr, again);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(again.back().get(), fresh);
}

TEST(CSeqEventPoolTest, SpareEventsBeyondTheBoundAreFreed)
{
    CSeqEventPool pool;
    CSeqEventList made;
    for (size_t i = 0; i < CSeqEventPool::kMaxSpare + 10; ++i)
        ASSERT_NE(pool.Take(made), nullptr);
    // Giving back kMaxSpare + 10 events keeps only kMaxSpare as spares.
    while (!made.empty())
        pool.Give(made, made.begin());
    EXPECT_EQ(pool.GetSpareCount(), CSeqEventPool::kMaxSpare);
}

TEST(CSeqEventPoolTest, ARecycledOffHalfIsTheOffHalfANewOneWouldBe)
{
    DCsqTrack track;
    // Voice 0 plays on device 1, channel 5, so the converted records carry a real device and
    // channel.
    track.GetVoiceMap(0)->SetDevice(1);
    track.GetVoiceMap(0)->SetChannel(5);
    CSeqEventPool pool;
    CSeqEventList made;
    // The spare event was a muted system-exclusive message before.
    CSeqEvent* used = pool.Take(made);
    const uint8_t bytes[] = {0xF0, 0x01, 0xF7};
    used->SetSysExEvent(FCMidiSysEx(bytes, sizeof bytes), nullptr, &track, MCTime(9.0f), MCVoiceTrack(0, 4));
    used->SetMuted(1);
    pool.Give(made, made.begin());

    // Both a zero and a non-zero off velocity are checked, since the two may build the off half
    // differently.
    for (const unsigned long offVelocity : {0ul, 64ul}) {
        CSeqEvent note;
        note.SetNoteEvent(FCMidi(msg(0x90, 60, 100)), offVelocity, MCTime(0.25f), nullptr, &track, MCTime(1.5f),
                          MCVoiceTrack(0, 3));
        CSeqEvent copy(note);
        // The copy is split the plain way to give the expected off half, to compare with the
        // pooled one.
        const std::unique_ptr<CSeqEvent> expected = copy.SplitNoteOff();
        ASSERT_TRUE(expected);
        CSeqEvent* off = pool.Take(made);
        ASSERT_NE(off, nullptr);
        note.SplitNoteOff(*off);

        CWGEventList want;
        CWGEventList got;
        // ConvertData appends, so want holds the copy's on then the expected off, and got the
        // note's on then the pooled off, compared pairwise.
        copy.ConvertData(want, 0);
        expected->ConvertData(want, 0);
        note.ConvertData(got, 0);
        off->ConvertData(got, 0);
        ASSERT_EQ(got.size(), 2u) << "off velocity " << offVelocity;
        ASSERT_EQ(want.size(), 2u);
        for (auto w = want.begin(), g = got.begin(); w != want.end(); ++w, ++g) {
            EXPECT_EQ((*g)->time, (*w)->time);
            EXPECT_EQ((*g)->device, (*w)->device);
            EXPECT_EQ((*g)->data, (*w)->data) << "off velocity " << offVelocity;
        }
        // Giving the off half back makes the second round take that same event again, now a
        // recycled note off.
        pool.Give(made, made.begin());
    }
}

TEST(CSeqEventPoolTest, RecordsGivenBackAreEmptiedAndFilledAgainAsNewOnes)
{
    CSeqEventPool pool;
    CWGEventList used;
    const uint8_t bytes[] = {0xF0, 0x43, 0xF7};
    used.push_back(std::make_unique<CWGEventData>());
    used.back()->SetSysExData(bytes, sizeof bytes);
    // A null record sits among the used ones to check it is dropped, not kept as a spare.
    used.push_back(nullptr);
    used.push_back(std::make_unique<CWGEventData>());
    used.back()->SetWaveData(new WG_WaveParams);
    // Time and device are set so their reset to zero can be checked.
    used.back()->time = 77;
    used.back()->device = 3;
    pool.GiveRecords(used);
    EXPECT_TRUE(used.empty());
    ASSERT_EQ(pool.GetSpareRecords().size(), 2u) << "a null record is dropped";
    for (const auto& record : pool.GetSpareRecords()) {
        EXPECT_EQ(record->type, CWGEventData::WG_EVENT_NONE);
        EXPECT_EQ(record->data, 0u);
        EXPECT_EQ(record->time, 0u);
        EXPECT_EQ(record->device, 0);
    }

    // Converting with the spare records gives the records a conversion without them gives,
    // in the spare nodes, and takes new ones once they run out.
    DCsqTrack track;
    track.GetVoiceMap(0)->SetDevice(1);
    track.GetVoiceMap(0)->SetChannel(5);
    CSeqEvent patch;
    patch.SetPatchEvent(FCMidi(msg(0xC0, 7)), 1, 2, nullptr, &track, MCTime(0.5f), MCVoiceTrack(0, 3));
    CWGEventList want;
    patch.ConvertData(want, 4);
    ASSERT_EQ(want.size(), 3u);
    const CWGEventData* first = pool.GetSpareRecords().front().get();
    CWGEventList got;
    // With only two spares and three records to make, both spares are used and a third record is
    // made new.
    patch.ConvertData(got, 4, &pool.GetSpareRecords());
    EXPECT_TRUE(pool.GetSpareRecords().empty());
    ASSERT_EQ(got.size(), 3u);
    // The first record converted reuses the first spare.
    EXPECT_EQ(got.front().get(), first);
    for (auto w = want.begin(), g = got.begin(); w != want.end(); ++w, ++g) {
        EXPECT_EQ((*g)->type, (*w)->type);
        EXPECT_EQ((*g)->time, (*w)->time);
        EXPECT_EQ((*g)->device, (*w)->device);
        EXPECT_EQ((*g)->data, (*w)->data);
        EXPECT_EQ((*g)->size, (*w)->size);
    }

    for (size_t i = 0; i < CSeqEventPool::kMaxSpare + 5; ++i)
        got.push_back(std::make_unique<CWGEventData>());
    // Giving back kMaxSpare + 5 more records keeps only kMaxSpare spares.
    pool.GiveRecords(got);
    EXPECT_EQ(pool.GetSpareRecords().size(), CSeqEventPool::kMaxSpare);
}

}  // namespace

// The events and media records a piece's playing makes by the thousand, and the nodes of their
// lists, lie on the large pages the piece lies on.
TEST(CSeqEventPoolTest, EventsRecordsAndTheirListNodesLieInTheLargePagePool)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer every object comes from operator new";
#endif
    CSeqEventPool pool;
    CSeqEventList events;
    CSeqEvent* event = pool.Take(events);
    ASSERT_NE(event, nullptr);
    // Both the event and the list node holding it must lie in the pool.
    EXPECT_TRUE(plat::LargePagePool::Holds(event));
    EXPECT_TRUE(plat::LargePagePool::Holds(&events.front()));
    CWGEventList records;
    records.push_back(std::make_unique<CWGEventData>());
    EXPECT_TRUE(plat::LargePagePool::Holds(records.front().get()));
    EXPECT_TRUE(plat::LargePagePool::Holds(&records.front()));
    pool.Give(events, events.begin());
}
