/*
 * Keeps a staff's playback settings: one MIDI envelope manager and one velocity envelope per
 * voice, one transposition envelope with the transpose filter that reads it, and a gain factor.
 * Each mixer setter stores its value in the track base class and then sends a controller message
 * to the wavegate, once for each distinct device and channel among the voices. Envelope requests
 * are routed by type. Transposition and velocity are answered here; the MIDI kinds go to the
 * manager of the first voice that shares the requested voice's output. During playback the staff
 * gathers its managers' events, and Serialize writes managers and envelopes or reads an older
 * layer record.
 */
#include "sequencer/data/DCsqStaff.h"

#include "notabase/commands/CCAdd.h"
#include "notabase/model/ECChanPressureEnv.h"
#include "notabase/model/ECControllerEnv.h"
#include "notabase/model/ECNRPNEnv.h"
#include "notabase/model/ECPatchEnv.h"
#include "notabase/model/ECPitchBendEnv.h"
#include "notabase/model/ECPolyPressureEnv.h"
#include "notabase/model/ECRPNEnv.h"
#include "notabase/model/ECPerformanceBase.h"
#include "notabase/model/EventTypes.h"
#include "notabase/model/MCEventList.h"
#include "notabase/score/ECStaff.h"
#include "platform/core/Archive.h"
#include "sequencer/data/MCLoadClaims.h"
#include "sequencer/envelopes/CMidiEnvelopeMgr.h"
#include "sequencer/layers/LCMidiTranspose.h"
#include "sequencer/layers/LCMidiVelocity.h"
#include "sequencer/layers/LCMidiVoiceMap.h"
#include "sequencer/layers/LCMidiVolume.h"
#include "sequencer/layers/LCsqTranspose.h"
#include "sequencer/transport/CSequence.h"
#include "wavegate/CWavegate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

PLAT_IMPLEMENT_SERIAL(DCsqStaff, DCsqTrack, plat::kVersionableSchema | 2)

DCsqStaff::DCsqStaff()
{
    // Each constructor makes sure a transpose filter exists, so later SetEnvelope calls on
    // TransposeFilter() always find one.
    TransposeFilter();
}

// The gain factor is copied through load(), as its type is read that way everywhere in this file.
DCsqStaff::DCsqStaff(const DCsqStaff& other) : DCsqTrack(other), m_gainFactor(other.m_gainFactor.load())
{
    TransposeFilter();
}

DCsqStaff& DCsqStaff::operator=(const DCsqStaff& other)
{
    DCsqTrack::operator=(other);
    m_gainFactor = other.m_gainFactor.load();
    return *this;
}

DCsqStaff::~DCsqStaff()
{
    // Managers leave the load claims before their owners free them; velocity and transposition
    // envelopes are let go, which takes apart those no longer held by a parent.
    for (const auto& manager : m_envelopeMgrs)
        MCLoadClaims::Forget(manager.get());
    for (auto& envelope : m_velocityEnvs)
        CMidiEnvelopeMgr::LetGo(envelope);
    CMidiEnvelopeMgr::LetGo(m_transpositionEnv);
}

LCsqTranspose* DCsqStaff::TransposeFilter()
{
    // An existing transpose filter on all voices is reused, so calling this again never adds a
    // second one.
    if (auto* filter = plat::dynamicDowncast<LCsqTranspose>(GetFilter(FilterTranspose, allVoices)))
        return filter;
    auto filter = std::make_unique<LCsqTranspose>();
    AddTrackFilter(filter.get());
    // release stops the unique pointer from freeing the filter once AddTrackFilter has been given
    // it.
    return filter.release();
}

ECEnvelope* DCsqStaff::GetTranspositionEnv(int create)
{
    // An existing envelope is returned as it is; with none, any create value other than 1 gives
    // null.
    if (m_transpositionEnv || create != 1)
        return m_transpositionEnv.get();
    ECBase* staff = GetOwner();
    // The new envelope needs the staff's performance ancestor to be added under; without an owner
    // or a performance nothing is made.
    auto* performance = staff ? plat::dynamicDowncast<ECPerformanceBase>(staff->GetAncestor(EventId::Performance, -1)) : nullptr;
    if (!performance)
        return nullptr;
    // The reference pointer holds the envelope while the add command takes it into the score.
    plat::RefPtr<ECEnvelope> envelope(new ECEnvelope);
    envelope->SetEnvelopeName("Transposition");
    envelope->SetDefaultValue(0.0f);
    // The envelope covers every voice of the staff's track and rests at 0, no transposition, until
    // points are added.
    envelope->SetVoiceTrack(static_cast<int>(allVoices), staff->GetTrack());
    auto* add = new CCAdd;
    // The add runs synchronously, so the envelope is in the performance before the filter is
    // pointed at it below.
    add->SetSynchronous(1);
    add->Add(envelope.get(), staff, FCMidi::MidiNull());
    add->Apply(performance);
    m_transpositionEnv = envelope;
    TransposeFilter()->SetEnvelope(m_transpositionEnv.get());
    return m_transpositionEnv.get();
}

