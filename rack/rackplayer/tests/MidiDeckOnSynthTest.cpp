#include "rack/outside/plinthtune/MidiPlayer.h"
#include "rack/outside/plinthtune/tests/HiHatTiming.h"
#include "rack/rackplayer/MidiDeck.h"
#include "rack/rackplayer/tests/DeckFixture.h"

#include "platform/media/Backend.h"
#include "platform/media/ManualTimerService.h"
#include "platform/media/audio/AudioEngine.h"
#include "platform/media/file/WavFileSink.h"
#include "platform/media/synth/SynthProvider.h"

#include <gtest/gtest.h>

namespace rack {
namespace {

using namespace plat::media;

// The rack's MIDI deck through "Quavix Synth" into the playback file, on a manual clock,
// with the engine rendering in the file's batches as it does for a playback file.
class MidiDeckOnSynthTest : public test::DeckFixture {
protected:
    void SetUp() override
    {
        DeckFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(makeFolder("midi-deck-synth"));
        auto timers = std::make_unique<ManualTimerService>(1000);
        m_media = timers.get();
        m_engine = std::make_shared<AudioEngine>(*m_media, std::make_unique<WavFileSink>(wavPath()),
                                                 AudioEngine::kDefaultSampleRate, AudioEngine::kDefaultBlockFrames,
                                                 AudioEngine::kFileBatchMs);
        std::vector<std::unique_ptr<DeviceProvider>> providers;
        providers.push_back(std::make_unique<SynthProvider>(m_engine, std::string(SynthProvider::kDefaultSoundFont)));
        m_memoryBackend = Backend::install(std::make_unique<Backend>(std::move(timers), std::move(providers)));
        startRack(&RackState::midiDeck);
    }

    void TearDown() override
    {
        stopRack();
        m_engine.reset();
        Backend::install(std::move(m_memoryBackend));
        DeckFixture::TearDown();
    }

    std::string wavPath() const { return m_folder + "/deck.wav"; }

    // The media clock and the interface's timers move on by odd steps, so the engine's passes
    // fall anywhere against the notes. The media clock moves past each step before the timers
    // due in it run, as on a busy machine where the player's thread wakes up to a step late.
    void run(uint32_t ms)
    {
        for (uint32_t moved = 0; moved < ms; moved += 7) {
            m_media->manualClock().advance(7);
            m_media->advance(0);
            advance(7);
        }
        m_engine->waitCaughtUp();
    }

    ManualTimerService* m_media = nullptr;
    std::shared_ptr<AudioEngine> m_engine;
    std::unique_ptr<Backend> m_memoryBackend;
};

// With the loop on, a file of hi-hat eighths plays pass after pass: each pass begins at the
// file's end (250 ms after its last hat), and every hat of three passes is heard within 2 ms
// of its place on the file's grid.
TEST_F(MidiDeckOnSynthTest, WithTheLoopOnThePassesJoinOnTheFilesGridAndEveryHatKeepsItsTime)
{
    rackState().midiLoop = true;
    ASSERT_TRUE(midi_TakeFile(writeFile("eighths.mid", test::hiHatEighths())));
    deliver();
    const uint32_t startMs = m_media->clock().nowMs();
    command(kSlotPlay);
    ASSERT_EQ(rackState().midiState, kDeckPlaying);
    run(12200);
    EXPECT_EQ(rackState().midiState, kDeckPlaying);
    EXPECT_EQ(rackState().currentMidi, 0);
    command(kSlotStop);
    ASSERT_FALSE(mid_IsPlaying());
    test::expectHatsOnTheGrid(wavPath(), *m_engine, startMs, 3 * 16);
}

}  // namespace
}  // namespace rack
