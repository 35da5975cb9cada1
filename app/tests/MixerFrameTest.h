#pragma once

// A main frame whose mixer is the program's own mixer window, the frame's commands routed
// through the test's command router: for the tests that drive the mixer's track strips.

#include "app/tests/AppTestSupport.h"
#include "mixer/views/CMixerWnd.h"

#include <utility>

class MixerFrameTest : public apptest::FrameTest {
protected:
    void SetUp() override
    {
        m_previousMixer =
            CMainFrame::SetToolWindowMaker(CMainFrame::kMixer, [](CMainFrame& frame, QWidget* client) -> MCToolWnd* {
                return new CMixerWnd(&frame, client, frame.GetDisplayTick());
            });
        apptest::FrameTest::SetUp();
        m_frame->LinkCommandRouter(m_router);
    }
    void TearDown() override
    {
        apptest::FrameTest::TearDown();
        CMainFrame::SetToolWindowMaker(CMainFrame::kMixer, std::move(m_previousMixer));
    }

private:
    CMainFrame::ToolWindowMaker m_previousMixer;
};
