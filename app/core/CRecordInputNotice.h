#pragma once

class CSequence;
class CWavegate;

// Says why Record does not start when there is nothing to record from: no MIDI input is open
// and no audio track is armed on a sound input (step recording takes notes from a MIDI input
// only). Recording would otherwise run its lead-in and the metronome and record nothing.
// An armed audio track is enough: Record then records sound alone, without a word.
class CRecordInputNotice {
public:
    static constexpr const char* kNoInput =
        "Quavix cannot record: no MIDI input could be opened, so there is nothing to record from.\n\n"
        "Connect a MIDI keyboard or another MIDI input, check that no other program holds it, then start "
        "Quavix again.";
    static constexpr const char* kNoStepInput =
        "Quavix cannot step record: no MIDI input could be opened, and step recording takes its notes from "
        "one.\n\n"
        "Connect a MIDI keyboard or another MIDI input, check that no other program holds it, then start "
        "Quavix again.";
    static constexpr const char* kNoInputNoArmedTrack =
        "Quavix cannot record: no MIDI input could be opened, and no audio track is armed to record sound.\n\n"
        "Arm an audio track to record from the sound input, or connect a MIDI keyboard or another MIDI "
        "input and start Quavix again.";

    // Whether the device manager has a MIDI input open.
    static bool HasMidiInput(const CWavegate& wavegate);

    // Called as Record is asked for: whether recording may start. When it may not, the user is
    // told why. A sequence already recording goes on as it is.
    static bool Check(const CWavegate* wavegate, CSequence& sequence);
};
