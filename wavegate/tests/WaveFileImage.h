/*
 * Helpers for tests that build RIFF WAVE images byte by byte, write them into a temporary folder
 * of the process's own, and stand in for a device host. WaveFileImage appends chunks to body, and
 * Bytes then puts the RIFF header and "WAVE" in front of them. Format and Ramp make the payloads
 * that Chunk or Fmt append. TempFolder removes its folder with all its files when destroyed, so
 * paths returned by Write stay valid only while it lives. RecordingHost answers host queries with
 * fixed values and keeps each notification code.
 */
#pragma once

#include "wavegate/CWGDeviceHost.h"
#include "wavegate/CWGStartSignals.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

// Builds RIFF WAVE images byte by byte, so a test can make foreign and broken files.
struct WaveFileImage {
    std::vector<uint8_t> body;   // what follows "WAVE" inside the RIFF chunk

    // Little-endian, low byte first: 0x1234 is written as 0x34 then 0x12.
    static void Put16(std::vector<uint8_t>& out, uint16_t v)
    {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    static void Put32(std::vector<uint8_t>& out, uint32_t v)
    {
        Put16(out, static_cast<uint16_t>(v));
        Put16(out, static_cast<uint16_t>(v >> 16));
    }
    static void PutId(std::vector<uint8_t>& out, const char* id)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(id[i]));
    }

    // A chunk with its pad byte; claimed overrides the size written in its header.
    WaveFileImage& Chunk(const char* id, const std::vector<uint8_t>& data, int64_t claimed = -1)
    {
        PutId(body, id);
        // Any negative claimed, the default -1 included, writes the true data size; other values
        // let a header lie about its chunk.
        Put32(body, claimed < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(claimed));
        body.insert(body.end(), data.begin(), data.end());
        // The pad byte keeps the next chunk on an even offset and is not counted in the size: 3
        // data bytes take 8 + 3 + 1 = 12 bytes of body.
        if (data.size() & 1)
            body.push_back(0);
        return *this;
    }

    static std::vector<uint8_t> Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                                       size_t bytes = 16, int64_t avgBytes = -1)
    {
        std::vector<uint8_t> f;
        // For 2 channels of 16 bits, align is 4 and, at 48000 Hz, the default average is 192000
        // bytes per second.
        const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
        Put16(f, tag);
        Put16(f, channels);
        Put32(f, rate);
        Put32(f, avgBytes < 0 ? rate * align : static_cast<uint32_t>(avgBytes));
        Put16(f, align);
        Put16(f, bits);
        // From 18 bytes on, the extension size counts the bytes past 18. The resize below fills
        // those bytes with zeros, and a size under 16 cuts the fields short.
        if (bytes >= 18)
            Put16(f, static_cast<uint16_t>(bytes - 18));
        f.resize(bytes, 0);
        return f;
    }

    WaveFileImage& Fmt(uint16_t channels, uint32_t rate, uint16_t bits, size_t bytes = 16)
    {
        return Chunk("fmt ", Format(1, channels, rate, bits, bytes));
    }

    static std::vector<uint8_t> Ramp(size_t n)
    {
        std::vector<uint8_t> d(n);
        // The byte values 3, 10, 17, … wrap at 256, so neighbouring bytes differ and a shifted or
        // lost byte shows.
        for (size_t i = 0; i < n; ++i)
            d[i] = static_cast<uint8_t>(i * 7 + 3);
        return d;
    }

    std::vector<uint8_t> Bytes(int64_t riffClaimed = -1) const
    {
        std::vector<uint8_t> out;
        PutId(out, "RIFF");
        // The RIFF size covers "WAVE" as well as the body, hence the 4; riffClaimed overrides it
        // the same way claimed does in Chunk.
        Put32(out, riffClaimed < 0 ? static_cast<uint32_t>(body.size() + 4) : static_cast<uint32_t>(riffClaimed));
        PutId(out, "WAVE");
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
};

// A folder of its own under the temporary folder, removed with everything in it.
struct TempFolder {
    std::filesystem::path path;
    explicit TempFolder(const std::string& name)
    {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        path = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        const std::string file = (path / name).string();
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    std::string File(const std::string& name) const { return (path / name).string(); }
};

// A device host that only records the codes it is told.
class RecordingHost : public CWGDeviceHost {
public:
    // Codes are kept in the order they arrive, duplicates included.
    void Notify(uint32_t code, uintptr_t, uintptr_t) override { codes.push_back(code); }
    uint32_t GetSyncMode() const override { return 0; }
    int GetPrefetchBufferCount() const override { return 2; }
    bool IsTimingDevice(const CWGDevice*) const override { return false; }
    bool PollForTimingDevice(const CWGDevice*) override { return false; }
    bool PolledBehindClock() const override { return false; }
    CWGStartSignals& GetStartSignals() override { return signals; }
    void ForwardRecordedData(CWGEventData*) override {}
    std::optional<plat::media::MediaTime> GetPlayStart() const override { return std::nullopt; }
    int MidiThruEnabled() const override { return 0; }
    int GetMidiThruDevice() const override { return 0; }
    int GetMidiThruChannel() const override { return -1; }
    void SendMidiMsg(int, uint32_t, int) override {}
    plat::WindowRef GetDriverWindow() const override { return {}; }
    int32_t GetPlayStartOffset() const override { return 0; }

    std::vector<uint32_t> codes;
    CWGStartSignals signals;
};
