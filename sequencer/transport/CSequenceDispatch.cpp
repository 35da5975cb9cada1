/*
 * Takes update codes from the rest of the program and turns them into sequencer actions: transport
 * commands, track and master settings, the current voice, preference and step-record updates, file
 * setup and the aftermath of finished edit commands. OnCommandFinish gathers the elements each
 * command added, edited or removed, lets CheckList sort them into content, flow, wave, timing and
 * envelope flags, then recalculates maps, coordinates flow marks, refreshes the wave prefetcher
 * and re-derives the last note time as needed. OnFileInit readies a newly opened piece, and its
 * last steps rebuild the data list if it is broken. Steps read by the driver thread run under
 * Locked.
 */
#include "sequencer/transport/CSequence.h"

#include "notabase/actions/ACFindEvents.h"
#include "notabase/actions/ACFindFirstEvent.h"
#include "notabase/commands/CCAdd.h"
#include "notabase/commands/CCAddEnvPoint.h"
#include "notabase/commands/CCAddMeter.h"
#include "notabase/commands/CCAddTempo.h"
#include "notabase/commands/CCEdit.h"
#include "notabase/commands/CCRemove.h"
#include "notabase/commands/CommandIds.h"
#include "notabase/commands/MCCommandList.h"
#include "notabase/model/ECEnvelope.h"
#include "notabase/model/ECMeter.h"
#include "notabase/model/ECMeterEnv.h"
#include "notabase/model/ECPatchEnv.h"
#include "notabase/model/ECProgramChange.h"
#include "notabase/model/ECTempo.h"
#include "notabase/model/ECTempoEnv.h"
#include "notabase/model/EventTypes.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/prefs/Preferences.h"
#include "notabase/score/ECConductor.h"
#include "notabase/score/ECConductorStaff.h"
#include "notabase/score/ECStaff.h"
#include "notabase/states/SCCommand.h"
#include "notabase/states/SCTime.h"
#include "platform/core/RefPtr.h"
#include "platform/core/UserPrompt.h"
#include "sequencer/commands/CCEditPatch.h"
#include "sequencer/data/DCsqNote.h"
#include "sequencer/data/DCsqStaff.h"
#include "sequencer/data/DCsqTrack.h"
#include "sequencer/data/DCsqWaveTrack.h"
#include "sequencer/envelopes/CMidiEnvelopeMgr.h"
#include "sequencer/prefs/MCSeqPreferences.h"
#include "sequencer/states/SCMaster.h"
#include "sequencer/states/SCPerform.h"
#include "sequencer/states/SCTrack.h"
#include "sequencer/states/SCVoice.h"
#include "sequencer/transport/CSequenceLocked.h"
#include "sequencer/transport/MCFlowControl.h"
#include "sequencer/transport/SequenceSupport.h"

#include <cmath>
#include <unordered_set>

using namespace sequence_support;

namespace {

// Shown once by OnFileInit, only when some voice was moved to a default device and the "Play
// Default Device" preference reads 0.
constexpr const char* kReassignedText =
    "This file was made on a machine with a different device configuration than your present one.  This "
    "necessitated reassigning some tracks to default device settings.";

// Calls visit with the data of every track of the kind, 1 .. the highest number.
template <typename Visit>
void forEachTrackData(ECConductor* conductor, int kind, Visit visit)
{
    // With no conductor there are no tracks, so visit is never called.
    if (!conductor)
        return;
    const int last = conductor->GetMaxTrackNumber(kind);
    for (int number = 1; number <= last; ++number) {
        ECTrack* track = conductor->GetTrack(kind, number, 0);
        // Numbers whose track is missing or whose data is not a DCsqTrack are skipped silently, so
        // visit sees only tracks with sequencer data.
        if (auto* data = track ? plat::dynamicDowncast<DCsqTrack>(track->GetData(0, 0)) : nullptr)
            visit(number, track, *data);
    }
}

}  // namespace

