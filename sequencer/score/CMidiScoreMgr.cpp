/*
 * Turns incoming MIDI messages and file meta data into score elements, adds them to the sequence's
 * performance through commands, and attaches sequencer data to elements as they enter the score.
 * Note ons with no given length wait in a pending map keyed by device, channel and key until a
 * note off or a later note on with the same key sets their length. Each Add method builds an
 * element, sets its time and voice track, and hands it to DoAdd. DoAdd finds the parent through
 * GetParent (a measure, an envelope or a track, making a track while recording) and applies the
 * matching add command. While a file loads, note commands can be gathered into a batch applied in
 * one run; it is flushed before any other element, when batching stops or the loading state
 * changes, and dropped on Detach. AddEventData fills and inserts each element's sequencer data by
 * event type, including grace notes, tuplet notes and channel-mode conflicts.
 */
#include "sequencer/score/CMidiScoreMgr.h"

#include "notabase/actions/ACFindEvents.h"
#include "notabase/actions/ACSetVoiceTrack.h"
#include "notabase/commands/CCAdd.h"
#include "notabase/commands/CCAddDynamic.h"
#include "notabase/commands/CCAddKey.h"
#include "notabase/commands/CCAddMeter.h"
#include "notabase/commands/CCAddSysEx.h"
#include "notabase/commands/CCAddTempo.h"
#include "notabase/commands/CCAddTrack.h"
#include "notabase/commands/CCAddTuplet.h"
#include "notabase/commands/CCCopy.h"
#include "notabase/commands/CCRemove.h"
#include "notabase/commands/MCCommandMgr.h"
#include "notabase/model/ECBase.h"
#include "notabase/model/ECChannelMode.h"
#include "notabase/model/ECControlChange.h"
#include "notabase/model/ECEnvPoint.h"
#include "notabase/model/ECEnvelope.h"
#include "notabase/model/ECFlowControl.h"
#include "notabase/model/ECLyric.h"
#include "notabase/model/ECMeter.h"
#include "notabase/model/ECMeterEnv.h"
#include "notabase/model/ECNote.h"
#include "notabase/model/ECNRPNPoint.h"
#include "notabase/model/ECRPNPoint.h"
#include "notabase/model/ECChanPressureEnv.h"
#include "notabase/model/ECControllerEnv.h"
#include "notabase/model/ECPatchEnv.h"
#include "notabase/model/ECPitchBendEnv.h"
#include "notabase/model/ECPolyPressureEnv.h"
#include "notabase/model/ECNRPNEnv.h"
#include "notabase/model/ECRPNEnv.h"
#include "notabase/model/ECPolyPressure.h"
#include "notabase/model/ECSystemMessage.h"
#include "notabase/model/ECTempo.h"
#include "notabase/model/ECTempoEnv.h"
#include "notabase/model/ECText.h"
#include "notabase/model/EventTypes.h"
#include "notabase/model/MCEventList.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/score/ECConductor.h"
#include "notabase/score/ECConductorStaff.h"
#include "notabase/score/ECKey.h"
#include "notabase/score/ECMeasure.h"
#include "notabase/score/ECStaff.h"
#include "notabase/score/ECTuplet.h"
#include "notabase/states/SCMode.h"
#include "notabase/values/FCMidiSysEx.h"
#include "platform/core/Strings.h"
#include "sequencer/data/DCsqChannelMode.h"
#include "sequencer/data/DCsqNote.h"
#include "sequencer/data/DCsqStaff.h"
#include "sequencer/data/DCsqSysMsg.h"
#include "sequencer/envelopes/CMidiEnvelopeMgr.h"
#include "sequencer/score/MCConflictMgr.h"
#include "sequencer/states/SCTrack.h"
#include "sequencer/transport/CSequence.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <new>
#include <string>

namespace {

// Elements on this track value get no parent in GetParent, so DoAdd drops them.
constexpr int kNoTrack = 0x7FF;
// Voice given to every flow-control element, which always sits on track 0.
constexpr int kFlowVoice = 14;

// A note's length from its start to its end, each as a float and as finely as it came. Far into
// a piece the float of a time steps by more than a tick of a fine file, so an end a tick after
// its start may fall onto it: the note then lasts the one step the piece holds there, not the
// length of a note that ends where it starts.
MCTime NoteLength(float start, double exactStart, float end, double exactEnd)
{
    const MCTime length(end - start);
    if (length > MCTime::TimeZero())
        return length;
    // Worked example: a note at 10000 s, where floats step by 2^-10 s (about 0.00098 s), lasting
    // 0.0002 s exactly has equal float start and end; its exact end is later, so its length
    // becomes that one 0.00098 s step.
    if (exactEnd > exactStart)
        return MCTime(std::nextafter(start, std::numeric_limits<float>::infinity()) - start);
    // Start and end equal even in their exact values, or an exact end before the start: the note
    // gets kZeroLength.
    return MCTime(CMidiScoreMgr::kZeroLength);
}

// A short message whose status is a system-exclusive one: only a FCMidiSysEx carries bytes.
const FCMidiSysEx* AsSysEx(const FCMidi& message)
{
    // dynamic_cast yields null when the message has a sysex status but is not an FCMidiSysEx, so
    // callers store no bytes for it.
    return message.IsSysExMsg() ? dynamic_cast<const FCMidiSysEx*>(&message) : nullptr;
}

}  // namespace

CMidiScoreMgr::CMidiScoreMgr() = default;

CMidiScoreMgr::~CMidiScoreMgr()
{
    // Detaching drops the unapplied batch and both pending maps, so no held reference outlives the
    // manager.
    Detach();
}

