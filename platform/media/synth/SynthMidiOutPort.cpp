/*
 * Drives a FluidSynth instance from inside the audio engine's render passes, as a MIDI output
 * port. Control calls such as queue, restart, pause, stop, shortMsg and longMsg only check their
 * input and push a Command onto a single-producer queue under m_controlMutex. render() on the
 * audio thread takes each command when its frame comes due, keeps a ring of active blocks, and
 * applies their events at frames worked out from m_origin and the sample rate. Whatever the client
 * must hear about, and any memory to free, goes back as a Notice on a second queue, which
 * runCallbacks() drains on the port's own thread after render() raises m_signal.
 */
#include "platform/media/synth/SynthMidiOutPort.h"

#include "platform/core/AltSignalStack.h"
#include "platform/media/MediaError.h"
#include "platform/media/StreamScheduler.h"
#include "platform/media/synth/FluidSynthInstance.h"

#include <algorithm>
#include <cmath>

namespace plat::media {

namespace {

// Splits a stream code word: the kind bits are compared with kStreamShortMessage, and for a long
// event the low 24 bits give the parameter length in bytes.
constexpr uint32_t kKindMask = 0x3F000000u;
constexpr uint32_t kParamBytesMask = 0x00FFFFFFu;

}  // namespace

SynthMidiOutPort::SynthMidiOutPort(AudioEngine& engine, FluidSynthInstance& synth) : m_engine(engine), m_synth(synth) {}

SynthMidiOutPort::~SynthMidiOutPort()
{
    close();
}

std::string SynthMidiOutPort::errorText(int error) const
{
    return mediaErrorText(error);
}

int SynthMidiOutPort::open(Events* events)
{
    std::lock_guard lock(m_controlMutex);
    if (m_open)
        return kErrorAllocated;
    if (!m_synth.ok())
        return kErrorNotEnabled;
    m_events = events;
    m_activeHead = 0;
    m_activeCount = 0;
    m_running = false;
    m_origin = 0;
    m_pausedAt = 0;
    m_timelineEndMs = 0;
    m_anchored = false;
    m_underrun = false;
    m_silentFrames = 0;
    // The scratch buffers are sized to the largest pass the engine renders, so render() fills
    // frames [0, frames) of them without allocating on the audio thread.
    m_left.assign(m_engine.maxPassFrames(), 0.0f);
    m_right.assign(m_engine.maxPassFrames(), 0.0f);
    m_quit.store(false);
    m_signal.store(0);
    // The callback thread starts before the port becomes a source, so notices from the very first
    // pass already have a reader.
    m_callbackThread = std::thread([this] {
        const plat::AltSignalStack altStack;
        runCallbacks();
    });
    // If the engine refuses the source, the thread is told to quit and joined, and the port stays
    // closed with the engine's error returned.
    if (const int error = m_engine.addSource(*this)) {
        m_quit.store(true);
        m_signal.store(1);
        m_signal.notify_one();
        m_callbackThread.join();
        return error;
    }
    m_open = true;
    return kOk;
}

int SynthMidiOutPort::close()
{
    std::lock_guard lock(m_controlMutex);
    if (!m_open)
        return kErrorInvalidHandle;
    // From here on the audio thread leaves the port alone.
    m_engine.removeSource(*this);
    // Quit is stored before the signal, so the woken callback thread drains every notice already
    // posted and returns; after the join, every done() for those notices has already been
    // delivered.
    m_quit.store(true);
    m_signal.store(1);
    m_signal.notify_one();
    m_callbackThread.join();
    // Blocks still playing or still on their way are returned, in queue order, as a driver
    // does before it closes.
    for (; m_activeCount > 0; --m_activeCount, ++m_activeHead) {
        Block* block = m_active[m_activeHead % kActiveBlocks];
        if (m_events)
            m_events->done(block->user);
        delete block;
    }
    // Commands never taken come back after the active blocks, their blocks reported through
    // done(). A longMsg copy is freed here; for other kinds, bytes is null and the delete does
    // nothing.
    Command command{};
    while (m_commands.pop(command)) {
        if (command.block) {
            if (m_events)
                m_events->done(command.block->user);
            delete command.block;
        }
        delete command.bytes;
    }
    // Every block has now been returned or deleted, so the count of blocks out starts again from
    // zero.
    m_outstanding.store(0);
    m_synth.reset();
    m_open = false;
    return kOk;
}

int SynthMidiOutPort::push(const Command& command)
{
    // The mutex turns the many control callers into the single producer that m_commands needs. A
    // full queue gives kErrorNotReady, and the caller still owns what it allocated.
    std::lock_guard lock(m_controlMutex);
    if (!m_open)
        return kErrorInvalidHandle;
    return m_commands.push(command) ? kOk : kErrorNotReady;
}

int SynthMidiOutPort::queue(const StreamBlock& streamBlock)
{
    uint32_t duration = 0;
    if (!StreamScheduler::validate(streamBlock.words, duration))
        return kErrorInvalidParam;
    auto block = std::make_unique<Block>();
    block->user = streamBlock.user;
    block->durationMs = duration;
    const auto& words = streamBlock.words;
    uint32_t time = 0;
    // Each event is a delta word, one more word, the code word, then its parameters rounded up to
    // whole words. A long event with 5 bytes takes (5+3)/4 = 2 words, so i advances by 5.
    for (size_t i = 0; i < words.size();) {
        // Times accumulate from the deltas, so an event that is dropped below still moves every
        // later event.
        time += words[i];
        const uint32_t code = words[i + 2];
        const size_t paramWords = (code & kStreamLongFlag) ? ((code & kParamBytesMask) + 3) / 4 : 0;
        Event event{time, 0, 0, 0, static_cast<uint32_t>(i), (code & kStreamCallbackFlag) != 0};
        if ((code & kKindMask) == kStreamShortMessage) {
            if (code & kStreamLongFlag) {
                event.sysexOffset = static_cast<uint32_t>(block->bytes.size());
                event.sysexLength = code & kParamBytesMask;
                for (uint32_t b = 0; b < event.sysexLength; ++b)
                    block->bytes.push_back(static_cast<uint8_t>(words[i + 3 + b / 4] >> (8 * (b % 4))));
            } else {
                event.packed = code & 0x00FFFFFFu;
            }
        }
        // An event of another kind, or a short message packed as 0, is kept only if it carries a
        // callback marker.
        if (event.packed || event.sysexLength || event.marker)
            block->events.push_back(event);
        i += 3 + paramWords;
    }
    // The audio thread has room for every block not yet returned, so a queued block never
    // waits there in front of a later restart or stop.
    if (m_outstanding.fetch_add(1) >= kMaxQueuedBlocks) {
        m_outstanding.fetch_sub(1);
        return kErrorNoMemory;
    }
    // The command owns the block from here; if push fails it comes back, is deleted here, and its
    // reservation is released.
    Block* raw = block.release();
    const int error = push({Command::Kind::queue, 0, raw, nullptr, 0});
    if (error) {
        m_outstanding.fetch_sub(1);
        delete raw;
    }
    return error;
}

int SynthMidiOutPort::restart()
{
    return push({Command::Kind::restart, m_engine.clock().nowMs(), nullptr, nullptr, 0});
}

int SynthMidiOutPort::restartAt(MediaTime at)
{
    const MediaTime now = m_engine.clock().now();
    // A time after now is clamped to now; the restart travels in value as clock milliseconds.
    return push({Command::Kind::restart, (at > now ? now : at).ms(), nullptr, nullptr, 0});
}

int SynthMidiOutPort::pause()
{
    return push({Command::Kind::pause, 0, nullptr, nullptr, 0});
}

int SynthMidiOutPort::stop()
{
    return push({Command::Kind::stop, 0, nullptr, nullptr, 0});
}

int SynthMidiOutPort::shortMsg(uint32_t packed)
{
    if (StreamScheduler::shortMessageLength(static_cast<uint8_t>(packed)) == 0)
        return kErrorInvalidParam;
    return push({Command::Kind::shortMsg, packed, nullptr, nullptr, m_engine.clock().nowNs()});
}

int SynthMidiOutPort::longMsg(std::span<const uint8_t> bytes)
{
    // A system-exclusive message must be at least F0 and F7. The bytes are copied to the heap, and
    // the copy returns in a release notice to be freed on the callback thread.
    if (bytes.size() < 2 || bytes.front() != 0xF0 || bytes.back() != 0xF7)
        return kErrorInvalidParam;
    auto* copy = new std::vector<uint8_t>(bytes.begin(), bytes.end());
    const int error = push({Command::Kind::longMsg, 0, nullptr, copy, m_engine.clock().nowNs()});
    if (error)
        delete copy;
    return error;
}

// ---- The audio thread ----

namespace {

uint64_t msToFrames(uint64_t ms, uint32_t rate)
{
    // Rounds to the nearest frame: at 44100 Hz, 1 ms gives (44100+500)/1000 = 44 frames.
    return (ms * rate + 500) / 1000;
}

}  // namespace

int64_t SynthMidiOutPort::eventFrame(const Block& block, const Event& event) const
{
    // The whole millisecond offset is converted at once, so rounding never accumulates from event
    // to event.
    return m_origin + static_cast<int64_t>(msToFrames(block.startMs + event.timeMs, m_engine.sampleRate()));
}

int64_t SynthMidiOutPort::endFrame(const Block& block) const
{
    return m_origin + static_cast<int64_t>(msToFrames(block.startMs + block.durationMs, m_engine.sampleRate()));
}

int64_t SynthMidiOutPort::applyWait(int64_t frame, int64_t now) const
{
    // FluidSynth applies an event at its next block boundary: the event is given to it when
    // that boundary is the one nearest the event's frame.
    const auto rendered = static_cast<int64_t>(m_synth.renderedFrames());
    const int64_t at = rendered + frame - now;
    constexpr int64_t kBlock = FluidSynthInstance::kBlockFrames;
    // Example with 64-frame blocks: rendered 1000 and the event 100 frames ahead gives at = 1100
    // and boundary (1132/64)*64 = 1088, so the wait is 88. For at = 1130 the boundary is 1152, and
    // the min keeps the wait at 130, never later than the event.
    const int64_t boundary = (at + kBlock / 2) / kBlock * kBlock;
    return std::min(at, boundary) - rendered;
}

int64_t SynthMidiOutPort::commandWait(const Command& command, int64_t now) const
{
    // A message sounds where the engine's sample clock stood when it was sent; the rest of
    // the commands, and whatever was sent after a message, wait their turn behind it.
    if (command.kind != Command::Kind::shortMsg && command.kind != Command::Kind::longMsg)
        return 0;
    return applyWait(static_cast<int64_t>(m_engine.frameAtNs(command.sentNs)), now);
}

uint64_t SynthMidiOutPort::streamMsAt(uint64_t frame) const
{
    const uint32_t rate = m_engine.sampleRate();
    uint64_t frames = m_pausedAt;
    if (m_running)
        frames = static_cast<int64_t>(frame) > m_origin ? static_cast<uint64_t>(static_cast<int64_t>(frame) - m_origin) : 0;
    // Rounds up: at 48000 Hz, 100 frames give (100000+47999)/48000 = 3 ms. While not running, the
    // time stays at m_pausedAt, and frames before the origin count as 0.
    return (frames * 1000 + rate - 1) / rate;
}

bool SynthMidiOutPort::notify(const Notice& notice)
{
    // False when the notice queue is full; callers that must not lose a notice check hasRoom
    // first.
    return m_notices.push(notice);
}

void SynthMidiOutPort::silence()
{
    // The counter is reset, so a sleeping synthesizer renders the release of what is cut off.
    m_silentFrames = 0;
    fluid_synth_t* synth = m_synth.synth();
    for (int channel = 0; channel < 16; ++channel) {
        fluid_synth_cc(synth, channel, 64, 0);  // sustain
        fluid_synth_cc(synth, channel, 66, 0);  // sostenuto
    }
    fluid_synth_all_notes_off(synth, -1);
}

void SynthMidiOutPort::apply(uint32_t packed)
{
    m_silentFrames = 0;
    fluid_synth_t* synth = m_synth.synth();
    // The status is the low byte, and data1 and data2 are the next two bytes, each kept to 7 bits.
    const int status = static_cast<int>(packed & 0xFF);
    const int channel = status & 0x0F;
    const int data1 = static_cast<int>((packed >> 8) & 0x7F);
    const int data2 = static_cast<int>((packed >> 16) & 0x7F);
    switch (status & 0xF0) {
    case 0x80:
        fluid_synth_noteoff(synth, channel, data1);
        break;
    case 0x90:
        if (data2 == 0)
            fluid_synth_noteoff(synth, channel, data1);
        else
            fluid_synth_noteon(synth, channel, data1, data2);
        break;
    case 0xA0:
        fluid_synth_key_pressure(synth, channel, data1, data2);
        break;
    case 0xB0:
        fluid_synth_cc(synth, channel, data1, data2);
        break;
    case 0xC0:
        fluid_synth_program_change(synth, channel, data1);
        break;
    case 0xD0:
        fluid_synth_channel_pressure(synth, channel, data1);
        break;
    case 0xE0:
        // A 14-bit bend value with data1 as its low part: data1 0 and data2 0x40 give 8192.
        fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7));
        break;
    default:
        // Of the system statuses only 0xFF acts, as a reset; the rest are ignored.
        if (status == 0xFF)
            fluid_synth_system_reset(synth);
        break;
    }
}

