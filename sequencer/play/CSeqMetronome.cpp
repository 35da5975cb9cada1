/*
 * Sounds and announces the metronome's clicks. At each poll, GetOutputEvents walks the pulses from
 * m_nextClick while they fall in the sequence's current window. For each pulse it arms a one-shot
 * timer and, when the clicks are audible MIDI, queues a note and its release. The timer posts
 * kClickMessage to a message window on the metronome's own thread, where WndProc, under m_lock,
 * calls MetroTimerProc to apply a time or lead-in state to the active performance and to beep for
 * non-MIDI clicks. A click whose moment has already passed gets no timer; only the last such click
 * is posted, as kPassedClickMessage. PrepareToPlay must run before polling, because it places the
 * first click and sets m_pulsesPerBar.
 */
#include "sequencer/play/CSeqMetronome.h"

#include "notabase/model/ECMeter.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/score/ECConductor.h"
#include "notabase/states/SCTime.h"
#include "platform/core/Trace.h"
#include "platform/media/Backend.h"
#include "sequencer/events/CSeqEvent.h"
#include "sequencer/transport/CSequence.h"
#include "wavegate/CWavegate.h"

#include <cmath>
#include <optional>

PLAT_IMPLEMENT_DYNAMIC(CSeqMetronome, CSeqPlay)

namespace {

constexpr uint32_t kPlayOrLeadIn = CSequence::statePlaying | CSequence::statePlayLeadIn;
constexpr uint32_t kLeadIn = CSequence::statePlayLeadIn | CSequence::stateRecordLeadIn;
// States in which a click that arrives late is neither announced nor beeped.
constexpr uint32_t kResting = CSequence::stateStopped | CSequence::stateStopping | CSequence::statePaused |
                              CSequence::statePausing;
constexpr int kTimeCode = 1900;
constexpr int kLeadInCode = 1902;

// s_beepLock guards s_beep. Beep copies the hook under the lock and calls the copy outside it, so
// a hook replaced mid-call keeps running on the copy, and a hook that calls SetBeepHook does not
// lock the non-recursive mutex twice.
std::mutex s_beepLock;
std::function<void()> s_beep;

void Beep()
{
    std::function<void()> beep;
    {
        std::lock_guard lock(s_beepLock);
        beep = s_beep;
    }
    if (beep)
        beep();
}

// Marks the seconds as absolute mode, the same mode as `at` after AbsoluteTime, so the release is
// timed on the same base as its note.
MCTime Absolute(float seconds)
{
    MCTime time(seconds);
    time.SetMode(MCTime::absolute);
    return time;
}

}  // namespace

void CSeqMetronome::SetBeepHook(std::function<void()> hook)
{
    std::lock_guard lock(s_beepLock);
    s_beep = std::move(hook);
}

CSeqMetronome::CSeqMetronome()
{
    if (!InitializeThread())
        plat::trace("CSeqMetronome -- no click thread: clicks are not announced\n");
}

CSeqMetronome::~CSeqMetronome()
{
    ExitThread();
}

// The window is built inside the thread, so its messages are handled there. m_windowRef is
// published under m_lock because GetHWnd reads it from the player's thread. On stop, the ref is
// cleared before the window is destroyed.
bool CSeqMetronome::InitializeThread()
{
    return m_thread.start(
        [this] {
            m_window = std::make_unique<plat::MessageWindow>(
                "CSeqMetronome", [this](plat::MessageId id, uintptr_t wParam, intptr_t lParam) { return WndProc(id, wParam, lParam); });
            std::lock_guard lock(m_lock);
            m_windowRef = m_window->ref();
        },
        [this] {
            {
                std::lock_guard lock(m_lock);
                m_windowRef = {};
            }
            m_window.reset();
        });
}

