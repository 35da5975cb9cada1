/*
 * Writes a music document's sequence as a Standard MIDI File of format 0 or 1. SaveMidiFile holds
 * the performance lock and the sequence's writing state for the whole save. It writes the header,
 * then calls WriteTrackChunk and PatchTrackChunk for each track that is written. WriteTrackChunk
 * pulls events from the document window by window and passes them through WriteList to one writer
 * per event kind. Each writer first calls WriteDeltaTime, which keeps the chunk's running tick
 * total, then puts its bytes out through Put. Running status, the last meter and the last key tick
 * are reset per chunk, while the pre-start offset set by CheckSysExPreStart is not reset and so
 * shifts the later chunks too.
 */
#include "interface/midifile/MCMidiWrite.h"

#include "interface/midifile/MCMidiDocument.h"
#include "interface/midifile/MCMidiFile.h"
#include "interface/midifile/MCMidiText.h"
#include "notabase/actions/ACFindTime.h"
#include "notabase/model/ECBase.h"
#include "notabase/model/ECLyric.h"
#include "notabase/model/ECMeter.h"
#include "notabase/model/ECSystemMessage.h"
#include "notabase/model/ECTempo.h"
#include "notabase/model/ECText.h"
#include "notabase/model/EventTypes.h"
#include "notabase/model/MCEventList.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/score/ECConductor.h"
#include "notabase/score/ECConductorStaff.h"
#include "notabase/score/ECKey.h"
#include "notabase/states/SCStatus.h"
#include "notabase/values/FCMidiSysEx.h"
#include "platform/core/Strings.h"
#include "sequencer/data/DCsqBase.h"
#include "sequencer/data/DCsqKey.h"
#include "sequencer/data/DCsqLyric.h"
#include "sequencer/data/DCsqMeter.h"
#include "sequencer/data/DCsqSysMsg.h"
#include "sequencer/data/DCsqTempo.h"
#include "sequencer/data/DCsqText.h"
#include "sequencer/data/DCsqTrack.h"
#include "sequencer/transport/CSequence.h"
#include "sequencer/values/MCVoiceMap.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Holds the performance lock and the sequence's writing state for one save, and gives both
// back on every path.
class SaveScope {
public:
    SaveScope(ECPerformance* performance, CSequence* sequence, long division)
        : m_performance(performance), m_sequence(sequence)
    {
        // Locks first, then enters the writing state; the destructor undoes them in reverse order,
        // and because it also runs while an exception unwinds, a throw during writing still leaves
        // the performance unlocked.
        m_performance->Lock();
        m_sequence->SetMidiWriting(1, division);
    }
    ~SaveScope()
    {
        m_sequence->SetMidiWriting(0);
        m_performance->Unlock();
    }
    SaveScope(const SaveScope&) = delete;
    SaveScope& operator=(const SaveScope&) = delete;

private:
    ECPerformance* m_performance;
    CSequence* m_sequence;
};

// Decides whether a track gets a chunk: track 0 always does, every track does when the sequence
// ignores track states, and otherwise only a track whose track data exists and is active does.
bool TrackWritten(CSequence* sequence, int track)
{
    if (track == 0 || sequence->IgnoreTrackStates())
        return true;
    const DCsqTrack* data = DCsqTrack::GetTrackData(static_cast<unsigned>(track), 1, sequence);
    return data && data->IsActive();
}

}  // namespace

