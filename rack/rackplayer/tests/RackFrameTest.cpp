/*
 * Tests for the rack player's main frame, driven through the fixture's start and stop pair: start
 * runs rack_Startup and delivers pending messages, commands go to the frame as command messages,
 * and stop closes the frame and shuts the rack down. Each test then reads the shared rack state,
 * the frame's menu, the profile, the object store, the MIDI device calls and the fixture's prompt
 * list. The tests cover how the decks stack and which toolbar buttons and menu items the feature
 * keys leave, where the frame is placed, and how a recording ends when the session ends, the
 * window is destroyed or SIGTERM arrives. They also cover MIDI feed-through, files handed to the
 * rack by name, and the starting of outside editors. Tests that replace the program starter or
 * dialog runner rely on TearDown to clear them again.
 */
#include "rack/outside/plinthbase/ProgramStart.h"
#include "rack/outside/plinthstore/ObjectStore.h"
#include "rack/outside/plinthtune/MidiPlayer.h"
#include "rack/outside/plinthtune/MidiPorts.h"
#include "rack/plinthui/ControlIds.h"
#include "rack/rackplayer/DeckControls.h"
#include "rack/rackplayer/GlobalAtoms.h"
#include "rack/rackplayer/MidiInputDialog.h"
#include "rack/rackplayer/RackBands.h"
#include "rack/rackplayer/RackFrame.h"
#include "rack/rackplayer/RackMenu.h"
#include "rack/rackplayer/RackStartup.h"
#include "rack/rackplayer/RackTerminate.h"
#include "rack/rackplayer/WaveDeck.h"
#include "rack/outside/plinthstore/MediaFileInfo.h"
#include "rack/rackplayer/tests/RackFixture.h"

#include "platform/ui/window/Menu.h"
#include "platform/ui/rackwindow/Window.h"
#include "platform/ui/tests/support/LayoutCheck.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QComboBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>

#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xproto.h>

namespace rack {
namespace {

using plat::ui::Window;
using plat::ui::kCommandMessage;

// Each test gets a live frame from start(); m_started lets stop() be called by the test and again
// by TearDown without shutting the rack down twice.
class RackFrameTest : public test::RackFixture {
protected:
    // Shutdown comes first, while any program starter or dialog runner the test installed is still
    // set. The empty ones put in afterwards keep lambdas that capture the finished test's locals
    // by reference from reaching later tests.
    void TearDown() override
    {
        stop();
        SetProgramStarter({});
        rack_SetDialogRunner({});
        RackFixture::TearDown();
    }

    // The three Setup keys are read when the rack starts, so this must be called before start() to
    // take effect.
    void setFeatures(bool wave, bool midi, bool cd)
    {
        PlinthProfile::setString("Setup", "HasWaveFeatures", wave ? "Yes" : "No");
        PlinthProfile::setString("Setup", "HasMidiFeatures", midi ? "Yes" : "No");
        PlinthProfile::setString("Setup", "HasCDFeatures", cd ? "Yes" : "No");
    }

    // m_started is set even when rack_Startup fails the expectation, so stop() still calls
    // rack_Shutdown. deliver() runs the messages queued during startup, so the returned frame is
    // already laid out.
    Window* start(const std::string& commandLine = "")
    {
        EXPECT_EQ(rack_Startup(commandLine, "/opt/rack/rackplayer"), 1);
        m_started = true;
        deliver();
        return rackState().frame;
    }

    // A test may already have destroyed the frame from outside, so the close message goes only to
    // a frame that still exists. deliver() runs the close before rack_Shutdown.
    void stop()
    {
        if (!m_started)
            return;
        if (Window* frame = rackState().frame; Window::isWindow(frame))
            frame->send(plat::ui::kCloseMessage);
        deliver();
        rack_Shutdown();
        m_started = false;
    }

    // The command id goes in the first message parameter, and the second is zero. Delivering
    // straight away lets the caller check the result on the next line.
    void command(uint32_t id)
    {
        rackState().frame->send(kCommandMessage, id, 0);
        deliver();
    }

    // The toolbar buttons, by command id.
    static std::vector<uintptr_t> toolbarIds()
    {
        // The ids come in the frame's child order, so the test that compares them also checks the
        // left-to-right order of the buttons.
        std::vector<uintptr_t> ids;
        for (Window* child : rackState().frame->children())
            if (child->className() == kPrettyButtonClass)
                ids.push_back(child->id());
        return ids;
    }

    // Client height only, so the title bar and menu height of the platform do not enter the
    // stacking sums.
    static int clientHeight() { return rackState().frame->clientRect().height(); }

    // What the X11 display reports when a window manager or another client destroys a window.
    static void destroyOnTheDisplay(Window* window)
    {
        // Both the event and window fields carry the frame's native id. The event goes through the
        // application's native event filters, as if the display had sent it, so it follows the
        // rack's own path for a window that vanishes.
        xcb_destroy_notify_event_t event{};
        event.response_type = XCB_DESTROY_NOTIFY;
        event.event = event.window = xcb_window_t(window->widget()->winId());
        qintptr result = 0;
        QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &event, &result);
    }

