// The program started in this process over settings files that once did harm: a window size
// far beyond any screen, a background library named by a path out of the program's folder.
// Each is held or refused where the program reads it, and the user is told of what is refused.

#include "app/frame/CClientWnd.h"
#include "app/frame/CMainFrame.h"
#include "app/program/CMainApp.h"
#include "app/tests/AppTestSupport.h"
#include "interface/core/MCBitmap.h"
#include "interface/tests/DocumentTestSupport.h"
#include "notabase/prefs/Preferences.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#ifndef QUAVIX_APP_FIXTURES
#define QUAVIX_APP_FIXTURES "fixtures"
#endif

namespace {

class HostileSettingsStartupTest : public apptest::ProgramStartTest {
protected:
    // Starts the program over settings, written before the program names its settings file.
    void StartWith(const std::string& settings)
    {
        WriteSettings(settings);
        ASSERT_NO_FATAL_FAILURE(StartProgram());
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
