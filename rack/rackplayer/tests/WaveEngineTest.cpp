/*
 * Drives the wave engine's playback and recording through the fixture's wave device and checks
 * what the device hears and what lands on the disk. SetUp points HOME at a fresh temporary folder,
 * starts the object store and then the engine, and makes a deck window whose class records every
 * command sent to it; TearDown undoes these in reverse order. makeWave writes 16-bit PCM files
 * whose sample values count up from 0, so any heard sample shows which part of the file it came
 * from. Each test moves the fixture's device with play or record calls, then calls advance or
 * deliver so the engine's poll timer and posted input messages run, and reads files back with
 * readFile and le32.
 */
#include "rack/outside/plinthbase/DiskSpace.h"
#include "rack/outside/plinthfx/StereoProcess.h"
#include "rack/outside/plinthstore/ObjectStore.h"
#include "rack/rackplayer/tests/RackFixture.h"
#include "rack/rackplayer/wave/WaveEngine.h"

#include "platform/core/UserPrompt.h"
#include "platform/media/file/FileProvider.h"
#include "platform/ui/tests/RecordingClass.h"
#include "platform/ui/rackwindow/Window.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/mount.h>

namespace rack {
namespace {

namespace fs = std::filesystem;
using plat::ui::kCommandMessage;

// Reads the whole file into bytes; a file that cannot be opened yields an empty vector.
std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Reads a little-endian 32-bit value at byte at; the caller needs at + 4 bytes in range. In a
// 44-byte wave header, offset 4 holds the RIFF form size and offset 40 holds the data chunk size.
uint32_t le32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

class WaveEngineTest : public test::RackFixture {
protected:
    void SetUp() override
    {
        RackFixture::SetUp();
        // mkdtemp replaces the XXXXXX in place, so pattern then holds the folder's path.
        std::string pattern = (fs::temp_directory_path() / "wave-engine-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        // An unset HOME is restored as an empty one.
        m_oldHome = getenv("HOME") ? getenv("HOME") : "";
        // With HOME in the temporary folder, the path the engine makes for an unnamed recording
        // lands there too, as the paused-recording test expects.
        setenv("HOME", m_folder.c_str(), 1);
        // The store starts before the engine and stops after it in TearDown.
        obj_Initialize();
        wdrv_Initialize();
        m_deck = plat::ui::Window::create(m_deckClass.name(), "deck", 0, QRect(0, 0, 10, 10), nullptr);
    }

    void TearDown() override
    {
        wdrv_Terminate();
        obj_Terminate();
        // Clears any disk space probe a test installed, so the next test sees the real disk.
        SetDiskSpaceProbe({});
        setenv("HOME", m_oldHome.c_str(), 1);
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
        RackFixture::TearDown();
    }

    // A wave file of 16-bit stereo frames counting up from 0, taken into the store.
    WaveRecord makeWave(int frames, uint16_t channels = 2, uint32_t rate = 22050)
    {
        std::vector<uint8_t> data;
        // One value per channel sample, i from 0 to frames * channels - 1, stored little-endian;
        // int16_t(i) wraps above 32767.
        for (int i = 0; i < frames * channels; ++i) {
            const auto value = int16_t(i);
            data.push_back(uint8_t(value & 0xFF));
            data.push_back(uint8_t(value >> 8));
        }
        std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F'};
        auto put32 = [&bytes](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(v >> (8 * i)));
        };
        auto put16 = [&bytes](uint16_t v) {
            bytes.push_back(uint8_t(v));
            bytes.push_back(uint8_t(v >> 8));
        };
        // The form size covers everything after these first 8 bytes: 36 header bytes plus the
        // data.
        put32(uint32_t(36 + data.size()));
        for (const char c : std::string("WAVEfmt "))
            bytes.push_back(uint8_t(c));
        // Format chunk of 16 bytes: tag 1 (PCM), channels, rate, bytes per second, block align,
        // bits. For 22050 Hz stereo this gives 88200 bytes per second and a block align of 4.
        put32(16);
        put16(1);
        put16(channels);
        put32(rate);
        put32(rate * channels * 2);
        put16(uint16_t(channels * 2));
        put16(16);
        for (const char c : std::string("data"))
            bytes.push_back(uint8_t(c));
        put32(uint32_t(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        // Each call numbers its file, so several waves can coexist in one test.
        const std::string path = m_folder + "/Generated " + std::to_string(++m_files) + ".wav";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        const int index = obj_LoadWave(nullptr, path.c_str());
        EXPECT_GE(index, 0);
        // Hands back a copy of the stored record, including the key the engine calls use.
        return *obj_GetWave(0, index);
    }

    // Only the command messages the deck received, in order.
    std::vector<plat::ui::test::Received> deckCommands() const { return m_deckClass.of(kCommandMessage, m_deck); }

    std::string m_folder;
    std::string m_oldHome;
    int m_files = 0;
    plat::ui::test::RecordingClass m_deckClass{"WaveEngineDeck"};
    plat::ui::Window* m_deck = nullptr;
};

TEST_F(WaveEngineTest, APlayedFileReachesTheOutputInOrderAndEndsWith161)
{
    // Three and a half buffers of 16,384 bytes: fewer than the five the engine queues.
    const int frames = 14336;
    const WaveRecord wave = makeWave(frames);
    // A sample count of 0 plays to the end, and 0 passes become one pass.
    ASSERT_EQ(wdrv_Play(m_deck, kWaveMapper, wave, 0, 0, 0, kWavePlayEnded), 0);
    // The length counts each channel's sample: 14336 frames of stereo is 28672.
    EXPECT_TRUE(wave.length == frames * 2);
    EXPECT_EQ(this->wave.outFormat.samplesPerSec, 22050u);
    // The speaker plays part of it; nothing has ended.
    this->wave.play(20000);
    // Buffer 0's 16384 bytes are within the 20000 heard, so the poll at 10 ms finds it played; no
    // end is sent yet.
    advance(20);
    EXPECT_TRUE(deckCommands().empty());
    WaveStatus status;
    ASSERT_EQ(wdrv_GetStatus(wave.key, status), 0);
    // The first buffer was found played at 10 ms; 10 ms of samples are due since.
    EXPECT_EQ(status.samplePosition, 16384 / 2 + 22050 * 2 * 10 / 1000);
    // The time of that position, the 10 ms due counted once.
    EXPECT_EQ(status.elapsedMs, 8633 * 1000 / 44100);
    EXPECT_EQ(status.channels, 2);
    EXPECT_EQ(status.fullScale, 32767);
    // Plays the rest; the polls then find buffers 1 to 3 played, and the last one ends the
    // playback.
    this->wave.playAll();
    advance(20);
    const std::vector<uint8_t>& heard = this->wave.heard;
    // 14336 frames of 4 bytes each, 57344 bytes, every one heard exactly once.
    ASSERT_EQ(heard.size(), size_t(frames) * 4);
    // Checks every 997th sample, spread over all four buffers.
    for (int i = 0; i < frames * 2; i += 997) {
        int16_t sample;
        std::memcpy(&sample, heard.data() + 2 * i, 2);
        ASSERT_EQ(sample, int16_t(i)) << i;
    }
    const auto commands = deckCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, kWavePlayEnded);
    // A playback's end command always carries 0.
    EXPECT_EQ(commands[0].lParam, 0);
    // The device was closed when the playback ended.
    EXPECT_FALSE(this->wave.outOpen);
    // The ended playback is no longer known, so its key finds nothing.
    EXPECT_EQ(wdrv_GetStatus(wave.key, status), kWaveFailed);
}

TEST_F(WaveEngineTest, RangesStartOnAMultipleOfFourAndRepeatForEachPass)
{
    const WaveRecord wave = makeWave(100);
    // 100 stereo frames are 200 samples, so start 200 is past the last sample and fails.
    EXPECT_EQ(wdrv_Play(m_deck, kWaveMapper, wave, 200, 0, 1, kWavePlayEnded), kWaveFailed);
    // Start 5 plays from sample 4; 8 samples, twice.
    ASSERT_EQ(wdrv_Play(m_deck, kWaveMapper, wave, 5, 8, 2, kWavePlayEnded), 0);
    this->wave.playAll();
    advance(20);
    std::vector<int16_t> samples(this->wave.heard.size() / 2);
    std::memcpy(samples.data(), this->wave.heard.data(), this->wave.heard.size());
    const std::vector<int16_t> once = {4, 5, 6, 7, 8, 9, 10, 11};
    std::vector<int16_t> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    // Bytes 8 to 23 of the data, once for each pass; each pass ends its buffer, so no buffer mixes
    // the two passes.
    EXPECT_EQ(samples, twice);
    // One notice, sent after both passes.
    EXPECT_EQ(deckCommands().size(), 1u);
}

TEST_F(WaveEngineTest, StoppingEndsPlaybackWithoutNoticeAndPauseKeepsTheRest)
{
    const WaveRecord wave = makeWave(12000);
    ASSERT_EQ(wdrv_Play(m_deck, kWaveMapper, wave, 0, 0, 1, kWavePlayEnded), 0);
    // 1000 bytes reach the speaker before the pause.
    this->wave.play(1000);
    // Pausing records the device's played count (1000) and stops the device.
    ASSERT_EQ(wdrv_Pause(wave.key, 1), 0);
    WaveStatus paused;
    ASSERT_EQ(wdrv_GetStatus(wave.key, paused), 0);
    this->wave.play(5000);
    // The stopped device plays nothing further.
    EXPECT_EQ(this->wave.heard.size(), 1000u);
    // Resuming queues buffer 0 again from byte 1000 on, then the other queued buffers whole.
    ASSERT_EQ(wdrv_Pause(wave.key, 0), 0);
    this->wave.playAll();
    advance(20);
    // Every byte is heard once, in order, across the pause.
    ASSERT_EQ(this->wave.heard.size(), 48000u);
    int16_t last;
    std::memcpy(&last, this->wave.heard.data() + 47998, 2);
    // 24000 values; the last one, 23999, sits at byte 47998.
    EXPECT_EQ(last, int16_t(23999));
    EXPECT_EQ(deckCommands().size(), 1u);

    ASSERT_EQ(wdrv_Play(m_deck, kWaveMapper, wave, 0, 0, 1, kWavePlayEnded), 0);
    // Stopping a playback answers its key; the second Stop finds nothing and answers -1.
    EXPECT_EQ(wdrv_Stop(wave.key), wave.key);
    EXPECT_EQ(wdrv_Stop(wave.key), -1);
    advance(20);
    // A stop sends no command, so the count stays at the one from the first playback.
    EXPECT_EQ(deckCommands().size(), 1u);
}

TEST_F(WaveEngineTest, ARecordingPausedThenStoppedIsAnEmptyWaveFileWithTheRightSizes)
{
    const int index = obj_NewWave(nullptr);
    WaveRecord wave = *obj_GetWave(0, index);
    // Starts paused (last argument 1): buffers return from the device, but nothing is written.
    ASSERT_EQ(wdrv_Record(m_deck, kWaveMapper, wave, kWaveRecordEnded, 1), 0);
    // The unnamed recording got a path in the music folder before the file was made.
    EXPECT_EQ(wave.path, m_folder + "/Music/Recording 001.wav");
    EXPECT_EQ(wave.name, wave.path);
    // A 44-byte header precedes the sound.
    EXPECT_EQ(wave.dataOffset, 44);
    // While paused the buffers circulate and nothing is written.
    ASSERT_TRUE(this->wave.record(std::vector<uint8_t>(44100 / 8 * 4, 7)));
    deliver();
    // The delivered buffer was queued again, so all five buffers are back with the device.
    EXPECT_EQ(this->wave.added.size(), 5u);
    // Stopping a recording answers the index of the wave loaded from its file.
    const int loaded = wdrv_Stop(wave.key);
    ASSERT_GE(loaded, 0);
    const std::vector<uint8_t> bytes = readFile(wave.path);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // A form size of 36 means no data: 0 + 36.
    EXPECT_EQ(le32(bytes, 4), 36u);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(le32(bytes, 40), 0u);
    EXPECT_FALSE(this->wave.inOpen);
    EXPECT_EQ(obj_GetState(0, obj_GetWave(0, loaded)), 1);
    // Stop ends the recording without sending the deck a command.
    EXPECT_TRUE(deckCommands().empty());
}

TEST_F(WaveEngineTest, WritingKeepsWhatWasRecordedAndTheDiskLimitEndsItWith162)
{
    // 2003000 bytes free less the 2000000 reserve leaves a limit of 3000 sound bytes.
    SetDiskSpaceProbe([](const std::string&) { return std::optional<uint64_t>(2000000 + 3000); });
    const int index = obj_NewWave(nullptr);
    WaveRecord wave = *obj_GetWave(0, index);
    // 8-bit mono: one byte per sample, so byte counts and sample counts are the same.
    wave.setFormat(WaveFormat::pcm(11025, 1, 8));
    ASSERT_EQ(wdrv_Record(m_deck, kWaveMapper, wave, kWaveRecordEnded, 1), 0);
    EXPECT_EQ(this->wave.inFormat.samplesPerSec, 11025u);
    // Unpausing starts the writing.
    ASSERT_EQ(wdrv_Pause(wave.key, 0), 0);
    // 1024-byte buffers (a slow format); the limit is 3,000 bytes.
    ASSERT_TRUE(this->wave.record(std::vector<uint8_t>(1024, 200)));
    ASSERT_TRUE(this->wave.record(std::vector<uint8_t>(1024, 60)));
    deliver();
    WaveStatus status;
    ASSERT_EQ(wdrv_GetStatus(wave.key, status), 0);
    // 2048 bytes written are 2048 samples; no clock time has passed since the last buffer.
    EXPECT_EQ(status.samplePosition, 2048);
    // The peaks come from the last buffer measured, of value 60; in 8-bit, 60 - 128 = -68, which
    // has magnitude 68.
    EXPECT_EQ(status.leftPeak, 68);
    // Only 952 bytes of room remain, so 952 bytes are written and the recording ends at the limit.
    ASSERT_TRUE(this->wave.record(std::vector<uint8_t>(1024, 128)));
    deliver();
    const auto commands = deckCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, kWaveRecordEnded);
    const WaveRecord* recorded = obj_GetWave(0, int(commands[0].lParam));
    ASSERT_NE(recorded, nullptr);
    // 3000 one-byte samples.
    EXPECT_EQ(recorded->length, 3000);
    const std::vector<uint8_t> bytes = readFile(wave.path);
    ASSERT_EQ(bytes.size(), 44u + 3000u);
    EXPECT_EQ(le32(bytes, 4), 3036u);
    EXPECT_EQ(le32(bytes, 40), 3000u);
    // The first byte of each of the first two buffers, in recording order.
    EXPECT_EQ(bytes[44], 200);
    EXPECT_EQ(bytes[44 + 1024], 60);
    ASSERT_FALSE(prompts.empty());
    // The limit's message was shown after the take was finished.
    EXPECT_NE(prompts.back().text.find("disk limit"), std::string::npos);
}

// A take cut short by a kill or a crash keeps what reached the disk: each second of sound the
// header is told the sound written so far, so the file as it lies on the disk mid-recording
// reads as that sound, not as an empty wave.
TEST_F(WaveEngineTest, ATakeOnTheDiskReadsAsItsSoundWhileItIsRecorded)
{
    const int index = obj_NewWave(nullptr);
    WaveRecord wave = *obj_GetWave(0, index);
    wave.setFormat(WaveFormat::pcm(11025, 1, 8));
    // Not paused: each buffer is written as it arrives.
    ASSERT_EQ(wdrv_Record(m_deck, kWaveMapper, wave, kWaveRecordEnded, 0), 0);
    // Two and a half seconds of sound, in the device's buffers.
    int64_t recorded = 0;
    // Records until 2.5 seconds (27562 bytes) have been delivered; each buffer gets its own value.
    for (uint8_t value = 1; recorded < 11025 * 5 / 2; ++value) {
        // The size of the buffer the device holds next, which is the engine's buffer size.
        const size_t size = this->wave.added.front().buffer.size();
        ASSERT_TRUE(this->wave.record(std::vector<uint8_t>(size, value)));
        deliver();
        recorded += int64_t(size);
    }
    // What a kill leaves: the file as the system holds it, without what the program buffers.
    const std::vector<uint8_t> onDisk = readFile(wave.path);
    ASSERT_GE(onDisk.size(), 44u);
    const uint32_t told = le32(onDisk, 40);
    // The header is told again after each 11025 bytes since it was last told, so after 2.5 seconds
    // it tells at least two seconds.
    EXPECT_GE(told, 2u * 11025u);
    // The sound is flushed before the sizes are written, so the header never tells more than the
    // file holds.
    EXPECT_LE(told, onDisk.size() - 44);
    EXPECT_EQ(le32(onDisk, 4), told + 36);
    const std::string left = m_folder + "/Left by a kill.wav";
    // A copy, so the store loads the file as it lies now, independent of the take still growing.
    fs::copy_file(wave.path, left);
    const int taken = obj_LoadWave(nullptr, left.c_str());
    ASSERT_GE(taken, 0);
    EXPECT_EQ(obj_GetWave(0, taken)->length, int32_t(told));

    const int loaded = wdrv_Stop(wave.key);
    ASSERT_GE(loaded, 0);
    const std::vector<uint8_t> whole = readFile(wave.path);
    // Once stopped, the header tells every byte recorded.
    ASSERT_EQ(whole.size(), 44u + uint64_t(recorded));
    EXPECT_EQ(le32(whole, 40), uint32_t(recorded));
    EXPECT_EQ(obj_GetWave(0, loaded)->length, int32_t(recorded));
}

// What the disk stops is finished before it is said: when the message shows, the header
// already tells the sound the file really holds, whole frames of it, and the wave taken
// has that sound.
class StoppedRecordingTest : public WaveEngineTest {
protected:
    // atMessage holds the file read inside the message hook, said holds the message's text, and
    // index holds the wave the deck was sent.
    struct Stopped {
        std::vector<uint8_t> atMessage;
        std::string said;
        int index = -1;
    };

