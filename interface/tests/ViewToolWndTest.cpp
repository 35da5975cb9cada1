/*
 * Tests for the tool-window classes and the tooltip helpers they share. Tip and help text come
 * from a string table that ToolStrings registers for each test. Hit testing walks a window's
 * children by their item ids. MCToolWnd and MCDialogBar are checked for placement, saved
 * positions, docking areas, layout modes, help contexts, key forwarding and tips. Each window test
 * gets its own ProfileFolder, so positions written with SaveIntPreference and read back with
 * LoadIntPreference start empty and stay within the test.
 */
#include "interface/tests/WidgetTestSupport.h"

#include "interface/views/MCDialogBar.h"
#include "interface/views/MCToolWnd.h"
#include "interface/views/ToolTipProtocol.h"
#include "notabase/prefs/Preferences.h"
#include "platform/core/Resources.h"
#include "platform/core/Trace.h"
#include "platform/ui/dialog/ItemId.h"
#include "platform/ui/dialog/ModalHooks.h"

#include <QAction>
#include <QMainWindow>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Eighty characters is the first length refused as a tip.
const std::string kLong(80, 'x');
// Seventy-nine characters is the longest length still accepted, one under the limit.
const std::string kJustShort(79, 'y');
// Text before the first newline is the prompt that help shows, and text after it is the tip. An
// entry with no newline, such as 5002 or 5100, serves as both. 5006 has a prompt and an empty tip,
// and 5100 is the caption given to tool windows.
const plat::Resources::Entry kStrings[] = {
    {5001, "Plays the piece\nPlay"},
    {5002, "Tempo"},
    {5003, kLong},
    {5004, kJustShort},
    {5005, "First\nSecond\nThird"},
    {5006, "Prompt only\n"},
    {5100, "Tools"},
};

// Members are built in declaration order, so the table is registered before the switch selects its
// module. Both last for the life of the object.
class ToolStrings {
public:
    ToolStrings() : m_registration("ViewToolTest", kStrings), m_switch("ViewToolTest") {}

private:
    plat::Resources::Registration m_registration;
    plat::Resources::ModuleSwitch m_switch;
};

// Only the first newline splits the text: 5005 yields "Second\nThird". 5006 yields an empty string
// rather than no tip. 5003 is refused for its length, 5999 is not in the table, and 0 yields
// nothing without a trace line.
TEST(ViewToolTipTest, TheTipIsTheTextAfterTheFirstNewlineAndShorterThan80)
{
    ToolStrings strings;
    struct Case {
        int id;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {5001, "Play"}, {5002, "Tempo"},          {5003, std::nullopt}, {5004, kJustShort},
        {5005, "Second\nThird"}, {5006, ""}, {5999, std::nullopt}, {0, std::nullopt},
    };
    std::vector<std::string> traced;
    // setTraceSink returns the sink it replaced, and the test restores it afterwards so later
    // tests keep tracing as before.
    const plat::TraceSink previous = plat::setTraceSink([&](std::string_view line) { traced.emplace_back(line); });
    for (const Case& c : cases) {
        // Labels any failure inside the loop with the id being checked.
        SCOPED_TRACE(c.id);
        EXPECT_EQ(tooltips::ToolTipText(c.id), c.want);
    }
    plat::setTraceSink(previous);
    // The two refusals say why; id 0 is no tool at all.
    EXPECT_EQ(traced, (std::vector<std::string>{"Tooltip for string ID 5003 too long -- must be 80 chars",
                                                "Tool string for ID 5999 not found"}));
}

