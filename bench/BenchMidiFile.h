#pragma once

// Standard MIDI Files of many tracks, made in memory for the benchmarks that read them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace benchmidi {

// Appends value as a variable-length quantity.
inline void putVarLength(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[4];
    int count = 0;
    bytes[count++] = value & 0x7F;
    while ((value >>= 7) > 0)
        bytes[count++] = static_cast<uint8_t>(0x80 | (value & 0x7F));
    while (count > 0)
        out.push_back(bytes[--count]);
}

// A format 1 file at 480 ticks a quarter: a conductor chunk with a tempo, and `tracks` chunks,
// the events of each made by events(track), tracks counted from 1.
inline std::vector<uint8_t> formatOneFile(int tracks, const std::function<std::vector<uint8_t>(int)>& events)
{
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, static_cast<uint8_t>((tracks + 1) >> 8),
                                 static_cast<uint8_t>(tracks + 1), 0x01, 0xE0};
    const auto chunk = [&file](const std::vector<uint8_t>& chunkEvents) {
        const uint32_t size = static_cast<uint32_t>(chunkEvents.size());
        file.insert(file.end(), {'M', 'T', 'r', 'k', static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                                 static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)});
        file.insert(file.end(), chunkEvents.begin(), chunkEvents.end());
    };
    chunk({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00});
    for (int track = 1; track <= tracks; ++track)
        chunk(events(track));
    return file;
}

// A format 1 file of a conductor chunk and `tracks` chunks of `notes` notes each, one a beat, on
// the sixteen channels in turn, each chunk named "T<number>" where `named`: every track plays at
// the same beats, so each one's notes lie among the notes of all the others.
inline std::vector<uint8_t> notesOverTracksFile(int tracks, int notes, bool named)
{
    return formatOneFile(tracks, [notes, named](int track) {
        const uint8_t channel = static_cast<uint8_t>(track % 16);
        std::vector<uint8_t> events;
        if (named) {
            const std::string name = "T" + std::to_string(track);
            events = {0x00, 0xFF, 0x03, static_cast<uint8_t>(name.size())};
            for (const char letter : name)
                events.push_back(static_cast<uint8_t>(letter));
        }
        for (int note = 0; note < notes; ++note) {
            const uint8_t key = static_cast<uint8_t>(36 + (track + note) % 48);
            putVarLength(events, note == 0 ? 0 : 240);
            events.insert(events.end(), {static_cast<uint8_t>(0x90 | channel), key, 0x64});
            putVarLength(events, 240);
            events.insert(events.end(), {static_cast<uint8_t>(0x80 | channel), key, 0x00});
        }
        events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
        return events;
    });
}

}  // namespace benchmidi
