#pragma once

#include "rack/rackplayer/RackCoreExport.h"

#include "platform/core/LockFile.h"

#include <string_view>

namespace rack {

// The right to be the copy of the rack that runs under a key: a lock on a file beside the
// key's single-instance socket, in the user's private runtime folder. The first copy takes
// it before it builds its frame, so a copy started at the same moment finds it taken
// although the first does not answer yet. The system lets go of it when the copy ends,
// however it ends.
class RACKCORE_API RackInstanceLock : public plat::LockFile {
public:
    explicit RackInstanceLock(std::string_view key);
};

}  // namespace rack