// create is not used, so this method never makes a velocity envelope; a voice outside 0 to
// voiceCount − 1 gives null.
ECEnvelope* DCsqStaff::GetVelocityEnv(int voice, int /*create*/)
{
    if (voice < 0 || voice >= voiceCount)
        return nullptr;
    return m_velocityEnvs[static_cast<size_t>(voice)].get();
}

void DCsqStaff::Serialize(plat::Archive& archive)
{
    if (archive.isStoring()) {
        DCsqTrack::Serialize(archive);
        // For each voice the manager comes first, then the velocity envelope, with the
        // transposition envelope and the gain factor last; loading reads back in this same order.
        for (int voice = 0; voice < voiceCount; ++voice) {
            archive.writeObject(m_envelopeMgrs[static_cast<size_t>(voice)].get());
            archive.writeObject(m_velocityEnvs[static_cast<size_t>(voice)].get());
        }
        archive.writeObject(m_transpositionEnv.get());
        archive.writeFloat(m_gainFactor);
        return;
    }
    const int version = ECPerformanceBase::GetActiveVersion(archive);
    // Records below version 3 hold the old layers instead of envelopes; they return without
    // reading a gain factor or reconnecting the filter.
    if (version < 3) {
        // Version 0 holds the filter record where later ones hold the track's.
        if (version <= 0)
            DCsqFilter::Serialize(archive);
        else
            DCsqTrack::Serialize(archive);
        LoadOldLayers(archive);
        return;
    }
    DCsqTrack::Serialize(archive);
    for (int voice = 0; voice < voiceCount; ++voice) {
        auto& manager = m_envelopeMgrs[static_cast<size_t>(voice)];
        // The old manager leaves the claims before it is reset, so the claims never name a freed
        // manager.
        MCLoadClaims::Forget(manager.get());
        manager.reset();
        auto* loaded = archive.readObjectAs<CMidiEnvelopeMgr>();
        if (loaded) {
            // A loaded manager must name this staff and its own slot; for example, a manager with
            // voice 2 read into slot 0 fails the load.
            if (loaded->GetStaff() != this || loaded->GetVoice() != voice)
                throw plat::ArchiveError(plat::ArchiveError::Cause::generic, "staff: an envelope manager of another voice");
            // Claiming the manager lets a failed load find it again, as the destructor's Forget
            // undoes this claim.
            MCLoadClaims::Claim(loaded, "staff envelopes");
            manager.reset(loaded);
        }
        // Velocity envelopes are read into their slots whether or not the voice has a manager.
        m_velocityEnvs[static_cast<size_t>(voice)].reset(archive.readObjectAs<ECEnvelope>());
    }
    m_transpositionEnv.reset(archive.readObjectAs<ECEnvelope>());
    const float factor = archive.readFloat();
    // Negative, infinite or NaN factors load as 0, which mutes the volume controller computed from
    // it.
    m_gainFactor = (factor >= 0.0f && std::isfinite(factor)) ? factor : 0.0f;
    // The filter is pointed at the freshly read envelope, which may be null.
    TransposeFilter()->SetEnvelope(m_transpositionEnv.get());
}

