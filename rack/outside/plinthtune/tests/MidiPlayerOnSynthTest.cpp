#include "rack/outside/plinthtune/MidiPlayer.h"
#include "rack/outside/plinthtune/MidiPorts.h"
#include "rack/outside/plinthtune/tests/HiHatTiming.h"

#include "platform/core/MessageLoop.h"
#include "platform/media/Backend.h"
#include "platform/media/ManualTimerService.h"
#include "platform/media/audio/AudioEngine.h"
#include "platform/media/file/WavFileSink.h"
#include "platform/media/synth/SynthProvider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <stdlib.h>

namespace rack {
namespace {

using namespace plat::media;

constexpr uint32_t kRate = AudioEngine::kDefaultSampleRate;

// A folder of the test's own, gone with it.
class Folder {
public:
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "plinthtune-synth-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~Folder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The rack's MIDI deck through "Quavix Synth" into the playback file, on a manual clock: the
// engine renders in the file's batches of about 50 ms, as it does for a playback file.
class MidiPlayerOnSynthTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto timers = std::make_unique<ManualTimerService>(1000);
        m_timers = timers.get();
        m_engine = std::make_shared<AudioEngine>(*m_timers, std::make_unique<WavFileSink>(m_folder.file("deck.wav")), kRate,
                                                 AudioEngine::kDefaultBlockFrames, AudioEngine::kFileBatchMs);
        std::vector<std::unique_ptr<DeviceProvider>> providers;
        providers.push_back(std::make_unique<SynthProvider>(m_engine, std::string(SynthProvider::kDefaultSoundFont)));
        m_previous = Backend::install(std::make_unique<Backend>(std::move(timers), std::move(providers)));
        mid_Initialize();
        ASSERT_NE(mid_OpenOut(-1), 0);
    }

    void TearDown() override
    {
        mid_Stop();
        mid_CloseOut();
        mid_Terminate();
        m_engine.reset();
        Backend::install(std::move(m_previous));
    }

    // The file of hats, written into the test's folder; its path.
    std::string writeHiHats()
    {
        const std::string path = m_folder.file("eighths.mid");
        const std::vector<uint8_t> file = test::hiHatEighths();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        return path;
    }

    // Moves the clock by odd steps, so the engine's passes fall anywhere against the notes.
    // With a late wake, the clock moves past each step before the timers due in it run, as
    // on a busy machine where the player's thread wakes up to a step late. Between steps
    // between(moved) runs.
    template <class Between>
    void play(uint32_t ms, bool lateWakes, Between between)
    {
        for (uint32_t moved = 0; moved < ms; moved += 7) {
            if (lateWakes) {
                m_timers->manualClock().advance(7);
                m_timers->advance(0);
            } else {
                m_timers->advance(7);
            }
            plat::MessageLoop::current().pump();
            between(moved + 7);
        }
        m_engine->waitCaughtUp();
    }

    // Every hat of the file's passes from startMs, heard in the closed playback file.
    void expectHatsOnTheGrid(uint32_t startMs, uint32_t passes)
    {
        mid_Stop();
        mid_CloseOut();
        test::expectHatsOnTheGrid(m_folder.file("deck.wav"), *m_engine, startMs, 16 * passes);
    }

    Folder m_folder;
    ManualTimerService* m_timers = nullptr;
    std::shared_ptr<AudioEngine> m_engine;
    std::unique_ptr<Backend> m_previous;
};

TEST_F(MidiPlayerOnSynthTest, EveryHiHatOfTheFileSoundsWithin2MsOfItsTime)
{
    const std::string path = writeHiHats();
    const uint32_t startMs = m_timers->clock().nowMs();
    ASSERT_EQ(mid_Play(nullptr, path.c_str(), 0, 0, 1, 161), 1);
    play(4600, false, [](uint32_t) {});
    expectHatsOnTheGrid(startMs, 1);
}

// Each message has its place on the output's stream before its time, so a player's thread
// that wakes late sends nothing late.
TEST_F(MidiPlayerOnSynthTest, TheHatsKeepTheirTimeWhenThePlayerWakesLate)
{
    const std::string path = writeHiHats();
    const uint32_t startMs = m_timers->clock().nowMs();
    ASSERT_EQ(mid_Play(nullptr, path.c_str(), 0, 0, 1, 161), 1);
    play(4600, true, [](uint32_t) {});
    expectHatsOnTheGrid(startMs, 1);
}

// The file cued while it plays plays on from its end (250 ms after the last hat), so the
// passes join on the file's grid; the third pass, with nothing cued, ends the play.
TEST_F(MidiPlayerOnSynthTest, PassesOfTheFileJoinOnItsGridWhenThePlayerWakesLate)
{
    const std::string path = writeHiHats();
    const uint32_t startMs = m_timers->clock().nowMs();
    ASSERT_EQ(mid_Play(nullptr, path.c_str(), 0, 0, 1, 161), 1);
    play(12600, true, [&](uint32_t moved) {
        if (moved < 7800) {
            EXPECT_EQ(mid_PlayNext(path.c_str()), 1) << moved;
        }
    });
    EXPECT_FALSE(mid_IsPlaying());
    expectHatsOnTheGrid(startMs, 3);
}

}  // namespace
}  // namespace rack
