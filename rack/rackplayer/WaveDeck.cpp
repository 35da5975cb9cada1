/*
 * Runs the rack's wave deck window: Win_WaveDeck handles create and timer messages itself and
 * hands every other message to kHandlers.dispatch, which reaches play, pause, scan, skip, stop and
 * onCommand below. All of them share g_state with the waveState, currentWave and waveCount fields
 * of rackState(), and g_recordingKey names the record a recording runs into. Play goes through
 * playCurrent, and the engine's end notice (kDeckCmdEnded) comes back to wave_Stop, which moves on
 * through the list. A recording starts with record and ends in recordingEnded, which puts the made
 * wave in place of the record it began from. The deck timer repaints the time and the level meter
 * while the deck runs.
 */
#include "rack/rackplayer/WaveDeck.h"

#include "rack/outside/plinthbase/BaseStrings.h"
#include "rack/outside/plinthbase/MessageBoxes.h"
#include "rack/outside/plinthbase/TextFit.h"
#include "rack/outside/plinthstore/ObjectStore.h"
#include "rack/plinthart/DigitDisplay.h"
#include "rack/plinthart/GraphicCache.h"
#include "rack/plinthart/GraphicIds.h"
#include "rack/plinthui/ControlIds.h"
#include "rack/rackplayer/DeckControls.h"
#include "rack/rackplayer/DeckFiles.h"
#include "rack/rackplayer/DeckHandlers.h"
#include "rack/rackplayer/MidiDeck.h"
#include "rack/rackplayer/RackState.h"
#include "rack/rackplayer/WaveCheck.h"
#include "rack/rackplayer/wave/WaveEngine.h"

#include "platform/ui/draw/Brush.h"
#include "platform/ui/draw/DrawContext.h"
#include "platform/ui/rackwindow/Cursor.h"
#include "platform/ui/rackwindow/Window.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace rack {

