// The whole program in a virtual display with a window manager, its document windows reached
// as a user reaches them: by the keys pressed on the keyboard (Ctrl+F6 and Ctrl+Tab to the
// next window, with Shift to the previous), whether the windows fill the area or not, and by
// the Window menu, which lists them numbered with the one in front checked. While the one in
// front fills the area, the main window's title names it. The program runs in this process,
// from a folder of its own that holds what lies beside the installed program and the test
// view plug-in. Skipped where Xvfb or the window manager is not installed.

#include "app/core/AppCommandIds.h"
#include "app/frame/CClientWnd.h"
#include "app/frame/CMainFrame.h"
#include "app/program/CMainApp.h"
#include "app/program/CQuavixApplication.h"
#include "app/tests/WindowManager.h"
#include "app/tests/program/InProcessProgramTest.h"
#include "interface/views/MCToolWnd.h"
#include "platform/core/Paths.h"
#include "platform/ui/command/CommandActions.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifndef QUAVIX_SCREENSHOT_DIR
#define QUAVIX_SCREENSHOT_DIR "screenshots"
#endif

// In a sanitizer build: the desktop bus library that the display connection brings keeps a
// buffer to the end, which is not the program's to free.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace fs = std::filesystem;

namespace {

class DocumentWindowsProgramTest : public InProcessProgramTest {
protected:
    void SetUp() override
    {
        if (!WindowManager::Installed())
            GTEST_SKIP() << "the window manager or xdotool is not installed (scripts/setup-deps.sh installs them)";
        UseFoldersAndStartDisplay("/tmp/quavix-windows-XXXXXX");
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_manager.Start(m_display, m_dir / "desktop")) << "the window manager did not come up\n"
                                                                 << m_manager.Output();
    }

