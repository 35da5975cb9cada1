// The whole program in a virtual display with a window manager, started over settings whose
// "PlaybackFile" names a file of the user's that is no WAV: the file is left as it was, a
// message box says so, a key press answers it and the program goes on to play through the
// sound output. Skipped where Xvfb or the window manager is not installed.

#include "app/tests/DesktopProgramTest.h"
#include "notabase/prefs/Preferences.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

class PlaybackFileProgramTest : public DesktopProgramTest {
protected:
    void SetUp() override { InstallAndStartDesktop("/tmp/quavix-playback-file-XXXXXX"); }
};

TEST_F(PlaybackFileProgramTest, ATextTheSettingNamesIsKeptAndTheUserIsToldOnce)
{
    const fs::path text = m_dir / "files" / "notes.txt";
    const std::string notes = "Rehearsal on Thursday\nbring the second violin part\n";
    std::ofstream(text, std::ios::binary) << notes;
    SaveStringPreference("Settings", "PlaybackFile", text.string().c_str());

    // The synthesizer is the family that plays through the sound output or the file.
    QProcessEnvironment media;
    media.insert("QUAVIX_MEDIA", "synth,memory");
    ASSERT_TRUE(m_installed.Start(m_program, m_display, {}, media));
    ASSERT_TRUE(Wrote("Media devices: the playback file is refused: \"" + text.string() + "\" is not a WAV file"))
        << Said();
    ASSERT_TRUE(m_manager.WaitForDialog("Quavix")) << Said();
    ASSERT_TRUE(m_manager.Press("Return"));
    ASSERT_TRUE(Wrote("CMainApp::InitComponents -- One moment please")) << "the start goes on" << Said();
    ASSERT_TRUE(m_manager.WaitForNoDialog()) << "the box stays" << Said();
    // A request to end before the start has finished ends the program outright.
    ASSERT_TRUE(Wrote(kListening)) << Said();

    m_program.terminate();
    ASSERT_TRUE(m_program.waitForFinished(60000)) << Said();
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << Said();
    const std::string output = Said();
    size_t refusals = 0;
    for (size_t at = output.find("the playback file is refused"); at != std::string::npos;
         at = output.find("the playback file is refused", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 1u) << output;
    std::ifstream in(text, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), notes);
}

}  // namespace
