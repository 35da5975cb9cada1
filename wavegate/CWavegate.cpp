/*
 * Runs the one live device manager. Initialize creates a device for each MIDI and wave input and
 * output, and starts a driver thread whose message window handles ticks, delayed starts, wave
 * starts and external-sync messages. Clients queue events into one time-ordered list per output,
 * through the send methods and PlayBuffer. Each poll calls the performance callbacks for the next
 * kGranularityMs slice, and WriteBuffers hands that slice of every list to its device and moves
 * m_bufferTime on. Polls come from the timing device, a started MIDI output, through
 * DeviceHost::PollForTimingDevice, or from the tick timer, which parks while every output is
 * closed. m_mainLock guards the lists, devices and performances, m_recordLock guards the
 * recordings, and m_pollEvent lets only one poll run at a time.
 */
#include "wavegate/CWavegate.h"

#include "platform/core/MessageLoop.h"
#include "platform/core/Thread.h"
#include "platform/core/Trace.h"
#include "platform/media/Backend.h"
#include "wavegate/CMidiIn.h"
#include "wavegate/CMidiOut.h"
#include "wavegate/CWaveIn.h"
#include "wavegate/CWaveOut.h"
#include "wavegate/CWavePlay.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>

using plat::media::Backend;
using plat::media::MediaTime;

// Does no work and returns 0; a manager is set up by CWavegate::Initialize.
int InitWavegate()
{
    return 0;
}

namespace {

// Set by the constructor only when empty, and cleared at the end of the destructor; GetWavegate
// returns it, null when no manager is live.
std::atomic<CWavegate*> g_live{nullptr};

// Type and direction each index a pair of slots in m_deviceCount and m_devices, so only 0 and 1
// are valid.
bool validPair(int type, int direction)
{
    return type >= 0 && type <= 1 && direction >= 0 && direction <= 1;
}

// A note-off, for ordering: status 8n, or 9n with velocity 0.
bool isNoteOff(const CWGEventData& event)
{
    // The mask keeps the status nibble and the velocity byte. For example, 0x003C90 gives 0x90 and
    // counts as a note-off, while 0x403C90 gives 0x400090 and does not.
    return event.type == CWGEventData::WG_EVENT_MIDI
        && ((event.data & 0xF0) == 0x80 || (event.data & 0xFF00F0) == 0x90);
}

}  // namespace

CWavegate::CWavegate()
{
    CWavegate* none = nullptr;
    // A second manager throws here and leaves the live one in g_live.
    if (!g_live.compare_exchange_strong(none, this))
        throw std::logic_error("CWavegate: a device manager already exists");
}

CWavegate* CWavegate::GetWavegate()
{
    return g_live.load();
}

// Timers go first so no new tick is posted, then the devices close, then the driver thread ends,
// and only then are the containers emptied.
CWavegate::~CWavegate()
{
    {
        std::lock_guard lock(m_mainLock);
        KillTimers();
    }
    if (m_initialized)
        CloseDevices();
    // The driver thread goes before the devices and lists it works on.
    StopDriverThread();
    std::lock_guard lock(m_mainLock);
    m_midiOutLists.clear();
    m_waveOutLists.clear();
    for (auto& byType : m_deviceCount)
        for (int& count : byType)
            count = 0;
    for (auto& byType : m_devices)
        for (auto& devices : byType)
            devices.clear();
    m_performances.clear();
    {
        std::lock_guard recordLock(m_recordLock);
        m_recordings.clear();
    }
    // Every thread that could ask for the manager has ended.
    g_live = nullptr;
}

// Each DeviceHost call forwards to the manager that owns it.
void CWavegate::DeviceHost::Notify(uint32_t code, uintptr_t p1, uintptr_t p2)
{
    m_manager.Notify(code, p1, p2);
}

uint32_t CWavegate::DeviceHost::GetSyncMode() const
{
    return m_manager.GetSyncMode();
}

int CWavegate::DeviceHost::GetPrefetchBufferCount() const
{
    return m_manager.GetPrefetchBufferCount();
}

bool CWavegate::DeviceHost::IsTimingDevice(const CWGDevice* device) const
{
    // A null device never matches, even while there is no timing device.
    return device && device == m_manager.m_timingDevice;
}

bool CWavegate::DeviceHost::PollForTimingDevice(const CWGDevice* device)
{
    return m_manager.PollForTimingDevice(device);
}

bool CWavegate::DeviceHost::PolledBehindClock() const
{
    // An external clock sets the slices' pace: they are never behind it.
    if (m_manager.m_syncMode == 2)
        return false;
    // For example, with buffer time 500, play time 390 and a latency of 120: 110 <= 120, so the
    // slices count as behind.
    return m_manager.m_bufferTime.load() - m_manager.PlayTimeNow() <= static_cast<int32_t>(m_manager.m_performanceLatency.load());
}

void CWavegate::DeviceHost::ForwardRecordedData(CWGEventData* event)
{
    m_manager.ForwardRecordedData(event);
}

CWGStartSignals& CWavegate::DeviceHost::GetStartSignals()
{
    return m_manager.GetStartSignals();
}

int CWavegate::DeviceHost::MidiThruEnabled() const
{
    return m_manager.MidiThruEnabled();
}

int CWavegate::DeviceHost::GetMidiThruDevice() const
{
    return m_manager.GetMidiThruDevice();
}

int CWavegate::DeviceHost::GetMidiThruChannel() const
{
    return m_manager.GetMidiThruChannel();
}

void CWavegate::DeviceHost::SendMidiMsg(int device, uint32_t msg, int queued)
{
    m_manager.SendMidiMsg(device, msg, queued);
}

plat::WindowRef CWavegate::DeviceHost::GetDriverWindow() const
{
    return m_manager.GetHWnd();
}

