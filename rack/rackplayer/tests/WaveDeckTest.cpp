#include "rack/outside/plinthstore/ObjectStore.h"
#include "rack/outside/plinthstore/tests/StoreTestFiles.h"
#include "rack/plinthui/ControlIds.h"
#include "rack/rackplayer/DeckControls.h"
#include "rack/outside/plinthstore/FileChooser.h"
#include "rack/rackplayer/MidiDeck.h"
#include "rack/rackplayer/PlaylistDialog.h"
#include "rack/rackplayer/RackFrame.h"
#include "rack/rackplayer/RackStartup.h"
#include "rack/rackplayer/WaveDeck.h"
#include "rack/rackplayer/tests/DeckFixture.h"

#include "platform/core/UserPrompt.h"
#include "platform/ui/rackwindow/Window.h"

#include <QListView>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

#include <unistd.h>

namespace rack {
namespace {

// 11025 Hz mono 8-bit: a byte a sample, 11025 a second.
constexpr uint32_t kRate = 11025;

// The play-list editor's list box as the user meets it: rows of whole names, one selected.
struct ListBox {
    QListView& view;

    int count() const { return view.model()->rowCount(); }
    // -1 selects nothing.
    void setCurrentRow(int row) const { view.setCurrentIndex(view.model()->index(row, 0)); }
    std::string text(int row) const { return view.model()->index(row, 0).data().toString().toStdString(); }
};

class WaveDeckTest : public test::DeckFixture {
protected:
    void SetUp() override
    {
        DeckFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(makeFolder("wave-deck"));
        m_oldHome = getenv("HOME") ? getenv("HOME") : "";
        setenv("HOME", m_folder.c_str(), 1);
        startRack(&RackState::waveDeck);
    }

    void TearDown() override
    {
        stopRack();
        setenv("HOME", m_oldHome.c_str(), 1);
        DeckFixture::TearDown();
    }

    // A wave of seconds of a soft sine, loaded into the deck.
    std::string makeWave(const std::string& name, double seconds)
    {
        std::vector<uint8_t> data(size_t(seconds * kRate));
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(128 + std::lround(90 * std::sin(2 * M_PI * 330.0 * double(i) / kRate)));
        return writeFile(name, test::waveFileBytes(kRate, 1, 8, data));
    }

    void load(const std::string& path)
    {
        ASSERT_TRUE(wave_TakeFile(path));
        deliver();
    }

    // The speaker plays ms of sound while the clock moves ms.
    void run(int ms)
    {
        for (int step = 0; step < ms; step += 50) {
            wave.play(kRate / 20);
            advance(50);
        }
    }

    // Runs the play-list command with files answering the editor's Add and edit editing its list
    // box, then OK; any other dialog is cancelled. The hooks go again after.
    void editPlayList(FileChooserHook files, const std::function<void(PlaylistDialog&, const ListBox&)>& edit)
    {
        FileChooser::setHook(std::move(files));
        rack_SetDialogRunner([&edit](QDialog& dialog) {
            auto* editor = dynamic_cast<PlaylistDialog*>(&dialog);
            if (!editor)
                return int(QDialog::Rejected);
            QListView* list = nullptr;
            for (QListView* widget : dialog.findChildren<QListView*>())
                if (widget->property("itemId").toInt() == PlaylistDialog::kListBox)
                    list = widget;
            if (!list) {
                ADD_FAILURE() << "the editor has no list box";
                return int(QDialog::Rejected);
            }
            edit(*editor, ListBox{*list});
            editor->apply();
            return int(QDialog::Accepted);
        });
        command(kDeckCmdPlaylist);
        FileChooser::setHook({});
        rack_SetDialogRunner({});
        deliver();
    }

