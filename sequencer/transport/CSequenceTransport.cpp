/*
 * Runs the transport of a sequence: play, stop, immediate stop, pause and resume, step, fast
 * forward, locating, and the pre-start system-exclusive messages. Each operation reads and changes
 * the state bits under a Locked scope, then releases it before any call that stops, waits or
 * locates (ApplyLocate, Stop, Play, Record, SendPrestart). It takes the lock again afterwards and
 * checks the state once more, since handlers may have changed it in between. Media-layer work,
 * such as ending a recording tag or finishing the wave recorder, is handed to Defer instead of
 * being done under the lock. SetLocation stops first, repositions, and then reissues play or fast
 * forward through ApplyState.
 */
#include "sequencer/transport/CSequence.h"

#include "notabase/actions/ACFindTime.h"
#include "notabase/model/ECBase.h"
#include "notabase/model/ECMeter.h"
#include "notabase/model/EventTypes.h"
#include "notabase/score/ECConductor.h"
#include "notabase/score/ECConductorStaff.h"
#include "notabase/states/SCTime.h"
#include "sequencer/data/DCsqBase.h"
#include "sequencer/data/DCsqSysMsg.h"
#include "sequencer/states/SCPerform.h"
#include "sequencer/transport/CSequenceLocked.h"
#include "sequencer/transport/MCFlowControl.h"
#include "sequencer/transport/SequenceSupport.h"
#include "wavegate/CWavegate.h"

#include <algorithm>
#include <cmath>
#include <mutex>

using namespace sequence_support;

// ---- transport

MCTime CSequence::GetLocation()
{
    const std::lock_guard lock(m_lock);
    return m_location;
}

void CSequence::SetSyncLeadIn()
{
    // A lead-in of one or more units is kept as set. Without a conductor there is no meter to size
    // one from.
    if (GetLeadInTime() >= MCTime(1.0f) || !m_conductor)
        return;
    // A null location takes its meter from time zero.
    const ECMeter* meter = m_conductor->GetMeterAtTime(isNull(m_location) ? MCTime::TimeZero() : m_location);
    if (!meter || meter->GetMeasureLength() <= 0.0f)
        return;
    // Picks enough whole measures to span 1.0. A measure length of 0.4 gives ceil(2.5) = 3
    // measures; a length of 2.0 gives ceil(0.5) = 1, and max keeps the count at 1 or more.
    m_leadInMeasures = std::max(1, static_cast<int>(std::ceil(1.0f / meter->GetMeasureLength())));
    EnableRecordLeadIn(1);
}

void CSequence::Play()
{
    MCTime locate;
    bool needLocate = false;
    {
        Locked locked(*this);
        if (GetStepMode()) {
            StepPlay();
            return;
        }
        // Play during fast forward first returns to normal timing. If the transport is already
        // playing, the next check then returns, so the only effect is that slowdown.
        if (TestState(stateFastForward)) {
            ClearState(stateFastForward);
            AdjustTimingFactors(-1.0f);
        }
        if (TestState(statePlaying))
            return;
        if (SyncMode() == 1)
            SetSyncLeadIn();
        // A paused play resumes in place. Otherwise an enabled play or loop region sends playback
        // to the region start, unless it is already there.
        if (!TestState(statePaused) && (PlayRegionEnabled() || LoopRegionEnabled()) && m_location != m_playRegionStart) {
            locate = m_playRegionStart;
            needLocate = true;
        }
    }
    // The document answers the locate with SetLocation, which stops and waits: no lock held.
    if (needLocate)
        ApplyLocate(locate);
    bool prestart = false;
    bool fromTheTop = false;
    bool resume = false;
    {
        Locked locked(*this);
        resume = TestState(statePaused);
        // Only a fresh start from exactly time zero counts as from the top. That decides both the
        // pre-start messages and the intro locate.
        fromTheTop = !resume && m_location == MCTime(0.0f);
        prestart = fromTheTop && AutoSendPrestart();
    }
    if (prestart)
        SendPrestart();
    // The intro mark is skipped when a region locate has already moved the location.
    if (fromTheTop && !needLocate) {
        // A piece with an intro mark starts there.
        MCTime intro;
        bool haveIntro = false;
        {
            Locked locked(*this);
            if (const MCTime* at = MCFlowControl().PerformIntro(this)) {
                intro = *at;
                haveIntro = true;
            }
        }
        if (haveIntro)
            ApplyLocate(intro);
    }
    // A resumed play goes on where it paused: its loop marks stand, and the repeats keep the
    // passes they made.
    if (!resume)
        SetLoopPoints(0);

    Locked locked(*this);
    // A handler of the locate may have started or changed the transport meanwhile.
    if (TestState(statePlaying) || GetStepMode())
        return;
    // Flow control is reset only for a new play, not for a resume.
    if (!resume)
        MCFlowControl().Reset(this);
    InitTimingFactors();
    m_stopRequested = 0;
    // Clears the three option bits 16 to 18 together.
    m_options &= ~(7u << 16);
    ClearPlayState();
    // Sync mode 1 begins in the lead-in state rather than in plain play.
    AddState(SyncMode() == 1 ? statePlayLeadIn : statePlaying);
    m_player.PrepareToPlay();
    m_metronome.PrepareToPlay();
    // The first slice sets the timing factors; a slaved play is polled at once instead.
    if (SyncMode() != 2)
        m_rawWindowBegin = MCTime::TimeNull();
    RegisterPerformance();
}

