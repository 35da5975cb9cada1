// A controller envelope's ramp played through the sequence into a memory MIDI output on the
// manual clock: an integer ramp of a single step changes value where the ramp crosses the half
// step, at the middle of its segment, not only at its end.

#include "sequencer/tests/PlayerTestSupport.h"

#include "notabase/model/ECEnvPoint.h"
#include "sequencer/envelopes/CMidiEnvelopeMgr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class PlayEnvelopeRampTest : public PlayerFixture {
protected:
    PlayEnvelopeRampTest() : PlayerFixture(1) {}

    void SetUp() override
    {
        PlayerFixture::SetUp();
        // 4/4 at 120: a quarter lasts half a second.
        SetTempo(0.0f, 120.0f);
        SetMeter(0.0f, 4, 4);
    }

    CMidiEnvelopeMgr& Manager()
    {
        auto* staff = plat::dynamicDowncast<DCsqStaff>(m_piece.Conductor()->GetTrack(1, 1, 0)->GetData(0, 1));
        return *staff->GetMidiEnvelopeMgr(0, 1);
    }

    // A point of the controller's envelope at a time in quarters, ramping on to the next one.
    void Ramp(float time, int controller, int value)
    {
        auto* point = new ECControlChange(static_cast<unsigned char>(controller));
        const MCTime at(time);
        point->SetTime(&at);
        point->SetValue(static_cast<float>(value));
        point->SetStyle(ECEnvPoint::styleLinear);
        Manager().GetControllerEnv(controller, 1)->AddChild(point, 1);
    }
};

// Volume 64 at the start ramping to 65 two seconds later: 65 is sent once, a second in.
TEST_F(PlayEnvelopeRampTest, AOneStepIntegerRampChangesAtTheMiddleOfItsSegment)
{
    Ramp(0.0f, 7, 64);
    Ramp(4.0f, 7, 65);
    Note(1, 0.0f, 1.0f, 60);
    Note(1, 8.0f, 1.0f, 62);
    plat::dynamicDowncast<ECStaff>(m_piece.Conductor()->GetTrack(1, 1, 0))->SetStaffEmpty(0);
    Sequence();
    StartDevices();
    m_devices.Out(0).takePlayed();
    const uint32_t t0 = m_devices.Wavegate().GetBufferTime();
    m_sequence->Play();
    PlayToTheEnd();
    std::vector<std::pair<uint32_t, int>> volumes;
    for (const auto& played : m_devices.Out(0).takePlayed()) {
        const auto& b = played.bytes;
        if (b.size() == 3 && b[0] == 0xB0 && b[1] == 7)
            volumes.push_back({played.streamMs - t0, b[2]});
    }
    const std::vector<std::pair<uint32_t, int>> expected = {{0, 64}, {1000, 65}};
    EXPECT_EQ(volumes, expected);
}

}  // namespace
