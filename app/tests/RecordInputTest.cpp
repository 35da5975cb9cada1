// Record with nothing to record from: the user clicks Record on the transport bar and is told
// why, and nothing starts (no lead-in, no metronome, no take); with an input Record runs.

#include "app/core/CRecordInputNotice.h"
#include "app/frame/CTransportBar.h"
#include "app/tests/AppTestSupport.h"
#include "interface/controls/MCButton2.h"
#include "notabase/commands/CCAddTrack.h"
#include "notabase/score/ECConductor.h"
#include "platform/core/MessageLoop.h"
#include "platform/media/Backend.h"
#include "platform/media/ManualTimerService.h"
#include "platform/media/file/FileProvider.h"
#include "platform/media/memory/MemoryProvider.h"
#include "sequencer/states/SCTrack.h"
#include "sequencer/transport/CSequence.h"

#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRecordingStates = CSequence::stateRecording | CSequence::stateRecordLeadIn | CSequence::stateStepRecording;

// The program's frame over a device manager with one MIDI output, the MIDI inputs of the case
// and, when asked, a sound input.
class RecordInputTest : public apptest::FrameTest {
protected:
    void Start(int midiIns, bool soundInput)
    {
        auto timers = std::make_unique<plat::media::ManualTimerService>(0);
        std::vector<std::unique_ptr<plat::media::DeviceProvider>> providers;
        providers.push_back(std::make_unique<plat::media::MemoryProvider>(*timers, 1, midiIns));
        if (soundInput) {
            m_capture = std::filesystem::temp_directory_path() / ("quavix-record-input-" + std::to_string(::getpid()) + ".wav");
            WriteMonoWave(m_capture.string(), std::vector<uint8_t>(44100));
            providers.push_back(std::make_unique<plat::media::FileProvider>(*timers, m_capture.string()));
        }
        m_previous = plat::media::Backend::install(
            std::make_unique<plat::media::Backend>(std::move(timers), std::move(providers)));
        apptest::FrameTest::SetUp();
        m_doc = NewDocument();
        ASSERT_NE(m_doc, nullptr);
        m_doc->GetSequence()->EnableRecordLeadIn(1);
    }
    void SetUp() override {}
    void TearDown() override
    {
        apptest::FrameTest::TearDown();
        plat::media::Backend::install(std::move(m_previous));
        if (!m_capture.empty())
            std::filesystem::remove(m_capture);
    }

    // The user's click on the transport bar's Record button.
    void ClickRecord()
    {
        m_actions->updateAll();
        MCButton2* record = m_frame->TransportBar()->Button(775);
        ASSERT_TRUE(record->isEnabled());
        QTest::mouseClick(record, Qt::LeftButton);
        Deliver();
    }
    // What the click and the sequencer posted.
    static void Deliver()
    {
        plat::MessageLoop::current().pump();
        plat::ui::test::deliverPosted();
    }
    uint32_t RecordingState() const { return m_doc->GetSequence()->GetState() & kRecordingStates; }
    int Told(const char* text) const
    {
        const auto& texts = m_prompts.Texts();
        return int(std::count(texts.begin(), texts.end(), std::string(text)));
    }

    // Adds an audio track and arms it as the mixer's record button does.
    void ArmAudioTrack()
    {
        auto* tracks = new CCAddTrack;
        tracks->AddWaveTrack(1);
        tracks->SetSynchronous(1);
        tracks->Apply(m_doc->GetBaseEvent());
        ASSERT_EQ(m_doc->GetBaseEvent()->GetConductor()->GetMaxTrackNumber(ECConductor::waveTrack), 1);
        m_doc->GetSequence()->SetInputWaveDevice(0);
        auto* arm = new SCTrack(SCTrack::codeRecordArm);
        arm->SetTrack(1);
        arm->SetTrackType(ECConductor::waveTrack);
        arm->SetValue(1);
        arm->SetSynchronous(1);
        arm->Apply(m_doc->GetBaseEvent());
        ASSERT_TRUE(m_doc->GetSequence()->GetWaveRecorder().HasArmedTrack());
    }

    std::unique_ptr<plat::media::Backend> m_previous;
    std::filesystem::path m_capture;
    MCOpusDoc* m_doc = nullptr;
};

struct RefusedCase {
    const char* name;
    bool soundInput;
    bool step;
    const char* text;
};

class RecordRefusedTest : public RecordInputTest, public ::testing::WithParamInterface<RefusedCase> {};

// No MIDI input: Record says why, in the program's own words for what the machine has, and
// starts nothing; the button does not stay pressed. Each click says it again.
TEST_P(RecordRefusedTest, RecordSaysWhyAndStartsNothing)
{
    const RefusedCase& c = GetParam();
    Start(0, c.soundInput);
    if (c.step)
        m_frame->onCommand(774);
    Deliver();
    ASSERT_EQ(m_doc->GetSequence()->GetStepMode(), c.step ? 1 : 0);
    ClickRecord();
    EXPECT_EQ(Told(c.text), 1);
    EXPECT_EQ(RecordingState(), 0u) << "neither the lead-in nor a take started";
    EXPECT_EQ(m_doc->GetSequence()->TestState(CSequence::statePlaying), 0) << "the metronome and the play did not start";
    EXPECT_EQ(m_frame->TransportBar()->Button(775)->GetButtonState(), 0) << "Record does not show as on";
    ClickRecord();
    EXPECT_EQ(Told(c.text), 2);
    EXPECT_EQ(m_prompts.Texts().size(), 2u) << "nothing else was said";
}

INSTANTIATE_TEST_SUITE_P(
    Machines, RecordRefusedTest,
    ::testing::Values(RefusedCase{"NoInputAtAll", false, false, CRecordInputNotice::kNoInput},
                      RefusedCase{"ASoundInputButNoArmedTrack", true, false, CRecordInputNotice::kNoInputNoArmedTrack},
                      RefusedCase{"StepRecording", false, true, CRecordInputNotice::kNoStepInput}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// A MIDI input is something to record from: Record starts with its lead-in, and nothing is said.
TEST_F(RecordInputTest, WithAMidiInputRecordStarts)
{
    Start(1, false);
    ClickRecord();
    EXPECT_NE(RecordingState(), 0u);
    EXPECT_TRUE(m_prompts.Texts().empty());
}

// An audio track armed on the sound input is something to record too: Record records sound
// alone, without a word about MIDI.
TEST_F(RecordInputTest, WithAnArmedAudioTrackRecordStartsWithoutMidi)
{
    Start(0, true);
    ArmAudioTrack();
    ClickRecord();
    EXPECT_NE(RecordingState(), 0u);
    EXPECT_TRUE(m_prompts.Texts().empty());
}

}  // namespace
