#pragma once

#include "rack/rackplayer/RackCoreExport.h"

#include <string>
#include <string_view>

namespace rack {

// The right to be the copy of the rack that runs under a key: a lock on a file beside the
// key's single-instance socket, in the user's private runtime folder. The first copy takes
// it before it builds its frame, so a copy started at the same moment finds it taken
// although the first does not answer yet. The system lets go of it when the copy ends,
// however it ends.
class RACKCORE_API RackInstanceLock {
public:
    explicit RackInstanceLock(std::string_view key);
    ~RackInstanceLock();
    RackInstanceLock(const RackInstanceLock&) = delete;
    RackInstanceLock& operator=(const RackInstanceLock&) = delete;

    // Whether the lock file could be had; without it copies cannot be kept to one.
    bool usable() const { return m_descriptor >= 0; }
    // Takes the lock unless another copy holds it, without waiting; true while held.
    bool take();
    bool held() const { return m_held; }

private:
    int m_descriptor = -1;
    bool m_held = false;
};

}  // namespace rack