    std::string m_oldHome;
};

TEST_F(WaveDeckTest, PlayOnAnEmptyDeckPlaysTheWaveChosenForIt)
{
    const std::string path = makeWave("chosen.wav", 3);
    FileChooser::setHook([&path](plat::ui::Window*, const FileRequest&) { return std::vector<std::string>{path}; });
    command(kSlotPlay);
    FileChooser::setHook({});
    EXPECT_EQ(rackState().waveCount, 1);
    run(500);
    EXPECT_EQ(rackState().waveState, kDeckPlaying) << "still playing once the store's notice was heard";
    command(kSlotStop);
}

TEST_F(WaveDeckTest, PreviousRestartsAWaveUnderWayAndWithinTheFirstSecondGoesBackWrapping)
{
    load(makeWave("a.wav", 3));
    load(makeWave("b.wav", 3));
    load(makeWave("c.wav", 3));
    rackState().currentWave = 0;
    command(kSlotPlay);
    ASSERT_EQ(rackState().waveState, kDeckPlaying);
    run(1800);
    EXPECT_GE(waveDeckState().paintedTenths, 15);
    command(kSlotPrevious, kNotifyRepeat);
    EXPECT_EQ(rackState().currentWave, 0);
    EXPECT_EQ(rackState().waveState, kDeckPlaying);
    run(600);
    EXPECT_LT(waveDeckState().paintedTenths, 10);
    command(kSlotPrevious, kNotifyRepeat);
    EXPECT_EQ(rackState().currentWave, 2);
    EXPECT_EQ(rackState().waveState, kDeckPlaying);
    command(kSlotNext, kNotifyRepeat);
    EXPECT_EQ(rackState().currentWave, 0);
}

TEST_F(WaveDeckTest, AHeldScanMovesASecondARepeatForSixteenRepeatsThenTwo)
{
    load(makeWave("long.wav", 60));
    command(kSlotPlay);
    run(600);
    command(kSlotScanForward, kNotifyPress);
    EXPECT_TRUE(waveDeckState().scanning);
    const int32_t start = waveDeckState().positionTenths;
    for (int repeat = 0; repeat < 16; ++repeat)
        command(kSlotScanForward, kNotifyRepeat);
    EXPECT_EQ(waveDeckState().positionTenths, start + 160);
    for (int repeat = 0; repeat < 4; ++repeat)
        command(kSlotScanForward, kNotifyRepeat);
    EXPECT_EQ(waveDeckState().positionTenths, start + 240);
    command(kSlotScanForward, kNotifyRelease);
    EXPECT_FALSE(waveDeckState().scanning);
    EXPECT_EQ(rackState().waveState, kDeckPlaying);
    // Playing goes on from the scanned place.
    wave.heard.clear();
    run(700);
    EXPECT_GE(waveDeckState().paintedTenths, start + 240);
}

// A scan held to the end of a wave ends that wave as playing to its end does: the deck goes
// on with the next wave, and after the last with the loop off it stops at the first.
TEST_F(WaveDeckTest, AScanHeldToTheEndOfAWaveGoesOnAsTheWavesEndDoes)
{
    load(makeWave("a.wav", 4));
    load(makeWave("b.wav", 4));
    for (const bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "loop on, first wave" : "loop off, last wave");
        rackState().waveLoop = loop;
        rackState().currentWave = loop ? 0 : 1;
        command(kSlotPlay);
        run(300);
        command(kSlotScanForward, kNotifyPress);
        for (int repeat = 0; repeat < 5; ++repeat)
            command(kSlotScanForward, kNotifyRepeat);
        EXPECT_EQ(waveDeckState().positionTenths, 40);
        command(kSlotScanForward, kNotifyRelease);
        run(200);
        EXPECT_EQ(rackState().currentWave, loop ? 1 : 0);
        EXPECT_EQ(rackState().waveState, loop ? kDeckPlaying : kDeckIdle);
        command(kSlotStop);
    }
    // Scanned to the end while paused, the deck goes on in the same way when it resumes.
    rackState().waveLoop = true;
    command(kSlotPlay);
    run(300);
    command(kSlotPause);
    command(kSlotScanForward, kNotifyPress);
    for (int repeat = 0; repeat < 5; ++repeat)
        command(kSlotScanForward, kNotifyRepeat);
    command(kSlotScanForward, kNotifyRelease);
    command(kSlotPause);
    run(200);
    EXPECT_EQ(rackState().currentWave, 1);
    EXPECT_EQ(rackState().waveState, kDeckPlaying);
    command(kSlotStop);
}

TEST_F(WaveDeckTest, TheEndOfTheLastWaveWithTheLoopOffLeavesTheDeckIdleAtTheFirst)
{
    rackState().waveLoop = false;
    load(makeWave("a.wav", 0.5));
    load(makeWave("b.wav", 0.5));
    rackState().currentWave = 0;
    command(kSlotPlay);
    for (int ms = 0; ms < 5000 && rackState().waveState == kDeckPlaying; ms += 50)
        run(50);
    EXPECT_EQ(rackState().waveState, kDeckIdle);
    EXPECT_EQ(rackState().currentWave, 0);
    EXPECT_EQ(wave.heard.size(), size_t(kRate / 2) * 2);
}

// A wave whose file went away after it was loaded does not play, and the press that tried
// says so instead of doing nothing.
TEST_F(WaveDeckTest, AWaveWhoseFileIsGoneIsSaidWhenPlayOrNextCannotStartIt)
{
    const std::string first = makeWave("first.wav", 3);
    load(first);
    const std::string gone = makeWave("gone.wav", 3);
    load(gone);
    std::filesystem::remove(gone);

    rackState().currentWave = 1;
    command(kSlotPlay);
    EXPECT_EQ(rackState().waveState, kDeckIdle);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].text.find(gone), std::string::npos) << prompts[0].text;

    rackState().currentWave = 0;
    command(kSlotPlay);
    ASSERT_EQ(rackState().waveState, kDeckPlaying);
    run(200);
    command(kSlotNext, kNotifyRepeat);
    EXPECT_EQ(rackState().currentWave, 1);
    EXPECT_EQ(rackState().waveState, kDeckIdle);
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_NE(prompts[1].text.find(gone), std::string::npos) << prompts[1].text;
    // The rest of the list still plays.
    command(kSlotNext, kNotifyRepeat);
    command(kSlotPlay);
    EXPECT_EQ(rackState().waveState, kDeckPlaying);
    EXPECT_EQ(prompts.size(), 2u);
}

