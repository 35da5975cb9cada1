/*
 * Tests the program's small edit controls on live Qt widgets: the check list, the spin edit with
 * its held-arrow acceleration, the static edit that switches between showing and editing text, and
 * a screenshot of them side by side. Each control sits in a NoticeWindow, which records the (item
 * id, code) notices the control sends its parent and the mouse events passed on to it. The tests
 * compare those records with what keys and clicks should produce. Spin edits take over a
 * placeholder line edit found by its item id, and the held-arrow test installs a manual timer
 * service so repeats happen only when the test moves time on.
 */
#include "interface/tests/WidgetTestSupport.h"

#include "interface/controls/MCCheckBox.h"
#include "interface/controls/MCCheckList.h"
#include "interface/controls/MCMenuButton.h"
#include "interface/core/ColorWellButton.h"
#include "interface/controls/MCSpinEdit.h"
#include "interface/controls/MCStaticEdit.h"
#include "platform/media/ManualTimerService.h"
#include "platform/ui/dialog/ControlNotice.h"
#include "platform/ui/dialog/ItemId.h"
#include "platform/ui/timer/UiTimers.h"

#include <QApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Notices = std::vector<std::pair<int, int>>;

// The parent every control here reports to; tests clear its records between steps so they check
// only what one step sent.
class NoticeWindow : public QWidget, public plat::ui::NoticeListener {
public:
    Notices notices;
    std::vector<QEvent::Type> mouse;
    void onNotice(int id, int code, QWidget*) override { notices.emplace_back(id, code); }

protected:
    // Only events that reach the window itself land here, so an entry means a child control passed
    // the click on instead of taking it.
    void mousePressEvent(QMouseEvent* event) override { mouse.push_back(event->type()); }
    void mouseReleaseEvent(QMouseEvent* event) override { mouse.push_back(event->type()); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { mouse.push_back(event->type()); }
};

TEST(CheckListTest, LabelClicksAndTheSpaceBarToggle)
{
    NoticeWindow window;
    auto* list = new MCCheckList(&window);
    ASSERT_TRUE(list->Create(&window, 1400, 1));
    list->resize(200, 120);
    for (const char* name : {"Melody", "Bass", "Drums", "Strings"})
        list->InsertItem(-1, name);
    window.show();
    EXPECT_EQ(list->headerItem()->text(0), "Items");
    EXPECT_FALSE(list->GetCheck(0));
    EXPECT_EQ(list->GetStateImage(0), MCCheckList::kUnchecked);
    // Row 3 loses its box, and GetCheck then reads false for it.
    list->SetStateImage(3, MCCheckList::kNoBox);
    EXPECT_FALSE(list->GetCheck(3));

    // A click on the label toggles and selects; one far right of the text does not toggle.
    const QRect bass = list->visualItemRect(list->topLevelItem(1));
    // Thirty pixels in from the row's left edge lands on the label text of "Bass".
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(bass.left() + 30, bass.center().y()));
    EXPECT_TRUE(list->GetCheck(1));
    EXPECT_TRUE(list->topLevelItem(1)->isSelected());
    // Two pixels from the right edge is past the short label, so the check stays as the click
    // before left it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(bass.right() - 2, bass.center().y()));
    EXPECT_TRUE(list->GetCheck(1));

    // A right or middle click on the label leaves the box as it is.
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        for (const int row : {1, 2}) {
            // Read before each click, since row 1 (checked above) and row 2 (unchecked) start in
            // different states.
            const bool before = list->GetCheck(row);
            const QRect label = list->visualItemRect(list->topLevelItem(row));
            QTest::mouseClick(list->viewport(), button, {}, QPoint(label.left() + 30, label.center().y()));
            EXPECT_EQ(list->GetCheck(row), before) << "button " << button << ", row " << row;
        }
    }

    // Space toggles only the first selected row.
    list->topLevelItem(0)->setSelected(false);
    list->topLevelItem(1)->setSelected(false);
    list->topLevelItem(2)->setSelected(true);
    list->topLevelItem(3)->setSelected(true);
    list->setFocus();
    // Rows 2 and 3 are selected, and only row 2, the first of them, flips.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(list->GetCheck(2));
    EXPECT_FALSE(list->GetCheck(3));
    list->ToggleCheck(2);
    EXPECT_FALSE(list->GetCheck(2));
    list->SetCheck(0, true);
    EXPECT_FALSE(widgettest::saveScreenshot(*list, "check-list").empty());

    // Without boxes the rows have none.
    MCCheckList plain;
    // Mode 0 gives rows without a box, unlike the Create call above.
    plain.InitWindow(0);
    plain.InsertItem(0, "One");
    EXPECT_EQ(plain.GetStateImage(0), MCCheckList::kNoBox);
}