void DCsqStaff::LoadOldLayers(plat::Archive& archive)
{
    const int version = ECPerformanceBase::GetActiveVersion(archive);
    // The old layout holds the transposition as a 32-bit integer, then 16 and 8 bits that are read
    // and dropped, then a gain that only version 0 holds.
    const int32_t transposition = archive.readI32();
    SetTrackTransposition(static_cast<float>(transposition));
    archive.readU16();
    archive.readU8();
    if (version <= 0) {
        DCsqTrack::SetTrackGain(archive.readFloat());
        HoldParameters();
    }
    auto* velocity = archive.readObjectAs<LCMidiVelocity>();
    // Each old layer is handed to Retire as soon as it is read, before the staff check below can
    // throw.
    Retire(velocity);
    auto* volume = archive.readObjectAs<LCMidiVolume>();
    Retire(volume);
    Retire(archive.readObjectAs<LCMidiTranspose>());
    auto* voiceMap = archive.readObjectAs<LCMidiVoiceMap>();
    Retire(voiceMap);
    // The layers name their staff: another one is a damaged record.
    if ((velocity && velocity->GetStaff() && velocity->GetStaff() != this) || (volume && volume->GetStaff() && volume->GetStaff() != this))
        throw plat::ArchiveError(plat::ArchiveError::Cause::generic, "staff: an old layer of another staff");
    // Without a voice map record the staff's voice maps are left as they are.
    if (!voiceMap)
        return;
    for (int voice = 0; voice < voiceCount; ++voice) {
        MCVoiceMap* map = GetVoiceMap(voice);
        map->SetDevice(static_cast<unsigned int>(voiceMap->GetVoiceDevice(static_cast<unsigned int>(voice))));
        const int channel = voiceMap->GetVoiceChannel(static_cast<unsigned int>(voice));
        // A channel outside 0 to 15 loads as channel 0.
        map->SetChannel(channel >= 0 && channel < 16 ? static_cast<unsigned int>(channel) : 0u);
    }
}

// After a failed load, the owners are not left to free what they hold. Managers leave the claims
// and are released without being freed, and envelopes are dropped with Unref(0) rather than LetGo.
void DCsqStaff::unlinkAfterFailedLoad()
{
    for (auto& manager : m_envelopeMgrs) {
        MCLoadClaims::Forget(manager.get());
        (void)manager.release();
    }
    for (auto& envelope : m_velocityEnvs) {
        if (ECEnvelope* held = envelope.release())
            held->Unref(0);
    }
    if (ECEnvelope* held = m_transpositionEnv.release())
        held->Unref(0);
    DCsqTrack::unlinkAfterFailedLoad();
}

int DCsqStaff::GetClassType() const
{
    return SeqClassType::Staff;
}

int DCsqStaff::GetTrackType() const
{
    return 1;
}

void DCsqStaff::SetTrackGain(float gain)
{
    DCsqTrack::SetTrackGain(gain);
    // The factor is the master gain times the track gain and scales a resting value of 127. For
    // example, master 0.8 and track 0.5 give 0.4, and 127 × 0.4 = 50.8 sends 51, unless a volume
    // envelope gives another resting value.
    m_gainFactor = MasterGain() * GetTrackGain();
    SendController(controllerVolume, 127.0f, m_gainFactor.load(), 0.0f);
}

void DCsqStaff::SetTrackPan(float pan)
{
    DCsqTrack::SetTrackPan(pan);
    // Pan rests at 64 and adds pan × 64; for example, pan −0.5 sends 32.
    SendController(controllerPan, 64.0f, 1.0f, GetTrackPan() * 64.0f);
}

void DCsqStaff::SetTrackChorus(float chorus)
{
    DCsqTrack::SetTrackChorus(chorus);
    // Chorus, reverb and modulation rest at 0 and add the setting × 127; for example, 0.5 sends 64
    // after rounding 63.5.
    SendController(controllerChorus, 0.0f, 1.0f, GetTrackChorus() * 127.0f);
}

void DCsqStaff::SetTrackReverb(float reverb)
{
    DCsqTrack::SetTrackReverb(reverb);
    SendController(controllerReverb, 0.0f, 1.0f, GetTrackReverb() * 127.0f);
}

void DCsqStaff::SetTrackModulation(float modulation)
{
    DCsqTrack::SetTrackModulation(modulation);
    SendController(controllerModulation, 0.0f, 1.0f, GetTrackModulation() * 127.0f);
}

void DCsqStaff::SetTrackExpression()
{
    // Expression is sent at 127 unless the voice has an expression envelope.
    SendController(controllerExpression, 127.0f, 1.0f, 0.0f);
}

