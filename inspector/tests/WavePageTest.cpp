// First: its test host has a member that Qt's keywords would hide.
#include "wavegate/tests/WavePlayTestSupport.h"

#include "TempoPagesTestSupport.h"

#include "inspector/pages/PCsqWave.h"
#include "interface/controls/MCButton.h"
#include "interface/controls/MCTimeEdit.h"
#include "notabase/commands/CCEditDuration.h"
#include "notabase/commands/MCCommandMgr.h"
#include "notabase/performance/ECPerformance.h"
#include "platform/media/audio/MemoryAudioSink.h"
#include "platform/ui/dialog/ItemId.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <thread>

namespace {

using namespace tempopagestest;

// Fixture giving each test a fresh temporary folder with two wave files and one PCsqWave page; the
// document `doc` and the helpers AddWave, Show and UndoTitle come from ConductorPageTest.
class WavePageTest : public ConductorPageTest {
protected:
    void SetUp() override
    {
        ConductorPageTest::SetUp();
        // Each test starts from display mode 0 in the wave view's preferences, whatever an earlier
        // run saved there.
        SaveIntPreference("\\PlugIns\\Views\\Wave View", "DisplayMode", 0);
        // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable array;
        // it returns null on failure, and ASSERT_NE then ends SetUp.
        char folder[] = "/tmp/quavix-wavepage-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_folder = folder;
        one = m_folder + "/one.wav";
        two = m_folder + "/two.wav";
        // The two files differ in file, sample count, channels and rate, so a page showing both
        // has mixed fields; the first test expects one.wav's format to read as 48 kHz stereo.
        documenttest::writeFile(one, WaveBytes(DistinctSamples(4800), 2, 48000));
        documenttest::writeFile(two, WaveBytes(DistinctSamples(2400), 1, 22050));
    }
    void TearDown() override
    {
        // Deletes the folder with both files, whether or not the test passed.
        std::filesystem::remove_all(m_folder);
        ConductorPageTest::TearDown();
    }
    template <class Control>
    Control* Item(int id)
    {
        return plat::ui::item<Control>(&page, id);
    }
    // Acts as typing into a time field: clears the indeterminate state a mixed field has, sets the
    // time, then calls OnChange so the page sees an edit.
    static void TypeTime(MCTimeEdit* edit, const MCTime& time)
    {
        edit->SetIndeterminate(false);
        edit->SetTimeValue(time);
        edit->OnChange();
    }