void CMidiScoreMgr::Detach()
{
    // Notes that never ran go with their commands.
    m_loadBatch.RemoveAll();
    m_sequence = nullptr;
    // Clearing the maps drops their references to notes and pedals still waiting for an end.
    m_pendingNotes.clear();
    m_pendingPedals.clear();
}

int CMidiScoreMgr::Recording(uint32_t mask) const
{
    // Any bit of mask set in the sequence's state gives nonzero; with no sequence attached nothing
    // counts as recording.
    return m_sequence ? m_sequence->TestState(mask) : 0;
}

int CMidiScoreMgr::RecordConfig() const
{
    return m_sequence ? m_sequence->GetMidiRecorder().GetRecordConfig() : 0;
}

int CMidiScoreMgr::MeasureBatch() const
{
    // Passed as the last argument of the conductor's GetMeasure: 10 while recording or step
    // recording, 1 otherwise.
    return Recording(CSequence::stateRecording | CSequence::stateStepRecording) ? 10 : 1;
}

void CMidiScoreMgr::MakeMeasureAt(const MCTime& time)
{
    // Called only for its effect on the conductor; the measure it returns is not used. Nothing
    // happens without a sequence or conductor.
    if (ECConductor* conductor = m_sequence ? m_sequence->GetConductor() : nullptr)
        conductor->GetMeasure(0, time, 1, 1);
}

void CMidiScoreMgr::SetFileLoading(int loading)
{
    // Notes batched under the previous loading state are applied before the state changes, so they
    // never mix with a later load.
    ApplyLoadBatch();
    if (loading)
        m_fileChannels.clear();
    m_fileLoading = loading;
    // All 16 channels start with their omni and poly bits set; ChannelModeType changes them as
    // mode messages arrive.
    m_omniMask = 0xFFFF;
    m_polyMask = 0xFFFF;
}

void CMidiScoreMgr::SetNoteBatching(bool on)
{
    // Stopping batching applies what was gathered, so no note command is left waiting.
    if (!on)
        ApplyLoadBatch();
    m_batchNotes = on;
}

void CMidiScoreMgr::ApplyLoadBatch()
{
    if (m_loadBatch.IsEmpty())
        return;
    // Without a sequence or performance the gathered commands are discarded unapplied.
    if (m_sequence && m_sequence->GetPerformance())
        MCCommandMgr::ApplyCommands(&m_loadBatch, m_sequence->GetPerformance());
    m_loadBatch.RemoveAll();
}

void CMidiScoreMgr::ClearPendingEvents()
{
    m_pendingNotes.clear();
}

int CMidiScoreMgr::GetFileChannel(int track) const
{
    // Holds the channel of the first channel message read for the track during a load; -1 when the
    // track had none.
    const auto found = m_fileChannels.find(track);
    return found == m_fileChannels.end() ? -1 : found->second;
}

std::vector<uint32_t> CMidiScoreMgr::GetPendingNoteKeys() const
{
    std::vector<uint32_t> keys;
    keys.reserve(m_pendingNotes.size());
    for (const auto& entry : m_pendingNotes)
        keys.push_back(entry.first);
    return keys;
}

uint32_t CMidiScoreMgr::GetMatchKey(int device, int channel, int data)
{
    // Device in bits 16 and up, channel in bits 8 to 15, data byte in bits 0 to 7: device 1,
    // channel 2, key 60 gives 65536 + 512 + 60 = 66108. Channel and data each fit their byte only
    // below 256.
    return (static_cast<uint32_t>(device) << 16) + (static_cast<uint32_t>(channel) << 8) + static_cast<uint32_t>(data);
}

void CMidiScoreMgr::SetPendingNote(uint32_t key, ECBase* note, double start)
{
    // A second note on with the same key replaces the earlier entry; start is the exact time
    // NoteLength later compares against.
    m_pendingNotes[key] = PendingNote{plat::RefPtr<ECBase>(note), start};
}

CMidiScoreMgr::PendingNote CMidiScoreMgr::GetPendingNote(uint32_t key)
{
    // Taking a note removes it, so one note off closes at most one note; a missing key gives an
    // empty PendingNote whose note is null.
    auto found = m_pendingNotes.find(key);
    if (found == m_pendingNotes.end())
        return {};
    PendingNote pending = std::move(found->second);
    m_pendingNotes.erase(found);
    return pending;
}

void CMidiScoreMgr::SetPendingPedal(uint32_t key, ECBase* pedal)
{
    // Replaces any pedal already waiting under the key.
    m_pendingPedals[key] = plat::RefPtr<ECBase>(pedal);
}

plat::RefPtr<ECBase> CMidiScoreMgr::GetPendingPedal(uint32_t key)
{
    // Like GetPendingNote: taken and removed, or an empty pointer when absent.
    auto found = m_pendingPedals.find(key);
    if (found == m_pendingPedals.end())
        return {};
    plat::RefPtr<ECBase> pedal = std::move(found->second);
    m_pendingPedals.erase(found);
    return pedal;
}