    // A frame started in a home folder of its own, MIDI loop switched off in the profile to
    // come, and a recording on the wave deck under way with a little audio taken.
    Window* startRecordingInOwnHome(const std::string& name)
    {
        // The folder name carries the process id, so parallel runs do not share a home. The old
        // HOME is kept, or an empty string when it was unset, and HOME is replaced before start()
        // so the rack started below uses the new folder.
        m_home = (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(m_home);
        m_oldHome = getenv("HOME") ? getenv("HOME") : "";
        setenv("HOME", m_home.c_str(), 1);
        Window* frame = start();
        // MIDI loop is switched from its default On to Off. A later "Off" in the profile therefore
        // shows that the profile was written at the end.
        command(kCmdMidiLoop);
        Window* deck = rackState().waveDeck;
        // The deck state is checked only after the second click on record.
        deck->send(kCommandMessage, kWaveCmdRecord, kNotifyClick);
        deck->send(kCommandMessage, kWaveCmdRecord, kNotifyClick);
        EXPECT_EQ(rackState().waveState, kDeckRecording);
        // 4000 bytes of one sample value go to the fixture's wave recorder, and advance(100) lets
        // time pass so that the deck takes them before the rack is ended.
        EXPECT_TRUE(wave.record(std::vector<uint8_t>(4000, 190)));
        advance(100);
        return frame;
    }

    // The recording was finished: the deck is idle and the file's header tells its length.
    static void expectTheRecordingWhole()
    {
        // The store must hold exactly one wave with a positive length. Reading the file's header
        // back must give that same length, which shows the header was rewritten when the recording
        // ended.
        EXPECT_EQ(rackState().waveState, kDeckIdle);
        ASSERT_EQ(obj_GetWaveCount(), 1);
        const WaveRecord* made = obj_GetWave(0, 0);
        EXPECT_GT(made->length, 0);
        WaveRecord reread;
        EXPECT_TRUE(MediaFileInfo::readWave(made->path, reread));
        EXPECT_EQ(reread.length, made->length);
    }

    // When HOME was unset before, it is left set to an empty string rather than removed. The
    // folder and the recording in it are deleted.
    void leaveOwnHome()
    {
        setenv("HOME", m_oldHome.c_str(), 1);
        std::filesystem::remove_all(m_home);
    }

    bool m_started = false;
    std::string m_home;
    std::string m_oldHome;
};

TEST_F(RackFrameTest, BandStackingToolbarAndMenuFollowTheFeatureKeys)
{
    // Every combination of the three feature keys: bit 0 is wave, bit 1 is MIDI and bit 2 is CD.
    for (int mask = 0; mask < 8; ++mask) {
        const bool wave = mask & 1;
        const bool midi = mask & 2;
        const bool cd = mask & 4;
        SCOPED_TRACE(testing::Message() << "wave " << wave << " midi " << midi << " cd " << cd);
        // Each start begins from the defaults, not from what the last one saved.
        std::filesystem::remove(PlinthProfile::path());
        setFeatures(wave, midi, cd);
        start();
        const RackState& state = rackState();
        // Toolbar 36, mixer 105, 66 per deck.
        int y = 36 + 105;
        EXPECT_EQ(state.mixerTop, 36);
        EXPECT_EQ(state.waveTop, wave ? y : 0);
        y += wave ? 66 : 0;
        EXPECT_EQ(state.midiTop, midi ? y : 0);
        y += midi ? 66 : 0;
        EXPECT_EQ(state.cdTop, cd ? y : 0);
        y += cd ? 66 : 0;
        // One more pixel lies below the last band.
        EXPECT_EQ(clientHeight(), y + 1);
        EXPECT_EQ(state.mixer->windowRect().height(), 105);

        // The mixer button is always present; the deck buttons follow in wave, MIDI, CD order,
        // only for the enabled features.
        std::vector<uintptr_t> buttons = {kCmdMixer};
        if (wave)
            buttons.push_back(kCmdWave);
        if (midi)
            buttons.push_back(kCmdMidi);
        if (cd)
            buttons.push_back(kCmdCd);
        EXPECT_EQ(toolbarIds(), buttons);

        // No outside MIDI editor is installed here: its item goes too.
        std::vector<uint32_t> items;
        // Items are added in the menu's own order, so the comparison checks order as well as
        // presence; Exit, the view toggles for toolbar and mixer, and the trailing group are
        // always present.
        auto add = [&items](bool present, std::initializer_list<uint32_t> ids) {
            if (present)
                items.insert(items.end(), ids);
        };
        add(wave, {kCmdOpenWave, kCmdCloseWave, kCmdSaveWave});
        add(midi, {kCmdOpenMidi, kCmdCloseMidi});
        add(cd, {kCmdInitializeCd});
        add(true, {kCmdExit});
        add(wave, {kCmdWaveEditor});
        add(true, {kCmdToolbar, kCmdMixer});
        add(wave, {kCmdWave});
        add(midi, {kCmdMidi});
        add(cd, {kCmdCd});
        add(wave, {kCmdWaveLoop});
        add(midi, {kCmdMidiLoop});
        add(cd, {kCmdCdLoop});
        add(true, {kCmdMidiInput, kCmdRecordingSetup, kCmdOnTop, kCmdHelpContents, kCmdHelpRack, kCmdAbout});
        EXPECT_EQ(state.frame->menu()->commandIds(), items);
        stop();
    }
}

TEST_F(RackFrameTest, TheMidiEditorItemStaysWhenAnEditorIsThere)
{
    RackState state;
    auto menu = RackMenu::build();
    // The last argument of trim decides whether the MIDI editor item survives; the playlist editor
    // item is removed even when it is true.
    RackMenu::trim(*menu, state, true);
    EXPECT_TRUE(menu->contains(kCmdMidiEditor));
    EXPECT_FALSE(menu->contains(kCmdPlaylistEditor));
    // A set closeText replaces the text of the Exit item in a menu trimmed afterwards.
    state.closeText = "Leave the Rack";
    auto renamed = RackMenu::build();
    RackMenu::trim(*renamed, state, false);
    EXPECT_FALSE(renamed->contains(kCmdMidiEditor));
    EXPECT_EQ(renamed->itemText(kCmdExit), "Leave the Rack");
}

TEST_F(RackFrameTest, EachMenuGivesEveryItemAKeyOfItsOwn)
{
    // Two items with one key in a menu: the key only moves between them and picks neither.
    RackState state;
    auto menu = RackMenu::build();
    RackMenu::trim(*menu, state, true);
    // Four groups of command ids, each checked separately, since the same key in two different
    // menus does not clash.
    const std::vector<std::vector<uint32_t>> menus = {
        {kCmdOpenWave, kCmdCloseWave, kCmdSaveWave, kCmdOpenMidi, kCmdCloseMidi, kCmdInitializeCd, kCmdExit},
        {kCmdWaveEditor, kCmdMidiEditor},
        {kCmdToolbar, kCmdMixer, kCmdWave, kCmdMidi, kCmdCd, kCmdWaveLoop, kCmdMidiLoop, kCmdCdLoop, kCmdMidiInput,
         kCmdRecordingSetup, kCmdOnTop},
        {kCmdHelpContents, kCmdHelpRack, kCmdAbout},
    };
    for (const std::vector<uint32_t>& items : menus) {
        std::map<char, std::string> keys;
        for (const uint32_t id : items) {
            const std::string text = menu->itemText(id);
            const size_t at = text.find('&');
            // An item without an ampersand, or with one as its last character, has no key at all,
            // so the check stops there.
            ASSERT_TRUE(at != std::string::npos && at + 1 < text.size()) << text;
            // The cast to unsigned char keeps tolower defined for characters above 127; lowering
            // makes "&Wave" and "&wave" count as one key.
            const char key = char(std::tolower(static_cast<unsigned char>(text[at + 1])));
            // emplace keeps the first text for a key, so a clash reports both items in the
            // message.
            const auto [taken, added] = keys.emplace(key, text);
            EXPECT_TRUE(added) << text << " and " << taken->second;
        }
    }
}

TEST_F(RackFrameTest, HidingEveryBandLeavesTheMenuAndOnePixelAndShowingRestacks)
{
    Window* frame = start();
    // The margins are the non-client height, menu included, that stays once every band is hidden.
    const int menuHeight = frame->nonClientMargins().top() + frame->nonClientMargins().bottom();
    // Each command toggles a band that starts shown, so a single pass hides all five and unchecks
    // their items.
    for (const uint32_t id : {kCmdToolbar, kCmdMixer, kCmdWave, kCmdMidi, kCmdCd}) {
        command(id);
        EXPECT_FALSE(frame->menu()->isChecked(id)) << id;
    }
    EXPECT_EQ(clientHeight(), 1);
    EXPECT_EQ(frame->windowRect().height(), menuHeight + 1);
    EXPECT_FALSE(rackState().waveDeck->isVisible());
    EXPECT_FALSE(rackState().mixer->isVisible());

    // The MIDI deck alone sits at the top; then the wave deck comes back above it.
    command(kCmdMidi);
    // The MIDI deck shown alone takes the client origin: bands above it that are hidden leave no
    // gap.
    EXPECT_EQ(rackState().midiDeck->windowRect().topLeft(), frame->clientToScreen(QPoint(0, 0)));
    EXPECT_EQ(clientHeight(), 67);
    // The wave deck shown after the MIDI deck still goes above it, so the stacking follows a fixed
    // order and not the order of showing.
    command(kCmdWave);
    EXPECT_EQ(rackState().waveTop, 0);
    EXPECT_EQ(rackState().midiTop, 66);
    EXPECT_EQ(frame->clientToScreen(QPoint(0, 66)), rackState().midiDeck->clientToScreen(QPoint(0, 0)));
    command(kCmdToolbar);
    EXPECT_EQ(rackState().waveTop, 36);
    // With the toolbar back: 36 + 66 + 66 + 1 = 169.
    EXPECT_EQ(clientHeight(), 36 + 66 + 66 + 1);
    EXPECT_TRUE(frame->menu()->isChecked(kCmdToolbar));
}

TEST_F(RackFrameTest, FileItemsOfABusyDeckAreGreyedUntilItIsIdle)
{
    Window* frame = start();
    plat::ui::Menu* menu = frame->menu();
    // Each deck's file items follow only that deck's own call. Wave false greys the three wave
    // items while Open MIDI stays enabled, and MIDI stays greyed after wave is set back to true.
    rack_SetDeckLoaded(kDeckWave, false);
    for (const uint32_t id : {kCmdOpenWave, kCmdCloseWave, kCmdSaveWave})
        EXPECT_FALSE(menu->isEnabled(id));
    EXPECT_TRUE(menu->isEnabled(kCmdOpenMidi));
    rack_SetDeckLoaded(kDeckMidi, false);
    rack_SetDeckLoaded(kDeckCd, false);
    EXPECT_FALSE(menu->isEnabled(kCmdCloseMidi));
    EXPECT_FALSE(menu->isEnabled(kCmdInitializeCd));
    rack_SetDeckLoaded(kDeckWave, true);
    EXPECT_TRUE(menu->isEnabled(kCmdSaveWave));
    EXPECT_FALSE(menu->isEnabled(kCmdOpenMidi));
    // An id of no deck must not touch the Exit item.
    rack_SetDeckLoaded(200, false);
    EXPECT_TRUE(menu->isEnabled(kCmdExit));
}

TEST_F(RackFrameTest, LoopsOnTopAndLocationAreKeptInTheProfile)
{
    Window* frame = start();
    // With no stored place, the frame starts at (1, 1).
    EXPECT_EQ(frame->windowRect().topLeft(), QPoint(1, 1));
    // Wave loop starts on, so one toggle turns it off in both the state and the menu check.
    command(kCmdWaveLoop);
    EXPECT_FALSE(rackState().waveLoop);
    EXPECT_FALSE(frame->menu()->isChecked(kCmdWaveLoop));
    command(kCmdOnTop);
    EXPECT_TRUE(frame->isTopmost());
    EXPECT_TRUE(frame->menu()->isChecked(kCmdOnTop));
    // On Top and the location are checked in the profile at once, without a stop; the loops are
    // checked only after stop().
    EXPECT_EQ(PlinthProfile::getString("Stereo", "OnTop", "", 12), "Yes");
    frame->move(QRect(QPoint(120, 80), frame->windowRect().size()));
    EXPECT_EQ(PlinthProfile::getString("Stereo", "WindowLocation", "", 32), "120 80");
    stop();
    EXPECT_EQ(PlinthProfile::getString("Stereo", "WaveLoop", "", 10), "Off");
    // MIDI loop was never toggled, so its default On is written.
    EXPECT_EQ(PlinthProfile::getString("Stereo", "MidiLoop", "", 10), "On");
}

// The stored place is that of the desktop's frame, title bar included: the window inside
// it lies below and right of it, so a place at the screen's corner keeps the title bar on it.
TEST_F(RackFrameTest, TheStoredPlaceIsWhereTheTitleBarGoes)
{
    // "X" cannot be read as a place and falls back to (1, 1), the same place as an empty profile.
    const struct {
        const char* stored;
        QPoint frame;
    } cases[] = {{"X", QPoint(1, 1)}, {"120 80", QPoint(120, 80)}, {"40 300", QPoint(40, 300)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        PlinthProfile::setString("Stereo", "WindowLocation", c.stored);
        Window* frame = start();
        // The window system applies the geometry through events, so they are processed before the
        // frame geometry is read.
        QCoreApplication::processEvents();
        const QWidget* widget = frame->widget();
        EXPECT_EQ(widget->frameGeometry().topLeft(), c.frame);
        EXPECT_EQ(frame->windowRect().topLeft(), c.frame);
        // The client area lies at or below and right of the frame's corner, so the title bar is
        // not pushed off the top or left.
        EXPECT_GE(widget->geometry().top(), c.frame.y());
        EXPECT_GE(widget->geometry().left(), c.frame.x());
        // Moving the frame stores the frame's place, which brings it back there.
        frame->move(QRect(c.frame + QPoint(30, 20), frame->windowRect().size()));
        QCoreApplication::processEvents();
        EXPECT_EQ(widget->frameGeometry().topLeft(), c.frame + QPoint(30, 20));
        const QPoint moved = c.frame + QPoint(30, 20);
        EXPECT_EQ(PlinthProfile::getString("Stereo", "WindowLocation", "", 32),
                  std::to_string(moved.x()) + " " + std::to_string(moved.y()));
        stop();
    }
}

TEST_F(RackFrameTest, TheFrameBearsItsTitleAndAPlaceOffEveryScreenComesBackOnOne)
{
    // A place far right of and above any screen.
    PlinthProfile::setString("Stereo", "WindowLocation", "5000 -4000");
    Window* frame = start();
    EXPECT_EQ(frame->widget()->windowTitle(), "Stereo Rack");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Only the top-left corner has to be inside the primary screen's available area, together with
    // some overlap with the window.
    EXPECT_TRUE(screen.contains(frame->windowRect().topLeft())) << frame->windowRect().x() << ","
                                                                << frame->windowRect().y();
    EXPECT_TRUE(screen.intersects(frame->windowRect()));
}

// A place kept from a larger desktop, where the rack lay near the right or bottom edge, would
// leave the decks past the screen's edge: the rack moves in until the whole of it shows.
TEST_F(RackFrameTest, APlaceThatWouldCutTheRackOffMovesItWhollyOntoTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* what;
        QPoint stored;
    } cases[] = {{"bottom right", screen.bottomRight() - QPoint(100, 50)},
                 {"right", QPoint(screen.right() - 100, screen.top() + 10)},
                 {"bottom", QPoint(screen.left() + 10, screen.bottom() - 50)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlinthProfile::setString("Stereo", "WindowLocation",
                                 std::to_string(c.stored.x()) + " " + std::to_string(c.stored.y()));
        Window* frame = start();
        QCoreApplication::processEvents();
        // Full containment is possible only when the rack is no larger than the screen, so that is
        // asserted first.
        ASSERT_LE(frame->windowRect().width(), screen.width());
        ASSERT_LE(frame->windowRect().height(), screen.height());
        EXPECT_TRUE(screen.contains(frame->windowRect())) << frame->windowRect().x() << "," << frame->windowRect().y()
                                                          << " " << frame->windowRect().width() << "x"
                                                          << frame->windowRect().height();
        stop();
    }
}

TEST_F(RackFrameTest, TheEndOfTheSessionEndsARecordingCleanlyAndWritesTheProfile)
{
    Window* frame = startRecordingInOwnHome("end-session");
    // Ending the session finishes the recording and writes the profile, but the frame is still a
    // window afterwards, and stop() then closes it as usual.
    EXPECT_TRUE(rack_EndSession());
    expectTheRecordingWhole();
    EXPECT_EQ(PlinthProfile::getString("Stereo", "MidiLoop", "", 10), "Off");
    EXPECT_TRUE(Window::isWindow(frame));
    stop();
    leaveOwnHome();
}

TEST_F(RackFrameTest, AFrameThatAnotherProgramDestroysEndsTheRackInOrder)
{
    Window* frame = startRecordingInOwnHome("destroyed");
    // Only the destroy notice arrives; deliver() runs the rack's reaction to it, after which the
    // frame is no longer a window.
    destroyOnTheDisplay(frame);
    deliver();
    EXPECT_FALSE(Window::isWindow(frame));
    expectTheRecordingWhole();
    stop();
    // The profile is read after stop(), once rack_Shutdown has run.
    EXPECT_EQ(PlinthProfile::getString("Stereo", "MidiLoop", "", 10), "Off");
    leaveOwnHome();
}

// A kill or the system going down sends SIGTERM: the rack ends in order, keeping the
// recording under way whole, instead of dying with a file whose header tells no sound.
TEST_F(RackFrameTest, ATerminateSignalEndsTheRackKeepingTheRecordingWhole)
{
    Window* frame = startRecordingInOwnHome("terminate");
    // The handler is installed while this object lives, which covers the whole wait below.
    const RackTerminate terminate;
    ASSERT_TRUE(terminate.installed());
    ASSERT_EQ(::raise(SIGTERM), 0);
    // The event loop hears the signal through the pipe it watches.
    for (int ms = 0; ms < 500 && Window::isWindow(frame); ms += 10) {
        QCoreApplication::processEvents();
        advance(10);
    }
    EXPECT_FALSE(Window::isWindow(frame));
    expectTheRecordingWhole();
    stop();
    EXPECT_EQ(PlinthProfile::getString("Stereo", "MidiLoop", "", 10), "Off");
    leaveOwnHome();
}

TEST_F(RackFrameTest, AFrameDestroyedUnderAnOpenDialogEndsOnceTheDialogIsCancelled)
{
    Window* frame = start();
    // shown proves that the runner ran exactly once; answer keeps the value exec returned for
    // checking after the command.
    int shown = 0;
    int answer = -1;
    rack_SetDialogRunner([&](QDialog& dialog) {
        ++shown;
        // The destroy notice arrives while the dialog is up, and the test expects the nested exec
        // to end with Rejected.
        destroyOnTheDisplay(frame);
        answer = dialog.exec();
        // The dialog lives on this stack: the frame and the decks are still there.
        EXPECT_TRUE(Window::isWindow(frame));
        return answer;
    });
    command(kCmdOpenWave);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(answer, QDialog::Rejected);
    // Only after the dialog has returned and time has passed is the frame expected to be gone.
    advance(50);
    EXPECT_FALSE(Window::isWindow(frame));
}

TEST_F(RackFrameTest, FeedthroughPassesInputOnAndShutdownClosesItBeforeTheLibraryEnds)
{
    // Feed-through stored as On opens both the input and the output at start.
    PlinthProfile::setString("Stereo", "MidiFeedthru", "On");
    start();
    EXPECT_TRUE(mid_IsInOpen());
    EXPECT_TRUE(mid_IsOutOpen());
    // The packed value fed to input 0 must arrive on output 0 as exactly one message, whose bytes
    // are those of the packed value, lowest first.
    ASSERT_TRUE(memory().midiIn(0).feed(0x7F3C90));
    const auto played = memory().midiOut(0).played();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].bytes, (std::vector<uint8_t>{0x90, 0x3C, 0x7F}));
    stop();
    // stop() has run rack_Shutdown, and both devices are closed by then.
    EXPECT_FALSE(memory().midiIn(0).isOpen());
    EXPECT_FALSE(memory().midiOut(0).isOpen());
    // Feed-through is remembered as it was while the rack ran.
    EXPECT_EQ(PlinthProfile::getString("Stereo", "MidiFeedthru", "", 10), "On");
}

TEST_F(RackFrameTest, AnInputThatDoesNotOpenIsSaidAndLeavesFeedthroughOff)
{
    PlinthProfile::setString("Stereo", "MidiFeedthru", "On");
    // An input device number that does not open.
    PlinthProfile::setString("Stereo", "MidiInputDevice", "5");
    start();
    // The failure turns feed-through off in the state and shows exactly one prompt, whose text
    // names the input.
    EXPECT_FALSE(rackState().midiFeedthru);
    EXPECT_FALSE(mid_IsInOpen());
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].caption, "MIDI Feed-through");
    EXPECT_NE(prompts[0].text.find("input"), std::string::npos);
}

