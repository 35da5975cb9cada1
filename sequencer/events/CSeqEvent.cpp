/*
 * Holds one sequencer event and turns it into output records. The low byte of the data word is the
 * event's type, and each setter picks a type and fills only the fields that type uses. For a type
 * OwnsBlock accepts, m_value is a WG_WaveParams pointer the event owns: copying duplicates the
 * block, and changing the type or destroying the event frees it. ConvertData times each event in
 * milliseconds, or in file ticks when a resolution is given. It takes device and channel from the
 * track's voice map and appends records, reusing spare ones where it can.
 */
#include "sequencer/events/CSeqEvent.h"

#include "sequencer/data/DCsqTrack.h"
#include "sequencer/values/MCVoiceMap.h"
#include "wavegate/CWavegate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace {

// Record time in ms: the seconds truncated toward zero. The seconds are a float worked out
// through the tempo map, so a time meant to fall on a millisecond can come a unit of its last
// place short of it; that is let through to the millisecond instead of making the event 1 ms
// early. A time before the performance began is due at once, and one past the
// range of a record waits for good.
uint32_t recordTime(const MCTime& time)
{
    // 1.5 seconds gives 1500.0 here.
    const double ms = static_cast<double>(time.GetSeconds()) * 1000.0;
    // The negated test also sends a NaN to 0, since every comparison with NaN is false.
    if (!(ms > 0.0))
        return 0;
    if (ms >= 4294967295.0)
        return 0xFFFFFFFFu;
    // Float epsilon is about 1.19e-7. A float just under 1 s gives 999.99994 ms, and the slack of
    // about 0.00024 lifts it to 1000.00018, which truncates to 1000.
    const double slack = ms * 2.0 * std::numeric_limits<float>::epsilon();
    // The min keeps the sum within range of the cast.
    return static_cast<uint32_t>(std::min(ms + slack, 4294967295.0));
}

// Record time of a file being written: the tick of the file's resolution nearest to the time in
// quarter notes, rounded once. The product of a float and a resolution of up to 16 bits is
// exact in a double, so every time a piece holds goes to its nearest tick, however late; a
// time rounded first to thousandths of a quarter and then to ticks could land a tick off.
uint32_t writtenTime(const MCTime& time, long ppq)
{
    // At 480 per quarter, 2.5 gives 1200 ticks.
    const double ticks = static_cast<double>(time.GetSeconds()) * static_cast<double>(ppq);
    // Zero, negative and NaN values are all tick 0.
    if (!(ticks > 0.0))
        return 0;
    // std::round takes halves away from zero; the min keeps the cast in range.
    return static_cast<uint32_t>(std::min(std::round(ticks), 4294967295.0));
}

// Builds a control change on the channel's low nibble. Channel 3, number 7, value 100 gives B3 07
// 64. The casts only cut to 8 bits, so callers mask values to 7 bits.
FCMidi controller(uint8_t channel, unsigned number, unsigned long value)
{
    FCMidi message;
    message.SetStatusByte(static_cast<uint8_t>(0xB0 | (channel & 0x0F)));
    message.SetDataByte1(static_cast<uint8_t>(number));
    message.SetDataByte2(static_cast<uint8_t>(value));
    return message;
}

// The value is the pointer an event stores. Null stays null; otherwise the caller owns the new
// copy. A failing new throws bad_alloc.
WG_WaveParams* copyBlock(uintptr_t value)
{
    const auto* block = reinterpret_cast<const WG_WaveParams*>(value);
    return block ? new WG_WaveParams(*block) : nullptr;
}

}  // namespace

// After the member copy, an owning event gets its own block, so the two events never free the same
// one.
CSeqEvent::CSeqEvent(const CSeqEvent& other)
    : m_dataWord(other.m_dataWord), m_timeStamp(other.m_timeStamp), m_duration(other.m_duration),
      m_baseEvent(other.m_baseEvent), m_track(other.m_track), m_voiceTrack(other.m_voiceTrack), m_midi(other.m_midi),
      m_sysEx(other.m_sysEx), m_value(other.m_value), m_subType(other.m_subType)
{
    if (OwnsBlock(GetDataType()))
        m_value = reinterpret_cast<uintptr_t>(copyBlock(other.m_value));
}