ECBase* CMidiScoreMgr::AddMidiEvent(const MCTime& time, MCVoiceTrack voiceTrack, const FCMidi& message, int device,
                                    const MCTime& duration, std::optional<double> exact)
{
    if (!m_sequence)
        return nullptr;
    ECConductor* conductor = m_sequence->GetConductor();
    // A recording that makes a track for each newly played channel names the staff it made.
    const bool watchNewTrack = conductor && Recording(CSequence::stateRecording | CSequence::stateRecordLeadIn) &&
                               RecordConfig() == 1;
    const int track = voiceTrack.GetTrack();
    // Checked before the add, because GetParent makes missing tracks while recording; a track
    // present afterwards shows this event made it.
    const bool staffMissing = watchNewTrack && !conductor->GetTrack(1, track, 0);
    // try_emplace keeps the first channel seen on a track during a load; later channel messages on
    // it do not replace it.
    if (m_fileLoading && message.IsChannelMsg())
        m_fileChannels.try_emplace(track, message.GetStatusLSB());

    // A note off yields null here after closing its pending note, so it adds no element and this
    // method returns null.
    ECBase* element = GetEventForData(message, device, time, voiceTrack, duration, exact);
    if (!element)
        return nullptr;
    // The element may be released on failure; the pending map may still hold a reference.
    plat::RefPtr<ECBase> hold(element);
    // On failure DoAdd has already released the element and taken it out of the pending maps.
    if (!DoAdd(element, &message))
        return nullptr;

    if (staffMissing) {
        if (ECTrack* staff = conductor->GetTrack(1, track, 0)) {
            if (DCsqTrack* data = DCsqTrack::GetTrackData(static_cast<unsigned>(track), 1, m_sequence)) {
                // Each of the 8 voices of the new track gets the event's device and channel.
                for (int voice = 0; voice < 8; ++voice) {
                    if (MCVoiceMap* map = data->GetVoiceMap(voice)) {
                        map->SetDevice(static_cast<unsigned>(device));
                        map->SetChannel(message.GetStatusLSB());
                    }
                }
            }
            // The new track gets a type-3 text element reading "Track N" at time zero on voice 0,
            // applied at once through its own command.
            auto* name = new ECText(3, plat::format("Track %d", track));
            name->SetTime(&MCTime::TimeZero());
            name->SetVoiceTrack(0, track);
            auto* add = new CCAdd;
            add->Add(name, staff, FCMidi::MidiNull());
            add->Apply(m_sequence->GetPerformance());
        }
    }
    return element;
}

ECBase* CMidiScoreMgr::GetEventForData(const FCMidi& message, int device, const MCTime& time,
                                       MCVoiceTrack voiceTrack, const MCTime& duration, std::optional<double> exact)
{
    if (!m_sequence)
        return nullptr;
    // Exact time when the caller has it, else the float seconds of time; pending notes keep it as
    // their start.
    const double at = exact.value_or(static_cast<double>(time.GetSeconds()));
    ECBase* element = nullptr;
    if (message.IsNoteOn()) {
        auto* note = new (std::nothrow) ECNote;
        if (!note)
            return nullptr;
        // A null duration means the length comes later, from a note off or the next note on with
        // the same key; a given duration is set at once and the note never waits.
        if (duration == MCTime::TimeNull()) {
            // A note still sounding on the key ends where the new one begins, rather than
            // keeping no length of its own.
            const uint32_t key = GetMatchKey(device, message.GetStatusLSB(), message.GetDataByte1());
            // The earlier note gets its length only if it still has a time.
            if (PendingNote earlier = GetPendingNote(key); earlier.note && earlier.note->GetTime()) {
                const MCTime length = NoteLength(earlier.note->GetTime()->GetSeconds(), earlier.start, time.GetSeconds(), at);
                earlier.note->SetDuration(&length);
            }
            SetPendingNote(key, note, at);
        }
        else
            note->SetDuration(&duration);
        element = note;
    } else if (message.IsNoteOff()) {
        PendingNote pending = GetPendingNote(GetMatchKey(device, message.GetStatusLSB(), message.GetDataByte1()));
        const plat::RefPtr<ECBase>& note = pending.note;
        if (!note)
            return nullptr;
        // A pending note with no time counts as starting at 0.
        const float start = note->GetTime() ? note->GetTime()->GetSeconds() : 0.0f;
        const MCTime length = NoteLength(start, pending.start, time.GetSeconds(), at);
        note->SetDuration(&length);
        LCsqQuantize& quantizer = m_sequence->GetMidiRecorder().GetQuantizer();
        // Quantizing happens only while recording with the quantizer on, after the raw length is
        // set; a null start or length from the quantizer leaves that value as played.
        if (Recording(CSequence::stateRecording) && quantizer.IsEnabled()) {
            MCTime newStart;
            MCTime newLength;
            quantizer.QuantizeEvent(note.get(), newStart, newLength);
            if (newStart != MCTime::TimeNull()) {
                note->SetTime(&newStart);
                // A moved start can change the note's place among events, so the sequence rechecks
                // its order.
                m_sequence->CheckEventOrder(note.get());
            }
            if (newLength != MCTime::TimeNull())
                note->SetDuration(&newLength);
        }
        // A matched note off still reaches the measure step at its time but adds no element; an
        // unmatched one returned above without it.
        MakeMeasureAt(time);
        return nullptr;
    } else if (message.IsChannelModeMsg()) {
        element = new (std::nothrow) ECChannelMode;
    } else if (message.IsSysMsg()) {
        auto* system = new (std::nothrow) ECSystemMessage;
        if (system) {
            system->SetTime(&time);
            system->SetVoiceTrack(&voiceTrack);
        }
        // System messages return here, skipping the measure step every other element gets below.
        return system;
    } else {
        // Any other message becomes a point of the voice track's envelope, chosen by the envelope
        // manager from the message; no manager means no element.
        CMidiEnvelopeMgr* manager = CMidiEnvelopeMgr::GetEnvMgr(m_sequence, voiceTrack, 1);
        element = manager ? manager->GetEnvPoint(message) : nullptr;
    }
    if (!element)
        return nullptr;
    element->SetTime(&time);
    element->SetVoiceTrack(&voiceTrack);
    MakeMeasureAt(time);
    return element;
}

