/*
 * Reads, edits and auditions the instrument of one voice across the selected staves. UpdateInfo
 * merges each staff's output and patch into the fields through MCFieldStates, the Set methods
 * record the user's choices as changed, and RefreshInfo re-merges the untouched fields after
 * commands alter the staves. UpdateEvent turns the changed fields into a patch edit for each
 * staff, and SendProgram plays the shown bank and program on each output. A device, channel, bank
 * or program of -1 means unknown or differing; in UpdateEvent it means the staff keeps its own.
 */
#include "inspector/pages/CVoiceInfo.h"

#include "interface/pickers/MCDeviceList.h"
#include "notabase/commands/CommandIds.h"
#include "notabase/commands/MCCommandList.h"
#include "notabase/model/ECEnvPoint.h"
#include "notabase/model/ECEnvelope.h"
#include "notabase/model/ECPatchEnv.h"
#include "notabase/model/EventTypes.h"
#include "notabase/model/MCEventList.h"
#include "notabase/score/ECStaff.h"
#include "sequencer/commands/CCEditPatch.h"
#include "sequencer/data/DCsqStaff.h"
#include "sequencer/envelopes/CMidiEnvelopeMgr.h"
#include "wavegate/CWavegate.h"

#include <set>
#include <utility>

namespace {

// Channels count from zero here, so 9 is the channel the header calls channel 10, and its output
// reads the drum map.
constexpr int kDrumChannel = 9;
constexpr int kInstrumentMap = 1;
constexpr int kDrumMap = 2;

// Packs a MIDI short message with the low byte first: status in bits 0-7, and the two data bytes
// cut to 7 bits in bits 8-14 and 16-22. For example, status 0xC2 with data1 5 gives 0x000005C2.
uint32_t shortMessage(int status, int data1, int data2)
{
    return static_cast<uint32_t>(status & 0xFF) | static_cast<uint32_t>(data1 & 0x7F) << 8 |
           static_cast<uint32_t>(data2 & 0x7F) << 16;
}

// The patch a voice plays at the time: the last change at or before it, else the first after
// it; a voice without a patch envelope plays the output's first program until one is set.
float PatchAt(DCsqStaff* data, int voice, const MCTime& time)
{
    // Stays 0 when the voice has no patch envelope. With an envelope that has no point on either
    // side of the time, the envelope's own value at the time is read into it.
    float patch = 0.0f;
    if (ECEnvelope* envelope = data->GetEnvelope(DCsqStaff::envPatch, 0, voice, -1, -1)) {
        if (ECEnvPoint* point = envelope->GetPointBeforeEqual(time))
            patch = point->GetValue();
        else if (ECEnvPoint* later = envelope->GetPointAfter(time))
            patch = later->GetValue();
        else
            envelope->GetValue(time, patch, 0);
    }
    return patch;
}

// Joins the bank's MSB and LSB into one 14-bit number: MSB 1 and LSB 3 give 1 << 7 | 3 = 131,
// which SendProgram splits back into 1 and 3.
int BankOf(float patch)
{
    return ECPatchEnv::GetBankMSB(patch) << 7 | ECPatchEnv::GetBankLSB(patch);
}

}  // namespace

bool CVoiceInfo::operator==(const CVoiceInfo& other) const
{
    // Equal only when the states, time, voice, every value and the file all match, so records that
    // show the same values but hold different states compare unequal.
    return m_states == other.m_states && m_time == other.m_time && m_voice == other.m_voice &&
           m_device == other.m_device && m_channel == other.m_channel && m_bank == other.m_bank &&
           m_program == other.m_program && m_file == other.m_file;
}

void CVoiceInfo::Reset()
{
    m_states.Reset();
    m_device = m_channel = m_bank = m_program = -1;
    m_file.clear();
}

bool CVoiceInfo::IsChanged() const
{
    // All five states are checked, the file's among them.
    for (Field field : {fieldDevice, fieldChannel, fieldBank, fieldProgram, fieldFile})
        if (m_states.IsChanged(field))
            return true;
    return false;
}

void CVoiceInfo::Merge(Field field, int& member, int value)
{
    // When the field's merge returns true, the value becomes -1, the mark for staves that differ,
    // which the page shows empty.
    if (m_states.Merge(field, member, value))
        member = -1;
}