std::optional<MediaTime> CWavegate::DeviceHost::GetPlayStart() const
{
    // Outside a play there is no start to give.
    if (!m_manager.m_playing)
        return std::nullopt;
    return m_manager.m_playStartTime.load();
}

int32_t CWavegate::DeviceHost::GetPlayStartOffset() const
{
    return m_manager.m_playStartTime.load() - m_manager.m_recordStartTime.load();
}

MediaTime CWavegate::Now() const
{
    // Before Initialize sets m_backend, the backend instance's clock is read directly.
    return m_backend ? m_backend->clock().now() : Backend::instance().clock().now();
}

MediaTime CWavegate::PlayTimeNow() const
{
    // Time since m_playStartTime; after StopDevices resets that start, this follows the clock
    // itself.
    return MediaTime() + (Now() - m_playStartTime.load());
}

// A repeated call returns 1 at once. If the driver thread cannot start, 0 is returned and
// m_initialized stays unset, so a later call tries again.
int CWavegate::Initialize(uint32_t flags)
{
    if (m_initialized)
        return 1;
    m_backend = &Backend::instance();
    if (!StartDriverThread())
        return 0;
    const bool midi = flags & WG_INIT_MIDI;
    const bool wave = flags & WG_INIT_WAVE;
    // The wave output count below comes from DSNumDrivers, so DSInit runs first.
    if (wave)
        CWaveOut::DSInit();
    std::lock_guard lock(m_mainLock);
    // A kind not asked for gets count 0: no devices and no event lists are made for it.
    m_deviceCount[WG_MIDI][WG_IN] = midi ? m_backend->midiInCount() : 0;
    m_deviceCount[WG_MIDI][WG_OUT] = midi ? m_backend->midiOutCount() : 0;
    m_deviceCount[WG_WAVE][WG_IN] = wave ? m_backend->waveInCount() : 0;
    m_deviceCount[WG_WAVE][WG_OUT] = wave ? CWaveOut::DSNumDrivers() : 0;
    m_midiOutLists.resize(static_cast<size_t>(m_deviceCount[WG_MIDI][WG_OUT]));
    m_waveOutLists.resize(static_cast<size_t>(m_deviceCount[WG_WAVE][WG_OUT]));
    // Devices are made in index order, so m_devices[type][direction][i] is device i.
    for (int type = 0; type < 2; ++type)
        for (int direction = 0; direction < 2; ++direction)
            for (int index = 0; index < m_deviceCount[type][direction]; ++index)
                m_devices[type][direction].push_back(CreateDevice(type, direction, index));
    // This acts as a gate. Each poll waits for it and sets it again when done, so the tick poll
    // and the timing device's poll never run at once.
    m_pollEvent = std::make_unique<plat::Event>(false, true);
    m_initialized = 1;
    return 1;
}

// The plain CWGDevice is reached only for a pair outside 0 and 1, which Initialize never passes.
std::unique_ptr<CWGDevice> CWavegate::CreateDevice(int type, int direction, int index)
{
    if (type == WG_MIDI && direction == WG_OUT)
        return std::make_unique<CMidiOut>(index, &m_deviceHost);
    if (type == WG_MIDI && direction == WG_IN)
        return std::make_unique<CMidiIn>(index, &m_deviceHost);
    if (type == WG_WAVE && direction == WG_OUT)
        return std::make_unique<CWaveOut>(index, &m_deviceHost);
    if (type == WG_WAVE && direction == WG_IN)
        return std::make_unique<CWaveIn>(index, &m_deviceHost);
    return std::make_unique<CWGDevice>(index, &m_deviceHost);
}

// The window is made by the thread's start function and destroyed by its exit function, so
// DriverProc always runs on the driver thread. Timer callbacks post to m_driverRef.
bool CWavegate::StartDriverThread()
{
    m_driverThread = std::make_unique<plat::Thread>("CWavegate");
    const bool started = m_driverThread->start(
        [this] {
            m_driverWindow = std::make_unique<plat::MessageWindow>(
                "CWavegate",
                [this](plat::MessageId msg, uintptr_t wParam, intptr_t lParam) { return DriverProc(msg, wParam, lParam); });
            m_driverRef = m_driverWindow->ref();
        },
        [this] { m_driverWindow.reset(); });
    // The failed thread object is dropped, so StopDriverThread and SyncDriverThread treat it as
    // absent.
    if (!started) {
        plat::trace("CWavegate: the driver thread cannot start");
        m_driverThread.reset();
    }
    return started;
}

void CWavegate::StopDriverThread()
{
    if (!m_driverThread)
        return;
    m_driverThread->quit();
    // The join waits at most kPollWaitMs.
    m_driverThread->join(kPollWaitMs);
    m_driverThread.reset();
}

// An empty task is posted and the call waits until the loop runs it, so everything posted before
// has been handled. On the driver thread itself it returns true at once, since waiting there would
// never end. The shared_ptr keeps the event alive for a task that runs after a timeout.
bool CWavegate::SyncDriverThread(uint32_t timeoutMs)
{
    if (!m_driverThread || !m_driverThread->loop())
        return false;
    if (m_driverThread->id() == std::this_thread::get_id())
        return true;
    auto handled = std::make_shared<plat::Event>(true, false);
    if (!m_driverThread->loop()->postTask([handled] { handled->set(); }))
        return false;
    return handled->wait(timeoutMs) == plat::Event::WaitResult::signalled;
}

// ---- queries

int CWavegate::GetDeviceCount(int type, int direction) const
{
    return validPair(type, direction) ? m_deviceCount[type][direction] : 0;
}