void CSequence::Stop(int wait)
{
    bool waitHere = false;
    {
        Locked locked(*this);
        // Once play and record are both stopped, only option 2 is cleared.
        if (TestState(stateStopped) && TestState(stateRecordStopped)) {
            SetOption(2, 0);
            return;
        }
        if (!TestState(stateRecordStopped)) {
            // exchange(0) hands the tag to one caller only, so the media layer is told to stop it
            // at most once.
            if (const int tag = m_recordTag.exchange(0)) {
                Defer([tag] {
                    if (CWavegate* manager = wavegate())
                        manager->StopRecording(tag);
                });
            }
            m_stopRequested = 1;
            m_recordLoopCount = 0;
            m_midiRecorder.Stop();
            m_waveRecorder.Stop();
            Defer([this] { m_waveRecorder.FinishStopped(); });
            ClearRecordState();
            AddState(stateRecordStopped);
            // If playback was already stopped, ending the recording completes the performance
            // here.
            if (TestState(stateStopped))
                PerformanceIsStopped();
        }
        // Nothing drains a paused play, so its queues are flushed and it stops at once.
        if (TestState(statePaused | statePausing)) {
            m_stopRequested = 1;
            m_player.FlushQueues();
            m_metronome.FlushQueues();
            ClearPlayState();
            AddState(stateStopped);
            PerformanceIsStopped();
        }
        if (TestState(stateStepPlaying)) {
            m_stopRequested = 1;
            m_player.PrepareToStop();
            int done = 0;
            CWGEventList& closing = m_player.GetOutputEvents(MCTime::TimeMax(), 1, done);
            // Closing events get time 0 so they go out first, ahead of anything still queued.
            for (auto& record : closing)
                record->time = 0;
            DeferPlayBuffer(closing);
            ClearPlayState();
            AddState(stateStopped);
            PerformanceIsStopped();
        }
        if (TestState(statePlaying | statePlayLeadIn)) {
            m_stopRequested = 1;
            // Without a live registration no callback would ever drain the queues.
            if (SyncMode() == 2 || m_liveTag == 0) {
                m_player.FlushQueues();
                m_metronome.FlushQueues();
                ClearPlayState();
                AddState(stateStopped);
                PerformanceIsStopped();
            } else {
                m_player.PrepareToStop();
                m_metronome.PrepareToStop();
                ClearPlayState();
                AddState(stateStopping);
            }
        }
        SetOption(2, 0);
        // Each stop path starts the sync counters over.
        m_sync = SyncCounters();
        // The callback that would end the wait runs on the thread that called it; a thread
        // still holding the locks from an outer call waits once it lets go of them.
        if (wait && m_callbackThread.load() != std::this_thread::get_id()) {
            // A depth above 1 means this call is nested inside an outer lock, so the wait is
            // deferred.
            if (m_lockDepth > 1)
                Defer([this] { WaitForRest(); });
            else
                waitHere = true;
        }
    }
    if (waitHere)
        WaitForRest();
}

