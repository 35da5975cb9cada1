#include "rack/outside/plinthtune/MidiPlayer.h"

#include "rack/outside/plinthtune/MidiFile.h"
#include "rack/outside/plinthtune/MidiPorts.h"

#include "platform/core/MessageWindow.h"
#include "platform/core/Trace.h"
#include "platform/media/Backend.h"
#include "platform/ui/rackwindow/Window.h"
#include "platform/ui/rackwindow/WindowMessage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace rack {

namespace {

constexpr plat::MessageId kEndMessage = 0x0400;
constexpr plat::MessageId kPlayedOnMessage = 0x0401;
constexpr int kNormalRate = 1000;
// How long one step of activity lasts.
constexpr int64_t kActivityStepNs = 100'000'000;
// How long before its time each message goes to the output's stream, where it keeps its
// place: the player's thread may wake this late (a busy machine) and nothing sounds late. A
// rate change reaches what follows what was already sent.
constexpr double kLeadMs = 50;
// How long after the stream's last message a play still follows on its timeline; past that
// everything sent was heard long ago, and the stream starts afresh.
constexpr double kRejoinMs = 60'000;
// A time kept to the microsecond: rounding must not hold an event back a turn.
constexpr double kSlackMs = 0.001;

struct Channel {
    int level = 0;
    int64_t levelNs = 0;
    // Notes sounding, by key: a count each, so a note struck twice needs two releases.
    std::array<uint8_t, 128> held{};
    int heldCount = 0;
};

// From streamMs on the stream's timeline the file's time runs from fileMs at rate.
struct Segment {
    double streamMs = 0;
    double fileMs = 0;
    int rate = kNormalRate;
};

// The player. The interface thread starts, stops, rates and cues it; the lane's timer sends
// the messages to the output's stream; both under lock. The lane's callbacks never wait for
// the interface thread.
struct Player {
    std::mutex lock;
    std::shared_ptr<const MidiFile> file;
    size_t next = 0;
    // The file that plays on at the end of this one, and the path it was asked for by (null
    // when that could not be played).
    std::shared_ptr<const MidiFile> cued;
    std::string cuedPath;
    // The clock's reading at the stream's time 0.
    int64_t originNs = 0;
    // The file's time on the stream: segment's from its start on, previous's before it.
    Segment segment;
    Segment previous;
    // The stream's time up to which messages were sent, and the end of its blocks.
    double sentMs = 0;
    uint32_t queuedMs = 0;
    bool playing = false;
    // Changes with every start and stop, so a notice of a play before is stale.
    uint64_t serial = 0;
    // Changes with every start, stop, rate change and cue, so a timer set before is stale.
    uint64_t timerSerial = 0;
    uint32_t timer = 0;
    std::array<Channel, 16> channels;
    plat::ui::Window* deck = nullptr;
    uint32_t notifyCommand = 0;
    // Interface thread only.
    std::unique_ptr<plat::media::TimerService> lane;
    std::unique_ptr<plat::MessageWindow> window;
};

Player& player()
{
    static Player instance;
    return instance;
}

const plat::media::Clock& clock()
{
    return plat::media::Backend::instance().clock();
}

// Lock held for these.
double streamMsAt(const Player& p, int64_t nowNs)
{
    return double(nowNs - p.originNs) / 1e6;
}

double fileMsOnStream(const Player& p, double streamMs)
{
    const Segment& segment = streamMs >= p.segment.streamMs ? p.segment : p.previous;
    return segment.fileMs + (streamMs - segment.streamMs) * segment.rate / kNormalRate;
}

double fileMsAt(const Player& p, int64_t nowNs)
{
    return fileMsOnStream(p, streamMsAt(p, nowNs));
}

double streamMsOf(const Player& p, double fileMs)
{
    const Segment& segment = fileMs >= p.segment.fileMs ? p.segment : p.previous;
    return segment.streamMs + (fileMs - segment.fileMs) * kNormalRate / segment.rate;
}

void note(Player& p, uint32_t packed, int64_t atNs)
{
    const uint8_t kind = packed & 0xF0;
    Channel& channel = p.channels[packed & 0x0F];
    const uint8_t key = (packed >> 8) & 0x7F;
    const uint8_t velocity = (packed >> 16) & 0x7F;
    if (kind == 0x90 && velocity > 0) {
        const int level = 1 + velocity * 7 / 127;
        const int decayed = std::max(0, channel.level - int((atNs - channel.levelNs) / kActivityStepNs));
        channel.level = std::max(level, decayed);
        channel.levelNs = atNs;
        if (channel.held[key] < 255) {
            ++channel.held[key];
            ++channel.heldCount;
        }
    } else if ((kind == 0x80 || kind == 0x90) && channel.held[key] > 0) {
        --channel.held[key];
        --channel.heldCount;
    }
}

// Sent at once, for what sets the channels up before a start.
void send(Player& p, const MidiFile::Event& event, int64_t nowNs)
{
    if (event.packed != 0) {
        note(p, event.packed, nowNs);
        mid_SendShort(event.packed);
    } else {
        mid_SendLong(p.file->sysex()[event.sysexIndex]);
    }
}

// Sends to the stream every message whose time on it is up to untilMs, each at its own
// time; past the last message of the file, the cued file plays on from the file's end. True
// when it did.
bool sendUntil(Player& p, double untilMs)
{
    untilMs = std::max(untilMs, p.sentMs);
    // Files the block's system-exclusive messages come from, held until it is queued.
    std::vector<std::shared_ptr<const MidiFile>> sources{p.file};
    std::vector<MidiStreamEvent> block;
    const auto onStream = [&p](double ms) { return std::max(p.queuedMs, uint32_t(std::max<int64_t>(0, std::llround(ms)))); };
    uint32_t lastMs = p.queuedMs;
    bool playedOn = false;
    for (;;) {
        const std::vector<MidiFile::Event>& events = p.file->events();
        for (; p.next < events.size(); ++p.next) {
            const MidiFile::Event& event = events[p.next];
            const double at = streamMsOf(p, event.ms);
            if (at > untilMs + kSlackMs)
                break;
            const uint32_t ms = onStream(at);
            lastMs = std::max(lastMs, ms);
            if (event.packed != 0)
                note(p, event.packed, p.originNs + int64_t(ms) * 1'000'000);
            block.push_back({ms - p.queuedMs, event.packed,
                             event.packed != 0 ? std::span<const uint8_t>() : std::span<const uint8_t>(p.file->sysex()[event.sysexIndex])});
        }
        const double end = streamMsOf(p, p.file->lengthMs());
        if (p.next < events.size() || !p.cued || end > untilMs + kSlackMs)
            break;
        // The next file begins where this one ends on the stream, so the passes of a loop
        // keep the file's own time from one to the next.
        p.previous = p.segment;
        p.segment = {end, 0, kNormalRate};
        p.file = std::move(p.cued);
        p.cuedPath.clear();
        p.next = 0;
        sources.push_back(p.file);
        playedOn = true;
    }
    p.sentMs = untilMs;
    // The stream runs on to the file's end, and further only into a file that plays on: a
    // play that starts after this one ends begins where the clock stands then.
    double coverMs = untilMs;
    if (p.next >= p.file->events().size() && !p.cued)
        coverMs = std::min(untilMs, streamMsOf(p, p.file->lengthMs()));
    const uint32_t blockEnd = std::max(onStream(coverMs), lastMs);
    // The first block is queued even when empty: it places the stream's time 0.
    if (blockEnd > p.queuedMs || !block.empty() || p.queuedMs == 0) {
        mid_StreamQueue(block, blockEnd - p.queuedMs);
        p.queuedMs = blockEnd;
    }
    return playedOn;
}

void schedule(Player& p);

// The lane's timer: what is due within the lead goes to the stream, then the next deadline
// is set; past the last event, at the file's end, the interface thread is told.
void tick(uint64_t timerSerial)
{
    Player& p = player();
    std::lock_guard lock(p.lock);
    if (!p.playing || timerSerial != p.timerSerial)
        return;
    p.timer = 0;
    const int64_t now = clock().nowNs();
    if (sendUntil(p, streamMsAt(p, now) + kLeadMs) && p.window)
        p.window->ref().post(kPlayedOnMessage, uintptr_t(p.serial));
    if (p.next >= p.file->events().size() && streamMsAt(p, now) + kSlackMs >= streamMsOf(p, p.file->lengthMs())) {
        p.playing = false;
        if (p.window)
            p.window->ref().post(kEndMessage, uintptr_t(p.serial));
        return;
    }
    schedule(p);
}

// The next deadline, from the stream's origin: the lead before the next message, or before
// the end when a file is cued to play on; else the end itself.
void schedule(Player& p)
{
    const std::vector<MidiFile::Event>& events = p.file->events();
    double due = streamMsOf(p, p.file->lengthMs());
    if (p.next < events.size())
        due = streamMsOf(p, events[p.next].ms) - kLeadMs;
    else if (p.cued)
        due -= kLeadMs;
    const uint64_t serial = p.timerSerial;
    p.timer = p.lane->setOneShotAt(p.originNs + int64_t(due * 1e6), [serial] { tick(serial); });
}

// Sets the next deadline anew after a change of rate or cue.
void reschedule(Player& p)
{
    uint32_t timer = 0;
    {
        std::lock_guard lock(p.lock);
        if (!p.playing)
            return;
        ++p.timerSerial;
        timer = std::exchange(p.timer, 0);
    }
    if (timer != 0)
        p.lane->kill(timer);
    std::lock_guard lock(p.lock);
    if (p.playing)
        schedule(p);
}

// Notes still sounding are released, and the channels' holding pedals let go.
void silence(Player& p)
{
    for (uint32_t channel = 0; channel < 16; ++channel) {
        Channel& c = p.channels[channel];
        if (c.heldCount == 0)
            continue;
        for (uint32_t key = 0; key < 128; ++key)
            for (; c.held[key] > 0; --c.held[key])
                mid_SendShort(0x80 | channel | key << 8);
        mid_SendShort(0xB0 | channel | 64 << 8);
        c.heldCount = 0;
    }
}

// Ends a play on the interface thread: the lane goes and the notes still sounding stop. A play
// stopped drops what the stream holds; one at its end leaves the stream its last messages,
// which may not have sounded yet.
void finish(bool stopped)
{
    Player& p = player();
    uint32_t timer = 0;
    {
        std::lock_guard lock(p.lock);
        p.playing = false;
        ++p.serial;
        ++p.timerSerial;
        timer = std::exchange(p.timer, 0);
    }
    if (p.lane) {
        if (timer != 0)
            p.lane->kill(timer);
        p.lane.reset();
    }
    if (stopped)
        mid_StreamStop();
    std::lock_guard lock(p.lock);
    silence(p);
    p.file.reset();
    p.cued.reset();
    p.cuedPath.clear();
    for (Channel& channel : p.channels)
        channel = Channel();
}

intptr_t playerWindowProc(plat::MessageId id, uintptr_t wParam, intptr_t)
{
    if (id != kEndMessage && id != kPlayedOnMessage)
        return 0;
    Player& p = player();
    {
        std::lock_guard lock(p.lock);
        // Only what the play still under way says counts.
        if (wParam != uintptr_t(p.serial) || !p.file || (id == kEndMessage && p.playing))
            return 0;
    }
    plat::ui::Window* deck = p.deck;
    const uint32_t command = p.notifyCommand;
    if (id == kEndMessage)
        finish(false);
    if (plat::ui::Window::isWindow(deck))
        deck->send(plat::ui::kCommandMessage, command, id == kEndMessage ? 0 : kMidPlayedOn);
    return 0;
}

}  // namespace