CWGDevice* CWavegate::GetDevice(int type, int direction, int index) const
{
    if (!validPair(type, direction) || index < 0 || index >= m_deviceCount[type][direction])
        return nullptr;
    return m_devices[type][direction][static_cast<size_t>(index)].get();
}

int CWavegate::GetDeviceCaps(int type, int direction, int index, WG_DevCaps* caps) const
{
    // GetDevice checks the index before each type's static caps call gets it.
    if (!caps || !GetDevice(type, direction, index))
        return 0;
    if (type == WG_MIDI && direction == WG_OUT)
        return CMidiOut::GetDeviceCaps(index, caps, &m_deviceHost);
    if (type == WG_MIDI && direction == WG_IN)
        return CMidiIn::GetDeviceCaps(index, caps, &m_deviceHost);
    if (type == WG_WAVE && direction == WG_OUT)
        return CWaveOut::GetDeviceCaps(index, caps);
    if (type == WG_WAVE && direction == WG_IN)
        return CWaveIn::GetDeviceCaps(index, caps, &m_deviceHost);
    return 0;
}

int CWavegate::IsDeviceEnabled(int type, int direction, int index) const
{
    // For all devices the answer is 1 when any one of them is enabled.
    if (index == WG_ALL_DEVICES) {
        for (int i = 0; i < GetDeviceCount(type, direction); ++i)
            if (GetDevice(type, direction, i)->IsEnabled())
                return 1;
        return 0;
    }
    const CWGDevice* device = GetDevice(type, direction, index);
    return device ? device->IsEnabled() : 0;
}

uint32_t CWavegate::GetDeviceState(int type, int direction, int index) const
{
    const CWGDevice* device = GetDevice(type, direction, index);
    return device ? device->GetState() : 0;
}

WG_DevFormat* CWavegate::GetDeviceFormat(int type, int direction, int index) const
{
    CWGDevice* device = GetDevice(type, direction, index);
    return device ? device->GetFormat() : nullptr;
}

int CWavegate::IsActive()
{
    // The two registries are checked under their own locks, one after the other, never both held
    // at once.
    if (!m_initialized)
        return 0;
    {
        std::lock_guard lock(m_mainLock);
        for (const auto& record : m_performances)
            if (record.active)
                return 1;
    }
    std::lock_guard lock(m_recordLock);
    for (const auto& record : m_recordings)
        if (record.active)
            return 1;
    return 0;
}

// ---- settings

void CWavegate::EnableDevice(int type, int direction, int index, int enable)
{
    if (index == WG_ALL_DEVICES) {
        for (int i = 0; i < GetDeviceCount(type, direction); ++i)
            EnableDevice(type, direction, i, enable);
        return;
    }
    if (CWGDevice* device = GetDevice(type, direction, index)) {
        // A disabled device stops being the timing device first, so no poll runs through it.
        if (!enable)
            DropTiming(device);
        device->SetEnabled(enable);
    }
}

int CWavegate::SetDeviceFormat(int type, int direction, int index, const WG_DevFormat* format)
{
    if (index == WG_ALL_DEVICES) {
        // Every device is tried; the result is 0 when any refused.
        int result = 1;
        for (int i = 0; i < GetDeviceCount(type, direction); ++i)
            if (!GetDevice(type, direction, i)->SetFormat(format))
                result = 0;
        return result;
    }
    CWGDevice* device = GetDevice(type, direction, index);
    return device ? device->SetFormat(format) : 0;
}

// The count is raised to at least 2, and latency is count slices. For example, 1 gives 2 slices; 3
// gives 3 * kGranularityMs. The equality check comes before the raise, so 1 still sets 2.
void CWavegate::SetPrefetchBufferCount(int count)
{
    if (count == m_prefetchBufferCount)
        return;
    if (count < 2)
        count = 2;
    m_prefetchBufferCount = count;
    m_performanceLatency = static_cast<uint32_t>(count) * kGranularityMs;
}

void CWavegate::ConnectMidiThru(int device, int channel)
{
    if (device < GetDeviceCount(WG_MIDI, WG_OUT) && channel < 16) {
        m_thruDevice = device;
        m_thruChannel = channel;
    }
}

void CWavegate::SetNotificationCallback(WGNotifyProc callback, uintptr_t user)
{
    m_notifier.SetNotificationCallback(callback, user);
}

void CWavegate::Notify(uint32_t code, uintptr_t p1, uintptr_t p2)
{
    m_notifier.Notify(code, p1, p2);
}

// ---- single devices

int CWavegate::OpenDevice(int type, int direction, int index)
{
    {
        // An output polled again brings the ticks back first.
        std::lock_guard lock(m_mainLock);
        WakeTicksLocked();
    }
    CWGDevice* device = GetDevice(type, direction, index);
    return device ? device->Open(index) : 0;
}

int CWavegate::StartDevice(int type, int direction, int index)
{
    CWGDevice* device = GetDevice(type, direction, index);
    return device ? device->Start() : 0;
}

void CWavegate::KillTimers()
{
    // Before Initialize there is no backend and no timer.
    if (!m_backend)
        return;
    m_ticksParked = false;
    // exchange(0) makes each timer id killed only once, even when OnTick or ParkTicksLocked reads
    // it at the same time.
    if (const uint32_t id = m_tickTimer.exchange(0))
        m_backend->timers().kill(id);
    if (const uint32_t id = m_delayTimer.exchange(0))
        m_backend->timers().kill(id);
}

int CWavegate::ForEachDevice(int (CWavegate::*action)(int, int, int))
{
    // The result is 1 when the action returned 1 for at least one device.
    int any = 0;
    for (int type = 0; type < 2; ++type)
        for (int direction = 0; direction < 2; ++direction)
            for (int index = 0; index < m_deviceCount[type][direction]; ++index)
                if ((this->*action)(type, direction, index) == 1)
                    any = 1;
    return any;
}

