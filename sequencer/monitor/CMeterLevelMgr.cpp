/*
 * Turns meter samples posted during playback into one level per staff track for display. Samples
 * enter a queue without the lock. Each poll of GetCurrentLevels moves them into a held list under
 * the lock, keeps those timed too far ahead for a later poll, and takes the peak of the rest for
 * each slot. Each peak is scaled by its track's gain, which is read from the sequence again after
 * every track-count update. Slot n stands for staff track n; slot 0 has no track, so its gain
 * stays 0.
 */
#include "sequencer/monitor/CMeterLevelMgr.h"

#include "notabase/score/ECConductor.h"
#include "sequencer/data/DCsqTrack.h"
#include "sequencer/transport/CSequence.h"
#include "wavegate/CWavegate.h"

#include <algorithm>

CMeterLevelMgr::~CMeterLevelMgr()
{
    // Held samples are discarded before the sequence is forgotten.
    ResetLevels();
    Detach();
}

void CMeterLevelMgr::Attach(CSequence* sequence)
{
    m_sequence = sequence;
    UpdateTrackCount();
}

void CMeterLevelMgr::Detach()
{
    std::lock_guard lock(m_lock);
    m_sequence = nullptr;
    std::fill(m_gains.begin(), m_gains.end(), 0.0f);
}

void CMeterLevelMgr::UpdateTrackCount()
{
    std::lock_guard lock(m_lock);
    ECConductor* conductor = m_sequence ? m_sequence->GetConductor() : nullptr;
    // A conductor whose highest staff track is 4 gives 5 slots, numbered 0 to 4; with no sequence
    // or no conductor there is one slot.
    const int tracks = conductor ? std::max(0, conductor->GetMaxTrackNumber(ECConductor::staffTrack)) : 0;
    if (tracks != m_slotCount - 1) {
        m_slotCount = tracks + 1;
        // Each poll sets every slot again, so only new slots need a value: a piece that gains
        // its staves one at a time does not clear every slot for each one.
        m_peaks.resize(static_cast<size_t>(m_slotCount), 0);
        m_levels.resize(static_cast<size_t>(m_slotCount), 0.0f);
        m_gains.resize(static_cast<size_t>(m_slotCount), 0.0f);
    }
    // Cleared on every call, even when the count is unchanged, so the next poll reads the gains
    // again.
    m_gainsRead = false;
}

void CMeterLevelMgr::RefreshGains()
{
    std::lock_guard lock(m_lock);
    ReadGains();
}

void CMeterLevelMgr::ReadGains()
{
    for (int slot = 0; slot < m_slotCount; ++slot) {
        const DCsqTrack* track = (slot > 0 && m_sequence)
                                     ? DCsqTrack::GetTrackData(static_cast<unsigned>(slot), ECConductor::staffTrack, m_sequence)
                                     : nullptr;
        m_gains[static_cast<size_t>(slot)] = track ? track->GetTrackGain() : 0.0f;
    }
    m_gainsRead = true;
}

int CMeterLevelMgr::GetSlotCount()
{
    std::lock_guard lock(m_lock);
    return m_slotCount;
}

void CMeterLevelMgr::SetMeterLevel(unsigned track, unsigned level, uint32_t time)
{
    // Takes no lock; the samples wait in the queue until the next poll or reset drains them.
    m_queue.push(Sample{track, level, time});
}

void CMeterLevelMgr::Drain()
{
    Sample sample{};
    while (m_queue.pop(sample))
        m_held.push_back(sample);
}

const std::vector<float>& CMeterLevelMgr::GetCurrentLevels()
{
    const CWavegate* manager = CWavegate::GetWavegate();
    return GetCurrentLevels(manager ? manager->GetElapsedPlayTime() : 0);
}

const std::vector<float>& CMeterLevelMgr::GetCurrentLevels(uint32_t now)
{
    std::lock_guard lock(m_lock);
    if (!m_gainsRead)
        ReadGains();
    Drain();
    std::fill(m_peaks.begin(), m_peaks.end(), 0u);
    // Widened to 64 bits so that now plus the lead cannot wrap. A sample stamped 0 is taken at
    // once; one stamped later than the horizon stays held for a later poll.
    const uint64_t horizon = static_cast<uint64_t>(now) + kEarlyMs;
    std::erase_if(m_held, [&](const Sample& sample) {
        if (sample.time != 0 && sample.time > horizon)
            return false;
        // A sample for a track beyond the current slots is removed without reaching any level.
        if (sample.track < static_cast<uint32_t>(m_slotCount))
            m_peaks[sample.track] = std::max(m_peaks[sample.track], sample.level);
        return true;
    });
    // A peak of 64 with gain 1.0 gives 0.5. A slot with no sample in this poll reads 0, since the
    // peaks were cleared above. The returned vector is reused and rewritten by the next poll.
    for (size_t slot = 0; slot < m_levels.size(); ++slot)
        m_levels[slot] = static_cast<float>(m_peaks[slot]) / 128.0f * m_gains[slot];
    return m_levels;
}

void CMeterLevelMgr::ResetLevels()
{
    std::lock_guard lock(m_lock);
    Drain();
    m_held.clear();
}