void CSeqMetronome::ExitThread()
{
    // No click is handled from here on; the handler waits on nothing of this thread, so the
    // lock is never held across the join.
    {
        std::lock_guard lock(m_lock);
        // Set before the quit, so messages still queued are ignored by WndProc.
        m_exiting = true;
    }
    m_thread.quit();
    m_thread.join();
}

plat::WindowRef CSeqMetronome::GetHWnd() const
{
    // GetHWnd is const but the mutex is not mutable.
    std::lock_guard lock(const_cast<std::recursive_mutex&>(m_lock));
    return m_windowRef;
}

void CSeqMetronome::Attach(CSequence* sequence)
{
    // Under the lock, so the sequence cannot change while a click is being handled.
    std::lock_guard lock(m_lock);
    CSeqPlay::Attach(sequence);
}

void CSeqMetronome::Detach()
{
    std::lock_guard lock(m_lock);
    CSeqPlay::Detach();
}

intptr_t CSeqMetronome::WndProc(plat::MessageId id, uintptr_t wParam, intptr_t lParam)
{
    std::lock_guard lock(m_lock);
    if (id == kClickMessage && !m_exiting)
        MetroTimerProc(static_cast<uint32_t>(wParam), static_cast<int32_t>(lParam), false);
    if (id == kPassedClickMessage) {
        // Cleared before handling, so a passed click stored while this one runs posts a message of
        // its own.
        m_passedPosted = false;
        if (!m_exiting)
            MetroTimerProc(static_cast<uint32_t>(m_passedClick.first), static_cast<int32_t>(m_passedClick.second), true);
    }
    return 0;
}

bool CSeqMetronome::InLeadIn() const
{
    return GetSequence() && GetSequence()->TestState(kLeadIn);
}

int CSeqMetronome::Audible() const
{
    CSequence* sequence = GetSequence();
    if (!sequence)
        return 0;
    return ((sequence->TestState(kPlayOrLeadIn) && m_playEnabled) ||
            (sequence->TestState(CSequence::stateRecording | CSequence::stateRecordLeadIn) && m_recordEnabled))
               ? 1
               : 0;
}

void CSeqMetronome::GetMeterInformation(const MCTime& time)
{
    CSequence* sequence = GetSequence();
    ECConductor* conductor = sequence ? sequence->GetConductor() : nullptr;
    // During a lead-in the meter at the sequence's position is used whatever time is given.
    const MCTime at = InLeadIn() ? sequence->GetLocation() : time;
    ECMeter* meter = conductor ? conductor->GetMeterAtTime(at) : nullptr;
    if (!meter || meter->GetPulse() <= 0.0f) {
        // A piece without meters counts in quarter notes, four to the bar.
        m_pulseLength = 1.0f;
        m_pulsesPerBar = 4;
        return;
    }
    m_pulseLength = meter->GetPulse();
    // Example: pulse 1.5 and measure length 3.0 give 2 pulses. The floor of 1 keeps
    // PrepareToPlay's `pulse % m_pulsesPerBar` from dividing by zero.
    m_pulsesPerBar = std::max(1, static_cast<int>(std::lround(meter->GetMeasureLength() / m_pulseLength)));
}

