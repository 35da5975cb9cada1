#pragma once

// What the MIDI recorder's tests share: two staves on the memory devices, the sequence
// recording on the manual clock at 120 beats a minute (a quarter lasts half a second). The
// performance's states reach the test through Heard and reach the sequence as they reach it in
// the document: the record state a loop's next pass posts starts that pass.

#include "notabase/states/SCBase.h"
#include "platform/media/memory/MemoryMidiIn.h"
#include "sequencer/record/CMidiRecorder.h"
#include "sequencer/states/SCPerform.h"
#include "sequencer/tests/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class RecorderFixture : public PlayerFixture {
protected:
    RecorderFixture() : PlayerFixture(2) {}

    void SetUp() override
    {
        PlayerFixture::SetUp();
        SetTempo(0.0f, 120.0f);
    }
    void TearDown() override
    {
        m_piece.Performance()->RemoveStateHandlers();
        PlayerFixture::TearDown();
    }

    // A state the performance sent, before the sequence has it.
    virtual void Heard(SCBase& state) = 0;

    static uint32_t Packed(unsigned status, unsigned data1, unsigned data2 = 0)
    {
        return status | data1 << 8 | data2 << 16;
    }

    // The sequence over the piece as it stands, the devices started.
    CSequence& Ready()
    {
        CSequence& seq = Sequence(0.0f, 0);
        seq.EnableRecordLeadIn(0);
        m_piece.Performance()->AddStateHandler(&RecorderFixture::OnState, this);
        StartDevices();
        return seq;
    }
    CMidiRecorder& Recorder() { return m_sequence->GetMidiRecorder(); }

    void StartRecording(float at)
    {
        m_sequence->SetLocation(MCTime(at));
        PlayerFixture::StartRecording();
    }
    void StopRecording()
    {
        m_sequence->Stop(0);
        m_devices.Step(300);
        plat::MessageLoop::current().pump();
    }
    // Runs the clock, letting this thread run what the play posts to it.
    void Run(uint32_t ms)
    {
        for (uint32_t done = 0; done < ms; done += 10) {
            m_devices.Step(10);
            plat::MessageLoop::current().pump();
        }
    }
    // Feeds a message and lets the input's thread hand it on before the clock moves on.
    void Feed(uint32_t message)
    {
        ASSERT_TRUE(m_devices.In(0).feed(message));
        SettleInput();
        Run(30);
    }

    // The start times of the elements of a kind (EventId) on a staff.
    std::vector<float> Recorded(int staff, int eventId)
    {
        std::vector<float> times;
        Collect(m_piece.Conductor()->GetTrack(1, staff, 0), eventId, times);
        return times;
    }

private:
    static void Collect(ECBase* element, int eventId, std::vector<float>& times)
    {
        MCEventList* children = element ? element->GetChildren() : nullptr;
        if (!children)
            return;
        for (ECBase* child : *children) {
            if (child->GetEventId() == eventId && child->GetTime())
                times.push_back(child->GetTime()->GetSeconds());
            Collect(child, eventId, times);
        }
    }
    static int OnState(ECBase*, int, void* state, void* user)
    {
        auto* test = static_cast<RecorderFixture*>(user);
        auto* base = static_cast<SCBase*>(state);
        test->Heard(*base);
        if (dynamic_cast<SCPerform*>(base) && base->GetCode() == SCPerform::codeRecord)
            test->m_sequence->OnUpdate(base->GetCode(), base);
        return 0;
    }
};
