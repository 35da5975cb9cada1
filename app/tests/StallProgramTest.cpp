// The whole program in a virtual display with a window manager, stopped outright for a while
// (as a loaded machine or a laptop's sleep stops it) once before Play and once during it: the
// time display still follows the play beat by beat to the end, and the metronome still clicks
// through the synthesizer into the playback file, on its beats. The process is stopped and
// continued by signals, Play is the space bar. Skipped where Xvfb, the window manager or the
// sound font is missing.

#include "app/tests/DesktopProgramTest.h"
#include "app/tests/RenderedSound.h"
#include "interface/tests/MidiTestSupport.h"
#include "notabase/prefs/Preferences.h"
#include "platform/media/synth/SynthProvider.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Four bars of quarter notes at 120 beats a minute, 96 ticks a quarter, each note so soft that
// only the metronome is heard.
constexpr int kBeats = 16;
constexpr double kBeatSeconds = 0.5;

std::vector<uint8_t> QuietBarsFile()
{
    std::vector<uint8_t> track;
    for (int beat = 0; beat < kBeats; ++beat)
        track.insert(track.end(), {0x00, 0x90, 60, 0x01, 0x60, 0x80, 60, 0x00});
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    return SmfBytes().Header(0, 1, 96).Track(track).Bytes();
}

class StallProgramTest : public DesktopProgramTest {
protected:
    void SetUp() override
    {
        if (!fs::exists(plat::media::SynthProvider::kDefaultSoundFont))
            GTEST_SKIP() << "the sound font is not installed (scripts/setup-deps.sh installs it)";
        InstallAndStartDesktop("/tmp/quavix-stall-XXXXXX");
    }

    // Stops the program's process for a while, as a machine that does not run it does; at the
    // end of the while, before the process goes on, runs atEnd.
    void Stall(int milliseconds, const std::function<void()>& atEnd = {})
    {
        const auto pid = static_cast<pid_t>(m_program.processId());
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        QThread::msleep(static_cast<unsigned long>(milliseconds));
        if (atEnd)
            atEnd();
        ASSERT_EQ(::kill(pid, SIGCONT), 0);
    }

    // The times the display showed, in order, from what the program wrote.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> shown;
        const std::string output = Said();
        const std::string mark = "CTimeDisplay -- shows ";
        for (size_t at = output.find(mark); at != std::string::npos; at = output.find(mark, at + 1)) {
            const size_t from = at + mark.size();
            shown.push_back(output.substr(from, output.find('\n', from) - from));
        }
        return shown;
    }

    // The onsets of the clicks in the file: each start of a sound at least a fifth as loud as
    // the loudest, at least a quarter second after the one before.
    static std::vector<double> Clicks(const RenderedSound& sound)
    {
        double loudest = 0;
        for (double t = 0; sound.FrameAt(t + 0.01) <= sound.samples.size(); t += 0.005)
            loudest = std::max(loudest, sound.Rms(t, t + 0.01));
        std::vector<double> clicks;
        for (double t = sound.OnsetAfter(0, loudest / 5); t >= 0; t = sound.OnsetAfter(t + 0.25, loudest / 5))
            clicks.push_back(t);
        return clicks;
    }

    fs::path Render() const { return m_dir / "render.wav"; }
};

TEST_F(StallProgramTest, AfterStallsBeforeAndDuringPlayTheDisplayFollowsEveryBeatAndTheClicksSoundOnThem)
{
    const std::vector<uint8_t> bytes = QuietBarsFile();
    std::ofstream(m_dir / "files" / "bars.mid", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The space bar plays where the hot keys are on.
    SaveIntPreference("Main", "Hotkeys", 1);
    SaveIntPreference("Sequencer\\Midi\\Metronome", "Play Enable", 1);
    SaveIntPreference("Sequencer\\Midi\\Metronome", "Source", 1);
    SaveStringPreference("Settings", "PlaybackFile", Render().string().c_str());
    QProcessEnvironment media;
    media.insert("QUAVIX_MEDIA", "synth,memory");
    ASSERT_TRUE(m_installed.Start(m_program, m_display, {"bars.mid"}, media));
    ASSERT_TRUE(Wrote("CMainApp::OpenFile -- opened ")) << Said();
    ASSERT_TRUE(Wrote(kListening)) << Said();

    // Stopped before Play, with Play pressed while it stands still (as a key pressed when a
    // laptop wakes up), so that it plays as soon as it goes on: the display leaves the start.
    ASSERT_TRUE(m_manager.WaitForNoDialog()) << Said();
    bool pressed = false;
    ASSERT_NO_FATAL_FAILURE(Stall(2000, [&] { pressed = m_manager.Press("space"); }));
    ASSERT_TRUE(pressed);
    ASSERT_TRUE(Wrote("CTimeDisplay -- shows 001:02:000")) << "the display stays at the start" << Said();

    // Stopped during the play, for three beats: the display goes on to the last beat, and
    // back to the start when the play ends.
    ASSERT_NO_FATAL_FAILURE(Stall(1500));
    ASSERT_TRUE(Wrote("CTimeDisplay -- shows 004:04:000")) << "the display stays behind" << Said();
    ASSERT_TRUE(Wrote("CTimeDisplay -- shows 001:01:000")) << "the play does not end" << Said();

    // Every beat of the last two bars, which come after both stalls, was shown in its turn.
    const std::vector<std::string> shown = Shown();
    auto at = std::find(shown.begin(), shown.end(), "003:01:000");
    ASSERT_NE(at, shown.end()) << Said();
    for (const char* beat : {"003:02:000", "003:03:000", "003:04:000", "004:01:000", "004:02:000", "004:03:000",
                             "004:04:000"}) {
        at = std::find(at, shown.end(), beat);
        EXPECT_NE(at, shown.end()) << beat << " was not shown in its turn" << Said();
    }

    m_program.terminate();
    ASSERT_TRUE(m_program.waitForFinished(60000)) << Said();

    // The clicks: one on each beat, on one time line, that of the last click, which comes long
    // after both stalls. Those the stall in the play passed sound at once after it, so they may
    // be heard as one; the first two come before that stall and the last six after it. The
    // first is on its beat too: the slices the stall at rest left behind the clock are made up
    // at once, before the play's first one is due. Made up a few at each returned block, they
    // let it sound up to a quarter beat late on a busy machine; it was a beat and more off,
    // with the second crowded onto it, when a play began where the slices stood.
    const RenderedSound sound = RenderedSound::Read(Render());
    ASSERT_GT(sound.rate, 0u) << "nothing was rendered into " << Render();
    const std::vector<double> clicks = Clicks(sound);
    std::string heard;
    for (const double click : clicks)
        heard += " " + std::to_string(click);
    ASSERT_GE(clicks.size(), static_cast<size_t>(kBeats - 3)) << "clicks at" << heard;
    const auto beatOf = [&](double click) { return kBeats - 1 + (click - clicks.back()) / kBeatSeconds; };
    EXPECT_NEAR(beatOf(clicks[0]), 0.0, 0.1) << "the first beat, clicks at" << heard;
    EXPECT_NEAR(beatOf(clicks[1]), 1.0, 0.15) << "the second beat, clicks at" << heard;
    for (size_t i = clicks.size() - 6; i < clicks.size(); ++i)
        EXPECT_NEAR(beatOf(clicks[i]), static_cast<double>(kBeats - clicks.size() + i), 0.15)
            << "click " << i << " is off its beat; clicks at" << heard;
}

}  // namespace