int MCMidiWrite::SaveMidiFile(MCMidiFile& file, MCMidiDocument& doc, int format, int division)
{
    m_performance = doc.GetPerformance();
    m_sequence = &doc.GetSequence();
    // Checked before the file or the scope is touched, so a refused save writes nothing and takes
    // no lock; 32767 is the largest division a 16-bit field holds with its top bit clear, as a
    // ticks-per-quarter division needs.
    if ((format != 0 && format != 1) || division < 1 || division > 32767 || !m_performance)
        return 0;
    m_file = &file;
    m_doc = &doc;
    {
        SaveScope scope(m_performance, m_sequence, division);
        m_format = format;
        m_division = division;
        ECConductor* conductor = m_sequence->GetConductor();
        // A negative highest track number counts as 0, so only track 0 is written then.
        const int highest = conductor ? std::max(0, conductor->GetMaxTrackNumber(1)) : 0;
        if (format == 0) {
            m_trackCount = 1;
        } else {
            // Track 0 always counts, and each further track counts once when TrackWritten passes
            // it, the same test the writing loop uses, so the header's count matches the chunks;
            // tracks 1..3 with track 2 inactive give a count of 3.
            m_trackCount = 1;
            for (int track = 1; track <= highest; ++track)
                m_trackCount += TrackWritten(m_sequence, track) ? 1 : 0;
        }

        auto* begin = new SCStatus(1801, plat::format("Saving Type %d MIDI file...", format));
        begin->SetSynchronous(1);
        // Progress runs in tenths of a second of the piece: a piece whose last measure ends at 90
        // s gives a range of 0..900.
        m_progressTotal = conductor ? static_cast<int>(conductor->GetMaxMeasureEndTime().GetMSec() / 100) : 0;
        begin->SetProgressRange(0, m_progressTotal);
        begin->Apply(m_performance);

        WriteHeaderChunk();
        // Format 0 writes one chunk, track 0, whose events come from every track through the
        // selector in WriteTrackChunk.
        const int last = format == 1 ? highest : 0;
        for (m_trackNumber = 0; m_trackNumber <= last; ++m_trackNumber) {
            if (!TrackWritten(m_sequence, m_trackNumber))
                continue;
            WriteTrackChunk();
            PatchTrackChunk();
        }

        auto* end = new SCStatus(1804);
        end->SetSynchronous(1);
        end->Apply(m_performance);
        // WriteTrackChunk moves the play position to the beginning; it is put back at the head
        // before the scope ends.
        m_sequence->SetPlayPosition(m_sequence->GetHead());
    }
    // Recorded only after a save that went through, as format + 1 (1 for format 0, 2 for format
    // 1); a thrown exception skips it.
    doc.SetMidiFileStatus(file, format + 1);
    return 1;
}

void MCMidiWrite::Put(const void* bytes, size_t size)
{
    m_file->Write(bytes, size);
}

void MCMidiWrite::WriteHeaderChunk()
{
    // The fixed part is the chunk id and a big-endian length of 6, for the three 16-bit words that
    // follow.
    unsigned char header[14] = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    // Each word is byte-swapped before the memcpy, so on a little-endian host the file gets the
    // high byte first; a division of 480 (0x01E0) lands as 01 E0.
    const uint16_t words[3] = {wSwap(static_cast<uint16_t>(m_format)), wSwap(static_cast<uint16_t>(m_trackCount)),
                               wSwap(static_cast<uint16_t>(m_division))};
    std::memcpy(header + 8, words, sizeof words);
    Put(header, sizeof header);
}

void MCMidiWrite::WriteTrackChunk()
{
    // Per-chunk state starts afresh: deltas are measured from time zero, running status is cleared
    // so the first channel event carries its status byte, and meter and key de-duplication forget
    // the previous chunk.
    m_lastTime = 0.0f;
    m_tickTotal = 0;
    m_runningStatus = 0;
    m_lastMeter = nullptr;
    m_lastKeyTick = -1;
    // The header's position is kept so that PatchTrackChunk can come back and fill in the length,
    // which is written as 0 for now.
    m_chunkStart = m_file->GetPosition();
    const unsigned char header[8] = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
    Put(header, sizeof header);

    // Data before time zero (the pre-start) is not taken from the list here.
    m_sequence->SetPlayPosition(m_sequence->GetBeginning());
    // Format 1 asks for this track's events only; format 0 takes every track's events into its one
    // chunk.
    const int selector = m_format == 1 ? m_trackNumber : CSequence::kEveryTrack;
    // Pre-start messages go into the first chunk ahead of the first window, and everything written
    // after them is shifted past them by the offset they set.
    if (m_trackNumber == 0)
        CheckSysExPreStart();

    MCTime from(0.0f);
    MCTime to(0.0f);
    from.SetMode(MCTime::unwrapped);
    to.SetMode(MCTime::unwrapped);
    int done = 0;
    CWGEventList list;
    // Each pass asks for the events from the end of the last window to kWindow past it; the
    // document returns non-zero once it has handed over the last of them, so a piece of any length
    // takes as many windows as it needs.
    do {
        from = to;
        to = MCTime(from.GetSeconds() + kWindow);
        to.SetMode(MCTime::unwrapped);
        done = m_doc->GetMidiFileEvents(from, to, selector, list);
        WriteList(list);
        // The records go back to be filled again by the next window.
        m_doc->RecycleMidiFileEvents(list);
    } while (!done);

    // The last window ends where the piece does (repeats played out), not a window later.
    MCTime endTime(to.GetSeconds());
    // For example, if the last window ran to 30 but the last measure ends at 32, the end of track
    // goes at 32; a written event later than both moves it later still.
    if (ECConductor* conductor = m_sequence->GetConductor())
        endTime = std::max(endTime.GetSeconds(), conductor->GetMaxMeasureEndTime().GetSeconds());
    // m_lastTime already includes the offset, so the offset is taken off here to compare with
    // piece times; WriteDeltaTime adds it back for the end-of-track event.
    MCTime lastWritten = m_lastTime;
    if (m_offsetFlag)
        lastWritten -= m_timeOffset;
    if (lastWritten > endTime)
        endTime = lastWritten;
    WriteEndOfTrack(endTime);
    // This length is the chunk's full size including its header; PatchTrackChunk takes the 8
    // header bytes off.
    m_chunkEnd = m_file->GetPosition();
    m_chunkLength = m_chunkEnd - m_chunkStart;
}

