#include "rack/rackplayer/RackTerminate.h"

#include "rack/rackplayer/RackFrame.h"
#include "rack/rackplayer/RackState.h"

#include "platform/ui/rackwindow/Window.h"

namespace rack {

RackTerminate::RackTerminate() : m_signals(onSignal) {}

void RackTerminate::onSignal()
{
    // The recording and the settings are safe before anything else runs; closing the frame
    // then ends the program in order, also under an open dialog.
    rack_EndSession();
    if (plat::ui::Window* frame = rackState().frame; plat::ui::Window::isWindow(frame))
        frame->post(plat::ui::kCloseMessage);
}

}  // namespace rack