int mid_Play(plat::ui::Window* deck, const char* path, uint32_t startMs, int, int, uint32_t notifyCommand)
{
    mid_Stop();
    if (!path || !mid_IsOutOpen())
        return 0;
    std::string error;
    std::optional<MidiFile> read = MidiFile::read(path, error);
    if (!read) {
        plat::trace("mid_Play -- %s: %s", path, error.c_str());
        return 0;
    }
    Player& p = player();
    if (!p.window)
        p.window = std::make_unique<plat::MessageWindow>("plinthTuneWindow", playerWindowProc);
    p.lane = plat::media::Backend::instance().timers().createLane("plinthtune");
    std::lock_guard lock(p.lock);
    p.file = std::make_shared<const MidiFile>(std::move(*read));
    p.deck = deck;
    p.notifyCommand = notifyCommand;
    ++p.serial;
    ++p.timerSerial;
    const int64_t now = clock().nowNs();
    // What sets the channels up before the start is sent now; notes are not.
    const std::vector<MidiFile::Event>& events = p.file->events();
    p.next = 0;
    for (; p.next < events.size() && events[p.next].ms < double(startMs); ++p.next) {
        const uint32_t kind = events[p.next].packed & 0xF0;
        if (events[p.next].packed == 0 || kind == 0xB0 || kind == 0xC0 || kind == 0xE0)
            send(p, events[p.next], now);
    }
    p.playing = true;
    if (mid_StreamStarted() && streamMsAt(p, now) < p.queuedMs + kRejoinMs) {
        // A play that ended left the stream running, with what it sent last perhaps not heard
        // yet: this one follows on the same timeline, from where the clock stands.
        const double from = std::max(double(p.queuedMs), std::ceil(streamMsAt(p, now)));
        p.segment = {from, double(startMs), kNormalRate};
        p.previous = p.segment;
        p.sentMs = from;
        sendUntil(p, from);
    } else {
        // The stream counts from the start of the clock's millisecond; what is due at once
        // goes before it starts, so it lies at its time 0.
        mid_StreamStop();
        const plat::media::MediaTime origin = plat::media::MediaTime::fromNs(now);
        p.originNs = clock().nsAt(origin);
        p.segment = {0, double(startMs), kNormalRate};
        p.previous = p.segment;
        p.sentMs = 0;
        p.queuedMs = 0;
        sendUntil(p, streamMsAt(p, now));
        mid_StreamStart(origin);
    }
    schedule(p);
    return 1;
}