CWGDevice* CWavegate::LeaveTiming(int type, int direction, int index)
{
    CWGDevice* device = GetDevice(type, direction, index);
    // A device that stops running can no longer clock the performances.
    if (device)
        DropTiming(device);
    return device;
}

// The new timing device's thread is told to run at raised priority.
void CWavegate::TakeTiming(int index, CWGDevice* device)
{
    m_timingDeviceNum = index;
    m_timingDevice = device;
    device->GetHWnd().post(CMidiOut::WM_WG_PRIORITY_HIGH);
}

// Given a device, timing is cleared only if that device holds it (compare-exchange). Given null,
// whichever device holds it loses it. Only the device that lost it is posted the normal-priority
// message.
void CWavegate::DropTiming(CWGDevice* device)
{
    CWGDevice* old = device;
    const bool dropped = device ? m_timingDevice.compare_exchange_strong(old, nullptr)
                                : (old = m_timingDevice.exchange(nullptr)) != nullptr;
    if (dropped)
        old->GetHWnd().post(CMidiOut::WM_WG_PRIORITY_NORMAL);
}

int CWavegate::PauseDevice(int type, int direction, int index)
{
    CWGDevice* device = LeaveTiming(type, direction, index);
    return device ? device->Pause() : 0;
}

int CWavegate::StopDevice(int type, int direction, int index)
{
    CWGDevice* device = LeaveTiming(type, direction, index);
    return device ? device->Stop() : 0;
}

int CWavegate::CloseDevice(int type, int direction, int index)
{
    CWGDevice* device = LeaveTiming(type, direction, index);
    return device ? device->Close() : 0;
}

// ---- all devices

int CWavegate::OpenDevices()
{
    std::lock_guard lock(m_mainLock);
    // With no timing device and no external clock, WriteBuffers runs once per prefetch buffer
    // without polling performances. For example, a count of 3 puts m_bufferTime three slices
    // ahead.
    const int result = ForEachDevice(&CWavegate::OpenDevice);
    // The first slices are queued before the start, so the outputs begin the prefetch
    // count ahead.
    if (!m_timingDevice && m_syncMode != 2)
        for (int i = 0; i < m_prefetchBufferCount; ++i)
            WriteBuffers();
    return result;
}

// Each tick is posted to the driver window, so OnTick runs on the driver thread. On failure the
// host is notified and no tick runs.
bool CWavegate::StartTickTimer()
{
    m_ticksParked = false;
    const plat::WindowRef window = m_driverRef;
    m_tickTimer = m_backend->timers().setPeriodic(kGranularityMs, 10, [window] { window.post(WM_WG_TICK); });
    if (!m_tickTimer) {
        Notify(800, 0, 0);
        return false;
    }
    return true;
}

int CWavegate::StartDevices()
{
    if (!m_initialized)
        return 0;
    std::lock_guard lock(m_mainLock);
    // The first open MIDI output becomes the timing device, and its start fixes the play start
    // time.
    if (!m_timingDevice) {
        for (int index = 0; index < m_deviceCount[WG_MIDI][WG_OUT]; ++index) {
            CWGDevice* device = m_devices[WG_MIDI][WG_OUT][static_cast<size_t>(index)].get();
            if (device->GetState() & CWGDevice::WG_OPEN) {
                TakeTiming(index, device);
                m_playStartTime = Now();
                break;
            }
        }
    }
    // Parked ticks stand for a running tick timer: the next performance starts them again.
    if (!m_timingDevice && !m_tickTimer && !m_ticksParked) {
        if (!StartTickTimer())
            return 0;
        m_playStartTime = Now();
    }
    // Only the first start after StopDevices sets the record start, which then stays put across
    // pauses.
    if (m_recordStartTime.load() == MediaTime())
        m_recordStartTime = m_playStartTime.load();
    // The MIDI outputs put their streams' time 0 on the play start, so MIDI, audio and the
    // performances keep one time line, not one a fraction of a millisecond behind the other.
    m_playing = true;
    ForEachDevice(&CWavegate::StartDevice);
    // A timing device that would not start returns no blocks, and nothing would ever poll:
    // the tick timer takes over.
    if (CWGDevice* timing = m_timingDevice; timing && !(timing->GetState() & CWGDevice::WG_STARTED)) {
        DropTiming(timing);
        if (!m_tickTimer && !StartTickTimer())
            return 0;
    }
    return 1;
}

int CWavegate::PauseDevices()
{
    // Timing is dropped before the lock is taken, so the timing device stops polling before its
    // pause.
    DropTiming();
    std::lock_guard lock(m_mainLock);
    ForEachDevice(&CWavegate::PauseDevice);
    return 1;
}

int CWavegate::StopDevices()
{
    // Timers die under the lock; after the stop, every time goes back to the default MediaTime, so
    // the next StartDevices sets new starts.
    DropTiming();
    std::lock_guard lock(m_mainLock);
    KillTimers();
    ForEachDevice(&CWavegate::StopDevice);
    m_playing = false;
    m_playStartTime = MediaTime();
    m_recordStartTime = MediaTime();
    m_bufferTime = MediaTime();
    return 1;
}

int CWavegate::CloseDevices()
{
    // StopDevices first, so timing and timers are gone before any device closes.
    StopDevices();
    std::lock_guard lock(m_mainLock);
    ForEachDevice(&CWavegate::CloseDevice);
    CWaveOut::DSExit();
    return 1;
}

