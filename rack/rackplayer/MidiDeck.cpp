/*
 * Window procedure and helpers for the MIDI deck: Win_MidiDeck handles create, timer and mouse
 * messages itself and passes the rest through kHandlers to shared deck code. Playback goes through
 * plinthtune: play opens the output and starts the current file, cueFollowing names the file to
 * play on into, and the ended command either advances with playedOn or ends in midi_Stop.
 * Position, pause, scan, meter and tempo-drag state live in g_state, while the list position, deck
 * state and loop flag live in RackState. While playing, a timer repaints the time and channel
 * meter and cues the following file again.
 */
#include "rack/rackplayer/MidiDeck.h"

#include "rack/outside/plinthbase/MessageBoxes.h"
#include "rack/outside/plinthstore/ObjectStore.h"
#include "rack/outside/plinthtune/MidiPlayer.h"
#include "rack/outside/plinthtune/MidiPorts.h"
#include "rack/plinthart/DigitDisplay.h"
#include "rack/plinthart/GraphicCache.h"
#include "rack/plinthart/GraphicIds.h"
#include "rack/plinthui/ControlIds.h"
#include "rack/plinthui/PlinthUi.h"
#include "rack/rackplayer/DeckControls.h"
#include "rack/rackplayer/DeckFiles.h"
#include "rack/rackplayer/DeckHandlers.h"
#include "rack/rackplayer/RackState.h"
#include "rack/rackplayer/WaveDeck.h"

#include "platform/ui/draw/Brush.h"
#include "platform/ui/draw/DrawContext.h"
#include "platform/ui/rackwindow/Cursor.h"
#include "platform/ui/rackwindow/Window.h"

#include <algorithm>
#include <vector>