void CSequence::OnUpdate(long code, SCBase* hint)
{
    switch (code) {
    // Codes without a case fall to the default and are ignored; each state hint is downcast, and
    // the handlers return at once on a null hint.
    case 500:
        OnCommandFinish(code, dynamic_cast<SCCommand*>(hint));
        break;
    case 1300:
    case 1301:
        OnFileInit();
        break;
    case 1502:
        SetStepRecordValue();
        break;
    case 1600:
        MCSeqPreferences::UpdatePreferences(this);
        break;
    case 1901:
        if (auto* time = dynamic_cast<SCTime*>(hint))
            SetLocation(time->GetTime());
        break;
    // Every transport command except Step, Previous and Return clears m_previousPressCount, so the
    // count only grows over an unbroken run of Previous and Return presses.
    case SCPerform::codeStop:
        m_previousPressCount = 0;
        Stop(0);
        break;
    case SCPerform::codePause:
        m_previousPressCount = 0;
        Pause();
        break;
    case SCPerform::codePlay:
        m_previousPressCount = 0;
        Play();
        break;
    case SCPerform::codeStep:
        Step();
        break;
    case SCPerform::codeRecord:
        m_previousPressCount = 0;
        Record();
        break;
    case SCPerform::codeNext:
        m_previousPressCount = 0;
        Next();
        break;
    case SCPerform::codePrevious:
        Previous();
        // Counted after Previous runs, so Previous sees how many presses came before this one.
        ++m_previousPressCount;
        break;
    case SCPerform::codeForward:
        m_previousPressCount = 0;
        Forward();
        break;
    case SCPerform::codeReturn: {
        MCTime back;
        bool playing = false;
        {
            // Playing state and start position are read together under one lock so they belong to
            // the same moment; the lock is let go before SetLocation.
            Locked locked(*this);
            playing = TestState(statePlaying);
            back = m_startPosition;
        }
        SetLocation(back);
        // A locate during play is followed by a new play state, so playback starts again from the
        // start position.
        if (playing)
            ApplyState(new SCPerform(SCPerform::codePlay));
        ++m_previousPressCount;
        break;
    }
    case 3400:
    case 3401:
    case 3402:
    case 3405:
    case 3406:
    case 3407:
    case 3408:
    case 3409:
    case 3410:
    case 3411:
        OnTrackState(code, dynamic_cast<SCTrack*>(hint));
        break;
    case 3500:
    case 3501:
    case 3503:
    case 3504:
        OnMasterState(code, dynamic_cast<SCMaster*>(hint));
        break;
    case 3600:
        if (auto* voice = dynamic_cast<SCVoice*>(hint)) {
            const int value = voice->GetVoice();
            // A voice outside 0 .. voiceCount-1, such as -1, falls back to voice 0, so
            // m_currentVoice always indexes a valid voice map.
            m_currentVoice = (value >= 0 && value < DCsqTrack::voiceCount) ? value : 0;
        }
        break;
    default:
        break;
    }
}