ECBase* CMidiScoreMgr::GetParent(ECBase* element)
{
    if (!element || !m_sequence)
        return nullptr;
    const MCVoiceTrack* voiceTrack = element->GetVoiceTrack();
    ECPerformance* performance = m_sequence->GetPerformance();
    ECConductor* conductor = m_sequence->GetConductor();
    if (!voiceTrack || !performance || !conductor)
        return nullptr;
    const int track = voiceTrack->GetTrack();
    if (track == kNoTrack)
        return nullptr;
    const int recording = Recording(CSequence::stateRecording | CSequence::stateStepRecording);
    // While recording, an event on a positive track with no staff yet applies a synchronous
    // CCAddTrack inside a notify bracket, then an SCTrack record-arm state with value 1; track 0
    // is never made here.
    if (recording && track > 0 && !conductor->GetTrack(1, track, 0)) {
        MCCommandMgr::BeginNotify(performance);
        auto* add = new CCAddTrack;
        add->AddMidiTrack(0, 1);
        add->SetSynchronous(1);
        add->Apply(performance);
        MCCommandMgr::EndNotify(performance);
        auto* state = new SCTrack(SCTrack::codeRecordArm);
        state->SetTrackType(1);
        state->SetValue(1);
        state->Apply(performance);
    }
    // An element with no time is placed by time zero.
    const MCTime time = element->GetTime() ? *element->GetTime() : MCTime::TimeZero();
    switch (element->GetEventId()) {
    case EventId::Key:
    case EventId::Lyric:
    case EventId::Note:
    case EventId::Tuplet:
        // Notes and the kinds filed with them go into the measure of their track at that time.
        return conductor->GetMeasure(track, time, 1, MeasureBatch());
    case EventId::Meter:
        // Meter and tempo belong to the conductor staff's envelopes, whatever the event's track.
        return conductor->GetConductorStaff() ? conductor->GetConductorStaff()->GetMeterEnv() : nullptr;
    case EventId::Tempo:
        return conductor->GetConductorStaff() ? conductor->GetConductorStaff()->GetTempoEnv() : nullptr;
    case EventId::ControlChange:
    case EventId::Dynamic:
    case EventId::Pan:
    case EventId::Pedal: {
        // These kinds find their envelope by controller number; each is read as an
        // ECControlChange.
        CMidiEnvelopeMgr* manager = CMidiEnvelopeMgr::GetEnvMgr(m_sequence, *voiceTrack, 1);
        return manager ? manager->GetControllerEnv(static_cast<ECControlChange*>(element)->GetControllerNum(), 1)
                       : nullptr;
    }
    case EventId::ChannelPressure:
    case EventId::PitchBend:
    case EventId::PolyPressure:
    case EventId::ProgramChange:
    case EventId::NRPNPoint:
    case EventId::RPNPoint: {
        CMidiEnvelopeMgr* manager = CMidiEnvelopeMgr::GetEnvMgr(m_sequence, *voiceTrack, 1);
        if (!manager)
            return nullptr;
        unsigned char msb = 0;
        unsigned char lsb = 0;
        // The inner default is reached only by RPNPoint, since the outer cases admit no other id.
        switch (element->GetEventId()) {
        case EventId::ChannelPressure:
            return manager->GetChanPressureEnv(1);
        case EventId::PitchBend:
            return manager->GetPitchBendEnv(1);
        case EventId::PolyPressure:
            return manager->GetPolyPressureEnv(static_cast<ECPolyPressure*>(element)->GetKey(), 1);
        case EventId::ProgramChange:
            return manager->GetPatchEnv(1);
        case EventId::NRPNPoint:
            static_cast<ECNRPNPoint*>(element)->GetNRPNValue(msb, lsb);
            return manager->GetNRPNEnv(msb, lsb, 1);
        default:
            static_cast<ECRPNPoint*>(element)->GetRPNValue(msb, lsb);
            return manager->GetRPNEnv(msb, lsb, 1);
        }
    }
    default:
        // Every other kind hangs directly under its track.
        return conductor->GetTrack(1, track, 1);
    }
}

int CMidiScoreMgr::DoAdd(ECBase* element, const FCMidi* message)
{
    if (!element || !m_sequence)
        return 0;
    ECBase* parent = GetParent(element);
    if (!parent) {
        // A note that cannot be added waits for no note off. The element is released: freed
        // unless the caller still holds it.
        std::erase_if(m_pendingNotes, [element](const auto& entry) { return entry.second.note.get() == element; });
        std::erase_if(m_pendingPedals, [element](const auto& entry) { return entry.second.get() == element; });
        plat::RefPtr<ECBase> release(element);
        return 0;
    }
    CCAdd* command = nullptr;
    bool plain = false;
    const int id = element->GetEventId();
    // Key, meter, tempo and dynamic use their own commands and get MidiNull; every other kind is
    // plain and passes the message on when one was given.
    switch (id) {
    case EventId::Key:
        command = new CCAddKey;
        break;
    case EventId::Meter:
        command = new CCAddMeter;
        break;
    case EventId::Tempo:
        command = new CCAddTempo;
        break;
    case EventId::Dynamic:
        command = new CCAddDynamic;
        break;
    case EventId::Tuplet:
        command = new CCAddTuplet;
        plain = true;
        break;
    case EventId::SystemMessage:
        // A message with a sysex status gets CCAddSysEx; any other, or none, gets a plain CCAdd.
        command = message && message->IsSysExMsg() ? new CCAddSysEx : new CCAdd;
        plain = true;
        break;
    default:
        command = new CCAdd;
        plain = true;
        break;
    }
    // Loading a file and step recording apply commands synchronously.
    if (m_fileLoading || Recording(CSequence::stateStepRecording))
        command->SetSynchronous(1);
    command->Add(element, parent, plain && message ? *message : FCMidi::MidiNull());
    if (m_fileLoading && m_batchNotes && id == EventId::Note) {
        // A note read from a file waits for the next notes of the file: one run of the
        // command manager for many notes costs far less than one run for each.
        m_loadBatch.AddTail(command);
        // Reaching kLoadBatch commands applies the batch early, so it never grows past that count.
        if (m_loadBatch.GetCount() >= kLoadBatch)
            ApplyLoadBatch();
        // The note counts as added even though its command has not run yet.
        return 1;
    }
    // Whatever else the file adds comes after the notes before it, as the file has it.
    ApplyLoadBatch();
    if (m_fileLoading && (id == EventId::Tempo || id == EventId::Dynamic)) {
        // The first point of an envelope read from a file anchors it.
        auto* point = static_cast<ECEnvPoint*>(element);
        auto* envelope = plat::dynamicDowncast<ECEnvelope>(parent);
        // The count is read before the command runs, so a point is the anchor only when its
        // envelope is still empty.
        const int first = envelope && envelope->GetPointCount() == 0;
        point->SetAnchor(first);
        point->SetAnchorHead(first);
    }
    command->Apply(m_sequence->GetPerformance());
    return 1;
}

