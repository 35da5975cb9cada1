/*
 * Builds and holds the process's media devices. fromSelection splits a comma list of family names
 * and makes each known family through makeProvider. The families that play share one AudioEngine,
 * made lazily on first request. The constructor lays each family's devices out in one list per
 * kind of Entry records, so a global index maps to a family and its local index; the caps and
 * create methods forward through that mapping. instance makes the backend once under a mutex and
 * warns about a refused playback file outside it. install swaps the backend in. beep lazily adds a
 * BeepSource to the first sound output's engine.
 */
#include "platform/media/Backend.h"

#include "platform/core/Profile.h"
#include "platform/core/Strings.h"
#include "platform/core/Trace.h"
#include "platform/core/UserPrompt.h"
#include "platform/media/MediaError.h"
#include "platform/media/RealTimerService.h"
#include "platform/media/alsa/AlsaPcmSink.h"
#include "platform/media/alsa/AlsaProvider.h"
#include "platform/media/audio/AudioEngine.h"
#include "platform/media/audio/BeepSource.h"
#include "platform/media/file/FileProvider.h"
#include "platform/media/file/WavFileSink.h"
#include "platform/media/file/WavFileWriter.h"
#include "platform/media/memory/MemoryProvider.h"
#include "platform/media/synth/SynthProvider.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <utility>