void CSequence::OnTrackState(long code, SCTrack* state)
{
    if (!state)
        return;
    // The code's offset from 3400 picks the operation; OnUpdate routes only 3400-3402 and
    // 3405-3411 here, so 3 and 4 never arrive.
    const int op = static_cast<int>(code) - 3400;
    // The mute-list case needs no single track: each listed number is looked up as kind 1 and
    // muted with value 1.
    if (op == 5) {
        for (const int track : state->GetMuteList()) {
            if (DCsqTrack* data = DCsqTrack::GetTrackData(static_cast<unsigned>(track), 1, this))
                data->UpdateMuteState(track, 1);
        }
        return;
    }
    const int track = state->GetTrack();
    const int kind = state->GetTrackType();
    DCsqTrack* data = DCsqTrack::GetTrackData(static_cast<unsigned>(track), kind, this);
    if (!data)
        return;
    const auto value = static_cast<float>(state->GetValue());
    // Kind 2 is handled as a wave track; it changes the scale of gain and pan and blocks the
    // operations below that are for MIDI only.
    const bool wave = kind == 2;
    switch (op) {
    case 0:
        data->UpdateMuteState(track, state->GetValue());
        break;
    case 1:
        data->UpdateSoloState(track, state->GetValue());
        break;
    case 2:
        if (wave) {
            if (state->GetValue())
                m_waveRecorder.AddTrack(data);
            else
                m_waveRecorder.RemoveTrack(data);
        } else if (!TestState(stateRecording)) {
            // Skipped while recording, so arming cannot swap the base track mid-take; disarming
            // passes track 0.
            m_midiRecorder.SelectBaseRecordingTrack(state->GetValue() ? track : 0);
            if (TestState(stateStepRecording))
                m_midiRecorder.PrepareToStepRecord();
        }
        break;
    case 6:
        // Wave values come in ten-thousandths, MIDI in hundredths: a MIDI value of 80 gives 0.8, a
        // wave value of 5000 gives 0.5.
        data->SetTrackGain(value / (wave ? 10000.0f : 100.0f));
        break;
    case 7:
        // MIDI pan is divided by 64, so 32 gives 0.5 and 64 gives 1.0; wave pan uses
        // ten-thousandths like gain.
        data->SetTrackPan(value / (wave ? 10000.0f : 64.0f));
        break;
    case 8:
        // Needs both a wave kind and a DCsqWaveTrack; MIDI data of the same number is left alone.
        if (auto* waveData = plat::dynamicDowncast<DCsqWaveTrack>(data); waveData && wave)
            waveData->SetTrackFrequency(value / 10000.0f);
        break;
    case 9:
        // Chorus, reverb and modulation are scaled from 0..127 to 0..1: 127 gives 1.0, 64 about
        // 0.504.
        if (!wave)
            data->SetTrackChorus(value / 127.0f);
        break;
    case 10:
        if (!wave)
            data->SetTrackReverb(value / 127.0f);
        break;
    case 11:
        if (!wave)
            data->SetTrackModulation(value / 127.0f);
        break;
    default:
        break;
    }
}

void CSequence::OnMasterState(long code, SCMaster* state)
{
    if (!state)
        return;
    // The value is truncated before scaling: 85.7 becomes 85 and a gain of 0.85; speed passes on
    // unscaled.
    if (code == SCMaster::codeVolume)
        SetMasterGain(std::trunc(state->GetBPM()) / 100.0f);
    else if (code == SCMaster::codeSpeed)
        SetUserSpeed(state->GetBPM());
}

void CSequence::SetMasterGain(float gain)
{
    // NaN and negatives become 0, so a stored gain is never below zero.
    m_masterGain = (std::isnan(gain) || gain < 0.0f) ? 0.0f : gain;
    // Each staff and wave track's gain is set again to the value it already holds, after
    // m_masterGain is stored, so SetTrackGain runs once more for every track with the new master
    // value in place.
    for (const int kind : {ECConductor::staffTrack, ECConductor::waveTrack})
        forEachTrackData(m_conductor, kind, [](int, ECTrack*, DCsqTrack& data) { data.SetTrackGain(data.GetTrackGain()); });
}