void DCsqStaff::SendController(int controller, float base, float scale, float offset)
{
    // Without a wavegate nothing is sent and nothing else changes.
    CWavegate* wavegate = CWavegate::GetWavegate();
    if (!wavegate)
        return;
    // Voices that share a device and channel share the controller: the lowest of them sends.
    std::array<int32_t, voiceCount> outputs{};
    outputs.fill(-1);
    for (int voice = 0; voice < voiceCount; ++voice) {
        const MCVoiceMap& map = *GetVoiceMap(voice);
        // The device is packed into the high 16 bits and the channel into the low bits, so equal
        // words mean the same output.
        const int32_t output = static_cast<int32_t>(map.GetDevice() << 16 | map.GetChannel());
        // Only the outputs of lower voices are searched. If voices 0 and 2 both use device 1
        // channel 3, voice 0 sends and voice 2 is skipped.
        const bool shared = std::find(outputs.begin(), outputs.begin() + voice, output) != outputs.begin() + voice;
        outputs[static_cast<size_t>(voice)] = output;
        if (shared)
            continue;
        // The voice's envelope of the controller, where there is one, stands in for the
        // resting value.
        float resting = base;
        CMidiEnvelopeMgr* manager = m_envelopeMgrs[static_cast<size_t>(voice)].get();
        if (ECControllerEnv* envelope = manager ? manager->GetControllerEnv(controller, 0) : nullptr) {
            CSequence* sequence = GetSequence();
            // The envelope is read at the sequence's current location, or at zero time when there
            // is no sequence.
            envelope->GetValue(sequence ? sequence->GetLocation() : MCTime::TimeZero(), resting, 1);
        }
        float value = resting * scale + offset;
        // NaN becomes 0, and the value is clamped to 0 to 127 before rounding to the nearest
        // level.
        value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 127.0f);
        const auto level = static_cast<uint32_t>(std::lround(value));
        // This is a control change status with the channel in its low bits, the controller in data
        // byte 1 and the level in data byte 2.
        const uint32_t message = (0xB0u | map.GetChannel()) | static_cast<uint32_t>(controller) << 8 | level << 16;
        wavegate->SendMidiMsg(static_cast<int>(map.GetDevice()), message, 0);
    }
}

CMidiEnvelopeMgr* DCsqStaff::GetMidiEnvelopeMgr(int voice, int create)
{
    if (voice < 0 || voice >= voiceCount)
        return nullptr;
    auto& manager = m_envelopeMgrs[static_cast<size_t>(voice)];
    // A manager is made only when create is 1; a failed allocation leaves the slot null.
    if (!manager && create == 1)
        manager.reset(new (std::nothrow) CMidiEnvelopeMgr(this, voice));
    return manager.get();
}

CMidiEnvelopeMgr* DCsqStaff::SharedEnvelopeMgr(int voice, int create)
{
    // The first voice with the same device and channel owns the manager, so voices sharing an
    // output share one set of envelopes. For example, if voice 3 shares voice 1's output, voice 3
    // gets voice 1's manager.
    const MCVoiceMap* wanted = GetVoiceMap(voice);
    if (!wanted)
        return nullptr;
    for (int first = 0; first < voiceCount; ++first) {
        const MCVoiceMap& map = *GetVoiceMap(first);
        if (map.GetDevice() == wanted->GetDevice() && map.GetChannel() == wanted->GetChannel())
            return GetMidiEnvelopeMgr(first, create);
    }
    return nullptr;
}

// The envelope kinds a voice's MIDI envelope manager holds.
bool DCsqStaff::IsMidiEnvelopeType(int type)
{
    switch (type) {
    case envChanPressure:
    case envController:
    case envNRPN:
    case envPatch:
    case envPitchBend:
    case envPolyPressure:
    case envRPN:
        return true;
    default:
        return false;
    }
}

ECEnvelope* DCsqStaff::GetEnvelope(int type, unsigned long flags, int voice, int a, int b)
{
    // Only envCreate makes MIDI and velocity envelopes, but a transposition envelope is also made
    // for envFallBack.
    const int create = (flags & envCreate) ? 1 : 0;
    if (type == envTransposition)
        return GetTranspositionEnv((flags & (envCreate | envFallBack)) ? 1 : 0);
    if (type == envVelocity) {
        ECEnvelope* envelope = GetVelocityEnv(voice, create);
        // With envFallBack, a voice lacking a velocity envelope gets voice 0's envelope instead.
        if (!envelope && (flags & envFallBack))
            envelope = GetVelocityEnv(0, 1);
        return envelope;
    }
    if (!IsMidiEnvelopeType(type))
        return nullptr;
    // A null manager means nothing was made, either because create was not set or because the
    // allocation failed.
    CMidiEnvelopeMgr* manager = SharedEnvelopeMgr(voice, create);
    if (!manager)
        return nullptr;
    switch (type) {
    case envChanPressure:
        return manager->GetChanPressureEnv(create);
    case envController:
        return manager->GetControllerEnv(a, create);
    case envNRPN:
        return manager->GetNRPNEnv(a, b, create);
    case envPatch:
        return manager->GetPatchEnv(create);
    case envPitchBend:
        return manager->GetPitchBendEnv(create);
    case envPolyPressure:
        return manager->GetPolyPressureEnv(a, create);
    default:
        // Any kind left over here is RPN, as IsMidiEnvelopeType has already refused the rest.
        return manager->GetRPNEnv(a, b, create);
    }
}

