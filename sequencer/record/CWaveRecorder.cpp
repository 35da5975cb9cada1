/*
 * Records each armed wave track from the sequence's wave input into its own temporary wave file.
 * AddTrack opens the input and a writer and adds an entry to a list guarded by m_lock.
 * PrepareToRecord works out how many leading bytes each entry drops and posts the device start to
 * the document's thread. RecordWaveData, on the recording thread, drops those bytes and writes the
 * rest. Stop moves every entry to m_stopped, and FinishStopped later closes each one and either
 * announces the file or deletes it; Detach empties both lists, and resetting m_alive stops any
 * task already posted from running.
 */
#include "sequencer/record/CWaveRecorder.h"

#include "notabase/performance/ECPerformance.h"
#include "notabase/score/ECConductor.h"
#include "notabase/states/SCFile.h"
#include "platform/core/MessageLoop.h"
#include "platform/core/Trace.h"
#include "sequencer/data/DCsqWaveTrack.h"
#include "sequencer/states/SCTrack.h"
#include "sequencer/states/SCWaveInfo.h"
#include "sequencer/transport/CSequence.h"
#include "wavegate/CWGEventData.h"
#include "wavegate/CWaveFileWrite.h"
#include "wavegate/CWavegate.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// Track-state code under which UpdateRecordConfig sends the armed and disarmed wave tracks.
constexpr int kArmList = 3404;

// Errors are ignored, so a file that is missing or cannot be removed is passed over silently.
void DeleteFile(const std::string& name)
{
    std::error_code ignored;
    std::filesystem::remove(name, ignored);
}

}  // namespace

// Stop moves the armed entries to m_stopped and posts a task; Detach then closes them and keeps
// their files, and because it resets m_alive, that posted task never runs.
CWaveRecorder::~CWaveRecorder()
{
    Stop();
    Detach();
}

void CWaveRecorder::Attach(CSequence* sequence)
{
    m_sequence = sequence;
    // The home loop is the loop of the calling thread, so Attach must run on the document's
    // thread.
    m_homeLoop = &plat::MessageLoop::current();
    // Each attach makes a new token; posted tasks hold only a weak reference to it.
    m_alive = std::make_shared<int>(0);
    const CWavegate* manager = CWavegate::GetWavegate();
    m_deviceCount = manager ? manager->GetDeviceCount(CWavegate::WG_WAVE, CWavegate::WG_IN) : 0;
}

void CWaveRecorder::Detach()
{
    // The lists are swapped out under the lock, so the device and file calls below run without
    // holding m_lock.
    std::list<Entry> entries;
    std::list<Entry> stopped;
    {
        std::lock_guard lock(m_lock);
        entries.swap(m_entries);
        stopped.swap(m_stopped);
    }
    // Armed entries that never went through a stop have their files deleted.
    for (Entry& entry : entries) {
        CloseInput(entry.device);
        if (entry.writer)
            entry.writer->Close();
        DeleteFile(entry.fileName);
    }
    // A take stopped on another thread and not finished yet: its sound stays in its file.
    for (Entry& entry : stopped) {
        CloseInput(entry.device);
        entry.writer->Close();
    }
    m_sequence = nullptr;
    m_deviceCount = 0;
    m_homeLoop = nullptr;
    // Once the token is reset, every task posted before now finds it expired and is skipped.
    m_alive.reset();
}

void CWaveRecorder::RunOnHomeThread(std::function<void()> task)
{
    // If there is no home loop or posting fails, the task is dropped and only a trace is written.
    if (!m_homeLoop || !m_homeLoop->postTask([task = std::move(task), alive = std::weak_ptr<int>(m_alive)] {
            if (!alive.expired())
                task();
        }))
        plat::trace("CWaveRecorder -- no document thread to finish on\n");
}

void CWaveRecorder::CloseInput(int device)
{
    // Closes and then disables, the reverse of AddTrack, which enables and then opens.
    if (CWavegate* manager = CWavegate::GetWavegate()) {
        manager->CloseDevice(CWavegate::WG_WAVE, CWavegate::WG_IN, device);
        manager->EnableDevice(CWavegate::WG_WAVE, CWavegate::WG_IN, device, 0);
    }
}