// Only ever sets flags to 1 and never clears them, so flags the commands already raised in
// OnCommandFinish stay set.
void CSequence::CheckList(MCEventList& changed, MCEventList& envelopes, int& content, int& flow, int& wave, int& timing,
                          int& envelope)
{
    for (ECBase* element : changed) {
        switch (element->GetEventId()) {
        case EventId::Chord:
        case EventId::GraceNote:
        case EventId::Note:
        case EventId::Tuplet:
            content = 1;
            break;
        case EventId::FlowControl:
            flow = 1;
            break;
        case EventId::Wave:
        case EventId::WaveTrack:
            wave = 1;
            break;
        case EventId::Measure:
        case EventId::Meter:
        case EventId::Tempo:
            timing = 1;
            break;
        case EventId::ChannelPressure:
        case EventId::ControlChange:
        case EventId::Dynamic:
        case EventId::NRPNPoint:
        case EventId::Pan:
        case EventId::Pedal:
        case EventId::PitchBend:
        case EventId::PolyPressure:
        case EventId::ProgramChange:
        case EventId::RPNPoint: {
            envelope = 1;
            // The first parent of each envelope point is queued for a reset; points sharing a
            // parent queue it more than once, and it is then reset once per entry.
            MCEventList* parents = element->GetParents();
            if (parents && parents->GetCount() > 0)
                envelopes.AddTail(*parents->begin());
            break;
        }
        default:
            break;
        }
    }
}

void CSequence::OnCommandFinish(long /*code*/, SCCommand* state)
{
    if (!state)
        return;
    // Holds the elements of every command in the batch, so a later command's checks also see
    // earlier ones' elements.
    MCEventList changed;
    MCEventList envelopes;
    int content = 0;
    int flow = 0;
    int wave = 0;
    int timing = 0;
    int envelope = 0;
    bool checkEmptyStaves = false;
    // Scans all elements collected so far, not only the current command's; any note removed by a
    // removal sets checkEmptyStaves.
    auto anyNote = [&changed] {
        for (ECBase* element : changed) {
            if (element->GetEventId() == EventId::Note)
                return true;
        }
        return false;
    };
    for (CCBase* command : state->GetCommands()) {
        const int id = command->GetCommandId();
        switch (id) {
        case CommandIds::CCAdd:
        case CommandIds::CCAddTrack:
        case CommandIds::CCAddTuplet:
        case CommandIds::CCCopyTracks:
        case CommandIds::CCAddMeasure:
        case CommandIds::CCAddMeter:
        case CommandIds::CCAddTempo:
            if (auto* add = plat::dynamicDowncast<CCAdd>(command))
                add->GetAddEvents(changed);
            // The bool widens to 1, so timing stays set once any command raised it.
            timing |= (id == CommandIds::CCAddMeasure || id == CommandIds::CCAddMeter || id == CommandIds::CCAddTempo);
            break;
        case CommandIds::CCEdit:
        case CommandIds::CCEditData:
        case CommandIds::CCEditDuration:
        case CommandIds::CCEditTime:
            if (auto* edit = plat::dynamicDowncast<CCEdit>(command))
                edit->GetEditEvents(changed);
            break;
        case CommandIds::CCEditPatch:
            // Its patch points join the edited elements: their envelopes start afresh, and
            // while the transport rests the patch now in force is heard at once.
            if (auto* patch = plat::dynamicDowncast<CCEditPatch>(command))
                patch->GetEditEvents(changed);
            break;
        case CommandIds::CCRemove:
        case CommandIds::CCRemoveTrack:
        case CommandIds::CCRemoveMeasure:
        case CommandIds::CCRemoveMeter:
            if (auto* remove = plat::dynamicDowncast<CCRemove>(command))
                remove->GetRemoveEvents(changed);
            // Any removal counts as a timing change, as bars or meters may have gone.
            timing = 1;
            if ((id == CommandIds::CCRemove || id == CommandIds::CCRemoveTrack) && anyNote())
                checkEmptyStaves = true;
            break;
        default:
            break;
        }
    }
    // Runs after all commands, so the flags cover the whole batch.
    CheckList(changed, envelopes, content, flow, wave, timing, envelope);
    ECConductorStaff* staff = m_conductor ? m_conductor->GetConductorStaff() : nullptr;
    // A tempo map leaves its clock times to be worked out after its marks change (an envelope
    // point command among them): they are worked out here, under the lock, and not by the
    // driver thread's next reading.
    if (staff && staff->GetTempoEnv()->ClockTimesDue())
        timing = 1;
    if (timing && staff) {
        // The callback reads the maps on the driver thread.
        Locked locked(*this);
        staff->GetMeterEnv()->RecalculateBPTTimes();
        staff->GetTempoEnv()->RecalculateClockTimes();
        GetLeadInTime();
    }
    if (flow) {
        // The callback follows the marks' targets on the driver thread.
        Locked locked(*this);
        MCFlowControl().Coordinate(this);
    }
    // The prefetcher looks ahead through the marks and the wave tracks on the driver thread:
    // it must see those added, and let go of those taken out before they are freed.
    if (flow)
        m_wavePrefetchMgr.UpdateFlowControl();
    if (wave)
        m_wavePrefetchMgr.UpdateWaveTrack();
    // Only a stopped transport restarts the prefetcher at the location; playback keeps its own
    // look-ahead running.
    if ((flow || wave) && TestState(stateStopped)) {
        const MCTime at = GetLocation();
        m_wavePrefetchMgr.Reset(at);
        m_wavePrefetchMgr.DoPrefetch(at, 1);
    }
    // The last note time depends on notes, marks, wave clips and the maps, so any of these flags
    // re-derives it.
    if (content || flow || wave || timing)
        GetLastNoteTime();
    if (m_conductor) {
        // An edit that shortened the piece past the resting location (bars removed, added ones
        // undone, shorter meters) brings it back to the new end, as a locate does; a running
        // transport ends there by itself.
        Locked locked(*this);
        const MCTime end = m_conductor->GetMaxMeasureEndTime();
        // Needs both a stopped or paused transport and a stopped recorder; a null location is
        // never moved.
        if (!isNull(m_location) && m_location > end && TestState(stateStopped | statePaused) &&
            TestState(stateRecordStopped))
            SetLocation(end);
    }
    if (checkEmptyStaves && m_conductor) {
        const int last = m_conductor->GetMaxTrackNumber(ECConductor::staffTrack);
        for (int number = 1; number <= last; ++number) {
            auto* midiStaff = plat::dynamicDowncast<ECStaff>(m_conductor->GetTrack(ECConductor::staffTrack, number, 0));
            if (!midiStaff)
                continue;
            ACFindFirstEvent find;
            find.AddEvtType(EventId::Note);
            find.Apply(midiStaff);
            // A staff that still holds any note is left as it was; only note-free staves are
            // marked empty.
            if (!find.GetEvent())
                midiStaff->SetStaffEmpty(1);
        }
    }
    if (envelope) {
        // Envelopes are reset before the lock is taken and the play buffer rebuilt, so the output
        // state is taken from the fresh envelopes.
        for (ECBase* element : envelopes) {
            if (auto* changedEnvelope = plat::dynamicDowncast<ECEnvelope>(element))
                changedEnvelope->Reset();
        }
        Locked locked(*this);
        // Heard at once while the transport rests; a play sends the change in its slices.
        if (!TestState(statePlaying))
            DeferPlayBuffer(m_player.GetOutputState(isNull(m_location) ? MCTime(0.0f) : m_location));
    }
}