TEST_F(RackFrameTest, TheMidiInputDialogStoresTheDeviceAndSwitchesFeedthrough)
{
    start();
    rack_SetDialogRunner([](QDialog& dialog) {
        // The dialog offers one device, and its feed-through box starts unchecked because
        // feed-through is off in the profile.
        auto& input = static_cast<MidiInputDialog&>(dialog);
        EXPECT_TRUE(plat::ui::test::LayoutCheck::fits(dialog));
        test::saveScreenshot(dialog.grab().toImage(), "rack-midi-input");
        EXPECT_EQ(input.deviceBox()->count(), 1);
        EXPECT_FALSE(input.feedthruBox()->isChecked());
        input.feedthruBox()->setChecked(true);
        // accept() is called on the dialog itself, since exec is never run here; the returned code
        // is what the rack acts on.
        input.accept();
        return int(QDialog::Accepted);
    });
    command(kCmdMidiInput);
    EXPECT_TRUE(rackState().midiFeedthru);
    EXPECT_TRUE(mid_IsInOpen());
    // Accepting stores the chosen device as its index, "0".
    EXPECT_EQ(PlinthProfile::getString("Stereo", "MidiInputDevice", "", 10), "0");
    rack_SetDialogRunner([](QDialog& dialog) {
        // With feed-through unchecked and no MIDI playing, both the input and the output close.
        static_cast<MidiInputDialog&>(dialog).feedthruBox()->setChecked(false);
        dialog.accept();
        return int(QDialog::Accepted);
    });
    command(kCmdMidiInput);
    EXPECT_FALSE(mid_IsInOpen());
    EXPECT_FALSE(mid_IsOutOpen());
}