// The block is copied before this event's own is released. If the copy throws, this event is left
// as it was.
CSeqEvent& CSeqEvent::operator=(const CSeqEvent& other)
{
    if (this == &other)
        return *this;
    const uintptr_t value = OwnsBlock(other.GetDataType()) ? reinterpret_cast<uintptr_t>(copyBlock(other.m_value)) : other.m_value;
    ReleaseBlock();
    m_dataWord = other.m_dataWord;
    m_timeStamp = other.m_timeStamp;
    m_duration = other.m_duration;
    m_baseEvent = other.m_baseEvent;
    m_track = other.m_track;
    m_voiceTrack = other.m_voiceTrack;
    m_midi = other.m_midi;
    m_sysEx = other.m_sysEx;
    m_value = value;
    m_subType = other.m_subType;
    return *this;
}

CSeqEvent::~CSeqEvent()
{
    ReleaseBlock();
}

// For other types m_value is a number or some other pointer, so null is answered.
WG_WaveParams* CSeqEvent::GetWaveParams() const
{
    return OwnsBlock(GetDataType()) ? reinterpret_cast<WG_WaveParams*>(m_value) : nullptr;
}

// Zeroing the value keeps a later release or copy from touching a freed block.
void CSeqEvent::ReleaseBlock()
{
    if (OwnsBlock(GetDataType())) {
        delete reinterpret_cast<WG_WaveParams*>(m_value);
        m_value = 0;
    }
}

// The block is freed while the old type still marks it as one. Once the type changes, OwnsBlock
// would no longer see it. Bits 8 and up of the data word are kept.
void CSeqEvent::SetType(uint32_t type)
{
    ReleaseBlock();
    m_dataWord = (m_dataWord & ~0xFFu) | (type & 0xFF);
}

void CSeqEvent::SetBlock(uint32_t type, WG_WaveParams* params)
{
    // The block the event holds already is kept, any other is freed.
    if (GetWaveParams() != params)
        ReleaseBlock();
    // The event holds the pointer from here on; the caller passes it over.
    m_value = reinterpret_cast<uintptr_t>(params);
    m_dataWord = (m_dataWord & ~0xFFu) | type;
}

// Leaves the type, value and duration as the caller set them.
void CSeqEvent::SetSource(ECBase* element, DCsqTrack* track, const MCTime& time, MCVoiceTrack voiceTrack)
{
    m_baseEvent = element;
    m_track = track;
    m_timeStamp = time;
    m_voiceTrack = voiceTrack;
}

void CSeqEvent::SetMidiEvent(const FCMidi& message, ECBase* element, DCsqTrack* track, const MCTime& time, MCVoiceTrack voiceTrack)
{
    SetType(typeMidi);
    m_midi = message;
    SetSource(element, track, time, voiceTrack);
}

// The value is a 14-bit pair that ConvertData splits over the controller and the controller 32
// above it.
void CSeqEvent::SetDoubleEvent(const FCMidi& message, unsigned long value, ECBase* element, DCsqTrack* track, const MCTime& time,
                               MCVoiceTrack voiceTrack)
{
    SetType(typeDouble);
    m_midi = message;
    m_value = value;
    SetSource(element, track, time, voiceTrack);
}

void CSeqEvent::SetNoteEvent(const FCMidi& noteOn, unsigned long offVelocity, const MCTime& duration, ECBase* element,
                             DCsqTrack* track, const MCTime& time, MCVoiceTrack voiceTrack)
{
    SetNoteEvent(noteOn.GetValue(), offVelocity, duration, element, track, time, voiceTrack);
}