// The 200 by 100 window is split into four 100 by 50 quarters: a static label top left, a button
// top right, an edit bottom left and a hidden edit bottom right. A small button overlaps the
// edit's lower right corner.
TEST(ViewToolTipTest, StaticsAndHiddenControlsAreNeverHit)
{
    QWidget window;
    window.resize(200, 100);
    auto* label = new QLabel("Tempo", &window);
    label->setGeometry(0, 0, 100, 50);
    plat::ui::setItemId(label, tooltips::kStaticId);
    auto* button = new QPushButton("Play", &window);
    button->setGeometry(100, 0, 100, 50);
    plat::ui::setItemId(button, 5001);
    auto* edit = new QLineEdit(&window);
    edit->setGeometry(0, 50, 100, 50);
    plat::ui::setItemId(edit, 0x15002);  // only the low 16 bits count
    auto* hidden = new QLineEdit(&window);
    hidden->setGeometry(100, 50, 100, 50);
    plat::ui::setItemId(hidden, 5004);
    auto* over = new QPushButton("Over", &window);  // created last: above the edit
    over->setGeometry(80, 80, 20, 20);
    plat::ui::setItemId(over, 5006);
    window.show();
    // It is hidden only after the window is shown, so the point (150, 70) on it returns -1.
    hidden->hide();

    tooltips::ToolInfo info;
    // This point lies on the label, whose static id is never reported.
    EXPECT_EQ(tooltips::ToolHitTest(&window, QPoint(10, 10), &info), -1);
    EXPECT_EQ(tooltips::ToolHitTest(&window, QPoint(150, 70), &info), -1);
    EXPECT_EQ(tooltips::ToolHitTest(&window, QPoint(150, 10), &info), 5001);
    EXPECT_EQ(info.tool, button);
    EXPECT_FALSE(info.notButton);
    // The id 0x15002 comes back as 0x5002. Unlike a push button, the edit is flagged notButton.
    EXPECT_EQ(tooltips::ToolHitTest(&window, QPoint(10, 60), &info), 0x5002);
    EXPECT_EQ(info.tool, edit);
    EXPECT_TRUE(info.notButton);
    // The point lies on both the edit and the later button, and the later one wins. A null info
    // pointer is accepted and the id is still returned.
    EXPECT_EQ(tooltips::ToolHitTest(&window, QPoint(90, 90), nullptr), 5006);
}

// Each window test gets a fresh profile folder and the string table for its whole run.
class ViewToolWindowTest : public testing::Test {
protected:
    widgettest::ProfileFolder profile;
    ToolStrings strings;
};

// With no usable stored place, the tool sits inside the owner's top right corner. x is the owner's
// frame right edge less kFrameWidth, less the tool's own frame width, less kEdge. y is the owner's
// frame top plus kEdge.
TEST_F(ViewToolWindowTest, TheDefaultPositionIsTheStoredOneOrInsideTheOwnersTopRightCorner)
{
    QWidget owner;
    owner.setGeometry(1500, 40, 400, 300);
    owner.show();
    MCToolWnd tool(&owner);
    tool.resize(120, 90);
    const QRect frame = owner.frameGeometry();
    const QPoint corner(frame.x() + frame.width() - MCToolWnd::kFrameWidth - tool.frameGeometry().width() -
                            MCToolWnd::kEdge,
                        frame.y() + MCToolWnd::kEdge);
    EXPECT_EQ(tool.GetDefaultPosition("Tool"), corner);
    SaveIntPreference("Tool", "x", 300);  // "y" missing
    EXPECT_EQ(tool.GetDefaultPosition("Tool"), corner);
    // A stored y of -1 counts as no stored place, just as a missing one does.
    SaveIntPreference("Tool", "y", -1);
    EXPECT_EQ(tool.GetDefaultPosition("Tool"), corner);
    SaveIntPreference("Tool", "y", 200);
    EXPECT_EQ(tool.GetDefaultPosition("Tool"), QPoint(300, 200));

    // Without an owner there is no corner to measure from, so the origin is returned.
    MCToolWnd orphan;
    EXPECT_EQ(orphan.GetDefaultPosition("Other"), QPoint(0, 0));

    // Stored positions beyond any screen are held to the screen's coordinates.
    constexpr int limit = kScreenCoordinateLimit;
    const struct {
        int x, y;
        QPoint expected;
    } hostile[] = {
        {INT_MAX, INT_MAX, {limit, limit}},
        {INT_MIN, INT_MIN, {-limit, -limit}},
        {INT_MAX, 10, {limit, 10}},
    };
    // Each coordinate is clamped to plus or minus kScreenCoordinateLimit on its own. In the last
    // case only x is clamped and y stays 10.
    for (const auto& c : hostile) {
        SaveIntPreference("Tool", "x", c.x);
        SaveIntPreference("Tool", "y", c.y);
        EXPECT_EQ(tool.GetDefaultPosition("Tool"), c.expected) << c.x << "," << c.y;
    }
}

