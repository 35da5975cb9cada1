/*
 * Holds a system message: a short MIDI message in the inherited MIDI data and a system-exclusive
 * buffer, and copies and archives both. Playing turns it into one event. The short message is used
 * when it has data; otherwise the system-exclusive bytes are sent. The event goes on the owner's
 * track, or on track 0 when the owner has no track.
 */
#include "sequencer/data/DCsqSysMsg.h"

#include "notabase/model/ECBase.h"
#include "notabase/values/MCVoiceTrack.h"
#include "platform/core/Archive.h"
#include "sequencer/data/DCsqTrack.h"
#include "sequencer/transport/CSequence.h"

#include <memory>
#include <new>
#include <string>

PLAT_IMPLEMENT_SERIAL(DCsqSysMsg, DCsqMidi, plat::kVersionableSchema | 2)

DCsqSysMsg& DCsqSysMsg::operator=(const DCsqSysMsg& other)
{
    // The guard keeps self-assignment from copying the buffer onto itself.
    if (this != &other) {
        DCsqMidi::operator=(other);
        m_sysEx = other.m_sysEx;
    }
    return *this;
}

void DCsqSysMsg::Serialize(plat::Archive& archive)
{
    DCsqMidi::Serialize(archive);
    if (archive.isStoring()) {
        const uint32_t length = m_sysEx.GetSysExBufLength();
        archive.writeU32(length);
        // An empty message writes only its count.
        if (length)
            archive.writeBytes(m_sysEx.GetSysExBuf(), length);
        return;
    }
    const uint32_t length = archive.readU32();
    // The count is checked against maxLength, and then the archive must still hold that many
    // bytes. A damaged count therefore fails before anything is allocated.
    if (length > FCMidiSysEx::maxLength)
        throw plat::ArchiveError(plat::ArchiveError::Cause::generic, "system message: " + std::to_string(length) + " bytes");
    archive.requireAvailable(length, 1);
    if (length == 0) {
        // A count of 0 clears the buffer rather than keeping the earlier one.
        m_sysEx.SetSysExBuf(nullptr, 0);
        return;
    }
    auto bytes = std::make_unique<unsigned char[]>(length);
    archive.readBytes(bytes.get(), length);
    // The new buffer is moved into the message together with its length.
    m_sysEx.SetSysExBuf(std::move(bytes), length);
}

DCBase* DCsqSysMsg::Copy(plat::Object* other)
{
    if (auto* data = plat::dynamicDowncast<DCsqSysMsg>(other))
        *this = *data;
    return this;
}

int DCsqSysMsg::GetClassType() const
{
    return SeqClassType::SysMsg;
}

int DCsqSysMsg::PlayedTrack() const
{
    const int track = OwnerTrackNumber();
    // A message whose owner has no track plays on track 0.
    return track == MCVoiceTrack::noTrack ? 0 : track;
}

void DCsqSysMsg::GetEventData(CSeqEventList& list, CSequence* sequence)
{
    // An ignored track, a missing owner or a missing sequence adds nothing.
    if (!GetOwner() || !sequence || sequence->IgnoreTrack(PlayedTrack()))
        return;
    ECBase* owner = GetOwner();
    std::unique_ptr<CSeqEvent> event(new (std::nothrow) CSeqEvent);
    // A failed allocation drops the message.
    if (!event)
        return;
    const MCTime& time = owner->GetTime() ? *owner->GetTime() : MCTime::TimeZero();
    // A missing time becomes zero time and a missing word becomes a default word.
    const MCVoiceTrack word = owner->GetVoiceTrack() ? *owner->GetVoiceTrack() : MCVoiceTrack();
    DCsqTrack* track = DCsqTrack::GetTrackData(owner, 0, sequence);
    if (GetMidiData().HasData())
        event->SetMidiEvent(GetMidiData(), owner, track, time, word);
    else
        event->SetSysExEvent(m_sysEx, owner, track, time, word);
    list.push_back(std::move(event));
}