// m_value holds the release velocity and m_duration the length that SplitNoteOff adds.
void CSeqEvent::SetNoteEvent(MIDIWORD noteOn, unsigned long offVelocity, const MCTime& duration, ECBase* element,
                             DCsqTrack* track, const MCTime& time, MCVoiceTrack voiceTrack)
{
    SetType(typeNote);
    m_midi.SetValue(noteOn);
    m_value = offVelocity;
    m_duration = duration;
    SetSource(element, track, time, voiceTrack);
}

void CSeqEvent::SetNRPNEvent(unsigned long paramMSB, unsigned long paramLSB, unsigned long value, ECBase* element, DCsqTrack* track,
                             const MCTime& time, MCVoiceTrack voiceTrack)
{
    SetType(typeNRPN);
    // The parameter MSB goes into bits 8-14 and the LSB into bits 0-6, so MSB 1 and LSB 8 pack to
    // 0x0108.
    m_subType = static_cast<uint32_t>((paramMSB & 0x7F) << 8 | (paramLSB & 0x7F));
    m_value = value;
    SetSource(element, track, time, voiceTrack);
}

void CSeqEvent::SetRPNEvent(unsigned long paramMSB, unsigned long paramLSB, unsigned long value, ECBase* element, DCsqTrack* track,
                            const MCTime& time, MCVoiceTrack voiceTrack)
{
    // Packs exactly as NRPN does; only the type differs.
    SetNRPNEvent(paramMSB, paramLSB, value, element, track, time, voiceTrack);
    SetType(typeRPN);
}

void CSeqEvent::SetPatchEvent(const FCMidi& programChange, unsigned long bankMSB, unsigned long bankLSB, ECBase* element,
                              DCsqTrack* track, const MCTime& time, MCVoiceTrack voiceTrack)
{
    SetType(typePatch);
    m_midi = programChange;
    // The bank is packed the same way as a parameter number.
    m_subType = static_cast<uint32_t>((bankMSB & 0x7F) << 8 | (bankLSB & 0x7F));
    SetSource(element, track, time, voiceTrack);
}

void CSeqEvent::SetSysExEvent(const FCMidiSysEx& message, ECBase* element, DCsqTrack* track, const MCTime& time,
                              MCVoiceTrack voiceTrack)
{
    SetType(typeSysEx);
    m_sysEx = message;
    SetSource(element, track, time, voiceTrack);
}

void CSeqEvent::SetMetaEvent(DCsqBase* data, const MCTime& time, DCsqTrack* track)
{
    SetType(typeMeta);
    // m_value carries the data pointer for ConvertData; no element or voice track is set.
    m_value = reinterpret_cast<uintptr_t>(data);
    m_timeStamp = time;
    m_track = track;
}

void CSeqEvent::SetWaveParamEvent(WG_WaveParams* params, ECBase* element, DCsqTrack* track, const MCTime& time,
                                  MCVoiceTrack voiceTrack)
{
    SetBlock(typeWaveParams, params);
    SetSource(element, track, time, voiceTrack);
}

void CSeqEvent::SetWaveStartEvent(WG_WaveParams* params, ECBase* element, DCsqTrack* track, const MCTime& time,
                                  MCVoiceTrack voiceTrack)
{
    SetBlock(typeWaveStart, params);
    SetSource(element, track, time, voiceTrack);
}

void CSeqEvent::SetTimingEvent(const FCMidi& message, const MCTime& time)
{
    // The track is left alone; ConvertData sends this message to every MIDI output.
    SetType(typeTiming);
    m_midi = message;
    m_timeStamp = time;
}

void CSeqEvent::SetChannelModeEvent(const FCMidi& message, ECBase* element, unsigned int device, const MCTime& time)
{
    SetType(typeChannelMode);
    m_midi = message;
    m_baseEvent = element;
    // The device number rides in m_value and is used as the device without a voice map.
    m_value = device;
    m_timeStamp = time;
}