void CVoiceInfo::SetDevice(int device)
{
    m_device = device;
    m_states.Set(fieldDevice, stateChanged);
    // The file depends on both device and channel, so changing either looks it up again; bank and
    // program leave it alone.
    UpdateInstrumentFile();
}

void CVoiceInfo::SetChannel(int channel)
{
    m_channel = channel;
    m_states.Set(fieldChannel, stateChanged);
    UpdateInstrumentFile();
}

void CVoiceInfo::SetBank(int bank)
{
    m_bank = bank;
    m_states.Set(fieldBank, stateChanged);
}

void CVoiceInfo::SetProgram(int program)
{
    m_program = program;
    m_states.Set(fieldProgram, stateChanged);
}

void CVoiceInfo::UpdateInstrumentFile()
{
    // A device of -1, unknown or differing, has no file to look up.
    if (m_device < 0) {
        m_file.clear();
        return;
    }
    m_file = MCDeviceList::GetInstrumentFile(m_channel == kDrumChannel ? kDrumMap : kInstrumentMap, m_device);
}

DCsqStaff* CVoiceInfo::StaffData(ECBase* element)
{
    if (!element || element->GetEventId() != EventId::Staff)
        return nullptr;
    return plat::dynamicDowncast<DCsqStaff>(element->GetData(0, 0));
}

ECEnvelope* CVoiceInfo::PatchEnvelope(ECBase* staff, int voice)
{
    DCsqStaff* data = StaffData(staff);
    return data ? data->GetEnvelope(DCsqStaff::envPatch, 0, voice, -1, -1) : nullptr;
}

void CVoiceInfo::UpdateInfo(MCEventList* list)
{
    if (!list)
        return;
    // Each staff's file is looked up from that staff's own device and channel, not from the merged
    // ones, so staves on different outputs also make the file differ.
    for (ECBase* element : *list) {
        DCsqStaff* data = StaffData(element);
        MCVoiceMap* map = data ? data->GetVoiceMap(m_voice) : nullptr;
        if (!map)
            continue;
        // Showing must not change the piece: a missing patch envelope is made by the first
        // change the user applies, not here.
        const float patch = PatchAt(data, m_voice, m_time);
        const int device = static_cast<int>(map->GetDevice());
        const int channel = static_cast<int>(map->GetChannel());
        Merge(fieldDevice, m_device, device);
        Merge(fieldChannel, m_channel, channel);
        Merge(fieldBank, m_bank, BankOf(patch));
        Merge(fieldProgram, m_program, ECPatchEnv::GetProgram(patch));
        const std::string file =
            MCDeviceList::GetInstrumentFile(channel == kDrumChannel ? kDrumMap : kInstrumentMap, device);
        // The file is merged as a string and cleared when staves disagree. Once all five fields
        // differ, later staves cannot change what is shown, so the loop stops.
        if (m_states.Merge(fieldFile, m_file, file))
            m_file.clear();
        // The file is the last field.
        if (m_states.AllMixed(fieldFile + 1))
            break;
    }
}

void CVoiceInfo::RefreshInfo(MCEventList* list)
{
    // Read before the states are reset. When the user chose a device or channel, the merged file
    // is replaced at the end by the file of the chosen output, because the staves' own files no
    // longer apply.
    const bool outputChanged = m_states.IsChanged(fieldDevice) || m_states.IsChanged(fieldChannel);
    m_states.ResetUnchanged(fieldFile + 1);
    for (const auto& [field, member] : {std::pair(fieldDevice, &m_device), std::pair(fieldChannel, &m_channel),
                                        std::pair(fieldBank, &m_bank), std::pair(fieldProgram, &m_program)}) {
        // Unchanged values go back to -1 so their merge starts from nothing, as after Reset;
        // changed values keep the user's entry.
        if (!m_states.IsChanged(field))
            *member = -1;
    }
    m_file.clear();
    UpdateInfo(list);
    if (outputChanged)
        UpdateInstrumentFile();
}

