#include "platform/media/ManualTimerService.h"
#include "platform/media/MediaError.h"
#include "platform/media/audio/AudioEngine.h"
#include "platform/media/file/WavFileSink.h"
#include "platform/media/synth/SynthMidiOutPort.h"
#include "platform/media/synth/SynthProvider.h"
#include "platform/media/tests/SynthTestSupport.h"
#include "platform/media/tests/WavTestFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>

namespace plat::media {
namespace {

using namespace test;

const std::string kFont(SynthProvider::kDefaultSoundFont);
constexpr uint32_t kRate = 48000;
constexpr long kFramesPerMs = kRate / 1000;
// How long a test waits for what the engine's thread does at once.
constexpr std::chrono::seconds kPatience(30);

std::vector<float> monoOf(const WavContents& wav)
{
    std::vector<float> mono(wav.frames());
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (wav.sample(i, 0) + wav.sample(i, 1));
    return mono;
}

// The first frame at or after `from` where a note of the dry organ starts: the organ sounds
// at full strength (about 0.11) within its first period, well above what is left of the
// note before it once that was cut off.
size_t firstSound(const std::vector<float>& mono, size_t from)
{
    while (from < mono.size() && std::fabs(mono[from]) < 0.04f)
        ++from;
    return from;
}

// "Quavix Synth" on a manual clock, writing into a WAV file as the playback file does.
struct SynthOnFile {
    explicit SynthOnFile(uint32_t batchMs)
        : path(folder.file("synth.wav")),
          engine(std::make_shared<AudioEngine>(timers, std::make_unique<WavFileSink>(path), kRate,
                                               AudioEngine::kDefaultBlockFrames, batchMs)),
          provider(engine, kFont),
          port(provider.createMidiOut(0))
    {
    }

    std::vector<float> finish()
    {
        EXPECT_EQ(port->close(), kOk);
        const auto wav = readWav(path);
        EXPECT_TRUE(wav);
        return wav ? monoOf(*wav) : std::vector<float>{};
    }

    TempFolder folder;
    std::string path;
    ManualTimerService timers;
    std::shared_ptr<AudioEngine> engine;
    SynthProvider provider;
    std::unique_ptr<MidiOutPort> port;
    RecordingEvents events;
};

// Messages sent for "now", as a file player or MIDI thru sends them, sound at the moment they
// were sent, to the frame, however long the engine's passes are: in passes of a block and in
// the playback file's batches of about 50 ms alike.
TEST(SynthTimingTest, AMessageSentNowSoundsAtTheMomentItWasSent)
{
    for (const uint32_t batchMs : {0u, AudioEngine::kFileBatchMs}) {
        SCOPED_TRACE(batchMs);
        SynthOnFile synth(batchMs);
        ASSERT_TRUE(synth.port);
        ASSERT_EQ(synth.port->open(&synth.events), kOk);
        // A dry organ: its sound starts at full strength.
        for (const uint32_t message : {0x10C0u, controller(0, 91, 0), controller(0, 93, 0)})
            ASSERT_EQ(synth.port->shortMsg(message), kOk);
        // Eighths at 120 bpm, pushed off the round times, as a hi-hat line comes.
        std::vector<uint32_t> sent;
        uint32_t now = 0;
        for (uint32_t i = 0; i < 12; ++i) {
            const uint32_t at = 200 + 250 * i + (i * 7) % 23;
            synth.timers.advance(at - now);
            now = at;
            sent.push_back(synth.timers.clock().nowMs());
            ASSERT_EQ(synth.port->shortMsg(noteOn(0, 79 + static_cast<int>(i % 5), 110)), kOk);
            synth.timers.advance(120);
            now += 120;
            ASSERT_EQ(synth.port->shortMsg(controller(0, 120, 0)), kOk);  // all sound off
        }
        synth.timers.advance(500);
        synth.engine->waitCaughtUp();
        const auto mono = synth.finish();
        ASSERT_FALSE(mono.empty());
        for (const uint32_t at : sent) {
            SCOPED_TRACE(at);
            const auto frame = static_cast<long>(synth.engine->frameAt(at));
            const auto first = static_cast<long>(firstSound(mono, static_cast<size_t>(frame - 100 * kFramesPerMs)));
            // Within 2 ms: the synthesizer's 64-frame block nearest the frame, and the part of
            // a period the sound takes to rise.
            EXPECT_LE(std::labs(first - frame), 2 * kFramesPerMs);
        }
    }
}

// A stall (a stopped process, a machine asleep): the clock moves on 2 s while nothing runs.
// The blocks of the stream that come in afterwards are late; they keep their places on the
// stream's time line, so the stream's time stays the clock's and what follows sounds at its
// time, and the port says once how late the stream ran.
class LateEvents final : public MidiOutPort::Events {
public:
    void done(uintptr_t user) override { recording.done(user); }
    void marker(uintptr_t user, size_t offset) override { recording.marker(user, offset); }
    void underrun(uintptr_t user, uint32_t lateMs) override
    {
        std::lock_guard lock(mutex);
        underruns.emplace_back(user, lateMs);
    }