namespace rack {

namespace {

using plat::ui::Window;
using plat::ui::kCommandMessage;

// String ids for the message box text and caption shown when playing fails.
constexpr int kStrCaption = 512;
constexpr int kStrNoPlay = 528;
// Left edge, top and height in pixels of the channel meter within the deck.
constexpr int kMeterLeft = 392;
constexpr int kMeterTop = 20;
constexpr int kMeterHeight = 31;
constexpr int kTempoHelpText = 90;

// Reset to defaults by onCreate; midiDeckState gives other code access to it.
MidiDeckState g_state;

Window* deckWindow()
{
    return rackState().midiDeck;
}

// Null when the list is empty.
MidiRecord* currentMidi()
{
    const RackState& state = rackState();
    return state.midiCount > 0 ? obj_GetMidi(0, state.currentMidi) : nullptr;
}

// Whether a round of the list takes any time. Files that all end as they start would have
// the loop start them again without end, holding the processor while nothing is heard.
bool anyFileHasLength()
{
    const RackState& state = rackState();
    for (int index = 0; index < state.midiCount; ++index)
        if (const MidiRecord* midi = obj_GetMidi(0, index); midi && midi->lengthTenths > 0)
            return true;
    return false;
}

// Wires the MIDI fields of RackState and the MIDI store calls into the shared DeckFiles logic.
constexpr DeckFiles kFiles = {
    .kind = kObjMidi,
    .count = &RackState::midiCount,
    .current = &RackState::currentMidi,
    .deckState = &RackState::midiState,
    .load = obj_LoadMidi,
    .storeCount = obj_GetMidiCount,
    .empty = obj_EmptyMidi,
    .showLoaded = midi_ShowLoaded,
    .stop = midi_Stop,
};

void stopTimer(Window* deck)
{
    DeckControls::stopTimer(deck, kMidiDeckTimer, g_state.timerRunning);
}

void showBusy(Window* deck)
{
    g_state.paused = false;
    midi_Repaint(deck);
    DeckControls::showBusy(deck, true, kDeckMidi);
}

// The output is closed unless feed-through still passes input on to it.
void closeOutput()
{
    if (!rackState().midiFeedthru)
        mid_CloseOut();
}

// The timer stops before the state turns idle, and the deck's buttons are shown again afterwards.
void becomeIdle(Window* deck)
{
    stopTimer(deck);
    rackState().midiState = kDeckIdle;
    closeOutput();
    midi_ShowLoaded(deck);
}

// The index of the file that plays after the current one ends: the next, or with the loop on
// the first after the last; -1 when the deck stops there.
int followingIndex()
{
    // With 3 files and current 2, the result is 0 when the loop is on and some file has length,
    // else -1.
    const RackState& state = rackState();
    if (state.currentMidi + 1 < state.midiCount)
        return state.currentMidi + 1;
    return state.midiLoop && anyFileHasLength() ? 0 : -1;
}

// plinthtune is told which file plays on at the end of the current one, so that it begins
// right at that end; the list or the loop may have changed since it was last told.
void cueFollowing()
{
    const RackState& state = rackState();
    // Nothing is cued while paused or scanning, because plinthtune has been stopped then.
    if (state.midiState != kDeckPlaying || g_state.paused || g_state.scanning)
        return;
    const int following = followingIndex();
    const MidiRecord* midi = following >= 0 ? obj_GetMidi(0, following) : nullptr;
    mid_PlayNext(midi ? midi->path.c_str() : nullptr);
}

// plinthtune plays the current file from the stored position; the tempo shows normal again.
bool playCurrent(Window* deck)
{
    // The stored position in tenths becomes milliseconds, with a negative position clamped to 0:
    // 125 tenths starts at 12500 ms; kDeckCmdEnded is the command onCommand receives when playback
    // ends or plays on.
    const MidiRecord* midi = currentMidi();
    if (!midi || !mid_Play(deck, midi->path.c_str(), uint32_t(std::max(g_state.positionTenths, 0)) * 100, 0, 1,
                           kDeckCmdEnded))
        return false;
    g_state.tempoPosition = kTempoNormal;
    cueFollowing();
    midi_Repaint(deck);
    return true;
}

// The current file ended into the one that follows it, which plinthtune plays on.
void playedOn(Window* deck)
{
    RackState& state = rackState();
    if (state.midiState != kDeckPlaying)
        return;
    // A following index of -1 cannot occur while plinthtune played on, but the clamp keeps current
    // within the list.
    state.currentMidi = std::max(followingIndex(), 0);
    g_state.positionTenths = 0;
    g_state.tempoPosition = kTempoNormal;
    cueFollowing();
    midi_Repaint(deck);
}

// A file that does not start (its file gone or damaged since it was loaded) stops the deck,
// and the user is told why the music ended.
void stopUnplayed(Window* deck)
{
    midi_Stop(deck, true);
    MsgBox(deck, kStrNoPlay, kStrCaption, kMbOk | kMbIconStop);
}

// Starts the current file on an idle deck, opening the output first; every failure puts the arrow
// cursor back and tells the user.
void play(Window* deck)
{
    RackState& state = rackState();
    // False when there is still no file or a play has been posted behind the store's notice; that
    // posted play comes back here later.
    if (!kFiles.loadIfNone(deck))
        return;
    if (state.midiState != kDeckIdle)
        return;
    plat::ui::Cursor::setShape(plat::ui::CursorShape::wait);
    if (!mid_OpenOut(state.midiOutputDevice)) {
        plat::ui::Cursor::setShape(plat::ui::CursorShape::arrow);
        MsgBox(deck, kStrNoPlay, kStrCaption, kMbOk | kMbIconStop);
        return;
    }
    if (!playCurrent(deck)) {
        closeOutput();
        state.midiState = kDeckIdle;
        plat::ui::Cursor::setShape(plat::ui::CursorShape::arrow);
        MsgBox(deck, kStrNoPlay, kStrCaption, kMbOk | kMbIconStop);
        return;
    }
    // The state turns playing before cueFollowing, which does nothing unless the deck is playing;
    // the call inside playCurrent ran while the deck was still idle.
    state.midiState = kDeckPlaying;
    cueFollowing();
    showBusy(deck);
    DeckControls::startTimer(deck, kMidiDeckTimer, kMidiDeckTimerMs, g_state.timerRunning);
    plat::ui::Cursor::setShape(plat::ui::CursorShape::arrow);
}

// Pausing stops plinthtune; resuming starts the file again from positionTenths, which the timer
// kept up to date.
void pause(Window* deck)
{
    if (rackState().midiState != kDeckPlaying)
        return;
    if (g_state.paused) {
        g_state.paused = false;
        if (!playCurrent(deck)) {
            stopUnplayed(deck);
            return;
        }
        DeckControls::showPaused(deck, false);
        return;
    }
    g_state.paused = true;
    mid_Stop();
    DeckControls::showPaused(deck, true);
}

// Press stops a playing file and shows the pause latch, repeats move positionTenths along the
// file, and release starts playing from the new position. On a stopped or paused deck only the
// position moves.
void scan(Window* deck, uint32_t command, intptr_t code)
{
    const RackState& state = rackState();
    if (code == kNotifyPress) {
        g_state.scanSpeed = 1;
        g_state.scanSteps = 0;
        if (state.midiState == kDeckPlaying && !g_state.paused) {
            mid_Stop();
            DeckControls::latchSlot(deck, kSlotPause, kLatchOn);
            g_state.scanning = true;
        }
    } else if (code == kNotifyRelease) {
        if (g_state.scanning) {
            g_state.scanning = false;
            DeckControls::latchSlot(deck, kSlotPause, kLatchOff);
            if (!playCurrent(deck))
                stopUnplayed(deck);
        }
    } else if (code == kNotifyRepeat) {
        const MidiRecord* midi = currentMidi();
        if (!midi)
            return;
        DeckControls::scanRepeat(deck, command, g_state.scanSpeed, g_state.scanSteps, g_state.positionTenths,
                                 midi->lengthTenths);
    }
}

// A playing file is stopped before the index changes and started again from the beginning of the
// new one.
void skip(Window* deck, uint32_t command)
{
    RackState& state = rackState();
    if (state.midiCount == 0)
        return;
    bool resume = false;
    if (state.midiState == kDeckPlaying && !g_state.paused) {
        mid_Stop();
        resume = true;
    }
    state.currentMidi = DeckControls::skipIndex(command, state.currentMidi, state.midiCount, g_state.positionTenths);
    g_state.positionTenths = 0;
    if (resume) {
        if (!playCurrent(deck))
            stopUnplayed(deck);
    } else if (g_state.paused) {
        midi_Repaint(deck);
    } else {
        midi_ShowLoaded(deck);
    }
}

void refresh(Window* deck)
{
    kFiles.refresh(deck);
}

void close(Window* deck)
{
    RackState& state = rackState();
    // Files are only closed on an idle deck that holds some.
    if (state.midiState != kDeckIdle || state.midiCount == 0)
        return;
    kFiles.closeCurrent(deck);
}

void dropFiles(Window* deck, const std::vector<std::string>& files)
{
    // Wave files dropped here are handed to the wave deck.
    kFiles.drop(deck, files, kObjWave, wave_TakeFile);
}

void paintTimeAndMeter(Window* deck, plat::ui::DrawContext& dc)
{
    const RackState& state = rackState();
    // The busy flags keep a timer tick and a paint from drawing the meter at the same time.
    if (!g_state.meterOn || g_state.meterBusy || g_state.timeBusy)
        return;
    g_state.meterBusy = g_state.timeBusy = true;
    int32_t tenths = g_state.positionTenths;
    if (const plat::ui::Bitmap* meter = GetGraphicPart(kPartMidiMeter))
        dc.blit(kMeterLeft, kMeterTop, meter->width(), meter->height(), *meter, 0, 0);
    MidiBitty bitty;
    if (state.midiState == kDeckPlaying && !g_state.paused && mid_PickupBitty(state.midiOutputDevice, bitty)) {
        const plat::ui::Bitmap* single = GetGraphicPart(kPartSingleMidiMeter);
        for (int channel = 0; channel < 16 && single; ++channel) {
            // Each of the 16 channels shows activity from 0 to 8; black covers the inactive top
            // part, so activity 6 blacks out 31 * 2 / 8 = 7 pixels.
            const int activity = std::clamp(int(bitty.activity[channel]), 0, 8);
            if (activity == 0)
                continue;
            // Channels 8 to 15 sit 5 pixels further right: channel 9 starts at 392 + 36 + 5 = 433.
            const int x = kMeterLeft + 4 * channel + (channel >= 8 ? 5 : 0);
            dc.blit(x, kMeterTop, single->width(), single->height(), *single, 0, 0);
            dc.fillRect(QRect(x, kMeterTop, single->width(), kMeterHeight * (8 - activity) / 8),
                        plat::ui::Brush::stock(plat::ui::StockBrush::black));
        }
        // While playing, the position comes from plinthtune in milliseconds and is stored back as
        // tenths for pause, scan and resume.
        tenths = bitty.positionMs / 100;
    }
    PaintTime(deck, &dc, kDeckTimeLeft, kDeckDigitsTop, tenths, state.midiCount > 0);
    g_state.positionTenths = tenths;
    g_state.meterBusy = g_state.timeBusy = false;
}

void paint(Window* deck)
{
    plat::ui::DrawContext dc = deck->beginPaint();
    const RackState& state = rackState();
    DeckControls::paintBackground(dc, deck, kPartMidiBackground);
    Paint_NN_Index(deck, &dc, kDeckIndexLeft, kDeckDigitsTop, state.currentMidi, state.midiCount > 0);
    paintTimeAndMeter(deck, dc);
    const MidiRecord* midi = currentMidi();
    DeckControls::paintName(dc, midi ? midi->path : std::string(), midi ? midi->lengthTenths : 0);
}

// The tempo drag and the tempo help, by the mouse.
void mouse(Window* deck, plat::ui::MessageId message, intptr_t lParam)
{
    // The words are read as signed 16-bit values so that coordinates outside a window that holds
    // the capture stay negative.
    const int x = int(int16_t(plat::ui::loWord(uintptr_t(lParam))));
    const int y = int(int16_t(plat::ui::hiWord(uintptr_t(lParam))));
    switch (message) {
    case plat::ui::kLeftButtonDownMessage:
        // The grab area moves with tempoPosition; the cursor is hidden and its place saved, then
        // put back on release.
        if (g_state.mouseMode == MidiMouseMode::none && x >= 77 && x <= 93 && y > g_state.tempoPosition + 17 &&
            y < g_state.tempoPosition + 25) {
            g_state.mouseMode = MidiMouseMode::tempoDrag;
            g_state.cursorPosition = plat::ui::Cursor::position();
            g_state.lastY = y;
            deck->setCapture();
            plat::ui::Cursor::show(false);
        }
        break;
    case plat::ui::kMouseMoveMessage:
        if (g_state.mouseMode == MidiMouseMode::tempoDrag && y != g_state.lastY) {
            // The tempo position stays within 0 to 30 and indexes kMidiRateTable: from 15,
            // dragging 4 pixels down gives 19.
            g_state.tempoPosition = std::clamp(g_state.tempoPosition + y - g_state.lastY, 0, 30);
            g_state.lastY = y;
            mid_RateControl(kMidiRateTable[size_t(g_state.tempoPosition)]);
        }
        break;
    case plat::ui::kLeftButtonUpMessage:
        if (g_state.mouseMode == MidiMouseMode::tempoDrag) {
            g_state.mouseMode = MidiMouseMode::none;
            Window::releaseCapture();
            plat::ui::Cursor::show(true);
            plat::ui::Cursor::setPosition(g_state.cursorPosition);
        }
        break;
    case plat::ui::kRightButtonDownMessage:
        // Holding the right button over this area shows the tempo help until the button is
        // released.
        if (g_state.mouseMode == MidiMouseMode::none && x >= 63 && x <= 93 && y >= 18 && y <= 46) {
            g_state.mouseMode = MidiMouseMode::tempoHelp;
            g_state.cursorPosition = plat::ui::Cursor::position();
            deck->setCapture();
            ctl_ShowButtonInformation(deck, 62, -36, kTempoHelpText);
        }
        break;
    case plat::ui::kRightButtonUpMessage:
        if (g_state.mouseMode == MidiMouseMode::tempoHelp) {
            g_state.mouseMode = MidiMouseMode::none;
            Window::releaseCapture();
            ctl_ShowButtonInformation(deck, 0, 0, 0);
            plat::ui::Cursor::setPosition(g_state.cursorPosition);
        }
        break;
    default: break;
    }
}

intptr_t onCreate(Window* deck)
{
    g_state = MidiDeckState();
    DeckControls::createStrip(deck);
    DeckControls::createButton(deck, "+A", kDeckCmdPlaylist, QRect(9, 38, 43, 19), 31);
    DeckControls::createLoopButton(deck, kMidiCmdLoop, rackState().midiLoop);
    kFiles.attach(deck);
    return 0;
}

void onCommand(Window* deck, uint32_t command, intptr_t code)
{
    switch (command) {
    case kDeckCmdPlaylist: kFiles.editList(deck); break;
    case kDeckCmdClose: close(deck); break;
    // kMidPlayedOn means plinthtune already went on to the cued file; otherwise a code of 0 moves
    // to the following file and any other code stops for good.
    case kDeckCmdEnded:
        if (code == kMidPlayedOn)
            playedOn(deck);
        else
            midi_Stop(deck, code != 0);
        break;
    default: break;
    }
}

// Messages not handled in Win_MidiDeck are routed through this table to the shared deck code.
constexpr DeckHandlers kHandlers = {
    .kind = kObjMidi,
    .stopTimer = stopTimer,
    .paint = paint,
    .repaint = midi_Repaint,
    .refresh = refresh,
    .dropFiles = dropFiles,
    .play = play,
    .pause = pause,
    .stop = [](Window* deck) { midi_Stop(deck, true); },
    .scan = scan,
    .skip = skip,
    .loopCommand = kMidiCmdLoop,
    .loop = &RackState::midiLoop,
    .command = onCommand,
};

}  // namespace

MidiDeckState& midiDeckState()
{
    return g_state;
}

intptr_t Win_MidiDeck(Window* window, plat::ui::MessageId message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case plat::ui::kCreateMessage: return onCreate(window);
    case plat::ui::kTimerMessage:
        // The timer leaves the display alone while scanning or paused, when the position is not
        // coming from plinthtune.
        if (wParam == kMidiDeckTimer && !g_state.scanning && !g_state.paused) {
            plat::ui::DrawContext dc = window->drawContext();
            paintTimeAndMeter(window, dc);
            cueFollowing();
        }
        return 0;
    case plat::ui::kLeftButtonDownMessage:
    case plat::ui::kLeftButtonUpMessage:
    case plat::ui::kMouseMoveMessage:
    case plat::ui::kRightButtonDownMessage:
    case plat::ui::kRightButtonUpMessage: mouse(window, message, lParam); return 0;
    default: return kHandlers.dispatch(window, message, wParam, lParam);
    }
}