bool CVoiceInfo::UpdateEvent(ECBase* event, MCCommandList& commands) const
{
    if (!IsChanged())
        return false;
    auto* staff = plat::dynamicDowncast<ECStaff>(event);
    DCsqStaff* data = StaffData(staff);
    if (!data || !data->GetVoiceMap(m_voice))
        return false;
    // The patch edit is taken from the command list by its id and class, and an item for this
    // staff's voice at the record's time is made from it.
    auto* edit = static_cast<CCEditPatch*>(commands.GetCommand(CommandIds::CCEditPatch, plat::runtimeClassOf<CCEditPatch>()));
    CCEditPatchItem* item = edit->EditPatch(staff, m_voice, m_time);
    // Only what the user changed is written; the rest keeps each staff's own value.
    const int device = m_states.IsChanged(fieldDevice) ? m_device : -1;
    const int channel = m_states.IsChanged(fieldChannel) ? m_channel : -1;
    item->SetVoiceMap(device, channel);
    int bank = m_states.IsChanged(fieldBank) ? m_bank : -1;
    int program = m_states.IsChanged(fieldProgram) ? m_program : -1;
    // A voice moved to an output that has no instrument yet would play that output's first
    // program: it keeps the instrument the page shows (each staff its own where they differ).
    if ((device >= 0 || channel >= 0) && (bank < 0 || program < 0) && !OutputHasPatch(data, device, channel)) {
        const float own = PatchAt(data, m_voice, m_time);
        if (bank < 0)
            bank = m_bank >= 0 ? m_bank : BankOf(own);
        if (program < 0)
            program = m_program >= 0 ? m_program : ECPatchEnv::GetProgram(own);
    }
    item->SetPatch(program, bank);
    return true;
}

bool CVoiceInfo::OutputHasPatch(DCsqStaff* data, int device, int channel) const
{
    const MCVoiceMap* own = data->GetVoiceMap(m_voice);
    // A value of -1 stands for the voice's current device or channel, so the lookup is for the
    // output the voice would end up on.
    const unsigned wantedDevice = device >= 0 ? static_cast<unsigned>(device) : own->GetDevice();
    const unsigned wantedChannel = channel >= 0 ? static_cast<unsigned>(channel) : own->GetChannel();
    // The voice takes the envelopes of the first voice on that output, itself when no voice
    // before it is there.
    for (int voice = 0; voice < DCsqTrack::voiceCount; ++voice) {
        const MCVoiceMap* map = data->GetVoiceMap(voice);
        // The first voice on the wanted output decides, or the voice itself when no voice before
        // it is there. Voice 3 moved to voice 1's output checks voice 1's patch envelope; moved to
        // an output no earlier voice uses, it checks its own.
        if (voice != m_voice && (!map || map->GetDevice() != wantedDevice || map->GetChannel() != wantedChannel))
            continue;
        CMidiEnvelopeMgr* manager = data->GetMidiEnvelopeMgr(voice, 0);
        ECEnvelope* envelope = manager ? manager->GetPatchEnv(0) : nullptr;
        // Returns on the first matching voice: true only when that voice's patch envelope has a
        // point at or before the record's time.
        return envelope && envelope->GetPointBeforeEqual(m_time);
    }
    return false;
}

void CVoiceInfo::SendProgram(MCEventList* list) const
{
    CWavegate* manager = CWavegate::GetWavegate();
    if (!list || !manager || m_bank < 0 || m_program < 0)
        return;
    // Outputs already sent to, so staves sharing a device and channel get the messages once.
    std::set<std::pair<int, int>> sent;
    for (ECBase* element : *list) {
        DCsqStaff* data = StaffData(element);
        MCVoiceMap* map = data ? data->GetVoiceMap(m_voice) : nullptr;
        if (!map)
            continue;
        const int device = m_device >= 0 ? m_device : static_cast<int>(map->GetDevice());
        const int channel = m_channel >= 0 ? m_channel : static_cast<int>(map->GetChannel());
        // A MIDI channel message holds channels 0 to 15 only, so higher channels are skipped.
        if (channel > 15 || !sent.insert({device, channel}).second)
            continue;
        const int controller = 0xB0 | channel;
        // Controller 120 (all sound off) goes first, then bank select MSB on controller 0 and LSB
        // on controller 32, then the program change, so the program change finds the new bank
        // already set.
        manager->SendMidiMsg(device, shortMessage(controller, 120, 0), 0);
        manager->SendMidiMsg(device, shortMessage(controller, 0, (m_bank >> 7) & 127), 0);
        manager->SendMidiMsg(device, shortMessage(controller, 32, m_bank & 127), 0);
        manager->SendMidiMsg(device, shortMessage(0xC0 | channel, m_program, 0), 0);
    }
}
