/*
 * Decides whether Record may start and, when it may not, shows one warning with the reason. Check
 * passes at once for a sequence that is recording, step recording or in its lead-in. It then
 * passes for any open MIDI input, then for an armed audio track when not in step mode. Only when
 * all three fail is a text chosen and shown.
 */
#include "app/core/CRecordInputNotice.h"

#include "platform/core/UserPrompt.h"
#include "sequencer/transport/CSequence.h"
#include "wavegate/CWGDevice.h"
#include "wavegate/CWavegate.h"

bool CRecordInputNotice::HasMidiInput(const CWavegate& wavegate)
{
    for (int index = 0; index < wavegate.GetDeviceCount(CWavegate::WG_MIDI, CWavegate::WG_IN); ++index) {
        // A MIDI input device counts only when its state has the WG_OPEN bit set.
        if (wavegate.GetDeviceState(CWavegate::WG_MIDI, CWavegate::WG_IN, index) & CWGDevice::WG_OPEN)
            return true;
    }
    return false;
}

bool CRecordInputNotice::Check(const CWavegate* wavegate, CSequence& sequence)
{
    if (sequence.TestState(CSequence::stateRecording | CSequence::stateStepRecording | CSequence::stateRecordLeadIn))
        return true;
    if (wavegate && HasMidiInput(*wavegate))
        return true;
    const bool step = sequence.GetStepMode() != 0;
    if (!step && sequence.GetWaveRecorder().HasArmedTrack())
        return true;
    const bool soundInput = wavegate && wavegate->GetDeviceCount(CWavegate::WG_WAVE, CWavegate::WG_IN) > 0;
    plat::UserPrompt::Message message;
    message.caption = "Quavix";
    // Step mode always gets kNoStepInput, even with an armed track. Otherwise, having any sound
    // input device chooses the text about arming a track.
    message.text = step ? kNoStepInput : soundInput ? kNoInputNoArmedTrack : kNoInput;
    message.icon = plat::UserPrompt::Icon::warning;
    plat::UserPrompt::ask(message);
    return false;
}