TEST_F(RackFrameTest, NamedFilesOpenByTheirKindAndBusyDecksRefuseThem)
{
    const std::string path = (std::filesystem::temp_directory_path() / ("Take " + std::to_string(::getpid()) + ".wav")).string();
    {
        std::ofstream out(path, std::ios::binary);
        // A small wave file, written before the rack starts so that it can be opened by name.
        const uint8_t header[] = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                  1, 0, 1, 0, 0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0, 1, 0, 8, 0,
                                  'd', 'a', 't', 'a', 4, 0, 0, 0, 128, 128, 128, 128};
        out.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    Window* frame = start();
    // The state is set directly, so the deck counts as playing without any audio.
    rackState().waveState = kDeckPlaying;
    // The path goes as a global atom in the second message parameter.
    frame->send(kCommandMessage, kCmdOpenNamedFile, GlobalAtoms::add(path));
    EXPECT_EQ(obj_GetWaveCount(), 0);
    ASSERT_EQ(prompts.size(), 1u);
    // The refusal names the reason; nothing enters the store.
    EXPECT_NE(prompts[0].text.find("playing"), std::string::npos);
    rackState().waveState = kDeckIdle;
    frame->send(kCommandMessage, kCmdOpenNamedFile, GlobalAtoms::add(path));
    EXPECT_EQ(obj_GetWaveCount(), 1);
    EXPECT_EQ(rackState().waveCount, 1);
    // The atom is released when the file is opened, just as it is after the refusal.
    EXPECT_EQ(GlobalAtoms::count(), 0u);

    // The wave editor gets the current wave.
    std::vector<std::vector<std::string>> started;
    SetProgramStarter([&started](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return true;
    });
    // The editor command comes from the profile, and the current wave's path is added as its last
    // argument.
    PlinthProfile::setString("Setup", "RunWaveEditor", "wave-editor");
    command(kCmdWaveEditor);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"wave-editor", path}));
    std::remove(path.c_str());

    // A named pipe would block the opening for ever: it is not opened at all.
    const std::string pipe = path + ".pipe.wav";
    // mkfifo creates a file that a plain open would wait on until a writer came.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    frame->send(kCommandMessage, kCmdOpenNamedFile, GlobalAtoms::add(pipe));
    // The count stays at 1, and the atom is still released for a file that is never opened.
    EXPECT_EQ(obj_GetWaveCount(), 1);
    EXPECT_EQ(GlobalAtoms::count(), 0u);
    std::remove(pipe.c_str());
}