// With the loop off, a wave that cannot be played after the one that ended does not send
// the deck back to the first wave: the list ends there, and the user is told why.
TEST_F(WaveDeckTest, WithTheLoopOffAGoneWaveAfterTheLastPlayedEndsTheList)
{
    rackState().waveLoop = false;
    load(makeWave("first.wav", 0.5));
    const std::string gone = makeWave("gone.wav", 0.5);
    load(gone);
    std::filesystem::remove(gone);
    rackState().currentWave = 0;
    command(kSlotPlay);
    for (int ms = 0; ms < 3000 && rackState().waveState == kDeckPlaying; ms += 50)
        run(50);
    EXPECT_EQ(rackState().waveState, kDeckIdle);
    EXPECT_EQ(wave.heard.size(), size_t(kRate / 2));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].text.find(gone), std::string::npos) << prompts[0].text;
}

// A listed wave whose file has since been replaced by another kind of file is not played as
// silence: Play says it cannot be played.
TEST_F(WaveDeckTest, AWaveWhoseFileWasReplacedByAnotherKindIsNotPlayedAndIsSaid)
{
    const std::string path = makeWave("replaced.wav", 0.5);
    load(path);
    test::writeFile(path, std::vector<uint8_t>(4000, 'x'));
    command(kSlotPlay);
    run(200);
    EXPECT_NE(rackState().waveState, kDeckPlaying);
    EXPECT_TRUE(wave.heard.empty());
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].text.find(path), std::string::npos) << prompts[0].text;
}

TEST_F(WaveDeckTest, ADroppedMidiFileGoesToTheMidiDeckAndEndsTheDrop)
{
    const std::string first = makeWave("first.wav", 0.2);
    const std::string last = makeWave("last.wav", 0.2);
    const std::string song = m_folder + "/song.mid";
    test::writeFile(song, {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0,
                           0xFF, 0x2F, 0});
    std::vector<std::string> files = {first, song, last};
    m_deck->send(plat::ui::kDropFilesMessage, reinterpret_cast<uintptr_t>(&files), 0);
    deliver();
    EXPECT_EQ(rackState().waveCount, 1);
    EXPECT_EQ(obj_GetWave(0, 0)->path, first);
    EXPECT_EQ(rackState().midiCount, 1);
    EXPECT_EQ(obj_GetMidi(0, rackState().currentMidi)->path, song);
    EXPECT_TRUE(prompts.empty());
    // Nothing that loads is said.
    std::vector<std::string> bad = {m_folder + "/missing.wav"};
    m_deck->send(plat::ui::kDropFilesMessage, reinterpret_cast<uintptr_t>(&bad), 0);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].text.find("None"), std::string::npos);
}