    // count documents in the user's files, made from the installed templates in turn.
    std::vector<std::string> Documents(int count) const
    {
        const fs::path templates = fs::path(plat::paths::programFolder()) / "Templates";
        const char* made[] = {"Piano.kvt", "String Quartet.kvt", "Rock Band.kvt"};
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            const fs::path path = m_dir / "files" / ("doc" + std::to_string(i + 1) + ".kvd");
            fs::copy(templates / made[i % 3], path);
            paths.push_back(path.string());
        }
        return paths;
    }

    // Starts the program on files and waits until each has its window, the main window in
    // front with the keyboard.
    void Start(CMainApp& app, size_t files)
    {
        ASSERT_TRUE(app.InitInstance());
        ASSERT_TRUE(RunUntil([&] { return app.Template()->GetDocuments().size() == files && Windows(app).size() == files; }))
            << "the files did not open";
        app.Frame()->activateWindow();
        ASSERT_TRUE(RunUntil([&] {
            const auto focus = m_manager.Focused();
            return QApplication::activeWindow() == app.Frame() && focus && !focus->dialog;
        })) << "the main window has not the keyboard";
    }

    static std::vector<QMdiSubWindow*> Windows(const CMainApp& app)
    {
        std::vector<QMdiSubWindow*> windows;
        for (QMdiSubWindow* window : app.Frame()->Client()->subWindowList(QMdiArea::CreationOrder)) {
            if (window->isVisible())
                windows.push_back(window);
        }
        return windows;
    }

    static QMdiSubWindow* Active(const CMainApp& app) { return app.Frame()->Client()->activeSubWindow(); }

    // Every window filled the area, or none did; the one in front has the keyboard.
    static void SetFilling(CMainApp& app, bool fill)
    {
        QMdiSubWindow* front = Active(app);
        ASSERT_NE(front, nullptr);
        if (fill) {
            front->showMaximized();
        } else {
            for (QMdiSubWindow* window : Windows(app))
                window->showNormal();
            app.Frame()->Client()->setActiveSubWindow(front);
        }
        ASSERT_TRUE(RunUntil([&] { return Active(app) == front && front->isMaximized() == fill; }));
    }

    // The main window's title as the program sets it and as the window manager shows it.
    void ExpectTitle(const CMainApp& app, const std::string& expected)
    {
        EXPECT_EQ(app.Frame()->windowTitle().toStdString(), expected);
        std::optional<WindowManager::Focus> focus;
        EXPECT_TRUE(RunUntil([&] {
            focus = m_manager.Focused();
            return focus && focus->title == expected;
        }, 5000)) << "the window manager shows " << (focus ? focus->title : std::string("no window"));
    }

    static std::string TitleFor(const QMdiSubWindow* front, bool fill)
    {
        return fill ? "Quavix - [" + front->windowTitle().toStdString() + "]" : std::string("Quavix");
    }

    // Presses keys on the keyboard and waits until the window of index in windows is in front.
    void PressTo(CMainApp& app, const std::string& keys, const std::vector<QMdiSubWindow*>& windows, size_t index)
    {
        ASSERT_TRUE(m_manager.Press(keys));
        EXPECT_TRUE(RunUntil([&] { return Active(app) == windows[index]; }, 10000))
            << keys << " brought window " << IndexOf(windows, Active(app)) + 1 << " to the front, not " << index + 1;
    }

    static size_t IndexOf(const std::vector<QMdiSubWindow*>& windows, const QMdiSubWindow* window)
    {
        return size_t(std::find(windows.begin(), windows.end(), window) - windows.begin());
    }

    static QMenu* WindowMenu(const CMainApp& app)
    {
        for (QAction* action : app.Frame()->menuBar()->actions()) {
            if (action->text() == "&Window")
                return action->menu();
        }
        return nullptr;
    }

    // The document entries of the Window menu: their texts, and which ones are checked.
    static std::vector<std::string> Entries(const CMainApp& app, std::vector<bool>& checked)
    {
        const QMenu* menu = WindowMenu(app);
        std::vector<std::string> texts;
        checked.clear();
        for (uint32_t id = AppCommandIds::FirstWindowEntry; id <= AppCommandIds::LastWindowEntry; ++id) {
            const QAction* action = app.Actions()->find(id);
            if (!action || !menu || !menu->actions().contains(action))
                break;
            texts.push_back(action->text().toStdString());
            checked.push_back(action->isCheckable() && action->isChecked());
        }
        return texts;
    }

    // Opens the Window menu from the keyboard and waits until it shows.
    void OpenWindowMenu(const CMainApp& app)
    {
        QMenu* menu = WindowMenu(app);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(m_manager.Press("alt+w"));
        ASSERT_TRUE(RunUntil([&] { return menu->isVisible(); }, 10000)) << "Alt+W did not open the Window menu";
        Run(300);
    }

    void Screenshot(const std::string& name)
    {
        fs::create_directories(QUAVIX_SCREENSHOT_DIR);
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        EXPECT_TRUE(shot.save(QString::fromStdString((fs::path(QUAVIX_SCREENSHOT_DIR) / name).string())));
    }

    WindowManager m_manager;
};