void CSeqMetronome::PrepareToPlay()
{
    CSeqPlay::PrepareToPlay();
    CSequence* sequence = GetSequence();
    if (!sequence)
        return;
    const MCTime location = sequence->GetLocation();
    GetMeterInformation(location);
    m_leadInLeft = InLeadIn() ? sequence->GetNumLeadInMeasures() : 0;
    MCTime position = location;
    sequence->BarPulseTickTime(position);
    const BPTTime* bpt = position.GetBarPulseTick();
    if (!bpt) {
        // Example: location 2.5, pulse 1.0 and 4 per bar give pulse 3, index 3, and the next click
        // at 3.0. The small subtraction keeps a location exactly on a pulse (3.0) on that pulse
        // instead of the next.
        const auto pulse = static_cast<long>(std::ceil(location.GetSeconds() / m_pulseLength - 0.0001f));
        m_pulseIndex = static_cast<int>(pulse % m_pulsesPerBar);
        m_nextClick = MCTime(static_cast<float>(pulse) * m_pulseLength);
        return;
    }
    int bar = bpt->bar;
    int pulse = bpt->pulse;
    // Between pulses, the click goes to the next pulse. Past the bar's last pulse it wraps: with 4
    // per bar, bar 5 pulse 3 tick 120 gives bar 6 pulse 0.
    if (bpt->tick != 0) {
        m_pulseIndex = pulse + 1;
        if (m_pulseIndex < m_pulsesPerBar) {
            ++pulse;
        } else {
            m_pulseIndex = 0;
            ++bar;
            pulse = 0;
        }
    } else {
        m_pulseIndex = pulse;
    }
    MCTime next;
    next.SetBarPulseTick(bar, pulse, 0, bpt->ppq);
    sequence->NormalizeTime(next);
    // If normalizing fails to give a normal time, the click falls back to the location itself.
    m_nextClick = next.GetMode() == MCTime::normal ? next : MCTime(location.GetSeconds());
}

void CSeqMetronome::PrepareToStop()
{
    CSeqPlay::PrepareToStop(1);
    DropClock();
}

void CSeqMetronome::PrepareToPause()
{
    CSeqPlay::PrepareToStop(0);
    DropClock();
}

void CSeqMetronome::DropClock()
{
    // The player sends the stop of the MIDI clock; the clicks send none of their own.
    std::erase_if(PendingEvents(), [](const std::unique_ptr<CSeqEvent>& event) {
        // With sync mode 1, CSeqPlay::PrepareToStop queues a MIDI stop; this drops it from the
        // metronome's queue.
        return event->GetDataType() == CSeqEvent::typeTiming;
    });
}

CWGEventList& CSeqMetronome::GetOutputState(const MCTime&)
{
    // The metronome has no chase state, so the output records are returned untouched.
    return OutputRecords();
}

CWGEventList& CSeqMetronome::GetOutputEvents(const MCTime& until, int finishing, int& done)
{
    done = 0;
    CWGEventList& output = OutputRecords();
    CSequence* sequence = GetSequence();
    if (!sequence) {
        done = finishing ? 1 : 0;
        return output;
    }
    m_audible = Audible();
    CSeqEventList clicks;
    if (!finishing) {
        const CWavegate* manager = CWavegate::GetWavegate();
        const long elapsed = manager ? static_cast<long>(manager->GetElapsedPlayTime()) : 0;
        plat::media::TimerService& timers = plat::media::Backend::instance().timers();
        const plat::WindowRef window = GetHWnd();
        const bool leadIn = InLeadIn();
        std::optional<std::pair<uintptr_t, intptr_t>> passed;
        while (m_pulsesPerBar > 0 && sequence->TimeInCurrentWindow(&m_nextClick) <= 0) {
            MCTime at = m_nextClick;
            sequence->AbsoluteTime(at);
            // Example: a click at absolute 12000 ms with 11850 ms elapsed arms a 150 ms timer.
            const long delay = at.GetMSec() - elapsed;
            const auto pulse = static_cast<uintptr_t>(m_pulseIndex);
            const auto value = static_cast<intptr_t>(
                leadIn ? m_leadInLeft : static_cast<int32_t>(m_nextClick.GetSeconds() * 1000.0f + 0.5f));
            if (delay >= 1) {
                const uint32_t timer = timers.setOneShot(static_cast<uint32_t>(delay), 0, [window, pulse, value] {
                    if (window.isAlive())
                        window.post(kClickMessage, pulse, value);
                });
                // A timer that cannot be armed stops the walk with m_nextClick still on this
                // click, so the next poll tries it again and no note is queued for it.
                if (timer == 0)
                    break;
            } else {
                // Its slice was polled late, after a stall: no timer can fire in the past.
                passed = {pulse, value};
            }
            // The notes go on the stream even so: the stream sounds what comes late at once.
            if (m_audible && m_midi) {
                // The first pulse of each bar takes the primary message.
                const FCMidi& click = m_pulseIndex == 0 ? m_primary : m_secondary;
                FCMidi release(click);
                // The release is the same note with velocity 0.
                release.SetDataByte2(0);
                auto on = std::make_unique<CSeqEvent>();
                on->SetMidiEvent(click, nullptr, nullptr, at, MCVoiceTrack());
                auto off = std::make_unique<CSeqEvent>();
                off->SetMidiEvent(release, nullptr, nullptr, Absolute(at.GetSeconds() + kReleaseSeconds), MCVoiceTrack());
                clicks.push_back(std::move(on));
                clicks.push_back(std::move(off));
            }
            // The click advances by one pulse of musical time. At each bar line the lead-in count
            // drops by one and the meter at the new bar is read again.
            m_nextClick = MCTime(m_nextClick.GetSeconds() + m_pulseLength);
            if (++m_pulseIndex >= m_pulsesPerBar) {
                // A meter change takes effect at the bar line.
                m_pulseIndex = 0;
                --m_leadInLeft;
                GetMeterInformation(m_nextClick);
            }
        }
        if (passed)
            AnnouncePassedClick(passed->first, passed->second);
    }
    CSeqEventList& pending = PendingEvents();
    // This window's clicks come first, then those carried over. Clicks due before `until` go out
    // on the metronome device; the rest wait in the queue.
    clicks.splice(clicks.end(), pending);
    for (auto& event : clicks) {
        if (event->GetTimeStamp().GetSeconds() < until.GetSeconds())
            event->ConvertData(output, static_cast<int>(m_device));
        else
            pending.push_back(std::move(event));
    }
    if (finishing && pending.empty())
        done = 1;
    return output;
}

