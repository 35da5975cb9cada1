/*
 * Tests how a control's notice finds its nearest listener, at once or after posting. Also tests
 * how a control put in a placeholder's place takes over its id, attributes, layout slot and label.
 * Listener records each notice as an (id, code) pair.
 */
#include "platform/ui/tests/UiTestEnvironment.h"

#include "platform/ui/dialog/ControlNotice.h"
#include "platform/ui/dialog/ItemId.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace plat::ui {
namespace {

class Listener : public QWidget, public NoticeListener {
public:
    std::vector<std::pair<int, int>> notices;
    void onNotice(int id, int code, QWidget*) override { notices.emplace_back(id, code); }
};

TEST(ControlNoticeTest, NoticesReachTheNearestListeningWindowAtOnceOrLater)
{
    Listener outer;
    auto* panel = new QWidget(&outer);
    auto* control = new QPushButton(panel);
    setItemId(control, 1234);
    // The panel does not listen, so the notice passes it and reaches outer. The one-code form uses
    // the control's item id 1234, while the other form records 77 and 0 instead.
    EXPECT_TRUE(notifyParent(control, 0x30B0));
    EXPECT_TRUE(notifyParent(control, 77, 0));
    EXPECT_EQ(outer.notices, (std::vector<std::pair<int, int>>{{1234, 0x30B0}, {77, 0}}));

    // A posted notice waits for the event queue: nothing arrives until deliverPosted runs.
    postNotice(control, 0x30C0);
    EXPECT_EQ(outer.notices.size(), 2u);
    test::deliverPosted();
    EXPECT_EQ(outer.notices.back(), std::make_pair(1234, 0x30C0));
    // A control gone before its posted notice is delivered sends nothing.
    auto* brief = new QPushButton(panel);
    postNotice(brief, 1);
    delete brief;
    test::deliverPosted();
    EXPECT_EQ(outer.notices.size(), 3u);

    QWidget alone;
    // A widget with no listening ancestor has nowhere to send, so notifyParent reports false.
    EXPECT_FALSE(notifyParent(&alone, 0));
}

TEST(ItemIdTest, AControlTakesAnItemsPlaceIdAndAttributes)
{
    QWidget dialog;
    auto* layout = new QFormLayout(&dialog);
    auto* first = new QLineEdit;
    setItemId(first, 10);
    auto* placeholder = new QLineEdit;
    setItemId(placeholder, 11);
    placeholder->setToolTip("Bars to add");
    placeholder->setEnabled(false);
    setGroupStart(placeholder, true);
    layout->addRow("First", first);
    layout->addRow("&Count", placeholder);
    auto* control = new QPushButton;
    // Id 11 is the placeholder's, and its tooltip, disabled state and group start must carry over
    // to the button checked below.
    ASSERT_TRUE(attachToItem(&dialog, 11, control));
    EXPECT_EQ(itemWidget(&dialog, 11), control);
    EXPECT_EQ(item<QPushButton>(&dialog, 11), control);
    // item<T> gives null when the widget at the id is not a T.
    EXPECT_EQ(item<QLineEdit>(&dialog, 11), nullptr);
    EXPECT_EQ(control->toolTip(), "Bars to add");
    EXPECT_FALSE(control->isEnabled());
    EXPECT_TRUE(isGroupStart(control));
    EXPECT_EQ(layout->itemAt(1, QFormLayout::FieldRole)->widget(), control);
    // The row's label takes its mnemonic to the control.
    EXPECT_EQ(qobject_cast<QLabel*>(layout->itemAt(1, QFormLayout::LabelRole)->widget())->buddy(), control);
    // No item has id 99, so nothing is attached and the button is freed at the end of the
    // statement.
    EXPECT_FALSE(attachToItem(&dialog, 99, std::make_unique<QPushButton>().get()));
    // A null widget reads as id 0, and id 0 finds no widget.
    EXPECT_EQ(itemId(nullptr), 0);
    EXPECT_EQ(itemWidget(&dialog, 0), nullptr);
}

// A window of strips alike, each with a label naming its own item 11 (as a mixer holds a strip
// per track): a control put in one strip's item takes that strip's label only, also when the
// label lies deeper in the strip than the item.
TEST(ItemIdTest, AControlTakesTheLabelOfItsOwnStripAmongStripsAlike)
{
    QWidget window;
    std::vector<QWidget*> strips;
    std::vector<QLabel*> labels;
    std::vector<QWidget*> placeholders;
    for (int i = 0; i < 3; ++i) {
        auto* strip = new QWidget(&window);
        auto* layout = new QFormLayout(strip);
        auto* placeholder = new QLineEdit;
        setItemId(placeholder, 11);
        auto* group = new QWidget;
        auto* label = new QLabel("&Volume", group);
        label->setBuddy(placeholder);
        // The label lies inside group rather than being the row's own label, and its buddy was set
        // by hand.
        layout->addRow(group, placeholder);
        strips.push_back(strip);
        labels.push_back(label);
        placeholders.push_back(placeholder);
    }
    auto* middle = new QPushButton;
    // Every strip has an item 11, so the search stays within the widget passed in: only strip 1's
    // label may move to the button.
    ASSERT_TRUE(attachToItem(strips[1], 11, middle));
    EXPECT_EQ(labels[1]->buddy(), middle);
    EXPECT_EQ(labels[0]->buddy(), placeholders[0]);
    EXPECT_EQ(labels[2]->buddy(), placeholders[2]);
    EXPECT_EQ(itemWidget(strips[0], 11), placeholders[0]) << "the other strips keep their items";

    // Attaching in another strip moves only that strip's label and leaves the earlier attachment
    // alone.
    auto* first = new QPushButton;
    ASSERT_TRUE(attachToItem(strips[0], 11, first));
    EXPECT_EQ(labels[0]->buddy(), first);
    EXPECT_EQ(labels[1]->buddy(), middle);
    EXPECT_EQ(labels[2]->buddy(), placeholders[2]);
}

}  // namespace
}  // namespace plat::ui