class SpinEditTest : public testing::Test {
protected:
    NoticeWindow window;
    MCSpinEdit* edit = nullptr;

    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        auto* placeholder = new QLineEdit;
        // SubclassSpinEdit below finds its control inside the window by this id, so both must be
        // 1500.
        plat::ui::setItemId(placeholder, 1500);
        layout->addWidget(placeholder);
        edit = new MCSpinEdit;
        ASSERT_TRUE(edit->SubclassSpinEdit(1500, &window, MCSpinEdit::kVisibleSpin));
        window.show();
        // The focus goes to the edit so that key clicks in the tests reach it.
        edit->setFocus();
    }
};

TEST_F(SpinEditTest, OnlyTheEditWithTheFocusShowsItsSelectionAndItsOwnTextColourStays)
{
    auto* other = new MCSpinEdit(&window);
    window.layout()->addWidget(other);
    QPalette red = other->palette();
    red.setColor(QPalette::Active, QPalette::Text, Qt::red);
    other->setPalette(red);
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    // other gets a value and a full selection while edit still holds the focus.
    other->SetValue(12);
    other->selectAll();
    ASSERT_TRUE(other->hasSelectedText());

    // A selection counts as shown only where the palette's highlight colour differs from its base
    // colour.
    const auto showsSelection = [](const MCSpinEdit* e) {
        const QPalette colours = e->palette();
        return colours.color(QPalette::Active, QPalette::Highlight) != colours.color(QPalette::Active, QPalette::Base);
    };
    EXPECT_FALSE(showsSelection(other)) << "selected, but without the focus";
    other->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(other->hasFocus());
    EXPECT_TRUE(showsSelection(other));
    EXPECT_FALSE(showsSelection(edit));
    // The red text colour set on other's palette survives the focus change that shows its
    // selection.
    EXPECT_EQ(other->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::red));
}

TEST_F(SpinEditTest, TheMinusSignOnlyWhereTheRangeGoesBelowZeroAndOtherCharactersDropped)
{
    edit->SetRange(-10, 10);
    edit->SetValue(0);
    edit->selectAll();
    // With a range reaching below zero, a leading minus is taken, giving -7.
    QTest::keyClicks(edit, "-7");
    EXPECT_EQ(edit->text(), "-7");
    EXPECT_EQ(edit->GetValue(), -7);

    edit->SetRange(0, 10);
    edit->SetValue(3);
    edit->selectAll();
    // With the range 0 to 10, the minus, the x and the a are dropped and only the 8 stays.
    QTest::keyClicks(edit, "-x8a");
    EXPECT_EQ(edit->text(), "8");
    EXPECT_EQ(edit->GetValue(), 8);
    // A change per accepted character.
    EXPECT_EQ(std::count(window.notices.begin(), window.notices.end(), std::make_pair(1500, 0x30B0)), 3);
}

TEST_F(SpinEditTest, TextThatIsNotAWholeNumberInRangeIsNotTaken)
{
    edit->SetRange(1, 999);
    edit->SetValue(5);
    for (const char* text : {"", "1.5", "1000", "12-", "0"}) {
        SCOPED_TRACE(text);
        edit->setText(text);
        // OnChange follows setText so the text is checked; each text here leaves the value at 5
        // and marks the text invalid: empty, a fraction, 1000 above 999, a trailing minus, and 0
        // below 1.
        edit->OnChange();
        EXPECT_EQ(edit->GetValue(), 5);
        EXPECT_FALSE(edit->IsTextValid());
    }
    // Spaces around a whole number in range are tolerated.
    edit->setText(" 42 ");
    edit->OnChange();
    EXPECT_EQ(edit->GetValue(), 42);
    EXPECT_TRUE(edit->IsTextValid());
}