TEST_F(DocumentWindowsProgramTest, TwoDocumentsSwitchByTheKeysAndTheWindowMenuFillingTheAreaOrNot)
{
    CQuavixApplication application(s_argc, s_argv);
    CMainApp app(Documents(2));
    ASSERT_NO_FATAL_FAILURE(Start(app, 2));
    const std::vector<QMdiSubWindow*> windows = Windows(app);
    struct Key {
        const char* keys;
        int step;
    };
    const Key keys[] = {{"ctrl+F6", 1}, {"ctrl+shift+F6", -1}, {"ctrl+Tab", 1}, {"ctrl+shift+Tab", -1},
                        {"ctrl+F6", 1}, {"ctrl+Tab", 1}};
    for (const bool fill : {true, false}) {
        SCOPED_TRACE(fill ? "the windows fill the area" : "the windows are side by side");
        ASSERT_NO_FATAL_FAILURE(SetFilling(app, fill));
        ExpectTitle(app, TitleFor(Active(app), fill));
        for (const Key& key : keys) {
            SCOPED_TRACE(key.keys);
            const size_t from = IndexOf(windows, Active(app));
            ASSERT_LT(from, windows.size());
            ASSERT_NO_FATAL_FAILURE(PressTo(app, key.keys, windows, (from + windows.size() + key.step) % windows.size()));
            EXPECT_EQ(Active(app)->isMaximized(), fill) << "the window in front fills the area as the last one did";
            ExpectTitle(app, TitleFor(Active(app), fill));
        }

        // The Window menu lists both, the one in front checked; its number brings the other.
        ASSERT_NO_FATAL_FAILURE(OpenWindowMenu(app));
        std::vector<bool> checked;
        const std::vector<std::string> entries = Entries(app, checked);
        const size_t front = IndexOf(windows, Active(app));
        ASSERT_EQ(entries.size(), 2u);
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i], "&" + std::to_string(i + 1) + " " + windows[i]->windowTitle().toStdString());
            EXPECT_EQ(checked[i], i == front) << entries[i];
        }
        Screenshot(fill ? "window-menu-two-filling.png" : "window-menu-two-side-by-side.png");
        const size_t other = 1 - front;
        ASSERT_NO_FATAL_FAILURE(PressTo(app, std::to_string(other + 1), windows, other));
        EXPECT_TRUE(RunUntil([&] { return !WindowMenu(app)->isVisible(); }, 10000));
        EXPECT_EQ(Active(app)->isMaximized(), fill);
        ExpectTitle(app, TitleFor(Active(app), fill));
    }

    // Closing the window in front while it fills the area brings the other, filling it, and
    // the title follows; with the last one closed the title is the program's alone.
    ASSERT_NO_FATAL_FAILURE(SetFilling(app, true));
    const QMdiSubWindow* remaining = windows[1 - IndexOf(windows, Active(app))];
    ASSERT_TRUE(app.Router().execute(AppCommandIds::CloseWindow));
    ASSERT_TRUE(RunUntil([&] { return Active(app) == remaining; }, 10000));
    EXPECT_TRUE(Active(app)->isMaximized());
    ExpectTitle(app, TitleFor(remaining, true));
    ASSERT_TRUE(app.Router().execute(AppCommandIds::CloseWindow));
    ASSERT_TRUE(RunUntil([&] { return app.Template()->GetDocuments().empty(); }, 10000));
    ExpectTitle(app, "Quavix");
    Quit(app);
}

TEST_F(DocumentWindowsProgramTest, TenDocumentsAreEachReachedInTurnAndFromTheWindowMenu)
{
    CQuavixApplication application(s_argc, s_argv);
    CMainApp app(Documents(10));
    ASSERT_NO_FATAL_FAILURE(Start(app, 10));
    const std::vector<QMdiSubWindow*> windows = Windows(app);
    ASSERT_NO_FATAL_FAILURE(SetFilling(app, true));
    const size_t start = IndexOf(windows, Active(app));
    ASSERT_LT(start, windows.size());

    // Forwards through every window and round to the first again, then backwards.
    for (size_t i = 1; i <= windows.size(); ++i) {
        SCOPED_TRACE("Ctrl+F6 number " + std::to_string(i));
        ASSERT_NO_FATAL_FAILURE(PressTo(app, i % 2 ? "ctrl+F6" : "ctrl+Tab", windows, (start + i) % windows.size()));
        EXPECT_TRUE(Active(app)->isMaximized());
        ExpectTitle(app, TitleFor(Active(app), true));
    }
    for (size_t i = 1; i <= windows.size(); ++i) {
        SCOPED_TRACE("Ctrl+Shift+Tab number " + std::to_string(i));
        ASSERT_NO_FATAL_FAILURE(PressTo(app, i % 2 ? "ctrl+shift+Tab" : "ctrl+shift+F6", windows,
                                        (start + windows.size() * 2 - i) % windows.size()));
    }

    // All ten are listed: the first nine by their digit, the tenth after them.
    ASSERT_NO_FATAL_FAILURE(OpenWindowMenu(app));
    std::vector<bool> checked;
    const std::vector<std::string> entries = Entries(app, checked);
    ASSERT_EQ(entries.size(), windows.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string number = i < 9 ? "&" + std::to_string(i + 1) : std::to_string(i + 1);
        EXPECT_EQ(entries[i], number + " " + windows[i]->windowTitle().toStdString());
        EXPECT_EQ(checked[i], i == start) << entries[i];
    }
    Screenshot("window-menu-ten.png");
    // The last entry, reached from the top by the up arrow.
    ASSERT_TRUE(m_manager.Press("Up"));
    ASSERT_NO_FATAL_FAILURE(PressTo(app, "Return", windows, 9));
    EXPECT_TRUE(Active(app)->isMaximized());
    ExpectTitle(app, TitleFor(windows[9], true));
    OpenWindowMenu(app);
    ASSERT_NO_FATAL_FAILURE(PressTo(app, "4", windows, 3));
    ExpectTitle(app, TitleFor(windows[3], true));
    Screenshot("window-ten-filling-title.png");
    Quit(app);
}

