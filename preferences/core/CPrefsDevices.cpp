/*
 * Static helpers the preference pages use for devices and documents. They send a test note, play a
 * wave file from the program folder, gather the open documents of all templates, and choose the
 * text shown when a device list is empty. Each device call fetches the CWavegate object and
 * returns at once (0 for sounds) when there is none or the device index is negative. Sounds also
 * return 0 for an index past the wave outputs.
 */
#include "preferences/core/CPrefsDevices.h"

#include "interface/core/MCPaths.h"
#include "interface/document/MCOpusTemplate.h"
#include "platform/media/Backend.h"
#include "wavegate/CWavegate.h"

void CPrefsDevices::SendTestNote(int device, uint32_t noteOn, uint32_t noteOff, uint32_t durationMs)
{
    CWavegate* wavegate = CWavegate::GetWavegate();
    if (!wavegate || device < 0)
        return;
    // Saved so the default-device switch can be put back as it was.
    const int toDefault = wavegate->DefaultMidiDeviceEnabled();
    wavegate->EnableDefaultMidiDevice(0);
    wavegate->SendMidiNote(device, noteOn, noteOff, durationMs, 0);
    wavegate->EnableDefaultMidiDevice(toDefault);
}

int CPrefsDevices::PlayTestSound(int device)
{
    return PlaySound("test.wav", device);
}

int CPrefsDevices::PlaySound(const char* name, int device)
{
    CWavegate* wavegate = CWavegate::GetWavegate();
    // With 2 wave outputs, device 2 is past the end and the call returns 0.
    if (!wavegate || device < 0 || device >= wavegate->GetDeviceCount(CWavegate::WG_WAVE, CWavegate::WG_OUT))
        return 0;
    return wavegate->PlayWaveFile(MCGetAppPath(name).c_str(), device, nullptr, 0);
}

std::vector<MCOpusDoc*> CPrefsDevices::OpenDocuments()
{
    std::vector<MCOpusDoc*> documents;
    // Documents are listed template by template, in each template's own order.
    for (const MCOpusTemplate* docTemplate : MCOpusTemplate::GetTemplates()) {
        for (MCOpusDoc* doc : docTemplate->GetDocuments())
            documents.push_back(doc);
    }
    return documents;
}

std::string CPrefsDevices::MissingDevicesText(int type)
{
    const bool sound = plat::media::Backend::instance().soundOutputCount() > 0;
    // Types 4, 0 and 3 each have one fixed text. Types 1 and 2, the MIDI outputs, depend on
    // whether any sound output exists.
    if (type == 4) {
        return "No sound output was found, so audio tracks cannot be played. Check that the computer has a "
               "sound device and that no other program holds it, then start Quavix again.";
    }
    if (type == 0) {
        return "No MIDI input was found, so MIDI cannot be recorded. Connect a MIDI keyboard or another MIDI "
               "input and check that no other program holds it, then start Quavix again.";
    }
    if (type == 3) {
        return "No sound input was found, so audio cannot be recorded. Check that the computer has a sound "
               "input and that no other program holds it, then start Quavix again.";
    }
    // With no sound output, the built-in synthesizer has nothing to play through either.
    if (!sound) {
        return "No MIDI output was found. The built-in synthesizer plays through the computer's sound output, "
               "and there is none Quavix can use; no MIDI port is connected either. Music cannot be heard "
               "until one of them is there.";
    }
    // A sound output exists, so the missing output is put down to the sound font.
    return "No MIDI output was found: no MIDI port is connected, and the built-in synthesizer could not load "
           "its sound font.";
}
