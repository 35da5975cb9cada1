#include "WavegateTestSupport.h"
#include "platform/media/audio/AudioEngine.h"
#include "platform/media/file/WavFileSink.h"
#include "platform/media/synth/SynthProvider.h"
#include "platform/media/tests/SynthTestSupport.h"
#include "platform/media/tests/WavTestFile.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace plat::media;
using namespace plat::media::test;

constexpr uint32_t kRate = 48000;
constexpr long kFramesPerMs = kRate / 1000;

// MIDI thru into "Quavix Synth", on a manual clock: a MIDI input, and the synthesizer writing
// into a WAV file in the playback file's batches of about 50 ms.
class MidiThruTimingTest : public WavegateTest {
protected:
    void SetUp() override
    {
        InstallBackend(0, 1, [this](ManualTimerService& timers) {
            m_engine = std::make_shared<AudioEngine>(timers, std::make_unique<WavFileSink>(m_path), kRate,
                                                     AudioEngine::kDefaultBlockFrames, AudioEngine::kFileBatchMs);
            return std::make_unique<SynthProvider>(m_engine, std::string(SynthProvider::kDefaultSoundFont));
        });
    }

    // Plays msg on the input and waits until its thread and thru have handled it.
    void Feed(uint32_t msg)
    {
        ASSERT_TRUE(m_memory->midiIn(0).feed(msg));
        CWavegate* wg = CWavegate::GetWavegate();
        for (int i = 0; i < wg->GetDeviceCount(0, 0); ++i)
            wg->GetDevice(0, 0, i)->Sync();
        Settle();
    }

    void TearDown() override
    {
        // The engine runs on the backend's clock: it goes first.
        m_engine.reset();
        WavegateTest::TearDown();
        std::filesystem::remove_all(m_folder);
    }

    // A folder of this test's own: tests that run at once share no file.
    std::string m_folder = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "quavix-thru-XXXXXX").string();
        return mkdtemp(folder.data()) ? folder : std::string();
    }();
    std::string m_path = m_folder + "/thru.wav";
    std::shared_ptr<AudioEngine> m_engine;
};

// Keys played on the input sound through thru at the moment they arrive, to within 2 ms, not at
// the start of the synthesizer's next batch.
TEST_F(MidiThruTimingTest, KeysPlayedThroughThruSoundTheMomentTheyArrive)
{
    CWavegate& wg = Init();
    ASSERT_EQ(wg.OpenDevice(0, 1, 0), 1);
    ASSERT_EQ(wg.StartDevice(0, 0, 0), 1);
    wg.EnableMidiThru(1);
    wg.ConnectMidiThru(0, -1);
    // A dry organ: its sound starts at full strength.
    for (const uint32_t message : {0x10C0u, controller(0, 91, 0), controller(0, 93, 0)})
        Feed(message);
    std::vector<uint32_t> arrived;
    for (uint32_t i = 0; i < 12; ++i) {
        // Eighths at 120 bpm, played a little off the round times, as a player's hands do.
        m_timers->advance(130 + (i * 7) % 23);
        arrived.push_back(m_timers->clock().nowMs());
        Feed(noteOn(0, 79 + static_cast<int>(i % 5), 110));
        m_timers->advance(120);
        Feed(controller(0, 120, 0));  // all sound off
    }
    m_timers->advance(500);
    m_engine->waitCaughtUp();
    Exit();
    const auto wav = readWav(m_path);
    ASSERT_TRUE(wav);
    std::vector<float> mono(wav->frames());
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (wav->sample(i, 0) + wav->sample(i, 1));
    for (const uint32_t at : arrived) {
        SCOPED_TRACE(at);
        const auto frame = static_cast<long>(m_engine->frameAt(at));
        auto first = static_cast<size_t>(std::max(0L, frame - 100 * kFramesPerMs));
        while (first < mono.size() && std::fabs(mono[first]) < 0.04f)
            ++first;
        EXPECT_LE(std::labs(static_cast<long>(first) - frame), 2 * kFramesPerMs);
    }
}

}  // namespace