std::unique_ptr<CSeqEvent> CSeqEvent::SplitNoteOff()
{
    // nothrow new: allocation failure answers null instead of throwing.
    std::unique_ptr<CSeqEvent> off(new (std::nothrow) CSeqEvent);
    if (!off)
        return nullptr;
    SplitNoteOff(*off);
    return off;
}

void CSeqEvent::SplitNoteOff(CSeqEvent& off)
{
    // Splitting into itself would turn the note into its own note-off.
    if (&off == this)
        return;
    // Both events become plain MIDI. A note-on 90 3C 64 with release velocity 40 and duration 0.5
    // stays as it is, and the copy at time + 0.5 becomes 80 3C 28.
    off = *this;
    SetType(typeMidi);
    off.SetType(typeMidi);
    off.m_timeStamp += m_duration;
    if (m_value != 0) {
        off.m_midi.SetStatusMSB(0x80);
        off.m_midi.SetDataByte2(static_cast<uint8_t>(m_value & 0x7F));
    } else {
        // A zero release velocity leaves a note-on with velocity 0, which MIDI treats as a
        // note-off.
        off.m_midi.SetDataByte2(0);
    }
}

const MCVoiceMap* CSeqEvent::VoiceMap() const
{
    if (!m_track)
        return nullptr;
    // A converted voice track looks up the map of noVoice; otherwise the voice is the low nibble.
    const int voice = m_voiceTrack.IsConverted() ? MCVoiceTrack::noVoice : (m_voiceTrack.GetValue() & 0x0F);
    return m_track->GetVoiceMap(voice);
}

CWGEventData& CSeqEvent::AddRecord(CWGEventList& list, CWGEventList* spare)
{
    // A spare record is moved across by splice without allocating, and it keeps its old fields
    // until they are overwritten.
    if (spare && !spare->empty()) {
        list.splice(list.end(), *spare, spare->begin());
        return *list.back();
    }
    list.push_back(std::make_unique<CWGEventData>());
    return *list.back();
}

void CSeqEvent::WrapMidiData(CWGEventData& record, const MCVoiceMap* map, const FCMidi& message, int defaultDevice, uint32_t time)
{
    record.SetMidiData(message.GetValue());
    record.time = time;
    // A system common or real-time status has no channel: its low nibble is part of the status,
    // so the map chooses only the device.
    const bool system = message.GetStatusByte() >= 0xF0;
    // With a map, a channel message gets both the map's device and its channel.
    if (map && !system)
        record.SetDevChan(static_cast<int>(map->GetDevice()), static_cast<int>(map->GetChannel()));
    else if (map)
        record.device = static_cast<int>(map->GetDevice());
    else
        record.device = defaultDevice;
}

