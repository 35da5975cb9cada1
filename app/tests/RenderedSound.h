#pragma once

// A WAV file the program's playback file holds, for the tests that listen to what it played.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

// A mono rendering, read from a WAV file the engine is still writing: the samples up to the
// end of what is in the file, whatever the header says yet.
struct RenderedSound {
    uint32_t rate = 0;
    std::vector<float> samples;

    static RenderedSound Read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        RenderedSound sound;
        const auto u32 = [&](size_t at) {
            return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
                   static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
                   static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
                   static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
        };
        if (bytes.size() < 12)
            return sound;
        uint16_t channels = 0;
        size_t at = 12;
        while (at + 8 <= bytes.size()) {
            const std::string id(bytes.data() + at, 4);
            const uint32_t size = u32(at + 4);
            if (id == "fmt " && at + 16 <= bytes.size()) {
                channels = static_cast<uint16_t>(static_cast<uint8_t>(bytes[at + 10]) | static_cast<uint8_t>(bytes[at + 11]) << 8);
                sound.rate = u32(at + 12);
            }
            if (id == "data") {
                at += 8;
                break;
            }
            at += 8 + size + (size & 1);
        }
        if (channels == 0)
            return sound;
        for (; at + 2u * channels <= bytes.size(); at += 2u * channels) {
            float sum = 0;
            for (uint16_t c = 0; c < channels; ++c) {
                const auto value = static_cast<int16_t>(static_cast<uint8_t>(bytes[at + 2 * c]) |
                                                        static_cast<uint8_t>(bytes[at + 2 * c + 1]) << 8);
                sum += value / 32768.0f;
            }
            sound.samples.push_back(sum / static_cast<float>(channels));
        }
        return sound;
    }

    size_t FrameAt(double seconds) const { return static_cast<size_t>(seconds * rate); }

    double Rms(double from, double to) const
    {
        const size_t first = std::min(FrameAt(from), samples.size()), last = std::min(FrameAt(to), samples.size());
        if (last <= first)
            return 0;
        double sum = 0;
        for (size_t i = first; i < last; ++i)
            sum += static_cast<double>(samples[i]) * samples[i];
        return std::sqrt(sum / static_cast<double>(last - first));
    }

    // The strength of one frequency between two times (a Goertzel filter).
    double Strength(double from, double to, double frequency) const
    {
        const size_t first = std::min(FrameAt(from), samples.size()), last = std::min(FrameAt(to), samples.size());
        const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / rate);
        double previous = 0, beforePrevious = 0;
        for (size_t i = first; i < last; ++i) {
            const double current = samples[i] + coefficient * previous - beforePrevious;
            beforePrevious = previous;
            previous = current;
        }
        return std::sqrt(previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious) /
               static_cast<double>(std::max<size_t>(1, last - first));
    }

    // The first time from `from` on where 10 ms of sound is louder than the threshold; -1 when
    // there is none.
    double OnsetAfter(double from, double threshold) const
    {
        for (double t = from; FrameAt(t + 0.01) <= samples.size(); t += 0.005) {
            if (Rms(t, t + 0.01) > threshold)
                return t;
        }
        return -1;
    }
};