void SynthMidiOutPort::applySysex(const uint8_t* bytes, size_t length)
{
    m_silentFrames = 0;
    // FluidSynth takes the message without its framing bytes.
    if (length > 0 && bytes[0] == 0xF0) {
        ++bytes;
        --length;
    }
    if (length > 0 && bytes[length - 1] == 0xF7)
        --length;
    if (length > 0)
        fluid_synth_sysex(m_synth.synth(), reinterpret_cast<const char*>(bytes), static_cast<int>(length), nullptr,
                          nullptr, nullptr, 0);
}

// Returns false when the command cannot be taken yet, because the ring is full or there is no room
// for its notice. render() then leaves it at the head of the queue and tries again in a later
// pass.
bool SynthMidiOutPort::takeCommand(const Command& command, uint64_t frame)
{
    switch (command.kind) {
    case Command::Kind::queue: {
        if (m_activeCount == kActiveBlocks)
            return false;
        Block* block = command.block;
        const uint64_t streamNow = streamMsAt(frame);
        if (!m_anchored) {
            // The first block places the time line where the stream stands.
            block->startMs = streamNow;
            m_anchored = true;
        } else {
            // A block that comes late keeps its place, so the stream stays on the time line
            // its client keeps: what is past plays at once, the rest at its time.
            block->startMs = m_timelineEndMs;
            // Example: the last block ended at 3000 ms and the stream stands at 3200, so this
            // block starts at 3000, 200 ms late. Only the first block of a late run reports; an
            // on-time block clears m_underrun.
            const bool late = block->startMs < streamNow;
            if (late && !m_underrun) {
                if (!m_notices.hasRoom(1))
                    return false;
                notify({Notice::Kind::underrun, block->user, static_cast<size_t>(streamNow - block->startMs), nullptr, nullptr});
            }
            m_underrun = late;
        }
        block->next = 0;
        m_timelineEndMs = block->startMs + block->durationMs;
        m_active[(m_activeHead + m_activeCount++) % kActiveBlocks] = block;
        return true;
    }
    case Command::Kind::restart:
        if (!m_running) {
            // Resumes the stream where it paused: paused at 4800 frames, with frameAt(t) at 96000,
            // gives an origin of 91200. A restart while running changes nothing.
            m_origin = static_cast<int64_t>(m_engine.frameAt(command.value)) - static_cast<int64_t>(m_pausedAt);
            m_running = true;
        }
        return true;
    case Command::Kind::pause:
        if (m_running) {
            m_pausedAt = static_cast<int64_t>(frame) > m_origin ? static_cast<uint64_t>(static_cast<int64_t>(frame) - m_origin) : 0;
            m_running = false;
        }
        return true;
    case Command::Kind::stop:
        // Room for every done notice is needed before any is sent, so the stop returns all blocks
        // at once or waits whole for a later pass.
        if (!m_notices.hasRoom(m_activeCount))
            return false;
        for (; m_activeCount > 0; --m_activeCount, ++m_activeHead) {
            Block* block = m_active[m_activeHead % kActiveBlocks];
            notify({Notice::Kind::done, block->user, 0, block, nullptr});
        }
        m_running = false;
        m_pausedAt = 0;
        m_timelineEndMs = 0;
        m_anchored = false;
        m_underrun = false;
        silence();
        return true;
    case Command::Kind::shortMsg:
        apply(command.value);
        return true;
    case Command::Kind::longMsg:
        if (!m_notices.hasRoom(1))
            return false;
        applySysex(command.bytes->data(), command.bytes->size());
        notify({Notice::Kind::release, 0, 0, nullptr, command.bytes});
        return true;
    }
    return true;
}