namespace {

using plat::ui::Window;
using plat::ui::kCommandMessage;

constexpr int kStrNoInput = 513;
constexpr int kStrNoOutput = 514;
constexpr int kStrCaption = 512;
constexpr int kStrRecordOver = 1298;
constexpr int kStrRecordOverCaption = 314;
constexpr int kStrSaveBeforeClose = 1296;
constexpr int kStrSaveCaption = 1264;
// Compared with what SpfMsgBox returns in record and close.
constexpr int kAnswerCancel = 2;
constexpr int kAnswerYes = 6;
constexpr int kAnswerNo = 7;
// Where the meter bitmap is drawn on the deck, and each level column's height in pixels.
constexpr int kMeterLeft = 434;
constexpr int kMeterTop = 20;
constexpr int kMeterHeight = 31;
// Posted to the frame when the record-setup button is pressed.
constexpr uint32_t kFrameRecordingSetup = 178;

// Reset on each create; waveDeckState hands it to other code.
WaveDeckState g_state;
// The key of the wave a recording runs into, so the record it leaves behind is replaced
// by the wave the recording became.
int32_t g_recordingKey = 0;

Window* deckWindow()
{
    return rackState().waveDeck;
}

// Null when no wave is listed; otherwise whatever obj_GetWave gives for the current index.
WaveRecord* currentWave()
{
    const RackState& state = rackState();
    return state.waveCount > 0 ? obj_GetWave(0, state.currentWave) : nullptr;
}

// Loads as plinthstore does (which tells of files that are no waves), then tells of each wave
// taken that the deck cannot play: one without sound, one in a format the output refuses.
int loadWave(Window* window, const char* path)
{
    const int before = obj_GetWaveCount();
    const int index = obj_LoadWave(window, path);
    // Only records added by this load, from the old count up, are checked, so waves listed earlier
    // are not told of again.
    for (int i = before; i < obj_GetWaveCount(); ++i)
        if (const WaveRecord* wave = obj_GetWave(0, i))
            if (const WaveCheck::Fault fault = WaveCheck::ofSound(*wave); fault != WaveCheck::Fault::none)
                WaveCheck::tell(window, *wave, fault);
    // The index obj_LoadWave gave is passed on whether or not faults were told.
    return index;
}

// Binds the shared file-list logic to the wave fields of RackState and the wave store calls; play,
// refresh, close, drop and wave_TakeFile all go through it.
constexpr DeckFiles kFiles = {
    .kind = kObjWave,
    .count = &RackState::waveCount,
    .current = &RackState::currentWave,
    .deckState = &RackState::waveState,
    .load = loadWave,
    .storeCount = obj_GetWaveCount,
    .empty = obj_EmptyWave,
    .showLoaded = wave_ShowLoaded,
    .stop = wave_Stop,
};

// A pause ends: the slot neither latched nor blinking (a recording waits blinking).
void unlatchPause(Window* deck)
{
    DeckControls::latchSlot(deck, kSlotPause, kLatchOff);
    DeckControls::blinkSlot(deck, kSlotPause, false);
}

void startTimer(Window* deck)
{
    DeckControls::startTimer(deck, kWaveDeckTimer, kWaveDeckTimerMs, g_state.timerRunning);
}

void stopTimer(Window* deck)
{
    DeckControls::stopTimer(deck, kWaveDeckTimer, g_state.timerRunning);
}

void showBusy(Window* deck)
{
    const RackState& state = rackState();
    // While recording, Record stays latched and enabled, so pressing it resumes a paused
    // recording; during play it is unlatched and disabled.
    const bool recording = state.waveState == kDeckRecording;
    wave_Repaint(deck);
    DeckControls::latchButton(deck, kWaveCmdRecord, recording ? kLatchOn : kLatchOff);
    DeckControls::enableButton(deck, kWaveCmdRecord, recording);
    DeckControls::showBusy(deck, !recording, kDeckWave);
}

void becomeIdle(Window* deck)
{
    // The timer stops before the state turns idle, then the controls show the loaded list again.
    stopTimer(deck);
    rackState().waveState = kDeckIdle;
    wave_ShowLoaded(deck);
}

// Plays the current wave from the stored position; false when it cannot be played (a file
// replaced since it was listed would play as noise or silence) or the engine refuses.
bool playCurrent(Window* deck)
{
    const WaveRecord* wave = currentWave();
    // ofWave rereads the file and compares its data offset and format with the listed record.
    if (!wave || WaveCheck::ofWave(*wave) != WaveCheck::Fault::none)
        return false;
    const int64_t perSecond = int64_t(wave->format.samplesPerSec) * wave->format.channels;
    // Whole seconds and tenths are scaled apart; for 44100 Hz stereo at positionTenths 25,
    // perSecond is 88200 and start is 88200*2 + 8820*5 = 220500. perSecond/10 rounds down for
    // rates not divisible by 10.
    const int64_t start = perSecond * (g_state.positionTenths / 10) + perSecond / 10 * (g_state.positionTenths % 10);
    // Clamped to the engine's 32-bit start; 0 from wdrv_Play counts as started, and kDeckCmdEnded
    // is the command onCommand turns into wave_Stop(deck, false).
    return wdrv_Play(deck, kWaveMapper, *wave, int32_t(std::min<int64_t>(start, INT32_MAX)), 0, 0, kDeckCmdEnded) == 0;
}

// A wave that is a new recording not yet made holds no sound and no file to tell of.
bool isUnmadeRecording(const WaveRecord& wave)
{
    // A record with no sound that has no path or still bears the unnamed-recording title.
    return wave.length <= 0 && (wave.path.empty() || wave.name == GetString(kStrUnnamedRecording, 30));
}

// Says why the current wave did not start (its file gone or damaged, no sound, a format the
// output refuses), so a press that starts nothing is not left unexplained.
void sayNotPlayed(Window* deck)
{
    // The arrow cursor comes back before the box, so the wait cursor play set is not shown over
    // it.
    if (const WaveRecord* wave = currentWave(); wave && !isUnmadeRecording(*wave)) {
        plat::ui::Cursor::setShape(plat::ui::CursorShape::arrow);
        WaveCheck::tell(deck, *wave, WaveCheck::ofWave(*wave));
    }
}

// Tells of the waves continuous play passed over, each once from the press of Play on: a list
// that loops does not tell of the same wave at every round.
void tellPassedOver(Window* deck, const std::vector<WaveRecord>& passed)
{
    // Keyed by wave key; the list is cleared only by a press of Play.
    std::vector<int32_t>& told = g_state.toldPassedOver;
    for (const WaveRecord& wave : passed) {
        if (isUnmadeRecording(wave) || std::find(told.begin(), told.end(), wave.key) != told.end())
            continue;
        told.push_back(wave.key);
        WaveCheck::tell(deck, wave, WaveCheck::ofWave(wave));
    }
}

void play(Window* deck)
{
    RackState& state = rackState();
    if (!kFiles.loadIfNone(deck))
        return;
    plat::ui::Cursor::setShape(plat::ui::CursorShape::wait);
    // Any result other than 1 is taken as no usable output.
    if (wdrv_CanOpen(kWaveMapper, kWaveOutput) != 1) {
        plat::ui::Cursor::setShape(plat::ui::CursorShape::arrow);
        MsgBox(deck, kStrNoOutput, kStrCaption, kMbOk | kMbIconStop);
        return;
    }
    // A fresh press tells again of waves passed over in an earlier run.
    g_state.toldPassedOver.clear();
    if (playCurrent(deck)) {
        state.waveState = kDeckPlaying;
        // Clears both flags, so a stale pause or scan restart does not carry into the new play.
        g_state.paused = g_state.restart = false;
        showBusy(deck);
        startTimer(deck);
    } else {
        sayNotPlayed(deck);
    }
    plat::ui::Cursor::setShape(plat::ui::CursorShape::arrow);
}

void recordingEnded(Window* deck, int index)
{
    RackState& state = rackState();
    // Returns unless recording, so a second end notice after the recording already ended does
    // nothing.
    if (state.waveState != kDeckRecording)
        return;
    if (g_state.paused) {
        unlatchPause(deck);
        g_state.paused = false;
    }
    // -1 comes from wave_Stop; stopping the engine then yields the made wave's index, while the
    // engine's own notice carries it in code.
    if (index == -1)
        index = wdrv_Stop(g_recordingKey);
    // The wave recorded into is now the wave the recording became: the record it started
    // from goes.
    const WaveRecord* made = obj_GetWave(0, index);
    const int32_t madeKey = made ? made->key : 0;
    // madeKey is 0 when no record stands at that index, and then the starting record is emptied
    // too.
    if (madeKey != g_recordingKey)
        obj_EmptyWave(1, g_recordingKey);
    g_recordingKey = 0;
    index = -1;
    // Finds the made wave again after the emptying may have shifted the list; the last match wins,
    // and with none the deck goes to the first wave.
    for (int i = 0; i < obj_GetWaveCount(); ++i)
        if (obj_GetWave(0, i)->key == madeKey)
            index = i;
    state.currentWave = std::max(index, 0);
    g_state.positionTenths = 0;
    stopTimer(deck);
    state.waveState = kDeckIdle;
    state.waveCount = obj_GetWaveCount();
    wave_ShowLoaded(deck);
}

void record(Window* deck)
{
    RackState& state = rackState();
    // Record pressed while a recording waits paused resumes it; recordings start paused, below.
    if (state.waveState == kDeckRecording && g_state.paused) {
        g_state.paused = false;
        wdrv_Pause(g_recordingKey, 0);
        unlatchPause(deck);
        return;
    }
    // Play, or an unpaused recording, ignores Record.
    if (state.waveState != kDeckIdle)
        return;
    if (wdrv_CanOpen(kWaveMapper, kWaveInput) != 1) {
        MsgBox(deck, kStrNoInput, kStrCaption, kMbOk | kMbIconStop);
        return;
    }
    WaveRecord* wave = currentWave();
    // A wave with sound is recorded over only after asking: No records into a new wave instead,
    // any other answer clears the wave's data first.
    if (wave && wave->length > 0) {
        const int answer = SpfMsgBox(deck, kStrRecordOver, GetFilenameName(wave->name), kStrRecordOverCaption,
                                     kMbYesNo | kMbIconStop);
        if (answer == kAnswerNo)
            wave = nullptr;
        else
            obj_FillWaveDataBlock(wave, 0, 0, 0);
    }
    // A new wave when none is listed or the user said No; its index becomes current.
    if (!wave) {
        state.currentWave = obj_NewWave(state.frame);
        state.waveCount = obj_GetWaveCount();
        wave = currentWave();
        if (!wave)
            return;
    }
    // Kept before recording starts, so pause, the timer paint and recordingEnded reach the engine
    // by it.
    g_recordingKey = wave->key;
    // A refused start empties the record (the new one or the one just cleared) and recounts the
    // list.
    if (wdrv_Record(deck, kWaveMapper, *wave, kWaveCmdRecordEnded, 1) != 0) {
        obj_EmptyWave(1, g_recordingKey);
        g_recordingKey = 0;
        kFiles.recount();
        wave_ShowLoaded(deck);
        return;
    }
    state.waveState = kDeckRecording;
    state.waveCount = std::max(state.waveCount, 1);
    showBusy(deck);
    // The recording begins paused, with Pause latched and blinking, until Record or Pause is
    // pressed.
    g_state.paused = true;
    DeckControls::latchSlot(deck, kSlotPause, kLatchOn);
    DeckControls::blinkSlot(deck, kSlotPause, true);
    startTimer(deck);
}

int32_t lengthTenths(const WaveRecord& wave)
{
    // For 44100 Hz stereo, perTenth is 8820, so a length of 88200 gives 10 tenths; the floor of 1
    // avoids dividing by zero for a zero format.
    const int64_t perTenth = std::max<int64_t>(1, int64_t(wave.format.samplesPerSec) * wave.format.channels / 10);
    return int32_t(wave.length / perTenth);
}

// Plays on from the position a scan chose. At the wave's end, where the engine plays nothing,
// the wave ends as playing it out does. False when the deck ended up idle.
bool playOnFromScan(Window* deck)
{
    const WaveRecord* wave = currentWave();
    // A position at or past the end stops as the engine's end notice would, moving on to the next
    // wave.
    if (wave && g_state.positionTenths >= lengthTenths(*wave))
        wave_Stop(deck, false);
    else if (!playCurrent(deck))
        becomeIdle(deck);
    // wave_Stop may have started the next wave or gone idle, so the state, not the branch taken,
    // tells whether play goes on.
    return rackState().waveState == kDeckPlaying;
}

void pause(Window* deck)
{
    RackState& state = rackState();
    const WaveRecord* wave = currentWave();
    if (!wave || state.waveState == kDeckIdle)
        return;
    // A recording is reached by its own key, not by the current wave's.
    const int32_t key = state.waveState == kDeckRecording ? g_recordingKey : wave->key;
    if (g_state.paused) {
        g_state.paused = false;
        unlatchPause(deck);
        if (state.waveState == kDeckRecording) {
            wdrv_Pause(key, 0);
            return;
        }
        // restart was set by a scan during this pause, when the engine was not stopped, so it
        // stops now and plays from the scanned position.
        if (g_state.restart) {
            g_state.restart = false;
            wdrv_Stop(key);
            if (!playOnFromScan(deck))
                return;
        } else {
            wdrv_Pause(key, 0);
        }
        // Previous and Next are enabled again once play resumes.
        DeckControls::enableSlot(deck, kSlotPrevious, true);
        DeckControls::enableSlot(deck, kSlotNext, true);
        return;
    }
    g_state.paused = true;
    g_state.restart = false;
    wdrv_Pause(key, 1);
    DeckControls::showPaused(deck, true);
}

void scan(Window* deck, uint32_t command, intptr_t code)
{
    RackState& state = rackState();
    const WaveRecord* wave = currentWave();
    // A press takes the painted time as the position; unpaused play stops in the engine, and while
    // scanning is set paintTimeAndMeter shows positionTenths instead of elapsed time.
    if (code == kNotifyPress) {
        g_state.scanSpeed = 1;
        g_state.scanSteps = 0;
        if (state.waveState == kDeckPlaying && wave) {
            g_state.positionTenths = g_state.paintedTenths;
            g_state.restart = g_state.paused;
            if (!g_state.paused) {
                wdrv_Stop(wave->key);
                g_state.scanning = true;
                DeckControls::latchSlot(deck, kSlotPause, kLatchOff);
            }
        }
    } else if (code == kNotifyRelease) {
        // Only a scan that stopped play restarts it here; a scan made while paused waits for
        // Pause.
        if (g_state.scanning) {
            g_state.scanning = false;
            DeckControls::latchSlot(deck, kSlotPause, kLatchOff);
            playOnFromScan(deck);
        }
    } else if (code == kNotifyRepeat && wave) {
        // Each repeat hands position, speed and step count to DeckControls, bounded by the wave's
        // length in tenths.
        DeckControls::scanRepeat(deck, command, g_state.scanSpeed, g_state.scanSteps, g_state.positionTenths,
                                 lengthTenths(*wave));
    }
}

void skip(Window* deck, uint32_t command)
{
    RackState& state = rackState();
    // Skipping is refused while recording and with an empty list.
    if (state.waveCount == 0 || state.waveState == kDeckRecording)
        return;
    bool resume = false;
    // Only unpaused play goes on at the new wave; a paused deck only moves its index and repaints.
    if (state.waveState == kDeckPlaying && !g_state.paused) {
        if (const WaveRecord* wave = currentWave())
            wdrv_Stop(wave->key);
        resume = true;
    }
    state.currentWave = DeckControls::skipIndex(command, state.currentWave, state.waveCount, g_state.paintedTenths);
    g_state.positionTenths = 0;
    g_state.paintedTenths = 0;
    if (resume) {
        // A wave that will not start leaves the deck idle with the reason shown.
        if (!playCurrent(deck)) {
            becomeIdle(deck);
            sayNotPlayed(deck);
        }
        wave_Repaint(deck);
    } else if (g_state.paused) {
        wave_Repaint(deck);
    } else {
        wave_ShowLoaded(deck);
    }
}

void refresh(Window* deck)
{
    kFiles.refresh(deck);
}

void close(Window* deck)
{
    RackState& state = rackState();
    const WaveRecord* wave = currentWave();
    if (state.waveState != kDeckIdle || !wave)
        return;
    // Store state 1 asks about saving first; Cancel, or a save answering nonzero, leaves the wave
    // open.
    if (obj_GetState(0, wave) == 1) {
        const int answer = SpfMsgBox(deck, kStrSaveBeforeClose, GetFilenameName(wave->name), kStrSaveCaption,
                                     kMbYesNoCancel | kMbIconStop);
        if (answer == kAnswerCancel)
            return;
        if (answer == kAnswerYes && obj_SaveWave(deck, 0, state.currentWave, 0) != 0)
            return;
    }
    kFiles.closeCurrent(deck);
}

void dropFiles(Window* deck, const std::vector<std::string>& files)
{
    // MIDI files among those dropped are handed to the MIDI deck by midi_TakeFile.
    kFiles.drop(deck, files, kObjMidi, midi_TakeFile);
}

void paintTimeAndMeter(Window* deck, plat::ui::DrawContext& dc)
{
    // The busy flags skip a paint that arrives while one is still drawing.
    if (g_state.meterBusy || g_state.timeBusy)
        return;
    g_state.meterBusy = g_state.timeBusy = true;
    const RackState& state = rackState();
    const WaveRecord* wave = currentWave();
    WaveStatus status;
    // A recording is read by the recording's key; with no current wave the engine is asked for key
    // 0.
    const int32_t key = state.waveState == kDeckRecording ? g_recordingKey : wave ? wave->key : 0;
    // running is false when idle or when the engine does not answer 0, and then no level or
    // elapsed time is used.
    const bool running = state.waveState != kDeckIdle && wdrv_GetStatus(key, status) == 0;
    if (plat::ui::Bitmap* meter = GetGraphicPart(kPartWaveMeter)) {
        plat::ui::DrawContext meterDc(*meter);
        const int32_t peaks[2] = {std::abs(status.leftPeak), std::abs(status.rightPeak)};
        for (int channel = 0; channel < 2; ++channel) {
            // Without a sound under way nothing is heard: the column is dark, not at full scale.
            int cover = kMeterHeight;
            if (running && status.fullScale > 0) {
                const int32_t level = std::min(peaks[channel], status.fullScale);
                // The black cover grows as the peak falls: fullScale 32767 with peak 8192 gives
                // (32767-8192)*31/32767 = 23 dark rows of 31; the columns are 9 pixels wide and 16
                // apart.
                cover = int(int64_t(status.fullScale - level) * kMeterHeight / status.fullScale);
            }
            meterDc.fillRect(QRect(channel * 16, 0, 9, cover), plat::ui::Brush::stock(plat::ui::StockBrush::black));
        }
        dc.blit(kMeterLeft, kMeterTop, meter->width(), meter->height(), *meter, 0, 0);
    }
    // Elapsed milliseconds in tenths while running (12345 ms shows 123), the scan position while
    // scanning, else 0.
    const int32_t tenths = running ? status.elapsedMs / 100 : g_state.scanning ? g_state.positionTenths : 0;
    PaintTime(deck, &dc, kDeckTimeLeft, kDeckDigitsTop, tenths, state.waveCount > 0);
    // Kept so a scan press or a skip starts from the time the user saw.
    g_state.paintedTenths = tenths;
    g_state.meterBusy = g_state.timeBusy = false;
}

void paint(Window* deck)
{
    plat::ui::DrawContext dc = deck->beginPaint();
    const RackState& state = rackState();
    DeckControls::paintBackground(dc, deck, kPartWaveBackground);
    Paint_NN_Index(deck, &dc, kDeckIndexLeft, kDeckDigitsTop, state.currentWave, state.waveCount > 0);
    const WaveRecord* wave = currentWave();
    std::string name;
    int32_t lengthTenths = 0;
    // An unnamed recording shows a blank name with no length; perTenth of zero, from a zero
    // format, also gives no length.
    if (wave && wave->name != GetString(kStrUnnamedRecording, 30)) {
        name = wave->name;
        const int64_t perTenth = int64_t(wave->format.samplesPerSec) * wave->format.channels / 10;
        lengthTenths = perTenth > 0 ? int32_t(wave->length / perTenth) : 0;
    }
    DeckControls::paintName(dc, name, lengthTenths);
    paintTimeAndMeter(deck, dc);
}

intptr_t onCreate(Window* deck)
{
    // Each create clears the deck's state.
    g_state = WaveDeckState();
    DeckControls::createButton(deck, "+B", kWaveCmdRecord, QRect(365, 34, 34, 24));
    DeckControls::createStrip(deck);
    DeckControls::createButton(deck, "+R", kWaveCmdRecordSetup, QRect(365, 11, 34, 18));
    DeckControls::createButton(deck, "+A", kDeckCmdPlaylist, QRect(9, 38, 43, 19), 92);
    DeckControls::createLoopButton(deck, kWaveCmdLoop, rackState().waveLoop);
    kFiles.attach(deck);
    return 0;
}

void onCommand(Window* deck, uint32_t command, intptr_t code)
{
    RackState& state = rackState();
    switch (command) {
    case kDeckCmdPlaylist: kFiles.editList(deck); break;
    case kDeckCmdClose: close(deck); break;
    case kDeckCmdSave: obj_SaveWave(deck, 0, state.currentWave, 1); break;
    case kWaveCmdRecord: record(deck); break;
    // The engine's end of play moves on to the next wave rather than stopping for good.
    case kDeckCmdEnded: wave_Stop(deck, false); break;
    // code carries the index of the wave the recording became.
    case kWaveCmdRecordEnded: recordingEnded(deck, int(code)); break;
    case kWaveCmdRecordSetup:
        // Record setup is the frame's to handle; it is posted only while the frame exists.
        if (Window::isWindow(state.frame))
            state.frame->post(kCommandMessage, kFrameRecordingSetup, 0);
        break;
    default: break;
    }
}

// Stop from its button is for good, unlike the engine's end notice.
constexpr DeckHandlers kHandlers = {
    .kind = kObjWave,
    .stopTimer = stopTimer,
    .paint = paint,
    .repaint = wave_Repaint,
    .refresh = refresh,
    .dropFiles = dropFiles,
    .play = play,
    .pause = pause,
    .stop = [](Window* deck) { wave_Stop(deck, true); },
    .scan = scan,
    .skip = skip,
    .loopCommand = kWaveCmdLoop,
    .loop = &RackState::waveLoop,
    .command = onCommand,
};

}  // namespace