TEST_F(ViewToolWindowTest, FloatsWhereItWasSavedAndCaptionsItselfFromItsString)
{
    QWidget frame;
    frame.setGeometry(100, 100, 600, 400);
    frame.show();
    {
        MCToolWnd tool(&frame);
        // InitToolLayout captions the tool from string 5100 and makes it a floating top-level
        // window that stays hidden until LoadPrefs shows it. With an empty body its fixed layout
        // is 100 by 100.
        ASSERT_TRUE(tool.InitToolLayout(&frame, 5100));
        EXPECT_EQ(tool.windowTitle(), "Tools");
        EXPECT_TRUE(tool.isWindow());
        EXPECT_TRUE(tool.isFloating());
        EXPECT_FALSE(tool.isVisible());
        EXPECT_EQ(tool.CalcFixedLayout(true, true), QSize(100, 100));
        tool.LoadPrefs("Tool");
        EXPECT_TRUE(tool.isVisible());
        tool.move(250, 260);
        // SavePrefs stores the frame's top left corner as x and y under the given section.
        tool.SavePrefs("Tool");
        tool.setParent(nullptr);
    }
    EXPECT_EQ(LoadIntPreference("Tool", "x", -1), 250);
    EXPECT_EQ(LoadIntPreference("Tool", "y", -1), 260);

    // A second tool loading the same section is placed at the saved corner.
    MCToolWnd again(&frame);
    again.InitToolLayout(&frame, 5100);
    again.LoadPrefs("Tool");
    EXPECT_EQ(again.frameGeometry().topLeft(), QPoint(250, 260));
    again.setParent(nullptr);

    // This tool never went through InitToolLayout, so LoadPrefs leaves it hidden.
    MCToolWnd loose(&frame);  // no parent: stays as it is
    loose.LoadPrefs("Tool");
    EXPECT_FALSE(loose.isVisible());
}

// Under a window manager that takes a new window into a frame of its own, the display may
// report the window at the screen's corner as it is shown, before the frame is in place, and
// send nothing when the frame then goes where the window was put. The tool window stays where
// it was put and keeps that place; a move once it is on the screen is the user's and is kept.
TEST_F(ViewToolWindowTest, APlaceReportedBeforeItIsOnTheScreenIsNotKept)
{
    // An application-wide filter stands in for the window manager. When the tool's native window
    // is shown, it moves that window to (0, 0). It returns false so the Show event still reaches
    // the tool. The filter is installed in the constructor and removed in the destructor, and
    // copying is deleted.
    class ShownAtCorner : public QObject {
    public:
        explicit ShownAtCorner(MCToolWnd& tool) : m_tool(tool) { qApp->installEventFilter(this); }
        ~ShownAtCorner() override { qApp->removeEventFilter(this); }
        ShownAtCorner(const ShownAtCorner&) = delete;
        ShownAtCorner& operator=(const ShownAtCorner&) = delete;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && watched == m_tool.windowHandle())
                m_tool.windowHandle()->setPosition(0, 0);
            return false;
        }

    private:
        MCToolWnd& m_tool;
    };

    QWidget frame;
    frame.setGeometry(100, 100, 600, 400);
    frame.show();
    SaveIntPreference("Tool", "x", 250);
    SaveIntPreference("Tool", "y", 260);
    MCToolWnd tool(&frame);
    tool.InitToolLayout(&frame, 5100);
    {
        const ShownAtCorner report(tool);
        tool.LoadPrefs("Tool");
        // Delivers the Show event, so the filter's move to the corner happens before the filter is
        // removed at the end of the block.
        QApplication::processEvents();
    }
    // The corner report came before the window was on the screen, so the saved place 250, 260 is
    // kept and saved again.
    EXPECT_EQ(tool.frameGeometry().topLeft(), QPoint(250, 260));
    tool.SavePrefs("Tool");
    EXPECT_EQ(LoadIntPreference("Tool", "x", -1), 250);
    EXPECT_EQ(LoadIntPreference("Tool", "y", -1), 260);

    tool.windowHandle()->setPosition(300, 320);
    QApplication::processEvents();
    const QPoint moved = tool.frameGeometry().topLeft();
    // Stops the test if the platform ignored the move; otherwise the saved values below would
    // prove nothing.
    ASSERT_NE(moved, QPoint(250, 260));
    tool.SavePrefs("Tool");
    EXPECT_EQ(LoadIntPreference("Tool", "x", -1), moved.x());
    EXPECT_EQ(LoadIntPreference("Tool", "y", -1), moved.y());
    tool.setParent(nullptr);
}