int DCsqStaff::GetEnvelopes(MCEventList& list, int type, unsigned long /*flags*/, int voice)
{
    if (type == envTransposition) {
        // The transposition envelope is offered whatever the voice.
        if (!m_transpositionEnv)
            return 0;
        list.AddTail(m_transpositionEnv.get());
        return 1;
    }
    if (!IsMidiEnvelopeType(type))
        return 0;
    // The manager is only looked up, never made, and only envelopes of the requested event id are
    // added.
    if (CMidiEnvelopeMgr* manager = SharedEnvelopeMgr(voice, 0)) {
        for (ECEnvelope* envelope : manager->GetEnvelopeList()) {
            if (envelope->GetEventId() == type)
                list.AddTail(envelope);
        }
    }
    // The answer depends on the whole list, so entries the caller put there beforehand also make
    // it 1.
    return list.IsEmpty() ? 0 : 1;
}

void DCsqStaff::GetEnvelopeData(const MCTime& from, const MCTime& to, CSeqEventList& list)
{
    CSequence* sequence = GetSequence();
    if (sequence && sequence->IgnoreTrack(OwnerTrack()))
        return;
    // An empty staff is kept quiet while playing, but a MIDI file written from the piece
    // carries its set-up: without it the staff would come back from the file as a piano.
    if (sequence && sequence->AutoMuteEnabled() && !sequence->TestState(CSequence::stateMidiWriting)) {
        auto* staff = plat::dynamicDowncast<ECStaff>(GetOwner());
        if (staff && staff->IsStaffEmpty())
            return;
    }
    // Playing from the start brings the outputs to the envelopes' first state.
    if (from == MCTime(0.0f)) {
        for (auto& manager : m_envelopeMgrs) {
            if (manager)
                manager->GetMidiData(list, from);
        }
    }
    // Events over the range follow for each voice that has a manager.
    for (auto& manager : m_envelopeMgrs) {
        if (manager)
            manager->GetMidiData(list, from, to);
    }
}

void DCsqStaff::GetStateData(const MCTime& time, CSeqEventList& list)
{
    // The state at one time, one manager per voice, in voice order.
    for (auto& manager : m_envelopeMgrs) {
        if (manager)
            manager->GetMidiData(list, time);
    }
}

void DCsqStaff::GetSustainPedalOffData(const MCTime& time, CSeqEventList& list)
{
    // Controller 64 is the sustain pedal, and its data byte 2 is left at 0.
    constexpr int sustain = 64;
    const MCVoiceTrack* owner = GetOwner() ? GetOwner()->GetVoiceTrack() : nullptr;
    for (int voice = 0; voice < voiceCount; ++voice) {
        CMidiEnvelopeMgr* manager = m_envelopeMgrs[static_cast<size_t>(voice)].get();
        // Only voices whose manager already has a sustain controller envelope get a pedal-off
        // event.
        if (!manager || !manager->GetControllerEnv(sustain, 0))
            continue;
        std::unique_ptr<CSeqEvent> event(new (std::nothrow) CSeqEvent);
        // A failed allocation ends the whole loop, leaving the events already added in the list.
        if (!event)
            return;
        MCVoiceTrack voiceTrack = owner ? *owner : MCVoiceTrack();
        // The owner's word is kept with only its voice replaced; without an owner a default word
        // is used.
        voiceTrack.SetVoice(voice);
        // The channel comes from the voice's map when the event is converted.
        event->SetMidiEvent(FCMidi(0xB0u | static_cast<MIDIWORD>(sustain) << 8), nullptr, this, time, voiceTrack);
        list.push_back(std::move(event));
    }
}