void midi_Repaint(Window* deck)
{
    // A null deck means the MIDI deck window held in RackState.
    if (!deck)
        deck = deckWindow();
    DeckControls::repaint(deck);
}

void midi_ShowLoaded(Window* deck, bool enableSkip)
{
    if (!deck)
        deck = deckWindow();
    const RackState& state = rackState();
    DeckControls::showLoaded(deck, state.midiState, state.midiCount > 0, enableSkip, kDeckMidi);
}

void midi_Stop(Window* deck, bool forGood)
{
    if (!deck)
        deck = deckWindow();
    RackState& state = rackState();
    // Only a live window with a playing deck is stopped.
    if (!Window::isWindow(deck) || state.midiState != kDeckPlaying)
        return;
    if (g_state.paused) {
        DeckControls::latchSlot(deck, kSlotPause, kLatchOff);
        g_state.paused = false;
    }
    g_state.scanning = false;
    g_state.positionTenths = 0;
    mid_Stop();
    // When the stop was not for good, the deck moves to the following file and plays it; with
    // none, current returns to 0 and the deck becomes idle, so stopping the last of 3 files with
    // the loop off leaves file 0 current.
    if (!forGood) {
        const int following = followingIndex();
        state.currentMidi = std::max(following, 0);
        if (following >= 0) {
            if (playCurrent(deck))
                return;
            becomeIdle(deck);
            MsgBox(deck, kStrNoPlay, kStrCaption, kMbOk | kMbIconStop);
            return;
        }
    }
    becomeIdle(deck);
}

// Lets another deck pass a dropped MIDI file to this deck.
bool midi_TakeFile(const std::string& path)
{
    return kFiles.take(deckWindow(), path);
}

}  // namespace rack