void CSequence::StopAtOnce()
{
    Locked locked(*this);
    if (!TestState(stateRecordStopped)) {
        // The record callback takes neither of the locks this thread may hold.
        if (const int tag = m_recordTag.exchange(0)) {
            Defer([tag] {
                if (CWavegate* manager = wavegate())
                    manager->StopRecording(tag);
            });
        }
        m_stopRequested = 1;
        m_recordLoopCount = 0;
        m_midiRecorder.Stop();
        m_waveRecorder.Stop();
        Defer([this] { m_waveRecorder.FinishStopped(); });
        ClearRecordState();
        AddState(stateRecordStopped);
    }
    // Unlike Stop, every play state, including stopping and pausing, ends here in this call.
    if (!TestState(stateStopped)) {
        m_stopRequested = 1;
        if (TestState(statePlaying | statePlayLeadIn | stateStepPlaying))
            m_player.PrepareToStop();
        if (TestState(statePlaying | statePlayLeadIn | stateStepPlaying | stateStopping | statePausing)) {
            int done = 0;
            CWGEventList closing;
            // splice moves the closing events out of the player's list, so the flush that follows
            // cannot discard them.
            closing.splice(closing.end(), m_player.GetOutputEvents(MCTime::TimeMax(), 1, done));
            // The closing events are short messages: note and pedal offs.
            if (CWavegate* manager = wavegate()) {
                for (const auto& record : closing) {
                    // Only MIDI-type records are sent; other closing records are dropped with the
                    // flush.
                    if (record && record->type == CWGEventData::WG_EVENT_MIDI)
                        manager->SendMidiMsg(record->device, static_cast<uint32_t>(record->data), 0);
                }
            }
        }
        m_player.FlushQueues();
        m_metronome.FlushQueues();
        ClearPlayState();
        AddState(stateStopped);
        // The callback answers 0 at its next slice; a registration that is never polled again
        // stays listed, to be removed when the sequence leaves the device manager.
        m_liveTag = 0;
        PerformanceIsStopped();
    }
    SetOption(2, 0);
    m_sync = SyncCounters();
}

void CSequence::Pause()
{
    bool resumePlay = false;
    bool resumeRecord = false;
    {
        Locked locked(*this);
        // Pause toggles. It pauses an active play or recording, and otherwise resumes whatever is
        // paused.
        if (TestState(statePlaying | stateRecording)) {
            if (TestState(stateRecording)) {
                if (const int tag = m_recordTag.exchange(0)) {
                    Defer([tag] {
                        if (CWavegate* manager = wavegate())
                            manager->StopRecording(tag);
                    });
                }
                m_midiRecorder.Pause();
                m_waveRecorder.Pause();
                ClearRecordState();
                AddState(stateRecordPaused);
            }
            if (TestState(statePlaying)) {
                m_player.PrepareToPause();
                m_metronome.PrepareToPause();
                ClearPlayState();
                // With a live registration, the callback finishes the pause; without one, the play
                // is paused and the performance ends at once.
                if (m_liveTag != 0) {
                    AddState(statePausing);
                } else {
                    AddState(statePaused);
                    PerformanceIsStopped();
                }
            }
        } else {
            resumePlay = TestState(statePaused);
            resumeRecord = TestState(stateRecordPaused);
        }
    }
    // Resuming happens after the lock is released, because Play and Record take it themselves and
    // Play releases it around its locate.
    if (resumePlay)
        Play();
    if (resumeRecord)
        Record();
}

void CSequence::Step()
{
    // Step records a rest, advances a step play, or, when idle, toggles option bit 2.
    if (TestState(stateStepRecording))
        m_midiRecorder.StepRecordRest();
    else if (TestState(stateStepPlaying))
        Play();
    else if (!TestState(statePlaying) && !TestState(stateRecording))
        m_options ^= 1u << 2;
}

void CSequence::Forward()
{
    bool startPlay = false;
    {
        Locked locked(*this);
        if (TestState(stateRecording)) {
            // Leaving the recording also leaves the media layer, as a stop does.
            if (const int tag = m_recordTag.exchange(0)) {
                Defer([tag] {
                    if (CWavegate* manager = wavegate())
                        manager->StopRecording(tag);
                });
            }
            m_recordLoopCount = 0;
            m_midiRecorder.Stop();
            m_waveRecorder.Stop();
            Defer([this] { m_waveRecorder.FinishStopped(); });
            ClearRecordState();
            AddState(stateRecordStopped);
        }
        // A second Forward during fast forward returns to normal speed and does nothing else.
        if (TestState(stateFastForward)) {
            ClearState(stateFastForward);
            AdjustTimingFactors(-1.0f);
            return;
        }
        startPlay = TestState(stateStopped);
    }
    // From stopped, Forward starts playback first. A play that begins in the sync-mode-1 lead-in
    // is not playing yet, so it is not switched to fast forward.
    if (startPlay)
        Play();
    Locked locked(*this);
    if (TestState(statePlaying) && !TestState(stateFastForward)) {
        AddState(stateFastForward);
        AdjustTimingFactors(-1.0f);
    }
}

