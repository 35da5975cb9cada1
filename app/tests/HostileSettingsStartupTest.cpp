// The program started in this process over settings files that once did harm: a window size
// far beyond any screen, a background library named by a path out of the program's folder.
// Each is held or refused where the program reads it, and the user is told of what is refused.

#include "app/frame/CClientWnd.h"
#include "app/frame/CMainFrame.h"
#include "app/program/CMainApp.h"
#include "app/tests/AppTestSupport.h"
#include "interface/core/MCBitmap.h"
#include "interface/core/MCRegistry.h"
#include "interface/tests/DocumentTestSupport.h"
#include "notabase/prefs/Preferences.h"
#include "platform/core/Profile.h"
#include "platform/ui/dialog/ModalHooks.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#ifndef QUAVIX_APP_FIXTURES
#define QUAVIX_APP_FIXTURES "fixtures"
#endif

namespace {

class HostileSettingsStartupTest : public documenttest::DocumentTest {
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

        plat::ui::ModalHooks::Hooks hooks;
        hooks.runDialog = [this](QDialog& dialog) {
            if (const auto* box = dynamic_cast<QMessageBox*>(&dialog))
                m_boxes.push_back(box->text().toStdString());
            return int(QDialog::Rejected);
        };
        hooks.popupMenu = [](QMenu&, const QPoint&) -> QAction* { return nullptr; };
        m_hooks = std::make_unique<plat::ui::ModalHooks::Scoped>(hooks);
        m_promptHook = plat::UserPrompt::setHook({});
        plat::UserPrompt::setHook(m_promptHook);
    }

    void TearDown() override
    {
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
        plat::UserPrompt::setHook(m_promptHook);
        CMainFrame::SetHooks({});
        m_hooks.reset();
        plat::ui::test::deliverPosted();
        plat::Profile::setApplication(m_previousApplication);
        ::setenv("XDG_RUNTIME_DIR", m_previousRuntime.c_str(), 1);
        documenttest::DocumentTest::TearDown();
    }

    // Starts the program over settings, written before the program names its settings file.
    void StartWith(const std::string& settings)
    {
        const std::string file = plat::Profile::userFolder() + "/" + CMainApp::kApplication + ".conf";
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << settings;
        m_app = std::make_unique<CMainApp>(std::vector<std::string>{});
        ASSERT_TRUE(m_app->InitInstance());
        ASSERT_NE(m_app->Frame(), nullptr);
    }

    static std::string Fixture(const char* name)
    {
        std::ifstream in(std::filesystem::path(QUAVIX_APP_FIXTURES) / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Runs the event loop until done() holds, at most 5 s; whether it held.
    static bool Until(const std::function<bool()>& done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return done();
    }

    // Every message the user was shown.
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

// A window stored larger than 32767 pixels each way opens within the screen's work area
// (not as a window of 4 GiB of pixels).
TEST_F(HostileSettingsStartupTest, AStoredWindowLargerThanAnyScreenOpensWithinTheWorkArea)
{
    const std::string settings = Fixture("main-window-larger-than-any-screen.conf");
    ASSERT_NE(settings.find("Width=2147483647"), std::string::npos);
    StartWith(settings);
    CMainFrame* frame = m_app->Frame();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_TRUE(area.contains(frame->frameGeometry()))
        << frame->frameGeometry().width() << "x" << frame->frameGeometry().height() << " at " << frame->frameGeometry().x()
        << "," << frame->frameGeometry().y();
    EXPECT_TRUE(area.contains(frame->geometry()));
    EXPECT_EQ(frame->frameGeometry().size(), area.size()) << "as large as the work area lets it be";
}

// An ordinary stored window comes back where and as large as it was.
TEST_F(HostileSettingsStartupTest, AnOrdinaryStoredWindowKeepsItsPlaceAndSize)
{
    StartWith("[Main]\nx=40\ny=30\nWidth=700\nHeight=400\n"
              "[Settings]\nFirstRun=0\nRunning=0\nNew\\AutoNew=0\nTips\\ShowStartUp=0\n");
    EXPECT_EQ(m_app->Frame()->geometry(), QRect(40, 30, 700, 400));
}

// A background library named by a path is not loaded: the user is told and sees the standard
// picture. A module named as the program's own is loaded as before.
TEST_F(HostileSettingsStartupTest, ABackgroundLibraryNamedByAPathIsRefusedAndTheStandardPictureShown)
{
    const std::string settings = Fixture("background-module-elsewhere.conf");
    ASSERT_NE(settings.find("Background\\Module=../../../../elsewhere/evil.so"), std::string::npos);
    StartWith(settings);
    CClientWnd* client = m_app->Frame()->Client();
    ASSERT_TRUE(Until([&] { return client->IsLoaded() && !Said().empty(); })) << "the picture was never loaded";
    ASSERT_EQ(Said().size(), 1u);
    EXPECT_NE(Said()[0].find("\"../../../../elsewhere/evil.so\""), std::string::npos) << Said()[0];
    EXPECT_NE(Said()[0].find("was not loaded"), std::string::npos) << Said()[0];
    ASSERT_NE(client->Background(), nullptr) << "the standard picture";
    const QImage standard = client->Background()->ToImage();
    EXPECT_FALSE(standard.isNull());
    EXPECT_EQ(LoadStringPreference("Settings\\Background", "Module", ""), "../../../../elsewhere/evil.so")
        << "the settings are left as they are";

    // The program's own module with its other picture, as the preferences set them.
    SaveStringPreference("Settings\\Background", "Module", "Backdrape");
    SaveIntPreference("Settings\\Background", "Image", 0x6001);
    client->LoadBackground();
    ASSERT_NE(client->Background(), nullptr);
    EXPECT_NE(client->Background()->ToImage(), standard);
    QCoreApplication::processEvents();
    EXPECT_EQ(Said().size(), 1u) << "nothing more to tell";
}

}  // namespace