int mid_PlayNext(const char* path)
{
    Player& p = player();
    {
        std::lock_guard lock(p.lock);
        if (!p.playing)
            return 0;
        // The same file again is not read again, nor is one that could not be.
        if (path && p.cuedPath == path)
            return p.cued ? 1 : 0;
    }
    // A file that cannot be played is not cued: the play ends, and the deck finds out why.
    std::shared_ptr<const MidiFile> file;
    if (path) {
        std::string error;
        if (std::optional<MidiFile> read = MidiFile::read(path, error))
            file = std::make_shared<const MidiFile>(std::move(*read));
        else
            plat::trace("mid_PlayNext -- %s: %s", path, error.c_str());
    }
    {
        std::lock_guard lock(p.lock);
        if (!p.playing)
            return 0;
        p.cued = file;
        p.cuedPath = path ? path : "";
    }
    reschedule(p);
    return file ? 1 : 0;
}

void mid_Stop()
{
    Player& p = player();
    bool active = false;
    {
        std::lock_guard lock(p.lock);
        active = p.file != nullptr;
    }
    if (active)
        finish(true);
}

void mid_RateControl(int rate)
{
    rate = std::clamp(rate, 500, 2000);
    Player& p = player();
    {
        std::lock_guard lock(p.lock);
        if (!p.playing)
            return;
        // The position now stays where it is; only what follows what was sent moves faster or
        // slower.
        const double from = std::max(p.sentMs, streamMsAt(p, clock().nowNs()));
        const Segment segment = {from, fileMsOnStream(p, from), rate};
        if (from > p.segment.streamMs)
            p.previous = p.segment;
        p.segment = segment;
    }
    reschedule(p);
}

int mid_PickupBitty(int, MidiBitty& record)
{
    Player& p = player();
    std::lock_guard lock(p.lock);
    if (!p.playing)
        return 0;
    const int64_t now = clock().nowNs();
    record.positionMs = int32_t(std::clamp(fileMsAt(p, now), 0.0, 2147483647.0));
    record.unused = 0;
    for (size_t channel = 0; channel < 16; ++channel) {
        const Channel& c = p.channels[channel];
        int level = std::max(0, c.level - int((now - c.levelNs) / kActivityStepNs));
        if (c.heldCount > 0)
            level = std::max(level, 1);
        record.activity[channel] = level;
    }
    return 1;
}

void mid_EndPlayer()
{
    mid_Stop();
    player().window.reset();
}

bool mid_IsPlaying()
{
    std::lock_guard lock(player().lock);
    return player().playing;
}

}  // namespace rack