    RecordingEvents recording;
    std::mutex mutex;
    std::vector<std::pair<uintptr_t, uint32_t>> underruns;
};

TEST(SynthTimingTest, BlocksThatComeLateAfterAStallKeepTheirPlaceOnTheStream)
{
    LateEvents events;   // outlives the port
    // Block by block: a block has come back once the clock has passed its end.
    SynthOnFile synth(0);
    ASSERT_TRUE(synth.port);
    ASSERT_EQ(synth.port->open(&events), kOk);
    std::vector<TimedMessage> messages{{0, 0x10C0}, {0, controller(0, 91, 0)}, {0, controller(0, 93, 0)}};
    const std::vector<uint32_t> notes{500, 3550, 4230};
    for (const uint32_t at : notes) {
        messages.push_back({at, noteOn(0, 79, 110)});
        messages.push_back({at + 150, controller(0, 120, 0)});
    }
    std::vector<std::vector<uint32_t>> blocks;
    for (uint32_t at = 0; at < 5000; at += 100)
        blocks.push_back(blockWords(messages, at, 100));
    size_t queued = 0;
    const auto queueUpTo = [&](size_t count) {
        for (; queued < count; ++queued)
            ASSERT_EQ(synth.port->queue({blocks[queued], queued + 1}), kOk);
    };
    // As the device manager keeps it: the block playing and two more.
    queueUpTo(3);
    ASSERT_EQ(synth.port->restart(), kOk);
    for (uint32_t t = 0; t < 1000; t += 100) {
        synth.timers.advance(100);
        synth.engine->waitCaughtUp();
        ASSERT_TRUE(events.recording.waitForDone(queued - 3, kPatience)) << "block " << queued - 2 << " did not come back";
        queueUpTo(queued + 1);
    }
    // The stall: the clock runs on 2 s with nothing rendered and nothing queued.
    synth.timers.manualClock().advance(2000);
    synth.timers.advance(1);
    synth.engine->waitCaughtUp();
    ASSERT_TRUE(events.recording.waitForDone(queued, kPatience)) << "the blocks before the stall did not come back";
    // The device manager, resumed, writes the slices it missed at once, then goes on.
    queueUpTo(static_cast<size_t>(3001 / 100 + 3));
    for (uint32_t t = 3001; t < 4900; t += 100) {
        synth.timers.advance(100);
        synth.engine->waitCaughtUp();
        ASSERT_TRUE(events.recording.waitForDone(queued - 3, kPatience)) << "block " << queued - 2 << " did not come back";
        queueUpTo(std::min(blocks.size(), queued + 1));
    }
    synth.timers.advance(200);
    synth.engine->waitCaughtUp();
    const auto mono = synth.finish();
    ASSERT_FALSE(mono.empty());
    // The notes after the stall sound at their times on the stream, which is the clock's.
    for (const uint32_t at : {notes[1], notes[2]}) {
        SCOPED_TRACE(at);
        const auto frame = static_cast<long>(synth.engine->frameAt(at));
        const auto first = static_cast<long>(firstSound(mono, static_cast<size_t>(frame - 300 * kFramesPerMs)));
        EXPECT_LE(std::labs(first - frame), 2 * kFramesPerMs);
    }
    std::lock_guard lock(events.mutex);
    ASSERT_EQ(events.underruns.size(), 1u);
    EXPECT_EQ(events.underruns[0].first, 14u);   // the first block after the stall: [1300, 1400)
    // Taken where the engine had rendered to, up to a block before the clock.
    EXPECT_LE(events.underruns[0].second, 3001u - 1300u);
    EXPECT_GE(events.underruns[0].second, 3001u - 1300u - 6);
}

}  // namespace
}  // namespace plat::media
