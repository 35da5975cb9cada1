#pragma once

// A document filled with quarter notes that play, for the benchmarks of saving and copying
// documents: each of the staves holds notes / staves of them, one on each beat from the start,
// each with its note-on and note-off so that the sequence's data has weight too.

#include "interface/document/MCOpusDoc.h"
#include "notabase/commands/CCAddTrack.h"
#include "notabase/model/ECNote.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/score/ECConductor.h"
#include "notabase/score/ECConductorStaff.h"
#include "notabase/score/ECMeasure.h"
#include "sequencer/data/DCsqNote.h"

// Fills doc, a new document, with the notes over the staves, ready to save natively.
inline void FillPlayedPiece(MCOpusDoc& doc, int staves, int notes)
{
    auto* add = new CCAddTrack;
    add->AddMidiTrack(0, staves);
    add->SetSynchronous(1);
    add->Apply(doc.GetBaseEvent());
    const int perStaff = notes / staves;
    ECConductor* conductor = doc.GetBaseEvent()->GetConductor();
    conductor->GetConductorStaff()->GetConductorMeasureAtTime(MCTime(perStaff - 0.001f), 1, 1);
    for (int staff = 1; staff <= staves; ++staff) {
        for (int q = 0; q < perStaff; ++q) {
            const MCTime time(static_cast<float>(q));
            auto* note = new ECNote(time, MCTime(1.0f));
            note->SetVoiceTrack(0, staff);
            conductor->GetMeasure(staff, time, 0, 0)->AddChild(note, 1);
            if (auto* data = plat::dynamicDowncast<DCsqNote>(note->GetData(0, 1))) {
                const MIDIWORD key = static_cast<MIDIWORD>(40 + (q * 7 + staff) % 48);
                data->SetNoteOnData(FCMidi(0x90u | key << 8 | 100u << 16));
                data->SetNoteOffData(FCMidi(0x80u | key << 8));
            }
        }
    }
    doc.GetSequence()->CheckDataIntegrity();
    doc.GetHeader()->SetFormat(MCOpusHeader::formatNative);
}