TEST_F(WaveDeckTest, ARecordingArmsThenWritesAndBecomesTheCurrentWave)
{
    command(kWaveCmdRecord);
    ASSERT_EQ(rackState().waveState, kDeckRecording);
    EXPECT_TRUE(waveDeckState().paused);
    // Armed: what the input hears is measured, not written.
    ASSERT_TRUE(wave.record(std::vector<uint8_t>(2000, 60)));
    advance(100);
    command(kWaveCmdRecord);
    EXPECT_FALSE(waveDeckState().paused);
    ASSERT_TRUE(wave.record(std::vector<uint8_t>(4000, 200)));
    advance(100);
    command(kSlotStop);
    EXPECT_EQ(rackState().waveState, kDeckIdle);
    ASSERT_EQ(rackState().waveCount, 1);
    const WaveRecord* made = obj_GetWave(0, rackState().currentWave);
    ASSERT_NE(made, nullptr);
    EXPECT_GT(made->length, 0);
    EXPECT_EQ(made->path.rfind(m_folder + "/Music/", 0), 0u) << made->path;
    EXPECT_EQ(obj_GetState(0, made), 1);

    // Recording again over it, answered No, makes a new wave; the first stays.
    plat::UserPrompt::ScopedHook no([](const plat::UserPrompt::Message&) { return plat::UserPrompt::Answer::no; });
    command(kWaveCmdRecord);
    ASSERT_EQ(rackState().waveState, kDeckRecording);
    command(kWaveCmdRecord);
    ASSERT_TRUE(wave.record(std::vector<uint8_t>(3000, 180)));
    advance(100);
    command(kSlotStop);
    EXPECT_EQ(rackState().waveCount, 2);
    EXPECT_NE(obj_GetWave(0, 0)->path, obj_GetWave(0, 1)->path);
}

TEST_F(WaveDeckTest, CancellingTheSavePromptOfAnUnsavedRecordingKeepsIt)
{
    command(kWaveCmdRecord);
    command(kWaveCmdRecord);
    ASSERT_TRUE(wave.record(std::vector<uint8_t>(3000, 180)));
    advance(100);
    command(kSlotStop);
    ASSERT_EQ(rackState().waveCount, 1);
    std::vector<std::string> asked;
    plat::UserPrompt::ScopedHook cancel([&asked](const plat::UserPrompt::Message& message) {
        asked.push_back(message.text);
        return plat::UserPrompt::Answer::cancel;
    });
    command(kDeckCmdClose);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("not saved"), std::string::npos);
    EXPECT_EQ(rackState().waveCount, 1);
}

TEST_F(WaveDeckTest, ThePlayListEditorAddsAtTheSelectionRemovesAndLoadsTheListInOrder)
{
    const std::string a = makeWave("a.wav", 0.2);
    const std::string b = makeWave("b.wav", 0.2);
    const std::string c = makeWave("Long Name With Blanks And More Than A Hundred And Twenty Seven Characters, "
                                   "So That No Name Is Ever Cut Short On Its Way Into The Rack.wav",
                                   0.2);
    load(a);
    load(b);
    editPlayList(
        [&c](plat::ui::Window*, const FileRequest& request) {
            EXPECT_TRUE(request.multiple);
            return std::vector<std::string>{c};
        },
        [](PlaylistDialog& editor, const ListBox& list) {
            EXPECT_TRUE(plat::ui::test::LayoutCheck::fits(editor));
            test::saveScreenshot(editor.grab().toImage(), "rack-wave-play-list");
            EXPECT_EQ(list.count(), 2);
            // The new file goes in front of the selected b; then a goes.
            list.setCurrentRow(1);
            editor.add();
            list.setCurrentRow(0);
            editor.remove();
            EXPECT_EQ(list.count(), 2);
        });
    ASSERT_EQ(obj_GetWaveCount(), 2);
    EXPECT_EQ(obj_GetWave(0, 0)->path, c);
    EXPECT_EQ(obj_GetWave(0, 1)->path, b);
    EXPECT_EQ(rackState().waveCount, 2);
}