// Under 10 ms the device starts now and 0 is returned. Otherwise a one-shot timer posts the start
// to the driver thread, and its id is returned.
uint32_t CWavegate::DelayStart(int type, int direction, int index, uint32_t delayMs)
{
    if (delayMs < 10) {
        StartDevice(type, direction, index);
        return 0;
    }
    if (!m_backend)
        return 0;
    // The device travels in the message words, so nothing is left to free when the timer
    // is killed or the message cannot be delivered.
    const plat::WindowRef window = m_driverRef;
    // Bit 1 holds the type and bit 0 the direction. For example, type 1 and direction 0 give 2,
    // which DriverProc splits back.
    const uintptr_t pair = static_cast<uintptr_t>((type & 1) << 1 | (direction & 1));
    const uint32_t id = m_backend->timers().setOneShot(delayMs, 0, [this, window, pair, index] {
        m_delayTimer = 0;
        window.post(WM_WG_DELAYSTART, pair, index);
    });
    m_delayTimer = id;
    return id;
}

void CWavegate::StopDelay(uint32_t id)
{
    // Only the id held in m_delayTimer is killed; a timer that has fired has already cleared it.
    if (id != 0 && id == m_delayTimer && m_backend) {
        m_backend->timers().kill(id);
        m_delayTimer = 0;
    }
}

// ---- sends

CWGEventList* CWavegate::MidiOutList(int device)
{
    // Out-of-range device numbers give null, and callers then drop the event.
    if (device < 0 || device >= static_cast<int>(m_midiOutLists.size()))
        return nullptr;
    return &m_midiOutLists[static_cast<size_t>(device)];
}

void CWavegate::SendMidiMsg(int device, uint32_t msg, int queued)
{
    // An enabled default device takes every send, whatever device was asked for.
    if (m_defaultMidiDeviceEnabled)
        device = m_defaultMidiDevice;
    if (!queued) {
        if (auto* out = static_cast<CMidiOut*>(GetDevice(WG_MIDI, WG_OUT, device)))
            out->PlayMidi(msg);
        return;
    }
    std::lock_guard lock(m_mainLock);
    if (CWGEventList* list = MidiOutList(device)) {
        auto event = std::make_unique<CWGEventData>();
        event->SetMidiData(msg);
        event->device = device;
        // The message keeps time 0 and goes ahead of everything queued for that output.
        list->push_front(std::move(event));
    }
}

void CWavegate::SendMidiNote(int device, uint32_t noteOn, uint32_t noteOff, uint32_t durationMs, int queued)
{
    if (m_defaultMidiDeviceEnabled)
        device = m_defaultMidiDevice;
    if (!queued) {
        if (auto* out = static_cast<CMidiOut*>(GetDevice(WG_MIDI, WG_OUT, device)))
            out->PlayNote(noteOn, durationMs);
        return;
    }
    std::lock_guard lock(m_mainLock);
    CWGEventList* list = MidiOutList(device);
    if (!list)
        return;
    auto on = std::make_unique<CWGEventData>();
    on->SetMidiData(noteOn);
    on->device = device;
    list->push_front(std::move(on));
    auto off = std::make_unique<CWGEventData>();
    off->SetMidiData(noteOff);
    off->device = device;
    // The note-off is timed from the buffer time, then inserted after every event not later than
    // it. For example, buffer 1000 and duration 250 give 1250; in a list at 0, 1200, 1300 it lands
    // before 1300.
    off->time = (m_bufferTime.load() + durationMs).ms();
    auto it = list->end();
    while (it != list->begin() && MediaTime((*std::prev(it))->time) > MediaTime(off->time))
        --it;
    list->insert(it, std::move(off));
}

void CWavegate::SendSysExMsg(int device, const uint8_t* data, int length, int queued)
{
    if (m_defaultMidiDeviceEnabled)
        device = m_defaultMidiDevice;
    // No bytes means nothing is sent, queued or not.
    if (!data || length <= 0)
        return;
    if (!queued) {
        if (auto* out = static_cast<CMidiOut*>(GetDevice(WG_MIDI, WG_OUT, device)))
            out->PlaySysEx(data, length);
        return;
    }
    auto event = std::make_unique<CWGEventData>();
    event->SetSysExData(data, static_cast<uint32_t>(length));
    // SetSysExData leaves the type unset for a message over kMaxSysExBytes, so such a message is
    // dropped here.
    if (event->type != CWGEventData::WG_EVENT_SYSEX)
        return;
    event->device = device;
    std::lock_guard lock(m_mainLock);
    if (CWGEventList* list = MidiOutList(device))
        list->push_front(std::move(event));
}

void CWavegate::OnPanicButton()
{
    // Each output gets a velocity-0 note-on for all 128 keys on each of the 16 channels, then
    // controllers 121 (reset all controllers) and 123 (all notes off), then a system reset (0xFF).
    // For example, channel 2, key 60 gives 0x3C92.
    for (int device = 0; device < GetDeviceCount(WG_MIDI, WG_OUT); ++device) {
        auto* out = static_cast<CMidiOut*>(GetDevice(WG_MIDI, WG_OUT, device));
        for (uint32_t channel = 0; channel < 16; ++channel) {
            for (uint32_t key = 0; key < 128; ++key)
                out->PlayMidi((0x90 | channel) | key << 8);
            out->PlayMidi((0xB0 | channel) | 121u << 8);
            out->PlayMidi((0xB0 | channel) | 123u << 8);
        }
        out->PlayMidi(0xFF);
    }
}

// ---- performances and recordings

int CWavegate::StartPerformance(WGPerformanceProc callback, uintptr_t user, int active, int tag)
{
    // Ticks parked while nothing played are woken so this performance gets polled. Tag 0 asks for
    // a new tag. The serial tells apart registrations that share a tag, so only the one that
    // answered 0 is removed.
    std::lock_guard lock(m_mainLock);
    WakeTicksLocked();
    if (tag == 0)
        tag = GetUniqueTag();
    const uint64_t serial = m_nextSerial++;
    plat::Connection connection = m_performanceCalls.add([this, callback, user, tag, serial](int code, uint32_t from, uint32_t to) {
        if (!callback)
            return;
        // A performance that answers 0 to a poll has ended; the answer to a sync command is
        // ignored.
        if (callback(user, code == kPoll ? tag : code, from, to) == 0 && code == kPoll)
            EndPerformance(serial, tag);
    });
    m_performances.push_back(Registration{serial, tag, active, std::move(connection)});
    return tag;
}

