#pragma once

// What the program's window tests share: the application object, settings and timers of
// their own, two test views registered in the view registry, and a main frame over a
// document template with the device manager on memory devices; and, for the tests that start
// the whole program in this process, its settings file and the messages it shows.

#include "app/core/AppImages.h"
#include "app/frame/CMainFrame.h"
#include "app/frame/CMainMenus.h"
#include "app/frame/CSplashWnd.h"
#include "app/program/CMainApp.h"
#include "interface/document/CPluginView.h"
#include "interface/document/MCHotKey.h"
#include "interface/document/MCOpusDoc.h"
#include "interface/document/MCOpusTemplate.h"
#include "interface/document/MCOpusWnd.h"
#include "interface/core/MCRegistry.h"
#include "interface/tests/DocumentTestSupport.h"
#include "notabase/prefs/Preferences.h"
#include "notabase/states/MCStateMgr.h"
#include "platform/core/Profile.h"
#include "platform/core/Resources.h"
#include "platform/core/UserPrompt.h"
#include "platform/media/ManualTimerService.h"
#include "platform/ui/command/CommandActions.h"
#include "platform/ui/command/CommandRouter.h"
#include "platform/ui/dialog/ModalHooks.h"
#include "platform/ui/tests/UiTestEnvironment.h"
#include "platform/ui/tests/support/LayoutCheck.h"
#include "platform/ui/tests/support/ScreenshotFolder.h"
#include "platform/ui/timer/UiTimers.h"
#include "wavegate/CWavegate.h"

#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#ifndef QUAVIX_SCREENSHOT_DIR
#define QUAVIX_SCREENSHOT_DIR "screenshots"
#endif

namespace apptest {

// A plain view that counts its initial updates.
class ViewA : public QWidget, public plat::Object {
    PLAT_DECLARE_DYNCREATE(ViewA)
public:
    ViewA() { setMinimumSize(200, 120); setFocusPolicy(Qt::StrongFocus); }
    int updates = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == MCOpusWnd::InitialUpdateEvent()) {
            ++updates;
            return true;
        }
        return QWidget::event(e);
    }
};

class ViewB : public ViewA {
    PLAT_DECLARE_DYNCREATE(ViewB)
};

// Saves what widget shows for a person to look at, and checks the layout of its window.
inline void saveScreenshot(QWidget& widget, const std::string& name)
{
    // The check shows a hidden window first, as the user sees it, and the picture is taken then.
    EXPECT_TRUE(plat::ui::test::LayoutCheck::fits(widget)) << name;
    widget.grab().save(plat::ui::test::ScreenshotFolder::path(QUAVIX_SCREENSHOT_DIR) + "/" + QString::fromStdString(name));
}

// The rectangle of a sub-control of a frame's title bar, as the frame lays it out.
inline QRect titleBarButton(QMdiSubWindow& frame, QStyle::SubControl control)
{
    QStyleOptionTitleBar option;
    option.initFrom(&frame);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = frame.windowFlags();
    option.titleBarState = frame.windowState();
    option.state |= QStyle::State_Active;
    const int height = frame.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &frame);
    const int border = frame.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &frame);
    option.rect = QRect(border, border, frame.width() - 2 * border, height - border);
    return frame.style()->subControlRect(QStyle::CC_TitleBar, &option, control, &frame);
}

// The two views, their strings and the main frame.
class FrameTest : public documenttest::DocumentTest {
protected:
    FrameTest()
        : m_strings("AppTestViews", kStrings), m_timerScope(m_timers),
          m_score(&ViewA::classObject, &MCOpusWnd::classObject, "AppTestViews", 0, 9100, 1),
          m_roll(&ViewB::classObject, &MCOpusWnd::classObject, "AppTestViews", 1, 9101, 2)
    {
        ::setenv("QUAVIX_MEDIA", "memory", 1);
    }