void CSeqEvent::ConvertData(CWGEventList& out, int defaultDevice, CWGEventList* spare, long filePPQ)
{
    // A muted event adds nothing.
    if (IsMuted())
        return;
    const MCVoiceMap* map = VoiceMap();
    // A positive resolution means a file is being written, so ticks are used instead of
    // milliseconds.
    const uint32_t time = filePPQ > 0 ? writtenTime(m_timeStamp, filePPQ) : recordTime(m_timeStamp);
    const uint32_t type = GetDataType();
    try {
        switch (type) {
        case typeMidi:
            WrapMidiData(AddRecord(out, spare), map, m_midi, defaultDevice, time);
            break;
        case typeDouble:
        case typeNRPN:
        case typeRPN:
        case typePatch: {
            // Every message is made before any record goes out, so an event is whole or absent.
            std::vector<FCMidi> messages;
            if (type == typeDouble) {
                FCMidi high = m_midi;
                // Value 8192 on controller 1 sends controller 1 = 64 and controller 33 = 0.
                high.SetDataByte2(static_cast<uint8_t>(m_value >> 7));
                FCMidi low = m_midi;
                low.SetDataByte1(static_cast<uint8_t>(m_midi.GetDataByte1() + 32));
                low.SetDataByte2(static_cast<uint8_t>(m_value & 0x7F));
                messages = {high, low};
            } else if (type == typePatch) {
                // Without a voice map the bank goes to the program change's own channel.
                const uint8_t channel = m_midi.GetStatusLSB();
                // Bank MSB on controller 0 and LSB on controller 32 go out ahead of the program
                // change.
                messages = {controller(channel, 0, m_subType >> 8 & 0x7F), controller(channel, 32, m_subType & 0x7F), m_midi};
            } else {
                const unsigned msbController = type == typeNRPN ? 99 : 101;
                const unsigned lsbController = type == typeNRPN ? 98 : 100;
                // Parameter select, data entry 6 and 38, then 127/127 to deselect, so a later data
                // entry cannot change this parameter. The channel is 0 until a voice map sets it.
                messages = {controller(0, msbController, m_subType >> 8 & 0x7F), controller(0, lsbController, m_subType & 0x7F),
                            controller(0, 6, m_value >> 7 & 0x7F),          controller(0, 38, m_value & 0x7F),
                            controller(0, msbController, 127),               controller(0, lsbController, 127)};
            }
            CWGEventList made;
            for (const FCMidi& message : messages)
                WrapMidiData(AddRecord(made, spare), map, message, defaultDevice, time);
            // If an allocation throws first, made is destroyed with its records, spare ones
            // included.
            out.splice(out.end(), made);
            break;
        }
        case typeSysEx: {
            if (!m_sysEx.HasData())
                break;
            auto record = std::make_unique<CWGEventData>();
            record->SetSysExData(m_sysEx.GetSysExBuf(), m_sysEx.GetSysExBufLength());
            // A buffer that SetSysExData does not accept as system exclusive is dropped.
            if (record->type != CWGEventData::WG_EVENT_SYSEX)
                break;
            record->time = time;
            record->device = map ? static_cast<int>(map->GetDevice()) : defaultDevice;
            out.push_back(std::move(record));
            break;
        }
        case typeMeta: {
            auto record = std::make_unique<CWGEventData>();
            // A meta record gets no device.
            record->SetFileMeta(m_value);
            record->time = time;
            out.push_back(std::move(record));
            break;
        }
        case typeWaveParams: {
            if (!m_value)
                break;
            auto record = std::make_unique<CWGEventData>();
            record->SetWaveData(reinterpret_cast<WG_WaveParams*>(m_value));
            m_value = 0;  // the record owns the block now
            record->time = time;
            record->device = map ? static_cast<int>(map->GetDevice()) : defaultDevice;
            out.push_back(std::move(record));
            break;
        }
        case typeWaveStart: {
            if (!m_value)
                break;
            auto record = std::make_unique<CWGEventData>();
            // Unlike wave parameters, the block stays with the event.
            record->SetWaveStart(reinterpret_cast<const WG_WaveParams*>(m_value));
            record->time = time;
            const CWavegate* wavegate = CWavegate::GetWavegate();
            // Goes to the wavegate's timing device, or to device 0 when there is no wavegate.
            record->device = wavegate ? wavegate->GetTimingDeviceNum() : 0;
            out.push_back(std::move(record));
            break;
        }
        case typeTiming: {
            const CWavegate* wavegate = CWavegate::GetWavegate();
            const int devices = wavegate ? wavegate->GetDeviceCount(CWavegate::WG_MIDI, CWavegate::WG_OUT) : 0;
            // One record per MIDI output, from the highest device down; there are none without a
            // wavegate.
            for (int device = devices - 1; device >= 0; --device)
                WrapMidiData(AddRecord(out, spare), nullptr, m_midi, device, time);
            break;
        }
        case typeChannelMode:
            WrapMidiData(AddRecord(out, spare), nullptr, m_midi, static_cast<int>(m_value), time);
            break;
        default:
            break;
        }
    } catch (const std::bad_alloc&) {
        // An event whose records cannot be made yields what was appended before the failure.
    }
}