    std::string m_folder, one, two;
    // One page serves every case of a test; each Show reloads it with the given waves.
    PCsqWave page;
};

// A field is common when all shown waves agree and mixed otherwise; the format needs one readable
// file, and Play needs one shared path.
TEST_F(WavePageTest, FieldsMergeAndPlayNeedsOneSharedFile)
{
    ECWave* a = AddWave(1.0f, 2.0f, one);
    ECWave* b = AddWave(1.0f, 3.0f, one, 2);
    ECWave* c = AddWave(4.0f, 2.0f, two);
    // Names a file that is never written, so its path is common but it has no format.
    ECWave* broken = AddWave(0.0f, 1.0f, m_folder + "/none.wav", 2);
    struct Case {
        const char* what;
        std::vector<ECBase*> waves;
        PCsqWave::FieldState path, start, duration;
        bool formatShown;
        bool play;
    };
    // a and b share one.wav and start 1, but their lengths of 2 and 3 make the duration mixed; a
    // and c differ in file and start, yet both last 2.
    const Case cases[] = {
        {"one", {a}, PCsqWave::stateCommon, PCsqWave::stateCommon, PCsqWave::stateCommon, true, true},
        {"same file and start", {a, b}, PCsqWave::stateCommon, PCsqWave::stateCommon, PCsqWave::stateMixed, true, true},
        {"two files", {a, c}, PCsqWave::stateMixed, PCsqWave::stateMixed, PCsqWave::stateCommon, false, false},
        {"not a wave file", {broken}, PCsqWave::stateCommon, PCsqWave::stateCommon, PCsqWave::stateCommon, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Show(page, k.waves);
        EXPECT_EQ(page.GetPathState(), k.path);
        EXPECT_EQ(page.GetStartState(), k.start);
        EXPECT_EQ(page.GetDurationState(), k.duration);
        EXPECT_EQ(Item<QLineEdit>(PCsqWave::IDC_PATH)->text().isEmpty(), k.path == PCsqWave::stateMixed);
        EXPECT_EQ(!Item<QLabel>(PCsqWave::IDC_FORMAT)->text().isEmpty(), k.formatShown);
        EXPECT_EQ(Item<MCTimeEdit>(PCsqWave::IDC_START)->text().isEmpty(), k.start == PCsqWave::stateMixed);
        EXPECT_EQ(Item<MCButton>(PCsqWave::IDC_PLAY)->isEnabled(), k.play);
        // Showing waves alone never marks the page as modified.
        EXPECT_FALSE(page.IsModified());
    }
    Show(page, {a});
    EXPECT_EQ(Item<QLabel>(PCsqWave::IDC_FORMAT)->text().toStdString(), "48.000 kHz 16-bit Stereo");
}

// Wave a starts at 4 and lasts 3. A typed stop of 2 gives start 2 - 3 = -1, which ends at 0; a
// stop of 6 gives 3. Each Apply is one undo step.
TEST_F(WavePageTest, AStopBeforeTheDurationMovesTheClipToZeroInOneUndoStep)
{
    ECWave* a = AddWave(4.0f, 3.0f, one);
    ECWave* b = AddWave(5.0f, 3.0f, two, 2);
    struct Case {
        const char* what;
        std::vector<ECWave*> waves;
        int id;
        MCTime typed;
        std::vector<float> starts;
    };
    const Case cases[] = {
        {"stop before the duration", {a}, PCsqWave::IDC_STOP, MCTime(2.0f), {0.0f, 5.0f}},
        {"a stop moves the start", {a}, PCsqWave::IDC_STOP, MCTime(6.0f), {3.0f, 5.0f}},
        {"one start for two clips", {a, b}, PCsqWave::IDC_START, MCTime(2.0f), {2.0f, 2.0f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Show takes ECBase pointers, so the wave list is copied into that type.
        Show(page, std::vector<ECBase*>(k.waves.begin(), k.waves.end()));
        TypeTime(Item<MCTimeEdit>(k.id), k.typed);
        ASSERT_TRUE(page.onApply());
        EXPECT_EQ(*a->GetTime(), MCTime(k.starts[0]));
        EXPECT_EQ(*b->GetTime(), MCTime(k.starts[1]));
        EXPECT_EQ(*a->GetDuration(), MCTime(3.0f));
        EXPECT_EQ(UndoTitle(), "Undo Edit Wave file");
        doc.OnEditUndo();
        EXPECT_EQ(*a->GetTime(), MCTime(4.0f));
        EXPECT_EQ(*b->GetTime(), MCTime(5.0f));
        // After the single undo nothing is left to undo, so the Apply made exactly one step.
        EXPECT_EQ(UndoTitle(), "");
    }
}

TEST_F(WavePageTest, ClipsOfDifferentLengthsEachKeepTheirLengthWhenGivenOneStartOrStop)
{
    ECWave* a = AddWave(1.0f, 2.0f, one);
    ECWave* b = AddWave(1.0f, 3.0f, one, 2);
    struct Case {
        const char* what;
        int id;
        MCTime typed;
        std::vector<float> starts;
        int blank;
    };
    const Case cases[] = {
        {"one stop", PCsqWave::IDC_STOP, MCTime(8.0f), {6.0f, 5.0f}, PCsqWave::IDC_START},
        {"a stop before the longer length", PCsqWave::IDC_STOP, MCTime(2.5f), {0.5f, 0.0f}, PCsqWave::IDC_START},
        {"one start", PCsqWave::IDC_START, MCTime(4.0f), {4.0f, 4.0f}, PCsqWave::IDC_STOP},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Show(page, {a, b});
        TypeTime(Item<MCTimeEdit>(k.id), k.typed);
        // The other end differs between the clips: the page shows none.
        EXPECT_TRUE(Item<MCTimeEdit>(k.blank)->text().isEmpty());
        ASSERT_TRUE(page.onApply());
        EXPECT_EQ(*a->GetTime(), MCTime(k.starts[0]));
        EXPECT_EQ(*b->GetTime(), MCTime(k.starts[1]));
        EXPECT_EQ(*a->GetDuration(), MCTime(2.0f));
        EXPECT_EQ(*b->GetDuration(), MCTime(3.0f));
        doc.OnEditUndo();
        EXPECT_EQ(*a->GetTime(), MCTime(1.0f));
        EXPECT_EQ(*b->GetTime(), MCTime(1.0f));
    }
}

// Wave a spans 2 to 4 seconds, so the clock display shows 0:00:02.000 to 0:00:04.000.
TEST_F(WavePageTest, TheWaveViewsDisplayHintsConvertTheShownTimes)
{
    ECWave* a = AddWave(2.0f, 2.0f, one);
    Show(page, {a});
    auto* start = Item<MCTimeEdit>(PCsqWave::IDC_START);
    auto* stop = Item<MCTimeEdit>(PCsqWave::IDC_STOP);
    EXPECT_EQ(start->GetTimeFormat(), 1);
    EXPECT_EQ(Item<MCTimeEdit>(PCsqWave::IDC_DURATION)->GetTimeFormat(), 5);
    // Kept so the switch back can be checked to give the same musical text as before.
    const QString musical = start->text();
    // At the 60 quarters a minute of a piece without tempo marks a quarter is a second.
    page.OnUpdate(PCsqWave::kHintClockDisplay, nullptr);
    EXPECT_EQ(page.GetDisplayMode(), 1);
    EXPECT_EQ(start->GetTimeFormat(), 4);
    EXPECT_EQ(start->text(), "0:00:02.000");
    EXPECT_EQ(stop->text(), "0:00:04.000");
    page.OnUpdate(PCsqWave::kHintMusicalDisplay, nullptr);
    EXPECT_EQ(start->GetTimeFormat(), 1);
    EXPECT_EQ(start->text(), musical);
    EXPECT_FALSE(page.IsModified());
}

// The wave view switching its display while a time is being typed: the typed time is shown in
// the other display, and Apply still writes it.
TEST_F(WavePageTest, ATimeBeingTypedSurvivesASwitchOfTheDisplay)
{
    // A typed start of 5 shows a stop of 5 + 2 = 7; a typed stop of 6 shows a start of 6 - 2 = 4,
    // and that start is what Apply writes.
    ECWave* a = AddWave(2.0f, 2.0f, one);
    struct Case {
        const char* what;
        int id;
        MCTime typed;
        const char* start;
        const char* stop;
        float applied;
    };
    const Case cases[] = {
        {"a start", PCsqWave::IDC_START, MCTime(5.0f), "0:00:05.000", "0:00:07.000", 5.0f},
        {"a stop", PCsqWave::IDC_STOP, MCTime(6.0f), "0:00:04.000", "0:00:06.000", 4.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts from the musical display, because the case before it left the page in
        // the clock display.
        page.OnUpdate(PCsqWave::kHintMusicalDisplay, nullptr);
        Show(page, {a});
        TypeTime(Item<MCTimeEdit>(k.id), k.typed);
        page.OnUpdate(PCsqWave::kHintClockDisplay, nullptr);
        EXPECT_EQ(Item<MCTimeEdit>(PCsqWave::IDC_START)->text(), k.start);
        EXPECT_EQ(Item<MCTimeEdit>(PCsqWave::IDC_STOP)->text(), k.stop);
        EXPECT_TRUE(page.IsModified());
        ASSERT_TRUE(page.onApply());
        EXPECT_EQ(*a->GetTime(), MCTime(k.applied));
        EXPECT_EQ(*a->GetDuration(), MCTime(2.0f));
        doc.OnEditUndo();
        EXPECT_EQ(*a->GetTime(), MCTime(2.0f));
    }
}

// An undo or redo of a clip's new length (as the wave view makes one) while a start or stop
// waits to be applied: the length follows the clip, the time the typed one gives follows it from
// that length, the typed one stays, and Apply moves the clip there.
TEST_F(WavePageTest, UndoAndRedoRefreshTheLengthAndKeepTheTimeBeingTyped)
{
    ECWave* a = AddWave(2.0f, 2.0f, one);
    auto* start = Item<MCTimeEdit>(PCsqWave::IDC_START);
    auto* duration = Item<MCTimeEdit>(PCsqWave::IDC_DURATION);
    auto* stop = Item<MCTimeEdit>(PCsqWave::IDC_STOP);
    // Reads a field's time and normalizes it through the sequence, so fields in either display
    // compare as seconds.
    const auto score = [this](MCTimeEdit* edit) {
        MCTime time = edit->GetTimeValue();
        doc.GetSequence()->NormalizeTime(time);
        return time.GetSeconds();
    };
    struct Case {
        const char* what;
        MCTimeEdit* typed;
        float time;
        // Start, length and stop shown after the undo, then after the redo.
        std::vector<float> undone, redone;
        float applied;
    };
    // Typed start 5 gives stop 7 at the undone length 2 and stop 8 at the redone length 3. Typed
    // stop 9 gives start 7, then 6.
    const Case cases[] = {
        {"a start", start, 5.0f, {5, 2, 7}, {5, 3, 8}, 5.0f},
        {"a stop", stop, 9.0f, {7, 2, 9}, {6, 3, 9}, 6.0f},
    };
    page.OnUpdate(PCsqWave::kHintMusicalDisplay, nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The trim to length 3 is its own undo step, made before the page shows the clip, so
        // undoing it changes the clip under a pending edit.
        MCCommandMgr::BeginUndo(doc.GetBaseEvent(), "Trim");
        auto* trim = new CCEditDuration;
        const MCTime longer(3.0f);
        trim->EditDuration(a, &longer);
        trim->SetSynchronous(1);
        trim->Apply(doc.GetBaseEvent());
        MCCommandMgr::EndUndo(doc.GetBaseEvent());
        Show(page, {a});
        TypeTime(k.typed, MCTime(k.time));
        // Undo comes first, so the redo leaves the length at 3, which Apply then keeps.
        for (const bool undo : {true, false}) {
            documenttest::UndoOrRedo(doc, page, undo);
            EXPECT_EQ((std::vector<float>{score(start), score(duration), score(stop)}), undo ? k.undone : k.redone)
                << (undo ? "undone" : "redone");
            EXPECT_TRUE(page.IsModified());
        }
        ASSERT_TRUE(page.onApply());
        EXPECT_EQ(*a->GetTime(), MCTime(k.applied));
        EXPECT_EQ(*a->GetDuration(), MCTime(3.0f));
        // Two undos are needed: the first takes back Apply's edit and the second takes back the
        // trim.
        doc.OnEditUndo();
        doc.OnEditUndo();
        EXPECT_EQ(*a->GetTime(), MCTime(2.0f));
        EXPECT_EQ(*a->GetDuration(), MCTime(2.0f));
    }
}

// The memory sound output of the wave tests, with its clock in the test's hand.
class WavePlayPageTest : public WavePageTest {
protected:
    // Installs a backend with a manually driven clock and memory outputs, keeps the previous
    // backend for TearDown, then starts wave output device 0.
    void SetUp() override
    {
        WavePageTest::SetUp();
        auto timers = std::make_unique<plat::media::ManualTimerService>(10000);
        // Kept as a raw pointer because ownership of the timers moves into the backend below; it
        // stays valid while that backend is installed.
        m_timers = timers.get();
        m_engine = std::make_shared<plat::media::AudioEngine>(*m_timers, std::make_unique<plat::media::MemoryAudioSink>(48000 * 4));
        std::vector<std::unique_ptr<plat::media::DeviceProvider>> providers;
        providers.push_back(std::make_unique<plat::media::MemoryProvider>(*m_timers, 1, 0));
        providers.push_back(std::make_unique<TestSoundProvider>(
            std::vector<plat::media::DeviceProvider::SoundOutput>{{"Test sound output", m_engine}}));
        m_previous = plat::media::Backend::install(std::make_unique<plat::media::Backend>(std::move(timers), std::move(providers)));
        m_wavegate = std::make_unique<CWavegate>();
        // Initialize and StartDevice report success as 1.
        ASSERT_EQ(m_wavegate->Initialize(CWavegate::WG_INIT_MIDI | CWavegate::WG_INIT_WAVE), 1);
        ASSERT_EQ(m_wavegate->StartDevice(CWavegate::WG_WAVE, CWavegate::WG_OUT, 0), 1);
    }
    void TearDown() override
    {
        // Runs in the reverse order of SetUp: the wavegate goes before the engine, and only then
        // is the earlier backend restored.
        m_wavegate.reset();
        m_engine.reset();
        plat::media::Backend::install(std::move(m_previous));
        WavePageTest::TearDown();
    }
    // Relies on SetUp having started wave output device 0.
    CWaveOut& WaveOut() { return *static_cast<CWaveOut*>(m_wavegate->GetDevice(CWavegate::WG_WAVE, CWavegate::WG_OUT, 0)); }
    // Moves the clock from another thread, so the player ends there, as it does in the program.
    void PlayFor(uint32_t ms)
    {
        // Each tick moves the clock 5 ms, waits for the engine and syncs the players and driver
        // thread; 400 ms makes 80 ticks.
        std::thread clock([this, ms] {
            for (uint32_t done = 0; done < ms; done += 5) {
                m_timers->advance(5);
                m_engine->waitCaughtUp();
                WaveOut().SyncPlayers();
                m_wavegate->SyncDriverThread();
            }
        });
        // The join returns once all ticks have run, but the page learns of the play's end through
        // events this thread has not yet processed.
        clock.join();
    }

    plat::media::ManualTimerService* m_timers = nullptr;
    std::shared_ptr<plat::media::AudioEngine> m_engine;
    std::unique_ptr<plat::media::Backend> m_previous;
    std::unique_ptr<CWavegate> m_wavegate;
};

TEST_F(WavePlayPageTest, PlayTogglesAndAFileThatEndsReleasesTheButton)
{
    ECWave* a = AddWave(0.0f, 1.0f, one);
    Show(page, {a});
    auto* play = Item<MCButton>(PCsqWave::IDC_PLAY);

    // Played and stopped by a second click.
    play->click();
    // A nonzero tag marks a play in progress; 0 means none.
    const int first = page.GetPlayingTag();
    EXPECT_NE(first, 0);
    EXPECT_EQ(play->GetButtonState(), 1);
    play->click();
    EXPECT_EQ(page.GetPlayingTag(), 0);
    EXPECT_EQ(play->GetButtonState(), 0);
    // Stopping releases the player as well as the button.
    EXPECT_EQ(WaveOut().GetPlayerCount(), 0);

    // Played again: the end of the stopped play, heard late, leaves the new one playing.
    play->click();
    ASSERT_NE(page.GetPlayingTag(), 0);
    // Delivers any pending notice from the stopped play; the new play's tag must survive it.
    QCoreApplication::processEvents();
    EXPECT_NE(page.GetPlayingTag(), 0);
    EXPECT_EQ(play->GetButtonState(), 1);

    // Played to its end on the player's thread: the button comes up on this one.
    PlayFor(400);
    // QTRY_COMPARE runs the event loop until the tag reaches 0 or it times out, since the end is
    // reported from the clock thread.
    QTRY_COMPARE(page.GetPlayingTag(), 0);
    EXPECT_EQ(play->GetButtonState(), 0);
}

// The page is destroyed while it plays; afterwards no player may remain.
TEST_F(WavePlayPageTest, APageThatGoesWhilePlayingStopsThePlay)
{
    ECWave* a = AddWave(0.0f, 1.0f, one);
    {
        PCsqWave gone;
        Show(gone, {a});
        plat::ui::item<MCButton>(&gone, PCsqWave::IDC_PLAY)->click();
        ASSERT_NE(gone.GetPlayingTag(), 0);
    }
    EXPECT_EQ(WaveOut().GetPlayerCount(), 0);
    // Delivers whatever the stopped play queued, now that the page it was for has gone.
    QCoreApplication::processEvents();
}

TEST_F(WavePageTest, Screenshots)
{
    ECWave* a = AddWave(1.0f, 2.0f, one);
    ECWave* b = AddWave(3.0f, 2.0f, two, 2);
    // The page is given a size and shown so that it is laid out before the captures.
    page.resize(QSize(340, 260));
    page.show();
    Show(page, {a});
    EXPECT_FALSE(widgettest::saveScreenshot(page, "inspector-wave").empty());
    // Two clips in different files give a capture of the mixed fields.
    Show(page, {a, b});
    EXPECT_FALSE(widgettest::saveScreenshot(page, "inspector-wave-mixed").empty());
}

}  // namespace