// A tool accepts docking only in the areas passed to EnableDocking. With none enabled, every
// DockControlBar call fails and the tool stays floating. setFloating(false) does not dock it
// either, although the frame still lists it among its docks in the right area.
TEST_F(ViewToolWindowTest, DocksOnlyInTheAreasItAllows)
{
    QMainWindow frame;
    frame.setCentralWidget(new QWidget);
    frame.resize(800, 600);
    frame.show();

    // A floating tool (the inspector, the palette): no area takes it, and put back by its
    // caption it floats again.
    auto* floating = new MCToolWnd(&frame);
    ASSERT_TRUE(floating->InitToolLayout(&frame, 5100));
    floating->LoadPrefs("Floating");
    EXPECT_EQ(floating->GetDockingAreas(), Qt::NoDockWidgetArea);
    for (Qt::DockWidgetArea area : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea,
                                    Qt::BottomDockWidgetArea})
        EXPECT_FALSE(floating->DockControlBar(area)) << area;
    EXPECT_TRUE(floating->isFloating());
    EXPECT_EQ(floating->DockedArea(), Qt::NoDockWidgetArea);
    floating->setFloating(false);
    EXPECT_TRUE(floating->isFloating());
    EXPECT_EQ(frame.dockWidgetArea(floating), Qt::RightDockWidgetArea) << "known to the frame among its docks";

    // The mixer's kind: the bottom only.
    auto* bottom = new MCToolWnd(&frame);
    ASSERT_TRUE(bottom->InitToolLayout(&frame, 5100));
    // Only the bottom area is allowed, so a request for the top fails and the tool keeps floating.
    bottom->EnableDocking(Qt::BottomDockWidgetArea);
    EXPECT_FALSE(bottom->DockControlBar(Qt::TopDockWidgetArea));
    EXPECT_TRUE(bottom->isFloating());
    EXPECT_TRUE(bottom->DockControlBar(Qt::BottomDockWidgetArea));
    // The tool leaves floating state only once it is shown after DockControlBar. It then becomes a
    // child of the frame rather than a window.
    bottom->show();
    EXPECT_FALSE(bottom->isFloating());
    EXPECT_EQ(bottom->DockedArea(), Qt::BottomDockWidgetArea);
    EXPECT_FALSE(bottom->isWindow());
    EXPECT_GT(bottom->y(), frame.centralWidget()->y()) << "below the frame's client";
    // Docked it has no floating position to keep.
    bottom->SavePrefs("Bottom");
    // -1 is the default read back, so nothing was written while docked.
    EXPECT_EQ(LoadIntPreference("Bottom", "x", -1), -1);
    // Its area taken away, it floats.
    bottom->EnableDocking(Qt::TopDockWidgetArea);
    EXPECT_TRUE(bottom->isFloating());
}

TEST_F(ViewToolWindowTest, ItsSizeIsTheLayoutItAsksForWhereItLies)
{
    // Records each layout mode it is asked for. Docked horizontally it takes the offered length,
    // and otherwise it takes a fixed 300 by 90.
    class Strip : public MCToolWnd {
    public:
        QSize CalcDynamicLayout(int length, unsigned mode) const override
        {
            modes.push_back(mode);
            return (mode & LM_HORZDOCK) ? QSize(length, 90) : QSize(300, 90);
        }
        mutable std::vector<unsigned> modes;
    };
    QMainWindow frame;
    frame.setCentralWidget(new QWidget);
    auto* strip = new Strip;
    strip->InitToolLayout(&frame, 5100);
    strip->EnableDocking(Qt::BottomDockWidgetArea);
    // The body's size hint comes from CalcDynamicLayout. While floating, the mode includes
    // LM_MRUWIDTH.
    EXPECT_EQ(strip->Body()->sizeHint(), QSize(300, 90));
    EXPECT_TRUE(strip->modes.back() & MCToolWnd::LM_MRUWIDTH) << "floating";
    strip->DockControlBar(Qt::BottomDockWidgetArea);
    // The size hint is read only to trigger a fresh layout query in the docked mode.
    strip->Body()->sizeHint();
    // Docked at the bottom, the mode is exactly LM_HORZ with LM_HORZDOCK and no other flags.
    EXPECT_EQ(strip->modes.back(), unsigned(MCToolWnd::LM_HORZ | MCToolWnd::LM_HORZDOCK));
}

