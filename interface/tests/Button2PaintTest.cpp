/*
 * Checks that buttons loading the same registered pictures share them: each picture's painter runs
 * only once however many buttons load it, and every button still gets all three states at the
 * pictures' size.
 */
#include "interface/tests/WidgetTestSupport.h"

#include "interface/controls/MCButton2.h"
#include "interface/core/InterfaceImages.h"
#include "interface/core/MCImageMgr.h"
#include "platform/core/Resources.h"
#include "platform/ui/resource/ImageResources.h"

#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Three pictures of a button, each counting how often it is painted.
class Button2PaintTest : public testing::Test {
protected:
    // Builds three entries, LAMP0 to LAMP2, whose painters count their calls in m_painted under
    // their own name and fill a 14 by 10 picture in a colour that differs by state, so the test
    // can tell how often each one is drawn.
    Button2PaintTest()
    {
        for (int state = 0; state < 3; ++state) {
            const std::string name = "LAMP" + std::to_string(state);
            m_entries.push_back({name, [this, name, state](int scale) {
                                     ++m_painted[name];
                                     return InterfaceImages::Paint(14, 10, scale, true, [state](QPainter& painter) {
                                         painter.fillRect(QRect(0, 0, 14, 10), QColor(40 * state, 90, 20));
                                     });
                                 }});
        }
    }
    // Drops the images the manager keeps, so the next test paints its pictures afresh.
    void TearDown() override { MCImageMgr::GetImageMgr().RemoveImages(); }

    std::vector<plat::ui::ImageResources::Entry> m_entries;
    std::map<std::string, int> m_painted;
};

// Strip after strip of a mixer takes the same pictures: each is painted once, for the first
// button, and every button has all of them.
TEST_F(Button2PaintTest, EachPictureIsPaintedOnceForEveryButton)
{
    const plat::ui::ImageResources::Registration registration{"Button2PaintTest", m_entries};
    const plat::Resources::ModuleSwitch module{"Button2PaintTest"};
    QWidget strip;
    std::vector<MCButton2*> buttons;
    for (int i = 0; i < 4; ++i) {
        auto* button = new MCButton2(&strip);
        EXPECT_TRUE(button->LoadBitmaps("LAMP", InterfaceImages::kFaceKey, InterfaceImages::kHighlightKey,
                                        InterfaceImages::kShadowKey));
        buttons.push_back(button);
    }
    for (const MCButton2* button : buttons) {
        EXPECT_EQ(button->GetStateCount(), 3);
        EXPECT_EQ(button->sizeHint(), QSize(14, 10));
    }
    // One paint per name although four buttons loaded them: the three later buttons took the
    // pictures the first one made.
    EXPECT_EQ(m_painted, (std::map<std::string, int>{{"LAMP0", 1}, {"LAMP1", 1}, {"LAMP2", 1}}));
}

}  // namespace
