#pragma once

// A file of hi-hat eighths and how its hats are found in a playback file, for the tests
// that play it through "Quavix Synth".

#include "platform/media/audio/AudioEngine.h"
#include "platform/media/tests/WavTestFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace rack::test {

// A format 0 file at 96 ticks a quarter, 120 bpm: the drum channel dry, then a closed hi-hat
// on every eighth (250 ms apart) for two bars.
inline std::vector<uint8_t> hiHatEighths()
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

// Every hat of the eighths from startMs on (the file's passes one after the other) is heard
// in the playback file at path within 2 ms of its time.
inline void expectHatsOnTheGrid(const std::string& path, const plat::media::AudioEngine& engine, uint32_t startMs,
                                uint32_t hats)
{
    const long framesPerMs = long(engine.sampleRate() / 1000);
    const auto wav = plat::media::test::readWav(path);
    ASSERT_TRUE(wav);
    std::vector<float> mono(wav->frames());
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (wav->sample(i, 0) + wav->sample(i, 1));
    for (uint32_t eighth = 0; eighth < hats; ++eighth) {
        const uint32_t at = startMs + 250 * eighth;
        SCOPED_TRACE(at - startMs);
        const auto frame = static_cast<long>(engine.frameAt(at));
        ASSERT_LT(static_cast<size_t>(frame + 120 * framesPerMs), mono.size());
        // The hat of the eighth before has died away 100 ms before this one (the first hat
        // comes as the file starts: what lies before the file's first frame is not looked at).
        float before = 0;
        for (long f = std::max(0L, frame - 100 * framesPerMs); f < frame - 10 * framesPerMs; ++f)
            before = std::max(before, std::fabs(mono[size_t(f)]));
        float peak = 0;
        for (long f = std::max(0L, frame - 10 * framesPerMs); f < frame + 120 * framesPerMs; ++f)
            peak = std::max(peak, std::fabs(mono[size_t(f)]));
        ASSERT_GT(peak, 8 * before) << "a hat is heard";
        long first = std::max(0L, frame - 10 * framesPerMs);
        while (std::fabs(mono[size_t(first)]) < peak / 8)
            ++first;
        EXPECT_LE(std::labs(first - frame), 2 * framesPerMs) << "heard " << double(first - frame) / framesPerMs << " ms off";
    }
}

}  // namespace rack::test