void CSequence::OnFileInit()
{
    if (!m_conductor || !m_performance)
        return;
    {
        // Both cursors go to the head before any element is added below.
        Locked locked(*this);
        m_recordPosition = m_head;
        m_playPosition = m_head;
    }
    // Every track's data, linked to this sequence.
    {
        ACFindEvents find;
        // Track data is fetched with GetData(0, 1) here, unlike the GetData(0, 0) used elsewhere,
        // and each found data is pointed at this sequence.
        for (const int id : {EventId::Track, EventId::Staff, EventId::ConductorStaff, EventId::WaveTrack})
            find.AddEvtType(id);
        find.Apply(m_conductor);
        for (ECBase* track : find.GetEvents()) {
            if (auto* data = plat::dynamicDowncast<DCsqTrack>(track->GetData(0, 1)))
                data->SetSequence(this);
        }
    }
    // A meter and a tempo at the start.
    ECConductorStaff* staff = m_conductor->GetConductorStaff();
    // Synchronous commands apply at once, so the conductor staff has its meter before the tempo is
    // checked and added.
    if (staff && !m_conductor->GetMeterAtTime(MCTime::TimeZero())) {
        auto* meter = new ECMeter;
        meter->SetTime(&MCTime::TimeZero());
        // Holds a reference on the new element for the rest of the block, across the command's Add
        // and Apply.
        const auto keep = plat::RefPtr<ECMeter>(meter);
        auto* add = new CCAddMeter;
        add->Add(meter, staff->GetMeterEnv(), FCMidi::MidiNull());
        add->SetSynchronous(1);
        add->Apply(m_performance);
    }
    if (staff && !m_conductor->GetTempoAtTime(MCTime::TimeZero())) {
        auto* tempo = new ECTempo;
        tempo->SetTime(&MCTime::TimeZero());
        const auto keep = plat::RefPtr<ECTempo>(tempo);
        auto* add = new CCAddTempo;
        add->Add(tempo, staff->GetTempoEnv(), FCMidi::MidiNull());
        add->SetSynchronous(1);
        add->Apply(m_performance);
    }
    // Each staff's channel from its first note, or without notes from the first channel message
    // the file read gave it (unless the piece was stored with its voice maps), and a program at
    // the start.
    const int staves = m_conductor->GetMaxTrackNumber(ECConductor::staffTrack);
    for (int number = 1; number <= staves; ++number) {
        auto* midiStaff = plat::dynamicDowncast<ECStaff>(m_conductor->GetTrack(ECConductor::staffTrack, number, 0));
        auto* data = midiStaff ? plat::dynamicDowncast<DCsqStaff>(midiStaff->GetData(0, 0)) : nullptr;
        if (!data)
            continue;
        // Channel 0 is the fallback when a staff has neither notes nor a file channel; a negative
        // file channel counts as none.
        if (!Option(11)) {
            ACFindFirstEvent find;
            find.AddEvtType(EventId::Note);
            find.Apply(midiStaff);
            unsigned channel = 0;
            auto* note = find.GetEvent() ? plat::dynamicDowncast<DCsqNote>(find.GetEvent()->GetData(0, 0)) : nullptr;
            if (note)
                channel = note->GetNoteOnData().GetStatusLSB();
            else if (const int first = m_midiScoreMgr.GetFileChannel(number); first >= 0)
                channel = static_cast<unsigned>(first);
            // The empty flag is set from the same search, so a staff with notes is marked not
            // empty.
            midiStaff->SetStaffEmpty(find.GetEvent() ? 0 : 1);
            // Every voice map of the staff gets the one channel, even voices never used.
            for (int voice = 0; voice < DCsqTrack::voiceCount; ++voice)
                data->GetVoiceMap(voice)->SetChannel(channel);
        }
        CMidiEnvelopeMgr* manager = data->GetMidiEnvelopeMgr(0, 1);
        ECPatchEnv* patches = manager ? manager->GetPatchEnv(1) : nullptr;
        if (!patches)
            return;
        // A program change of value 0 for voice 0 goes in only when no patch point lies at or
        // after time zero.
        if (!patches->GetPointAfterEqual(MCTime::TimeZero())) {
            auto* program = new ECProgramChange;
            program->SetTime(&MCTime::TimeZero());
            program->SetValue(0.0f);
            program->SetVoice(0);
            // Belongs to the patch envelope's voice track when it has one, otherwise to the
            // staff's number.
            program->SetTrack(patches->GetVoiceTrack() ? patches->GetVoiceTrack()->GetTrack() : number);
            const auto keep = plat::RefPtr<ECProgramChange>(program);
            auto* add = new CCAddEnvPoint;
            add->Add(program, patches, FCMidi::MidiNull());
            add->SetSynchronous(1);
            add->Apply(m_performance);
        }
    }
    // Voices on devices this machine does not have go to the default device.
    bool reassigned = false;
    if (CWavegate* manager = wavegate()) {
        for (const int kind : {ECConductor::staffTrack, ECConductor::waveTrack}) {
            // Device counts are per kind: staves are checked against MIDI outputs, wave tracks
            // against wave outputs.
            const int devices = manager->GetDeviceCount(kind == ECConductor::staffTrack ? CWavegate::WG_MIDI : CWavegate::WG_WAVE,
                                                        CWavegate::WG_OUT);
            const int fallback = kind == ECConductor::staffTrack ? m_outputMidiDevice : m_outputWaveDevice;
            forEachTrackData(m_conductor, kind, [&](int, ECTrack*, DCsqTrack& data) {
                for (int voice = 0; voice < DCsqTrack::voiceCount; ++voice) {
                    MCVoiceMap* map = data.GetVoiceMap(voice);
                    // Device numbers count from 0, so with 2 MIDI outputs a map on device 2 or 3
                    // goes to m_outputMidiDevice; 0 and 1 stay.
                    if (map && static_cast<int>(map->GetDevice()) >= devices) {
                        map->SetDevice(static_cast<unsigned>(fallback));
                        reassigned = true;
                    }
                }
            });
        }
    }
    // Default 1 keeps the prompt hidden; only a stored 0 asks the user to confirm.
    if (reassigned && LoadIntPreference("Sequencer\\Midi\\Play", "Play Default Device", 1) == 0) {
        plat::UserPrompt::Message message;
        message.text = kReassignedText;
        message.buttons = plat::UserPrompt::Buttons::ok;
        plat::UserPrompt::ask(message);
    }
    // The data list: a node linked to itself, a cycle or a walk that misses the tail means the
    // list is rebuilt from the elements.
    {
        Locked locked(*this);
        // Any node met twice means the walk has come round in a loop, so the set stops it on a
        // cycle that does not pass through the head.
        std::unordered_set<const DCsqBase*> seen;
        const DCsqBase* last = nullptr;
        bool sound = true;
        for (const DCsqBase* node = m_head; node; node = node->GetNext()) {
            if (node->GetNext() == node || node->GetPrev() == node || !seen.insert(node).second) {
                sound = false;
                break;
            }
            last = node;
        }
        // A walk ending before the tail, or a tail not at the end, means the links and m_tail
        // disagree.
        if (!sound || last != m_tail)
            CheckDataIntegrity();
    }
    // Loop points, flow marks and prefetch are set up only after the list is sound, as each reads
    // the data list and marks.
    SetLoopPoints(0);
    {
        Locked locked(*this);
        MCFlowControl().Coordinate(this);
    }
    // A new or opened piece brings its own marks and wave tracks.
    m_wavePrefetchMgr.UpdateFlowControl();
    m_wavePrefetchMgr.UpdateWaveTrack();
    // Locating to zero happens once the prefetcher has the new marks and wave tracks.
    SetLocation(MCTime(0.0f));
    // Each setting is written back unchanged so every track sends its current gain, pan, effects
    // and expression again for the new piece.
    for (const int kind : {ECConductor::staffTrack, ECConductor::waveTrack}) {
        forEachTrackData(m_conductor, kind, [](int, ECTrack*, DCsqTrack& data) {
            data.SetTrackGain(data.GetTrackGain());
            data.SetTrackPan(data.GetTrackPan());
            data.SetTrackChorus(data.GetTrackChorus());
            data.SetTrackReverb(data.GetTrackReverb());
            data.SetTrackModulation(data.GetTrackModulation());
            data.SetTrackExpression();
        });
    }
    // Called after the tracks are linked and set up, so the meter count matches the tracks of the
    // new piece.
    m_meterLevelMgr.UpdateTrackCount();
    EnableRecordLeadIn(RecordLeadInEnabled());
    // Last, so the end time takes in the meter, tempo and programs added above.
    GetLastNoteTime();
}
