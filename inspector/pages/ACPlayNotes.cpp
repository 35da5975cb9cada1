/*
 * Collects the MIDI note-on and note-off pairs of the playing notes an action pass visits, then
 * sends each pair to the sound output. BeginAction must run first: it takes the document's
 * sequence, which DoAction needs to find each note's track, and clears sounds from an earlier
 * pass. DoAction builds one sound per note, with the voice map's channel and, when m_transpose is
 * set, the track and staff transposition. EndAction sends the collected sounds.
 */
#include "inspector/pages/ACPlayNotes.h"

#include "inspector/pages/ACFindSpanEvents.h"

#include "interface/document/MCOpusDoc.h"
#include "notabase/model/ECBase.h"
#include "notabase/model/ECEnvelope.h"
#include "sequencer/data/DCsqNote.h"
#include "sequencer/data/DCsqStaff.h"
#include "sequencer/data/DCsqTrack.h"
#include "sequencer/values/MCVoiceMap.h"
#include "wavegate/CWavegate.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kStaffTrackData = 1;
// Far beyond the keyboard either way, and still far from what an int holds when added up.
constexpr float kMostHalfSteps = 1 << 20;

// A stored transposition in whole half steps (toward zero), held where an int can take it: a
// document may store any float, and one that is no number moves nothing.
int WholeHalfSteps(float value)
{
    if (std::isnan(value))
        return 0;
    // Clamped before the cast, since converting a float beyond int range is undefined; 3.7 gives
    // 3, -2.5 gives -2, 1e30 gives 1048576.
    return static_cast<int>(std::clamp(value, -kMostHalfSteps, kMostHalfSteps));
}

}  // namespace

ACPlayNotes::ACPlayNotes(bool transpose) : m_transpose(transpose) {}

int ACPlayNotes::BeginAction()
{
    if (!m_document)
        return 0;
    m_sequence = m_document->GetSequence();
    m_sounds.clear();
    return ACBase::BeginAction();
}

int ACPlayNotes::DoAction(ECBase* element)
{
    // DoAction returns 0 on every path; skipped elements just add no sound.
    if (!ACFindSpanEvents::IsPlayingNote(element) || !element->GetTime())
        return 0;
    auto* data = plat::dynamicDowncast<DCsqNote>(element->GetData(0, 0));
    if (!data)
        return 0;
    const MCVoiceTrack* word = element->GetVoiceTrack();
    const int voice = word ? word->GetVoice() : MCVoiceTrack::noVoice;
    DCsqTrack* track = DCsqTrack::GetTrackData(element, kStaffTrackData, m_sequence);
    MCVoiceMap* map = track ? track->GetVoiceMap(voice) : nullptr;
    // A note whose track or voice has no voice map makes no sound.
    if (!map)
        return 0;
    FCMidi noteOn = data->GetNoteOnData();
    FCMidi noteOff = data->GetNoteOffData();
    int key = noteOn.GetDataByte1();
    if (m_transpose) {
        // The track's transposition and, for a staff, its envelope's value at the note's time both
        // add to the key.
        key += WholeHalfSteps(track->GetTrackTransposition());
        if (auto* staff = plat::dynamicDowncast<DCsqStaff>(track)) {
            if (ECEnvelope* envelope = staff->GetTranspositionEnv(0)) {
                float shift = 0.0f;
                envelope->GetValue(*element->GetTime(), shift, 1);
                key += WholeHalfSteps(shift);
            }
        }
    }
    // Kept in the MIDI key range: key 120 shifted up 12 gives 127.
    key = std::clamp(key, 0, 127);
    const auto channel = static_cast<uint8_t>(map->GetChannel());
    // Both messages get the same channel and key, so the note-off matches the note-on.
    for (FCMidi* message : {&noteOn, &noteOff}) {
        message->SetStatusLSB(channel);
        message->SetDataByte1(static_cast<uint8_t>(key));
    }
    const Sound sound{static_cast<int>(map->GetDevice()), noteOn.GetValue(), noteOff.GetValue()};
    // An identical sound (same device and messages) is kept once, so a key reached twice sounds
    // once.
    if (std::find(m_sounds.begin(), m_sounds.end(), sound) == m_sounds.end())
        m_sounds.push_back(sound);
    return 0;
}

void ACPlayNotes::EndAction()
{
    // With no wavegate nothing is sent and the collected sounds stay.
    CWavegate* wavegate = CWavegate::GetWavegate();
    if (!wavegate)
        return;
    for (const Sound& sound : m_sounds)
        wavegate->SendMidiNote(sound.device, sound.noteOn, sound.noteOff, kSoundMs, 0);
}