void CWavegate::EndPerformance(uint64_t serial, int tag)
{
    // The wave players started under the tag stop with it on every wave output.
    DeleteWavePerformances(tag);
    std::erase_if(m_performances, [serial](const Registration& r) { return r.serial == serial; });
}

void CWavegate::StopPerformance(int tag)
{
    std::lock_guard lock(m_mainLock);
    DeleteWavePerformances(tag);
    // Tag -1 removes every performance.
    std::erase_if(m_performances, [tag](const Registration& r) { return tag == -1 || r.tag == tag; });
}

void CWavegate::DeleteWavePerformances(int tag)
{
    for (int index = 0; index < m_deviceCount[WG_WAVE][WG_OUT]; ++index)
        static_cast<CWaveOut*>(GetDevice(WG_WAVE, WG_OUT, index))->DeletePerformance(tag, 1);
}

void CWavegate::DiscardWaveEvents(CWGEventList& list)
{
    // Each wave event's player is handed to the first wave output that takes it and is then
    // deleted; the records go with the list.
    for (const auto& event : list) {
        const WG_WaveParams* params = event ? event->GetWaveParams() : nullptr;
        if (!params || !params->player)
            continue;
        for (int index = 0; index < m_deviceCount[WG_WAVE][WG_OUT]; ++index) {
            auto* out = static_cast<CWaveOut*>(GetDevice(WG_WAVE, WG_OUT, index));
            if (CWavePlay* player = out->FindPlayer(params->player); player && out->DisposePlayer(player)) {
                delete player;
                break;
            }
        }
    }
    list.clear();
}

// The tag is returned on success and 0 otherwise. On failure the player is taken back from the
// device, when that device exists, before it is deleted.
int CWavegate::PlayWaveFile(const char* path, int device, void (*callback)(uintptr_t, uintptr_t), uintptr_t user)
{
    if (!path)
        return 0;
    WG_WaveParams params;
    params.tag = GetUniqueTag();
    params.fileName = path;
    auto* player = new CWavePlay();
    // With auto-delete the player deletes itself once it has played.
    if (!player->Play(&params, device, 0, callback, user, 1)) {
        if (auto* out = static_cast<CWaveOut*>(GetDevice(WG_WAVE, WG_OUT, device)))
            out->DisposePlayer(player);
        delete player;
        return 0;
    }
    return params.tag;
}

int CWavegate::SetWaveParams(const WG_WaveParams* params)
{
    std::lock_guard lock(m_mainLock);
    // The parameters go to every wave output; the result is always 1.
    for (int index = 0; index < m_deviceCount[WG_WAVE][WG_OUT]; ++index)
        static_cast<CWaveOut*>(GetDevice(WG_WAVE, WG_OUT, index))->SetWaveParams(params);
    return 1;
}

// Only under the external clock: MIDI outputs reopen, the buffer time restarts at the default, and
// prefetch-count slices are polled ahead.
void CWavegate::QueueSlavedPerformance()
{
    if (m_syncMode != 2)
        return;
    {
        std::lock_guard lock(m_mainLock);
        ReopenMidiOutputs();
        m_bufferTime = MediaTime();
    }
    for (int i = 0; i < m_prefetchBufferCount; ++i)
        PollPerformances();
}

void CWavegate::ReopenMidiOutputs()
{
    // A close followed by an open empties what each output had queued.
    for (int index = 0; index < m_deviceCount[WG_MIDI][WG_OUT]; ++index) {
        CloseDevice(WG_MIDI, WG_OUT, index);
        OpenDevice(WG_MIDI, WG_OUT, index);
    }
}

// Walks from the back. A note-off goes before events at its own time, anything else after them.
// For example, with 90, 100, 100, a note-off at 100 lands after 90 and a note-on at 100 at the
// end, so a key re-struck at the same time is released first.
void CWavegate::MergeData(std::unique_ptr<CWGEventData> event, CWGEventList& list)
{
    const bool noteOff = isNoteOff(*event);
    const MediaTime time(event->time);
    auto it = list.end();
    while (it != list.begin()) {
        const MediaTime before((*std::prev(it))->time);
        if (noteOff ? before < time : before <= time)
            break;
        --it;
    }
    list.insert(it, std::move(event));
}

void CWavegate::PlayBuffer(CWGEventList& list)
{
    std::lock_guard lock(m_mainLock);
    const bool toDefault = m_defaultMidiDeviceEnabled;
    // The list is drained front to back; records of other types are freed as their pointer goes
    // out of scope.
    while (!list.empty()) {
        std::unique_ptr<CWGEventData> event = std::move(list.front());
        list.pop_front();
        if (!event)
            continue;
        switch (event->type) {
        case CWGEventData::WG_EVENT_MIDI:
        case CWGEventData::WG_EVENT_WAVESTART:
            if (CWGEventList* target = MidiOutList(toDefault ? m_defaultMidiDevice.load() : event->device))
                MergeData(std::move(event), *target);
            break;
        case CWGEventData::WG_EVENT_SYSEX:
            // With a default device, system-exclusive goes to it alone; otherwise every other
            // output gets a copy before the original reaches its own.
            if (toDefault) {
                if (CWGEventList* target = MidiOutList(m_defaultMidiDevice))
                    MergeData(std::move(event), *target);
            } else if (CWGEventList* own = MidiOutList(event->device)) {
                // The copies go out at the event's own time on every output.
                for (int other = 0; other < static_cast<int>(m_midiOutLists.size()); ++other)
                    if (other != event->device)
                        MergeData(event->CopySysEx(other), m_midiOutLists[static_cast<size_t>(other)]);
                MergeData(std::move(event), *own);
            }
            break;
        case CWGEventData::WG_EVENT_WAVEPARAMS:
            if (event->device >= 0 && event->device < static_cast<int>(m_waveOutLists.size())) {
                // The list is chosen before the event moves: arguments are not evaluated in order.
                CWGEventList& list = m_waveOutLists[static_cast<size_t>(event->device)];
                MergeData(std::move(event), list);
            } else {
                // A record for a missing wave output still has its player disposed of and deleted.
                CWGEventList dropped;
                dropped.push_back(std::move(event));
                DiscardWaveEvents(dropped);
            }
            break;
        default:
            break;
        }
    }
}

