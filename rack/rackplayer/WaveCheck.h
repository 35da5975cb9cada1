#pragma once

#include "rack/rackplayer/RackCoreExport.h"

#include "rack/outside/plinthstore/StoreRecords.h"

#include <string>

namespace plat::ui {
class Window;
}

namespace rack {

// Why the rack cannot play a wave: asked of a file as it is added to a list and of a listed
// wave as the deck reaches it, and told to the user with the file's name and the reason.
class RACKCORE_API WaveCheck {
public:
    enum class Fault {
        none,
        // The file cannot be opened.
        unreadable,
        // Not a wave the rack reads.
        notWave,
        // A wave whose file ends before any sound: a file cut short.
        noSound,
        // The wave output does not take the wave's format (its rate, its channels).
        formatRefused,
        // No wave output device opens at all, whatever the wave.
        noOutput,
        // The file no longer holds the sound it held when listed: gone, or replaced since.
        changed,
    };

    // What stands in the way of playing the file; wave gets what the file holds.
    static Fault ofFile(const std::string& path, WaveRecord& wave);
    // What stands in the way of playing a listed wave now.
    static Fault ofWave(const WaveRecord& wave);
    // What stands in the way of playing the sound a wave holds, its file aside.
    static Fault ofSound(const WaveRecord& wave);
    // Tells the user that the wave cannot be played, naming its file and the fault.
    static void tell(plat::ui::Window* window, const WaveRecord& wave, Fault fault);
};

}  // namespace rack