TEST_F(SpinEditTest, SteppingWrapsOrStopsAtTheEnds)
{
    edit->SetRange(1, 999);
    edit->SetValue(1);
    // Without kWrap, stepping down from the bottom of the range leaves 1 as it is.
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->GetValue(), 1);
    EXPECT_EQ(edit->text(), "1");
    // Cleared so that only the two wrapping steps below are compared.
    window.notices.clear();
    // With kWrap, Down from 1 goes round to 999 with its text selected, and Up from 999 comes back
    // to 1, each step sending one notice.
    edit->InitWindow(MCSpinEdit::kVisibleSpin | MCSpinEdit::kWrap);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->GetValue(), 999);
    EXPECT_EQ(edit->text(), "999");
    EXPECT_EQ(edit->selectedText(), "999");
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->GetValue(), 1);
    EXPECT_EQ(window.notices, (Notices{{1500, 0x30B0}, {1500, 0x30B0}}));
}

TEST_F(SpinEditTest, TypingEndsTheIndeterminateState)
{
    edit->SetRange(0, 127);
    edit->SetValue(64);
    // The indeterminate state empties the text and disables the spin buttons.
    edit->SetIndeterminate(true);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_FALSE(edit->Spin().isEnabled());
    // A value set while indeterminate still shows no text, and the empty text counts as valid in
    // this state.
    edit->SetValue(10);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(edit->IsTextValid());
    // After this Up key GetValue reads 64, the value from before the indeterminate state, not the
    // 10 set during it.
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->GetValue(), 64);
    // Typing one digit ends the state, enables the spin again and makes the value 7.
    QTest::keyClicks(edit, "7");
    EXPECT_FALSE(edit->GetIndeterminate());
    EXPECT_TRUE(edit->Spin().isEnabled());
    EXPECT_EQ(edit->GetValue(), 7);
}

TEST_F(SpinEditTest, AHeldArrowSpeedsUpByTheAccelerationTable)
{
    plat::media::ManualTimerService timers;
    // For this scope the UI timers run on the manual service, so the repeats below fire only when
    // timers.advance is called.
    const plat::ui::UiTimers::ScopedService scoped(timers);
    edit->SetRange(0, 30000);
    edit->SetValue(0);
    MCSpin& spin = edit->Spin();
    // StepAfter maps how long the arrow has been held, in milliseconds, to a step: 1 below 2000, 5
    // from 2000, 10 from 3000, 50 from 5000.
    EXPECT_EQ(spin.StepAfter(0), 1);
    EXPECT_EQ(spin.StepAfter(1999), 1);
    EXPECT_EQ(spin.StepAfter(2000), 5);
    EXPECT_EQ(spin.StepAfter(3000), 10);
    EXPECT_EQ(spin.StepAfter(5000), 50);

    // Mid-width and two pixels below the top of the spin hits the up arrow.
    const QPoint up(spin.width() / 2, 2);
    // The press steps once at once, from 0 to 1.
    QTest::mousePress(&spin, Qt::LeftButton, {}, up);
    EXPECT_EQ(edit->GetValue(), 1);
    timers.advance(MCSpin::kRepeatDelayMs);  // first repeat at 0.4 s
    EXPECT_EQ(edit->GetValue(), 2);
    timers.advance(1600);  // to 2.0 s: 16 more single steps, the last at 2.0 s steps 5
    EXPECT_EQ(edit->GetValue(), 2 + 15 + 5);
    timers.advance(1000);  // to 3.0 s: nine steps of 5, one of 10
    EXPECT_EQ(edit->GetValue(), 22 + 45 + 10);
    timers.advance(2000);  // to 5.0 s: nineteen steps of 10, one of 50
    EXPECT_EQ(edit->GetValue(), 77 + 190 + 50);
    QTest::mouseRelease(&spin, Qt::LeftButton, {}, up);
    // After the release, a further second steps nothing and leaves no timer running.
    timers.advance(1000);
    EXPECT_EQ(edit->GetValue(), 317);
    EXPECT_EQ(timers.activeTimers(), 0u);
}

class StaticEditTest : public testing::Test {
protected:
    NoticeWindow window;
    MCStaticEdit* edit = nullptr;