void CSeqMetronome::AnnouncePassedClick(uintptr_t pulseIndex, intptr_t value)
{
    std::lock_guard lock(m_lock);
    // Only the latest passed click is kept. A message is posted only when none is outstanding, and
    // a failed post leaves m_passedPosted false so the next passed click tries again.
    m_passedClick = {pulseIndex, value};
    if (m_passedPosted)
        return;
    m_passedPosted = m_windowRef.post(kPassedClickMessage, 0, 0);
}

void CSeqMetronome::MetroTimerProc(uint32_t pulseIndex, int32_t value, bool passed)
{
    CSequence* sequence = GetSequence();
    ECPerformance* performance = sequence ? sequence->GetPerformance() : nullptr;
    // A timer that fires after a stop or pause, or for a performance that is no longer active,
    // announces nothing.
    if (!performance || performance != ECPerformance::GetActivePerformance() || sequence->TestState(kResting))
        return;
    // A passed click stands for every click the catch-up after a stall went past: it is
    // announced even while others are on their way, or the display would stay behind.
    if (passed || SCTime::GetLiveCount() < kMaxTimeStates) {
        SCTime* state = nullptr;
        if (InLeadIn()) {
            // Example: 2 measures left is applied as -3.
            state = new SCTime(kLeadInCode, static_cast<int>(pulseIndex), -(value + 1));
        } else {
            MCTime time;
            time.SetMSec(value);
            state = new SCTime(kTimeCode, time);
        }
        // Posted: this thread never waits for the document's thread, which may be waiting for
        // it (a stop, or the end of the sequence).
        state->SetSynchronous(0);
        state->Apply(performance);
    }
    // Computed again at the click, so a change of state or settings since the poll decides whether
    // to beep.
    m_audible = ((sequence->TestState(kPlayOrLeadIn) && m_playEnabled) ||
                (sequence->TestState(CSequence::stateRecording) && m_recordEnabled) ||
                 (sequence->TestState(CSequence::stateRecordLeadIn) && m_recordEnabled)) ? 1 : 0;
    if (m_audible && !m_midi)
        Beep();
}