void SynthMidiOutPort::render(float* left, float* right, uint32_t frames, uint64_t firstFrame)
{
    FluidSynthInstance::markAudioThread();
    bool noticed = false;
    // Commands are taken in order, each when it is due within the pass; one that cannot be
    // taken (no room for its notice) holds the rest until the next pass.
    bool commandsHeld = false;
    // Returns the frames until the head command is due, or frames once the queue is empty or held,
    // so a span never renders past a pending message.
    const auto takeDueCommands = [&](int64_t now) -> int64_t {
        Command command{};
        while (!commandsHeld && m_commands.peek(command)) {
            if (const int64_t wait = commandWait(command, now); wait > 0)
                return wait;
            if (!takeCommand(command, static_cast<uint64_t>(now))) {
                commandsHeld = true;
                break;
            }
            m_commands.pop(command);
            noticed = noticed || command.kind == Command::Kind::stop || command.kind == Command::Kind::longMsg
                   || (command.kind == Command::Kind::queue && m_underrun);
        }
        return frames;
    };
    // Commands due at the start of the pass go first, so the wake-up check below sees the blocks
    // and messages they bring.
    takeDueCommands(static_cast<int64_t>(firstFrame));

    // A sleeping synthesizer wakes a block before its next event.
    if (m_silentFrames > 0 && m_running && m_activeCount > 0) {
        const Block& block = *m_active[m_activeHead % kActiveBlocks];
        // The next event waiting is in the head block, or else the first event of the block after
        // it. If that event falls within two passes' worth of frames, the counter is cleared so
        // the synthesizer renders again.
        const Block* next = block.next < block.events.size() ? &block : nullptr;
        if (!next && m_activeCount > 1)
            next = m_active[(m_activeHead + 1) % kActiveBlocks];
        if (next && next->next < next->events.size() &&
            eventFrame(*next, next->events[next->next]) < static_cast<int64_t>(firstFrame + 2 * frames))
            m_silentFrames = 0;
    }
    uint32_t pos = 0;
    bool held = false;  // the notice queue is full: what needs a notice waits for the next block
    // The pass is cut into spans that end at the next due command, event or block end. An event
    // that is due is applied without moving pos, so several events on one frame all go in before
    // that frame is rendered.
    while (pos < frames) {
        const int64_t now = static_cast<int64_t>(firstFrame + pos);
        const int64_t commandDue = takeDueCommands(now);
        auto until = static_cast<uint32_t>(std::min<int64_t>(frames, pos + commandDue));
        if (m_running && m_activeCount > 0 && !held) {
            Block& block = *m_active[m_activeHead % kActiveBlocks];
            if (block.next < block.events.size()) {
                const Event& event = block.events[block.next];
                const int64_t wait = applyWait(eventFrame(block, event), now);
                if (wait <= 0) {
                    if (!m_notices.hasRoom(1)) {
                        // Once held is set, the block branch is skipped and the remaining spans
                        // only render.
                        held = true;
                        continue;
                    }
                    if (event.packed)
                        apply(event.packed);
                    else if (event.sysexLength)
                        applySysex(block.bytes.data() + event.sysexOffset, event.sysexLength);
                    if (event.marker) {
                        notify({Notice::Kind::marker, block.user, event.wordOffset, nullptr, nullptr});
                        noticed = true;
                    }
                    ++block.next;
                    continue;
                }
                until = static_cast<uint32_t>(std::min<int64_t>(until, pos + wait));
            } else {
                // A block with every event applied stays active until its duration ends on the
                // time line.
                int64_t wait = endFrame(block) - now;
                // The next block's first event may be due on a synthesizer block boundary
                // just before this block's end: this block is then over a little early.
                if (wait > 0 && m_activeCount > 1) {
                    const Block& following = *m_active[(m_activeHead + 1) % kActiveBlocks];
                    if (!following.events.empty())
                        wait = std::min(wait, applyWait(eventFrame(following, following.events.front()), now));
                }
                if (wait <= 0) {
                    if (!notify({Notice::Kind::done, block.user, 0, &block, nullptr})) {
                        held = true;
                        continue;
                    }
                    noticed = true;
                    ++m_activeHead;
                    --m_activeCount;
                    continue;
                }
                until = static_cast<uint32_t>(std::min<int64_t>(until, pos + wait));
            }
        }
        // After a second's worth of silence the synthesizer is not called and zeros are written,
        // until apply, silence or the wake-up check clears the counter.
        if (m_silentFrames >= m_engine.sampleRate()) {
            std::fill(m_left.begin() + pos, m_left.begin() + until, 0.0f);
            std::fill(m_right.begin() + pos, m_right.begin() + until, 0.0f);
        } else {
            m_synth.render(m_left.data() + pos, m_right.data() + pos, until - pos);
        }
        pos = until;
    }
    // The port adds into the engine's buffers, mixing with the other sources.
    for (uint32_t i = 0; i < frames; ++i) {
        left[i] += m_left[i];
        right[i] += m_right[i];
    }
    // A synthesizer with no voice whose reverberation has died away is left to sleep until
    // the next message: nothing is lost, and an idle program costs next to nothing. While
    // voices sound the block's level is not looked at.
    const auto quiet = [&] {
        float loudest = 0;
        for (uint32_t i = 0; i < frames; ++i)
            loudest = std::max({loudest, std::fabs(m_left[i]), std::fabs(m_right[i])});
        return loudest < kSilence;
    };
    // The counter is capped at one second of frames, so it never grows without end and the sleep
    // check above stays true.
    if (fluid_synth_get_active_voice_count(m_synth.synth()) == 0 && quiet())
        m_silentFrames = std::min<uint64_t>(m_silentFrames + frames, m_engine.sampleRate());
    else
        m_silentFrames = 0;
    // The callback thread is woken only for notices that need it; markers, dones, releases and
    // underruns set noticed.
    if (noticed) {
        m_signal.store(1, std::memory_order_release);
        m_signal.notify_one();
    }
}