// mkstemp replaces the XXXXXX to create a unique empty file; the descriptor is closed at once and
// the file stays for the writer to open by name. Returns false when there is no temp folder or the
// file cannot be created.
bool CWaveRecorder::GetTempName(std::string& name)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        return false;
    std::string pattern = (folder / "WAVXXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    ::close(fd);
    name = pattern;
    return true;
}

int CWaveRecorder::AddTrack(DCsqTrack* track)
{
    auto* wave = plat::dynamicDowncast<DCsqWaveTrack>(track);
    // Arming is refused while recording, so the entry list does not change during a take.
    if (!wave || !m_sequence || m_sequence->TestState(CSequence::stateRecording))
        return 0;
    // The entry always uses the sequence's current wave input.
    const int device = m_sequence->GetInputWaveDevice();
    bool moved = false;
    {
        std::lock_guard lock(m_lock);
        // If this input already serves a track, the entry is pointed at the new track and keeps
        // its file and writer; the old track is shown disarmed when UpdateRecordConfig resends the
        // list.
        for (Entry& entry : m_entries) {
            if (entry.device == device) {
                // One input records one track: the input moves to the new one.
                entry.track = wave;
                moved = true;
                break;
            }
        }
    }
    if (moved) {
        UpdateRecordConfig();
        return 1;
    }
    CWavegate* manager = CWavegate::GetWavegate();
    if (!manager)
        return 0;
    // The input is enabled before opening; if opening fails it is disabled again, leaving it as it
    // was.
    manager->EnableDevice(CWavegate::WG_WAVE, CWavegate::WG_IN, device, 1);
    if (!manager->OpenDevice(CWavegate::WG_WAVE, CWavegate::WG_IN, device)) {
        manager->EnableDevice(CWavegate::WG_WAVE, CWavegate::WG_IN, device, 0);
        return 0;
    }
    const WG_DevFormat* format = manager->GetDeviceFormat(CWavegate::WG_WAVE, CWavegate::WG_IN, device);
    Entry entry;
    entry.device = device;
    entry.track = wave;
    // A format without a block size cannot be cut on a whole frame: nothing is recorded in it.
    if (!format || format->blockAlign == 0 || !GetTempName(entry.fileName)) {
        CloseInput(device);
        return 0;
    }
    entry.writer = std::make_unique<CWaveFileWrite>();
    entry.writer->SetFilename(entry.fileName.c_str());
    entry.writer->SetFormat(format);
    // If the writer fails to open, the temporary file is removed and the input closed, so nothing
    // is left behind.
    if (!entry.writer->Open(0)) {
        DeleteFile(entry.fileName);
        CloseInput(device);
        return 0;
    }
    {
        // The lock is taken again only to append; all device work happens outside it.
        std::lock_guard lock(m_lock);
        m_entries.push_back(std::move(entry));
    }
    UpdateRecordConfig();
    return 1;
}

void CWaveRecorder::RemoveTrack(DCsqTrack* track)
{
    if (!m_sequence || m_sequence->TestState(CSequence::stateRecording))
        return;
    std::list<Entry> removed;
    {
        std::lock_guard lock(m_lock);
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            // next is saved first because after splice, it belongs to removed, and advancing it
            // would walk that list instead.
            auto next = std::next(it);
            if (it->track == track)
                removed.splice(removed.end(), m_entries, it);
            it = next;
        }
    }
    // Any take this track held is discarded: its input is closed and its file deleted.
    for (Entry& entry : removed) {
        CloseInput(entry.device);
        entry.writer->Close();
        DeleteFile(entry.fileName);
    }
    UpdateRecordConfig();
}

std::string CWaveRecorder::GetFileName(const DCsqTrack* track)
{
    std::lock_guard lock(m_lock);
    for (const Entry& entry : m_entries)
        if (entry.track == track)
            return entry.fileName;
    // An unarmed track gets an empty string.
    return {};
}

uint32_t CWaveRecorder::GetSkipBytes(unsigned device)
{
    std::lock_guard lock(m_lock);
    // Returns the skip of the first entry on this input, or 0 when the input is not armed.
    for (const Entry& entry : m_entries)
        if (entry.device == static_cast<int>(device))
            return entry.skip;
    return 0;
}