ECBase* CMidiScoreMgr::AddTupletEvent(const MCTime& time, MCVoiceTrack voiceTrack, const FCMidi& message, int device,
                                      const MCTime& duration)
{
    if (!m_sequence || !m_sequence->GetConductor())
        return nullptr;
    // A copy of the entry template: the template itself stays the input mode's.
    ECBase* entry = SCMode::GetEvent();
    ECBase* tuplet = entry ? CCCopy::DoCopyEvent(entry, nullptr) : nullptr;
    if (!tuplet)
        return nullptr;
    plat::RefPtr<ECBase> hold(tuplet);
    tuplet->SetTime(&time);
    ACSetVoiceTrack setter(voiceTrack.GetTrack(), voiceTrack.GetVoice());
    setter.Apply(tuplet);
    ECConductor* conductor = m_sequence->GetConductor();
    ECMeasure* measure = conductor->GetMeasure(0, time, 1, 1);
    auto* asTuplet = plat::dynamicDowncast<ECTuplet>(tuplet);
    // Without a meter in force the piece runs in 4/4.
    ECMeter common(4, 4, 0);
    ECMeter* meter = conductor->GetMeterAtTime(time);
    // IsValid returns 0 for a tuplet that fits the measure under the meter; no measure, a template
    // that is no tuplet, or any other result falls back to a plain MIDI event with the same
    // arguments.
    if (!measure || !asTuplet || asTuplet->IsValid(measure, meter ? meter : &common) != 0)
        return AddMidiEvent(time, voiceTrack, message, device, duration);
    ACFindEvents find;
    if (MCEventList* children = tuplet->GetChildren())
        find.Apply(children, 1);
    MCEventList& found = find.GetEvents();
    // Duplicates go so each found event is set once.
    found.RemoveDuplicates();
    // Every event found under the tuplet starts at the tuplet's time and takes the given duration.
    for (ECBase* child : found) {
        child->SetTime(&time);
        child->SetDuration(&duration);
    }
    // Tuplets are plain in DoAdd, so the played message reaches the add command.
    return DoAdd(tuplet, &message) ? tuplet : nullptr;
}

ECBase* CMidiScoreMgr::AddTextEvent(const MCTime& time, MCVoiceTrack voiceTrack, const unsigned char* text,
                                    long length, int metaType)
{
    if (!m_sequence)
        return nullptr;
    // Null text or a length of zero or below gives an empty string; otherwise the bytes are kept
    // as given, embedded zeros included.
    const std::string bytes = text && length > 0 ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length))
                                                 : std::string();
    unsigned char type = 0;
    // Meta types map to text types; unlisted ones give type 0, and meta type 3 gives 8 on track 0
    // and 3 on any other track.
    switch (metaType) {
    case 2:
        type = 1;
        break;
    case 3:
        type = voiceTrack.GetTrack() == 0 ? 8 : 3;
        break;
    case 4:
        type = 4;
        break;
    case 6: {
        // Any digit in the text gives 14, none gives 15: "A1" gives 14, "Intro" gives 15.
        bool digit = false;
        for (unsigned char c : bytes)
            digit = digit || std::isdigit(c);
        type = digit ? 14 : 15;
        break;
    }
    case 7:
        type = 6;
        break;
    default:
        type = 0;
        break;
    }
    auto* element = new (std::nothrow) ECText(type, bytes);
    if (!element)
        return nullptr;
    element->SetTime(&time);
    element->SetVoiceTrack(&voiceTrack);
    return DoAdd(element, nullptr) ? element : nullptr;
}

ECBase* CMidiScoreMgr::AddLyricEvent(const MCTime& time, MCVoiceTrack voiceTrack, const unsigned char* text,
                                     long length)
{
    if (!m_sequence)
        return nullptr;
    const std::string bytes = text && length > 0 ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length))
                                                 : std::string();
    auto* element = new (std::nothrow) ECLyric(bytes);
    if (!element)
        return nullptr;
    element->SetTime(&time);
    element->SetVoiceTrack(&voiceTrack);
    // Lyrics go into the measure of their track at their time, through GetParent.
    return DoAdd(element, nullptr) ? element : nullptr;
}

ECBase* CMidiScoreMgr::AddTempoEvent(const MCTime& time, MCVoiceTrack voiceTrack, float tempo, float second)
{
    if (!m_sequence)
        return nullptr;
    auto* element = new (std::nothrow) ECTempo;
    if (!element)
        return nullptr;
    element->SetTempo(tempo, second);
    element->SetTime(&time);
    element->SetVoiceTrack(&voiceTrack);
    // Tempo points go to the conductor staff's tempo envelope whatever the voice track.
    return DoAdd(element, nullptr) ? element : nullptr;
}