    Stopped recordUntilStopped(const std::string& path)
    {
        Stopped stopped;
        // The hook runs while the message is being shown, so atMessage captures the file exactly
        // as it was at that moment.
        plat::UserPrompt::ScopedHook hook([&](const plat::UserPrompt::Message& message) {
            stopped.atMessage = readFile(path);
            stopped.said = message.text;
            return plat::UserPrompt::defaultAnswer(message);
        });
        WaveRecord wave = *obj_GetWave(0, obj_NewWave(nullptr));
        // 44100 Hz stereo 16-bit gives 22048-byte buffers.
        wave.setFormat(WaveFormat::pcm(44100, 2, 16));
        wave.name = wave.path = path;
        EXPECT_EQ(wdrv_Record(m_deck, kWaveMapper, wave, kWaveRecordEnded, 0), 0);
        // Feeds at most 20 buffers and stops once a message has been shown.
        for (int buffers = 0; buffers < 20 && stopped.said.empty(); ++buffers) {
            EXPECT_TRUE(this->wave.record(std::vector<uint8_t>(this->wave.added.front().buffer.size(), 0x11)));
            deliver();
        }
        const auto commands = deckCommands();
        EXPECT_EQ(commands.size(), 1u);
        if (!commands.empty())
            stopped.index = int(commands[0].lParam);
        return stopped;
    }