WaveDeckState& waveDeckState()
{
    return g_state;
}

intptr_t Win_WaveDeck(Window* window, plat::ui::MessageId message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case plat::ui::kCreateMessage: return onCreate(window);
    case plat::ui::kTimerMessage: {
        const RackState& state = rackState();
        // The timer repaints only while the display changes: not while scanning and not while play
        // is paused, though a paused recording still paints.
        if (wParam == kWaveDeckTimer && !g_state.scanning && !(state.waveState == kDeckPlaying && g_state.paused)) {
            plat::ui::DrawContext dc = window->drawContext();
            paintTimeAndMeter(window, dc);
        }
        return 0;
    }
    default: return kHandlers.dispatch(window, message, wParam, lParam);
    }
}

void wave_Repaint(Window* deck)
{
    // A null deck means the rack's own wave deck.
    if (!deck)
        deck = deckWindow();
    DeckControls::repaint(deck);
}

void wave_ShowLoaded(Window* deck, bool enableSkip)
{
    if (!deck)
        deck = deckWindow();
    const RackState& state = rackState();
    // When showLoaded answers false, Record is left as it is.
    if (!DeckControls::showLoaded(deck, state.waveState, state.waveCount > 0, enableSkip, kDeckWave))
        return;
    DeckControls::enableButton(deck, kWaveCmdRecord, true);
    DeckControls::latchButton(deck, kWaveCmdRecord, kLatchOff);
}

