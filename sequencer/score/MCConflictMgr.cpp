/*
 * Answers which staff voices play on a MIDI output device and channel, and finds a pair no voice
 * uses, by reading the DCsqTrack voice maps of the sequence's conductor staves anew on every call.
 * CheckConflicts rebuilds m_table, a list of voice/track pairs per device and channel, and answers
 * a pointer into it. GetNextAvailable instead builds one bitmask of taken channels per device with
 * TakenChannels and takes the lowest clear bit with FreeChannel. The device count comes from the
 * wavegate's MIDI outputs, so without a wavegate there are no devices and no answers.
 */
#include "sequencer/score/MCConflictMgr.h"

#include "notabase/prefs/Preferences.h"
#include "notabase/score/ECConductor.h"
#include "notabase/score/ECTrack.h"
#include "sequencer/data/DCsqTrack.h"
#include "sequencer/transport/CSequence.h"
#include "wavegate/CWavegate.h"

#include <algorithm>

namespace {

int midiOutputCount()
{
    // Zero when there is no wavegate, which puts every device index out of range for the callers.
    CWavegate* wavegate = CWavegate::GetWavegate();
    return wavegate ? wavegate->GetDeviceCount(CWavegate::WG_MIDI, CWavegate::WG_OUT) : 0;
}

// Calls visit(map, voice, track) for each voice of each of the conductor's staves, in staff
// order, for as long as it answers true.
template <typename Visit>
void forEachVoiceMap(ECConductor& conductor, Visit&& visit)
{
    const int staves = conductor.GetMaxTrackNumber(ECConductor::staffTrack);
    for (int track = 1; track <= staves; ++track) {
        ECTrack* staff = conductor.GetTrack(ECConductor::staffTrack, track, 0);
        // Staves whose data is no DCsqTrack have no voice maps and are passed over.
        auto* data = plat::dynamicDowncast<DCsqTrack>(staff ? staff->GetData(0, 0) : nullptr);
        if (!data)
            continue;
        for (int voice = 0; voice < DCsqTrack::voiceCount; ++voice) {
            // A false answer ends the whole walk, not only this staff.
            if (!visit(*data->GetVoiceMap(voice), voice, track))
                return;
        }
    }
}

}  // namespace

const std::vector<MCVoiceTrack>* MCConflictMgr::CheckConflicts(int device, int channel, unsigned long /*flags*/)
{
    // Ranges are checked before the table is rebuilt, so a question out of range costs no walk.
    if (device < 0 || device >= midiOutputCount() || channel < 0 || channel >= channelCount)
        return nullptr;
    BuildTable();
    // BuildTable reads the device count again and sizes the table by it, so the table may be
    // smaller than the range checked above; this keeps the index inside it.
    if (static_cast<size_t>(device) >= m_table.size())
        return nullptr;
    const std::vector<MCVoiceTrack>& users = m_table[static_cast<size_t>(device)][static_cast<size_t>(channel)];
    return users.empty() ? nullptr : &users;
}

int MCConflictMgr::GetNextAvailable(int& device, int& channel, unsigned long flags)
{
    const int devices = midiOutputCount();
    if (flags & preferredDevice) {
        device = LoadIntPreference("Sequencer\\Midi\\Play", "Default Device", 0);
        // A preferred device that is not there has no free channel.
        const int free = (device >= 0 && device < devices)
                             ? FreeChannel(TakenChannels(devices, device, flags)[static_cast<size_t>(device)], flags)
                             : -1;
        // With no free channel the device keeps the preference's value: device 2 with all 16
        // channels taken answers device 2, channel 0 and 0.
        channel = free < 0 ? 0 : free;
        return free < 0 ? 0 : 1;
    }
    const std::vector<uint16_t> taken = TakenChannels(devices, -1, flags);
    // Devices are tried in index order: masks {0xFFFF, 0x0003} give device 1, channel 2.
    for (size_t candidate = 0; candidate < taken.size(); ++candidate) {
        const int free = FreeChannel(taken[candidate], flags);
        if (free >= 0) {
            device = static_cast<int>(candidate);
            channel = free;
            return 1;
        }
    }
    device = 0;
    channel = 0;
    return 0;
}

std::vector<uint16_t> MCConflictMgr::TakenChannels(int devices, int device, unsigned long flags) const
{
    // A negative device count is clamped to an empty vector.
    std::vector<uint16_t> taken(static_cast<size_t>(std::max(devices, 0)), 0);
    ECConductor* conductor = m_sequence ? m_sequence->GetConductor() : nullptr;
    if (!conductor || taken.empty())
        return taken;
    // A mask of this is full: the drum channel counts as taken when it is never offered.
    const uint16_t full = 0xFFFF;
    // The drum channel's bit (channel 9) is ORed in only when testing fullness, not stored: 0xFDFF
    // | 0x0200 is 0xFFFF, so a device with every other channel taken counts as full.
    const uint16_t skipped = (flags & skipDrumChannel) ? uint16_t(1u << 9) : uint16_t(0);
    size_t fullDevices = 0;
    const size_t wanted = device < 0 ? taken.size() : 1;
    // The walk ends once every device asked about is full.
    forEachVoiceMap(*conductor, [&](const MCVoiceMap& map, int, int) {
        // Maps naming a device or channel out of range, or another device than the one asked
        // about, are ignored.
        const unsigned on = map.GetDevice();
        if (on >= taken.size() || map.GetChannel() >= static_cast<unsigned int>(channelCount) ||
            (device >= 0 && on != static_cast<unsigned>(device)))
            return true;
        uint16_t& mask = taken[on];
        // Remembering fullness before the OR stops a device from being counted twice when more
        // voices land on it.
        const bool wasFull = (mask | skipped) == full;
        mask = static_cast<uint16_t>(mask | (1u << map.GetChannel()));
        if (!wasFull && (mask | skipped) == full)
            ++fullDevices;
        return fullDevices < wanted;
    });
    return taken;
}

void MCConflictMgr::BuildTable()
{
    // assign empties every list, so voices of an earlier question do not linger.
    m_table.assign(static_cast<size_t>(midiOutputCount()), DeviceTable{});
    ECConductor* conductor = m_sequence ? m_sequence->GetConductor() : nullptr;
    if (!conductor || m_table.empty())
        return;
    forEachVoiceMap(*conductor, [this](const MCVoiceMap& map, int voice, int track) {
        if (map.GetDevice() < m_table.size() && map.GetChannel() < static_cast<unsigned int>(channelCount))
            m_table[map.GetDevice()][map.GetChannel()].emplace_back(voice, track);
        return true;
    });
}

int MCConflictMgr::FreeChannel(uint16_t taken, unsigned long flags)
{
    for (int channel = 0; channel < channelCount; ++channel) {
        // With taken 0x01FF and the drum flag, channels 0 to 8 are taken, 9 is skipped and 10 is
        // answered.
        if (channel == 9 && (flags & skipDrumChannel))
            continue;
        if (!(taken & (1u << channel)))
            return channel;
    }
    return -1;
}
