/*
 * Keeps a note's note-on message, held in the inherited MIDI data, beside its own note-off
 * message, and copies, compares and archives both. To play, GetEventData works in two steps. Sound
 * reads the owning element's time, duration, word, track and child flag into a Sounding. The
 * static Play then builds one note event from that sounding, lets the filters of the element's
 * children act on it, and appends it to the caller's list.
 */
#include "sequencer/data/DCsqNote.h"

#include "notabase/model/ECBase.h"
#include "platform/core/Archive.h"
#include "sequencer/data/DCsqTrack.h"
#include "sequencer/events/CSeqEventPool.h"
#include "sequencer/layers/LCsqBase.h"
#include "sequencer/transport/CSequence.h"

PLAT_IMPLEMENT_SERIAL(DCsqNote, DCsqMidi, plat::kVersionableSchema | 2)

DCsqNote& DCsqNote::operator=(const DCsqNote& other)
{
    // The guard keeps self-assignment from running the base assignment on itself.
    if (this != &other) {
        DCsqMidi::operator=(other);
        m_noteOff = other.m_noteOff;
    }
    return *this;
}

void DCsqNote::Serialize(plat::Archive& archive)
{
    DCsqMidi::Serialize(archive);
    // The note-off word is stored whole as 32 bits after the base class record; on load the raw
    // word is wrapped back into a message by LoadedMessage.
    if (archive.isStoring())
        archive.writeU32(m_noteOff.GetValue());
    else
        m_noteOff = LoadedMessage(archive.readU32());
}

DCBase* DCsqNote::Copy(plat::Object* other)
{
    // An object of another class leaves this note unchanged; either way the note itself is
    // returned.
    if (auto* data = plat::dynamicDowncast<DCsqNote>(other))
        *this = *data;
    return this;
}

void DCsqNote::ChangeMidiPitch(int key)
{
    // Only data byte 1 changes, so both velocities stay as they were; the cast keeps the low 8
    // bits, so a key of 300 becomes 44.
    GetNoteOnData().SetDataByte1(static_cast<uint8_t>(key));
    m_noteOff.SetDataByte1(static_cast<uint8_t>(key));
}

int DCsqNote::GetClassType() const
{
    return SeqClassType::Note;
}

void DCsqNote::GetEventData(CSeqEventList& list, CSequence* sequence)
{
    Sounding sounding;
    // A note with no owning element adds nothing to the list.
    if (Sound(sounding))
        Play(sounding, GetOwner(), list, sequence);
}

bool DCsqNote::Sound(Sounding& sounding) const
{
    ECBase* owner = GetOwner();
    if (!owner)
        return false;
    const MCTime* time = owner->GetTime();
    const MCTime* duration = owner->GetDuration();
    const MCVoiceTrack* word = owner->GetVoiceTrack();
    // A missing time or duration becomes zero time, and a missing word becomes a default word
    // whose track is noTrack.
    sounding.time = time ? *time : MCTime::TimeZero();
    sounding.duration = duration ? *duration : MCTime::TimeZero();
    sounding.word = word ? *word : MCVoiceTrack();
    sounding.track = word ? word->GetTrack() : MCVoiceTrack::noTrack;
    // Only the note-off's velocity byte is taken; its key is not needed because ChangeMidiPitch
    // keeps it equal to the note-on key.
    sounding.offVelocity = m_noteOff.GetDataByte2();
    // The element's flags, on the line already read for its type, say whether it has marks
    // without a read of its child list.
    sounding.marked = (owner->GetFlags() & ECBase::flagHasChildren) != 0;
    sounding.noteOn = GetMidiData().GetValue();
    return true;
}

void DCsqNote::Play(const Sounding& sounding, ECBase* owner, CSeqEventList& list, CSequence* sequence)
{
    if (!owner || !sequence || sequence->IgnoreTrack(sounding.track))
        return;
    // The note goes after what the filters of its marks make of it.
    CSeqEventList note;
    // The event is taken from the player's pool into a private list, so whatever the filters put
    // into the caller's list lands ahead of the note; an empty pool drops the note without a word.
    CSeqEvent* event = CSeqEventPool::Take(&sequence->GetPlayer().GetEventPool(), note);
    if (!event)
        return;
    event->SetNoteEvent(sounding.noteOn, sounding.offVelocity, sounding.duration, owner,
                        DCsqTrack::GetTrackData(static_cast<unsigned int>(sounding.track), 1, sequence),
                        sounding.time, sounding.word);
    // The marks under the note (accents and the like) act on its event through their filters.
    if (!sequence->IgnoreFilters() && sounding.marked) {
        if (MCEventList* children = owner->GetChildren()) {
            for (ECBase* child : *children) {
                // A child whose data is not sequencer data, or whose filter is not an LCsqBase, is
                // passed over.
                auto* data = plat::dynamicDowncast<DCsqBase>(child->GetData(0, 1));
                if (auto* filter = plat::dynamicDowncast<LCsqBase>(data ? data->GetFilter() : nullptr))
                    filter->ProcessEvent(event, list);
            }
        }
    }
    // Splicing moves the note event to the end of the caller's list without copying it.
    list.splice(list.end(), note);
}