    void SetUp() override
    {
        documenttest::DocumentTest::SetUp();
        SaveIntPreference("Settings\\Tips", "ShowStartUp", 0);
        SaveIntPreference("Settings", "FirstRun", 0);
        SaveIntPreference("Settings\\New", "AutoNew", 0);
        CPluginView::AddPlugin(&m_score);
        CPluginView::AddPlugin(&m_roll);
        m_wavegate = std::make_unique<CWavegate>();
        m_actions = std::make_unique<plat::ui::CommandActions>(m_router);
        m_template = std::make_unique<MCOpusTemplate>(131, nullptr, nullptr);
        QApplication::setWindowIcon(AppImages::ProgramIcon());
        CMainMenus::AddCommands(*m_actions);
        m_frame = std::make_unique<CMainFrame>(*m_actions, *m_template);
        m_router.setTarget(plat::ui::CommandRouter::Link::mainFrame, m_frame.get());
        MCStateMgr::SetMainWindowHandler([this](SCBase* state) { m_frame->OnStateWithoutPerformance(state); });
        MCHotKey::SetCommandSender([this](uint16_t id) { m_router.execute(id); });
        ASSERT_EQ(m_frame->Create(), 1);
        m_frame->EnableMediaDevices(1);
        CMainMenus::Build(*m_frame, *m_actions);
        CSplashWnd::Instance()->Hide();
        m_frame->resize(900, 600);
        m_frame->ActivateFrame();
        m_frame->show();
    }

    void TearDown() override
    {
        MCHotKey::SetCommandSender({});
        MCStateMgr::SetMainWindowHandler({});
        m_router.setTarget(plat::ui::CommandRouter::Link::mainFrame, nullptr);
        m_template.reset();
        m_frame.reset();
        m_actions.reset();
        CSplashWnd::Destroy();
        m_wavegate.reset();
        CPluginView::RemovePlugin(&m_score);
        CPluginView::RemovePlugin(&m_roll);
        plat::ui::test::deliverPosted();
        documenttest::DocumentTest::TearDown();
    }

    // A new document in its default view, shown.
    MCOpusDoc* NewDocument()
    {
        MCOpusDoc* doc = m_template->OpenNewDocument();
        if (doc) {
            for (MCOpusWnd* frame : m_template->GetFrames(doc))
                frame->ActivateFrame();
        }
        return doc;
    }

    // A piece of staves staves with a note at each of quarters quarters, saved as name in the
    // test's folder and opened as the user opens a file; null when it did not open.
    MCOpusDoc* OpenSavedPiece(const std::string& name, int staves, int quarters)
    {
        WriteNativePiece(File(name), staves, quarters);
        return m_template->OpenDocumentFile(File(name));
    }

    // Opens a saved piece of notes on quarters quarters as piece.kvd and makes a new document,
    // and changes both: the two documents a quit asks about.
    void OpenChangedFileAndNew(int quarters, MCOpusDoc*& file, MCOpusDoc*& fresh)
    {
        file = OpenSavedPiece("piece.kvd", 1, quarters);
        ASSERT_NE(file, nullptr);
        file->SetModifiedFlag(1);
        fresh = NewDocument();
        ASSERT_NE(fresh, nullptr);
        fresh->SetModifiedFlag(1);
    }

    // Closes the main frame as the user quits, the questions it asks answered with answers in
    // turn; whether it closed.
    bool QuitAnswering(const std::vector<plat::UserPrompt::Answer>& answers)
    {
        m_prompts.Clear();
        for (plat::UserPrompt::Answer answer : answers)
            m_prompts.Answer(answer);
        return m_frame->close();
    }

    // After a quit answered with answers answers: a question for each, and no document left
    // when it quit, else file and fresh still open, in that order.
    void ExpectQuitLeft(size_t answers, bool quit, MCOpusDoc* file, MCOpusDoc* fresh)
    {
        EXPECT_EQ(m_prompts.Texts().size(), answers);
        if (quit)
            EXPECT_TRUE(m_template->GetDocuments().empty());
        else
            ASSERT_EQ(m_template->GetDocuments(), (std::vector<MCOpusDoc*>{file, fresh}));
    }