namespace plat::media {

namespace {

// Function-local statics, made at their first call.
std::mutex& instanceMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unique_ptr<Backend>& instanceSlot()
{
    static std::unique_ptr<Backend> backend;
    return backend;
}

// The families this build has. Unknown names are named in the trace and skipped, so a
// selection written for a fuller build still works. playback gives the engine over the
// machine's default sound output, or null.
std::unique_ptr<DeviceProvider> makeProvider(std::string_view name, TimerService& timers,
                                             const std::function<std::shared_ptr<AudioEngine>()>& playback)
{
    // "alsa" and "synth" both call playback, which builds its engine at most once, so they share
    // it.
    if (name == "memory")
        return std::make_unique<MemoryProvider>(timers);
    if (name == "alsa")
        return std::make_unique<AlsaProvider>(timers, playback());
    if (name == "file")
        return std::make_unique<FileProvider>(timers, FileProvider::captureFile());
    if (name == "synth")
        return std::make_unique<SynthProvider>(playback(), SynthProvider::soundFont());
    // %.*s because a string_view need not end in a null character.
    plat::trace("Media devices: \"%.*s\" is no device family; it is skipped", static_cast<int>(name.size()), name.data());
    return nullptr;
}

}  // namespace

Backend::Backend(std::unique_ptr<TimerService> timers, std::vector<std::unique_ptr<DeviceProvider>> providers)
    : m_timers(std::move(timers)), m_providers(std::move(providers))
{
    for (const auto& provider : m_providers) {
        // localIndex restarts at 0 for each kind and each family: with two families of 2 and 1
        // MIDI outputs, global 0 and 1 are the first family's 0 and 1, and global 2 is the second
        // family's 0.
        int i = 0;
        for (auto& caps : provider->midiOuts())
            m_midiOuts.push_back({provider.get(), i++, std::move(caps)});
        i = 0;
        for (auto& caps : provider->midiIns())
            m_midiIns.push_back({provider.get(), i++, std::move(caps)});
        i = 0;
        for (auto& caps : provider->waveOuts())
            m_waveOuts.push_back({provider.get(), i++, std::move(caps)});
        i = 0;
        for (auto& caps : provider->waveIns())
            m_waveIns.push_back({provider.get(), i++, std::move(caps)});
        // Outputs without an engine are dropped, so every kept output has one; beep and the
        // destructor rely on front().engine.
        for (auto& output : provider->soundOutputs())
            if (output.engine)
                m_soundOutputs.push_back(std::move(output));
    }
    // Only when some family was made but none gives any output; an empty selection says nothing.
    if (!m_providers.empty() && m_midiOuts.empty() && m_waveOuts.empty() && m_soundOutputs.empty()) {
        // Once per process, also across backends made later.
        static std::atomic<bool> said{false};
        if (!said.exchange(true))
            plat::trace("Media devices: there is no output device at all: nothing will sound");
    }
}

Backend::~Backend()
{
    // m_beep is set only when there is a sound output, so front() exists here.
    if (m_beep)
        m_soundOutputs.front().engine->removeSource(*m_beep);
    // Devices of the families may run timers: the families go first.
    m_providers.clear();
}

void Backend::beep()
{
    // Read without the lock: m_soundOutputs does not change after construction.
    if (m_soundOutputs.empty())
        return;
    AudioEngine& engine = *m_soundOutputs.front().engine;
    // The lock makes concurrent first beeps add one source only; if addSource fails, m_beep stays
    // null and the next beep tries again.
    std::lock_guard lock(m_beepMutex);
    if (!m_beep) {
        auto source = std::make_unique<BeepSource>(engine.sampleRate());
        if (engine.addSource(*source) != kOk)
            return;
        m_beep = std::move(source);
    }
    // Starts at the engine frame matching the media clock's present moment.
    m_beep->start(engine.frameAt(nowMs()));
}

Backend& Backend::instance()
{
    // refusal is copied only by the call that made the backend, so the prompt appears once per
    // made backend; one set by install never prompts.
    Backend* backend = nullptr;
    std::string refusal;
    {
        std::lock_guard lock(instanceMutex());
        auto& slot = instanceSlot();
        if (!slot) {
            slot = fromSelection(selection());
            refusal = slot->m_playbackRefusal;
        }
        backend = slot.get();
    }
    // Told outside the lock: a message box runs a loop in which the program uses the devices.
    if (!refusal.empty())
        UserPrompt::ask({Profile::application(), refusal, UserPrompt::Buttons::ok, UserPrompt::Icon::warning, std::nullopt});
    return *backend;
}

std::unique_ptr<Backend> Backend::install(std::unique_ptr<Backend> backend)
{
    std::lock_guard lock(instanceMutex());
    // The previous backend goes back to the caller, so it is destroyed outside the lock.
    std::unique_ptr<Backend> previous = std::move(instanceSlot());
    instanceSlot() = std::move(backend);
    return previous;
}

std::string Backend::selection()
{
    const char* value = std::getenv("QUAVIX_MEDIA");
    // An empty variable counts as unset, as does an empty stored setting below.
    if (value && *value)
        return value;
    if (auto stored = Profile::instance().getString(kSelectionSection, kSelectionValue); stored && !stored->empty())
        return *stored;
    return std::string(kDefaultSelection);
}

std::string Backend::playbackFile()
{
    // An absent setting gives the empty string, meaning the sound output plays.
    return Profile::instance().getString(kSelectionSection, kPlaybackFileValue).value_or(std::string());
}

std::unique_ptr<Backend> Backend::fromSelection(std::string_view names)
{
    auto timers = std::make_unique<RealTimerService>();
    // The synthesizer and the wave outputs play through one engine over the machine's default
    // sound output, made when the first family needs it: a device that takes one stream only
    // is then opened once.
    std::shared_ptr<AudioEngine> engine;
    // The engine is tried once only; later calls return the same engine, null included.
    bool probed = false;
    std::string refusal;
    const auto playback = [&]() -> std::shared_ptr<AudioEngine> {
        if (std::exchange(probed, true))
            return engine;
        // The file is made anew at the first play: only a missing file or a WAV is replaced,
        // never a file the setting names by mistake.
        const std::string file = playbackFile();
        // Only a named file is checked; without one there is no refusal.
        const std::string why = file.empty() ? std::string() : WavFileWriter::refusal(file);
        if (!why.empty()) {
            plat::trace("Media devices: the playback file is refused: %s", why.c_str());
            refusal = plat::format("The setting \"%.*s\" names a file to play into that may not be written "
                                   "over: %s. It was left as it is, and what is played goes to the sound output "
                                   "instead; to play into a file, name a new file or a WAV file.",
                                   static_cast<int>(kPlaybackFileValue.size()), kPlaybackFileValue.data(), why.c_str());
        }
        // An accepted file gets a WAV sink with the file batch settings; otherwise ALSA plays if
        // it has a playback device; otherwise engine stays null and the families get null.
        if (!file.empty() && why.empty())
            engine = std::make_shared<AudioEngine>(*timers, std::make_unique<WavFileSink>(file), AudioEngine::kDefaultSampleRate,
                                                   AudioEngine::kDefaultBlockFrames, AudioEngine::kFileBatchMs);
        else if (AlsaProvider::hasPlayback())
            engine = std::make_shared<AudioEngine>(*timers, std::make_unique<AlsaPcmSink>(timers->clock(), AlsaProvider::kDefaultPcm));
        return engine;
    };
    std::vector<std::unique_ptr<DeviceProvider>> providers;
    // For "alsa, ,memory" the names are trimmed to "alsa", "" (skipped) and "memory". After a
    // trailing comma, names becomes empty and the loop ends.
    while (!names.empty()) {
        const size_t comma = names.find(',');
        const std::string_view name = plat::trim(names.substr(0, comma));
        names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
        bool duplicate = false;
        // A name equal to an already made family's name() is skipped.
        for (const auto& p : providers)
            duplicate = duplicate || p->name() == name;
        if (duplicate || name.empty())
            continue;
        if (auto provider = makeProvider(name, *timers, playback))
            providers.push_back(std::move(provider));
    }
    // playback is not called after the loop, and the engines keep the RealTimerService object
    // itself, which survives moving its owning pointer into the backend.
    auto backend = std::make_unique<Backend>(std::move(timers), std::move(providers));
    backend->m_playbackRefusal = std::move(refusal);
    return backend;
}

bool Backend::midiOutCaps(int index, MidiOutPort::Caps& caps) const
{
    if (index < 0 || index >= midiOutCount())
        return false;
    // The caps are copied out; the signed index is range-checked before the cast.
    caps = m_midiOuts[static_cast<size_t>(index)].caps;
    return true;
}

bool Backend::midiInCaps(int index, MidiInPort::Caps& caps) const
{
    if (index < 0 || index >= midiInCount())
        return false;
    caps = m_midiIns[static_cast<size_t>(index)].caps;
    return true;
}

bool Backend::waveOutCaps(int index, WaveOutDevice::Caps& caps) const
{
    if (index < 0 || index >= waveOutCount())
        return false;
    caps = m_waveOuts[static_cast<size_t>(index)].caps;
    return true;
}

bool Backend::waveInCaps(int index, WaveInDevice::Caps& caps) const
{
    if (index < 0 || index >= waveInCount())
        return false;
    caps = m_waveIns[static_cast<size_t>(index)].caps;
    return true;
}

std::unique_ptr<MidiOutPort> Backend::createMidiOut(int index)
{
    if (index < 0 || index >= midiOutCount())
        return nullptr;
    const auto& entry = m_midiOuts[static_cast<size_t>(index)];
    // The family creates the device by its own local index.
    return entry.provider->createMidiOut(entry.localIndex);
}

std::unique_ptr<MidiInPort> Backend::createMidiIn(int index)
{
    if (index < 0 || index >= midiInCount())
        return nullptr;
    const auto& entry = m_midiIns[static_cast<size_t>(index)];
    return entry.provider->createMidiIn(entry.localIndex);
}

std::unique_ptr<WaveOutDevice> Backend::createWaveOut(int index)
{
    if (index < 0 || index >= waveOutCount())
        return nullptr;
    const auto& entry = m_waveOuts[static_cast<size_t>(index)];
    return entry.provider->createWaveOut(entry.localIndex);
}

const DeviceProvider::SoundOutput* Backend::soundOutput(int index) const
{
    if (index < 0 || index >= soundOutputCount())
        return nullptr;
    // The pointer stays valid for the backend's life: only the constructor fills m_soundOutputs.
    return &m_soundOutputs[static_cast<size_t>(index)];
}

std::unique_ptr<WaveInDevice> Backend::createWaveIn(int index)
{
    if (index < 0 || index >= waveInCount())
        return nullptr;
    const auto& entry = m_waveIns[static_cast<size_t>(index)];
    return entry.provider->createWaveIn(entry.localIndex);
}

DeviceProvider* Backend::provider(std::string_view name) const
{
    // The first family of that name wins.
    for (const auto& p : m_providers)
        if (p->name() == name)
            return p.get();
    return nullptr;
}

}  // namespace plat::media