int CWaveRecorder::TrackNumber(const DCsqTrack* track)
{
    ECConductor* conductor = m_sequence ? m_sequence->GetConductor() : nullptr;
    if (!conductor || !track)
        return 0;
    // Searches track numbers 1 to highest for one whose data is this track; 0 if none matches or
    // there is no conductor.
    const int highest = conductor->GetMaxTrackNumber(ECConductor::waveTrack);
    for (int number = 1; number <= highest; ++number)
        if (DCsqTrack::GetTrackData(static_cast<unsigned>(number), ECConductor::waveTrack, m_sequence) == track)
            return number;
    return 0;
}

int CWaveRecorder::IsRecordSet(int track)
{
    const DCsqTrack* data = m_sequence ? DCsqTrack::GetTrackData(static_cast<unsigned>(track), ECConductor::waveTrack, m_sequence) : nullptr;
    if (!data)
        return 0;
    // The track data is looked up first, outside the lock; the lock then guards only the search of
    // the entries.
    std::lock_guard lock(m_lock);
    for (const Entry& entry : m_entries)
        if (entry.track == data)
            return 1;
    return 0;
}

bool CWaveRecorder::HasArmedTrack()
{
    std::lock_guard lock(m_lock);
    return !m_entries.empty();
}

void CWaveRecorder::UpdateRecordConfig()
{
    ECConductor* conductor = m_sequence ? m_sequence->GetConductor() : nullptr;
    ECPerformance* performance = m_sequence ? m_sequence->GetPerformance() : nullptr;
    if (!conductor || !performance)
        return;
    // The whole list is rebuilt each time: every wave track from 1 to highest is sent as on or
    // off, so a track that was moved or removed ends up off.
    auto* state = new SCTrack(kArmList);
    state->SetTrackType(ECConductor::waveTrack);
    const int highest = conductor->GetMaxTrackNumber(ECConductor::waveTrack);
    for (int track = 1; track <= highest; ++track) {
        if (IsRecordSet(track))
            state->AddOnTrack(track);
        else
            state->AddOffTrack(track);
    }
    state->Apply(performance);
}

void CWaveRecorder::PrepareToRecord()
{
    if (!m_sequence || m_sequence->TestState(CSequence::stateRecording))
        return;
    const CWavegate* manager = CWavegate::GetWavegate();
    const MCTime start = m_sequence->GetStartPosition();
    // The lead-in in clock time along the tempo map, and one slice of the driver, which the
    // input runs ahead of the play. A take resumed after a pause counts only what is left of
    // its lead-in from where it stands, often nothing.
    MCTime from(std::max(start.GetSeconds(), m_sequence->GetLocation().GetSeconds()));
    MCTime to(start.GetSeconds() + m_sequence->GetLeadInTime().GetSeconds());
    m_sequence->ClockTime(from);
    m_sequence->ClockTime(to);
    // If the play already stands past the lead-in's end, to minus from is negative and clamps to
    // 0, leaving only the driver slice.
    const double leadInMs = std::max(0.0, static_cast<double>(to.GetSeconds() - from.GetSeconds()) * 1000.0) +
                            (manager ? manager->GetPerformanceGranularity() : 0);
    std::vector<int> devices;
    {
        std::lock_guard lock(m_lock);
        for (Entry& entry : m_entries) {
            // The start position is the time the file is announced at; skipped is reset so each
            // take skips its full lead-in.
            entry.start = start;
            entry.skipped = 0;
            const WG_DevFormat* format = entry.writer->GetFormat();
            const uint32_t block = format ? format->blockAlign : 0;
            const auto bytes = format ? static_cast<uint64_t>(leadInMs * format->avgBytesPerSec / 1000.0) : 0;
            // Rounded down to whole frames and capped so it fits in 32 bits. Example: 2005 ms at
            // 176400 bytes per second gives 353682 bytes; with blockAlign 4 that becomes 353680.
            entry.skip = block ? static_cast<uint32_t>(std::min<uint64_t>(bytes - bytes % block, UINT32_MAX - UINT32_MAX % block)) : 0;
            devices.push_back(entry.device);
        }
    }
    // The device numbers are copied into the task, which starts the inputs on the document's
    // thread.
    RunOnHomeThread([devices] {
        if (CWavegate* wavegate = CWavegate::GetWavegate())
            for (int device : devices)
                wavegate->StartDevice(CWavegate::WG_WAVE, CWavegate::WG_IN, device);
    });
}

