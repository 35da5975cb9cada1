#pragma once

#include "sequencer/SequencerExport.h"

#include "notabase/values/MCTime.h"
#include "notabase/values/MCVoiceTrack.h"
#include "sequencer/data/DCsqMidi.h"

class ECBase;

// The sequencer data of a note or a grace note: its note-on message (the inherited message)
// and its note-off message. It plays as one note event with the note's duration, which the
// filters of the note's marks may change.
class SEQUENCER_API DCsqNote : public DCsqMidi {
    PLAT_DECLARE_SERIAL(DCsqNote)
public:
    DCsqNote() = default;
    DCsqNote(const DCsqNote& other) : DCsqMidi(other), m_noteOff(other.m_noteOff) {}
    DCsqNote& operator=(const DCsqNote& other);
    // Equal note-on and note-off messages.
    bool operator==(const DCsqNote& other) const
    {
        return DCsqMidi::operator==(other) && m_noteOff.GetValue() == other.m_noteOff.GetValue();
    }
    bool operator!=(const DCsqNote& other) const { return !(*this == other); }

    // The message record, then the 4 bytes of the note-off word.
    void Serialize(plat::Archive& archive) override;
    DCBase* Copy(plat::Object* other) override;
    int GetClassType() const override;
    void GetEventData(CSeqEventList& list, CSequence* sequence) override;

    // What the note's playing reads of its element and its messages. A file is written from
    // copies taken while its index is built: each track's walk then plays its notes from the
    // copies, instead of coming back to every note and element in memory.
    struct Sounding {
        MCTime time;
        MCTime duration;
        MCVoiceTrack word;
        uint8_t offVelocity = 0;
        // The element has children: marks whose filters may act on the note.
        bool marked = false;
        // The track of the element's word: noTrack when it has none or one of device and channel.
        int track = MCVoiceTrack::noTrack;
        MIDIWORD noteOn = 0;
    };
    // The note's sounding now; false, with nothing taken, when it has no element.
    bool Sound(Sounding& sounding) const;
    // Appends the note's event as GetEventData does, from a sounding of the note and its element.
    static void Play(const Sounding& sounding, ECBase* owner, CSeqEventList& list, CSequence* sequence);

    FCMidi& GetNoteOnData() { return GetMidiData(); }
    void SetNoteOnData(const FCMidi& message) { SetMidiData(message); }
    FCMidi& GetNoteOffData() { return m_noteOff; }
    // Sets the key of both messages.
    void ChangeMidiPitch(int key);
    void SetNoteOffData(const FCMidi& message) { m_noteOff = message; }

private:
    FCMidi m_noteOff;
};