bool wave_TakeFile(const std::string& path)
{
    return kFiles.take(deckWindow(), path);
}

void wave_Stop(Window* deck, bool forGood)
{
    if (!deck)
        deck = deckWindow();
    RackState& state = rackState();
    const WaveRecord* wave = currentWave();
    // Nothing to do when the deck is gone, idle, or has no current wave outside a recording.
    if (!Window::isWindow(deck) || state.waveState == kDeckIdle || (!wave && state.waveState != kDeckRecording))
        return;
    if (g_state.paused) {
        unlatchPause(deck);
        g_state.paused = false;
    }
    // recordingEnded with -1 stops the engine itself and finds the made wave.
    if (state.waveState == kDeckRecording) {
        recordingEnded(deck, -1);
        return;
    }
    wdrv_Stop(wave->key);
    g_state.positionTenths = 0;
    g_state.scanning = false;
    if (forGood) {
        becomeIdle(deck);
        return;
    }
    ++state.currentWave;
    // Without the loop, the end of the list leaves the deck idle at wave 0.
    if (state.currentWave >= state.waveCount) {
        state.currentWave = 0;
        if (!state.waveLoop) {
            becomeIdle(deck);
            return;
        }
    }
    // Waves that do not start are passed over: with the loop every one in turn, without it
    // only those up to the last, so that the list still ends there.
    // The user is told of each wave passed over, once the next one plays.
    const int first = state.currentWave;
    // With 5 waves and play reaching index 2, no loop gives 3 tries (2, 3, 4); with the loop 5
    // tries wrap from 4 back round to 1.
    const int tries = state.waveLoop ? state.waveCount : state.waveCount - first;
    std::vector<WaveRecord> passed;
    for (int tried = 0; tried < tries; ++tried) {
        if (playCurrent(deck)) {
            wave_Repaint(deck);
            tellPassedOver(deck, passed);
            return;
        }
        // Copied, since the reasons are told only after the next wave plays or the deck stops.
        if (const WaveRecord* wave = currentWave())
            passed.push_back(*wave);
        state.currentWave = state.currentWave + 1 >= state.waveCount ? 0 : state.currentWave + 1;
    }
    // Nothing more starts: the deck stops at the first wave that failed and says why.
    state.currentWave = first;
    becomeIdle(deck);
    // The reasons come after the deck is idle, so the boxes show over a stopped deck.
    tellPassedOver(deck, passed);
}

}  // namespace rack