void CWaveRecorder::RecordWaveData(unsigned device, CWGEventData* event)
{
    const WG_WaveHeader* header = event ? event->GetWaveHeader() : nullptr;
    if (!header || !header->data)
        return;
    std::lock_guard lock(m_lock);
    // Only the first entry on the input takes the buffer, since one input serves one track.
    for (Entry& entry : m_entries) {
        if (entry.device != static_cast<int>(device))
            continue;
        const uint32_t recorded = std::min(header->bytesRecorded, header->bufferLength);
        // Example: skip is 1000. A 600-byte buffer is dropped whole and skipped becomes 600. Of
        // the next 600-byte buffer, bytes 400 to 599 are written and skipped reaches 1000; later
        // buffers are written whole.
        if (entry.skipped < entry.skip) {
            const uint32_t left = entry.skip - entry.skipped;
            if (recorded <= left) {
                entry.skipped += recorded;
                return;
            }
            entry.skipped = entry.skip;
            // The part of the buffer past the lead-in.
            WG_WaveHeader rest = *header;
            rest.data = header->data + left;
            rest.bufferLength = header->bufferLength - left;
            rest.bytesRecorded = recorded - left;
            entry.writer->Write(&rest);
            return;
        }
        entry.writer->Write(header);
        return;
    }
}

void CWaveRecorder::Stop()
{
    // Returns when the sequence is already stopped or, below, when nothing is armed.
    if (!m_sequence || m_sequence->TestState(CSequence::stateRecordStopped))
        return;
    {
        std::lock_guard lock(m_lock);
        if (m_entries.empty())
            return;
        // With m_entries empty, buffers that arrive after this point match no entry and are
        // dropped.
        while (!m_entries.empty())
            m_stopped.splice(m_stopped.end(), m_entries, std::prev(m_entries.end()));
    }
    // The inputs are closed and the files finished once the sequence's lock is let go: by the
    // sequence, which calls FinishStopped then, or by this task for a stop on another thread.
    RunOnHomeThread([this] { FinishStopped(); });
}

void CWaveRecorder::FinishStopped()
{
    // Does nothing off the home thread; the task posted by Stop calls again there.
    if (!m_homeLoop || !m_homeLoop->isOwnerThread())
        return;
    // An outer caller still holding the performance: the devices come before it in the lock
    // order, so the task finishes the take once that caller lets go.
    ECPerformance* performance = m_sequence ? m_sequence->GetPerformance() : nullptr;
    if (performance && performance->GetLock().heldByThisThread())
        return;
    std::list<Entry> finished;
    {
        std::lock_guard lock(m_lock);
        // The stop's task and the sequence's call can both reach here; whichever comes first takes
        // the list, and the other finds it empty.
        finished.swap(m_stopped);
    }
    if (finished.empty())
        return;
    for (Entry& entry : finished)
        Finish(entry);
    // With the entries gone, the resent list shows the stopped tracks as off.
    UpdateRecordConfig();
}

void CWaveRecorder::Finish(Entry& entry)
{
    CloseInput(entry.device);
    // The duration is read before Close; a take with no sound is deleted instead of announced.
    const long duration = entry.writer->GetDuration();
    entry.writer->Close();
    ECPerformance* performance = m_sequence ? m_sequence->GetPerformance() : nullptr;
    if (duration > 0 && performance) {
        auto* state = new SCWaveInfo(kWaveReady);
        state->SetFilename(entry.fileName);
        // The track number is 0 if the track can no longer be found among the wave tracks.
        state->SetTrack(TrackNumber(entry.track));
        state->SetTime(entry.start);
        state->Apply(performance);
        SetModified();
    } else {
        DeleteFile(entry.fileName);
    }
}

void CWaveRecorder::SetModified()
{
    // m_modifiedSent makes this state go out only once while the flag stays set.
    if (m_modifiedSent || !m_sequence || !m_sequence->GetPerformance())
        return;
    m_modifiedSent = 1;
    auto* state = new SCFile(kModifiedByRecording);
    state->Apply(m_sequence->GetPerformance());
}
