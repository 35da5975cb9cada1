/*
 * Opens the rack's single-instance lock at the key's socket path plus ".lock", and traces when
 * that lock cannot be used.
 */
#include "rack/rackplayer/RackInstanceLock.h"

#include "platform/core/Trace.h"
#include "platform/ui/window/InstanceChannel.h"

#include <string>

namespace rack {

namespace {

std::string lockPath(std::string_view key)
{
    const std::string socket = plat::ui::InstanceChannel::socketPath(key);
    // No socket path gives an empty lock path, not ".lock" alone.
    return socket.empty() ? std::string() : socket + ".lock";
}

}  // namespace

RackInstanceLock::RackInstanceLock(std::string_view key) : plat::LockFile(lockPath(key))
{
    if (!usable())
        plat::trace("RackInstanceLock -- the lock for %s cannot be opened", std::string(key).c_str());
}

}  // namespace rack