// A file handed to the rack (its command line, another copy) that it cannot open is said, so
// the user does not wait for a file that never comes.
TEST_F(RackFrameTest, ANamedFileThatCannotBeOpenedIsSaid)
{
    const std::string folder = (std::filesystem::temp_directory_path() / ("named-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/empty.mid").flush();
    std::ofstream(folder + "/notes.txt") << "not music";
    // A file that does not exist, a MIDI file that is empty, and a file whose content is not
    // music.
    const std::string names[] = {folder + "/missing.mid", folder + "/empty.mid", folder + "/notes.txt"};
    Window* frame = start();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Cleared for each name, so every name must give exactly one prompt of its own, whose text
        // contains the full path.
        prompts.clear();
        frame->send(kCommandMessage, kCmdOpenNamedFile, GlobalAtoms::add(name));
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_NE(prompts[0].text.find(name), std::string::npos) << prompts[0].text;
        // Neither store may have taken anything, and the atom is released in every case.
        EXPECT_EQ(obj_GetWaveCount() + obj_GetMidiCount(), 0);
        EXPECT_EQ(GlobalAtoms::count(), 0u);
    }
    std::filesystem::remove_all(folder);
}

// The MIDI deck and feed-through play on one output: neither closes it under the other.
TEST_F(RackFrameTest, TheMidiDeckAndFeedthroughKeepTheirSharedOutputForEachOther)
{
    const std::string song = (std::filesystem::temp_directory_path() / ("shared-" + std::to_string(::getpid()) + ".mid")).string();
    {
        // A note held for ten quarters.
        std::ofstream out(song, std::ios::binary);
        const uint8_t smf[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 13,
                               0, 0x90, 0x3C, 0x40, 0x87, 0x40, 0x80, 0x3C, 0x00, 0, 0xFF, 0x2F, 0};
        out.write(reinterpret_cast<const char*>(smf), sizeof smf);
    }
    PlinthProfile::setString("Stereo", "MidiFeedthru", "On");
    // The song on the command line loads the MIDI deck while feed-through is on, so both use the
    // shared output from the start.
    start(song);
    // The store's notice of the file, which the deck answers by stopping, comes first.
    deliver();
    ASSERT_EQ(rackState().midiCount, 1);
    ASSERT_TRUE(rackState().midiFeedthru);
    // Sends a slot command to the MIDI deck as a click and delivers the result.
    auto deck = [this](uint32_t id) {
        rackState().midiDeck->send(kCommandMessage, id, kNotifyClick);
        deliver();
    };
    // Feed-through switched on or off in the MIDI input dialog, as the user does.
    auto feedthru = [this](bool on) {
        rack_SetDialogRunner([on](QDialog& dialog) {
            static_cast<MidiInputDialog&>(dialog).feedthruBox()->setChecked(on);
            dialog.accept();
            return int(QDialog::Accepted);
        });
        command(kCmdMidiInput);
    };
    // Counts the played messages before feeding, so earlier traffic on the output does not make
    // the check pass.
    auto passesInput = [this] {
        const size_t before = memory().midiOut(0).played().size();
        EXPECT_TRUE(memory().midiIn(0).feed(0x7F3E90));
        const auto played = memory().midiOut(0).played();
        return played.size() == before + 1 && played.back().bytes == std::vector<uint8_t>{0x90, 0x3E, 0x7F};
    };

    // Stopping the deck leaves feed-through passing input on.
    deck(kSlotPlay);
    ASSERT_EQ(rackState().midiState, kDeckPlaying);
    deck(kSlotStop);
    EXPECT_EQ(rackState().midiState, kDeckIdle);
    // Stopping with feed-through on keeps the output open for the input.
    EXPECT_TRUE(mid_IsOutOpen());
    EXPECT_TRUE(passesInput());

    // Switching feed-through off leaves the deck playing on its output.
    deck(kSlotPlay);
    ASSERT_EQ(rackState().midiState, kDeckPlaying);
    feedthru(false);
    // Switching off closes the input but not the output that the playing deck uses.
    EXPECT_FALSE(mid_IsInOpen());
    EXPECT_TRUE(mid_IsOutOpen());
    EXPECT_EQ(rackState().midiState, kDeckPlaying);

    // Switched on again while the deck plays, it passes input on and the deck plays on.
    feedthru(true);
    EXPECT_TRUE(mid_IsInOpen());
    EXPECT_TRUE(passesInput());
    EXPECT_EQ(rackState().midiState, kDeckPlaying);
    // mid_IsPlaying confirms that playback itself was not reset by reopening feed-through.
    EXPECT_TRUE(mid_IsPlaying());

    // With feed-through off the stopped deck closes the output.
    feedthru(false);
    deck(kSlotStop);
    // Once neither user remains, the output closes.
    EXPECT_FALSE(mid_IsOutOpen());
    std::remove(song.c_str());
}