// Several files added at once go in at the selection in the order chosen, or at the end with
// nothing selected; the list box and what OK loads agree after every edit. Clear All then
// drops the loaded files with the rest.
TEST_F(WaveDeckTest, ThePlayListEditorKeepsItsOrderThroughRunsOfFilesAndClearsAll)
{
    const std::string a = makeWave("a.wav", 0.2);
    const std::string b = makeWave("b.wav", 0.2);
    const std::string c = makeWave("c.wav", 0.2);
    const std::string d = makeWave("d.wav", 0.2);
    const std::string e = makeWave("e.wav", 0.2);
    load(a);
    load(b);
    std::vector<std::string> chosen;
    const FileChooserHook choose = [&chosen](plat::ui::Window*, const FileRequest&) { return chosen; };
    const auto listed = [](const ListBox& list) {
        std::vector<std::string> names;
        for (int row = 0; row < list.count(); ++row)
            names.push_back(list.text(row));
        return names;
    };
    editPlayList(choose, [&](PlaylistDialog& editor, const ListBox& list) {
        chosen = {c, d};
        list.setCurrentRow(1);
        editor.add();
        EXPECT_EQ(listed(list), (std::vector<std::string>{a, c, d, b}));
        chosen = {e};
        list.setCurrentRow(0);
        editor.add();
        EXPECT_EQ(listed(list), (std::vector<std::string>{e, a, c, d, b}));
        list.setCurrentRow(2);
        editor.remove();
        list.setCurrentRow(-1);
        chosen = {c};
        editor.add();
        EXPECT_EQ(listed(list), (std::vector<std::string>{e, a, d, b, c}));
    });
    std::vector<std::string> stored;
    for (int index = 0; index < obj_GetWaveCount(); ++index)
        stored.push_back(obj_GetWave(0, index)->path);
    EXPECT_EQ(stored, (std::vector<std::string>{e, a, d, b, c}));
    EXPECT_EQ(rackState().waveCount, 5);

    editPlayList(choose, [](PlaylistDialog& editor, const ListBox& list) {
        editor.clearAll();
        EXPECT_EQ(list.count(), 0);
    });
    EXPECT_EQ(obj_GetWaveCount(), 0);
    EXPECT_EQ(rackState().waveCount, 0);
}

// Waves the deck cannot play, as users meet them: a 48 kHz recording, which the wave output
// does not take, and a take cut short before any of its sound reached the disk.
class UnplayableWaveTest : public WaveDeckTest {
protected:
    void SetUp() override
    {
        WaveDeckTest::SetUp();
        m_high = writeFile("Studio 48k.wav", test::waveFileBytes(48000, 2, 16, std::vector<uint8_t>(19200, 0x20)));
        std::vector<uint8_t> cut = test::waveFileBytes(kRate, 1, 8, {});
        ASSERT_EQ(cut.size(), 44u);
        m_cut = writeFile("Cut Short.wav", cut);
    }

    // The prompts that name the file, and each of them holds what.
    int toldOf(const std::string& path, const std::string& what) const
    {
        int count = 0;
        for (const plat::UserPrompt::Message& prompt : prompts) {
            if (prompt.text.find(path) == std::string::npos)
                continue;
            EXPECT_NE(prompt.text.find(what), std::string::npos) << prompt.text;
            ++count;
        }
        return count;
    }

    std::string m_high;
    std::string m_cut;
};

// Added in the play-list editor, each wave the deck cannot play is told of by name with the
// reason; a file that is no wave at all is told of and left out. A playable wave is taken
// without a word.
TEST_F(UnplayableWaveTest, ThePlayListEditorTellsOfEachWaveTheDeckCannotPlayAsItIsAdded)
{
    const std::string good = makeWave("Good.wav", 0.2);
    const std::string text = writeFile("Notes.wav", std::vector<uint8_t>(200, 'x'));
    std::vector<std::string> listed;
    editPlayList(
        [&](plat::ui::Window*, const FileRequest&) {
            return std::vector<std::string>{good, m_high, m_cut, text};
        },
        [&listed](PlaylistDialog& editor, const ListBox& list) {
            editor.add();
            for (int row = 0; row < list.count(); ++row)
                listed.push_back(list.text(row));
        });
    EXPECT_EQ(listed, (std::vector<std::string>{good, m_high, m_cut}));
    EXPECT_EQ(prompts.size(), 3u);
    EXPECT_EQ(toldOf(m_high, "48000 Hz, stereo, 16-bit"), 1);
    EXPECT_EQ(toldOf(m_high, "does not take its format"), 1);
    EXPECT_EQ(toldOf(m_cut, "holds no sound"), 1);
    EXPECT_EQ(toldOf(text, "not a wave file"), 1);
    EXPECT_EQ(toldOf(good, ""), 0);
    EXPECT_EQ(obj_GetWaveCount(), 3);
}