int CWavegate::StartRecording(WGRecordingProc callback, uintptr_t user, int active)
{
    std::lock_guard lock(m_recordLock);
    // Each recording gets a fresh tag.
    const int tag = GetUniqueTag();
    plat::Connection connection = m_recordingCalls.add([callback, user, tag](CWGEventData* event) {
        if (callback)
            callback(user, tag, event);
    });
    // Recording tags are unique: no serial is needed to tell the recordings apart.
    m_recordings.push_back(Registration{0, tag, active, std::move(connection)});
    return tag;
}

void CWavegate::StopRecording(int tag)
{
    std::lock_guard lock(m_recordLock);
    // Tags are unique, so the first match is the only one.
    auto it = std::find_if(m_recordings.begin(), m_recordings.end(), [tag](const Registration& r) { return r.tag == tag; });
    if (it != m_recordings.end())
        m_recordings.erase(it);
}

void CWavegate::ForwardRecordedData(CWGEventData* event)
{
    std::lock_guard lock(m_recordLock);
    // Every recording's callback gets the same record, one after another, under the record lock.
    m_recordingCalls.call(event);
}

bool CWavegate::PollPerformances()
{
    // A poll that cannot get the gate within kPollWaitMs is skipped and returns false.
    if (!m_pollEvent || m_pollEvent->wait(kPollWaitMs) != plat::Event::WaitResult::signalled)
        return false;
    {
        std::lock_guard lock(m_mainLock);
        PollLocked();
    }
    m_pollEvent->set();
    return true;
}