// Edit > Wave Editor says why nothing starts: none is set up (and where to set one up), or
// the one set up does not start.
TEST_F(RackFrameTest, AWaveEditorThatIsNotSetUpOrDoesNotStartIsSaid)
{
    std::vector<std::vector<std::string>> started;
    bool starts = false;
    // The starter records each argv and reports whatever starts holds at the time of the call, so
    // the same test can see both a failure and a success.
    SetProgramStarter([&started, &starts](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return starts;
    });
    start();
    command(kCmdWaveEditor);
    // With no RunWaveEditor key, the starter is never called; the prompt names the key and the
    // profile's path.
    EXPECT_TRUE(started.empty());
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].caption, "Wave Editor");
    EXPECT_NE(prompts[0].text.find("No wave editor is set up"), std::string::npos) << prompts[0].text;
    EXPECT_NE(prompts[0].text.find("RunWaveEditor"), std::string::npos) << prompts[0].text;
    EXPECT_NE(prompts[0].text.find(PlinthProfile::path()), std::string::npos) << prompts[0].text;

    PlinthProfile::setString("Setup", "RunWaveEditor", "missing-wave-editor --edit");
    command(kCmdWaveEditor);
    // The command is passed to the starter, which fails, and the second prompt quotes the whole
    // command line.
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_NE(prompts[1].text.find("could not be started: missing-wave-editor --edit"), std::string::npos)
        << prompts[1].text;

    starts = true;
    command(kCmdWaveEditor);
    EXPECT_EQ(started.size(), 2u);
    // A start that succeeds adds no prompt.
    EXPECT_EQ(prompts.size(), 2u);
}