void MCMidiWrite::PatchTrackChunk()
{
    // For example, a chunk spanning 108 bytes from the start of its header gets a length of 100.
    m_chunkLength -= 8;
    m_file->Seek(m_chunkStart);
    unsigned char header[8] = {'M', 'T', 'r', 'k'};
    // A length beyond 32 bits is clamped to the largest value the field holds, and it is
    // byte-swapped like the header words.
    const uint32_t length = dwSwap(static_cast<uint32_t>(std::min<uint64_t>(m_chunkLength, 0xFFFFFFFF)));
    std::memcpy(header + 4, &length, sizeof length);
    Put(header, sizeof header);
    // Seeks back to the end of the chunk so that the next chunk follows it.
    m_file->Seek(m_chunkEnd);
}

void MCMidiWrite::WriteList(const CWGEventList& list)
{
    for (const auto& record : list) {
        if (!record)
            continue;
        // The sequence times a file's records in the file's ticks.
        MCTime time;
        time.SetTicks(static_cast<long>(record->time), m_division);
        // Only MIDI, system-exclusive and file meta records are written; records of any other
        // type, null records and null data are passed over.
        switch (record->type) {
        case CWGEventData::WG_EVENT_MIDI:
            WriteMidiEvent(time, FCMidi(static_cast<MIDIWORD>(record->data)));
            break;
        case CWGEventData::WG_EVENT_SYSEX: {
            const FCMidiSysEx message(record->GetSysExData(), static_cast<unsigned int>(record->length));
            WriteSysExEvent(time, message);
            break;
        }
        case CWGEventData::WG_EVENT_FILEMETA: {
            // The record's data field carries a pointer to sequence data; its class type picks the
            // writer, and class types without a writer are left out.
            auto* data = reinterpret_cast<DCsqBase*>(record->data);
            if (!data)
                break;
            switch (data->GetClassType()) {
            case SeqClassType::Key:
                WriteKeyEvent(time, static_cast<DCsqKey*>(data));
                break;
            case SeqClassType::Lyric:
                WriteLyricEvent(time, static_cast<DCsqLyric*>(data));
                break;
            case SeqClassType::Meter:
                WriteMeterEvent(time, static_cast<DCsqMeter*>(data));
                break;
            case SeqClassType::Tempo:
                // The tempo marks the sequence makes for a file are its own: it keeps them
                // until the file is written, so the record holds no reference to give back.
                WriteTempoEvent(time, static_cast<DCsqTempo*>(data));
                break;
            case SeqClassType::Text:
                WriteTextEvent(time, static_cast<DCsqText*>(data));
                break;
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
    }
}

void MCMidiWrite::WriteDeltaTime(const MCTime& time)
{
    MCTime at = time;
    if (m_offsetFlag)
        at += m_timeOffset;
    MCTime delta(0.0f);
    // The delta is taken from seconds only when neither time is in barPulseTick mode; otherwise it
    // starts at 0, and the drift step below supplies the ticks from the absolute time.
    if (at.GetMode() != MCTime::barPulseTick && m_lastTime.GetMode() != MCTime::barPulseTick)
        delta = MCTime(at.GetSeconds() - m_lastTime.GetSeconds());
    m_lastTime = at;
    // An event earlier than the last one written gets a delta of 0 rather than a negative delta,
    // which the variable-length field cannot hold.
    if (delta < MCTime::TimeZero())
        delta = 0.0f;
    long ticks = delta.GetTicks(m_division);
    m_tickTotal += ticks;
    // The deltas follow each event's absolute tick, so rounding does not add up. The offset is
    // whole quarter notes, added in ticks so that a late time is not rounded again.
    const long absolute = time.GetTicks(m_division) + (m_offsetFlag ? m_timeOffset.GetTicks(m_division) : 0);
    // Worked example: if the total after rounding is 959 while the event's absolute tick is 960,
    // the drift of 1 makes this delta one larger and the total 960. If the correction would make
    // the delta negative, a delta of 0 is written instead.
    const long drift = absolute - m_tickTotal;
    if (drift != 0) {
        ticks += drift;
        if (ticks >= 0)
            m_tickTotal += drift;
        else
            ticks = 0;
    }
    // A gap longer than kMaxVarLength ticks is cut to the largest delta, and the total is lowered
    // by the cut so that the next event's drift step catches up.
    if (ticks > kMaxVarLength) {
        m_tickTotal -= ticks - kMaxVarLength;
        ticks = kMaxVarLength;
    }
    WriteVarLength(ticks);
}

void MCMidiWrite::WriteVarLength(long value)
{
    // The value is clamped to fit four 7-bit groups. Bytes are built from the end: the last one
    // holds the low 7 bits with its top bit clear, and each earlier one has the top bit set. For
    // example, 200 (0xC8) becomes 0x81 0x48, and 0 is the single byte 0x00.
    value = std::clamp(value, 0L, kMaxVarLength);
    unsigned char bytes[4];
    int count = 0;
    bytes[3] = static_cast<unsigned char>(value & 0x7F);
    count = 1;
    value >>= 7;
    while (value > 0 && count < 4) {
        bytes[3 - count] = static_cast<unsigned char>(0x80 | (value & 0x7F));
        value >>= 7;
        ++count;
    }
    Put(bytes + 4 - count, static_cast<size_t>(count));
}

void MCMidiWrite::PutMeta(unsigned char type, const void* bytes, size_t size)
{
    const unsigned char head[2] = {0xFF, type};
    Put(head, sizeof head);
    // The length and the bytes are capped at the same kMaxVarLength, so the length always
    // describes exactly what follows.
    WriteVarLength(static_cast<long>(std::min<size_t>(size, kMaxVarLength)));
    Put(bytes, std::min<size_t>(size, kMaxVarLength));
    // Meta events end running status, as the file format says.
    m_runningStatus = 0;
}

void MCMidiWrite::WriteEndOfTrack(const MCTime& time)
{
    WriteDeltaTime(time);
    // End of track is meta type 0x2F with no data, written as the last event of each chunk.
    PutMeta(0x2F, nullptr, 0);
}

void MCMidiWrite::WriteMidiEvent(const MCTime& time, const FCMidi& message)
{
    const unsigned char status = message.GetStatusByte();
    // A status byte is what a message begins with; anything else is no message to write.
    if (!(status & 0x80))
        return;
    // A status below 0xF0 is a channel message; the rest are system common or real-time messages.
    const bool channel = status < 0xF0;
    // F0 and F7 only open and close a system-exclusive message, which comes as one of its own.
    if (status == 0xF0 || status == 0xF7)
        return;
    // Program change (0xC0) and channel pressure (0xD0) carry one data byte and other channel
    // messages two; among system messages, F1 and F3 carry one, F2 two, and the rest none.
    int length = 3;
    if (channel) {
        if (message.GetStatusMSB() == 0xC0 || message.GetStatusMSB() == 0xD0)
            length = 2;
    } else {
        length = status == 0xF1 || status == 0xF3 ? 2 : status == 0xF2 ? 3 : 1;
    }
    // Data bytes are masked to 7 bits so that none can be read as a status byte.
    const unsigned char bytes[3] = {status, static_cast<unsigned char>(message.GetDataByte1() & 0x7F),
                                    static_cast<unsigned char>(message.GetDataByte2() & 0x7F)};
    WriteDeltaTime(time);
    if (!channel) {
        // A file holds system common and real-time messages only inside an escape (F7, the
        // length, the bytes): bare, a reader would take their status for an event of the file.
        PutByte(0xF7);
        WriteVarLength(length);
        Put(bytes, static_cast<size_t>(length));
        // Running status is dropped after an escape, so the next channel event writes its status
        // byte again.
        m_runningStatus = 0;
        return;
    }
    // Under running status, a channel event with the same status as the last one written leaves
    // out its status byte: two note-ons on the first channel write 90 3C 64, then only 3E 64.
    if (status == m_runningStatus) {
        Put(bytes + 1, static_cast<size_t>(length - 1));
        return;
    }
    Put(bytes, static_cast<size_t>(length));
    m_runningStatus = status;
}

void MCMidiWrite::WriteSysExEvent(const MCTime& time, const FCMidiSysEx& message)
{
    const unsigned int length = message.GetSysExBufLength();
    const unsigned char* bytes = message.GetSysExBuf();
    if (!bytes || length == 0)
        return;
    WriteDeltaTime(time);
    // A message starting with F0 is written as F0, the length of the rest, then the rest: a
    // six-byte message becomes F0, 05 and its other five bytes.
    if (bytes[0] == 0xF0) {
        PutByte(0xF0);
        WriteVarLength(static_cast<long>(length - 1));
        Put(bytes + 1, length - 1);
    } else {
        // Bytes that do not begin a message (an escape read from a file) go out as an escape.
        PutByte(0xF7);
        WriteVarLength(static_cast<long>(length));
        Put(bytes, length);
    }
    // Both forms end running status.
    m_runningStatus = 0;
}

void MCMidiWrite::WriteTempoEvent(const MCTime& time, DCsqTempo* data)
{
    // The tempo is read from the element that owns the sequence data; data without an ECTempo
    // owner writes nothing, not even a delta.
    auto* tempo = data ? plat::dynamicDowncast<ECTempo>(data->GetOwner()) : nullptr;
    if (!tempo)
        return;
    WriteTempoEvent(time, tempo->GetTempo(1.0f));
}

void MCMidiWrite::WriteTempoEvent(const MCTime& time, float bpm)
{
    WriteDeltaTime(time);
    // Zero, negative or NaN tempos are written as 1 beat per minute.
    if (!(bpm > 0.0f))
        bpm = 1.0f;
    // A tempo too slow for three bytes is held at the slowest the event can say.
    const double micro = 1000000.0 / static_cast<double>(bpm) * 60.0;
    // The value is microseconds per quarter note, 60,000,000 / bpm: 120 bpm gives 500000
    // (0x07A120), written as 07 A1 20. Below about 3.58 bpm the value passes kMaxTempo and is held
    // there.
    const long value = static_cast<long>(std::clamp(micro, 1.0, static_cast<double>(kMaxTempo)));
    const unsigned char bytes[3] = {static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value)};
    PutMeta(0x51, bytes, sizeof bytes);
}

void MCMidiWrite::WriteMeterEvent(const MCTime& time, DCsqMeter* data)
{
    auto* meter = data ? plat::dynamicDowncast<ECMeter>(data->GetOwner()) : nullptr;
    if (!meter)
        return;
    // A meter equal to the last one written in this chunk is skipped, so the same meter carried by
    // several staves is written once.
    if (m_lastMeter && *m_lastMeter == *meter)
        return;
    m_lastMeter = meter;
    WriteMeterEvent(time, meter->GetNumerator(), meter->GetDenominator());
}

void MCMidiWrite::WriteMeterEvent(const MCTime& time, unsigned char numerator, unsigned char denominator)
{
    WriteDeltaTime(time);
    unsigned char exponent = 0;
    // The denominator is written as a power-of-two exponent, so 8 gives 3; a denominator that is
    // not a power of two from 1 to 128 leaves the exponent at 0.
    for (unsigned char e = 0; e < 8; ++e) {
        if (denominator == (1u << e))
            exponent = e;
    }
    // The last two bytes give 24 MIDI clocks per metronome click and 8 thirty-second notes per
    // quarter note.
    const unsigned char bytes[4] = {numerator, exponent, 24, 8};
    PutMeta(0x58, bytes, sizeof bytes);
}

void MCMidiWrite::WriteKeyEvent(const MCTime& time, DCsqKey* data)
{
    auto* key = data ? plat::dynamicDowncast<ECKey>(data->GetOwner()) : nullptr;
    if (!key)
        return;
    const long tick = time.GetTicks(m_division);
    // Only the first key signature at a given tick is written in a chunk.
    if (tick == m_lastKeyTick)
        return;
    m_lastKeyTick = tick;
    WriteDeltaTime(time);
    // Sharps are positive and flats negative, so three flats gives -3, stored as the byte 0xFD;
    // sharps win when both counts are non-zero.
    const int sf = key->GetNumSharps() > 0 ? key->GetNumSharps() : key->GetNumFlats() > 0 ? -key->GetNumFlats() : 0;
    const unsigned char bytes[2] = {static_cast<unsigned char>(static_cast<signed char>(sf)),
                                    static_cast<unsigned char>(key->GetMode())};
    PutMeta(0x59, bytes, sizeof bytes);
}

void MCMidiWrite::WriteLyricEvent(const MCTime& time, DCsqLyric* data)
{
    auto* lyric = data ? plat::dynamicDowncast<ECLyric>(data->GetOwner()) : nullptr;
    // An empty lyric or text writes nothing, not even a delta.
    if (!lyric || lyric->GetText().empty())
        return;
    WriteDeltaTime(time);
    // MCMidiText::ToFile gives the bytes the file stores for the text.
    const std::string bytes = MCMidiText::ToFile(lyric->GetText());
    PutMeta(0x05, bytes.data(), bytes.size());
}

void MCMidiWrite::WriteTextEvent(const MCTime& time, DCsqText* data)
{
    auto* text = data ? plat::dynamicDowncast<ECText>(data->GetOwner()) : nullptr;
    if (!text || text->GetText().empty())
        return;
    WriteDeltaTime(time);
    unsigned char type = 0x01;
    switch (text->GetTextType()) {
    case 1:
        type = 0x02;
        break;
    case 2:
    case 8:
        type = 0x03;
        break;
    case 3:
        // Type 3 is an instrument name in format 0 only; in format 1, where each track is its own
        // chunk, it becomes the track name.
        if (m_format == 1) {
            type = 0x03;
            break;
        }
        type = 0x04;
        // In format 0 every channel shares one chunk, so a channel prefix (meta 0x20) with the
        // channel of the track's first voice map goes first. The delta of 0 after it belongs to
        // the instrument name that follows, since the text's own delta was already written before
        // the prefix.
        if (DCsqTrack* track = DCsqTrack::GetTrackData(text, 1, m_sequence)) {
            if (MCVoiceMap* map = track->GetVoiceMap(0)) {
                const unsigned char channel = static_cast<unsigned char>(map->GetChannel() & 0x0F);
                PutMeta(0x20, &channel, 1);
                WriteVarLength(0);
            }
        }
        break;
    case 4:
        type = 0x04;
        break;
    case 5:
    case 6:
        type = 0x07;
        break;
    case 14:
    case 15:
        type = 0x06;
        break;
    default:
        type = 0x01;
        break;
    }
    const std::string bytes = MCMidiText::ToFile(text->GetText());
    PutMeta(type, bytes.data(), bytes.size());
}

void MCMidiWrite::CheckSysExPreStart()
{
    ECConductor* conductor = m_sequence->GetConductor();
    ECConductorStaff* staff = conductor ? conductor->GetConductorStaff() : nullptr;
    MCEventList* children = staff ? staff->GetChildren() : nullptr;
    if (!children)
        return;
    // The system-exclusive messages placed before time zero, with bytes to send, in order: the
    // pre-start sequence as the player sends it, from the no-time a new pre-start message is
    // given up to time zero.
    std::vector<const FCMidiSysEx*> messages;
    for (ECBase* child : *children) {
        // Only system messages that have a time are considered.
        if (child->GetEventId() != EventId::SystemMessage || !child->GetTime())
            continue;
        if (!ACFindTime::InRange(*child->GetTime(), MCTime::TimeNull(), MCTime::TimeZero(), ACFindTime::openEnd))
            continue;
        const auto* data = plat::dynamicDowncast<DCsqSysMsg>(child->GetData(0, 0));
        if (data && data->GetSysExData().HasData())
            messages.push_back(&data->GetSysExData());
    }
    if (messages.empty())
        return;
    // The offset starts at 0 and grows by one for each message; WriteDeltaTime adds it to every
    // later time in this chunk and the following ones, so the piece starts after the last message.
    m_timeOffset = 0.0f;
    m_offsetFlag = 1;
    // Each message takes a quarter note at 120 beats per minute, in bars of up to twelve.
    size_t next = 0;
    // For example, 15 messages give a 12/4 bar and then a 3/4 bar. Each bar's meter and tempo are
    // written at time 0, which the offset moves to the bar's start, 12 for the second bar.
    while (next < messages.size()) {
        const size_t n = std::min<size_t>(messages.size() - next, 12);
        WriteMeterEvent(MCTime(0.0f), static_cast<unsigned char>(n), 4);
        WriteTempoEvent(MCTime(0.0f), 120.0f);
        for (size_t i = 0; i < n; ++i) {
            WriteSysExEvent(MCTime(0.0f), *messages[next + i]);
            m_timeOffset += MCTime(1.0f);
        }
        next += n;
    }
}