TEST_F(ViewToolWindowTest, HelpShowsTheStatusTextOfItsContext)
{
    std::vector<std::string> shown;
    plat::ui::ModalHooks::Hooks hooks;
    hooks.help = [&](const std::string& context) { shown.push_back(context); };
    // Replaces the help hook for this scope, so each context help shows is recorded instead of
    // opened.
    plat::ui::ModalHooks::Scoped scope(hooks);
    QWidget frame;
    MCToolWnd tool(&frame);
    // Before InitToolLayout the tool has no id. Its hit test gives 0, and OnCommandHelp(0) reports
    // 0 and shows nothing.
    EXPECT_EQ(tool.OnHelpHitTest(), 0u) << "no id, no context";
    EXPECT_EQ(tool.OnCommandHelp(0), 0);
    EXPECT_TRUE(shown.empty());
    tool.InitToolLayout(&frame, 5001);
    // The help context is the tool's id plus 0x20000.
    EXPECT_EQ(tool.OnHelpHitTest(), 5001u + 0x20000u);
    EXPECT_EQ(tool.OnCommandHelp(0), 1);
    // A nonzero argument names the context to show. For 5005 that is "First", the text before the
    // string's first newline.
    EXPECT_EQ(tool.OnCommandHelp(5005 + 0x20000), 1) << "a context the request names";
    // F1 asks for the window's own.
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(&tool, &f1);
    // The first and last entries come from the tool's own context and the middle one from the
    // named context. Each is the part of the string before its first newline.
    EXPECT_EQ(shown, (std::vector<std::string>{"Plays the piece", "First", "Plays the piece"}));
    // A context without a string shows the caption.
    plat::ui::setItemId(&tool, 5999);
    tool.setWindowTitle("Mixer");
    tool.OnCommandHelp(0);
    EXPECT_EQ(shown.back(), "Mixer");
    tool.setParent(nullptr);
}

TEST_F(ViewToolWindowTest, TipsAreFoundOnTheBody)
{
    QWidget frame;
    MCToolWnd tool(&frame);
    tool.InitToolLayout(&frame, 5100);
    tool.resize(300, 200);
    tool.show();
    auto* button = new QPushButton("Play", tool.Body());
    plat::ui::setItemId(button, 5001);
    button->setGeometry(10, 10, 80, 24);
    button->show();
    const QPoint at = button->mapTo(&tool, QPoint(5, 5));
    // The event goes to the tool, yet the tip is found on the button inside its body, at a point
    // mapped into the tool's coordinates.
    QHelpEvent help(QEvent::ToolTip, at, tool.mapToGlobal(at));
    QApplication::sendEvent(&tool, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Play");
    // Hides the tip so a later test does not start with one visible.
    QToolTip::hideText();
    tool.setParent(nullptr);
}

class KeyLog : public QWidget {
public:
    std::vector<int> keys;

protected:
    // Logs the key code combined with the modifier flags, so Alt+F is recorded as Key_F |
    // AltModifier.
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key() | event->modifiers().toInt()); }
};