bool CWavegate::PollForTimingDevice(const CWGDevice* device)
{
    if (!m_pollEvent || m_pollEvent->wait(kPollWaitMs) != plat::Event::WaitResult::signalled)
        return false;
    bool polled = false;
    // try_lock is retried every millisecond, and timing is checked again on each turn and under
    // the lock. So when another thread holding m_mainLock drops this device's timing, the loop
    // ends without polling instead of blocking.
    for (;;) {
        if (m_timingDevice != device)
            break;
        if (m_mainLock.try_lock()) {
            std::lock_guard lock(m_mainLock, std::adopt_lock);
            if (m_timingDevice == device) {
                PollLocked();
                polled = true;
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_pollEvent->set();
    return polled;
}

void CWavegate::PollLocked()
{
    // Each performance is asked for the slice [bufferTime, bufferTime + kGranularityMs);
    // WriteBuffers then sends that slice and moves on.
    m_performanceCalls.call(kPoll, m_bufferTime.load().ms(), (m_bufferTime.load() + kGranularityMs).ms());
    WriteBuffers();
}

void CWavegate::WriteBuffers()
{
    const MediaTime to = m_bufferTime.load() + kGranularityMs;
    const uint32_t from = m_bufferTime.load().ms();
    // An output that is missing, disabled or refuses the slice has its whole list cleared; wave
    // outputs also dispose of their players. The buffer time advances one slice either way.
    for (int index = 0; index < static_cast<int>(m_midiOutLists.size()); ++index) {
        CWGEventList& list = m_midiOutLists[static_cast<size_t>(index)];
        CWGDevice* device = GetDevice(WG_MIDI, WG_OUT, index);
        if (!device || !device->IsEnabled() || !device->PlayData(list, from, to.ms()))
            list.clear();
    }
    for (int index = 0; index < static_cast<int>(m_waveOutLists.size()); ++index) {
        CWGEventList& list = m_waveOutLists[static_cast<size_t>(index)];
        CWGDevice* device = GetDevice(WG_WAVE, WG_OUT, index);
        if (!device || !device->IsEnabled() || !device->PlayData(list, from, to.ms()))
            DiscardWaveEvents(list);
    }
    m_bufferTime = to;
}

uint32_t CWavegate::GetBufferTime() const
{
    // While parked, the buffer time reported is the one that waking would set.
    return (m_ticksParked ? ParkedBufferTime() : m_bufferTime.load()).ms();
}

uint32_t CWavegate::GetPlayFromTime() const
{
    const MediaTime buffer = m_ticksParked ? ParkedBufferTime() : m_bufferTime.load();
    // An external clock sets the slices' pace: they are never behind it.
    if (m_syncMode == 2)
        return buffer.ms();
    const MediaTime now = PlayTimeNow();
    // Slices behind the clock are polled one after another to catch up: a latency ahead of
    // the clock leaves them the time to reach the play's start.
    return (buffer - now < 0 ? now + m_performanceLatency.load() : buffer).ms();
}

MediaTime CWavegate::ParkedBufferTime() const
{
    // The ticks poll until the buffer time lies a latency and a slice ahead of the play time,
    // a slice at a time from where they stopped.
    const MediaTime stopped = m_bufferTime.load();
    // For example, with 10 ms slices and latency 30: stopped at 5000 and play time 6000 give
    // wanted 1040. That is 104 slices, so 6040, which stays on the grid of slices from where the
    // ticks stopped.
    const int32_t wanted = (PlayTimeNow() + (m_performanceLatency + kGranularityMs)) - stopped;
    if (wanted <= 0)
        return stopped;
    const uint32_t slices = (static_cast<uint32_t>(wanted) + kGranularityMs - 1) / kGranularityMs;
    return stopped + slices * kGranularityMs;
}

bool CWavegate::ParkTicksLocked()
{
    // Ticks park only without an external clock, a timing device or any performance, and only
    // while every output is closed.
    if (m_syncMode == 2 || m_timingDevice || !m_performances.empty())
        return false;
    for (const int type : {WG_MIDI, WG_WAVE})
        for (int index = 0; index < m_deviceCount[type][WG_OUT]; ++index)
            if (!(m_devices[type][WG_OUT][static_cast<size_t>(index)]->GetState() & CWGDevice::WG_CLOSED))
                return false;
    // The buffer time stays where it stopped; ParkedBufferTime counts on from it.
    const uint32_t timer = m_tickTimer.exchange(0);
    if (!timer)
        return false;
    m_ticksParked = true;
    m_backend->timers().kill(timer);
    return true;
}

void CWavegate::WakeTicksLocked()
{
    if (!m_ticksParked)
        return;
    // The buffer time jumps to where the ticks would have brought it, and the timer restarts.
    m_bufferTime = ParkedBufferTime();
    StartTickTimer();
}

void CWavegate::OnTick()
{
    // A tick posted before the timer was killed finds the devices stopped.
    if (!m_tickTimer)
        return;
    {
        std::lock_guard lock(m_mainLock);
        if (ParkTicksLocked())
            return;
    }
    // The last slice written starts a full latency ahead of the sound, so it ends a slice
    // later than that.
    int32_t ahead = m_bufferTime.load() - PlayTimeNow();
    // For example, with latency 30, slices of 10 and ahead 15: three polls bring it to 45. A poll
    // that times out still counts, so one tick never loops without end.
    while (ahead < static_cast<int32_t>(m_performanceLatency + kGranularityMs)) {
        PollPerformances();
        ahead += static_cast<int32_t>(kGranularityMs);
    }
}

void CWavegate::SyncPerformances(int code, uint32_t a, uint32_t b)
{
    std::lock_guard lock(m_mainLock);
    // A clock tick brings its own range; every other code gets the current slice.
    const uint32_t from = code == WG_SYNC_CLOCK ? a : m_bufferTime.load().ms();
    const uint32_t to = code == WG_SYNC_CLOCK ? b : (m_bufferTime.load() + kGranularityMs).ms();
    m_performanceCalls.call(code, from, to);
}

void CWavegate::SetSyncMode(uint32_t mode)
{
    // Modes above 2 and unchanged modes do nothing.
    if (mode > 2)
        return;
    const uint32_t old = m_syncMode.exchange(mode);
    if (mode == old)
        return;
    // Entering external sync stops the performances, empties the MIDI outputs and restarts the
    // buffer time. Leaving it reopens and restarts every device.
    if (mode == 2) {
        std::lock_guard lock(m_mainLock);
        SyncPerformances(WG_SYNC_STOP, 0, 0);
        ReopenMidiOutputs();
        m_bufferTime = MediaTime();
    } else if (old == 2) {
        OpenDevices();
        StartDevices();
    }
}

intptr_t CWavegate::DriverProc(plat::MessageId msg, uintptr_t wParam, intptr_t lParam)
{
    // Ticks, delayed starts and wave starts are handled in every sync mode; the external clock's
    // messages only in mode 2.
    switch (msg) {
    case WM_WG_TICK:
        OnTick();
        return 0;
    case WM_WG_DELAYSTART:
        // For example, wParam 2 gives type 1 and direction 0.
        StartDevice(static_cast<int>(wParam >> 1 & 1), static_cast<int>(wParam & 1), static_cast<int>(lParam));
        return 0;
    case WM_WG_STARTWAVE:
        // The first wave output whose StartPlayer takes the id starts it.
        for (int index = 0; index < m_deviceCount[WG_WAVE][WG_OUT]; ++index)
            if (static_cast<CWaveOut*>(GetDevice(WG_WAVE, WG_OUT, index))->StartPlayer(wParam))
                break;
        return 0;
    default:
        break;
    }
    if (m_syncMode != 2)
        return 0;
    switch (msg) {
    case WM_WG_EXTSTART:
        // On start the devices run before the performances hear of it; on continue the
        // performances hear first.
        StartDevices();
        SyncPerformances(WG_SYNC_START, 0, 0);
        break;
    case WM_WG_EXTCONTINUE:
        SyncPerformances(WG_SYNC_CONTINUE, 0, 0);
        StartDevices();
        break;
    case WM_WG_EXTSTOP:
        {
            std::lock_guard lock(m_mainLock);
            SyncPerformances(WG_SYNC_STOP, 0, 0);
            ReopenMidiOutputs();
            // The wave players of the performances stop with them.
            DeleteWavePerformances(-1);
            m_performances.clear();
        }
        // Slices start again from the default time when the clock returns.
        m_bufferTime = MediaTime();
        break;
    case WM_WG_SONGPOSITION:
        // The position is stored before the performances are told, so their sync handlers can read
        // it.
        m_syncPosition = static_cast<uint32_t>(wParam);
        SyncPerformances(WG_SYNC_POSITION, 0, 0);
        break;
    case WM_WG_CLOCKTICK:
        SyncPerformances(WG_SYNC_CLOCK, static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
        break;
    default:
        break;
    }
    return 0;
}