TEST_F(RackFrameTest, AFileOnTheCommandLineOpensOnceTheFrameExistsAndTheExitCommandRunsAtTheEnd)
{
    std::vector<std::vector<std::string>> started;
    SetProgramStarter([&started](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return true;
    });
    const std::string path = (std::filesystem::temp_directory_path() / ("song-" + std::to_string(::getpid()) + ".mid")).string();
    {
        std::ofstream out(path, std::ios::binary);
        const uint8_t smf[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                               'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
        out.write(reinterpret_cast<const char*>(smf), sizeof smf);
    }
    // The quoted text after /R is kept as a command to run at the end, and the file after it is
    // opened once the frame exists.
    start("/R \"cleanup --now\" " + path);
    EXPECT_EQ(obj_GetMidiCount(), 1);
    EXPECT_EQ(rackState().midiCount, 1);
    stop();
    // The starter is called only once, at stop(), with the quoted command split at its space into
    // program and argument.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"cleanup", "--now"}));
    std::remove(path.c_str());
}

TEST_F(RackFrameTest, TheMidiEditorTakesTheCurrentFileOutOfTheDeckAndEndsFeedthrough)
{
    // An editor program on the search path.
    const std::string folder = (std::filesystem::temp_directory_path() / ("editor-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    // An executable file named quavix in a folder put first on PATH, which makes the MIDI editor
    // item appear.
    const std::string editor = folder + "/quavix";
    std::ofstream(editor) << "#!/bin/sh\n";
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (folder + ":" + oldPath).c_str(), 1);
    std::vector<std::vector<std::string>> started;
    // The first start fails and the second succeeds, so both branches run on one loaded file.
    bool editorStarts = false;
    SetProgramStarter([&started, &editorStarts](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return editorStarts;
    });
    const std::string song = folder + "/Song.mid";
    {
        std::ofstream out(song, std::ios::binary);
        const uint8_t smf[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                               'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
        out.write(reinterpret_cast<const char*>(smf), sizeof smf);
    }
    PlinthProfile::setString("Stereo", "MidiFeedthru", "On");
    Window* frame = start(song);
    EXPECT_TRUE(frame->menu()->contains(kCmdMidiEditor));
    ASSERT_EQ(rackState().midiCount, 1);
    EXPECT_TRUE(rackState().midiFeedthru);

    // The editor does not start: said, and the file stays.
    command(kCmdMidiEditor);
    EXPECT_FALSE(rackState().midiFeedthru);
    EXPECT_FALSE(mid_IsInOpen());
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].caption, "MIDI Editor");
    EXPECT_EQ(obj_GetMidiCount(), 1);
    editorStarts = true;
    // After a successful start, the file leaves both the store and the deck, and the editor gets
    // its full path and the song's path.
    command(kCmdMidiEditor);
    EXPECT_EQ(obj_GetMidiCount(), 0);
    EXPECT_EQ(rackState().midiCount, 0);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1], (std::vector<std::string>{editor, song}));

    // PATH is restored before the folder goes, so later tests do not search a deleted folder.
    setenv("PATH", oldPath.c_str(), 1);
    std::filesystem::remove_all(folder);
}

TEST_F(RackFrameTest, ScreenshotOfTheRack)
{
    Window* frame = start();
    // The client width is the fixed frame width, whatever bands are shown.
    EXPECT_EQ(frame->clientRect().width(), kFrameClientWidth);
    const QImage image = frame->widget()->grab().toImage();
    test::saveScreenshot(image, "rack-frame");
    // Every child widget must fit inside the frame's layout.
    EXPECT_TRUE(plat::ui::test::LayoutCheck::fits(*frame->widget()));
    // The toolbar panel is drawn across the top, under the buttons.
    EXPECT_NE(image.pixel(20, frame->nonClientMargins().top() + 18) & 0xFFFFFF, 0u);
}

}  // namespace
}  // namespace rack