void CSequence::SetLocation(const MCTime& time)
{
    MCTime target = time;
    bool wasPlaying = false;
    bool wasFast = false;
    bool stopFirst = false;
    {
        Locked locked(*this);
        NormalizeTime(target);
        // A null location always goes through, so the first locate is never skipped.
        if (target == m_location && !isNull(m_location))
            return;
        // A locate during recording does not restart play or fast forward afterwards.
        if (!TestState(stateRecording)) {
            wasPlaying = TestState(statePlaying);
            wasFast = TestState(stateFastForward);
        }
        // Step modes keep running across a locate; every other state is stopped first, with a
        // wait.
        stopFirst = !TestState(stateStepRecording | stateStepPlaying);
    }
    if (stopFirst)
        Stop(1);
    {
        Locked locked(*this);
        // The target is clamped into zero through the conductor's last measure end.
        if (target < MCTime(0.0f))
            target = 0.0f;
        if (m_conductor) {
            const MCTime end = m_conductor->GetMaxMeasureEndTime();
            if (target > end)
                target = end;
        }
        m_startPosition = timeOf(target.GetSeconds(), MCTime::normal);
        m_location = m_startPosition;
        DCsqBase* position = m_head;
        // Finds the first entry at or after the location. Flow-control entries are passed over
        // whatever their time, so the play position never rests on one.
        while (position) {
            ECBase* owner = position->GetOwner();
            const bool flow = owner && owner->GetEventId() == EventId::FlowControl;
            if (!flow && dataTime(position) >= m_location)
                break;
            position = position->GetNext();
        }
        m_playPosition = position;
        // While MIDI is being written, only the location and play position move.
        if (!TestState(stateMidiWriting)) {
            m_stepTime = m_location;
            // With no entry at or after the location, recording appends at the tail.
            m_recordPosition = m_playPosition ? m_playPosition : m_tail;
            DeferPlayBuffer(m_player.GetOutputState(m_location));
            UpdateBPMDisplay(m_location, 1);
            ApplyState(new SCTime(1900, m_location));
            // A live registration keeps the tag it answers for.
            if (m_liveTag == 0) {
                CWavegate* manager = wavegate();
                m_performTag = manager ? manager->GetUniqueTag() : 0;
            }
            m_wavePrefetchMgr.DoPrefetch(m_location, 1);
        }
    }
    // These requests restore what the stop above ended: play first, then fast forward on top of
    // it.
    if (wasPlaying)
        ApplyState(new SCPerform(SCPerform::codePlay));
    if (wasFast)
        ApplyState(new SCPerform(SCPerform::codeForward));
}

void CSequence::SendPrestart()
{
    // The pre-start sequence: the system-exclusive messages placed before time zero, in order.
    std::vector<FCMidiSysEx> messages;
    {
        Locked locked(*this);
        ECConductorStaff* staff = m_conductor ? m_conductor->GetConductorStaff() : nullptr;
        if (!staff)
            return;
        // Collects system messages from the open start up to time zero on the conductor staff.
        ACFindTime find(MCTime::TimeNull(), MCTime::TimeZero(), ACFindTime::openEnd);
        find.AddEvtType(EventId::SystemMessage);
        find.Apply(staff);
        for (ECBase* element : find.GetEvents()) {
            const auto* data = plat::dynamicDowncast<DCsqSysMsg>(element->GetData(0, 0));
            // Empty system-exclusive messages are left out of the list.
            if (data && data->GetSysExData().HasData())
                messages.push_back(data->GetSysExData());
        }
    }
    CWavegate* manager = wavegate();
    if (!manager)
        return;
    // Sent at once rather than queued: each queued message would go to the head of the output
    // list, ahead of the one before it. The pause lets a device finish one before the next.
    const int devices = manager->GetDeviceCount(CWavegate::WG_MIDI, CWavegate::WG_OUT);
    for (size_t i = 0; i < messages.size(); ++i) {
        // The pause falls between messages only, never before the first one.
        if (i > 0) {
            plat::Event pause(true, false);
            pause.waitServing(kPrestartPauseMs);
        }
        // Every message goes to each MIDI output device, one device after another.
        for (int device = 0; device < devices; ++device)
            manager->SendSysExMsg(device, messages[i].GetSysExBuf(), static_cast<int>(messages[i].GetSysExBufLength()), 0);
    }
}
