#pragma once

#include "platform/core/PlatCoreExport.h"

#include <chrono>
#include <string>

namespace plat {

// An exclusive advisory lock (flock) on a file made for it, held while the object lives. The
// system lets go of it when its process ends, however it ends. flock() serialises the threads
// of one process as well, since each object opens the file anew.
class PLATCORE_API LockFile {
public:
    // Opens (or makes, owner-only, never through a link) the file at path; takes nothing yet.
    explicit LockFile(const std::string& path);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Whether the file could be had; without it the lock can never be taken.
    bool usable() const { return m_descriptor >= 0; }
    // Takes the lock unless another holder has it, without waiting; true while held.
    bool take();
    // Takes the lock, waiting at most wait for another holder to let go.
    bool take(std::chrono::milliseconds wait);
    bool held() const { return m_held; }

private:
    int m_descriptor = -1;
    bool m_held = false;
};

}  // namespace plat