// A style whose document windows keep their own title bar when they fill the area (as some
// desktops' styles do): the main window's title still names the one in front.
TEST_F(DocumentWindowsProgramTest, TheTitleNamesTheDocumentInFrontWhateverTheStyle)
{
    class TitleBarStyle : public QProxyStyle {
    public:
        int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                      QStyleHintReturn* answer) const override
        {
            if (hint == SH_Workspace_FillSpaceOnMaximize)
                return 1;
            return QProxyStyle::styleHint(hint, option, widget, answer);
        }
    };
    CQuavixApplication application(s_argc, s_argv);
    QApplication::setStyle(new TitleBarStyle);
    CMainApp app(Documents(2));
    ASSERT_NO_FATAL_FAILURE(Start(app, 2));
    const std::vector<QMdiSubWindow*> windows = Windows(app);
    ASSERT_NO_FATAL_FAILURE(SetFilling(app, true));
    ExpectTitle(app, TitleFor(Active(app), true));
    const size_t from = IndexOf(windows, Active(app));
    ASSERT_NO_FATAL_FAILURE(PressTo(app, "ctrl+F6", windows, 1 - from));
    ExpectTitle(app, TitleFor(Active(app), true));
    Active(app)->showNormal();
    ASSERT_TRUE(RunUntil([&] { return !Active(app)->isMaximized(); }));
    ExpectTitle(app, "Quavix");
    Quit(app);
}

// The keys that step through the documents are the main window's: in a floating tool window
// (the inspector, whose pages take Ctrl+Tab) they stay with that window.
TEST_F(DocumentWindowsProgramTest, InAFloatingToolWindowTheKeysStayWithIt)
{
    CQuavixApplication application(s_argc, s_argv);
    CMainApp app(Documents(2));
    ASSERT_NO_FATAL_FAILURE(Start(app, 2));
    QMdiSubWindow* front = Active(app);
    MCToolWnd* inspector = app.Frame()->ToolWindow(CMainFrame::kInspector);
    ASSERT_NE(inspector, nullptr);
    inspector->show();
    inspector->setFloating(true);
    inspector->activateWindow();
    ASSERT_TRUE(RunUntil([&] { return QApplication::activeWindow() == inspector; })) << "the inspector has not the keyboard";
    for (const char* keys : {"ctrl+Tab", "ctrl+F6", "ctrl+shift+Tab"}) {
        SCOPED_TRACE(keys);
        ASSERT_TRUE(m_manager.Press(keys));
        Run(500);
        EXPECT_EQ(Active(app), front);
    }
    Quit(app);
}

}  // namespace