// ---- The callback thread ----

void SynthMidiOutPort::deliver(const Notice& notice)
{
    switch (notice.kind) {
    case Notice::Kind::done:
        // The block is freed and the outstanding count dropped before done() is called, so a
        // client that queues from inside done() finds room.
        delete notice.block;
        m_outstanding.fetch_sub(1);
        if (m_events)
            m_events->done(notice.user);
        break;
    case Notice::Kind::marker:
        if (m_events)
            m_events->marker(notice.user, notice.wordOffset);
        break;
    case Notice::Kind::release:
        delete notice.block;
        delete notice.bytes;
        break;
    case Notice::Kind::underrun:
        if (m_events)
            m_events->underrun(notice.user, static_cast<uint32_t>(std::min<size_t>(notice.wordOffset, UINT32_MAX)));
        break;
    }
}

void SynthMidiOutPort::runCallbacks()
{
    for (;;) {
        Notice notice{};
        while (m_notices.pop(notice))
            deliver(notice);
        // After quit, one more drain delivers whatever render posted before it left the engine.
        if (m_quit.load(std::memory_order_acquire)) {
            while (m_notices.pop(notice))
                deliver(notice);
            return;
        }
        // Blocks while the signal is 0. A signal raised between the drain and this wait makes the
        // wait return at once, and the store of 0 comes before the next drain, so no notice is
        // left waiting.
        m_signal.wait(0, std::memory_order_acquire);
        m_signal.store(0, std::memory_order_release);
    }
}

}  // namespace plat::media