    // The header tells what the file holds, as the message found it and as it stays.
    static void expectTold(const Stopped& stopped, const std::vector<uint8_t>& file, uint32_t expected)
    {
        ASSERT_GE(stopped.atMessage.size(), 44u);
        EXPECT_EQ(stopped.atMessage, file);
        EXPECT_EQ(le32(file, 40), expected);
        EXPECT_EQ(le32(file, 4), expected + 36);
        const WaveRecord* taken = obj_GetWave(0, stopped.index);
        ASSERT_NE(taken, nullptr);
        // The length counts 2-byte samples.
        EXPECT_EQ(taken->length, int32_t(expected / 2));
    }
};

TEST_F(StoppedRecordingTest, TheDiskLimitIsSaidOnceTheTakeIsFinished)
{
    // A limit of 50000 bytes: two full buffers make 44096, and the third writes the 5904 that are
    // left.
    SetDiskSpaceProbe([](const std::string&) { return std::optional<uint64_t>(2000000 + 50000); });
    const std::string path = m_folder + "/Limited.wav";
    const Stopped stopped = recordUntilStopped(path);
    EXPECT_NE(stopped.said.find("disk limit"), std::string::npos) << stopped.said;
    const std::vector<uint8_t> file = readFile(path);
    EXPECT_EQ(file.size(), 44u + 50000u);
    expectTold(stopped, file, 50000);
}

TEST_F(StoppedRecordingTest, AfterAWriteErrorTheHeaderTellsWhatTheFileHolds)
{
    const std::string disk = m_folder + "/Small Disk";
    fs::create_directory(disk);
    // Mounting needs privileges; without them the test is skipped.
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no small disk can be mounted here: " << std::strerror(errno);
    }
    // Detaches the small disk when the scope ends, even when an assertion returns early.
    struct Unmount {
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
        std::string path;
    } unmount{disk};
    // The disk says it has room: the writes find out it has not.
    SetDiskSpaceProbe([](const std::string&) { return std::optional<uint64_t>(uint64_t(1) << 30); });
    const std::string path = disk + "/Full.wav";
    const Stopped stopped = recordUntilStopped(path);
    EXPECT_NE(stopped.said.find("Writing the recording failed"), std::string::npos) << stopped.said;
    const std::vector<uint8_t> file = readFile(path);
    ASSERT_GT(file.size(), 44u);
    // The header tells the whole 4-byte frames the file holds, dropping any partial frame after
    // the failed write.
    expectTold(stopped, file, uint32_t((file.size() - 44) / 4 * 4));
}

TEST_F(WaveEngineTest, RecordingsAreRefusedWithoutRoomOrOnAReadOnlyFile)
{
    // Exactly the reserve is free, so the limit is 0 and the recording is refused with a message.
    SetDiskSpaceProbe([](const std::string&) { return std::optional<uint64_t>(2000000); });
    WaveRecord wave = *obj_GetWave(0, obj_NewWave(nullptr));
    // The refusal comes before any input device is opened.
    EXPECT_EQ(wdrv_Record(m_deck, kWaveMapper, wave, kWaveRecordEnded, 1), kWaveFailed);
    EXPECT_FALSE(this->wave.inOpen);
    ASSERT_EQ(prompts.size(), 1u);
    // A disk with more room than 32 bits count is never full.
    SetDiskSpaceProbe([](const std::string&) { return std::optional<uint64_t>(uint64_t(6) << 30); });
    const std::string locked = m_folder + "/Locked.wav";
    std::ofstream(locked) << "x";
    // With only owner read permission, the existing file counts as read-only.
    fs::permissions(locked, fs::perms::owner_read);
    wave.name = wave.path = locked;
    EXPECT_EQ(wdrv_Record(m_deck, kWaveMapper, wave, kWaveRecordEnded, 1), kWaveFailed);
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_NE(prompts[1].text.find("read-only"), std::string::npos);
    wave.name = wave.path = m_folder + "/Free.wav";
    // The same record, now pointing at a writable path, records.
    EXPECT_EQ(wdrv_Record(m_deck, kWaveMapper, wave, kWaveRecordEnded, 1), 0);
    EXPECT_GE(wdrv_Stop(wave.key), 0);
}

// A recording that cannot start says why: the deck that asked only hears that it failed.
TEST_F(WaveEngineTest, ARecordingThatCannotStartIsSaidAndLeavesNothingOpen)
{
    SetDiskSpaceProbe([](const std::string&) { return std::optional<uint64_t>(uint64_t(1) << 30); });
    struct Case {
        const char* what;
        bool inputRefuses;
        std::string path;
        const char* said;
    };
    const Case cases[] = {
        {"the input does not open", true, m_folder + "/Take.wav", "input device"},
        {"the file cannot be made", false, m_folder + "/no such folder/Take.wav", "cannot be written"},
    };
    for (const Case& c : cases) {
        // Names the case in any failure inside this iteration.
        SCOPED_TRACE(c.what);
        prompts.clear();
        // Here wave is the fixture's device member; the local record is named record.
        wave.inRefuses = c.inputRefuses;
        WaveRecord record = *obj_GetWave(0, obj_NewWave(nullptr));
        record.name = record.path = c.path;
        EXPECT_EQ(wdrv_Record(m_deck, kWaveMapper, record, kWaveRecordEnded, 1), kWaveFailed);
        EXPECT_FALSE(wave.inOpen);
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_NE(prompts[0].text.find(c.said), std::string::npos) << prompts[0].text;
        EXPECT_EQ(prompts[0].caption, "Recording");
        // Empties the record made for this case before the next one.
        obj_EmptyWave(1, record.key);
    }
}

TEST_F(WaveEngineTest, FormatsFitByTheSamplerSettingsOrTheStandardFormats)
{
    struct Case {
        const char* variable;
        const char* max;
        uint32_t rate;
        uint16_t channels;
        uint16_t deviceChannels;
        bool fits;
    };
    const Case cases[] = {
        {"Yes", "44100", 44100, 2, 2, true},
        {"Yes", "44100", 48000, 2, 2, false},
        {"Yes", "48000", 48000, 2, 2, true},
        {"Yes", "48000", 8000, 1, 2, false},   // below SamplerMin
        {"Yes", "48000", 22050, 2, 1, false},  // more channels than the device
        {"No", "96000", 48000, 2, 2, false},   // not a standard rate
        {"No", "96000", 22050, 1, 2, true},
    };
    for (const Case& c : cases) {
        // SetUp already initialized the engine once, so this Terminate is the last one and the
        // next Initialize reads the settings again.
        wdrv_Terminate();
        PlinthProfile::setString("Wave", "SamplerVariable", c.variable);
        PlinthProfile::setString("Wave", "SamplerMax", c.max);
        wdrv_Initialize();
        // The device offers at most 48000 Hz and deviceChannels channels.
        EXPECT_EQ(wdrv_FormatFits(WaveFormat::pcm(c.rate, c.channels, 16), 48000, c.deviceChannels), c.fits)
            << c.variable << " " << c.max << " " << c.rate;
    }
    // The device has one channel, so every stereo entry fails, and 44100 is above the device's
    // rate; 22050 Hz mono 16-bit is the first entry that fits.
    const WaveFormat best = wdrv_BestInputFormat(22050, 1);
    EXPECT_EQ(best.samplesPerSec, 22050u);
    EXPECT_EQ(best.channels, 1);
    EXPECT_EQ(best.bitsPerSample, 16);
    // No standard rate is at or below 8000, so the fixed 11025 Hz mono 8-bit fallback comes back.
    EXPECT_EQ(wdrv_BestInputFormat(8000, 2).samplesPerSec, 11025u);
}

TEST_F(WaveEngineTest, RecordsWhatTheFileBackedInputHearsAtThePaceOfTheClock)
{
    // The platform's file-backed input plays a generated file as its microphone.
    const WaveRecord source = makeWave(22050);
    // The clock starts at 0 ms and moves only when advance is called.
    auto timers = std::make_unique<plat::media::ManualTimerService>(0);
    plat::media::ManualTimerService& clock = *timers;
    std::vector<std::unique_ptr<plat::media::DeviceProvider>> providers;
    providers.push_back(std::make_unique<plat::media::FileProvider>(clock, source.path));
    // Installs a backend whose only device reads the generated file, timed by this clock.
    plat::media::Backend::install(std::make_unique<plat::media::Backend>(std::move(timers), std::move(providers)));

    const int index = obj_NewWave(nullptr);
    WaveRecord wave = *obj_GetWave(0, index);
    wave.setFormat(WaveFormat::pcm(22050, 2, 16));
    ASSERT_EQ(wdrv_Record(m_deck, kWaveMapper, wave, kWaveRecordEnded, 1), 0);
    // An eighth of a second paused: heard, not kept.
    clock.advance(125);
    deliver();
    ASSERT_EQ(wdrv_Pause(wave.key, 0), 0);
    // 250 ms is two buffers of 11024 bytes (88200 bytes per second divided by 8, rounded down to a
    // multiple of 16).
    clock.advance(250);
    deliver();
    const int loaded = wdrv_Stop(wave.key);
    ASSERT_GE(loaded, 0);
    const std::vector<uint8_t> recorded = readFile(wave.path);
    const std::vector<uint8_t> original = readFile(source.path);
    const uint32_t dataBytes = le32(recorded, 40);
    // Two whole buffers of 11,024 bytes were written after the resume.
    EXPECT_EQ(dataBytes, 2u * 11024u);
    ASSERT_EQ(recorded.size(), 44u + dataBytes);
    EXPECT_EQ(le32(recorded, 4), dataBytes + 36);
    // The recording matches the source after the one buffer that was heard while paused.
    EXPECT_TRUE(std::equal(recorded.begin() + 44, recorded.end(), original.begin() + 44 + 11024));
    EXPECT_EQ(obj_GetWave(0, loaded)->length, int32_t(dataBytes / 2));
}

TEST_F(WaveEngineTest, StereoPlaybackGoesThroughTheMixerLevels)
{
    const WaveRecord wave = makeWave(4);
    // The levels in force when Play fills the buffers are the ones applied.
    aqx_SetLevels(50, 0);
    ASSERT_EQ(wdrv_Play(m_deck, kWaveMapper, wave, 0, 0, 1, kWavePlayEnded), 0);
    // The whole 16-byte wave was already filled and processed inside wdrv_Play, so this later
    // level change cannot reach it.
    aqx_SetLevels(100, 0);
    this->wave.playAll();
    advance(20);
    std::vector<int16_t> samples(this->wave.heard.size() / 2);
    std::memcpy(samples.data(), this->wave.heard.data(), this->wave.heard.size());
    EXPECT_EQ(samples, (std::vector<int16_t>{0, 0, 1, 1, 2, 2, 3, 3}));
}

}  // namespace
}  // namespace rack