ECBase* CMidiScoreMgr::AddMeterEvent(const MCTime& time, MCVoiceTrack voiceTrack, int numerator, int denominator)
{
    ECConductor* conductor = m_sequence ? m_sequence->GetConductor() : nullptr;
    if (!conductor)
        return nullptr;
    // A meter the model cannot hold (no beats, a denominator that is no power of two) is not
    // added: a bar of no length would leave the conductor making bars for ever.
    plat::RefPtr<ECMeter> element(new (std::nothrow) ECMeter);
    // Numerator and denominator are cut to a byte before SetMeter checks them; the RefPtr releases
    // the element on every early return.
    if (!element || !element->SetMeter(static_cast<unsigned char>(numerator), static_cast<unsigned char>(denominator), 255))
        return nullptr;
    ECMeter* current = conductor->GetMeterAtTime(time);
    if (!current && conductor->GetMaxMeasureEndTime() > MCTime::TimeZero()) {
        // Bars made before any meter (for a message at the same time as the file's first
        // time signature, say) stand in 4/4: that meter is made explicit at the start, so
        // the new one re-bars them rather than leaving them 4/4 under a meter of its own.
        auto* common = new (std::nothrow) ECMeter;
        if (!common)
            return nullptr;
        common->SetTime(&MCTime::TimeZero());
        common->SetVoiceTrack(&voiceTrack);
        // If the implicit meter cannot be added, the new one is not added either.
        if (!DoAdd(common, nullptr))
            return nullptr;
        current = conductor->GetMeterAtTime(time);
    }
    // A meter may only start on a bar line of the meter in force: with a 2 s bar from 0, a meter
    // at 6 s passes (remainder 0) and one at 5 s is refused (remainder 1). The test is exact float
    // equality.
    if (current) {
        const float length = current->GetMeasureLength();
        const MCTime* at = current->GetTime();
        if (length > 0.0f && at && std::fmod(time.GetSeconds() - at->GetSeconds(), length) != 0.0f)
            return nullptr;
    }
    element->SetTime(&time);
    element->SetVoiceTrack(&voiceTrack);
    return DoAdd(element.get(), nullptr) ? element.get() : nullptr;
}

ECBase* CMidiScoreMgr::AddKeySignature(const MCTime& time, MCVoiceTrack voiceTrack, unsigned char sharps,
                                       unsigned char flats, unsigned char mode)
{
    ECConductor* conductor = m_sequence ? m_sequence->GetConductor() : nullptr;
    if (!conductor)
        return nullptr;
    // Keys need the staff of their track; without it nothing is added.
    auto* staff = plat::dynamicDowncast<ECStaff>(conductor->GetTrack(1, voiceTrack.GetTrack(), 0));
    if (!staff)
        return nullptr;
    // A key already starting at exactly this time stays and the new one is dropped, so repeated
    // key messages at one time add one key.
    if (ECKey* present = staff->GetKeyAtTime(time, 0); present && present->GetTime() && *present->GetTime() == time)
        return nullptr;
    auto* key = new (std::nothrow) ECKey;
    if (!key)
        return nullptr;
    key->SetNumSharps(sharps);
    key->SetNumFlats(flats);
    key->SetMode(mode);
    key->SetTime(&time);
    key->SetVoiceTrack(&voiceTrack);
    return DoAdd(key, nullptr) ? key : nullptr;
}

ECBase* CMidiScoreMgr::AddFlowControl(const MCTime& time, unsigned char type, int number)
{
    if (!m_sequence)
        return nullptr;
    auto* flow = new (std::nothrow) ECFlowControl(type);
    if (!flow)
        return nullptr;
    // Only type 14 carries the number.
    if (type == 14)
        flow->SetSequenceNumber(number);
    flow->SetTime(&time);
    flow->SetVoiceTrack(kFlowVoice, 0);
    return DoAdd(flow, nullptr) ? flow : nullptr;
}

ECBase* CMidiScoreMgr::AddSequenceNumber(const MCTime& time, MCVoiceTrack, int number)
{
    return AddFlowControl(time, 14, number);
}

ECBase* CMidiScoreMgr::AddTrackEnd(const MCTime& time, MCVoiceTrack)
{
    return AddFlowControl(time, 15, 0);
}

ECBase* CMidiScoreMgr::AddSMPTEOffset(const MCTime& time, MCVoiceTrack, int, int, int, int, int)
{
    // The voice track and SMPTE fields are not stored; only a type-13 flow control marks the time.
    return AddFlowControl(time, 13, 0);
}

void CMidiScoreMgr::CapMeasures(const MCTime& end)
{
    // Same as MakeMeasureAt but with MeasureBatch as the count.
    if (ECConductor* conductor = m_sequence ? m_sequence->GetConductor() : nullptr)
        conductor->GetMeasure(0, end, 1, MeasureBatch());
}

