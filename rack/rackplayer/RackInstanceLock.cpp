#include "rack/rackplayer/RackInstanceLock.h"

#include "platform/core/Trace.h"
#include "platform/ui/window/InstanceChannel.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace rack {

RackInstanceLock::RackInstanceLock(std::string_view key)
{
    const std::string socket = plat::ui::InstanceChannel::socketPath(key);
    if (socket.empty())
        return;
    const std::string path = socket + ".lock";
    m_descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_descriptor < 0)
        plat::trace("RackInstanceLock -- %s cannot be opened (errno %d)", path.c_str(), errno);
}

RackInstanceLock::~RackInstanceLock()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool RackInstanceLock::take()
{
    if (!m_held && m_descriptor >= 0) {
        int result;
        do
            result = ::flock(m_descriptor, LOCK_EX | LOCK_NB);
        while (result != 0 && errno == EINTR);
        m_held = result == 0;
    }
    return m_held;
}

}  // namespace rack