// Keys the tool receives go to its owner only when a modifier such as Alt accompanies a real key.
// Alt pressed alone and unmodified keys stay with the tool.
TEST_F(ViewToolWindowTest, SystemKeysGoToTheOwnerButAltAloneStays)
{
    KeyLog owner;
    owner.setFocusPolicy(Qt::StrongFocus);
    MCToolWnd tool(&owner);
    auto press = [](QWidget* to, int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(to, &event);
    };
    press(&tool, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(owner.keys.empty());
    press(&tool, Qt::Key_F, Qt::AltModifier);
    press(&tool, Qt::Key_X, Qt::NoModifier);
    EXPECT_EQ(owner.keys, std::vector<int>{int(Qt::Key_F) | int(Qt::AltModifier)});

    // Pressing Alt+F here only shows that an owner-less tool accepts the key.
    MCToolWnd orphan;  // no owner: nothing to hand it to, and nothing breaks
    press(&orphan, Qt::Key_F, Qt::AltModifier);
}

// Shortcuts of the frame given to InitToolLayout, not of the owner, are tried first. A key they
// take does not reach the owner.
TEST_F(ViewToolWindowTest, TheFramesShortcutsActFirst)
{
    QWidget frame;
    auto* play = new QAction("Play", &frame);
    play->setShortcut(QKeySequence(Qt::Key_Space));
    auto* menu = new QAction("File", &frame);
    menu->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F));
    int played = 0, opened = 0;
    QObject::connect(play, &QAction::triggered, [&] { ++played; });
    QObject::connect(menu, &QAction::triggered, [&] { ++opened; });
    KeyLog owner;
    MCToolWnd tool(&owner);
    tool.InitToolLayout(&frame, 5100);
    auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&tool, &event);
    };
    press(Qt::Key_Space, Qt::NoModifier);
    press(Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(played, 1);
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(owner.keys.empty());  // taken by the shortcut, not passed on
    // Once the action is disabled, the shortcut no longer takes Alt+F, so the key falls through to
    // the owner.
    menu->setEnabled(false);
    press(Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(owner.keys.size(), 1u);
    tool.setParent(nullptr);
}

TEST_F(ViewToolWindowTest, ADialogBarKeepsItsSizeAndCaptionsItselfFromItsString)
{
    // InitBar sets the bar's fixed size and adds a hidden button with id 5001. filled shows
    // whether Create called it.
    class PlayBar : public MCDialogBar {
    public:
        void InitBar() override
        {
            m_sizeDefault = QSize(240, 32);
            auto* button = new QPushButton("Play", this);
            plat::ui::setItemId(button, 5001);
            button->hide();
            filled = true;
        }
        bool filled = false;
    };
    QWidget frame;
    PlayBar bar;
    // Create calls InitBar, parents the bar to the frame and captions it from string 5100.
    ASSERT_TRUE(bar.Create(&frame, 5100));
    EXPECT_TRUE(bar.filled);
    EXPECT_EQ(bar.parentWidget(), &frame);
    EXPECT_EQ(bar.windowTitle(), "Tools");
    EXPECT_EQ(bar.CalcFixedLayout(true, true), QSize(240, 32));
    // The length and mode are ignored, and the default size is returned.
    EXPECT_EQ(bar.CalcDynamicLayout(1000, 0), QSize(240, 32));
    EXPECT_EQ(bar.OnHelpHitTest(), 5100 + 0x20000);
    {
        // Help shows the status text of the bar's context, or of the one asked for.
        std::vector<std::string> shown;
        plat::ui::ModalHooks::Hooks hooks;
        hooks.help = [&](const std::string& context) { shown.push_back(context); };
        plat::ui::ModalHooks::Scoped scope(hooks);
        // String 5100 has no newline, so the whole string "Tools" is shown for the bar's own
        // context.
        EXPECT_EQ(bar.OnCommandHelp(0), 1);
        EXPECT_EQ(bar.OnCommandHelp(5001 + 0x20000), 1);
        PlayBar bare;
        // This bar was never created, so it has no id and OnCommandHelp shows nothing.
        EXPECT_EQ(bare.OnCommandHelp(0), 0) << "a bar without an id has no context";
        EXPECT_EQ(shown, (std::vector<std::string>{"Tools", "Plays the piece"}));
    }
    frame.show();
    auto* button = plat::ui::item<QPushButton>(&bar, 5001);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isVisible());
    // Shows the children that InitBar left hidden.
    bar.ShowChildren(0);
    EXPECT_TRUE(button->isVisible());

    button->setGeometry(10, 4, 80, 24);
    auto tipAt = [&](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, bar.mapToGlobal(at));
        QApplication::sendEvent(&bar, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The button covers x 10 to 90 and y 4 to 28, so (20, 10) is on it and gets string 5001's tip.
    EXPECT_EQ(tipAt(QPoint(20, 10)), "Play");
    // The point (200, 10) lies on no child, so no tip is shown and false is returned.
    EXPECT_FALSE(tooltips::ShowToolTip(&bar, QPoint(200, 10), bar.mapToGlobal(QPoint(200, 10))));
    widgettest::saveScreenshot(bar, "ViewDialogBar");
}

}  // namespace