unsigned char CMidiScoreMgr::ChannelModeType(const FCMidi& message)
{
    // Status LSB is the channel, 0 to 15, so its bit fits the 16-bit masks.
    const uint16_t bit = static_cast<uint16_t>(1u << message.GetStatusLSB());
    const bool poly = (m_polyMask & bit) != 0;
    const bool omni = (m_omniMask & bit) != 0;
    // 120 to 123 return fixed types and leave the masks alone. 124 to 127 update one mask and
    // combine with the other, read before the update: 5 is omni and poly set, 6 omni set and poly
    // clear, 7 omni clear and poly set, 8 both clear.
    switch (message.GetDataByte1()) {
    case 120:
        return 0;
    case 121:
        return 1;
    case 122:
        // Data byte 2 nonzero gives 2, zero gives 3.
        return message.GetDataByte2() ? 2 : 3;
    case 123:
        return 4;
    case 124:
        m_omniMask = static_cast<uint16_t>(m_omniMask & ~bit);
        return poly ? 7 : 8;
    case 125:
        m_omniMask = static_cast<uint16_t>(m_omniMask | bit);
        return poly ? 5 : 6;
    case 126:
        m_polyMask = static_cast<uint16_t>(m_polyMask & ~bit);
        // Worked example after SetFileLoading, both bits set on channel 3: 126 clears poly and
        // returns 6 since omni is set; a following 124 clears omni and returns 8 since poly is now
        // clear.
        return omni ? 6 : 8;
    default:
        // Every other value, 127 included, sets the poly bit.
        m_polyMask = static_cast<uint16_t>(m_polyMask | bit);
        return omni ? 5 : 7;
    }
}

DCsqBase* CMidiScoreMgr::AddChannelModeData(ECBase* element, const FCMidi& message)
{
    auto* data = plat::dynamicDowncast<DCsqChannelMode>(element->GetData(0, 1));
    if (!data)
        return nullptr;
    auto* mode = static_cast<ECChannelMode*>(element);
    // A message with no data leaves the mode type and data as they were; the data is inserted
    // either way.
    if (message.HasData()) {
        mode->SetChannelModeType(ChannelModeType(message));
        data->SetMidiData(message);
        data->SetBasicChannel(message.GetStatusLSB());
        // Data byte 2 of a 126 message is kept as the channel count for that mode.
        if (message.GetDataByte1() == 126)
            data->SetMode4Channels(message.GetDataByte2());
    }
    m_sequence->InsertData(data);
    const unsigned char type = mode->GetChannelModeType();
    // Only types 5 to 8 replace one another; 0 to 4 may stand together.
    if (type < 5 || type > 8)
        return data;
    // One MIDI mode stands on a basic channel at a time.
    ECConductor* conductor = m_sequence->GetConductor();
    ECTrack* conductorStaff = conductor ? conductor->GetTrack(0, 0, 0) : nullptr;
    MCEventList* children = conductorStaff ? conductorStaff->GetChildren() : nullptr;
    if (!children)
        return data;
    // Other mode elements on the conductor staff at exactly the same time, with types 5 to 8 and
    // the same basic channel, are removed in one command so the new one stands alone.
    auto* remove = new CCRemove;
    int count = 0;
    for (ECBase* other : *children) {
        if (other == element || other->GetEventId() != EventId::ChannelMode || !other->GetTime() ||
            !element->GetTime() || !(*other->GetTime() == *element->GetTime()))
            continue;
        const unsigned char otherType = static_cast<ECChannelMode*>(other)->GetChannelModeType();
        const auto* otherData = plat::dynamicDowncast<DCsqChannelMode>(other->GetData(0, 0));
        if (otherType >= 5 && otherType <= 8 && otherData && otherData->GetBasicChannel() == data->GetBasicChannel()) {
            remove->Remove(other);
            ++count;
        }
    }
    if (count)
        remove->Apply(m_sequence->GetPerformance());
    else
        remove->Unref(1);
    return data;
}

void CMidiScoreMgr::AddStaffData(ECBase* element)
{
    if (element->GetEventId() != EventId::Staff)
        return;
    // While recording with a track per played channel, AddMidiEvent sets the voice maps itself
    // from the event.
    if (Recording(CSequence::stateRecording) && RecordConfig() == 1)
        return;
    auto* data = plat::dynamicDowncast<DCsqTrack>(element->GetData(0, 0));
    if (!data)
        return;
    int device = 0;
    int channel = 0;
    MCConflictMgr conflicts(m_sequence);
    // Takes the next free device and channel under the skipDrumChannel and preferredDevice flags;
    // all 8 voices get them.
    conflicts.GetNextAvailable(device, channel, MCConflictMgr::skipDrumChannel | MCConflictMgr::preferredDevice);
    for (int voice = 0; voice < 8; ++voice) {
        if (MCVoiceMap* map = data->GetVoiceMap(voice)) {
            map->SetDevice(static_cast<unsigned>(device));
            map->SetChannel(static_cast<unsigned>(channel));
        }
    }
    data->SetTrackGain(data->GetTrackGain());
}

DCsqBase* CMidiScoreMgr::AddTupletData(ECBase* element, const FCMidi& message)
{
    ACFindEvents find;
    find.ClipEvtType(EventId::Note);
    if (MCEventList* children = element->GetChildren())
        find.Apply(children, 1);
    MCEventList& notes = find.GetEvents();
    notes.RemoveDuplicates();
    // The first note with its own MIDI data fixes the reference key; every interval is taken from
    // it.
    int firstKey = -1;
    for (ECBase* note : notes) {
        if (note->GetEventId() != EventId::Note)
            continue;
        const auto* own = plat::dynamicDowncast<DCsqNote>(note->GetData(0, 0));
        // A note without its own data takes the played message unchanged.
        if (!own || !own->GetMidiData().HasData()) {
            AddEventData(note, message);
            continue;
        }
        // The template's intervals stand above the played key.
        const int stored = own->GetMidiData().GetDataByte1();
        if (firstKey < 0)
            firstKey = stored;
        FCMidi played = message;
        // Worked example: stored keys 60, 64, 67 with 62 played give 62, 66, 69; results are
        // clamped to 0 to 127, so +7 over a played 125 gives 127.
        const int key = message.GetDataByte1() + stored - firstKey;
        played.SetDataByte1(static_cast<uint8_t>(key < 0 ? 0 : key > 127 ? 127 : key));
        AddEventData(note, played);
    }
    // Data goes on the notes only; the tuplet itself gets none, so null is returned.
    return nullptr;
}