// Continuous play passes over the waves it cannot play and tells of each by name, once from
// the press of Play on, however often a looping list reaches it; the playable ones play whole.
TEST_F(UnplayableWaveTest, ContinuousPlayTellsOfEachWaveItPassesOver)
{
    const std::string first = makeWave("First.wav", 0.5);
    const std::string last = makeWave("Last.wav", 0.5);
    for (const std::string& path : {first, m_high, m_cut, last})
        load(path);
    // Taken onto the deck, as by a drop or the command line, they were told of already.
    EXPECT_EQ(toldOf(m_high, "does not take its format"), 1);
    EXPECT_EQ(toldOf(m_cut, "holds no sound"), 1);
    EXPECT_EQ(toldOf(first, ""), 0);
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "loop on" : "loop off");
        prompts.clear();
        wave.heard.clear();
        rackState().waveLoop = loop;
        rackState().currentWave = 0;
        command(kSlotPlay);
        // With the loop on, the list goes round twice and more.
        const int until = loop ? 2500 : 5000;
        for (int ms = 0; ms < until && rackState().waveState == kDeckPlaying; ms += 50)
            run(50);
        EXPECT_EQ(toldOf(m_high, "does not take its format"), 1);
        EXPECT_EQ(toldOf(m_cut, "holds no sound"), 1);
        EXPECT_EQ(prompts.size(), 2u);
        if (loop) {
            EXPECT_GE(wave.heard.size(), size_t(kRate / 2) * 4);
            command(kSlotStop);
        } else {
            EXPECT_EQ(rackState().waveState, kDeckIdle);
            EXPECT_EQ(wave.heard.size(), size_t(kRate / 2) * 2);
        }
    }
}

// A machine without any wave output.
class NoWaveOutputTest : public WaveDeckTest {
protected:
    void SetUp() override
    {
        wave.noOutput = true;
        WaveDeckTest::SetUp();
    }
};

// Adding waves in the play-list editor tells the true reason they cannot play, in Play's own
// words and once for all of them, whatever their format; they are listed all the same.
TEST_F(NoWaveOutputTest, AddingWavesSaysWhatPlaySays)
{
    const std::string small = makeWave("Small.wav", 0.2);
    const std::string high = writeFile("Studio 48k.wav", test::waveFileBytes(48000, 2, 16, std::vector<uint8_t>(19200, 0x20)));
    editPlayList([&](plat::ui::Window*, const FileRequest&) { return std::vector<std::string>{small, high}; },
                 [](PlaylistDialog& editor, const ListBox&) { editor.add(); });
    ASSERT_EQ(prompts.size(), 1u);
    const plat::UserPrompt::Message added = prompts.front();
    EXPECT_EQ(obj_GetWaveCount(), 2);
    prompts.clear();
    rackState().currentWave = 0;
    command(kSlotPlay);
    EXPECT_EQ(rackState().waveState, kDeckIdle);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts.front().text.find("No wave output device can be opened"), std::string::npos)
        << prompts.front().text;
    EXPECT_EQ(added.text, prompts.front().text);
    EXPECT_EQ(added.caption, prompts.front().caption);
    EXPECT_EQ(added.icon, prompts.front().icon);
}

TEST_F(WaveDeckTest, ScreenshotOfTheWaveDeckPlaying)
{
    // The two columns of the level meter.
    const auto meterInk = [](const QImage& image) {
        using plat::ui::test::LayoutCheck;
        return LayoutCheck::inkIn(image, QRect(434, 20, 9, 31), qRgb(0, 0, 0)) +
               LayoutCheck::inkIn(image, QRect(450, 20, 9, 31), qRgb(0, 0, 0));
    };
    load(makeWave("Harbour Morning.wav", 20));
    const QImage idle = m_deck->widget()->grab().toImage();
    EXPECT_EQ(meterInk(idle), 0) << "a meter at rest is dark";
    command(kSlotPlay);
    run(3000);
    const QImage image = screenshot("rack-wave-deck-playing");
    expectShowsPlaying(image, idle);
    EXPECT_GT(meterInk(image), 0) << "the meter shows what plays";
    command(kSlotStop);
    EXPECT_EQ(meterInk(m_deck->widget()->grab().toImage()), 0) << "and is dark again once stopped";
}

}  // namespace
}  // namespace rack