    void SetUp() override
    {
        // This line edit takes the focus, so the static edit starts out showing its text, not
        // editing it.
        auto* layout = new QVBoxLayout(&window);
        auto* other = new QLineEdit;
        layout->addWidget(other);
        edit = new MCStaticEdit(&window);
        ASSERT_TRUE(edit->Create(&window, 1600));
        edit->setText("Melody");
        layout->addWidget(edit);
        window.show();
        QApplication::setActiveWindow(&window);
        // Waits until the window is active so that the focus and the clicks below take effect.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus();
    }
};

TEST_F(StaticEditTest, EnterCommitsAChangeAndEscapePutsTheOldTextBack)
{
    EXPECT_FALSE(edit->IsEditing());
    EXPECT_TRUE(edit->isReadOnly());
    // A click starts editing and sends 0x30F1 at once.
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_TRUE(edit->IsEditing());
    EXPECT_EQ(window.notices, (Notices{{1600, 0x30F1}}));
    // The result is "Bass", not "MelodyBass": what is typed replaces the shown text.
    QTest::keyClicks(edit, "Bass");
    // Return ends editing and, since the text changed, adds 0x30F0.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(edit->IsEditing());
    EXPECT_EQ(edit->text(), "Bass");
    EXPECT_EQ(window.notices, (Notices{{1600, 0x30F1}, {1600, 0x30F0}}));

    window.notices.clear();
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, "Tuba");
    // Escape puts "Bass" back and sends nothing beyond the 0x30F1 of the click.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), "Bass");
    EXPECT_FALSE(edit->IsEditing());
    EXPECT_EQ(window.notices, (Notices{{1600, 0x30F1}}));

    // Unchanged, leaving sends nothing.
    window.notices.clear();
    QTest::mouseClick(edit, Qt::LeftButton);
    // Enter with the text unchanged ends editing without a second notice.
    QTest::keyClick(edit, Qt::Key_Enter);
    EXPECT_EQ(window.notices, (Notices{{1600, 0x30F1}}));
}

TEST_F(StaticEditTest, WithEditingOffClicksGoToTheParentAndTypingIsIgnored)
{
    // With editing off, the click passes to the window as a press and a release, and keys change
    // nothing.
    edit->SetEditEnabled(false);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, "xyz");
    EXPECT_FALSE(edit->IsEditing());
    EXPECT_EQ(edit->text(), "Melody");
    EXPECT_TRUE(window.notices.empty());
    EXPECT_EQ(window.mouse, (std::vector<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));

    // Editing on but not editing: a right click and a double click reach the parent too.
    edit->SetEditEnabled(true);
    window.mouse.clear();
    QTest::mouseClick(edit, Qt::RightButton);
    EXPECT_EQ(window.mouse, (std::vector<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));
}

TEST(EditControlsScreenshotTest, TheSmallControlsTogether)
{
    QWidget sheet;
    auto* form = new QFormLayout(&sheet);
    auto* spin = new MCSpinEdit;
    spin->InitWindow(MCSpinEdit::kVisibleSpin);
    spin->SetRange(1, 999);
    spin->SetValue(120);
    form->addRow("Spin edit:", spin);
    auto* indeterminate = new MCSpinEdit;
    indeterminate->InitWindow(MCSpinEdit::kVisibleSpin);
    indeterminate->SetIndeterminate(true);
    form->addRow("Indeterminate:", indeterminate);
    auto* shown = new MCStaticEdit;
    shown->setText("Melody");
    form->addRow("Static edit:", shown);
    auto* editing = new MCStaticEdit;
    editing->setText("Bass line");
    form->addRow("Editing:", editing);
    auto* box = new MCCheckBox;
    box->setText("&Loop");
    box->SetIndeterminate(true);
    box->setCheckState(Qt::PartiallyChecked);
    form->addRow("Check box:", box);
    auto* well = new ColorWellButton;
    well->SetColor(0x2060C0);
    form->addRow("Colour well:", well);
    QMenu menu;
    menu.addAction("Major");
    auto* options = new MCMenuButton;
    options->setText("Options");
    options->SetMenu(&menu);
    form->addRow("Menu button:", options);
    sheet.show();
    // Editing is switched on after show, so the screenshot shows this one static edit in its
    // editing look.
    editing->SetEditing(true);
    EXPECT_FALSE(widgettest::saveScreenshot(sheet, "edit-controls").empty());
}

}  // namespace