int CMidiScoreMgr::GetPrecedence(const DCsqBase* data)
{
    if (!data)
        return 0;
    // Tracks rank highest and lyrics lowest of the listed kinds; unknown classes and null data
    // give 0.
    switch (data->GetClassType()) {
    case SeqClassType::ConductorStaff:
    case SeqClassType::Staff:
    case SeqClassType::WaveTrack:
        return 2000;
    case SeqClassType::FlowControl: {
        const auto* flow = plat::dynamicDowncast<ECFlowControl>(data->GetOwner());
        // Flow-control data with no owner ranks 0; an owner that is no ECFlowControl ranks 900,
        // like any type other than 1 and 4.
        if (!data->GetOwner())
            return 0;
        const int type = flow ? flow->GetFlowControlType() : 0;
        return type == 1 ? 1000 : type == 4 ? 950 : 900;
    }
    case SeqClassType::SysMsg:
        return 800;
    case SeqClassType::ChannelMode:
        return 750;
    case SeqClassType::Meter:
        return 700;
    case SeqClassType::Key:
        return 650;
    case SeqClassType::Text:
        return 600;
    case SeqClassType::Midi:
        return 500;
    case SeqClassType::Note:
        return 400;
    case SeqClassType::Wave:
        return 300;
    case SeqClassType::Lyric:
        return 200;
    default:
        return 0;
    }
}

DCsqBase* CMidiScoreMgr::AddEventData(ECBase* element, const FCMidi& message)
{
    if (!element || !m_sequence)
        return nullptr;
    const int id = element->GetEventId();
    switch (id) {
    case EventId::Accent:
        // Accents get their data fetched but not inserted into the sequence.
        return plat::dynamicDowncast<DCsqBase>(element->GetData(0, 1));
    case EventId::ConductorStaff:
    case EventId::Staff: {
        auto* data = plat::dynamicDowncast<DCsqBase>(element->GetData(0, 1));
        // Track data is tied to this sequence before AddStaffData reads it.
        if (auto* track = plat::dynamicDowncast<DCsqTrack>(data))
            track->SetSequence(m_sequence);
        if (data)
            AddStaffData(element);
        return data;
    }
    case EventId::Note:
    case EventId::GraceNote: {
        auto* data = plat::dynamicDowncast<DCsqNote>(element->GetData(0, 1));
        if (!data)
            return nullptr;
        if (message.HasData()) {
            // A note on also fills the note off as the same message with data byte 2 set to 0; a
            // note off sets only the off data; any other message adds nothing and returns null.
            // Without data the note's stored data is inserted as it is.
            if (message.IsNoteOn()) {
                data->SetNoteOnData(message);
                FCMidi off = message;
                off.SetDataByte2(0);
                data->SetNoteOffData(off);
            } else if (message.IsNoteOff()) {
                data->SetNoteOffData(message);
            } else {
                return nullptr;
            }
        }
        m_sequence->InsertData(data);
        if (id == EventId::Note) {
            // Grace notes hang under their note and play from their own note on when they
            // have one.
            if (MCEventList* children = element->GetChildren()) {
                for (ECBase* child : *children) {
                    if (child->GetEventId() != EventId::GraceNote)
                        continue;
                    const auto* own = plat::dynamicDowncast<DCsqNote>(child->GetData(0, 0));
                    // A grace note with no data of its own falls back to the parent note's
                    // message.
                    const FCMidi graceOn = own && own->GetMidiData().HasData() ? own->GetMidiData() : message;
                    AddEventData(child, graceOn);
                }
            }
        }
        return data;
    }
    case EventId::SystemMessage: {
        auto* data = plat::dynamicDowncast<DCsqSysMsg>(element->GetData(0, 1));
        if (!data)
            return nullptr;
        if (message.HasData()) {
            // Bytes come only from FCMidiSysEx messages; a sysex status in any other object stores
            // nothing, while non-sysex messages are stored as MIDI data.
            if (const FCMidiSysEx* sysEx = AsSysEx(message))
                data->SetSysExData(*sysEx);
            else if (!message.IsSysExMsg())
                data->SetMidiData(message);
        }
        m_sequence->InsertData(data);
        return data;
    }
    case EventId::ChannelMode:
        return AddChannelModeData(element, message);
    case EventId::FlowControl:
    case EventId::Key:
    case EventId::Lyric:
    case EventId::Meter:
    case EventId::Text: {
        // These kinds need only their data inserted; the message is not used.
        auto* data = plat::dynamicDowncast<DCsqBase>(element->GetData(0, 1));
        if (data)
            m_sequence->InsertData(data);
        return data;
    }
    case EventId::ChanPressureEnv:
    case EventId::ControllerEnv:
    case EventId::NRPNEnv:
    case EventId::PatchEnv:
    case EventId::PitchBendEnv:
    case EventId::PolyPressureEnv:
    case EventId::RPNEnv: {
        // An envelope put (back) into the score plays through its staff voice's manager.
        const MCVoiceTrack* voiceTrack = element->GetVoiceTrack();
        auto* staff = plat::dynamicDowncast<DCsqStaff>(DCsqTrack::GetTrackData(element, 1, m_sequence));
        CMidiEnvelopeMgr* manager = staff && voiceTrack ? staff->GetMidiEnvelopeMgr(voiceTrack->GetVoice(), 1) : nullptr;
        // An envelope with no staff data, voice track or manager is left unadded; null is returned
        // either way.
        if (manager)
            manager->AddEnvelope(static_cast<ECEnvelope*>(element));
        return nullptr;
    }
    case EventId::Tuplet:
        return AddTupletData(element, message);
    default:
        return nullptr;
    }
}
