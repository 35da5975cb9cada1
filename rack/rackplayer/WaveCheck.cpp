#include "rack/rackplayer/WaveCheck.h"

#include "rack/outside/plinthbase/BaseStrings.h"
#include "rack/outside/plinthbase/MessageBoxes.h"
#include "rack/outside/plinthstore/MediaFileInfo.h"
#include "rack/rackplayer/wave/WaveEngine.h"

#include "platform/core/RegularFile.h"
#include "platform/media/Backend.h"

namespace rack {

namespace {

constexpr int kStrNoOutput = 514;
constexpr int kStrNotWave = 1400;
constexpr int kStrCannotOpen = 1403;
constexpr int kStrCannotPlay = 1404;
constexpr int kStrNoSound = 1408;
constexpr int kStrFormatRefused = 1409;

// The file with its format, as "/path/take.wav (48000 Hz, stereo, 16-bit)".
std::string withFormat(const WaveRecord& wave)
{
    const WaveFormat& format = wave.format;
    return wave.path + " (" + std::to_string(format.samplesPerSec) + " Hz, " +
           (format.channels == 1 ? std::string("mono") : format.channels == 2 ? std::string("stereo")
                                                        : std::to_string(format.channels) + " channels") +
           ", " + std::to_string(format.bitsPerSample) + "-bit)";
}

}  // namespace

WaveCheck::Fault WaveCheck::ofFile(const std::string& path, WaveRecord& wave)
{
    wave.path = wave.name = path;
    if (!plat::RegularFile::open(path))
        return Fault::unreadable;
    if (!MediaFileInfo::readWave(path, wave))
        return Fault::notWave;
    return ofSound(wave);
}

WaveCheck::Fault WaveCheck::ofWave(const WaveRecord& wave)
{
    WaveRecord now;
    const bool holds = MediaFileInfo::readWave(wave.path, now) && now.dataOffset == wave.dataOffset &&
                       now.format.channels == wave.format.channels &&
                       now.format.samplesPerSec == wave.format.samplesPerSec &&
                       now.format.bitsPerSample == wave.format.bitsPerSample;
    return holds ? ofSound(wave) : Fault::changed;
}

WaveCheck::Fault WaveCheck::ofSound(const WaveRecord& wave)
{
    if (wave.length <= 0)
        return Fault::noSound;
    // A machine without a wave output refuses every format: that is then not the wave's fault,
    // and the user hears what Play says of it. The device is not opened to find out: the deck
    // may be playing on it.
    if (!wdrv_OutputTakes(kWaveMapper, wave.format))
        return plat::media::Backend::instance().waveOutCount() > 0 ? Fault::formatRefused : Fault::noOutput;
    return Fault::none;
}

void WaveCheck::tell(plat::ui::Window* window, const WaveRecord& wave, Fault fault)
{
    int message = kStrCannotPlay;
    uint32_t icon = kMbIconExclamation;
    std::string named = wave.path;
    switch (fault) {
    case Fault::unreadable: message = kStrCannotOpen; break;
    case Fault::notWave: message = kStrNotWave; break;
    case Fault::noSound: message = kStrNoSound; break;
    case Fault::formatRefused:
        message = kStrFormatRefused;
        named = withFormat(wave);
        break;
    case Fault::noOutput:
        // As Play tells it: the machine's fault, not the file's.
        MsgBox(window, kStrNoOutput, kStrWindowTitle, kMbOk | kMbIconStop);
        return;
    case Fault::changed:
    case Fault::none: icon = kMbIconStop; break;
    }
    SpfMsgBox(window, message, named, kStrWindowTitle, kMbOk | icon);
}

}  // namespace rack