    static constexpr plat::Resources::Entry kStrings[] = {{9100, "&Score"}, {9101, "&Piano Roll"}};
    plat::Resources::Registration m_strings;
    plat::media::ManualTimerService m_timers{0};
    plat::ui::UiTimers::ScopedService m_timerScope;
    CPluginView m_score;
    CPluginView m_roll;
    std::unique_ptr<CWavegate> m_wavegate;
    plat::ui::CommandRouter m_router;
    std::unique_ptr<plat::ui::CommandActions> m_actions;
    std::unique_ptr<MCOpusTemplate> m_template;
    std::unique_ptr<CMainFrame> m_frame;
};

// The main frame with the document windows' menus made of the program's one action per
// command id.
class CommandFrameTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        m_previousActions = MCOpusWnd::SetCommandActions(m_actions.get());
    }
    void TearDown() override
    {
        MCOpusWnd::SetCommandActions(m_previousActions);
        FrameTest::TearDown();
    }
    plat::ui::CommandActions* m_previousActions = nullptr;
};

// The whole program started in this process, as the user starts it, over a settings file the
// test writes: a runtime folder of the test's own, memory devices, and every message the
// program shows recorded and answered.
class ProgramStartTest : public documenttest::DocumentTest {
protected:
    void SetUp() override
    {
        documenttest::DocumentTest::SetUp();
        m_previousRuntime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
        const std::string runtime = File("runtime");
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("QUAVIX_MEDIA", "memory", 1);
        m_previousApplication = plat::Profile::application();
        // The registry object keeps the key of the program it first served: the test
        // program's, as the other tests in this process expect.
        MCRegistry(0);

        m_hooks = std::make_unique<plat::ui::ModalHooks::Scoped>(DialogHooks());
        m_promptHook = plat::UserPrompt::setHook({});
        plat::UserPrompt::setHook(m_promptHook);
    }

    void TearDown() override
    {
        EndProgram();
        plat::UserPrompt::setHook(m_promptHook);
        CMainFrame::SetHooks({});
        m_hooks.reset();
        plat::ui::test::deliverPosted();
        plat::Profile::setApplication(m_previousApplication);
        ::setenv("XDG_RUNTIME_DIR", m_previousRuntime.c_str(), 1);
        documenttest::DocumentTest::TearDown();
    }

    // How the dialogs are answered while the test runs: every message box's text is kept in
    // m_boxes and the box rejected.
    virtual plat::ui::ModalHooks::Hooks DialogHooks()
    {
        plat::ui::ModalHooks::Hooks hooks;
        hooks.runDialog = [this](QDialog& dialog) {
            if (const auto* box = dynamic_cast<QMessageBox*>(&dialog))
                m_boxes.push_back(box->text().toStdString());
            return int(QDialog::Rejected);
        };
        hooks.popupMenu = [](QMenu&, const QPoint&) -> QAction* { return nullptr; };
        return hooks;
    }

    // Writes the settings file before the program names it, so that nothing has read it yet;
    // its path.
    static std::string WriteSettings(const std::string& settings)
    {
        const std::string file = plat::Profile::userFolder() + "/" + CMainApp::kApplication + ".conf";
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << settings;
        return file;
    }

    // Starts the program without arguments.
    void StartProgram()
    {
        m_app = std::make_unique<CMainApp>(std::vector<std::string>{});
        ASSERT_TRUE(m_app->InitInstance());
    }

    // Ends the program as its last window closes, if it runs.
    void EndProgram()
    {
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
    }

    // Every message the user was shown: in message boxes, then as prompts.
    std::vector<std::string> Said() const
    {
        std::vector<std::string> said = m_boxes;
        said.insert(said.end(), m_prompts.Texts().begin(), m_prompts.Texts().end());
        return said;
    }

    std::vector<std::string> m_boxes;
    std::string m_previousRuntime;
    std::string m_previousApplication;
    std::unique_ptr<plat::ui::ModalHooks::Scoped> m_hooks;
    plat::UserPrompt::Hook m_promptHook;
    std::unique_ptr<CMainApp> m_app;
};

}  // namespace apptest
