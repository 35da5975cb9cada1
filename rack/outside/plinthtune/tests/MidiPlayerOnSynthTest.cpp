#include "rack/outside/plinthtune/MidiPlayer.h"
#include "rack/outside/plinthtune/MidiPorts.h"

#include "platform/core/MessageLoop.h"
#include "platform/media/Backend.h"
#include "platform/media/ManualTimerService.h"
#include "platform/media/audio/AudioEngine.h"
#include "platform/media/file/WavFileSink.h"
#include "platform/media/synth/SynthProvider.h"
#include "platform/media/tests/WavTestFile.h"

#include <gtest/gtest.h>

#include <cmath>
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
constexpr long kFramesPerMs = kRate / 1000;

// A format 0 file at 96 ticks a quarter, 120 bpm: the drum channel dry, then a closed hi-hat
// on every eighth (250 ms apart) for two bars.
std::vector<uint8_t> hiHatEighths()
{
    std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0x00, 0xB9, 91, 0, 0x00, 0xB9, 93, 0};
    for (int eighth = 0; eighth < 16; ++eighth) {
        track.insert(track.end(), {0x00, 0x99, 42, 110});
        track.insert(track.end(), {0x30, 0x89, 42, 0});
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<uint8_t> smf = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
    for (int i = 3; i >= 0; --i)
        smf.push_back(uint8_t(track.size() >> (8 * i)));
    smf.insert(smf.end(), track.begin(), track.end());
    return smf;
}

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

    Folder m_folder;
    ManualTimerService* m_timers = nullptr;
    std::shared_ptr<AudioEngine> m_engine;
    std::unique_ptr<Backend> m_previous;
};

TEST_F(MidiPlayerOnSynthTest, EveryHiHatOfTheFileSoundsWithin2MsOfItsTime)
{
    const std::string path = m_folder.file("eighths.mid");
    const std::vector<uint8_t> file = hiHatEighths();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    const uint32_t startMs = m_timers->clock().nowMs();
    ASSERT_EQ(mid_Play(nullptr, path.c_str(), 0, 0, 1, 161), 1);
    // The clock moves by odd steps, so the engine's passes fall anywhere against the notes.
    for (uint32_t moved = 0; moved < 4600; moved += 7) {
        m_timers->advance(7);
        plat::MessageLoop::current().pump();
    }
    m_engine->waitCaughtUp();
    mid_Stop();
    mid_CloseOut();
    const auto wav = plat::media::test::readWav(m_folder.file("deck.wav"));
    ASSERT_TRUE(wav);
    std::vector<float> mono(wav->frames());
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (wav->sample(i, 0) + wav->sample(i, 1));
    for (uint32_t eighth = 0; eighth < 16; ++eighth) {
        const uint32_t at = startMs + 250 * eighth;
        SCOPED_TRACE(at - startMs);
        const auto frame = static_cast<long>(m_engine->frameAt(at));
        ASSERT_LT(static_cast<size_t>(frame + 120 * kFramesPerMs), mono.size());
        // The hat of the eighth before has died away 100 ms before this one (the first hat
        // comes as the file starts: what lies before the file's first frame is not looked at).
        float before = 0;
        for (long f = std::max(0L, frame - 100 * kFramesPerMs); f < frame - 10 * kFramesPerMs; ++f)
            before = std::max(before, std::fabs(mono[size_t(f)]));
        float peak = 0;
        for (long f = std::max(0L, frame - 10 * kFramesPerMs); f < frame + 120 * kFramesPerMs; ++f)
            peak = std::max(peak, std::fabs(mono[size_t(f)]));
        ASSERT_GT(peak, 8 * before) << "a hat is heard";
        long first = std::max(0L, frame - 10 * kFramesPerMs);
        while (std::fabs(mono[size_t(first)]) < peak / 8)
            ++first;
        EXPECT_LE(std::labs(first - frame), 2 * kFramesPerMs) << "heard " << double(first - frame) / kFramesPerMs << " ms off";
    }
}

}  // namespace
}  // namespace rack
